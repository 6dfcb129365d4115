/*
 * Checks opening a disc folder in the DVD navigator filter against fixture discs: the paths it
 * accepts, the titles, chapters and stream attributes it reports, and the media types its three
 * output pins offer once a disc is open. The second half damages copies of the fixture's
 * information files and their backups at chosen fields. It expects each open either to fall back
 * to the intact backup or to be refused with VFW_E_DVD_INVALID_DISC, never to crash. The
 * byte-patching helpers read big-endian offsets from the files themselves, so the damage lands on
 * the intended field of whatever layout the fixture has.
 */
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "dvd_fixture.h"
#include "media/core/graphif.h"
#include "media/core/uuids.h"
#include "media/dvd/dvdif.h"
#include "media/filters/ffmediatypes.h"
#include "media/filters/locale.h"
#include "media_fixtures.h"

using namespace kolvarin::media;
namespace fx = ktest::media;
namespace fs = std::filesystem;

namespace {

ComPtr<IBaseFilter> Navigator()
{
    // A failed creation is reported here but still returns the empty pointer, so callers fail at
    // their first use of it.
    auto f = CreateInstance<IBaseFilter>(CLSID_DVDNavigator);
    EXPECT_TRUE(f);
    return f;
}

HRESULT Open(IBaseFilter* navigator, const fs::path& path)
{
    // Open goes through IDvdControl2, which the navigator must expose, and passes the path as
    // UTF-16.
    auto control = ComPtr<IBaseFilter>(navigator).as<IDvdControl2>();
    return control->SetDVDDirectory(path.u16string());
}

// Cuts a file down to its first bytes.
void Truncate(const fs::path& file, size_t bytes) { fs::resize_file(file, bytes); }

// Sets the last-byte field of a manager file's title search table.
void PatchTitleTableEnd(const fs::path& file, const std::string& bigEndian)
{
    // The four bytes at 0xC4 give the title search table's sector, in 2048-byte sectors. The
    // last-byte field lies 4 bytes into that table.
    fx::Patch(file, fx::ReadBigEndian(file, 0xC4, 4) * 2048 + 4, bigEndian);
}

// Points the command table of a title set's first title chain past the
// chain, so the disc library cannot read the chain table.
void BreakFirstTitleChain(const fs::path& file)
{
    // The table's first entry starts after an 8-byte header, and its second four bytes give the
    // chain's offset from the table start. The command-table field lies at 0xE4 in the chain.
    const std::streamoff table = fx::ReadBigEndian(file, 0xCC, 4) * 2048;
    fx::Patch(file, table + fx::ReadBigEndian(file, table + 8 + 4, 4) + 0xE4, "\xFF\x13");
}

// Counts so many post commands in the first-play chain that they run past
// the end of the file, after the pre command the disc library has read.
void CountPostCommandsPastTheEnd(const fs::path& file)
{
    // Unlike the sector fields, 0x84 holds the first-play chain's offset in bytes. The command
    // table begins with the 2-byte pre count, so the post count is 2 bytes further on.
    const std::streamoff chain = fx::ReadBigEndian(file, 0x84, 4);
    fx::Patch(file, chain + fx::ReadBigEndian(file, chain + 0xE4, 2) + 2, "\x0F\xFF");
}

// Names the video manager's one menu chain twice and points its command
// table past the file: the disc library cannot read the chain, and then
// counts a use of the chain it has not got.
void NameTheMenuChainTwiceUnreadably(const fs::path& file)
{
    // The sector of the menu unit table comes first. Each table that follows is reached through
    // its first entry's offset, 8 + 4 bytes in.
    const std::streamoff units = fx::ReadBigEndian(file, 0xC8, 4) * 2048;
    const std::streamoff chains = units + fx::ReadBigEndian(file, units + 8 + 4, 4); // the first language's
    const std::streamoff chain = chains + fx::ReadBigEndian(file, chains + 8 + 4, 4);
    // The first search entry is read out before the count is patched, so that a copy of it can be
    // written as the second entry.
    char entry[8];
    std::ifstream in(file, std::ios::binary);
    in.seekg(chains + 8);
    in.read(entry, sizeof entry);
    in.close();
    // Setting the big-endian count to 2 and copying the entry into the second slot at chains + 16
    // names the same chain twice. The chain's command table is then pointed past it.
    fx::Patch(file, chains, std::string("\0\2", 2));
    fx::Patch(file, chains + 16, std::string(entry, sizeof entry));
    fx::Patch(file, chain + 0xE4, "\xFF\x13");
}

} // namespace

TEST(DvdNavigator, OpensTheDiscByAnyOfItsPathsAndDescribesTitlesAndStreams)
{
    const fs::path disc = fx::DvdFixture();
    // The disc root, its VIDEO_TS folder, the manager's information file, and a path with a
    // trailing separator must all open the same disc.
    for (const fs::path& path :
         {disc, disc / "VIDEO_TS", disc / "VIDEO_TS" / "VIDEO_TS.IFO", fs::path(disc.string() + "/VIDEO_TS/")}) {
        auto nav = Navigator();
        ASSERT_EQ(Open(nav.get(), path), S_OK) << path;
        auto info = nav.as<IDvdInfo2>();
        uint32_t titles = 0;
        ASSERT_EQ(info->GetDVDVolumeInfo(nullptr, nullptr, nullptr, &titles), S_OK);
        EXPECT_EQ(titles, 2u);
        uint32_t chapters = 0;
        EXPECT_EQ(info->GetNumberOfChapters(1, &chapters), S_OK);
        EXPECT_EQ(chapters, 3u);
        EXPECT_EQ(info->GetNumberOfChapters(2, &chapters), S_OK);
        EXPECT_EQ(chapters, 1u);
        // Titles are numbered from 1, and this disc has two, so title 3 is out of range.
        EXPECT_EQ(info->GetNumberOfChapters(3, &chapters), E_INVALIDARG);
        std::u16string folder;
        EXPECT_EQ(info->GetDVDDirectory(&folder), S_OK);
        // The directory is reported exactly as it was given, not in any normalised form.
        EXPECT_EQ(folder, path.u16string());
    }
}

TEST(DvdNavigator, TitleAttributesNameTheLanguagesAndTheVideo)
{
    auto nav = Navigator();
    ASSERT_EQ(Open(nav.get(), fx::DvdFixture()), S_OK);
    auto info = nav.as<IDvdInfo2>();
    DVD_TITLE_ATTRIBUTES a;
    ASSERT_EQ(info->GetTitleAttributes(2, &a), S_OK);
    ASSERT_EQ(a.ulNumberOfAudioStreams, 2u);
    // Stream attributes are indexed from 0, while titles are numbered from 1.
    EXPECT_EQ(a.AudioAttributes[0].Language, LcidFromLanguageCode("en"));
    EXPECT_EQ(a.AudioAttributes[1].Language, LcidFromLanguageCode("de"));
    EXPECT_EQ(a.AudioAttributes[0].AudioFormat, DVD_AudioFormat_AC3);
    EXPECT_EQ(a.AudioAttributes[0].dwFrequency, 48000u);
    ASSERT_EQ(a.ulNumberOfSubpictureStreams, 2u);
    EXPECT_EQ(a.SubpictureAttributes[1].Language, LcidFromLanguageCode("fr"));
    EXPECT_EQ(a.ulAudioStreamsEnabled, 0x3u) << "the title's program chain enables both";
    EXPECT_EQ(a.ulSubpictureStreamsEnabled, 0x3u);
    EXPECT_EQ(a.VideoAttributes.ulFrameRate, 25u);
    EXPECT_EQ(a.VideoAttributes.ulSourceResolutionX, 352u);
    EXPECT_FALSE(a.VideoAttributes.fIsMPEG1);
    // Title 3 is refused here too, as it was for the chapter count.
    EXPECT_EQ(info->GetTitleAttributes(3, &a), E_INVALIDARG);

    // Before playing, the stream questions answer for the first title.
    uint32_t available = 0, current = 9;
    ASSERT_EQ(info->GetCurrentAudio(&available, &current), S_OK);
    EXPECT_EQ(available, 2u);
    EXPECT_EQ(current, 0u);
    LCID lcid = 0;
    // The audio language index is 0-based, so 1 is the second stream, "de", and 2 is past the two
    // streams and refused.
    EXPECT_EQ(info->GetAudioLanguage(1, &lcid), S_OK);
    EXPECT_EQ(EnglishLanguageName(lcid), u"German");
    EXPECT_EQ(info->GetAudioLanguage(2, &lcid), E_INVALIDARG);
    bool enabled = false;
    EXPECT_EQ(info->IsSubpictureStreamEnabled(1, &enabled), S_OK);
    EXPECT_TRUE(enabled);
    // Asking about subpicture index 2, past the two streams, still answers S_OK, with the stream
    // reported as not enabled.
    EXPECT_EQ(info->IsSubpictureStreamEnabled(2, &enabled), S_OK);
    EXPECT_FALSE(enabled);
}

TEST(DvdNavigator, PinsOfferTheDiscsTypesOnlyOnceADiscIsOpen)
{
    auto nav = Navigator();
    const auto pins = PinsOf(nav.get(), PINDIR_OUTPUT);
    // The three output pins exist with fixed names even before a disc is open, but they offer no
    // media types until then.
    ASSERT_EQ(pins.size(), 3u);
    EXPECT_EQ(PinName(pins[0].get()), u"Video");
    EXPECT_EQ(PinName(pins[1].get()), u"Audio");
    EXPECT_EQ(PinName(pins[2].get()), u"SubPicture");
    for (const auto& pin : pins)
        EXPECT_TRUE(MediaTypesOf(pin.get()).empty());
    ASSERT_EQ(Open(nav.get(), fx::DvdFixture()), S_OK);
    const GUID expected[3][2] = {{MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO},
                                 {MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3},
                                 {MEDIATYPE_Subtitle, MEDIASUBTYPE_VOBSUB}};
    for (size_t i = 0; i < pins.size(); ++i) {
        const auto types = MediaTypesOf(pins[i].get());
        ASSERT_EQ(types.size(), 1u) << i;
        EXPECT_EQ(types[0].majortype, expected[i][0]) << i;
        EXPECT_EQ(types[0].subtype, expected[i][1]) << i;
    }
}

TEST(DvdNavigator, TheVideoPinsTypeShowsTheTitlesShape)
{
    const struct {
        const fs::path& disc;
        int x, y;
    } cases[] = {{fx::DvdFixture(), 4, 3}, {fx::WideDvdFixture(), 16, 9}};
    for (const auto& c : cases) {
        auto nav = Navigator();
        ASSERT_EQ(Open(nav.get(), c.disc), S_OK);
        const auto types = MediaTypesOf(PinsOf(nav.get(), PINDIR_OUTPUT)[0].get());
        ASSERT_EQ(types.size(), 1u);
        const CodecParametersPtr p = CodecParametersOfType(types[0]);
        ASSERT_TRUE(p);
        // The two products are cross-multiplied in 64 bits, so width × sample aspect ÷ height is
        // compared with x:y exactly, without division. For example, 720 × 576 with a sample aspect
        // of 16/15 at 4:3 gives 720·16·3 = 34560 = 576·15·4.
        EXPECT_EQ(int64_t(p->width) * p->sample_aspect_ratio.num * c.y,
                  int64_t(p->height) * p->sample_aspect_ratio.den * c.x)
            << c.x << ":" << c.y;
    }
}

TEST(DvdNavigator, WhatIsNoDiscIsRefusedAndLeavesNoDiscOpen)
{
    const fs::path empty = fx::MediaFolder() / "empty-folder";
    fs::create_directories(empty);
    // The three inputs are a folder that does not exist, an empty folder, and a file that is not
    // an information file.
    for (const fs::path& path : {fx::MediaFolder() / "no-such-folder", empty, fx::WriteFile("not.ifo", "DVDVIDEO")}) {
        auto nav = Navigator();
        EXPECT_EQ(Open(nav.get(), path), VFW_E_DVD_INVALID_DISC) << path;
        auto info = nav.as<IDvdInfo2>();
        uint32_t titles = 0;
        // A refused open must leave the navigator with no disc, so it answers as being in no
        // domain and its pins offer no types.
        EXPECT_EQ(info->GetDVDVolumeInfo(nullptr, nullptr, nullptr, &titles), VFW_E_DVD_INVALIDDOMAIN);
        for (const auto& pin : PinsOf(nav.get(), PINDIR_OUTPUT))
            EXPECT_TRUE(MediaTypesOf(pin.get()).empty());
    }
}

TEST(DvdNavigator, BrokenInformationFilesAreReadFromTheirBackupsOrRefused)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        HRESULT result;
    } cases[] = {
        {"manager-ifo-cut", [](const fs::path& ts) { Truncate(ts / "VIDEO_TS.IFO", 100); }, S_OK},
        {"manager-both-cut",
         [](const fs::path& ts) {
             Truncate(ts / "VIDEO_TS.IFO", 100);
             Truncate(ts / "VIDEO_TS.BUP", 100);
         },
         VFW_E_DVD_INVALID_DISC},
        {"manager-both-empty",
         [](const fs::path& ts) {
             Truncate(ts / "VIDEO_TS.IFO", 0);
             Truncate(ts / "VIDEO_TS.BUP", 0);
         },
         VFW_E_DVD_INVALID_DISC},
        {"titleset-both-cut",
         [](const fs::path& ts) {
             Truncate(ts / "VTS_01_0.IFO", 300);
             Truncate(ts / "VTS_01_0.BUP", 300);
         },
         VFW_E_DVD_INVALID_DISC},
        {"titleset-missing",
         [](const fs::path& ts) {
             fs::remove(ts / "VTS_01_0.IFO");
             fs::remove(ts / "VTS_01_0.BUP");
         },
         VFW_E_DVD_INVALID_DISC},
        // A title table whose size lies would make the disc library free it
        // twice; such a manager file is refused before the library reads it.
        {"manager-title-table-wraps",
         [](const fs::path& ts) {
             // A zero last-byte field makes the table's computed size wrap.
             PatchTitleTableEnd(ts / "VIDEO_TS.IFO", std::string(4, '\0'));
             PatchTitleTableEnd(ts / "VIDEO_TS.BUP", std::string(4, '\0'));
         },
         VFW_E_DVD_INVALID_DISC},
        {"manager-cut-inside-the-title-table", [](const fs::path& ts) { Truncate(ts / "VIDEO_TS.IFO", 3000); },
         VFW_E_DVD_INVALID_DISC},
        {"manager-title-table-past-the-end",
         [](const fs::path& ts) { PatchTitleTableEnd(ts / "VIDEO_TS.IFO", "\xFF\xFF\xFF\xF0"); },
         VFW_E_DVD_INVALID_DISC},
        // The disc library leaves out a table it cannot read, and the disc's
        // machine then follows the information file's pointer into nothing.
        {"titleset-chain-table-unreadable",
         [](const fs::path& ts) {
             BreakFirstTitleChain(ts / "VTS_01_0.IFO");
             BreakFirstTitleChain(ts / "VTS_01_0.BUP");
         },
         VFW_E_DVD_INVALID_DISC},
        // The disc library's machine starts in the first-play chain without
        // looking for it.
        {"manager-without-first-play-chain",
         [](const fs::path& ts) {
             fx::Patch(ts / "VIDEO_TS.IFO", 0x84, std::string(4, '\0'));
             fx::Patch(ts / "VIDEO_TS.BUP", 0x84, std::string(4, '\0'));
         },
         VFW_E_DVD_INVALID_DISC},
        // The disc library faults on it; the fault is recovered from.
        {"manager-menu-chain-named-twice-unreadably",
         [](const fs::path& ts) {
             NameTheMenuChainTwiceUnreadably(ts / "VIDEO_TS.IFO");
             NameTheMenuChainTwiceUnreadably(ts / "VIDEO_TS.BUP");
         },
         VFW_E_DVD_INVALID_DISC},
        // The disc library would free the commands it read twice.
        {"manager-first-play-commands-past-the-end",
         [](const fs::path& ts) {
             CountPostCommandsPastTheEnd(ts / "VIDEO_TS.IFO");
             CountPostCommandsPastTheEnd(ts / "VIDEO_TS.BUP");
         },
         VFW_E_DVD_INVALID_DISC},
        {"manager-bad-magic",
         [](const fs::path& ts) {
             fx::Patch(ts / "VIDEO_TS.IFO", 0, "XXXXXXXXXXXX");
             fx::Patch(ts / "VIDEO_TS.BUP", 0, "XXXXXXXXXXXX");
         },
         VFW_E_DVD_INVALID_DISC},
    };
    for (const auto& c : cases) {
        // Each case damages its own fresh copy of the fixture, so the damage from one case never
        // carries into another.
        const fs::path disc = fx::DvdCopy(c.name);
        c.damage(disc / "VIDEO_TS");
        auto nav = Navigator();
        EXPECT_EQ(Open(nav.get(), disc), c.result) << c.name;
    }
}
