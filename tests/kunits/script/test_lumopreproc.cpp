/*
 * Tests the script preprocessor end to end: conditionals, object-like and function-like macros,
 * malformed and recursive definitions, includes with their line map, and the bounds that stop
 * runaway expansion. Files answers include requests from an in-memory map and counts every
 * request, so a test can bound how many files were opened. Pre runs Preprocess on a source with
 * main.kgraph as the top file name and that reader. Out removes every CR so that expectations can
 * be written with plain newlines. The last two tests use the disk reader and the full engine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>

#include "script/lumopreproc.h"
#include "script/lumoscript.h"

namespace kolvarin::script {
namespace {

struct Files {
    std::map<std::string, std::string> files;
    // Counted on every request, including names that are not in the map, so the runaway tests can
    // bound reads even when a name is unknown.
    int reads = 0;
    TIncludeReader Reader()
    {
        // The lambda captures this, so the reader must not outlive the Files it came from; an
        // unknown name reads as an empty string, the same as an empty file.
        return [this](const std::string& name) {
            ++reads;
            auto it = files.find(name);
            return it == files.end() ? std::string() : it->second;
        };
    }
};

// Every call names the top file main.kgraph, so fileNames[0] and lineMap fileIndex 0 refer to it.
TPreprocessResult Pre(const std::string& source, Files& files, std::vector<TDefineEntry> defines = {})
{
    return Preprocess(source, defines, "main.kgraph", 0, files.Reader());
}

// The output lines without their CR LF.
std::string Out(const TPreprocessResult& r)
{
    std::string text;
    for (char c : r.text)
        if (c != '\r')
            text += c;
    return text;
}

TEST(Preprocessor, ConditionalsAndDefines)
{
    // Defining and conditional directives write no line. Replacement works on whole identifiers
    // only, so NN and N2 survive in the N 42 case. A body is scanned again, so X becomes SQ(3) and
    // then 3*3. A function-like call drops the space after the opening parenthesis but keeps the
    // spaces before the closing one.
    struct Case {
        const char* source;
        const char* output;
    } cases[] = {
        {"#define A\n#ifdef A\nyes\n#else\nno\n#endif\n", "yes\n"},
        {"#ifdef A\nyes\n#else\nno\n#endif\n", "no\n"},
        {"#ifndef A\nyes\n#endif\nafter\n", "yes\nafter\n"},
        {"#ifdef A\n#ifdef B\nx\n#else\ny\n#endif\nz\n#else\nw\n#endif\n", "w\n"},
        {"#define B\n#ifdef B\n#ifdef A\nx\n#else\ny\n#endif\nz\n#endif\n", "y\nz\n"},
        {"#ifdef A\n#define C 5\n#endif\nC\n", "C\n"}, // a define in a skipped block defines nothing
        {"#define N 42\nint x = N; int NN = N2;\n", "int x = 42; int NN = N2;\n"},
        {"#define N 1\n#define N 2\nN\n", "1\n"}, // the first definition stays
        {"#define N 1\n#undef N\nN\n#ifdef N\nstill\n#endif\n", "N\n"},
        {"#endif\n#else\ntext\n#pragma whatever\n", "text\n"},
        {"#define ADD(a, b) ((a) + (b))\nADD(1, x)\n", "((1) + (x))\n"},
        {"#define ONE 1\n#define TWO (ONE+ONE)\n", ""}, // "(" starts a parameter list: malformed
        {"#define SQ(v) v*v\n#define X SQ(3)\nX;\n", "3*3;\n"},
        {"#define M(a) [a]\nM( spaced  )\n", "[spaced  ]\n"},
    };
    // Each case gets a fresh Files and a fresh run, so no define carries over from one case to the
    // next.
    for (const auto& c : cases) {
        Files files;
        EXPECT_EQ(Out(Pre(c.source, files)), c.output) << c.source;
    }
    Files files;
    // A host define is given as a name, a value and an empty braced third member; an empty value
    // is enough for #ifdef to see HOST.
    EXPECT_EQ(Out(Pre("#ifdef HOST\nh\n#endif\n", files, {{"HOST", "", {}}})), "h\n");
}

TEST(Preprocessor, MalformedAndRunawayMacrosEndInErrors)
{
    // A wrong argument count, a missing parenthesis or an unclosed call each cost one error: only
    // the macro name is dropped and the rest of the line is written. A bad parameter list drops
    // the definition and the next line passes. Mutual cycles, self-growing bodies and self-calls
    // also end in exactly one error.
    struct Case {
        const char* source;
        const char* output;
        size_t errors;
    } cases[] = {
        {"#define TWO(a, b) a+b\nTWO(1)\n", "(1)\n", 1}, // the name is removed, the line written
        {"#define F(a) a\nF 1\n", " 1\n", 1},
        {"#define F(a) a\nF(1\n", "(1\n", 1},
        {"#define BAD(a b) a\nx\n", "x\n", 1},
        {"#define OPEN(a\nx\n", "x\n", 1},
        {"#define A B\n#define B A\nA\n", nullptr, 1},
        {"#define X X X\nX\n", nullptr, 1},
        {"#define R(a) R(a)\nR(1)\n", nullptr, 1},
    };
    for (const auto& c : cases) {
        Files files;
        auto r = Pre(c.source, files);
        // A null output marks the recursive cases, whose partial text the test does not fix, only
        // bounds.
        if (c.output) {
            EXPECT_EQ(Out(r), c.output) << c.source;
        }
        EXPECT_EQ(r.errors.size(), c.errors) << c.source;
        // Without a bound, X X X would triple on every rescan; the whole text must stay within
        // four line lengths.
        EXPECT_LE(r.text.size(), 4 * kMaxLineLength) << c.source;
    }
}

TEST(Preprocessor, MultiLineDefinitionsKeepTheLineMap)
{
    Files files;
    // Backslash continuations join the three definition lines into one body, which keeps its
    // embedded line breaks.
    auto r = Pre("#define BODY a = 1; \\\n  b = 2; \\\n  c = 3;\nBODY\nafter\n", files);
    EXPECT_EQ(Out(r), "a = 1; \n  b = 2; \n  c = 3;\nafter\n");
    // Three output lines from source line 4, then line 5.
    ASSERT_EQ(r.lineMap.size(), 4u);
    EXPECT_EQ(r.lineMap[0].line, 4);
    EXPECT_EQ(r.lineMap[2].line, 4);
    EXPECT_EQ(r.lineMap[3].line, 5);
}

TEST(Preprocessor, IncludesAndTheirLineMap)
{
    Files files;
    files.files["inc.h"] = "one\ntwo\nthree\n";
    files.files["self.h"] = "s\n#include \"self.h\"\n";
    // The same file is named quoted, in angle brackets and bare, and all three spellings resolve
    // to inc.h.
    auto r = Pre("first\n#include \"inc.h\"\nsecond\n#include <inc.h>\n#includeonce inc.h\nlast\n", files);
    // A skipped #includeonce still leaves its empty line.
    EXPECT_EQ(Out(r), "first\n\none\ntwo\nthree\nsecond\n\none\ntwo\nthree\n\nlast\n");
    // Each include that is carried out appends its file name, even a repeated one; the skipped
    // #includeonce appends nothing.
    EXPECT_EQ(r.fileNames, (std::vector<std::string>{"main.kgraph", "inc.h", "inc.h"}));
    ASSERT_EQ(r.lineMap.size(), 12u);
    EXPECT_EQ(r.lineMap[3].line, 2); // "two" in inc.h
    EXPECT_EQ(r.lineMap[3].fileIndex, 1);
    EXPECT_EQ(r.lineMap[5].line, 3); // "second" keeps its own line in the main file
    EXPECT_EQ(r.lineMap[5].fileIndex, 0);
    EXPECT_EQ(r.lineMap[11].line, 6);

    // Both spellings name the same file, so the second #includeonce is skipped and leaves only its
    // empty line.
    auto once = Pre("#includeonce \"inc.h\"\n#includeonce <inc.h>\n", files);
    EXPECT_EQ(Out(once), "\none\ntwo\nthree\n\n");

    files.reads = 0;
    // self.h includes itself, so the depth limit ends the chain with exactly one error; the main
    // file then goes on and writes end.
    auto self = Pre("#include self.h\nend\n", files);
    EXPECT_EQ(self.errors.size(), 1u);
    EXPECT_LT(files.reads, kMaxIncludeDepth + 1);
    EXPECT_NE(Out(self).find("end\n"), std::string::npos);

    // Each level includes itself twice, so reads would double per level under a depth limit alone;
    // the total count of included files caps them.
    files.files["twice.h"] = "#include twice.h\n#include twice.h\n";
    files.reads = 0;
    auto twice = Pre("#include twice.h\n", files);
    EXPECT_FALSE(twice.errors.empty());
    EXPECT_LE(files.reads, int(kMaxIncludedFiles));
}

// Each limit alone lets a small text that includes itself do a great deal:
// 256 files of a line grown to the length bound, or a line of calls each of
// which moves the rest of the line. The run as a whole stops at its bound,
// with an error, the output so far and few files read.
TEST(Preprocessor, ARunawayTextEndsAtTheRunsBound)
{
    std::string calls = "#define F(a) a\n";
    for (int k = 0; k < 200000; ++k)
        calls += "F(1) ";
    // The same text also serves as the included file self, so each include starts the whole long
    // line over again.
    calls += "\n#include self\n";
    const std::string cases[] = {
        "#define X X X\nX\n#include self\n#include self\n",
        "#define A A\n#define X X X\nA X\n#include self\n#include self\n",
        "#define R(a) R(a)\n#define X X X\nR(X)\n#include self\n#include self\n",
        calls,
    };
    for (const std::string& source : cases) {
        SCOPED_TRACE(source.substr(0, 60));
        Files files;
        files.files["self"] = source;
        auto r = Pre(source, files);
        EXPECT_FALSE(r.errors.empty());
        // Output may run past kMaxWork by at most two line lengths, room for the line in progress
        // when the bound stops the run.
        EXPECT_LE(r.text.size(), kMaxWork + 2 * kMaxLineLength);
        EXPECT_LE(files.reads, 32);
    }
}

TEST(Preprocessor, AScriptWithinTheBoundHasNoError)
{
    // 20000 lines with three macro uses each must not trip the run bound: a large ordinary script
    // still preprocesses without error.
    std::string source = "#define ONE 1\n#define TWO 2\n#define SUM(a, b) ((a) + (b))\n";
    std::string expected;
    for (int k = 0; k < 20000; ++k) {
        source += "int v" + std::to_string(k) + " = SUM(ONE, TWO) + ONE;\n";
        expected += "int v" + std::to_string(k) + " = ((1) + (2)) + 1;\n";
    }
    Files files;
    auto r = Pre(source, files);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(Out(r), expected);
}

// A FIFO or device named by #include would block the compile or never end.
TEST(Preprocessor, OnlyRegularFilesAreIncluded)
{
    const std::string dir = testing::TempDir() + "/lumo_preproc_special";
    std::filesystem::create_directories(dir);
    const std::string fifo = dir + "/fifo";
    // Removed first because mkfifo fails when the path already exists, as on a second run in the
    // same temp folder.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(dir + "/lib.h") << "lib\n";
    // A FIFO, a character device and a directory all read as empty, so none of them can block or
    // flood the read.
    for (const std::string& name : {fifo, std::string("/dev/zero"), dir})
        EXPECT_EQ(ReadIncludeFile(name), "") << name;
    EXPECT_EQ(ReadIncludeFile(dir + "/lib.h"), "lib\n");
    // No reader argument is given, so includes are read from disk; an unreadable name is not an
    // error and leaves only its empty line.
    auto r = Preprocess("#include " + fifo + "\n#include /dev/zero\nend\n", {}, "main", 0);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(Out(r), "\n\nend\n");
}

TEST(Preprocessor, EngineErrorsNameTheFileAndLine)
{
    const std::string dir = testing::TempDir() + "/lumo_preproc";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/lib.h") << "int a;\nint b\nint c;\n";
    TLumoScript engine;
    engine.onPreCode = [](TLumoScript&, std::string& text) { text = "int pre;\n"; };
    EXPECT_FALSE(engine.Compile("int x;\n#include \"" + dir + "/lib.h\"\nint y;\n", "t.kgraph"));
    EXPECT_EQ(engine.ErrorText().rfind("[" + dir + "/lib.h](3,", 0), 0u) << engine.ErrorText();

    engine.Clear();
    EXPECT_FALSE(engine.Compile("int x;\n\n#define P(a, b) a\nint y = P(1);\n", "t.kgraph"));
    EXPECT_EQ(engine.ErrorText(), "[t.kgraph](4,0) Error: Preprocessor error");
    engine.Clear();
    // An unclosed parameter list is reported at the line of the #define itself.
    EXPECT_FALSE(engine.Compile("int x;\n#define BAD(\nint y;\n", "t.kgraph"));
    EXPECT_EQ(engine.ErrorText(), "[t.kgraph](2,0) Error: Preprocessor error");

    engine.Clear();
    // The engine defines LumoScript, so the guarded main is compiled; SIZE expands both in the
    // array bound and in the return, which gives 3.
    EXPECT_TRUE(engine.Compile("#define SIZE 3\nint t[SIZE];\n#ifdef LumoScript\nint main() { return SIZE; }\n#endif\n",
                               "t.kgraph"))
        << engine.ErrorText();
    auto r = engine.CallProc("main");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, 3u);
}

} // namespace
} // namespace kolvarin::script
