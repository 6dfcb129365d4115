// The name and type tables of one compilation.
#include "script/lumocompiler.h"
#include "script/lumoscript.h"

namespace kolvarin::script {

namespace {

bool LookupKind(uint8_t kind)
{
    return kind == kVariable || kind == kFunction || kind == kEnumName || kind == kConstant || kind == kLabel;
}

uint32_t RoundUp4(uint32_t n) { return (n + 3) & ~3u; }

} // namespace

// Every keyword, constant, stub label and loop label is interned at construction, so the name
// table is ready before any source is read.
TLumoCompiler::TLumoCompiler(TLumoScript& engine, TCodeImage& image, const std::string& source)
    : engine_(engine),
      image_(image),
      table_(image.names),
      emit_(image),
      source_(source),
      thisName_(table_.Intern("this")),
      frameResultName_(table_.Intern("?FR!")),
      charAtName_(table_.Intern("charat"))
{
    // Reservations scale with the source length to avoid repeated reallocation while compiling.
    names_.reserve(64 + source.size() / 24);
    // About what a program's text makes of each: growing these a step at a
    // time copied them over and over.
    image.code.reserve(2 * source.size());
    image.labels.reserve(source.size() / 8);
    image.fixups.reserve(source.size() / 12);
    // Must come first: index 0 is the blank record that lookups yield when they fail, so real
    // entries start at 1.
    names_.emplace_back(); // index 0: the blank record of failed lookups
    for (int s = 0; s < stCount; ++s)
        stubLabels_[s] = table_.Intern(StubInfo(static_cast<Stub>(s)).label);
    // The break and continue stacks both begin with the same "C_exit" label, so each stack has a
    // bottom entry before any loop is entered.
    breakLabels_.push_back(table_.Intern("C_exit"));
    continueLabels_.push_back(breakLabels_.back());
    EnterKeywords();
}

void TLumoCompiler::EnterKeywords()
{
    // Several spellings share one token: "echo" and "print" both give tPrint, and "int", "long",
    // "bool" and "BOOL" all give tIntWord.
    static const struct {
        const char* word;
        uint8_t token;
    } keywords[] = {
        {"{", tLBrace},
        {"else", tElse},
        {"}", tRBrace},
        {"asm", tAsm},
        {"if", tIf},
        {"switch", tSwitch},
        {"case", tCase},
        {"default", tDefault},
        {"while", tWhile},
        {"do", tDo},
        {"for", tFor},
        {"printf", tPrintf},
        {"print", tPrint},
        {"echo", tPrint},
        {"shortint", tShortint},
        {"void", tVoid},
        {"file", tVoid},
        {"int", tIntWord},
        {"long", tIntWord},
        {"byte", tByte},
        {"char", tChar},
        {"float", tFloatWord},
        {"string", tString},
        {"unsigned", tUnsigned},
        {"signed", tSigned},
        {"break", tBreak},
        {"continue", tContinue},
        {"static", tStatic},
        {"return", tReturn},
        {"struct", tStruct},
        {"packed", tPacked},
        {"inherited", tInherited},
        {"union", tUnion},
        {"object", tObject},
        {"native", tNative},
        {"import", tImport},
        {"stdcall", tStdcall},
        {"goto", tGoto},
        {"enum", tEnum},
        {"breakpoint", tBreakpoint},
        {"outputblock", tOutputBlock},
        {"sizeof", tSizeof},
        {"bool", tIntWord},
        {"BOOL", tIntWord},
        {"boolean", tChar},
    };
    for (const auto& k : keywords) {
        TNameEntry e;
        e.name = table_.Intern(k.word);
        e.kind = kKeyword;
        e.token = k.token;
        Insert(std::move(e));
    }
    static const struct {
        const char* name;
        int32_t value;
    } constants[] = {{"false", 0}, {"true", 1}, {"FALSE", 0}, {"TRUE", 1}, {"NULL", 0}};
    // The truth constants are entered as int constants with values 0 and 1.
    for (const auto& c : constants) {
        TNameEntry e;
        e.name = table_.Intern(c.name);
        e.kind = kConstant;
        e.type = tcInt;
        e.value = c.value;
        Insert(std::move(e));
    }
}

uint32_t TLumoCompiler::SizeOfType(uint8_t type, int32_t typeIndex) const
{
    switch (type) {
    case tcUByte:
    case tcByte:
    case tcUChar:
    case tcChar: return 1;
    case tcUShort:
    case tcShort: return 2;
    // A structure's size comes from its type record; a negative type index gives 0.
    case tcStruct: return typeIndex >= 0 ? types_[typeIndex].size : 0;
    // Every other type, including int, float and string, takes 4 bytes.
    default: return 4;
    }
}

uint32_t TLumoCompiler::EntrySize(const TNameEntry& e) const
{
    // A pointer takes 4 bytes even when it is declared as an array.
    if (e.pointer)
        return 4;
    return e.elementSize * (e.array ? e.arrayLength : 1);
}

int32_t TLumoCompiler::Insert(TNameEntry e)
{
    // Names are cut to 255 bytes, so two names that share their first 255 bytes become the same
    // name.
    if (e.name != kNoName && table_.View(e.name).size() > 255)
        e.name = table_.Intern(table_.View(e.name).substr(0, 255));
    // Keywords, functions and structure members stay unscoped; every other entry is tagged with
    // the function being compiled.
    if (e.kind != kKeyword && e.kind != kFunction && e.storage != sMember)
        e.scope = functionName_;
    if (e.kind == kVariable || e.kind == kFunction)
        e.codeName = NewCodeName();
    int32_t index = static_cast<int32_t>(names_.size());
    if (e.kind == kVariable) {
        e.elementSize = e.pointer ? 4 : SizeOfType(e.type, e.typeIndex);
        uint32_t total = EntrySize(e);
        // A local's offset is the frame size after adding it, i.e. the far end of its slot.
        // Starting from 0, an int gets offset 4; a following char gets 8 with alignment on
        // (rounded to 4) or 5 with it off.
        if (e.storage == sLocal) {
            if (engine_.alignment)
                total = RoundUp4(total);
            TNameEntry& fn = names_[function_];
            fn.frameSize += total;
            e.offset = static_cast<int32_t>(fn.frameSize);
        } else if (e.storage == sParam || e.storage == sHidden) {
            TNameEntry& fn = names_[function_];
            e.ownerFunction = function_;
            // Parameters are always rounded to 4 bytes whatever the alignment setting, and each
            // one is appended to the function's parameter list in declaration order.
            fn.paramSize += e.pointer ? 4 : RoundUp4(total);
            e.offset = static_cast<int32_t>(fn.paramSize);
            fn.params.push_back(index);
        }
    }
    // Members are found through their structure only; names made inside a
    // function are found only while it is compiled.
    const bool indexed = e.storage != sMember && e.name != kNoName;
    const bool local = e.scope != kNoName;
    names_.push_back(std::move(e));
    if (indexed)
        Index(index, local);
    return index;
}

void TLumoCompiler::Index(int32_t entry, bool local)
{
    const TNameEntry& e = names_[entry];
    // Each name has one slot that holds the first entry of any kind and the first lookup-kind
    // entry, separately for global and local scope.
    TNameSlot& slot = slots_.At(e.name);
    // Local entries are stamped with the current local round; a slot stamped by an earlier round
    // is cleared here, so a previous function's locals are discarded lazily instead of being swept
    // out.
    if (local && slot.localRound != localRound_) {
        slot.local = slot.localLookup = -1;
        slot.localRound = localRound_;
    }
    int32_t& any = local ? slot.local : slot.global;
    int32_t& lookup = local ? slot.localLookup : slot.globalLookup;
    // The first entry wins: a later entry with the same name in the same scope does not replace
    // it.
    if (any < 0)
        any = entry;
    // Keywords fill the any-kind field but never the lookup field, so Lookup does not return them
    // while TokenOf does.
    if (lookup < 0 && LookupKind(e.kind))
        lookup = entry;
}

int32_t TLumoCompiler::FindInScope(const TNameSlot& slot, bool local, bool anyKind) const
{
    if (!local)
        return anyKind ? slot.global : slot.globalLookup;
    // A slot stamped by another round holds locals from a previous function, and these count as
    // absent.
    if (slot.localRound != localRound_)
        return -1;
    return anyKind ? slot.local : slot.localLookup;
}

int32_t TLumoCompiler::Lookup(TName name, bool scopeCheck) const
{
    const TNameSlot& slot = slots_.Get(name);
    if (InFunction()) {
        int32_t local = FindInScope(slot, true, false);
        // With scopeCheck set, only the current function's locals are searched, and a miss returns
        // -1 without falling back to globals.
        if (local >= 0 || scopeCheck)
            return local;
    }
    return FindInScope(slot, false, false);
}

int32_t TLumoCompiler::LookupMember(int32_t typeIndex, TName name) const
{
    if (typeIndex < 0)
        return -1;
    // Newest first, so a structure's own method hides an inherited one.
    const std::vector<int32_t>& entries = types_[typeIndex].entries;
    // Walked from the back, so the entry added last is found first.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (names_[*it].name == name)
            return *it;
    return -1;
}

int32_t TLumoCompiler::MethodStruct() const
{
    // Gives -1 outside functions and inside functions that are not structure members.
    return InFunction() && names_[function_].storage == sMember ? names_[function_].owningStruct : -1;
}

// Search order is locals, then globals, then members of the structure whose method is being
// compiled. viaThis is set only when the member search finds the name, so the caller knows the
// access goes through the implicit object.
int32_t TLumoCompiler::LookupName(TName name, bool& viaThis) const
{
    viaThis = false;
    int32_t entry = Lookup(name);
    if (entry >= 0)
        return entry;
    int32_t member = LookupMember(MethodStruct(), name);
    viaThis = member >= 0;
    return member;
}

uint8_t TLumoCompiler::TokenOf(TName name) const
{
    const TNameSlot& slot = slots_.Get(name);
    // Searches every kind, keywords included, with locals before globals.
    int32_t i = InFunction() ? FindInScope(slot, true, true) : -1;
    if (i < 0)
        i = FindInScope(slot, false, true);
    if (i < 0)
        return tIdent;
    const TNameEntry& e = names_[i];
    if (e.kind == kKeyword)
        return e.token;
    // For functions, enum names, constants and labels the kind value itself is returned as the
    // token; variables and unknown names read as plain identifiers.
    if (e.kind == kFunction || e.kind == kEnumName || e.kind == kConstant || e.kind == kLabel)
        return e.kind;
    return tIdent;
}

int32_t TLumoCompiler::FindStruct(TName name) const { return slots_.Get(name).structure; }

// Linear search by exact name; the result is the position in the engine's native list, or -1.
int32_t TLumoCompiler::FindNative(std::string_view name) const
{
    const auto& natives = engine_.Natives();
    for (size_t i = 0; i < natives.size(); ++i)
        if (natives[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

// Each call takes the next number of its own counter, so labels and code names never repeat within
// one compilation.
TName TLumoCompiler::NewLabel() { return table_.Numbered(TNameSeries::Label, static_cast<uint32_t>(labelCounter_++)); }

TName TLumoCompiler::NewCodeName() { return table_.Numbered(TNameSeries::Code, static_cast<uint32_t>(codeCounter_++)); }

TName TLumoCompiler::ReturnLabel(TName codeName)
{
    // A numbered code name maps to the return label with the same number; any other name gets a
    // return label made from the text "Return" plus that name.
    if (TNameTable::Series(codeName) == TNameSeries::Code)
        return table_.Numbered(TNameSeries::Return, TNameTable::Number(codeName));
    return image_.Name("Return" + table_.Text(codeName));
}

int32_t TLumoCompiler::Temporary(uint8_t type, int32_t typeIndex, const std::string& tag, bool pointer)
{
    TNameEntry e;
    // A temporary is never looked up; only one at the top level is seen, as
    // a public variable, so only that one is named.
    const TName label = NewLabel();
    // Inside a function the temporary stays unnamed, so Insert does not index it. At the top level
    // the name is built from the fresh label and, for non-pointers, the tag and a string or
    // non-string suffix, so every temporary gets a distinct name.
    if (!InFunction()) {
        const std::string text = pointer
                                     ? "OBJTEMP?" + table_.Text(label)
                                     : table_.Text(label) + "?" + tag + "@" + (type == tcString ? "TEMPSTR!" : "STVN!");
        e.name = table_.Intern(text);
    }
    e.type = type;
    e.typeIndex = typeIndex;
    e.pointer = pointer;
    e.storage = InFunction() ? sLocal : sGlobal;
    return Insert(std::move(e));
}

} // namespace kolvarin::script
