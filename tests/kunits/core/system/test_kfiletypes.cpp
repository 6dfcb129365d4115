/*
 * Checks the file-type registration against a TRegistry kept in a file inside a temporary folder,
 * and against the desktop files of a temporary home. It covers extension ProgIds with a backup of
 * the previous default, the folder context menu, the DVD and autoplay keys, the media client, and
 * on the desktop side the .desktop entry, the mimeapps.list defaults and the hicolor icons. Most
 * tests register, inspect the keys or files written, then unregister and check that what was there
 * before comes back unchanged. The fixture sets the program's global user and application paths to
 * fixed folders for each test, so icon and command paths are predictable.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/system/kfiletypes.h"
#include "core/system/kpaths.h"
#include "core/system/kprogramicon.h"
#include "core/text/klanguage.h"
#include "temphome.h"

namespace kolvarin {
namespace {

using registry::TRegistry;
constexpr auto HKCR = TRegistry::Root::ClassesRoot;
constexpr auto HKLM = TRegistry::Root::LocalMachine;
// The executable used in every command and icon value below; the expected strings quote it, as in
// "/opt/kolvarin/kolvarin" %1.
const std::string kExe = "/opt/kolvarin/kolvarin";

class FileTypesTest : public ktest::TempHomeTest {
protected:
    // Sets the language and the two program paths, which are globals, before any registration
    // runs; ApplicationPath is the root that icon values such as /opt/kolvarin/data/icons/kpl.ico
    // are expected to start with.
    void SetUp() override
    {
        ktest::TempHomeTest::SetUp();
        SetDefaultLanguage(Language);
        UserPath = home().string() + "/";
        ApplicationPath = "/opt/kolvarin/";
    }
    // The paths are cleared before the temporary home goes, so no later test sees folders that no
    // longer exist.
    void TearDown() override
    {
        UserPath.clear();
        ApplicationPath.clear();
        ktest::TempHomeTest::TearDown();
    }
    std::u16string Default(const std::string& key) const { return reg.ReadString(HKCR, key, "").value_or(u"<none>"); }
    // Whether the registration left its saved copy of the previous default on the key.
    bool HasBackup(const std::string& key) const { return reg.ValueExists(HKCR, key, "Kolvarin.Backup"); }
    // The program's icon in the user's hicolor theme: each PNG as large as
    // its folder says, and the scalable SVG; or none of them.
    void ExpectProgramIcons(bool installed) const
    {
        // The theme folder must lie inside the temporary home, or the checks would read the user's
        // real icons.
        ASSERT_EQ(IconThemeFolder(), (dir().path() / "xdg-data/icons/").string());
        for (const std::string& file : ProgramIconFiles()) {
            const std::string bytes = ktest::readFile(IconThemeFolder() + file);
            // An installed icon is non-empty, and a removed one reads as empty.
            EXPECT_EQ(!bytes.empty(), installed) << file;
            if (!installed || file.ends_with(".svg")) {
                EXPECT_TRUE(!installed || bytes.find("<svg") != std::string::npos) << file;
                continue;
            }
            // 24 bytes reach the end of the PNG header chunk: the 8-byte signature, the chunk
            // length and type, then the big-endian width at offset 16 and height at 20.
            ASSERT_GE(bytes.size(), 24u) << file;
            EXPECT_EQ(bytes.substr(1, 3), "PNG") << file;
            const auto be32 = [&](size_t at) {
                return static_cast<unsigned char>(bytes[at]) << 24 | static_cast<unsigned char>(bytes[at + 1]) << 16 |
                       static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]);
            };
            // The expected size is the number right after the first slash of the relative name, so
            // a name like hicolor/48x48/apps/x.png expects a 48 by 48 image.
            const int size = std::stoi(file.substr(file.find('/') + 1));
            EXPECT_EQ(be32(16), size) << file;
            EXPECT_EQ(be32(20), size) << file;
        }
    }

    // Declared before reg, so the folder is built first; members are constructed in declaration
    // order, and reg's constructor takes a path inside it.
    ktest::TempDir registryDir;
    TRegistry reg{(registryDir.path() / "registry").string()};
};

TEST_F(FileTypesTest, ExtensionRoundTripKeepsTheFirstBackup)
{
    // A prior owner of the extension: its default must become the backup, and its Content Type
    // must survive the round trip.
    reg.WriteString(HKCR, ".MP3", "", u"mp3file");
    reg.WriteString(HKCR, ".MP3", "Content Type", u"audio/mpeg");
    RegisterExtension(reg, ".MP3", kExe, "/icons/mp3.ico");
    EXPECT_EQ(Default(".MP3"), u"Kolvarin.MP3");
    EXPECT_EQ(reg.ReadString(HKCR, ".MP3", "Kolvarin.Backup"), u"mp3file");
    EXPECT_EQ(Default("Kolvarin.MP3\\DefaultIcon"), u"/icons/mp3.ico,0");
    EXPECT_EQ(Default("Kolvarin.MP3\\shell\\open\\command"), u"\"/opt/kolvarin/kolvarin\" %1");
    EXPECT_EQ(Default("Kolvarin.MP3\\shell\\Play"), u"Play in Kolvarin");
    EXPECT_EQ(Default("Kolvarin.MP3\\shell\\Play\\command"), u"\"/opt/kolvarin/kolvarin\" /play %1");
    EXPECT_EQ(Default("Kolvarin.MP3\\shell\\Add"), u"Add to Kolvarin");
    EXPECT_EQ(Default("Kolvarin.MP3\\shell\\Add\\command"), u"\"/opt/kolvarin/kolvarin\" /add %1");

    // A second registration finds its own ProgId as the default; the backup must still name
    // mp3file, not Kolvarin.MP3, or unregistering could not restore the original.
    RegisterExtension(reg, ".MP3", kExe, "/icons/mp3.ico");
    EXPECT_EQ(reg.ReadString(HKCR, ".MP3", "Kolvarin.Backup"), u"mp3file");

    // Unregistering puts the backup back as the default, drops the backup value and the
    // Kolvarin.MP3 key, and keeps the other values.
    UnregisterExtension(reg, ".MP3");
    EXPECT_EQ(Default(".MP3"), u"mp3file");
    EXPECT_FALSE(HasBackup(".MP3"));
    EXPECT_EQ(reg.ReadString(HKCR, ".MP3", "Content Type"), u"audio/mpeg");
    EXPECT_FALSE(reg.KeyExists(HKCR, "Kolvarin.MP3"));
}

TEST_F(FileTypesTest, UnregisteringTouchesOnlyWhatRegistrationMade)
{
    // Created by the registration: removed again.
    RegisterExtension(reg, ".OGG", kExe, "i");
    UnregisterExtension(reg, ".OGG");
    EXPECT_FALSE(reg.KeyExists(HKCR, ".OGG"));
    // Never registered: left alone.
    reg.WriteString(HKCR, ".WAV", "", u"wavfile");
    UnregisterExtension(reg, ".WAV");
    EXPECT_EQ(Default(".WAV"), u"wavfile");
    // Taken over by another program since: its choice stays.
    reg.WriteString(HKCR, ".FLAC", "", u"flacfile");
    RegisterExtension(reg, ".FLAC", kExe, "i");
    reg.WriteString(HKCR, ".FLAC", "", u"OtherPlayer.FLAC");
    UnregisterExtension(reg, ".FLAC");
    EXPECT_EQ(Default(".FLAC"), u"OtherPlayer.FLAC");
    // The backup goes even though the default stays with the other program.
    EXPECT_FALSE(HasBackup(".FLAC"));
    // An existing key without a default gets no default back.
    reg.WriteString(HKCR, ".AAC", "PerceivedType", u"audio");
    RegisterExtension(reg, ".AAC", kExe, "i");
    UnregisterExtension(reg, ".AAC");
    EXPECT_FALSE(reg.ValueExists(HKCR, ".AAC", ""));
    EXPECT_EQ(reg.ReadString(HKCR, ".AAC", "PerceivedType"), u"audio");
}

TEST_F(FileTypesTest, ContextMenuDvdAndMediaClient)
{
    // Besides the Applications entry, the folder verbs are written under Directory\shell.
    RegisterApplicationContextMenu(reg, kExe);
    EXPECT_TRUE(IsContextMenuRegistered(reg));
    EXPECT_EQ(Default("Applications\\Kolvarin.exe\\DefaultIcon"), u"/opt/kolvarin/kolvarin,0");
    EXPECT_EQ(Default("Directory\\shell\\Kolvarin.Add\\command"), u"\"/opt/kolvarin/kolvarin\" /add %1");
    UnregisterApplication(reg);
    // Unregistering the application clears what IsContextMenuRegistered checks, while the folder
    // Play key is expected to remain.
    EXPECT_FALSE(IsContextMenuRegistered(reg));
    EXPECT_TRUE(reg.KeyExists(HKCR, "Directory\\shell\\Kolvarin.Play"));

    // The DVD key's prior default must come back after UnregisterDVD, as with extensions.
    reg.WriteString(HKCR, "DVD", "", u"DVD Video");
    RegisterDVD(reg, kExe, "/icons/dvd.ico");
    EXPECT_TRUE(IsDVDContextRegistered(reg));
    EXPECT_EQ(Default("DVD"), u"Kolvarin");
    EXPECT_EQ(Default("DVD\\shell\\Kolvarin.Play"), u"Play DVD with Kolvarin");
    EXPECT_EQ(reg.ReadBinary(HKCR, "Kolvarin.DVDHandler", "EditFlags"), std::string("\x02\0\0\0", 4));
    // One key name split over two literals; the autoplay handler lives under the local machine
    // root, not the classes root.
    const std::string handler = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\Handlers\\Ko"
                                "lvarinPlayDVDMovieOnArrival";
    EXPECT_EQ(reg.ReadString(HKLM, handler, "Action"), u"Play DVD movie");
    UnregisterDVD(reg);
    EXPECT_FALSE(IsDVDContextRegistered(reg));
    EXPECT_EQ(Default("DVD"), u"DVD Video");
    EXPECT_FALSE(reg.KeyExists(HKLM, handler));
    EXPECT_FALSE(reg.KeyExists(HKCR, "Kolvarin.DVDHandler"));

    RegisterMediaClient(reg, kExe);
    const std::string client = "Software\\Clients\\Media\\Kolvarin Media Player";
    EXPECT_EQ(reg.ReadString(HKLM, client + "\\InstallInfo", "ReinstallCommand"),
              u"\"/opt/kolvarin/kolvarin\" /register");
    EXPECT_EQ(reg.ReadInteger(HKLM, client + "\\InstallInfo", "IconsVisible"), 1);
    EXPECT_TRUE(reg.KeyExists(HKLM, client + "\\shell\\open\\command"));
}

TEST_F(FileTypesTest, AllTypesCoverTheTablesPlaylistsAndSkins)
{
    const auto types = RegisteredFileTypes();
    // The expected total, 104, is written as a sum of parts; a type added to or removed from any
    // table breaks it.
    EXPECT_EQ(types.size(), 19u + 38 + 40 + 2 + 1 + 3 + 1);
    EXPECT_EQ(types.front().Extension, ".WAV");
    // The other table's playlist types after the media tables, then the skins.
    std::vector<std::string_view> last;
    // The last four entries are three playlist types and then the skin type, whose icon is
    // kskz.ico.
    for (auto type = types.end() - 4; type != types.end(); ++type)
        last.push_back(type->Extension);
    EXPECT_EQ(last, (std::vector<std::string_view>{".KPL", ".PLS", ".M3U", ".KSKZ"}));
    EXPECT_EQ(types.back().IconFile, "kskz.ico");
    RegisterAllFileTypes(reg, kExe);
    EXPECT_EQ(Default(".M3U"), u"Kolvarin.M3U");
    EXPECT_EQ(Default("Kolvarin.KPL\\DefaultIcon"), u"/opt/kolvarin/data/icons/kpl.ico,0");
    EXPECT_EQ(Default("Kolvarin.KSKZ\\DefaultIcon"), u"/opt/kolvarin/data/icons/kskz.ico,0");
    // No extension key remains afterwards, since none existed before the registration.
    UnregisterAllFileTypes(reg);
    for (const auto& type : types)
        EXPECT_FALSE(reg.KeyExists(HKCR, std::string(type.Extension))) << type.Extension;
}

TEST_F(FileTypesTest, DesktopFileAndDefaultApplicationsRoundTrip)
{
    // The desktop list must include audio and video types and leave out
    // text/vnd.trolltech.linguist.
    const auto mimeTypes = RegisteredMimeTypes();
    ASSERT_NE(std::find(mimeTypes.begin(), mimeTypes.end(), "audio/mpeg"), mimeTypes.end());
    ASSERT_NE(std::find(mimeTypes.begin(), mimeTypes.end(), "video/x-matroska"), mimeTypes.end());
    EXPECT_EQ(std::find(mimeTypes.begin(), mimeTypes.end(), "text/vnd.trolltech.linguist"), mimeTypes.end());
    const std::string desktop = (dir().path() / "xdg-data/applications/kolvarin.desktop").string();
    const std::string mimeApps = (dir().path() / "xdg-config/mimeapps.list").string();
    EXPECT_EQ(DesktopFileName(), desktop);
    EXPECT_EQ(MimeAppsFileName(), mimeApps);
    // A user's mimeapps.list with other players' entries; each step below is compared with it byte
    // for byte.
    const std::string before = "[Added Associations]\naudio/mpeg=vlc.desktop;\n\n"
                               "[Default Applications]\naudio/mpeg=vlc.desktop;\ntext/plain=gedit.desktop\n\n"
                               "[Removed Associations]\n";
    dir().write("xdg-config/mimeapps.list", before);

    // A program path with a space: the Exec line must quote it, and %F passes the selected files.
    RegisterAllFileTypes(reg, "/opt/my player/kolvarin");
    const std::string entry = ktest::readFile(desktop);
    EXPECT_NE(entry.find("Exec=\"/opt/my player/kolvarin\" %F\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=kolvarin\n"), std::string::npos);
    // desktop-file-validate must be installed and must accept the entry; a nonzero exit status
    // fails the test.
    EXPECT_EQ(std::system(("desktop-file-validate '" + desktop + "'").c_str()), 0);
    ExpectProgramIcons(true);
    EXPECT_NE(entry.find("MimeType=audio/x-wav;"), std::string::npos) << entry;
    EXPECT_NE(entry.find(";audio/mpeg;"), std::string::npos);
    EXPECT_NE(entry.find("video/x-matroska;"), std::string::npos);
    // Registering the types leaves mimeapps.list alone; only RegisterMediaClient changes the
    // defaults.
    EXPECT_EQ(ktest::readFile(mimeApps), before);

    RegisterMediaClient(reg, kExe);
    RegisterMediaClient(reg, kExe); // a second time must not save the player as "what was there"
    // The defaults are set inside the existing section: audio/mpeg is taken over in place,
    // text/plain stays, new types close the section before its blank line, and Added Associations
    // is untouched.
    const std::string set = ktest::readFile(mimeApps);
    EXPECT_NE(set.find("[Default Applications]\naudio/mpeg=kolvarin.desktop;\ntext/plain=gedit.desktop\n"),
              std::string::npos)
        << set;
    EXPECT_NE(set.find("video/x-matroska=kolvarin.desktop;\n"), std::string::npos);
    EXPECT_NE(set.find("=kolvarin.desktop;\n\n[Removed Associations]"), std::string::npos) << set;
    EXPECT_NE(set.find("[Added Associations]\naudio/mpeg=vlc.desktop;\n"), std::string::npos);

    // Restoring the file exactly depends on the previous defaults saved by the first
    // RegisterMediaClient call, not the second.
    UnregisterAllFileTypes(reg);
    EXPECT_FALSE(std::filesystem::exists(desktop));
    EXPECT_EQ(ktest::readFile(mimeApps), before);
    ExpectProgramIcons(false);
}

TEST_F(FileTypesTest, UnregisteringWithoutRegisteringLeavesTheDesktopAlone)
{
    const std::string before = "[Default Applications]\naudio/mpeg=vlc.desktop;\n";
    dir().write("xdg-config/mimeapps.list", before);
    // With nothing saved by a registration, unregistering has no defaults to restore and must not
    // rewrite the file.
    UnregisterAllFileTypes(reg);
    EXPECT_EQ(ktest::readFile(dir().path() / "xdg-config/mimeapps.list"), before);
}

} // namespace
} // namespace kolvarin
