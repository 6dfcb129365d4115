// Statements and control flow.
#include <cctype>

#include "script/lumocompiler.h"
#include "script/lumoscript.h"

namespace kolvarin::script {

void TLumoCompiler::Terminator(bool needed)
{
    // Nothing is checked or consumed when no terminator is needed or an error is already set.
    if (!needed || error_)
        return;
    if (token_ == tSemicolon) {
        Next();
    } else if (token_ != tRBrace) {
        Error(TLumoError::SemicolonExpected);
    }
}

void TLumoCompiler::EnterLevel(TName breakLabel, TName continueLabel)
{
    // Break and continue labels are pushed in pairs and read through back(), so each EnterLevel
    // must be matched by one LeaveLevel.
    breakLabels_.push_back(breakLabel);
    continueLabels_.push_back(continueLabel);
}

void TLumoCompiler::LeaveLevel()
{
    breakLabels_.pop_back();
    continueLabels_.pop_back();
}

void TLumoCompiler::TopLevel()
{
    // Parsing stops at the first error; only the top level takes struct, enum and stray ";" forms
    // before general declarations and statements.
    while (!error_ && !AtEnd()) {
        switch (token_) {
        case tStruct:
        case tPacked:
        case tUnion:
        case tObject: StructDefinition(); break;
        case tEnum: EnumDefinition(); break;
        case tSemicolon: Next(); break;
        default:
            if (IsTypeStart()) {
                Declaration();
                // No ";" is needed after a declaration that set declaredFunction_.
                Terminator(!declaredFunction_);
            } else {
                Statement(true);
            }
            break;
        }
    }
}

void TLumoCompiler::Block()
{
    if (!Expect(tLBrace, TLumoError::OpenBraceExpected))
        return;
    while (!error_ && !AtEnd() && token_ != tRBrace)
        Statement(true);
    if (!error_)
        Expect(tRBrace, TLumoError::CloseBraceExpected);
}

// The body of if, while and for: ";" is empty, "}" leaves it to the block.
void TLumoCompiler::Body()
{
    if (token_ == tSemicolon) {
        Next();
    } else if (token_ != tRBrace) {
        Statement(true);
    }
}

void TLumoCompiler::Statement(bool needsTerminator)
{
    if (error_)
        return;
    // nesting_ counts Statement calls open on the stack, so kMaxNesting caps how deep nested
    // statements recurse.
    if (nesting_ >= kMaxNesting) {
        Error(TLumoError::UnknownStatement); // nesting this deep is no script anyone writes
        return;
    }
    ++nesting_;
    StatementBody(needsTerminator);
    --nesting_;
}

void TLumoCompiler::StatementBody(bool needsTerminator)
{
    if (IsTypeStart()) {
        Declaration();
        Terminator(needsTerminator && !declaredFunction_);
        return;
    }
    // Cases that return here take no terminator (blocks, loops, if, switch, object and enum
    // definitions, asm and labels); cases that break must be followed by ";" or "}".
    switch (token_) {
    case tIdent: {
        bool viaThis;
        int32_t entry = LookupName(word_, viaThis);
        // A name that is not a variable is accepted only when LookupName found it through this, as
        // for a method call.
        if (entry < 0 || (names_[entry].kind != kVariable && !viaThis)) {
            Error(TLumoError::VariableNotDefined);
            return;
        }
        Next();
        Assignment(entry, false, viaThis);
        break;
    }
    case tFunction: {
        int32_t fn = Lookup(word_);
        Next();
        Call(fn);
        break;
    }
    case tStar: {
        // "*name op" assigns through the pointer variable name.
        Next();
        int32_t entry = token_ == tIdent ? Lookup(word_) : -1;
        if (entry < 0 || names_[entry].kind != kVariable) {
            Error(TLumoError::VariableNotDefined);
            return;
        }
        Next();
        Assignment(entry, true);
        break;
    }
    case tSemicolon: Next(); return;
    case tLBrace: Block(); return;
    case tIf: IfStatement(); return;
    case tSwitch: SwitchStatement(); return;
    case tWhile: WhileStatement(); return;
    case tDo: DoStatement(); return;
    case tFor: ForStatement(); return;
    case tPrintf:
    case tPrint: PrintStatement(); break;
    case tStruct:
    case tPacked:
    // Struct, packed and union definitions need a terminator, while an object definition does not.
    case tUnion: StructDefinition(); break;
    case tObject: StructDefinition(); return;
    case tEnum: EnumDefinition(); return;
    case tBreak:
    case tContinue:
        // The jump goes to the innermost level; inside a switch the continue label names the next
        // case's body.
        emit_.Jmp(token_ == tBreak ? breakLabels_.back() : continueLabels_.back());
        Next();
        break;
    case tReturn: ReturnStatement(); break;
    case tGoto: GotoStatement(); break;
    case tInherited: InheritedCall(); break;
    case tAsm:
        Next();
        SkipAsm();
        return;
    case tOutputBlock: OutputBlockStatement(); break;
    // As a statement sizeof only loads the size into EAX, where it is then ignored.
    case tSizeof: SizeofFactor(); break;
    case tBreakpoint:
        // Int3 is emitted only with the breakpoint option; the token is consumed either way.
        if (engine_.breakpointOption)
            emit_.Int3();
        Next();
        break;
    case tLabelDef: UserLabel(); return;
    default: Error(TLumoError::UnknownStatement); return;
    }
    Terminator(needsTerminator);
}

void TLumoCompiler::Assignment(int32_t entry, bool throughPointer, bool viaThis)
{
    TDesignator d;
    if (!Designator(entry, d, viaThis))
        return;
    // The designator already emitted the method call, so nothing is assigned.
    if (d.called)
        return; // a method call as a statement
    if (throughPointer) {
        if (!d.pointer || d.isArray) {
            Error(TLumoError::WrongType);
            return;
        }
        FlushDisp(d);
        // One dereference makes the store go where the pointer points instead of into the pointer
        // itself.
        emit_.MovEbxDerefEbx();
        d.pointer = false;
    }
    if (d.charValue) {
        Error(TLumoError::IllegalStringOperation);
        return;
    }
    const bool isFloat = d.type == tcFloat && !d.pointer;
    const bool isString = d.type == tcString && !d.pointer && !d.isArray;
    const bool isStruct = d.type == tcStruct && !d.pointer && !d.isArray;
    // Pointers are stored as 4 bytes; other targets use their type's size.
    const int size = d.pointer ? 4 : static_cast<int>(SizeOfType(d.type, d.typeIndex));
    switch (token_) {
    case tAssign:
        Next();
        StoreInto(d);
        return;
    case tInc:
    case tDec: {
        bool increment = token_ == tInc;
        Next();
        if (isString || isStruct || d.isArray) {
            Error(isString ? TLumoError::IllegalStringOperation : TLumoError::IllegalStructOperation);
        } else if (isFloat) {
            // A float is loaded, stepped and stored back; integer types are changed in place at
            // their own size.
            emit_.LoadFromEbx(4, false, d.disp);
            emit_.FloatStep(increment);
            emit_.StoreToEbx(4, d.disp);
        } else {
            emit_.IncDecAtEbx(size, increment, d.disp);
        }
        return;
    }
    case tQuestion: {
        // "x ? s1 : s2" runs s1 when x is nonzero and s2 otherwise; a missing ":" leaves only s1.
        Next();
        LoadDesignator(d);
        const TName elseLabel = NewLabel(), endLabel = NewLabel();
        emit_.TestEaxJz(elseLabel);
        Statement(false);
        emit_.Jmp(endLabel);
        if (!error_ && Expect(tColon, TLumoError::ColonExpected)) {
            image_.DefineLabel(elseLabel);
            Statement(false);
        }
        image_.DefineLabel(endLabel);
        return;
    }
    case tBar:
    case tPlus:
    case tMinus:
    case tStar:
    case tSlash:
    case tPercent:
    case tAmp:
    case tShl:
    case tShr:
    case tCaret: break;
    default: Error(TLumoError::AssignmentExpected); return;
    }
    // A compound assignment arrives as two tokens: "x += 2" is tPlus followed by tAssign.
    uint8_t op = token_;
    Next();
    if (!Expect(tAssign, TLumoError::AssignmentExpected))
        return;
    if (isStruct || d.isArray) {
        Error(TLumoError::IllegalStructOperation);
        return;
    }
    // The target address is pushed under the old value; BinaryOp takes the old value as its left
    // operand, and the later Pop gives EBX back its address.
    emit_.Push(EBX);
    TValue old = LoadDesignator(d);
    emit_.Push(EAX);
    TValue right = Expression(isString);
    if (error_)
        return;
    // Of the compound forms only "+=" is allowed on strings.
    if (isString && op != tPlus) {
        Error(TLumoError::IllegalStringOperation);
        return;
    }
    TValue result = BinaryOp(op, old, right);
    if (error_)
        return;
    if (isString) {
        AssignStringFromStack(d.disp);
        return;
    }
    emit_.Pop(EBX);
    // The result is converted to the target's kind: an int into a float target, a float into an
    // int target.
    if (isFloat && result.kind == VKind::Int)
        emit_.IntToFloat();
    if (!isFloat && result.kind == VKind::Float)
        emit_.FloatToInt();
    emit_.StoreToEbx(size, d.disp);
}

void TLumoCompiler::StoreInto(const TDesignator& dc)
{
    TDesignator d = dc;
    if (d.isArray) {
        Error(TLumoError::WrongType);
        return;
    }
    if (d.type == tcStruct && !d.pointer) {
        FlushDisp(d);
        emit_.Push(EBX);
        StructExpression(d.typeIndex);
        if (error_)
            return;
        // If source and target are the same struct, releasing the target first could free strings
        // still to be copied.
        if (NeedsRelease(tcStruct, d.typeIndex, false)) {
            // Count the source's strings before the target's old ones go.
            emit_.MovRegReg(EBX, EAX);
            emit_.Push(EBX);
            EmitRelease(tcStruct, d.typeIndex, false, 0, RefOp::Count);
            // The target address saved under the source address is read back into EBX for the
            // release.
            emit_.MovEbxEsp4();
            EmitRelease(tcStruct, d.typeIndex, false, 0, RefOp::Release);
            emit_.Pop(EAX);
        }
        // EBX gets the source address and EAX the target address popped from the stack, then the
        // struct's bytes are copied.
        emit_.MovRegReg(EBX, EAX);
        emit_.Pop(EAX);
        emit_.BlockCopyToEax(SizeOfType(tcStruct, d.typeIndex));
        return;
    }
    emit_.Push(EBX);
    if (d.type == tcString && !d.pointer) {
        TValue v = Expression(true);
        if (error_)
            return;
        if (v.kind != VKind::String) {
            Error(TLumoError::StringExpected);
            return;
        }
        AssignStringFromStack(d.disp);
        return;
    }
    TValue v = Expression(false);
    if (error_)
        return;
    const bool isFloat = d.type == tcFloat && !d.pointer;
    // Struct values are never stored here; a string goes only into a pointer or an unsigned int.
    if (v.kind == VKind::Struct || (v.kind == VKind::String && !d.pointer && d.type != tcUInt)) {
        Error(TLumoError::WrongType);
        return;
    }
    if (isFloat && v.kind == VKind::Int)
        emit_.IntToFloat();
    // A float is truncated into integer targets but refused for a pointer.
    if (!isFloat && v.kind == VKind::Float) {
        if (d.pointer) {
            Error(TLumoError::WrongType);
            return;
        }
        emit_.FloatToInt();
    }
    emit_.Pop(EBX);
    emit_.StoreToEbx(d.pointer ? 4 : static_cast<int>(SizeOfType(d.type, d.typeIndex)), d.disp);
}

// EAX holds the new string and the stack top holds the target address.
void TLumoCompiler::AssignStringFromStack(int32_t disp)
{
    // The address is popped and pushed back so it can be read while staying on the stack for the
    // final store.
    emit_.Pop(EBX);
    emit_.Push(EBX);
    emit_.Push(EAX);
    emit_.LoadFromEbx(4, false, disp);
    emit_.MovRegReg(EBX, EAX);
    emit_.Pop(EAX);
    // The stub receives the new value in EAX and the old value in EBX, and its EAX result is what
    // gets stored.
    CallStub(stStrAssign); // counts the new value, releases the old one
    emit_.Pop(EBX);
    emit_.StoreToEbx(4, disp);
}

void TLumoCompiler::InheritedCall()
{
    // "inherited;" calls the current method's name in the first parent that has it; "inherited
    // name" or "inherited Parent.name" chooses the name, and the form with a dot searches only
    // that parent.
    Next();
    int32_t owner = MethodStruct();
    if (owner < 0) {
        Error(TLumoError::OnlyInMethod);
        return;
    }
    const std::vector<int32_t> parents = types_[owner].parents;
    if (parents.empty()) {
        Error(TLumoError::NoInheritedCall);
        return;
    }
    TName name = names_[function_].name;
    int32_t only = -1;
    // A word, or a character the locale calls a letter (a name nothing has).
    auto tokenName = [this] { return word_ != kNoName ? word_ : table_.Intern(text_); };
    if (!text_.empty() && (std::isalpha(static_cast<unsigned char>(text_[0])) || text_[0] == '_')) {
        name = tokenName();
        Next();
        if (Accept(tDot)) {
            only = FindStruct(name);
            if (text_.empty() || !(std::isalpha(static_cast<unsigned char>(text_[0])) || text_[0] == '_')) {
                Error(TLumoError::IdentifierExpected);
                return;
            }
            name = tokenName();
            Next();
        }
    }
    int32_t method = -1;
    // Parents are tried in order and the first member that is a function wins; for parents A, B
    // and "inherited B.draw", only B is searched.
    for (int32_t parent : parents) {
        if (only >= 0 && parent != only)
            continue;
        int32_t m = LookupMember(parent, name);
        if (m >= 0 && names_[m].kind == kFunction) {
            method = m;
            break;
        }
    }
    if (method < 0) {
        Error(TLumoError::NoInheritedCall);
        return;
    }
    // The this variable's value is loaded into EBX before MethodCall.
    VariableAddress(names_[Lookup(thisName_)]);
    emit_.MovEbxDerefEbx();
    MethodCall(method);
}

void TLumoCompiler::Condition()
{
    if (!Expect(tLParen, TLumoError::OpenParenExpected))
        return;
    if (token_ != tRParen) {
        // A string condition is refused; "()" compiles as true.
        TValue v = Expression(false);
        if (!error_ && v.kind == VKind::String)
            Error(TLumoError::WrongType);
    } else {
        emit_.MovEaxImm(1); // an empty condition holds
    }
    if (!error_)
        Expect(tRParen, TLumoError::CloseParenExpected);
}

bool TLumoCompiler::ParenExpression()
{
    if (!Expect(tLParen, TLumoError::OpenParenExpected))
        return false;
    Expression(false);
    // False when the parentheses are missing or the expression failed.
    return !error_ && Expect(tRParen, TLumoError::CloseParenExpected);
}

void TLumoCompiler::IfStatement()
{
    Next();
    Condition();
    if (error_)
        return;
    const TName elseLabel = NewLabel();
    emit_.TestEaxJz(elseLabel);
    // The else branch goes through Statement, so "else if" chains nest.
    if (token_ == tLBrace) {
        Block();
    } else {
        Body();
    }
    if (!error_ && token_ == tElse) {
        Next();
        const TName endLabel = NewLabel();
        emit_.Jmp(endLabel);
        image_.DefineLabel(elseLabel);
        Statement(true);
        image_.DefineLabel(endLabel);
    } else {
        // Without else, a false condition jumps straight past the body.
        image_.DefineLabel(elseLabel);
    }
}

void TLumoCompiler::WhileStatement()
{
    Next();
    const TName breakLabel = NewLabel(), continueLabel = NewLabel();
    EnterLevel(breakLabel, continueLabel);
    const TName top = NewLabel();
    // Continue and the loop's top share one position, so continue re-tests the condition; exit and
    // break share the end.
    image_.DefineLabel(top);
    image_.DefineLabel(continueLabel);
    Condition();
    const TName exitLabel = NewLabel();
    emit_.TestEaxJz(exitLabel);
    Body();
    emit_.Jmp(top);
    image_.DefineLabel(exitLabel);
    image_.DefineLabel(breakLabel);
    LeaveLevel();
}

void TLumoCompiler::DoStatement()
{
    Next();
    const TName breakLabel = NewLabel(), continueLabel = NewLabel();
    EnterLevel(breakLabel, continueLabel);
    const TName top = NewLabel();
    image_.DefineLabel(top);
    // The body runs once before the condition, and continue goes to the condition.
    Statement(false);
    if (!error_ && !Accept(tWhile))
        Error(TLumoError::WhileExpected);
    image_.DefineLabel(continueLabel);
    Condition();
    const TName exitLabel = NewLabel();
    // A true condition jumps back to top; a false one falls out to exit.
    emit_.TestEaxJz(exitLabel);
    emit_.Jmp(top);
    image_.DefineLabel(exitLabel);
    image_.DefineLabel(breakLabel);
    // The closing ";" after while(...) is required.
    if (!error_ && !Accept(tSemicolon))
        Error(TLumoError::SemicolonExpected);
    LeaveLevel();
}

void TLumoCompiler::ForStatement()
{
    Next();
    if (!Expect(tLParen, TLumoError::OpenParenExpected))
        return;
    const TName breakLabel = NewLabel(), continueLabel = NewLabel();
    EnterLevel(breakLabel, continueLabel);
    // Init and step take comma-separated statements without terminators.
    while (!error_ && token_ != tSemicolon) {
        Statement(false);
        if (!Accept(tComma))
            break;
    }
    if (!error_)
        Expect(tSemicolon, TLumoError::SemicolonExpected);
    const TName cond = NewLabel();
    image_.DefineLabel(cond);
    if (token_ != tSemicolon) {
        Expression(false);
    } else {
        emit_.MovEaxImm(1); // an empty condition holds
    }
    if (!error_)
        Expect(tSemicolon, TLumoError::SemicolonExpected);
    // The step appears in the text before the body, so in a single pass it is emitted first and
    // jumped around: cond, jz exit, jmp body; step, jmp back; body, jmp step; back, jmp cond.
    const TName exitLabel = NewLabel(), body = NewLabel(), step = NewLabel(), back = NewLabel();
    emit_.TestEaxJz(exitLabel);
    emit_.Jmp(body);
    image_.DefineLabel(step);
    image_.DefineLabel(continueLabel);
    while (!error_ && token_ != tRParen) {
        Statement(false);
        if (!Accept(tComma))
            break;
    }
    if (!error_)
        Expect(tRParen, TLumoError::CloseParenExpected);
    emit_.Jmp(back);
    image_.DefineLabel(body);
    Body();
    emit_.Jmp(step);
    image_.DefineLabel(back);
    emit_.Jmp(cond);
    image_.DefineLabel(exitLabel);
    image_.DefineLabel(breakLabel);
    LeaveLevel();
}

void TLumoCompiler::SwitchStatement()
{
    Next();
    if (!ParenExpression())
        return;
    const TName end = NewLabel();
    EnterLevel(end, breakLabels_.front());
    ++switchDepth_;
    // The selector stays in ESI for the whole switch; the caller's ESI is saved on the stack and
    // restored after end, where break also lands.
    emit_.Push(ESI);
    emit_.MovRegReg(ESI, EAX);
    if (Expect(tLBrace, TLumoError::OpenBraceExpected) && token_ != tCase && token_ != tDefault)
        Error(TLumoError::CaseExpected);
    TName pending = NewLabel();
    while (!error_ && (token_ == tCase || token_ == tDefault)) {
        bool isDefault = token_ == tDefault;
        Next();
        // Each case's body takes the label the previous body jumps to, so falling out of one body
        // enters the next body without its test.
        const TName body = pending;
        pending = NewLabel();
        // Continue inside a case goes to the next case's body.
        continueLabels_.back() = pending;
        TName skip = kNoName;
        if (!isDefault) {
            emit_.Push(ESI);
            Expression(false);
            // ESI is saved around the case expression, so the comparison always sees the selector.
            emit_.Pop(ESI);
            emit_.MovRegReg(EBX, ESI);
            emit_.CompareSet(Cond::Equal);
            skip = NewLabel();
            // A failed test jumps to skip, which lies after this body's closing jump, so the next
            // case's test runs.
            emit_.TestEaxJz(skip);
        }
        image_.DefineLabel(body);
        if (error_ || !Expect(tColon, TLumoError::ColonExpected))
            break;
        while (!error_ && !AtEnd() && token_ != tRBrace && (isDefault || (token_ != tCase && token_ != tDefault)))
            Statement(true);
        emit_.Jmp(pending);
        if (skip != kNoName)
            image_.DefineLabel(skip);
        // A default clause ends the clause list; anything but "}" after its statements is an
        // error.
        if (isDefault)
            break; // "default" is the last clause
    }
    if (!error_)
        Expect(tRBrace, TLumoError::CloseBraceExpected);
    image_.DefineLabel(pending);
    image_.DefineLabel(end);
    emit_.Pop(ESI);
    --switchDepth_;
    LeaveLevel();
}

void TLumoCompiler::ReturnStatement()
{
    Next();
    // An empty return in a function whose result OwnsResult reports zeroes EAX first.
    if ((token_ == tSemicolon || token_ == tRBrace) && InFunction() && OwnsResult(names_[function_])) {
        emit_.XorReg(EAX);
    } else if (token_ != tSemicolon && token_ != tRBrace) {
        if (!InFunction()) {
            Expression(false);
        } else {
            // The type is copied: the expression may add names, which moves the table.
            const struct {
                uint8_t type;
                int32_t typeIndex;
                bool pointer;
            } f{names_[function_].type, names_[function_].typeIndex, names_[function_].pointer};
            if (f.type == tcString && !f.pointer) {
                TValue v = Expression(true);
                if (!error_ && v.kind != VKind::String)
                    Error(TLumoError::StringExpected);
                // The caller receives one count, so the returned string's count goes up by one.
                emit_.StringUp(); // the caller receives one count
            } else if (f.type == tcStruct && !f.pointer) {
                StructExpression(f.typeIndex);
                if (error_)
                    return;
                uint32_t size = SizeOfType(tcStruct, f.typeIndex);
                emit_.MovRegReg(EBX, EAX);
                // A struct of 1, 2 or 4 bytes comes back in EAX; larger ones are copied to the
                // address kept in the frame-result variable, and EAX returns that address.
                if (size == 1 || size == 2 || size == 4) {
                    emit_.LoadFromEbx(static_cast<int>(size), false, 0);
                } else {
                    if (NeedsRelease(tcStruct, f.typeIndex, false))
                        EmitRelease(tcStruct, f.typeIndex, false, 0, RefOp::Count);
                    emit_.Push(EBX);
                    int32_t fr = Lookup(frameResultName_);
                    VariableAddress(names_[fr]);
                    emit_.LoadFromEbx(4, false, 0);
                    emit_.Pop(EBX);
                    emit_.Push(EAX);
                    emit_.BlockCopyToEax(size);
                    emit_.Pop(EAX);
                }
            } else {
                TValue v = Expression(false);
                if (error_)
                    return;
                if (f.type == tcFloat && !f.pointer) {
                    if (v.kind == VKind::Int)
                        emit_.IntToFloat();
                } else if (v.kind == VKind::Float && !f.pointer) {
                    Error(TLumoError::WrongType);
                }
            }
        }
    }
    if (error_)
        return;
    // Outside a function, return jumps to the script's start exit.
    emit_.Jmp(InFunction() ? ReturnLabel(names_[function_].codeName) : startExit_);
}

void TLumoCompiler::GotoStatement()
{
    Next();
    int32_t entry = token_ == tUserLabel ? Lookup(word_) : -1;
    if (entry < 0) {
        Error(TLumoError::LabelNotFound);
        return;
    }
    // Each switch entered since the label pushed one saved ESI; for example, leaving 2 switches
    // loads ESI from [esp+4], the value saved by the outer one, and drops 8 bytes.
    int32_t leave = switchDepth_ - names_[entry].switchDepth;
    if (leave < 0) {
        Error(TLumoError::LabelNotFound); // a jump into a switch would miss its selector
        return;
    }
    if (leave > 0) {
        // Restore the ESI of the label's level, dropping the selectors pushed since.
        emit_.LoadEsiFromEsp(4 * (leave - 1));
        emit_.AddEsp(static_cast<uint32_t>(4 * leave));
    }
    emit_.Jmp(names_[entry].codeName);
    Next();
}

void TLumoCompiler::UserLabel()
{
    int32_t existing = Lookup(word_);
    if (existing >= 0) {
        Error(names_[existing].kind == kLabel ? TLumoError::LabelAlreadyDefined : TLumoError::LabelIsVariable);
        return;
    }
    TNameEntry e;
    e.name = word_;
    e.kind = kLabel;
    // The code name is the label's text, "@", the function name and "UL!", so the same label in
    // two functions gets two code names.
    std::string codeName(text_);
    codeName += '@';
    if (functionName_ != kNoName)
        codeName += table_.View(functionName_);
    codeName += "UL!";
    e.codeName = image_.Name(codeName);
    // The switch depth is kept for goto to know how many saved ESI values to drop.
    e.switchDepth = switchDepth_;
    image_.DefineLabel(e.codeName);
    Insert(std::move(e));
    Next();
}

void TLumoCompiler::PrintStatement()
{
    Next();
    if (!Expect(tLParen, TLumoError::OpenParenExpected))
        return;
    // Arguments are comma-separated and each is printed by a stub chosen from its kind.
    while (!error_) {
        int32_t entry = token_ == tIdent ? Lookup(word_) : -1;
        if (token_ == tIdent && entry < 0) {
            Error(TLumoError::VariableNotDefined);
            return;
        }
        const bool isVar = entry >= 0 && names_[entry].kind == kVariable;
        const bool isChar = isVar && (names_[entry].type == tcChar || names_[entry].type == tcUChar);
        // Literals and string variables are compiled as string expressions, but a numeric result
        // is still printed as a number.
        if (token_ == tLiteral || (isVar && names_[entry].type == tcString && !names_[entry].pointer)) {
            TValue v = Expression(true);
            if (!error_ && v.kind != VKind::String) {
                CallStub(v.kind == VKind::Float ? stPrintFloat : v.isSigned ? stWriteNumSigned : stWriteNumUnsigned);
            } else {
                CallStub(stPrintString);
            }
        } else if (isChar && names_[entry].pointer) {
            Expression(false);
            CallStub(stPrintPChar);
        } else if (isChar) {
            TValue v = Expression(false);
            CallStub(v.kind == VKind::Int ? stPrintChar : stPrintFloat);
        } else {
            TValue v = Expression(false);
            if (error_)
                return;
            switch (v.kind) {
            case VKind::String: CallStub(stPrintString); break;
            case VKind::Float: CallStub(stPrintFloat); break;
            case VKind::Struct: Error(TLumoError::IllegalStructOperation); return;
            default: CallStub(v.isSigned ? stWriteNumSigned : stWriteNumUnsigned); break;
            }
        }
        if (!Accept(tComma))
            break;
    }
    if (!error_)
        Expect(tRParen, TLumoError::CloseParenExpected);
}

void TLumoCompiler::SizeofFactor()
{
    Next();
    if (!Expect(tLParen, TLumoError::OpenParenExpected))
        return;
    bool star = false, amp = false;
    // Any leading "*" or "&" only sets a flag; "signed" and "unsigned" are skipped.
    while (token_ == tStar || token_ == tAmp) {
        (token_ == tStar ? star : amp) = true;
        Next();
    }
    while (token_ == tUnsigned || token_ == tSigned)
        Next();
    uint32_t size = 0;
    switch (token_) {
    case tIntWord:
    case tVoid:
    case tFloatWord:
    case tString: size = 4; break;
    case tShortint: size = 2; break;
    case tChar:
    case tByte: size = 1; break;
    case tIdent: {
        int32_t type = FindStruct(word_);
        if (type >= 0) {
            size = types_[type].size;
            break;
        }
        int32_t entry = Lookup(word_);
        if (entry < 0 || names_[entry].kind != kVariable) {
            Error(TLumoError::VariableNotDefined);
            return;
        }
        const TNameEntry& e = names_[entry];
        uint32_t count = e.array ? e.arrayLength : 1;
        // With no "*", a pointer scalar is 4 and a pointer array 4 per element; otherwise the
        // element size times the count, so char c[10] gives 10.
        size = e.pointer && !star && !e.array ? 4 : SizeOfType(e.type, e.typeIndex) * count;
        if (e.pointer && e.array && !star)
            size = 4 * count;
        break;
    }
    default: Error(TLumoError::IdentifierExpected); return;
    }
    Next();
    // "&" gives 4 whatever follows.
    if (amp)
        size = 4;
    emit_.MovEaxImm(size);
    Expect(tRParen, TLumoError::CloseParenExpected);
}

void TLumoCompiler::OutputBlockStatement()
{
    Next();
    if (!ParenExpression())
        return;
    // The index left in EAX by the expression is passed to the output-block stub.
    CallStub(stOutputBlock);
}

} // namespace kolvarin::script
