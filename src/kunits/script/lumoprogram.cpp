// The program frame: "$start", "$main", "$end", the run-time call stubs and
// the zero-filled global data.
#include "script/lumocompiler.h"
#include "script/lumoscript.h"

namespace kolvarin::script {

// The natives pop what the stub pushes: "C_StrNew" and "C_StrLength" push the
// one argument their natives take.
const TStubInfo kStubs[stCount] = {
    {"C_OutputBlock", "RTL_OUTPUTBLOCK", true, "a", false},
    {"C_PrintString", "RTL_PRINTF_STRING", true, "a", false},
    {"C_WRITENUMSIGNED", "RTL_PRINTF_NUMBER_SIGNED", true, "a", true},
    {"C_WRITENUMUNSIGNED", "RTL_PRINTF_NUMBER_UNSIGNED", true, "a", true},
    {"C_PrintChar", "RTL_PRINTF_CHAR", true, "a", false},
    {"C_PrintPCharString", "RTL_PRINTF_PCHAR", true, "a", false},
    {"C_PrintFloat", "RTL_PRINTF_FLOAT", true, "a", true},
    {"C_StrNew", "RTL_STRING_NEW", false, "a", false},
    {"C_StrAssign", "RTL_STRING_ASSIGN", false, "ab", false},
    {"C_StrLength", "RTL_STRING_LENGTH", false, "a", false},
    {"C_StrSetLength", "RTL_STRING_SETLENGTH", false, "ab", false},
    {"C_StrUnique", "RTL_STRING_UNIQUE", false, "a", false},
    {"C_StrCharConvert", "RTL_STRING_CHARCONVERT", false, "a", false},
    {"C_StrGet", "RTL_STRING_GET", false, "ab", false},
    {"C_StrConcat", "RTL_STRING_CONCAT", false, "bac", false},
    {"C_StrSelfConcat", "RTL_STRING_SELF_CONCAT", false, "ab", false},
    {"C_StrCompare", "RTL_STRING_COMPARE", false, "ab", false},
};

// The table is indexed directly, so STUB must be below stCount.
const TStubInfo& StubInfo(Stub stub) { return kStubs[stub]; }

// Marking the stub makes EmitStubs emit its body later. Stubs with numberCall set are reached
// through CallNumberStub, the others by a plain label call.
void TLumoCompiler::CallStub(Stub stub)
{
    MarkStub(stub);
    if (kStubs[stub].numberCall) {
        emit_.CallNumberStub(stubLabels_[stub]);
    } else {
        emit_.CallLabel(stubLabels_[stub]);
    }
}

void TLumoCompiler::CompileProgram()
{
    // Loads the first character and then the first token, which TopLevel expects to be in place.
    ReadChar();
    Next();
    // Interned before TopLevel runs, so startExit_ is already set while the top-level code is
    // compiled; the label is defined after it.
    startExit_ = table_.Intern("$start@exit");
    EntryPrologue("$start");
    TopLevel();
    image_.DefineLabel(startExit_);
    EntryEpilogue();

    EntryPrologue("$main");
    int32_t main = Lookup(table_.Intern("main"));
    // $main calls main only when it is a function compiled from the script, neither native nor
    // imported. Otherwise $main only saves and restores the registers.
    if (main >= 0 && names_[main].kind == kFunction && !names_[main].isNative && !names_[main].isImport)
        emit_.CallLabel(names_[main].codeName);
    EntryEpilogue();

    EntryPrologue("$end");
    image_.DefineLabel(table_.Intern("C_Exit"));
    // Starts at 1, so entry 0 is never released.
    for (size_t i = 1; i < names_.size(); ++i) {
        const TNameEntry& e = names_[i];
        if (e.kind != kVariable || (e.storage != sGlobal && e.storage != sStatic) ||
            !NeedsRelease(e.type, e.typeIndex, e.pointer))
            continue;
        emit_.MovEbxAddress(e.codeName, 0);
        uint32_t count = e.array ? e.arrayLength : 1;
        // Each element is released and cleared at its own offset: a 3-element array with 8-byte
        // elements releases at 0, 8 and 16.
        for (uint32_t k = 0; k < count; ++k)
            EmitRelease(e.type, e.typeIndex, false, static_cast<int32_t>(k * e.elementSize), RefOp::ReleaseAndClear);
    }
    EntryEpilogue();

    // The stubs follow the three entry routines. The global data is appended after CodeEnd, in the
    // same code buffer.
    EmitStubs();
    image_.DefineLabel(table_.Intern("CodeEnd"));
    EmitGlobals();
}

// The host's entry routines save and restore every general register.
void TLumoCompiler::EntryPrologue(const std::string& name)
{
    image_.AddPublicFunction(name, "");
    emit_.PushAd();
    emit_.Push(EBP);
    emit_.MovRegReg(EBP, ESP);
}

void TLumoCompiler::EntryEpilogue()
{
    // ESP is restored from EBP first, so anything pushed inside the routine is dropped before the
    // saved registers are popped, in the reverse order of the prologue.
    emit_.MovRegReg(ESP, EBP);
    emit_.Pop(EBP);
    emit_.PopAd();
    emit_.Ret(0);
}

void TLumoCompiler::EmitStubs()
{
    for (int s = 0; s < stCount; ++s) {
        if (!stubUsed_[s])
            continue;
        const TStubInfo& info = kStubs[s];
        // Error records only the first error, so emission goes on and the stub still gets its
        // label.
        if (FindNative(info.native) < 0)
            Error(TLumoError::NativeNotFound);
        image_.DefineLabel(stubLabels_[s]);
        if (info.engine)
            emit_.PushEngine();
        // Registers are pushed in the order listed, after the engine when it is pushed: "bac"
        // pushes EBX, EAX and then ECX.
        for (const char* r = info.pushes; *r; ++r)
            emit_.Push(*r == 'a' ? EAX : *r == 'b' ? EBX : ECX);
        emit_.CallNative(table_.Intern(info.native));
        emit_.Ret(0);
    }
}

void TLumoCompiler::EmitGlobals()
{
    for (size_t i = 1; i < names_.size(); ++i) {
        const TNameEntry& e = names_[i];
        if (e.kind != kVariable || (e.storage != sGlobal && e.storage != sStatic))
            continue;
        std::string name(table_.View(e.name));
        // A static gets its scope appended after a dot, so statics with the same name in different
        // scopes get distinct public names.
        if (e.storage == sStatic) {
            name += '.';
            name += table_.View(e.scope);
        }
        image_.AddPublicVariable(name, "");
        image_.DefineLabel(e.codeName);
        uint32_t size = EntrySize(e);
        // Each variable takes EntrySize zero bytes, and zeroAreaSize counts them all.
        image_.code.resize(image_.code.size() + size, 0);
        image_.zeroAreaSize += size;
    }
}

} // namespace kolvarin::script
