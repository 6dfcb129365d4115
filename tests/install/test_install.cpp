// The installed program run from its installation: it finds its shared data
// there, plays from it, and registers itself with its installed .desktop
// file; the shipped files are what the program itself makes of them.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>

#include <QImageReader>

#include "core/settings/kconfig.h"
#include "core/settings/kformatdb.h"
#include "core/system/kcmdparameter.h"
#include "core/system/kpaths.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "dvd_fixture.h"
#include "forms/main/debugmenu.h"
#include "installed.h"
#include "kolvarinprocess.h"
#include "media_fixtures.h"
#include "playback/kequalizer.h"
#include "temphome.h"

namespace {

namespace fs = std::filesystem;
using namespace ktest;

class InstalledProgramTest : public TempHomeTest {};

TEST_F(InstalledProgramTest, PlaysAudioVideoAndADvdWithTheInstalledLanguageSkinAndGraphScripts)
{
    WriteLoggingConfig(home());
    {
        // Defaults come first, then whatever config.xml holds, then the language and skin this
        // test checks, and the result is saved before the program starts so it reads them.
        kolvarin::TKConfig config;
        config.SetDefaults();
        config.LoadFromFile((home() / "config.xml").string());
        config.Language = "English";
        config.Skin = "base";
        config.SaveToFile((home() / "config.xml").string());
    }
    const fs::path audio = media::AudioFixture(), clip = media::MkvFixture(), disc = media::DvdFixture();
    // The arguments ask for the audio file, the clip and the disc in that order.
    // SDL_AUDIODRIVER=dummy lets SDL play without a sound device, and the last argument runs the
    // installed program.
    KolvarinProcess program(home(), {"/play", audio.string(), "/play", clip.string(), "/dvd", disc.string()},
                            {"SDL_AUDIODRIVER=dummy"}, {}, installed::Program());
    const fs::path log = home() / "kolvarin.log";
    const std::string ifo = (disc / "VIDEO_TS" / "VIDEO_TS.IFO").string();
    // The DVD is the last request, so its success line is the one to wait for, with up to 90000
    // ms.
    ASSERT_TRUE(WaitForLogLine(log, "TKSystem.Play.Play_DVD - Play video \"" + ifo + "\" ok", 90000));
    program.Signal(SIGTERM);
    // SIGTERM must end the program with exit code 0, so a terminated run still counts as a normal
    // end.
    EXPECT_EQ(program.Wait(), 0);

    // The path is normalized so that "." or ".." segments cannot make the expected log text differ
    // from the path the program writes.
    const std::string data = installed::Data().lexically_normal().string();
    // The expected lines follow the program's work: the language and the skin from the installed
    // data, the audio stream, the graph script used for the clip, the clip's playback, and then
    // the DVD.
    EXPECT_TRUE(InOrder(ReadLogLines(log),
                        {
                            "KInitialize - Load language from file \"" + data + "/languages/English.klang\"",
                            "KInitialize - Loading skin \"base\" from file ok",
                            "TKSystem.Play - Play stream ok",
                            "TfrmVideo.PlayVideo - Script file: " + data + "/dsgraphs/Kolvarin Codec Pack.kgraph",
                            "TfrmVideo.PlayVideo - Play script video ok",
                            "TKSystem.Play.Play_DirectX - Play video \"" + clip.string() + "\" ok",
                            "TKSystem.Play.Play_DVD - Play dvd \"" + ifo + "\"...",
                        }));
}

// "/register" and "/setasdefault" from the build tree write the desktop's
// files into the user's folder; an installed program's registration points
// at its installed .desktop file and leaves no copy (a stale one goes, as it
// would hide the installed file).
struct Registration {
    const char* name;
    bool installed;
};

// gtest prints a Registration in its messages by this overload, so a failure names the case
// instead of dumping its bytes.
void PrintTo(const Registration& registration, std::ostream* out) { *out << registration.name; }

class RegistrationTest : public TempHomeTest, public ::testing::WithParamInterface<Registration> {};

TEST_P(RegistrationTest, TheDefaultApplicationIsTheProgramsOwnDesktopFile)
{
    const fs::path desktop = home() / ".local/share/applications/kolvarin.desktop";
    const fs::path icon = home() / ".local/share/icons/hicolor/48x48/apps/kolvarin.png";
    fs::create_directories(desktop.parent_path());
    // A stale entry naming /gone/ is planted first: registration from the build tree must
    // overwrite it, and the installed program's registration must remove it.
    std::ofstream(desktop) << "[Desktop Entry]\nType=Application\nName=Kolvarin\nExec=/gone/kolvarin %F\n";
    // For the BuildTree case an empty path is passed instead of the installed program.
    KolvarinProcess program(home(), {"/register", "/setasdefault", "/exit"}, {}, {},
                            GetParam().installed ? installed::Program() : fs::path());
    ASSERT_EQ(program.Wait(), 0);

    const std::string mimeapps = readFile(home() / ".config/mimeapps.list");
    // Both cases must map a flac type and a matroska type to the same kolvarin.desktop name.
    EXPECT_NE(mimeapps.find("audio/flac=kolvarin.desktop;"), std::string::npos) << mimeapps;
    EXPECT_NE(mimeapps.find("video/x-matroska=kolvarin.desktop;"), std::string::npos) << mimeapps;
    if (GetParam().installed) {
        EXPECT_FALSE(fs::exists(desktop));
        EXPECT_FALSE(fs::exists(icon));
    } else {
        // The text /gone/ must have left the copy, so the copy was written anew.
        EXPECT_EQ(readFile(desktop).find("/gone/"), std::string::npos) << "the copy is the build's program";
        EXPECT_TRUE(fs::exists(icon));
    }
}

// The generator names each instance by its param, giving
// Programs/RegistrationTest.TheDefaultApplicationIsTheProgramsOwnDesktopFile/BuildTree and
// /Installed.
INSTANTIATE_TEST_SUITE_P(Programs, RegistrationTest,
                         ::testing::Values(Registration{"BuildTree", false}, Registration{"Installed", true}),
                         [](const auto& test) { return std::string(test.param.name); });

class ShippedFilesTest : public TempHomeTest {};

TEST_F(ShippedFilesTest, TheInstalledProgramFindsTheInstalledDataFolder)
{
    // The installed program's folder, with a trailing slash, must resolve to share/kolvarin/
    // beside it. Both sides are normalized, so only the path's meaning is compared, not its
    // spelling.
    EXPECT_EQ(fs::path(kolvarin::DetectApplicationPath(installed::Program().parent_path().string() + "/")),
              (installed::Share() / "kolvarin/").lexically_normal());
}

TEST_F(ShippedFilesTest, TheLanguageFileHoldsEveryBuiltInText)
{
    kolvarin::TKLanguage texts;
    // A marker fills every slot first: a text the file does not supply keeps "not loaded" and
    // fails below instead of passing as empty.
    texts.Texts.fill(u"not loaded");
    kolvarin::LoadLanguageFile(texts, (installed::Data() / "languages/English.klang").string());
    for (int i = 0; i < kolvarin::kLanguageTextCount; ++i)
        EXPECT_EQ(texts.Texts[static_cast<size_t>(i)], kolvarin::BuiltinLanguageText(i)) << i;
}

TEST_F(ShippedFilesTest, TheFormatDatabasesNameTheCodecs)
{
    const struct {
        const char* file;
        uint32_t code;
        const char* name;
    } cases[] = {
        {"db/audioformats.xml", 0x0055, "MPEG1 Layer-3"},
        {"db/audioformats.xml", 0x0001, "PCM"},
        {"db/videoformats.xml", kolvarin::FourCCOf("XVID"), "XviD"},
        {"db/videoformats.xml", kolvarin::FourCCOf("H264"), "H.264"},
    };
    for (const auto& c : cases) {
        kolvarin::TKFormatDatabase db;
        ASSERT_TRUE(db.LoadFromFile((installed::Data() / c.file).string())) << c.file;
        const kolvarin::TKFormatDBEntry* entry = db.Find(c.code);
        ASSERT_NE(entry, nullptr) << c.file << " " << c.name;
        // Only the start of Description is compared. "H.264" matches a description that begins
        // with "H.264" and goes on with more text.
        EXPECT_EQ(entry->Description.substr(0, std::string(c.name).size()), c.name);
    }
}

TEST_F(ShippedFilesTest, EveryFileTypeHasAnIconOfThreeSizes)
{
    // CheckIcons gets the installed data folder and the home folder, each with a trailing slash.
    // The test passes only if iconswofehlen.txt in home reads empty.
    kolvarin::CheckIcons(installed::Share().string() + "/kolvarin/", home().string() + "/");
    EXPECT_EQ(readFile(home() / "iconswofehlen.txt"), "") << "icons missing";
    for (const char* name : {"mp3.ico", "dvd.ico", "kskz.ico"}) {
        QImageReader reader(QString::fromStdString((installed::Data() / "icons" / name).string()), "ico");
        ASSERT_EQ(reader.imageCount(), 3) << name;
        std::set<int> sizes;
        for (int i = 0; i < reader.imageCount(); ++i) {
            ASSERT_TRUE(reader.jumpToImage(i));
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << name << " " << i;
            // Widths go into a set, so two pages of the same width collapse, and the check after
            // the loop then fails against {16, 32, 48}.
            sizes.insert(image.width());
            // The page is opaque in its middle, the corners beside it clear.
            EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255) << name;
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << name;
        }
        EXPECT_EQ(sizes, (std::set<int>{16, 32, 48})) << name;
    }
}

TEST_F(ShippedFilesTest, ThePresetsAreFlatAndTheUsualCurves)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(installed::Data() / "presets")) {
        kolvarin::TEqualizerValues values;
        // Zeroing the bands first makes the flat check below depend only on what the file set.
        values.Band.fill(0);
        ASSERT_TRUE(kolvarin::LoadEqualizerPreset(kolvarin::Utf8ToUtf16(entry.path().string()), values));
        const std::string name = entry.path().stem().string();
        names.insert(name);
        // A preset is flat when its bands equal a default-constructed set. Only the file whose
        // stem is "Flat" may be flat, and every other preset must differ from it.
        const bool flat = values.Band == kolvarin::TEqualizerValues().Band;
        EXPECT_EQ(flat, name == "Flat") << name;
        for (int value : values.Band) {
            EXPECT_GE(value, 0) << name;
            EXPECT_LE(value, kolvarin::EqualizerMaxValue) << name;
        }
    }
    // The usual names must all be present. Presets beyond them are allowed.
    for (const char* usual : {"Flat", "Rock", "Pop", "Jazz", "Classical", "Dance", "Full Bass", "Vocal"})
        EXPECT_TRUE(names.count(usual)) << usual;
}

// The metainfo's screenshots are the README's pictures, by file name.
TEST_F(ShippedFilesTest, TheMetainfoShowsTheReadmesScreenshots)
{
    const std::string metainfo = readFile(installed::Share() / "metainfo/org.kolvarin.Kolvarin.metainfo.xml");
    const std::string readme = readFile(KOLVARIN_README);
    std::set<std::string> shown, pictured;
    // The 7 is the length of "<image>". The text up to "</image>" is the picture's address, and
    // only what follows its last '/' is kept: ".../shots/main.png" gives "main.png". With no '/',
    // rfind yields npos, npos + 1 wraps to 0, and the whole text is kept. The ++at steps past the
    // match so the search moves on.
    for (size_t at = 0; (at = metainfo.find("<image>", at)) != std::string::npos; ++at) {
        const size_t end = metainfo.find("</image>", at);
        const std::string url = metainfo.substr(at + 7, end - at - 7);
        shown.insert(url.substr(url.rfind('/') + 1));
    }
    // The 19 is the length of "](docs/screenshots/", so "](docs/screenshots/playlist.png)" yields
    // "playlist.png", the text before the closing parenthesis.
    for (size_t at = 0; (at = readme.find("](docs/screenshots/", at)) != std::string::npos; ++at)
        pictured.insert(readme.substr(at + 19, readme.find(')', at) - at - 19));
    // Without this guard, a README with no pictures and a metainfo with none would pass as equal
    // empty sets.
    EXPECT_FALSE(pictured.empty());
    EXPECT_EQ(shown, pictured);
}

TEST_F(ShippedFilesTest, TheManualPageNamesEveryOption)
{
    const fs::path page = installed::Root() / KOLVARIN_INSTALLED_MANDIR / "man1/kolvarin.1.gz";
    ASSERT_TRUE(fs::exists(page));
    std::string text;
    // The page is read through "gzip -dc" with the path in single quotes. If popen fails, text
    // stays empty and every option below is reported as missing.
    if (FILE* gzip = ::popen(("gzip -dc '" + page.string() + "'").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, gzip)) > 0;)
            text.append(buffer, n);
        // pclose returns gzip's exit status, which must be 0 so that a truncated or broken archive
        // is caught.
        ASSERT_EQ(::pclose(gzip), 0);
    }
    // Option 0 is skipped. Every value from 1 to optCount - 1 must be documented.
    for (uint8_t option = 1; option < kolvarin::optCount; ++option) {
        const std::string name = kolvarin::TKCmdParameterHandler::OptionText(option);
        // An option counts as listed when it stands alone on a ".B" line or opens a ".BI" line,
        // with its argument after the space.
        const bool listed = text.find("\n.B " + name + "\n") != std::string::npos ||
                            text.find("\n.BI " + name + " ") != std::string::npos;
        EXPECT_TRUE(listed) << name;
    }
}

} // namespace
