// Declarations: variables, functions and their frames, natives, imports,
// structures and enums.
#include "script/lumocompiler.h"
#include "script/lumoscript.h"

namespace kolvarin::script {

namespace {

// Adds 3 and clears the low two bits: 5 gives 8, 8 stays 8, 0 stays 0.
uint32_t RoundUp4(uint32_t n) { return (n + 3) & ~3u; }

// Bytes of the zeroing code that a frame without locals jumps over.
constexpr int8_t kZeroCodeSize = 15;

} // namespace

// True for a type word or a modifier that ParseType accepts, and for an identifier only when it
// already names a structure; any other token cannot begin a declaration.
bool TLumoCompiler::IsTypeStart() const
{
    switch (token_) {
    case tShortint:
    case tVoid:
    case tChar:
    case tFloatWord:
    case tIntWord:
    case tByte:
    case tUnsigned:
    case tSigned:
    case tString:
    case tStatic:
    case tNative:
    case tImport:
    case tStdcall: return true;
    case tIdent: return FindStruct(word_) >= 0;
    default: return false;
    }
}

// Modifiers come first, in any order and number. Static, native, import and stdcall only set flags
// in T, while signed and unsigned set one local flag, so the last wins: "unsigned signed int"
// gives tcInt. On a token that is no type it reports TypeExpected and returns false without
// consuming it; on success the type word is consumed.
bool TLumoCompiler::ParseType(TDeclType& t)
{
    bool isUnsigned = false;
    for (;;) {
        if (Accept(tSigned))
            isUnsigned = false;
        else if (Accept(tUnsigned))
            isUnsigned = true;
        else if (Accept(tStatic))
            t.isStatic = true;
        else if (Accept(tNative))
            t.isNative = true;
        else if (Accept(tImport))
            t.isImport = true;
        else if (Accept(tStdcall))
            t.isStdcall = true;
        else
            break;
    }
    // The sign matters only for the integer words; after "unsigned", the words float, void and
    // string give their usual codes.
    switch (token_) {
    case tShortint: t.type = isUnsigned ? tcUShort : tcShort; break;
    case tVoid: t.type = tcVoid; break;
    case tChar: t.type = isUnsigned ? tcUChar : tcChar; break;
    case tFloatWord: t.type = tcFloat; break;
    case tIntWord: t.type = isUnsigned ? tcUInt : tcInt; break;
    case tByte: t.type = isUnsigned ? tcUByte : tcByte; break;
    case tString: t.type = tcString; break;
    // An identifier that names no structure falls through to the error.
    case tIdent:
        t.typeIndex = FindStruct(word_);
        if (t.typeIndex >= 0) {
            t.type = tcStruct;
            break;
        }
        [[fallthrough]];
    default: Error(TLumoError::TypeExpected); return false;
    }
    Next();
    return true;
}

void TLumoCompiler::Declaration(bool paramMode, bool memberMode)
{
    // Cleared first, so afterwards the caller can tell whether this declaration compiled a
    // function or method body; only those two set it.
    declaredFunction_ = false;
    TDeclType t;
    if (ParseType(t))
        Declarators(t, paramMode, memberMode);
}

// Reads comma-separated declarators that share type T. The star belongs to each declarator alone,
// so "int *p, q" makes only p a pointer. A parameter reads exactly one declarator. A function, a
// method prototype or a method body ends the list, and every error returns at once.
void TLumoCompiler::Declarators(const TDeclType& t, bool paramMode, bool memberMode)
{
    while (!error_) {
        bool pointer = Accept(tStar);
        // A word already scanned as a function, constant or enum value cannot be declared again.
        if (token_ == tFunction || token_ == tConstant || token_ == tEnumValue) {
            Error(TLumoError::VariableAlreadyDefined);
            return;
        }
        if (token_ != tIdent) {
            Error(TLumoError::IdentifierExpected);
            return;
        }
        const TName name = word_;
        Next();
        // A "(" after the name outside a parameter list starts a function here, or a method
        // prototype inside a structure body.
        if (token_ == tLParen && !paramMode) {
            if (memberMode) {
                MethodPrototype(name, t, pointer);
            } else {
                FunctionDefinition(name, t, pointer);
            }
            return;
        }
        // At the top level, "S::name" or "S.name", where S is a known structure, starts the body
        // of a method declared in S.
        if ((token_ == tScope || token_ == tDot) && !paramMode && !memberMode && FindStruct(name) >= 0) {
            MethodDefinition(FindStruct(name), t);
            return;
        }
        uint32_t length = 0;
        bool isArray = false;
        if (Accept(tLBracket)) {
            // The length must be an integer literal from 1 to 0x1000000; "[0]", "[-1]" or "[n]"
            // give NumberExpected.
            if (token_ != tInt || number_ < 1 || number_ > 0x1000000) {
                Error(TLumoError::NumberExpected);
                return;
            }
            length = static_cast<uint32_t>(number_);
            isArray = true;
            Next();
            if (!Expect(tRBracket, TLumoError::CloseBracketExpected))
                return;
        }
        DeclareVariable(name, t, pointer, length, isArray, paramMode, memberMode);
        // A parameter stops after one declarator, so that ParameterList takes the comma.
        if (paramMode || !Accept(tComma))
            return;
    }
}

// Rejects a name already among the structure's members (member mode) or already found in scope,
// and a void that is neither a pointer nor a parameter. The storage class follows the mode and the
// place: member, parameter, static or local inside a function, global elsewhere. A member's index
// is also appended to the structure's entry list, which StructDefinition later lays out in that
// order.
void TLumoCompiler::DeclareVariable(TName name, const TDeclType& t, bool pointer, uint32_t length, bool isArray,
                                    bool paramMode, bool memberMode)
{
    if (memberMode ? LookupMember(struct_, name) >= 0 : Lookup(name, true) >= 0) {
        Error(TLumoError::VariableAlreadyDefined);
        return;
    }
    // "void v;" is rejected, while "void* p" and a void parameter pass.
    if (t.type == tcVoid && !pointer && !paramMode) {
        Error(TLumoError::WrongType);
        return;
    }
    TNameEntry e;
    e.name = name;
    e.type = t.type;
    e.typeIndex = t.typeIndex;
    e.pointer = pointer;
    e.array = isArray;
    e.arrayLength = length;
    if (memberMode) {
        e.storage = sMember;
        e.owningStruct = struct_;
    } else if (paramMode) {
        e.storage = sParam;
    } else if (InFunction()) {
        e.storage = t.isStatic ? sStatic : sLocal;
    } else {
        e.storage = sGlobal;
    }
    int32_t index = Insert(std::move(e));
    if (memberMode)
        types_[struct_].entries.push_back(index);
}

// Allowed only at the top level and only for a name not yet in scope. function_ and functionName_
// are set before the parameter list is read, so the parameters are entered while this function is
// current.
void TLumoCompiler::FunctionDefinition(TName name, const TDeclType& t, bool pointer)
{
    if (InFunction() || Lookup(name, true) >= 0) {
        Error(TLumoError::VariableAlreadyDefined);
        return;
    }
    TNameEntry e;
    e.name = name;
    e.kind = kFunction;
    e.type = t.type;
    e.typeIndex = t.typeIndex;
    e.pointer = pointer;
    e.isNative = t.isNative;
    e.isImport = t.isImport;
    e.isStdcall = t.isStdcall;
    int32_t fn = Insert(std::move(e));
    function_ = fn;
    functionName_ = name;
    ParameterList(fn, -1);
    if (error_)
        return;
    // Taken again after ParameterList, because inserting parameters can grow names_ and move its
    // elements.
    TNameEntry& fr = names_[fn];
    // Natives and imports have no body. A native must match one of the engine's natives by name,
    // which then links to this function's code name. An import reads ("library", "export") string
    // literals and records them with both names, all cut to 255 characters.
    if (fr.isNative || fr.isImport) {
        if (fr.isNative) {
            int32_t native = FindNative(table_.View(name));
            if (native < 0) {
                Error(TLumoError::NativeNotFound);
            } else {
                engine_.natives_[native].linkName = table_.Text(fr.codeName);
            }
        } else {
            std::string library, exported;
            if (Expect(tLParen, TLumoError::OpenParenExpected)) {
                if (token_ != tLiteral) {
                    Error(TLumoError::StringExpected);
                } else {
                    library = literal_;
                    Next();
                    if (Expect(tComma, TLumoError::CommaExpected)) {
                        if (token_ != tLiteral) {
                            Error(TLumoError::StringExpected);
                        } else {
                            exported = literal_;
                            Next();
                            Expect(tRParen, TLumoError::CloseParenExpected);
                        }
                    }
                }
            }
            // Recorded even if the clause failed part way, in which case the library or export
            // name is empty.
            engine_.imports_.push_back({ShortName(std::string(table_.View(name))), table_.Text(names_[fn].codeName),
                                        ShortName(library), ShortName(exported)});
        }
        LeaveFunction();
        return;
    }
    if (token_ != tLBrace) {
        Error(TLumoError::OpenBraceExpected); // a function needs its body where it is declared
        return;
    }
    FunctionBody(fn);
    declaredFunction_ = true;
}

// Reads parameters one declaration at a time, each followed by a comma or the closing parenthesis.
// It then adds hidden pointer entries: "this" for a method of structure OWNER, and a result
// pointer when a structure is returned by value and no register can hold it. Last, it gives every
// parameter its EBP offset.
void TLumoCompiler::ParameterList(int32_t fn, int32_t owner)
{
    Next(); // "("
    if (token_ != tRParen) {
        while (!error_) {
            Declaration(true, false);
            if (error_)
                break;
            if (Accept(tComma))
                continue;
            if (token_ != tRParen)
                Error(TLumoError::ParameterDefinition);
            break;
        }
    }
    if (!error_)
        Expect(tRParen, TLumoError::CloseParenExpected);
    if (error_)
        return;
    auto hidden = [this](TName name, int32_t typeIndex) {
        TNameEntry e;
        e.name = name;
        e.type = tcStruct;
        e.typeIndex = typeIndex;
        e.pointer = true;
        e.storage = sHidden;
        Insert(std::move(e));
    };
    if (owner >= 0)
        hidden(thisName_, owner);
    const TNameEntry& f = names_[fn];
    // A structure of 1, 2 or 4 bytes comes back in a register; any other size, such as 3 or 12,
    // needs the hidden result pointer.
    if (f.type == tcStruct && !f.pointer) {
        uint32_t size = SizeOfType(tcStruct, f.typeIndex);
        if (size != 1 && size != 2 && size != 4)
            hidden(frameResultName_, f.typeIndex);
    }
    TNameEntry& fr = names_[fn];
    // Parameters lie above the return address; the one pushed last is nearest.
    int32_t offset = 8;
    auto place = [&](int32_t p) {
        TNameEntry& param = names_[p];
        param.offset = offset;
        // A pointer takes 4 bytes; anything else takes its size rounded up to 4, so a 6-byte
        // structure takes 8.
        offset += static_cast<int32_t>(param.pointer ? 4 : RoundUp4(EntrySize(param)));
    };
    if (fr.isStdcall) {
        for (int32_t p : fr.params)
            place(p);
    } else {
        for (auto it = fr.params.rbegin(); it != fr.params.rend(); ++it)
            place(*it);
    }
    if (fr.paramSize > 0xFFFF)
        Error(TLumoError::ParameterDefinition); // RET n takes 16 bits
}

// A prototype inside a structure body. A data member of the same name, or a method this structure
// itself declared, is a duplicate. An inherited method keeps its parent as owner, so redeclaring
// it here is allowed. The parameters get a hidden "this" of this structure, then LeaveFunction
// forgets their names until MethodDefinition indexes them again.
void TLumoCompiler::MethodPrototype(TName name, const TDeclType& t, bool pointer)
{
    const TName owner = types_[struct_].name;
    for (int32_t i : types_[struct_].entries) {
        const TNameEntry& e = names_[i];
        if (e.name == name && (e.kind == kVariable || e.owner == owner)) {
            Error(TLumoError::VariableAlreadyDefined);
            return;
        }
    }
    if (InFunction()) {
        Error(TLumoError::StructStatementExpected); // a structure with methods is declared at the top level
        return;
    }
    TNameEntry e;
    e.name = name;
    e.owner = owner;
    e.kind = kFunction;
    e.storage = sMember;
    e.owningStruct = struct_;
    e.type = t.type;
    e.typeIndex = t.typeIndex;
    e.pointer = pointer;
    e.isStdcall = t.isStdcall;
    int32_t method = Insert(std::move(e));
    types_[struct_].entries.push_back(method);
    function_ = method;
    functionName_ = MethodScope(owner, name);
    ParameterList(method, struct_);
    LeaveFunction();
}

// Defines the body of a method prototyped in structure STRUCTINDEX. Only a method whose owner is
// that structure qualifies, so an inherited method needs its own prototype first. Each body may be
// defined only once.
void TLumoCompiler::MethodDefinition(int32_t structIndex, const TDeclType&)
{
    Next(); // "::" or "."
    const TName owner = types_[structIndex].name;
    int32_t method = LookupMember(structIndex, word_);
    if (method < 0 || names_[method].kind != kFunction || names_[method].owner != owner) {
        Error(TLumoError::VariableNotDefined);
        return;
    }
    if (names_[method].defined) {
        Error(TLumoError::VariableAlreadyDefined);
        return;
    }
    Next();
    if (!Expect(tLParen, TLumoError::OpenParenExpected))
        return;
    // The prototype in the structure gave the parameters; the list is read past.
    for (int depth = 1; depth > 0 && !error_ && !AtEnd(); Next()) {
        // Parentheses are counted from the opening one: in "(a, (b)) {" the depth goes 1, 2, 1, 0,
        // and reading stops after the matching parenthesis.
        if (token_ == tLParen)
            ++depth;
        if (token_ == tRParen && --depth == 0) {
            Next();
            break;
        }
    }
    if (token_ != tLBrace) {
        Error(TLumoError::OpenBraceExpected);
        return;
    }
    function_ = method;
    functionName_ = MethodScope(owner, names_[method].name);
    // The prototype's parameters are made findable again in the method's scope, since
    // LeaveFunction dropped them after the prototype.
    for (int32_t p : names_[method].params)
        Index(p, true);
    // Marked before the body, so a second definition is rejected even if this body fails.
    names_[method].defined = true;
    FunctionBody(method);
    declaredFunction_ = true;
}

// Compiles a function body in place: a jump over it, the prologue, the body, releases of owned
// strings and the epilogue. The frame-size immediates are patched once all locals are known. The
// prologue saves EBP and five registers, then zeroes the locals with REP STOSB from EBP minus the
// frame size up to EBP.
void TLumoCompiler::FunctionBody(int32_t fn)
{
    // The body sits inline in the surrounding code, which must jump past it; the skip label is
    // defined right after the RET.
    const TName skip = NewLabel();
    emit_.Jmp(skip);
    const TName code = names_[fn].codeName;
    image_.DefineLabel(code);
    // Public under its own name, with the owning structure as prefix for a method, as in
    // "Owner.name".
    image_.AddPublicFunction(std::string(table_.View(names_[fn].name)),
                             names_[fn].owner == kNoName ? std::string() : std::string(table_.View(names_[fn].owner)));
    emit_.Push(EBP);
    emit_.MovRegReg(EBP, ESP);
    // The frame size is only known after the body has declared its locals, so the immediate is
    // patched at the end.
    uint32_t subEsp = emit_.SubEspPatchable();
    for (Reg r : {EBX, ECX, EDX, EDI, ESI})
        emit_.Push(r);
    // Two bytes filled after the body: xor eax,eax when there are locals, so the zeroing writes
    // zero bytes; otherwise a short jump past the zeroing code.
    uint32_t slot = image_.Position();
    image_.Word(0);
    uint32_t movEcx = emit_.MovEcxPatchable();
    emit_.MovRegReg(EDI, EBP);
    uint32_t subEdi = emit_.SubEdiPatchable();
    emit_.RepStosb();

    const TName returnLabel = ReturnLabel(code);
    // At the function's outer level, both break and continue go to the return label.
    EnterLevel(returnLabel, returnLabel);
    Block();
    LeaveLevel();
    // Falling off the end of a function whose result the caller will own or
    // release gives nil rather than whatever EAX held.
    if (OwnsResult(names_[fn]))
        emit_.XorReg(EAX);

    image_.DefineLabel(returnLabel);
    // Locals and parameters own the strings they hold.
    std::vector<int32_t> released;
    // Parameters proper (not hidden ones) and this function's own locals, the entries after the
    // function whose scope is its name, are released at return; statics are not.
    for (int32_t p : names_[fn].params)
        if (names_[p].storage == sParam && NeedsRelease(names_[p].type, names_[p].typeIndex, names_[p].pointer))
            released.push_back(p);
    for (size_t i = static_cast<size_t>(fn) + 1; i < names_.size(); ++i) {
        const TNameEntry& e = names_[i];
        if (e.kind == kVariable && e.storage == sLocal && e.scope == functionName_ &&
            NeedsRelease(e.type, e.typeIndex, e.pointer))
            released.push_back(static_cast<int32_t>(i));
    }
    if (!released.empty()) {
        // EAX holds the result and is kept on the stack while the release code runs.
        emit_.Push(EAX);
        for (int32_t i : released) {
            // Parameters lie at positive offsets from EBP, locals at negative ones. EBX points at
            // the variable, and array element k lies k times elementSize from it.
            emit_.LeaEbp(EBX, names_[i].storage == sParam ? names_[i].offset : -names_[i].offset);
            uint32_t count = names_[i].array ? names_[i].arrayLength : 1;
            for (uint32_t k = 0; k < count; ++k)
                EmitRelease(names_[i].type, names_[i].typeIndex, false,
                            static_cast<int32_t>(k * names_[i].elementSize));
        }
        emit_.Pop(EAX);
    }
    // ESP is set from the frame, so a return from inside a switch (which keeps
    // its selector on the stack) still pops the saved registers.
    uint32_t leaEsp = emit_.LeaEspEbpPatchable();
    for (Reg r : {ESI, EDI, EDX, ECX, EBX})
        emit_.Pop(r);
    emit_.MovRegReg(ESP, EBP);
    emit_.Pop(EBP);
    const TNameEntry& f = names_[fn];
    // A float result travels in EAX inside the function and is moved to ST0 for the caller.
    if (f.type == tcFloat && !f.pointer)
        emit_.EaxToSt0();
    // Pops paramSize bytes of arguments on return.
    emit_.Ret(f.paramSize);
    image_.DefineLabel(skip);

    uint32_t frame = names_[fn].frameSize;
    image_.Patch32(subEsp, frame);
    image_.Patch32(movEcx, frame);
    image_.Patch32(subEdi, frame);
    // The 20 bytes are the five saved registers: with a frame of 8 this becomes lea esp,[ebp-28],
    // where ESI, pushed last and popped first, lies.
    image_.Patch32(leaEsp, static_cast<uint32_t>(-static_cast<int32_t>(frame + 20)));
    if (frame > 0) {
        image_.code[slot] = 0x31; // xor eax,eax
        image_.code[slot + 1] = 0xC0;
    } else {
        image_.code[slot] = 0xEB; // jmp short over the zeroing code
        image_.code[slot + 1] = static_cast<uint8_t>(kZeroCodeSize);
    }
    LeaveFunction();
}

void TLumoCompiler::LeaveFunction()
{
    function_ = -1;
    functionName_ = kNoName;
    ++localRound_;
}

// Interns "owner.name": "Point" and "move" give "Point.move". Used as functionName_, it is the
// scope of the method's locals.
TName TLumoCompiler::MethodScope(TName owner, TName name)
{
    std::string scope(table_.View(owner));
    scope += '.';
    scope += table_.View(name);
    return table_.Intern(scope);
}

// A pointer result is never owned; a structure result is owned only if some data member, at any
// depth, is a string.
bool TLumoCompiler::OwnsResult(const TNameEntry& f) const
{
    return !f.pointer && (f.type == tcString || (f.type == tcStruct && NeedsRelease(tcStruct, f.typeIndex, false)));
}

// Recursive over data members, with methods skipped. A structure holding a structure that holds a
// string needs release; one of only integers does not; a pointer never does.
bool TLumoCompiler::NeedsRelease(uint8_t type, int32_t typeIndex, bool pointer) const
{
    if (pointer)
        return false;
    if (type == tcString)
        return true;
    if (type != tcStruct || typeIndex < 0)
        return false;
    for (int32_t m : types_[typeIndex].entries) {
        const TNameEntry& e = names_[m];
        if (e.kind == kVariable && NeedsRelease(e.type, e.typeIndex, e.pointer))
            return true;
    }
    return false;
}

// Emits, for the value at [EBX+d], a release or a count of each string it holds. That is either
// the string itself, or each string member of a structure at d plus its member offset, with array
// element k a further k times elementSize on. The recursive calls pass no pointer flag, as
// NeedsRelease already excluded pointer members.
void TLumoCompiler::EmitRelease(uint8_t type, int32_t typeIndex, bool pointer, int32_t d, RefOp op)
{
    if (pointer)
        return;
    if (type == tcString) {
        emit_.LoadFromEbx(4, false, d);
        if (op == RefOp::Count) {
            emit_.StringUp();
        } else {
            emit_.StringDown();
            if (op == RefOp::ReleaseAndClear)
                emit_.StoreToEbx(4, d); // nil, or the constant itself
        }
        return;
    }
    if (type != tcStruct || typeIndex < 0)
        return;
    for (int32_t m : types_[typeIndex].entries) {
        const TNameEntry& e = names_[m];
        if (e.kind != kVariable || !NeedsRelease(e.type, e.typeIndex, e.pointer))
            continue;
        uint32_t count = e.array ? e.arrayLength : 1;
        for (uint32_t k = 0; k < count; ++k)
            EmitRelease(e.type, e.typeIndex, false, d + static_cast<int32_t>(e.memberOffset + k * e.elementSize), op);
    }
}

// Reads an optional "packed", then "struct", "union" or "object" (object is laid out as a
// structure), a new name, an optional parent list in parentheses and the member body. It then lays
// out the members and reads any declarators after the brace.
void TLumoCompiler::StructDefinition()
{
    bool packed = Accept(tPacked);
    if (token_ != tStruct && token_ != tUnion && token_ != tObject) {
        Error(TLumoError::StructStatementExpected);
        return;
    }
    bool isUnion = token_ == tUnion;
    Next();
    if (token_ != tIdent) {
        Error(TLumoError::IdentifierExpected);
        return;
    }
    const TName name = word_;
    if (FindStruct(name) >= 0) {
        Error(TLumoError::StructAlreadyDefined);
        return;
    }
    Next();
    std::vector<int32_t> parents;
    if (Accept(tLParen)) {
        while (!error_ && token_ != tRParen) {
            int32_t parent = FindStruct(word_);
            if (token_ != tIdent || parent < 0) {
                Error(TLumoError::StructExpected);
                return;
            }
            parents.push_back(parent);
            Next();
            if (!Accept(tComma))
                break;
        }
        if (!Expect(tRParen, TLumoError::CloseParenExpected))
            return;
    }
    if (!Expect(tLBrace, TLumoError::OpenBraceExpected))
        return;
    TTypeEntry type;
    type.name = name;
    type.packed = packed;
    type.isUnion = isUnion;
    type.parents = parents;
    types_.push_back(type);
    int32_t index = static_cast<int32_t>(types_.size()) - 1;
    slots_.At(name).structure = index;
    // struct_ names the structure whose body is being read; the outer value is put back after the
    // layout.
    int32_t outer = struct_;
    struct_ = index;
    for (int32_t parent : parents) {
        // Each parent's members, methods included, are copied first with this structure as
        // owningStruct but with their owner kept. They are appended straight to names_, bypassing
        // Insert, so they are reachable only through this structure's entry list.
        for (int32_t m : std::vector<int32_t>(types_[parent].entries)) {
            TNameEntry copy = names_[m];
            copy.owningStruct = index;
            names_.push_back(std::move(copy));
            types_[index].entries.push_back(static_cast<int32_t>(names_.size()) - 1);
        }
    }
    // Each member declaration ends with ";" or stands before the closing brace, so "{int a; int
    // b}" is accepted.
    while (!error_ && !end_ && token_ != tRBrace) {
        Declaration(false, true);
        if (!error_ && !Accept(tSemicolon) && token_ != tRBrace)
            Error(TLumoError::SemicolonExpected);
    }
    if (!error_)
        Expect(tRBrace, TLumoError::CloseBraceExpected);
    // Layout: members one after another, or all at 0 in a union.
    TTypeEntry& t = types_[index];
    // Only data members take room. With engine alignment on and no "packed", each size rounds up
    // to 4: a 1-byte member then a 4-byte one sit at 0 and 4, size 8. Packed, they sit at 0 and 1,
    // size 5; as a union, both sit at 0, size 4.
    uint32_t running = 0, largest = 0;
    for (int32_t m : t.entries) {
        TNameEntry& e = names_[m];
        if (e.kind != kVariable)
            continue;
        uint32_t size = EntrySize(e);
        if (engine_.alignment && !t.packed)
            size = RoundUp4(size);
        e.memberOffset = t.isUnion ? 0 : running;
        running += size;
        largest = std::max(largest, size);
        ++t.memberCount;
    }
    t.size = t.isUnion ? largest : running;
    struct_ = outer;
    // Declarators may follow the closing brace, as in "struct P {int x;} p, q;", declaring
    // variables of the new type.
    if (!error_ && token_ != tSemicolon && token_ != tRBrace) {
        TDeclType declared;
        declared.type = tcStruct;
        declared.typeIndex = index;
        Declarators(declared, false, false);
    }
}

// Reads an optional enum name, entered as an int, then the values. An implicit value is one more
// than the previous and skips every value already taken: in "{A = 1, B = 0, C}", C would be 1,
// which A holds, so it becomes 2. Values are stored cut to 32 bits.
void TLumoCompiler::EnumDefinition()
{
    Next();
    if (token_ == tIdent) {
        TNameEntry e;
        e.name = word_;
        e.kind = kEnumName;
        e.type = tcInt;
        Insert(std::move(e));
        Next();
    } else if (token_ == tEnumValue || token_ == tConstant || token_ == tFunction) {
        Error(TLumoError::EnumNameUsed);
        return;
    }
    if (!Expect(tLBrace, TLumoError::OpenBraceExpected))
        return;
    std::vector<int64_t> taken;
    // Starts at -1 so that the first implicit value is 0.
    int64_t previous = -1;
    while (!error_ && !end_ && token_ != tRBrace) {
        if (token_ == tConstant || token_ == tEnumValue) {
            Error(TLumoError::EnumAlreadyDefined);
            return;
        }
        if (token_ != tIdent) {
            Error(TLumoError::IdentifierExpected);
            return;
        }
        const TName name = word_;
        if (Lookup(name, true) >= 0) {
            Error(TLumoError::EnumAlreadyDefined);
            return;
        }
        Next();
        int64_t value;
        if (Accept(tAssign)) {
            if (token_ != tInt) {
                Error(TLumoError::NumberExpected);
                return;
            }
            value = number_;
            Next();
        } else {
            value = previous + 1;
            while (std::find(taken.begin(), taken.end(), value) != taken.end())
                ++value;
        }
        taken.push_back(value);
        previous = value;
        TNameEntry e;
        e.name = name;
        e.kind = kConstant;
        e.type = tcInt;
        e.value = static_cast<int32_t>(value);
        Insert(std::move(e));
        // A comma or the closing brace must follow each value; a trailing comma is accepted, since
        // the loop stops at the brace.
        if (!Accept(tComma) && token_ != tRBrace)
            Error(TLumoError::CloseBraceExpected);
    }
    if (!error_)
        Expect(tRBrace, TLumoError::CloseBraceExpected);
}

} // namespace kolvarin::script
