/*
 * Tests the built-in unzip library through its DZ_UnzExec entry point. Each test builds an archive
 * in memory with the zip writer helper and writes it to a temporary folder. It then fills an
 * UnzCommand that points at that archive and at a sandbox output folder, and runs it. The
 * UnzipTest fixture loads the library in SetUp and passes itself as Caller, so the static Record
 * callback appends every callback to records_. Record can also ask the library to stop after a
 * given number of finished members. Tests check the returned value (a member count, or a negated
 * DZ_ERR code for a failed archive), the files left in the output folder, and the codes of Error,
 * Warning and Message callbacks.
 */
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "codepage/codepage.h"
#include "temphome.h"
#include "ziplib/dzlib.h"
#include "ziplib/dzunzip.h"
#include "zipwriter.h"

namespace fs = std::filesystem;
using namespace kolvarin::ziplib;
using kolvarin::codepage::Utf8ToUtf16;
using ktest::RandomBytes;
using ktest::ZipArchive;
using ktest::ZipMember;

namespace {

// Every file below a folder, as paths relative to it.
std::vector<std::string> Files(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        // Only non-folders are listed, so folders made for members or left empty never show up.
        if (!e.is_directory()) {
            out.push_back(fs::relative(e.path(), folder).string());
        }
    }
    // Sorting makes the comparison independent of directory iteration order.
    std::sort(out.begin(), out.end());
    return out;
}

class UnzipTest : public ::testing::Test {
public:
    void SetUp() override
    {
        fs::create_directories(Base());
        LoadFailure failure;
        library_ = *LoadBuiltinLibrary("/opt/any/" + std::string(kLibraryName), failure);
    }

    // The output lies one level below "sandbox", so listing the sandbox reveals any file written
    // outside "out".
    fs::path Base() const { return dir_.path() / "sandbox" / "out"; }
    fs::path ArchivePath() const { return dir_.path() / "a.zip"; }

    // Each call rewrites a.zip from the archive. A test that patches the written bytes must
    // therefore write them again after calling this.
    UnzCommand Command(const ZipArchive& archive)
    {
        dir_.write("a.zip", ktest::WriteZip(archive));
        UnzCommand c;
        // Record receives this pointer back as its first argument and casts it to the fixture.
        c.Caller = this;
        c.Version = kCommandVersion;
        c.CallbackProc = &UnzipTest::Record;
        c.BaseDir = Utf8ToUtf16(Base().string());
        c.OverWrite = true;
        c.ZipFileName = Utf8ToUtf16(ArchivePath().string());
        return c;
    }

    // Running a command reuses whatever a.zip holds now, while running an archive rewrites a.zip
    // first.
    int Run(const UnzCommand& c) { return library_.DZ_UnzExec(c); }
    int Run(const ZipArchive& archive) { return Run(Command(archive)); }

    // Collects the codes of one callback kind, in the order the callbacks arrived.
    std::vector<int> Codes(CallbackKind kind) const
    {
        std::vector<int> out;
        for (const auto& r : records_) {
            if (r.Kind == kind) {
                out.push_back(r.Code);
            }
        }
        return out;
    }

    static int Record(void* caller, const CallbackRecord& r)
    {
        auto* self = static_cast<UnzipTest*>(caller);
        self->records_.push_back(r);
        // A nonzero return asks the library to stop. The counter drops on each ItemEnd only while
        // positive, so 0 never stops. With 2, the first ItemEnd leaves 1 and returns 0, and the
        // second reaches 0 and returns 1.
        return self->stopAfterItems_ > 0 && r.Kind == CallbackKind::ItemEnd && --self->stopAfterItems_ == 0;
    }

    ktest::TempDir dir_;
    EntryPoints library_;
    std::vector<CallbackRecord> records_;
    // 0 means the callback never asks to stop.
    int stopAfterItems_ = 0;
};

TEST_F(UnzipTest, ExtractsStoredAndDeflatedMembers)
{
    // A run of one repeated byte followed by 600 KiB from RandomBytes gives the deflated member a
    // large, mixed body.
    const std::string big = std::string(700 * 1024, 'x') + RandomBytes(600 * 1024, 1);
    ZipArchive a;
    // The third ZipMember argument is the compression method, where 0 stores the data. "folder/"
    // is a folder entry.
    a.Members = {ZipMember("skin.bmp", big), ZipMember("skin.xml", "<skin/>", 0), ZipMember("empty.txt", ""),
                 ZipMember("folder/", "", 0)};
    // The folder entry produces neither a file nor a count, so three of the four members are
    // counted.
    EXPECT_EQ(Run(a), 3);
    EXPECT_EQ(Files(Base()), (std::vector<std::string>{"empty.txt", "skin.bmp", "skin.xml"}));
    EXPECT_EQ(ktest::readFile(Base() / "skin.bmp"), big);
    EXPECT_EQ(ktest::readFile(Base() / "skin.xml"), "<skin/>");
    EXPECT_TRUE(Codes(CallbackKind::Error).empty());
    EXPECT_EQ(Codes(CallbackKind::ItemEnd).size(), 3u);
}

TEST_F(UnzipTest, MemberNamesStayInsideTheBaseFolder)
{
    ZipArchive a;
    // These names climb out with "..", start at a root or a drive, or mix separators. The last
    // three reduce to no name at all.
    for (const char* name : {"../up.txt", "/abs/root.txt", "C:\\win\\drive.txt", "a/../../dots.txt", "..\\..\\back.txt",
                             "D:rel.txt", "..", "sub/.", "//"}) {
        a.Members.push_back(ZipMember(name, name));
    }
    UnzCommand c = Command(a);
    // The six names that keep a file name land flat in "out". The three left with no name are
    // skipped, and two name warnings are reported.
    EXPECT_EQ(Run(c), 6);
    EXPECT_EQ(Files(dir_.path() / "sandbox"), (std::vector<std::string>{"out/back.txt", "out/dots.txt", "out/drive.txt",
                                                                        "out/rel.txt", "out/root.txt", "out/up.txt"}));
    EXPECT_EQ(Codes(CallbackKind::Warning), (std::vector<int>{DZ_WARN_NAME, DZ_WARN_NAME}));

    records_.clear();
    // With folder names kept, "abs", "win" and "a" survive stripping, so three more files appear.
    // Together with the six flat ones from the first run, the sandbox holds nine.
    c.DirNames = true;
    EXPECT_EQ(Run(c), 6);
    EXPECT_TRUE(fs::exists(Base() / "abs" / "root.txt"));
    EXPECT_TRUE(fs::exists(Base() / "win" / "drive.txt"));
    EXPECT_TRUE(fs::exists(Base() / "a" / "dots.txt"));
    EXPECT_EQ(Files(dir_.path() / "sandbox").size(), 9u);

    // A folder in the way is kept; a link in the way is replaced, not followed.
    fs::remove_all(Base());
    // A folder named like a member blocks it, which gives one DZ_ERR_WRITE while the folder stays.
    fs::create_directories(Base() / "up.txt");
    // The link points outside the sandbox. Extraction must replace the link with a plain file, so
    // outside.txt never appears.
    fs::create_symlink(dir_.path() / "outside.txt", Base() / "root.txt");
    c.DirNames = false;
    records_.clear();
    EXPECT_EQ(Run(c), 5);
    EXPECT_EQ(Codes(CallbackKind::Error), (std::vector<int>{DZ_ERR_WRITE}));
    EXPECT_TRUE(fs::is_directory(Base() / "up.txt"));
    EXPECT_FALSE(fs::is_symlink(Base() / "root.txt"));
    EXPECT_FALSE(fs::exists(dir_.path() / "outside.txt"));
    EXPECT_EQ(Files(Base()).size(), 5u); // no temporary file left behind
}

// The flat form keeps only the last part. The folder form drops drive prefixes, leading slashes,
// "." and "..", and turns backslashes into slashes. For example, "C:/x/../y.txt" becomes
// "x/y.txt": the drive and ".." are dropped, not resolved. A name with an embedded NUL becomes
// empty in both forms.
TEST(DzSafeName, StripsToTheFilesOwnName)
{
    const struct {
        std::u16string name;
        std::u16string flat;
        std::u16string withDirs;
    } cases[] = {
        {u"a/b/c.txt", u"c.txt", u"a/b/c.txt"},
        {u"a\\b\\c.txt", u"c.txt", u"a/b/c.txt"},
        {u"../../etc/passwd", u"passwd", u"etc/passwd"},
        {u"C:/x/../y.txt", u"y.txt", u"x/y.txt"},
        {u"c:y.txt", u"y.txt", u"y.txt"},
        {u"/", u"", u""},
        {u"a/..", u"", u""},
        {u"a/.", u"", u""},
        {std::u16string(u"a\0b", 3), u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SafeMemberName(c.name, false), c.flat);
        EXPECT_EQ(SafeMemberName(c.name, true), c.withDirs);
    }
}

TEST_F(UnzipTest, EncryptedMembersAreSkippedWithAWarning)
{
    ZipArchive a;
    a.Members = {ZipMember("secret.txt", "xx"), ZipMember("open.txt", "yy")};
    // Bit 0 of the zip general purpose flags marks a member as encrypted.
    a.Members[0].Flags = 1;
    EXPECT_EQ(Run(a), 1);
    EXPECT_EQ(Files(Base()), (std::vector<std::string>{"open.txt"}));
    EXPECT_EQ(Codes(CallbackKind::Warning), (std::vector<int>{DZ_WARN_ENCRYPTED}));
}

TEST_F(UnzipTest, CrcMismatchIsAnErrorAndLeavesNoPartialFile)
{
    // A file already in the output folder, whose content must survive a failed member of the same
    // name.
    dir_.write("sandbox/out/old.txt", "previous");
    ZipArchive a;
    a.Members = {ZipMember("bad.bin", std::string(600000, 'q')), ZipMember("old.txt", "new", 0)};
    // Both members carry wrong CRCs. The large deflated one checks a long stream, and the stored
    // old.txt would replace an existing file.
    a.Members[0].Crc = 1234;
    a.Members[1].Crc = 1;
    EXPECT_EQ(Run(a), 0);
    // The test expects neither a partial bad.bin nor a changed old.txt.
    EXPECT_EQ(Codes(CallbackKind::Error), (std::vector<int>{DZ_ERR_CRC, DZ_ERR_CRC}));
    EXPECT_EQ(Files(Base()), (std::vector<std::string>{"old.txt"}));
    EXPECT_EQ(ktest::readFile(Base() / "old.txt"), "previous");
}

TEST_F(UnzipTest, DeclaredSizesDoNotOutgrowTheArchive)
{
    ZipArchive a;
    // A small member claiming gigabytes, one inflating past its declared
    // size, and one whose compressed size runs past the archive's data.
    a.Members = {ZipMember("bomb.bin", std::string(100000, 0)), ZipMember("liar.bin", std::string(10 << 20, 0)),
                 ZipMember("long.bin", "abc", 0), ZipMember("fine.txt", "ok")};
    // 100000 real bytes declared as almost 4 GiB.
    a.Members[0].UncompressedSize = 0xFFFFFFF0;
    // Inflates to 10 MiB while declaring 1000 bytes.
    a.Members[1].UncompressedSize = 1000;
    // Declares a compressed size that reaches far past the archive's end.
    a.Members[2].CompressedSize = a.Members[2].UncompressedSize = 0x7FFFFFFF;
    EXPECT_EQ(Run(a), 1);
    // Each of the three bad members gives one DZ_ERR_DATA in member order, and only fine.txt is
    // written.
    EXPECT_EQ(Codes(CallbackKind::Error), (std::vector<int>{DZ_ERR_DATA, DZ_ERR_DATA, DZ_ERR_DATA}));
    EXPECT_EQ(Files(Base()), (std::vector<std::string>{"fine.txt"}));
}

TEST_F(UnzipTest, OverlappingMembersAreCutAtTheNextMember)
{
    // The second member's header lies inside the first one's claimed data.
    ZipArchive a;
    a.Members = {ZipMember("a.txt", "aaaa", 0), ZipMember("b.txt", "bbbb", 0)};
    std::string bytes = ktest::WriteZip(a);
    // In a local header, the compressed size sits at offset 18 and the uncompressed size at 22.
    // Setting their low bytes to 60 makes a.txt claim 60 bytes, which run into b.txt's header.
    bytes[18] = 60, bytes[22] = 60; // local sizes of a.txt
    // The first central header belongs to a.txt, the first member. Its sizes sit at offsets 20 and
    // 24.
    const std::size_t central = bytes.find("PK\x01\x02");
    bytes[central + 20] = 60, bytes[central + 24] = 60; // its central sizes
    dir_.write("a.zip", bytes);
    UnzCommand c = Command(a);
    // Command has just rewritten a.zip from the unpatched archive, so the patched bytes are
    // written again.
    dir_.write("a.zip", bytes);
    EXPECT_EQ(Run(c), 1);
    EXPECT_EQ(Files(Base()), (std::vector<std::string>{"b.txt"}));
}

TEST_F(UnzipTest, OptionsAndFileList)
{
    dir_.write("sandbox/out/keep.txt", "mine");
    ZipArchive a;
    a.Members = {ZipMember("keep.txt", "theirs"), ZipMember("skins/Blue.XML", "<x/>"),
                 ZipMember("skins/blue.bmp", "bmp"), ZipMember("other/blue.bmp", "bmp2")};
    UnzCommand c = Command(a);
    // With overwriting off, existing files are kept, and Verbose reports each one as a
    // DZ_MSG_EXISTS message.
    c.OverWrite = false;
    c.Verbose = true;
    // Without folder names both "blue.bmp" land on one file: the first wins.
    EXPECT_EQ(Run(c), 2);
    EXPECT_EQ(ktest::readFile(Base() / "keep.txt"), "mine");
    EXPECT_EQ(ktest::readFile(Base() / "blue.bmp"), "bmp");
    EXPECT_EQ(Codes(CallbackKind::Message), (std::vector<int>{DZ_MSG_EXISTS, DZ_MSG_EXISTS}));

    fs::remove_all(Base());
    fs::create_directories(Base());
    // The spec "skins/blue.xml" matches the member "skins/Blue.XML" regardless of case, and the
    // file keeps the archive's spelling.
    c.FSpecArgs = {u"skins/blue.xml"};
    EXPECT_EQ(Run(c), 1);
    EXPECT_EQ(Files(Base()), (std::vector<std::string>{"Blue.XML"}));

    // "*.BMP" matches both bmp members, and with folder names they land in separate folders, so
    // both count.
    c.FSpecArgs = {u"*.BMP"};
    c.DirNames = true;
    EXPECT_EQ(Run(c), 2);
    EXPECT_TRUE(fs::exists(Base() / "other" / "blue.bmp"));

    fs::remove_all(Base());
    // Test mode checks all four members and counts them but writes nothing, not even the output
    // folder.
    c.Test = true;
    c.FSpecArgs.clear();
    EXPECT_EQ(Run(c), 4);
    EXPECT_FALSE(fs::exists(Base()));
}

// Matching ignores case and treats backslash as slash. "*" may match nothing, "?" matches exactly
// one character, and the whole name must match.
TEST(DzSpec, Wildcards)
{
    EXPECT_TRUE(MatchesSpec(u"*.*", u"a.txt"));
    EXPECT_TRUE(MatchesSpec(u"*", u""));
    EXPECT_TRUE(MatchesSpec(u"s?in*.KSKN", u"skin1.kskn"));
    EXPECT_TRUE(MatchesSpec(u"a\\b.txt", u"a/B.TXT"));
    // The first "b" at index 5 does not end the name. Only the final "b" satisfies the trailing
    // "b", so "*" must try further positions.
    EXPECT_TRUE(MatchesSpec(u"*a*b", u"xxaxxbxb"));
    EXPECT_FALSE(MatchesSpec(u"*.xml", u"a.xml.bak"));
    EXPECT_FALSE(MatchesSpec(u"a?", u"a"));
}

TEST_F(UnzipTest, FreshenAndUpdateCompareTimes)
{
    ZipArchive a;
    a.Members = {ZipMember("old.txt", "new old"), ZipMember("new.txt", "new new"), ZipMember("missing.txt", "m")};
    dir_.write("sandbox/out/old.txt", "x");
    dir_.write("sandbox/out/new.txt", "y");
    // old.txt is made ten years old, while new.txt keeps the current time.
    fs::last_write_time(Base() / "old.txt", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10));
    UnzCommand c = Command(a);
    c.Freshen = true;
    // Freshen replaces only existing files older than their member, so just old.txt is rewritten
    // and missing.txt is not created.
    EXPECT_EQ(Run(c), 1);
    EXPECT_EQ(ktest::readFile(Base() / "old.txt"), "new old");
    EXPECT_EQ(ktest::readFile(Base() / "new.txt"), "y");
    c.Freshen = false;
    c.Update = true;
    // Update may also create missing files, and the expected count of 1 covers missing.txt alone.
    EXPECT_EQ(Run(c), 1);
    EXPECT_TRUE(fs::exists(Base() / "missing.txt"));
}

TEST_F(UnzipTest, PrefixAndTrailingBytesDoNotHideMembers)
{
    ZipArchive a;
    // Bytes before the archive and after its end record must not keep the members from being
    // found.
    a.Prefix = "#!/bin/sh\nexit 0\n" + RandomBytes(3000, 2);
    a.Trailing = RandomBytes(700, 3);
    a.Comment = "skin package";
    a.Members = {ZipMember("a.txt", "A"), ZipMember("b.txt", std::string(5000, 'b'))};
    EXPECT_EQ(Run(a), 2);
    EXPECT_EQ(ktest::readFile(Base() / "b.txt"), std::string(5000, 'b'));
}

TEST_F(UnzipTest, UnreadableArchivesFailWithANegativeCode)
{
    ZipArchive a;
    a.Members = {ZipMember("a.txt", std::string(3000, 'a'))};
    const std::string good = ktest::WriteZip(a);
    // The command is built once, and each case then overwrites a.zip.
    UnzCommand c = Command(a);
    const struct {
        std::string bytes;
        int result;
    } cases[] = {
        {"", -DZ_ERR_INVALID},
        {RandomBytes(100000, 4), -DZ_ERR_INVALID},
        {good.substr(0, good.size() - 10), -DZ_ERR_INVALID},
        {good.substr(0, 60) + good.substr(good.size() - 22 - 46 - 5), 0}, // member data cut away
        {good.substr(good.size() - 22), -DZ_ERR_DIRECTORY},
    };
    // The cases are an empty file, random bytes, and an archive missing its last 10 bytes, all
    // invalid. Another keeps 60 leading bytes plus 22 + 46 + 5 trailing ones: the end record, plus
    // a.txt's central header and name. It still reads as an archive but extracts nothing (0). The
    // end record alone gives DZ_ERR_DIRECTORY.
    for (const auto& k : cases) {
        dir_.write("a.zip", k.bytes);
        EXPECT_EQ(Run(c), k.result) << k.bytes.size();
    }
    // A missing path and a folder both fail to open.
    c.ZipFileName = u"/nonexistent/a.zip";
    EXPECT_EQ(Run(c), -DZ_ERR_OPEN);
    c.ZipFileName = Utf8ToUtf16(dir_.path().string());
    EXPECT_EQ(Run(c), -DZ_ERR_OPEN);
    // No case left any file behind.
    EXPECT_TRUE(Files(Base()).empty());
}

TEST_F(UnzipTest, DamagedDataAndUnknownMethods)
{
    ZipArchive a;
    // Method 99 is not a known compression method, so that member gives DZ_ERR_METHOD.
    a.Members = {ZipMember("garbage.bin", RandomBytes(5000, 5), 99), ZipMember("noise.bin", "data")};
    std::string bytes = ktest::WriteZip(a);
    a.Members[1].Method = 8;
    UnzCommand c = Command(a);
    // Overwrite the deflated data of noise.bin with bytes that do not inflate.
    const std::size_t at = bytes.find("noise.bin") + 9;
    bytes[at] = '\xff', bytes[at + 1] = '\xff';
    dir_.write("a.zip", bytes);
    EXPECT_EQ(Run(c), 0);
    // Both members fail in archive order, and neither leaves a file.
    EXPECT_EQ(Codes(CallbackKind::Error), (std::vector<int>{DZ_ERR_METHOD, DZ_ERR_DATA}));
    EXPECT_TRUE(Files(Base()).empty());
}

TEST_F(UnzipTest, CallbackAndAbortStopAtTheNextMember)
{
    ZipArchive a;
    for (int i = 0; i < 5; ++i) {
        a.Members.push_back(ZipMember("m" + std::to_string(i), "x"));
    }
    // Record asks to stop at the second ItemEnd, so two members are extracted.
    stopAfterItems_ = 2;
    EXPECT_EQ(Run(a), 2);

    UnzCommand c = Command(a);
    // A capture-less lambda converts to the callback pointer. It aborts after the first member
    // ends, so the run returns 1.
    c.CallbackProc = [](void* caller, const CallbackRecord& r) {
        if (r.Kind == CallbackKind::ItemEnd) {
            static_cast<UnzipTest*>(caller)->library_.DZ_Abort();
        }
        return 0;
    };
    EXPECT_EQ(Run(c), 1);
    // The flag is cleared when the next command starts.
    c.CallbackProc = nullptr;
    EXPECT_EQ(Run(c), 5);
}

// A long archive, whose members may be decoded ahead on other threads: the
// callbacks, files and counts are those of extracting one member after the
// other, whether a member fails, is skipped, is too large to decode ahead,
// or the extraction stops or is aborted midway.
TEST_F(UnzipTest, LongArchivesExtractMemberByMember)
{
    ZipArchive a;
    for (int i = 0; i < 60; ++i) {
        // Member 13 is 3 MiB. The others take i*5000 modulo 300000 bytes, so i = 0 is empty and i
        // = 59 holds 295000 bytes.
        const std::size_t size = i == 13 ? 3 << 20 : static_cast<std::size_t>(i * 5000 % 300000);
        // Every fourth member is stored and the rest are deflated.
        a.Members.push_back(ZipMember("m" + std::to_string(100 + i), RandomBytes(size, i), i % 4 == 0 ? 0 : 8));
        // Members 3, 10, 17, ..., 59 get a wrong CRC and fail.
        if (i % 7 == 3) {
            a.Members.back().Crc = 12345;
        }
    }
    // What one member after the other gives: per member its start, an
    // error or message, its end; the files and the count.
    const auto expect = [&](int stopAfter, int abortAt, std::vector<std::string>* files) {
        std::vector<std::pair<CallbackKind, std::u16string>> records;
        int count = 0, ends = 0;
        for (int i = 0; i < 60; ++i) {
            const std::u16string name = u"m" + Utf8ToUtf16(std::to_string(100 + i));
            // Members with i % 5 == 1 already exist and are not overwritten, so they give only a
            // Message and no ItemEnd. This check comes first, so member 31 (also i % 7 == 3)
            // yields a message, not an error.
            if (i % 5 == 1) {
                records.emplace_back(CallbackKind::Message, name);
                continue;
            }
            records.emplace_back(CallbackKind::ItemStart, name);
            if (i % 7 == 3) {
                records.emplace_back(CallbackKind::Error, name);
            } else if (i != abortAt) {
                ++count;
                files->push_back("m" + std::to_string(100 + i));
            }
            records.emplace_back(CallbackKind::ItemEnd, name);
            // ends counts ItemEnd records, as Record does, so a stop after N lands on the same
            // member.
            if (++ends == stopAfter || i == abortAt) {
                break;
            }
        }
        return std::make_pair(records, count);
    };
    // The runs are: no stop, stops after 1, 10 and 33 finished members, and an abort at member 20
    // ("m120").
    for (const auto& [stopAfter, abortAt] :
         std::vector<std::pair<int, int>>{{0, -1}, {1, -1}, {10, -1}, {33, -1}, {0, 20}}) {
        fs::remove_all(Base());
        fs::create_directories(Base());
        std::vector<std::string> files;
        // Pre-creates members 1, 6, ..., 56 with "mine", the ones expect treats as existing.
        for (int i = 1; i < 60; i += 5) {
            dir_.write("sandbox/out/m" + std::to_string(100 + i), "mine");
            files.push_back("m" + std::to_string(100 + i));
        }
        const auto [records, count] = expect(stopAfter, abortAt, &files);
        std::sort(files.begin(), files.end());
        records_.clear();
        stopAfterItems_ = stopAfter;
        UnzCommand c = Command(a);
        c.OverWrite = false;
        c.Verbose = true;
        if (abortAt >= 0) {
            // Aborting at m120's start still lets that member end, with no file, and the run stops
            // there.
            c.CallbackProc = [](void* caller, const CallbackRecord& r) {
                auto* self = static_cast<UnzipTest*>(caller);
                self->records_.push_back(r);
                if (r.Kind == CallbackKind::ItemStart && r.FileName == u"m120") {
                    self->library_.DZ_Abort();
                }
                return 0;
            };
        }
        EXPECT_EQ(Run(c), count) << stopAfter << " " << abortAt;
        std::vector<std::pair<CallbackKind, std::u16string>> got;
        for (const CallbackRecord& r : records_) {
            // expect models only per-member records, so the run's total start and end are dropped.
            if (r.Kind != CallbackKind::TotalStart && r.Kind != CallbackKind::TotalEnd) {
                got.emplace_back(r.Kind, r.FileName);
            }
        }
        EXPECT_TRUE(got == records) << stopAfter << " " << abortAt;
        EXPECT_EQ(Files(Base()), files) << "no other file, no temporary one";
        for (const std::string& file : files) {
            const int i = std::stoi(file.substr(1)) - 100;
            // Existing files keep "mine", and every extracted file holds its member's data.
            EXPECT_TRUE(ktest::readFile(Base() / file) == (i % 5 == 1 ? "mine" : a.Members[i].Data)) << file;
        }
    }
}

TEST(DzLibrary, BuiltinLoaderAnswersTheSixCalls)
{
    LoadFailure failure;
    // A library path the loader does not recognise gives no entry points and sets a nonzero
    // failure code.
    EXPECT_FALSE(LoadBuiltinLibrary("/usr/lib/other.dll", failure));
    EXPECT_NE(failure.Code, 0);
    const auto library = LoadBuiltinLibrary("/opt/k/DelZip179.dll", failure);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->DZ_Version(), 179);
    EXPECT_EQ(library->DZ_PrivVersion(), kPrivateVersion);
    EXPECT_EQ(library->DZ_Path(), u"/opt/k/DelZip179.dll");
    EXPECT_EQ(library->DZ_ZipExec(ZipCommand{}), -DZ_ERR_NOT_SUPPORTED);
    UnzCommand old;
    old.Version = 178;
    // A command whose Version is older than the library's is refused with -DZ_ERR_COMMAND.
    EXPECT_EQ(library->DZ_UnzExec(old), -DZ_ERR_COMMAND);
}

} // namespace
