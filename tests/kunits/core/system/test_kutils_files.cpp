/*
 * Exercises file and path helpers against a temporary folder: existence tests and the trace lines
 * they log, path splitting, recursive scans that skip links, non-regular files and repeated DVD
 * parts, captions derived from file names, parsing of the kernel's CD-ROM and mount tables, path
 * lookups in a parsed XML tree, and copies handed out by the resource registry. The KUtilsFiles
 * fixture points the global DebugLog at a trace file in its temporary folder for each test and
 * detaches it afterwards, so the logged lines can be read back. The other tests need no fixture
 * and call the helpers with fixed inputs.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "core/stream/kresources.h"
#include "core/system/kdebug.h"
#include "core/system/kdrives.h"
#include "core/system/kfiles.h"
#include "core/text/kstrings.h"
#include "core/xml/kxmlaccess.h"
#include "temphome.h"

namespace kolvarin {
namespace {

namespace fs = std::filesystem;

// The helpers take paths as UTF-16.
std::u16string u16(const fs::path& p) { return Utf8ToUtf16(p.string()); }

class KUtilsFiles : public ::testing::Test {
protected:
    // File logging is switched on before DebugLog points at the trace, so every helper call in the
    // test body is written out.
    void SetUp() override
    {
        trace_.SetLogToFile(true);
        DebugLog = &trace_;
    }
    // Detached before trace_ is destroyed with the fixture, so no later code writes through a
    // dangling pointer.
    void TearDown() override { DebugLog = nullptr; }

    // The trace log's lines as "Proc - Text", date and time cut off.
    std::vector<std::string> LogLines() const
    {
        // The file is little-endian UTF-16; its first two bytes are skipped before decoding.
        const std::string text = Utf16ToUtf8(LeBytesToUtf16(ktest::readFile(trace_.FileName()).substr(2)));
        std::vector<std::string> lines;
        // Only lines ended by CRLF are taken, and each keeps what follows the first ": ", which
        // drops the date and time in front.
        for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string line = text.substr(start, end - start);
            lines.push_back(line.substr(line.find(": ") + 2));
        }
        return lines;
    }

    // Declared before trace_, so the folder exists when the trace file's path is built from it.
    ktest::TempDir dir;

private:
    TKDebug trace_{(dir.path() / "trace.log").string()};
};

TEST_F(KUtilsFiles, ExistenceTestsAreLogged)
{
    const auto file = dir.write("a b.txt", "x");
    EXPECT_TRUE(KFileExists(u16(file)));
    EXPECT_FALSE(KDirectoryExists(u16(file)));
    EXPECT_TRUE(KDirectoryExists(u16(dir.path())));
    EXPECT_FALSE(KFileExists(u16(dir.path())));
    EXPECT_FALSE(KFileExists(u16(dir.path() / "missing")));
    // Five calls at four lines each (enter, query, its result, leave) make 20: log[4] to log[7]
    // belong to the KDirectoryExists call on the file, and log[16] to log[19] to the missing file.
    const auto log = LogLines();
    ASSERT_EQ(log.size(), 20u);
    EXPECT_EQ(log[0], "KFileExists - Enter with \"" + file.string() + "\"");
    EXPECT_EQ(log[1], "KFileExists - Get file attribute code...");
    EXPECT_EQ(log[2], "KFileExists - Get file attribute code ok, got: 32");
    EXPECT_EQ(log[3], "KFileExists - Leave with result: true");
    EXPECT_EQ(log[7], "KDirectoryExists - Leave with result: false");
    EXPECT_EQ(log[18], "KFileExists - Get file attribute code ok, got: 4294967295");
    EXPECT_EQ(log[19], "KFileExists - Leave with result: false");
}

TEST_F(KUtilsFiles, PathPieces)
{
    // Both separators are accepted, and a bare name comes back unchanged.
    EXPECT_EQ(ExtractFileNameA("C:\\music\\a.mp3"), "a.mp3");
    EXPECT_EQ(ExtractFileNameA("/music/a.mp3"), "a.mp3");
    EXPECT_EQ(ExtractFileNameA("a.mp3"), "a.mp3");
    // IncludeTrailingBackslashW turns an empty path into "/" and does not double a slash already
    // there, while AddTrailingBackslashW leaves an empty path empty.
    EXPECT_EQ(IncludeTrailingBackslashW(u""), u"/");
    EXPECT_EQ(IncludeTrailingBackslashW(u"/a"), u"/a/");
    EXPECT_EQ(IncludeTrailingBackslashW(u"/a/"), u"/a/");
    EXPECT_EQ(AddTrailingBackslashW(u""), u"");
    EXPECT_EQ(AddTrailingBackslashW(u"/a"), u"/a/");
}

TEST_F(KUtilsFiles, ScansFoldersWithoutLoopingOnLinks)
{
    dir.write("m/b.MP3", "");
    dir.write("m/a.mp3", "");
    dir.write("m/c.ogg", "");
    dir.write("m/sub/d.mp3", "");
    dir.write("m/sub/deeper/e.mp3", "");
    fs::create_directory(dir.path() / "m" / "x.mp3"); // a folder never matches
    // A link from sub back to m: following it would rescan m without end.
    fs::create_directory_symlink(dir.path() / "m", dir.path() / "m" / "sub" / "loop");
    const std::string base = (dir.path() / "m").string();

    std::vector<std::string> flat;
    // Matching ignores case and the results are sorted, so b.MP3 follows a.mp3; c.ogg and the
    // folder x.mp3 are left out.
    ScanDirectory(base, "*.mp3", false, flat);
    EXPECT_EQ(flat, (std::vector<std::string>{base + "/a.mp3", base + "/b.MP3"}));

    std::vector<std::u16string> deep;
    // A folder's own files come before those of its subfolders, and loop is not entered, so each
    // file appears once.
    ScanDirectoryW(Utf8ToUtf16(base + "/"), u"*.mp3", true, deep);
    std::vector<std::u16string> want = {u"/a.mp3", u"/b.MP3", u"/sub/d.mp3", u"/sub/deeper/e.mp3"};
    for (auto& w : want)
        w = Utf8ToUtf16(base) + w;
    EXPECT_EQ(deep, want);

    std::vector<std::string> all;
    // *.* here counts a.mp3, b.MP3, c.ogg, d.mp3 and e.mp3, which makes five.
    ScanDirectory(base, "*.*", true, all);
    EXPECT_EQ(all.size(), 5u);
    std::vector<std::string> none;
    // A missing folder yields nothing rather than failing.
    ScanDirectory(base + "/missing", "*", true, none);
    EXPECT_TRUE(none.empty());

    std::vector<std::u16string> subs;
    // The link counts as a subdirectory and is listed after deeper in name order.
    GetSubDirectories(Utf8ToUtf16(base + "/sub"), subs);
    EXPECT_EQ(subs, (std::vector<std::u16string>{Utf8ToUtf16(base + "/sub/deeper"), Utf8ToUtf16(base + "/sub/loop")}));
}

// A pipe, a socket or a device is no file the player opens: opening one may
// wait for ever. A scan lists only regular files.
TEST_F(KUtilsFiles, OnlyRegularFilesAreFiles)
{
    // A named pipe with a media extension must neither count as a file nor appear in a scan.
    const fs::path fifo = dir.path() / "m" / "pipe.mp3";
    fs::create_directories(fifo.parent_path());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    dir.write("m/song.mp3", "x");
    EXPECT_FALSE(KFileExists(u16(fifo)));
    // A character device is no file either.
    EXPECT_FALSE(KFileExists(u"/dev/null"));
    EXPECT_FALSE(KDirectoryExists(u16(fifo)));
    EXPECT_EQ(FileKindOf(u16(fifo)), TFileKind::Other);
    EXPECT_EQ(FileKindOf(u16(dir.path() / "m" / "song.mp3")), TFileKind::Regular);
    EXPECT_EQ(FileKindOf(u16(dir.path() / "m")), TFileKind::Folder);
    EXPECT_EQ(FileKindOf(u16(dir.path() / "missing")), TFileKind::Missing);
    std::vector<std::u16string> found;
    ScanDirectoryW(u16(dir.path() / "m"), u"*.*", true, found);
    EXPECT_EQ(found, std::vector<std::u16string>{u16(dir.path() / "m" / "song.mp3")});
}

// A DVD's VIDEO_TS folder holds several .ifo and .vob files, and each of them
// plays the whole disc: adding the folder adds one entry for it.
TEST_F(KUtilsFiles, AddingAFolderAddsADiscOnce)
{
    for (const char* name :
         {"VIDEO_TS/VTS_01_0.IFO", "VIDEO_TS/VIDEO_TS.IFO", "VIDEO_TS/VTS_01_1.VOB", "VIDEO_TS/VIDEO_TS.BUP",
          "other/video_ts/vts_02_1.vob", "other/video_ts/vts_02_0.ifo", "clips/a.vob", "clips/b.vob", "song.mp3"})
        dir.write(std::string("m/") + name, "x");
    const fs::path m = dir.path() / "m";
    std::vector<std::u16string> found;
    ScanMediaFolder(u16(m), found);
    // The files of m come first, then its folders in byte order (VIDEO_TS, clips, other). In
    // VIDEO_TS only VIDEO_TS.IFO stands for the disc, and the .BUP stays too; other/video_ts has
    // no VIDEO_TS.IFO, so its first part vts_02_0.ifo is kept and vts_02_1.vob is dropped.
    EXPECT_EQ(found,
              (std::vector<std::u16string>{u16(m / "song.mp3"), u16(m / "VIDEO_TS" / "VIDEO_TS.BUP"),
                                           u16(m / "VIDEO_TS" / "VIDEO_TS.IFO"), u16(m / "clips" / "a.vob"),
                                           u16(m / "clips" / "b.vob"), u16(m / "other" / "video_ts" / "vts_02_0.ifo")}))
        << "a disc without VIDEO_TS.IFO keeps its first part; .vob files elsewhere are files of their own";
}

TEST(KUtilsCaptions, FromFileNames)
{
    const struct {
        const char16_t* file;
        const char16_t* caption;
    } cases[] = {
        {u"/music/Artist - Song.mp3", u"Artist - Song"},
        {u"/music/noext", u"noext"},
        {u"/music/a.b.c.flac", u"a.b.c"},
        {u"C:\\music\\win.mp3", u"win"},
        {u"/films/Movie/VIDEO_TS/VIDEO_TS.IFO", u"[ DVD Directory: Movie ]"},
        {u"/films/Movie/video_ts/VTS_01_1.VOB", u"[ DVD Directory: Movie ]"},
        {u"VIDEO_TS/VIDEO_TS.IFO", u"[ DVD ]"},
        {u"/films/clip.vob", u"[ DVD File: clip.vob ]"},
    };
    // Names lose only their last extension; a file in VIDEO_TS, in any case, is captioned by the
    // folder above it, or as [ DVD ] when there is none, and a lone .vob by its file name.
    for (const auto& c : cases)
        EXPECT_EQ(GetCaptionFromFileName(c.file), c.caption);

    TKDVDCaptionTexts german;
    german.File = u"[ DVD-Datei: %s ]";
    // The texts are global and %s takes the file name, so the defaults are put back at the end for
    // later tests.
    SetDVDCaptionTexts(german);
    EXPECT_EQ(GetCaptionFromFileName(u"/f/x.vob"), u"[ DVD-Datei: x.vob ]");
    SetDVDCaptionTexts(TKDVDCaptionTexts{});
}

TEST(KUtilsDrives, ParsesKernelTables)
{
    const std::string info = "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\n"
                             "drive name:\t\tsr1\tsr0\n"
                             "drive speed:\t\t24\t24\n";
    // Drive names come from the tab-separated "drive name" row, in the order given, each prefixed
    // with /dev/; empty input gives no drives.
    const auto drives = ParseCDRomInfo(info);
    EXPECT_EQ(drives, (std::vector<std::string>{"/dev/sr1", "/dev/sr0"}));
    EXPECT_TRUE(ParseCDRomInfo("").empty());

    // The mount table escapes a space as \040, which must be decoded before paths can match.
    const std::string mounts = "/dev/sda1 / ext4 rw 0 0\n"
                               "/dev/sr0 /media/user/MY\\040MOVIE udf ro 0 0\n";
    // A path inside a CD's mount point, or the device itself, gives the mount point; MY MOVIES
    // only shares a prefix and does not match, and /home/x lies on a device that is not in the
    // list.
    EXPECT_EQ(FindCDMountPoint("/media/user/MY MOVIE/VIDEO_TS/VIDEO_TS.IFO", drives, mounts), "/media/user/MY MOVIE");
    EXPECT_EQ(FindCDMountPoint("/dev/sr0", drives, mounts), "/media/user/MY MOVIE");
    EXPECT_EQ(FindCDMountPoint("/media/user/MY MOVIES/x", drives, mounts), "");
    EXPECT_EQ(FindCDMountPoint("/home/x", drives, mounts), "");
    // No drive on the test machine is assumed; the calls just must not fail.
    EXPECT_FALSE(IsCDDrive(u"/definitely/not/a/drive"));
    EXPECT_EQ(GetVolumeLabelW(u"/definitely/not/a/drive"), u"");
}

TEST(KUtilsXml, PathAccess)
{
    TLumoXML doc;
    ASSERT_TRUE(doc.Parse("<?xml version=\"1.0\"?><Cfg><OSD Enabled=\"true\"><Font Name=\"Tahoma\" Size=\"12\" "
                          "Size=\"14\"/></OSD><OSD Enabled=\"false\"/></Cfg>"));
    // Tag lookup is case-sensitive, accepts a null parent, and also finds the <?xml?> processing
    // instruction by its name.
    TLumoXMLTag* cfg = FindXmlTag(&doc.Root, "Cfg");
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(FindXmlTag(&doc.Root, "cfg"), nullptr);
    EXPECT_EQ(FindXmlTag(nullptr, "Cfg"), nullptr);
    EXPECT_EQ(FindXmlTag(&doc.Root, "xml")->Kind(), TLumoXMLItemKind::Process);

    // Paths are slash-separated names below the given tag: an empty path returns that tag, an
    // empty segment or a missing name gives null, and where names repeat the first match wins.
    EXPECT_EQ(FindXmlTagByPath(cfg, "OSD/Font")->Name, "Font");
    EXPECT_EQ(FindXmlTagByPath(cfg, ""), cfg);
    EXPECT_EQ(FindXmlTagByPath(cfg, "OSD/Nope"), nullptr);
    EXPECT_EQ(FindXmlTagByPath(cfg, "OSD//Font"), nullptr);
    EXPECT_EQ(FindXmlTagByPath(&doc.Root, "Cfg/OSD")->GetParameter("Enabled", ""), "true"); // the first OSD

    // Attributes fall back to the default when the tag or the attribute is missing; of two Size
    // attributes the first is read.
    EXPECT_EQ(GetXmlPathAttribute(cfg, "OSD/Font", "Name", u"x"), u"Tahoma");
    EXPECT_EQ(GetXmlPathAttribute(cfg, "OSD/Font", "Size", u"x"), u"12"); // the first of two
    EXPECT_EQ(GetXmlPathAttribute(cfg, "OSD/Font", "Color", u"0,255,0"), u"0,255,0");
    EXPECT_EQ(GetXmlPathAttribute(cfg, "Missing", "Name", u"d"), u"d");
    EXPECT_EQ(GetXmlAttribute(nullptr, "Name", u"d"), u"d");
}

TEST(KUtilsResources, RegisteredCopies)
{
    // Id 4242 must start out unregistered: no stream, and the reader callback is never called.
    EXPECT_EQ(LoadResourceStream(4242), nullptr);
    EXPECT_FALSE(ResourceRegistered(4242));
    EXPECT_FALSE(ReadResource(4242, [](std::string_view) { ADD_FAILURE() << "nothing to read"; }));
    // The 9 bytes include a NUL, so the copy must keep the full length rather than stop at it.
    RegisterResource(4242, std::string("<skin/>\0x", 9));
    auto a = LoadResourceStream(4242);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetPosition(), 0);
    EXPECT_EQ(a->GetText(), std::string("<skin/>\0x", 9));
    // Each load hands out its own copy, so changing one stream leaves the registered bytes at 9.
    a->SetText("changed");
    EXPECT_EQ(LoadResourceStream(4242)->GetSize(), 9);
    EXPECT_TRUE(ResourceRegistered(4242));
    std::string read;
    EXPECT_TRUE(ReadResource(4242, [&](std::string_view bytes) { read = bytes; }));
    EXPECT_EQ(read, std::string("<skin/>\0x", 9));
}

} // namespace
} // namespace kolvarin
