// The engine as a host uses it: natives, public functions, prefixes of error
// lines, faults of running code, string ownership, and the mended faults.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "script/lumoscript.h"
#include "script/lumosupport.h"
#include "scriptrun.h"

namespace kolvarin::script {
namespace {

using execmem::ResultKind;

// Compiles SOURCE on ENGINE or fails the test with the error text.
void MustCompile(TLumoScript& engine, const std::string& source)
{
    // ASSERT in a void helper returns only from the helper, so the calling test keeps running
    // after a failed compile and its later checks report as well.
    ASSERT_TRUE(engine.Compile(source, "t.kgraph")) << engine.ErrorText();
}

TEST(LumoScript, CompileLaysOutTheSourceAndNamesTheCache)
{
    const std::string base = testing::TempDir() + "/lumo_base";
    std::filesystem::remove_all(base);
    std::filesystem::create_directory(base);
    // An engine made with a base folder and a name creates base/name and reports it with a
    // trailing slash.
    TLumoScript engine(base, "temp");
    EXPECT_EQ(engine.CacheFolder(), base + "/temp/");
    EXPECT_TRUE(std::filesystem::is_directory(base + "/temp"));
    // These hooks run inside Compile: onDeclareNatives adds prototype text, onRegisterNatives
    // binds each declared name to host code, and onPreCode fills the text placed before the
    // script.
    engine.onPreCode = [](TLumoScript&, std::string& text) { text = "int pre;\n"; };
    engine.onDeclareNatives = [](TLumoScript& e) { e.AddNativeDeclaration("native void Host();"); };
    engine.onRegisterNatives = [](TLumoScript& e) {
        e.AddNativeFunction("Host", 0, ResultKind::Void, [](auto&) { return 0u; });
    };
    MustCompile(engine, "int x;");
    const std::string& source = engine.SourceStream();
    // The prototypes fill the first line, then the pre-code, then the script.
    EXPECT_EQ(source.rfind("native int round(float number);native int trunc(float number);", 0), 0u);
    // The preprocessor ends each line with CR LF, all but an unterminated last one.
    EXPECT_EQ(source.substr(source.size() - 37), "native void Host();\r\nint pre;\r\nint x;");
    // The CRC covers the exact laid-out text, prototypes and pre-code included, so a change to any
    // hook changes it.
    EXPECT_EQ(engine.SourceCrc(), Crc32(source));
    // The cache name is the script name's base with .lsc in place of its extension; an empty
    // script name gives no cache name, and a backslashed Windows path still gives avi.lsc.
    EXPECT_EQ(engine.CacheFileName(), "t.lsc");
    EXPECT_TRUE(engine.Compile("int x;", ""));
    EXPECT_EQ(engine.CacheFileName(), "");
    EXPECT_EQ(engine.Defines().size(), 4u);
    EXPECT_TRUE(engine.Compile("", "c:\\graphs\\avi.kgraph"));
    EXPECT_EQ(engine.CacheFileName(), "avi.lsc");
}

TEST(LumoScript, GetProcFindsTrimmedExactNamesOnlyWhenLinked)
{
    TLumoScript engine;
    // Nothing is linked yet, so even the entry $start is not found.
    EXPECT_EQ(engine.GetProc("$start"), 0u);
    MustCompile(engine, "void Filter() { }\nstruct S { void m(); };\nvoid S::m() { }");
    // Surrounding spaces are trimmed and a struct method is looked up as S.m; the match is
    // case-sensitive, so filter finds nothing.
    EXPECT_NE(engine.GetProc("  Filter "), 0u);
    EXPECT_NE(engine.GetProc("S.m"), 0u);
    EXPECT_EQ(engine.GetProc("filter"), 0u);
    engine.Clear();
    EXPECT_EQ(engine.GetProc("Filter"), 0u);
}

TEST(LumoScript, HostNativesSeeTheLastArgumentFirstUnlessStdcall)
{
    TLumoScript engine;
    std::vector<std::string> seen;
    // Both natives read Arg(0) as the string and Arg(1) as the number, so the plain one receives
    // its arguments last first while the stdcall one receives them in declared order. Each call
    // returns 7, so r prints as 14.
    auto record = [&seen, &engine](execmem::HostCall& c) {
        seen.push_back(ScriptStringToString(engine.Space(), c.Arg(0)) + "," + std::to_string(c.Arg(1)));
        return 7u;
    };
    engine.onRegisterNatives = [&](TLumoScript& e) {
        e.AddNativeFunction("Plain", 2, ResultKind::Int, record);
        e.AddNativeFunction("Ordered", 2, ResultKind::Int, record);
    };
    engine.onDeclareNatives = [](TLumoScript& e) {
        e.AddNativeDeclaration("native int Plain(int n, string s);");
        e.AddNativeDeclaration("native stdcall int Ordered(string s, int n);");
    };
    MustCompile(engine, "int r; r = Plain(5, \"abc\") + Ordered(\"xy\", 9); print(r);");
    auto result = engine.CallProc("$start");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(engine.OutputText(), "14");
    EXPECT_EQ(seen, (std::vector<std::string>{"abc,5", "xy,9"}));
}

TEST(LumoScript, EachCompileRegistersTheNativesAgain)
{
    TLumoScript engine;
    MustCompile(engine, "");
    // Natives accumulate: a second compile doubles the list, and only Clear empties it.
    size_t once = engine.Natives().size();
    MustCompile(engine, "");
    EXPECT_EQ(engine.Natives().size(), 2 * once);
    engine.Clear();
    EXPECT_TRUE(engine.Natives().empty());
}

TEST(LumoScript, CallsPassArgumentsAndReturnIntegersAndFloats)
{
    TLumoScript engine;
    MustCompile(engine, "int mul(int a, int b) { return a * b; }\nfloat half(int a) { return a / 2.0; }");
    // Arguments are raw 32-bit words. With the Float result kind the result is read as fvalue, so
    // half gives 5 / 2.0 = 2.5.
    const uint32_t args[] = {6, 7};
    auto product = engine.CallProc("mul", args);
    ASSERT_TRUE(product.ok) << product.error;
    EXPECT_EQ(product.value, 42u);
    const uint32_t one[] = {5};
    auto half = engine.CallProc("half", one, ResultKind::Float);
    ASSERT_TRUE(half.ok) << half.error;
    EXPECT_FLOAT_EQ(half.fvalue, 2.5f);
}

TEST(LumoScript, AStringFunctionWithoutAValueReturnsNil)
{
    // Without a value the result would be whatever EAX held, here the
    // argument the caller still owns, and releasing it would free it early.
    EXPECT_EQ(test::RunScript(
                  "string keep;\nstring none(string s) { if (length(s) > 99) return s; }\n"
                  "string empty(string s) { return; }\n"
                  "int main() { int i; keep = \"ab\" + \"c\"; for (i = 0; i < 5; i++) { none(keep); empty(keep); }"
                  " print(keep, length(none(keep)), length(empty(keep))); }",
                  "t.kgraph"),
              "abc00");
}

TEST(LumoScript, HostStringsFollowTheOwnershipRule)
{
    TLumoScript engine;
    MustCompile(engine, "string greet(string name) { return \"Hi \" + name; }");
    // Counted after linking, so the script's own strings are the baseline. The count returning to
    // it after only the result is released shows that the call takes the argument string while the
    // host owns the result.
    const size_t linked = engine.Space().LiveAllocations();
    const uint32_t args[] = {StringToScriptString(engine.Space(), "Bob")};
    auto result = engine.CallProc("greet", args);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ScriptStringToString(engine.Space(), result.value), "Hi Bob");
    ReleaseScriptString(engine.Space(), result.value);
    EXPECT_EQ(engine.Space().LiveAllocations(), linked);
}

TEST(LumoScript, ErrorLinesNameThePreCodeAndThePrefixLineCount)
{
    TLumoScript engine;
    engine.onPreCode = [](TLumoScript&, std::string& text) { text = "int a;\nint b;\nint c;\n"; };
    EXPECT_FALSE(engine.Compile("int d;\nq = 1;", "f.kgraph"));
    EXPECT_EQ(engine.PrefixLineCount(), 4);
    EXPECT_EQ(engine.ErrorText(), "[f.kgraph](2,1) Error: Variable not defined");
    engine.onPreCode = [](TLumoScript&, std::string& text) { text = "int a;\nbad = 1;\n"; };
    EXPECT_FALSE(engine.Compile("", "f.kgraph"));
    // An error that lies inside the prefix is named OwnPreCode instead of the script file, and a
    // failed compile leaves no code memory.
    EXPECT_EQ(engine.ErrorText(), "OwnPreCode(5,3) Error: Variable not defined");
    EXPECT_EQ(engine.CodeMemory(), 0u);
}

TEST(LumoScript, AnErrorInTheHostDeclarationsNamesThePreCode)
{
    TLumoScript engine;
    engine.onDeclareNatives = [](TLumoScript& e) { e.AddNativeDeclaration("native void Unregistered();"); };
    EXPECT_FALSE(engine.Compile("", "f.kgraph"));
    // A declared native with no registration fails while the prefix is compiled, so the error is
    // placed in OwnPreCode.
    EXPECT_EQ(engine.ErrorText().substr(0, 11), "OwnPreCode(");
    EXPECT_NE(engine.ErrorText().find("Native function/procedure not found"), std::string::npos);
}

TEST(LumoScript, OnlyTheStubsAScriptUsesAreLaidDown)
{
    TLumoScript engine;
    // Collects the C_ labels of the linked image in image order, leaving C_Exit out of the
    // comparison.
    auto stubLabels = [&engine] {
        std::vector<std::string> labels;
        for (const TLabel& l : engine.Image().labels)
            if (const std::string name = engine.Image().names.Text(l.name);
                name.rfind("C_", 0) == 0 && name != "C_Exit")
                labels.push_back(name);
        return labels;
    };
    MustCompile(engine, "int a; a = 1;");
    EXPECT_TRUE(stubLabels().empty());
    MustCompile(engine, "string s; s = \"x\"; print(s, 1);");
    // A string assignment and a print of a string and a number lay down exactly these three stubs,
    // in this order.
    EXPECT_EQ(stubLabels(), (std::vector<std::string>{"C_PrintString", "C_WRITENUMUNSIGNED", "C_StrAssign"}));
}

TEST(LumoScript, ErrorBeyondTheLineMapHasNoPosition)
{
    TLumoScript engine;
    // With the line map emptied every line lies beyond it, so the error is written as [?] with no
    // position and ends in CR LF.
    engine.LineMap().clear();
    engine.Error(TLumoError::ExpressionError, engine.PrefixLineCount() + 5, 1);
    EXPECT_EQ(engine.ErrorText(), "[?] Error: Error in expression\r\n");
}

TEST(LumoScript, FaultsOfRunningCodeBecomeErrorsAndTheEngineGoesOn)
{
    TLumoScript engine;
    // An instruction budget, not wall time: a loaded machine must not turn the
    // stack overflow of `deep` into a time-out.
    engine.SetLimits(0, 20000000);
    // Without this option the breakpoint statement compiles to nothing and stop would return
    // normally.
    engine.breakpointOption = true;
    MustCompile(engine, "int zero;\n"
                        "int divide() { return 1 / zero; }\n"
                        "int wild() { int *p; p = 16; return *p; }\n"
                        "void spin() { while (1) { } }\n"
                        "void stop() { breakpoint; }\n"
                        "int deep(int n) { return deep(n + 1); }\n"
                        "int fine() { return 3; }\n");
    struct {
        const char* proc;
        const char* error;
    } faults[] = {{"divide", "division by zero"},
                  {"wild", "invalid memory read"},
                  {"spin", "time limit exceeded"},
                  {"stop", "breakpoint"},
                  {"deep", "invalid memory write"}};
    // Every fault is raised on the same engine, and fine still returns 3 afterwards, so a fault
    // does not spoil the calls that follow.
    for (const auto& f : faults) {
        auto result = engine.CallProc(f.proc);
        EXPECT_FALSE(result.ok) << f.proc;
        EXPECT_NE(result.error.find(f.error), std::string::npos) << f.proc << ": " << result.error;
    }
    auto result = engine.CallProc("fine");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value, 3u);
    // A second engine: taking the budget away again makes the emulator drop
    // its whole translation buffer, seconds spent on nothing this test checks.
    TLumoScript timed;
    // Only the first limit is set here, so wall time alone must end the endless loop.
    timed.SetLimits(300);
    MustCompile(timed, "void spin() { while (1) { } }\n");
    EXPECT_FALSE(timed.CallProc("spin").ok) << "wall time ends it too";
}

TEST(LumoScript, OutputBlocksPrintByIndex)
{
    TLumoScript engine;
    // Indices 1 and 0 print the blocks b and a; 5 and -1 lie outside the two blocks and print
    // nothing.
    MustCompile(engine, "outputblock(1); outputblock(5); outputblock(-1); outputblock(0);");
    engine.OutputBlocks() = {"<a>", "<b>"};
    ASSERT_TRUE(engine.CallProc("$start").ok);
    EXPECT_EQ(engine.OutputText(), "<b><a>");
}

TEST(LumoScript, PublicVariablesAreListedWithStaticsQualified)
{
    TLumoScript engine;
    // Statics are listed as name.function so the two n stay apart, and they come after the global
    // g.
    MustCompile(engine, "int g; int f() { static int n; return n; } int h() { static int n; return n; }");
    std::vector<std::string> names;
    for (const TPublicEntry& v : engine.Image().publicVariables)
        names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"g", "n.f", "n.h"}));
}

TEST(LumoScript, BreakpointIsNothingWithoutTheOption)
{
    TLumoScript engine;
    MustCompile(engine, "int stop() { breakpoint; return 1; }");
    EXPECT_TRUE(engine.CallProc("stop").ok);
}

TEST(LumoScript, ArgumentsBeyondSixtyFourKilobytesAreRejected)
{
    TLumoScript engine;
    EXPECT_FALSE(engine.Compile("struct Big { int a[16384]; };\nvoid f(Big b) { }", "t.kgraph"));
    EXPECT_EQ(engine.ErrorText(), "[t.kgraph](2,12) Error: Error in function parameter definition");
    MustCompile(engine, "struct Big { int a[16383]; };\nvoid f(Big b) { }");
}

TEST(LumoScript, GotoOutOfSwitchesDropsTheirSelectors)
{
    // Each pass leaves two switches; 140000 passes that kept their selectors on
    // the stack would overflow its 1 MB.
    EXPECT_EQ(test::RunScript("int n; int v;\nagain:\nn++;\nswitch (v) { case 0: switch (v) { case 0: if (n < 140000)"
                              " goto again; } }\nprint(n);",
                              "t.kgraph"),
              "140000");
}

TEST(LumoScript, ReturnFromInsideASwitchRestoresTheCallersRegisters)
{
    TLumoScript engine;
    MustCompile(engine, "int pick(int v) { switch (v) { case 1: return 10; default: return 20; } }");
    uint32_t pick = engine.GetProc("pick");
    // Sets EBX, ECX, EDX and EDI, calls pick(1) and returns the bits in which
    // any of them changed.
    std::vector<uint8_t> thunk = {0xBB, 0x11, 0x11, 0x11, 0x11, // mov ebx,11111111h
                                  0xB9, 0x22, 0x22, 0x22, 0x22, // mov ecx,22222222h
                                  0xBA, 0x33, 0x33, 0x33, 0x33, // mov edx,33333333h
                                  0xBF, 0x44, 0x44, 0x44, 0x44, // mov edi,44444444h
                                  0x6A, 0x01, // push 1
                                  0xE8, 0,    0,    0,    0, // call pick
                                  0x81, 0xF3, 0x11, 0x11, 0x11, 0x11, 0x81, 0xF1, 0x22, 0x22, 0x22,
                                  0x22, 0x81, 0xF2, 0x33, 0x33, 0x33, 0x33, 0x81, 0xF7, 0x44, 0x44,
                                  0x44, 0x44, 0x09, 0xCB, 0x09, 0xD3, 0x09, 0xFB, // or ebx,ecx; or ebx,edx; or ebx,edi
                                  0x89, 0xD8, 0xC3}; // mov eax,ebx; ret
    uint32_t at = engine.Space().Allocate(thunk.size());
    // The call's rel32 counts from the end of the five-byte call, which begins at offset 22, so it
    // is relative to at + 27; its four bytes are written little-endian into offsets 23 to 26.
    uint32_t rel = pick - (at + 27);
    for (int i = 0; i < 4; ++i)
        thunk[23 + i] = static_cast<uint8_t>(rel >> (8 * i));
    engine.Space().Write(at, thunk.data(), thunk.size());
    auto result = engine.Call(at);
    ASSERT_TRUE(result.ok) << result.error;
    // Zero means none of the four registers differed from the value set before the call.
    EXPECT_EQ(result.value, 0u);
}

TEST(LumoScript, AFailedLinkLeavesNoCode)
{
    TLumoScript engine;
    MustCompile(engine, "int f() { return 1; }");
    // The stray break fails the link, and the code of the earlier successful compile is gone too,
    // so f is no longer found.
    EXPECT_FALSE(engine.Compile("int f() { return 1; }\nbreak;", "t.kgraph"));
    EXPECT_EQ(engine.ErrorText(), "[Link] Error: Code fix up error");
    EXPECT_EQ(engine.CodeMemory(), 0u);
    EXPECT_EQ(engine.GetProc("f"), 0u);
}

TEST(LumoScript, ANilNativeAddressFailsTheLink)
{
    TLumoScript engine;
    // Registered with only a name and an argument count, the native has no address, and the link
    // rejects it.
    engine.onRegisterNatives = [](TLumoScript& e) { e.AddNativeFunction("Gone", 0); };
    engine.onDeclareNatives = [](TLumoScript& e) { e.AddNativeDeclaration("native void Gone();"); };
    EXPECT_FALSE(engine.Compile("Gone();", "t.kgraph"));
    EXPECT_EQ(engine.ErrorText(), "[Link] Error: Native function/procedure is a null pointer");
}

TEST(LumoScript, StringsAreNeitherLeakedNorFreedTwice)
{
    TLumoScript engine;
    const size_t before = engine.Space().LiveAllocations();
    MustCompile(engine, "struct Named { string name; int n; };\n"
                        "string g; string list[3]; Named keep;\n"
                        "string twice(string s) { string t; t = s + s; return t; }\n"
                        "Named make(string s) { Named r; r.name = s + \"!\"; r.n = 1; return r; }\n"
                        "string pass(string s) { g = \"other\"; return s; }\n"
                        "int change(string s, Named n) { s = s + \"?\"; n.name = s; return length(n.name); }\n"
                        "int main() { int i; string acc; Named a, b;\n"
                        "  for (i = 0; i < 50; i++) { acc = acc + twice(\"ab\"); acc += \"c\"; }\n"
                        "  list[1] = copy(acc, 0, 5); list[2] = list[1];\n"
                        "  a = make(\"x\"); b = a; keep = b;\n"
                        "  for (i = 0; i < 20; i++) change(acc, a);\n"
                        "  g = uppercase(\"abc\"); print(pass(g), \" \", length(acc), \" \", keep.name, \" \", "
                        "change(g, a), \"\\n\");\n"
                        "}\n");
    // Three counts matter: before compiling, after linking and after Clear. The runs must come
    // back to the linked count, and Clear must come back to the first.
    const size_t linked = engine.Space().LiveAllocations();
    // The three entry points are run in order on one engine, and each must succeed.
    for (const char* proc : {"$start", "$main", "$end"}) {
        auto result = engine.CallProc(proc);
        ASSERT_TRUE(result.ok) << proc << ": " << result.error;
    }
    // pass(g) is evaluated before change(g, a). It sets g to other yet returns the ABC it was
    // given. change then sees other and returns the length of other?, which is 6. acc gains abab
    // and c fifty times, so its length is 250.
    EXPECT_EQ(engine.OutputText(), "ABC 250 x! 6\n");
    EXPECT_EQ(engine.Space().LiveAllocations(), linked);
    engine.Clear();
    EXPECT_EQ(engine.Space().LiveAllocations(), before);
}

TEST(LumoScript, TopLevelReturnLeavesThroughStart)
{
    TLumoScript engine;
    // A top-level return leaves $start early, and a second call runs cleanly again, printing 1
    // each time.
    MustCompile(engine, "print(1); if (1) return; print(2);");
    for (int run = 0; run < 2; ++run) {
        auto result = engine.CallProc("$start");
        ASSERT_TRUE(result.ok) << result.error;
    }
    EXPECT_EQ(engine.OutputText(), "11");
}

TEST(LumoScript, LibraryNativesKeepTheirEdgeCases)
{
    // A huge count copies to the end and a start past the end gives an empty string. charat at -1
    // gives 0, pos of an empty string gives -1 and inttobase of 0 prints nothing. getmem(-1) gives
    // 0, and posex finds B in abc at index 1 despite the case and the negative start.
    EXPECT_EQ(test::RunScript("print(copy(\"abc\", 1, 2147483647), \"|\", copy(\"abc\", 2147483647, 2147483647), \"|\","
                              " charat(\"abc\", -1), \"|\", pos(\"\", \"abc\", 0), \"|\", inttobase(0, 16), \"|\","
                              " uinttohex(4294967295), \"|\", getmem(-1), \"|\", posex(\"B\", \"abc\", -5));",
                              "t.kgraph"),
              "bc||0|-1||FFFFFFFF|0|1");
}

TEST(LumoScript, ScriptMemoryAndFilesWork)
{
    std::string path = testing::TempDir() + "/lumo_file.txt";
    std::string script = "int h; int *p; string line;\n"
                         "p = getmem(8); *p = 0x636261; print(setstring(p, 3)); free(p);\n"
                         "h = filecreate(\"" +
                         path +
                         "\"); filewriteline(h, \"first\"); fileclose(h);\n"
                         "h = fileopen(\"" +
                         path +
                         "\"); line = filereadline(h);\n"
                         "print(\" \", line, \" \", filesize(h), \" \", fileeof(h)); fileclose(h);\n";
    // The file holding first is 7 bytes, so filewriteline adds a two-byte line end; after its only
    // line is read, fileeof is 1.
    EXPECT_EQ(test::RunScript(script, "t.kgraph"), "abc first 7 1");
    // A run error stops the script, and its text is what RunScript returns.
    EXPECT_EQ(test::RunScript("fileclose(5);", "t.kgraph"), "Run error: fileclose: invalid file handle\n");
}

} // namespace
} // namespace kolvarin::script
