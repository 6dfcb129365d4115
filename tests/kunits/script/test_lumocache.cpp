/*
 * Checks the compiled-code cache of TLumoScript at two levels. The CacheFile fixture runs whole
 * engines in a per-test directory and plants kNine's cache under kSeven's source key, so the
 * result of kSeven tells whether the code was loaded from the file (9) or compiled again (7). The
 * CacheFormat tests call WriteCacheFile and ReadCacheFile directly on byte vectors. They pin down
 * a 13-byte header of four magic letters, a little-endian version, the source key and a packed
 * flag. They also expect each damaged field to be rejected with its own TCacheError.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "script/lumocache.h"
#include "script/lumoscript.h"

namespace kolvarin::script {
namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened yields an empty vector, because the iterator over a failed stream
// is at its end at once.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
void WriteFile(const std::string& path, const Bytes& b)
{
    // Replaces any earlier contents; the temporary stream is flushed and closed at the end of the
    // statement.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
// Stores v little-endian at byte offset at, so 0x12345678 becomes 78 56 34 12; the vector must
// already hold at + 4 bytes.
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = uint8_t(v >> (8 * k));
}

// The two programs differ in their result (7 against 9), and that difference is what the cache
// tests observe.
const char kSeven[] = "int main() { return 7; }\n";
const char kNine[] = "int g; int main() { outputblock(0); g = 9; return g; }\n";

class CacheFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a directory named after itself, wiped first, so a cache left by another
        // test or an earlier run cannot be loaded.
        base = testing::TempDir() + "/lumo_cache_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
    }
    // The cache file that an engine built with (base, "temp") writes for the name "t.kgraph", as
    // PlantNineAsSeven reads it back.
    std::string Path() const { return base + "/temp/t.lsc"; }
    uint32_t RunMain(TLumoScript& engine, const std::string& source)
    {
        // Failures are recorded but not fatal, so RunMain still returns whatever value CallProc
        // reports.
        EXPECT_TRUE(engine.Compile(source, "t.kgraph")) << engine.ErrorText();
        auto r = engine.CallProc("main");
        EXPECT_TRUE(r.ok) << r.error;
        return r.value;
    }
    // Writes the cache of kNine under the key of kSeven, so a run of kSeven
    // that returns 9 took its code from the file.
    void PlantNineAsSeven(bool compress = true)
    {
        // This engine only supplies SourceCrc; the kNine compile that follows writes to the same
        // path, and its file is the one patched.
        TLumoScript seven(base, "temp");
        RunMain(seven, kSeven);
        TLumoScript nine(base, "temp");
        nine.compressCache = compress;
        RunMain(nine, kNine);
        Bytes file = ReadFile(Path());
        // Offset 8 holds the source key, as RoundTripAndExactLayout pins down; only the key
        // changes, so the body stays kNine's valid image.
        Put32(file, 8, seven.SourceCrc());
        WriteFile(Path(), file);
    }
    std::string base;
};

TEST_F(CacheFile, UnchangedSourceIsLoadedNotCompiled)
{
    for (bool compress : {true, false}) {
        PlantNineAsSeven(compress);
        // Byte 12 is the packed flag, so both the compressed and the plain body are shown to load.
        EXPECT_EQ(ReadFile(Path())[12], compress ? 1 : 0);
        TLumoScript engine(base, "temp");
        // 9 rather than 7 proves that the code came from the planted file and not from compiling
        // kSeven.
        EXPECT_EQ(RunMain(engine, kSeven), 9u);
    }
}

TEST_F(CacheFile, OtherOptionsOrAnotherNativeSetRecompile)
{
    // Each case differs from the planted file in one setting, and every one must force a fresh
    // compile.
    struct Case {
        const char* what;
        std::function<void(TLumoScript&)> setup;
    } cases[] = {
        {"alignment off", [](TLumoScript& e) { e.alignment = false; }},
        {"breakpoint on", [](TLumoScript& e) { e.breakpointOption = true; }},
        {"one native more",
         [](TLumoScript& e) {
             e.onRegisterNatives = [](TLumoScript& s) {
                 s.AddNativeFunction("Extra", 0, execmem::ResultKind::Int, {});
             };
         }},
        {"no file name", nullptr},
    };
    for (const auto& c : cases) {
        // Planted afresh for every case, so each meets the same kNine file whatever the previous
        // case wrote.
        PlantNineAsSeven();
        TLumoScript engine(base, "temp");
        if (c.setup) {
            c.setup(engine);
            // 7 means the planted cache was refused because this engine's setup differs from the
            // one that wrote it.
            EXPECT_EQ(RunMain(engine, kSeven), 7u) << c.what;
        } else {
            // With an empty file name, kSeven must run as compiled even though a t.kgraph cache
            // sits in the directory.
            EXPECT_TRUE(engine.Compile(kSeven, ""));
            EXPECT_EQ(engine.CallProc("main").value, 7u);
        }
    }
    // A cache written with the breakpoint on is not taken with it off.
    TLumoScript breaking(base, "temp");
    breaking.breakpointOption = true;
    ASSERT_TRUE(breaking.Compile("int main() { breakpoint; return 1; }\n", "t.kgraph"));
    EXPECT_FALSE(breaking.CallProc("main").ok); // int3 ends the call
    // Same source and file name with the breakpoint off: the result 1 shows the cache written with
    // it on was not reused.
    TLumoScript plain(base, "temp");
    EXPECT_EQ(RunMain(plain, "int main() { breakpoint; return 1; }\n"), 1u);
}

TEST_F(CacheFile, DamagedFilesAreRecompiled)
{
    PlantNineAsSeven();
    Bytes good = ReadFile(Path());
    // The cuts fall inside the magic (3), just before the packed flag (12), inside the first body
    // field (16) and one byte short of the end; each must fall back to compiling.
    for (size_t cut : {size_t(3), size_t(12), size_t(16), good.size() - 1}) {
        WriteFile(Path(), Bytes(good.begin(), good.begin() + cut));
        TLumoScript engine(base, "temp");
        EXPECT_EQ(RunMain(engine, kSeven), 7u) << cut;
    }
    Bytes version2 = good;
    // Byte 4 is the low byte of the little-endian version, so the file now claims version 2.
    version2[4] = 2;
    WriteFile(Path(), version2);
    TLumoScript engine(base, "temp");
    EXPECT_EQ(RunMain(engine, kSeven), 7u);
}

TCacheContent SampleContent(const std::vector<TNativeEntry>& natives)
{
    TCacheContent c;
    // Ten bytes: a five-byte call with a zero operand, a return and four zeros; zeroAreaSize 4
    // covers the trailing zeros, so 6 bytes are stored.
    c.image.code = {0xE8, 0, 0, 0, 0, 0xC3, 0, 0, 0, 0};
    c.image.zeroAreaSize = 4;
    // Offsets 0 and 5 lie in the stored code, while g at 6 lies in the zero area.
    c.image.publicFunctions = {{"main", 0}, {"S.m", 5}};
    c.image.publicVariables = {{"g", 6}};
    c.image.labels = {{c.image.Name("L1"), 0}, {c.image.Name("g"), 6}};
    // n1 becomes the link name of the second native just below, so the native fix-up has a match;
    // the -3 addend checks that a negative value survives.
    c.image.fixups = {{FixupKind::NativeRel32, c.image.Name("n1"), 1, 0},
                      {FixupKind::Absolute, c.image.Name("g"), 2, -3}};
    c.natives = natives;
    c.natives[1].linkName = "n1";
    c.imports = {{"Beep", "i1", "kernel32.dll", "Beep"}};
    // The empty block checks that a zero-length string round-trips.
    c.outputBlocks = {"<b>", ""};
    return c;
}

TEST(CacheFormat, RoundTripAndExactLayout)
{
    std::vector<TNativeEntry> registered{{"A", "", 0x100}, {"B", "", 0x200}};
    TCacheContent in = SampleContent(registered);
    for (bool pack : {false, true}) {
        // The same content is written unpacked and packed; the 13-byte header differs only in its
        // last byte.
        Bytes file = WriteCacheFile(in, 0x12345678u, pack);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 13),
                  (Bytes{'L', 'S', 'C', 'F', 1, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, uint8_t(pack)}));
        if (!pack) {
            EXPECT_EQ(file[13], 6); // code length without the zero area
            EXPECT_EQ(file[17], 4);
            // This eight-byte run ends at 56 and the six code bytes follow at 57..62, which is why
            // the first function's name length lies at 63 in EveryFieldIsChecked.
            EXPECT_EQ(Bytes(file.begin() + 49, file.begin() + 57),
                      (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
        }
        TCacheContent out;
        // Same key and same registered natives, so both encodings must read back without error.
        ASSERT_EQ(ReadCacheFile(file, 0x12345678u, registered, out), TCacheError::None) << pack;
        EXPECT_EQ(out.image.code, in.image.code);
        ASSERT_EQ(out.image.fixups.size(), 2u);
        EXPECT_EQ(out.image.fixups[1].addend, -3);
        EXPECT_EQ(out.image.names.Text(out.image.fixups[0].target), "n1");
        ASSERT_EQ(out.image.labels.size(), 2u);
        EXPECT_EQ(out.image.labels[1].name, out.image.fixups[1].target); // one name for one text
        EXPECT_EQ(out.image.names.Text(out.image.labels[0].name), "L1");
        EXPECT_EQ(out.natives[1].linkName, "n1");
        EXPECT_EQ(out.natives[1].address, 0x200u); // addresses are this run's
        EXPECT_EQ(out.imports[0].libraryName, "kernel32.dll");
        EXPECT_EQ(out.outputBlocks, in.outputBlocks);
    }
}

TEST(CacheFormat, EveryFieldIsChecked)
{
    std::vector<TNativeEntry> registered{{"A", "", 1}, {"B", "", 2}};
    // Unpacked, so every damage case below hits a field at a fixed offset.
    const Bytes plain = WriteCacheFile(SampleContent(registered), 7, false);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        TCacheError error;
    };
    // Body offsets: 13 code length, 17 zero area, 21.. the counts.
    const Case cases[] = {
        {"magic", [](Bytes& f) { f[0] = 'X'; }, TCacheError::BadMagic},
        {"version 2", [](Bytes& f) { f[4] = 2; }, TCacheError::BadVersion},
        {"other key", [](Bytes& f) { f[8] ^= 1; }, TCacheError::OtherSource},
        {"packed flag 2", [](Bytes& f) { f[12] = 2; }, TCacheError::BadFlag},
        {"packed length beyond the file",
         [](Bytes& f) {
             // With the flag set, the value at 13 is read as the packed length; a value near 2^32
             // must still come out as Truncated.
             f[12] = 1;
             Put32(f, 13, 0xFFFFFFF0u);
         },
         TCacheError::Truncated},
        {"code length beyond the file", [](Bytes& f) { Put32(f, 13, 0x7FFFFFFFu); }, TCacheError::Truncated},
        {"huge zero area", [](Bytes& f) { Put32(f, 17, 0xFFFFFFFFu); }, TCacheError::Truncated},
        {"function count", [](Bytes& f) { Put32(f, 21, 0x10000000u); }, TCacheError::Truncated},
        {"fix-up count", [](Bytes& f) { Put32(f, 33, 0xFFFFFFFFu); }, TCacheError::Truncated},
        {"native count", [](Bytes& f) { Put32(f, 37, 3); }, TCacheError::NativeCount},
        {"output block count", [](Bytes& f) { Put32(f, 45, 0xFFFFFFFFu); }, TCacheError::Truncated},
        {"function name length", [](Bytes& f) { Put32(f, 63, 0xFFFFFF00u); }, TCacheError::Truncated},
        {"function past the code", [](Bytes& f) { Put32(f, 71, 6); }, TCacheError::BadPosition},
        {"trailing byte", [](Bytes& f) { f.push_back(0); }, TCacheError::TrailingBytes},
    };
    // 63 is the name length of "main" (after the code at 57..62), so its position sits at 63 + 4 +
    // 4 = 71; setting it to 6, the code length, puts it just past the code.
    for (const auto& c : cases) {
        Bytes f = plain;
        c.damage(f);
        TCacheContent out;
        // Pre-filled so the check after the read can show that a refused file leaves the output as
        // it was.
        out.outputBlocks = {"kept"};
        EXPECT_EQ(ReadCacheFile(f, 7, registered, out), c.error) << c.what;
        EXPECT_EQ(out.outputBlocks, std::vector<std::string>{"kept"}) << c.what; // nothing taken from a rejected file
    }
    TCacheContent out;
    std::vector<TNativeEntry> renamed{{"A", "", 1}, {"C", "", 2}};
    // Same native count, but the second name is C where the file says B, so names in the file are
    // matched against the registered list.
    EXPECT_EQ(ReadCacheFile(plain, 7, renamed, out), TCacheError::UnknownNative);
    // Fix-up positions: the placeholder must lie inside the code.
    TCacheContent bad = SampleContent(registered);
    bad.image.fixups[0].position = 3; // 3 + 4 > 6 bytes of code
    // Written packed, so the position check is seen to apply after unpacking as well.
    EXPECT_EQ(ReadCacheFile(WriteCacheFile(bad, 7, true), 7, registered, out), TCacheError::BadPosition);
    // Every proper prefix, down to the empty vector, must be refused.
    for (size_t cut = 0; cut < plain.size(); ++cut)
        EXPECT_NE(ReadCacheFile(Bytes(plain.begin(), plain.begin() + cut), 7, registered, out), TCacheError::None)
            << cut;
}

} // namespace
} // namespace kolvarin::script
