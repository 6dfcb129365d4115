// Expressions: integer, float, string and structure values into EAX.
#include <cstring>

#include "script/lumocompiler.h"
#include "script/lumoscript.h"

namespace kolvarin::script {

namespace {

// Byte, char, short and int count as signed. Any other type code is treated as unsigned by the
// loads and arithmetic below, so a 1- or 2-byte value of such a type is zero-extended.
bool IsSignedType(uint8_t type) { return type == tcByte || type == tcChar || type == tcShort || type == tcInt; }

bool IsComparison(uint8_t token)
{
    // tNe and tBangEq are two spellings of inequality. Both reach Cond::NotEqual through the
    // default branch of CondOf.
    return token == tEq || token == tNe || token == tBangEq || token == tLt || token == tLe || token == tGt ||
           token == tGe;
}

Cond CondOf(uint8_t token)
{
    // Any token not listed maps to NotEqual, including tNe and tBangEq, so callers must only pass
    // tokens accepted by IsComparison.
    switch (token) {
    case tEq: return Cond::Equal;
    case tLt: return Cond::Less;
    case tLe: return Cond::LessEqual;
    case tGt: return Cond::Greater;
    case tGe: return Cond::GreaterEqual;
    default: return Cond::NotEqual;
    }
}

bool IsMultiplicative(uint8_t token)
{
    // Bitwise and, or, xor and both shifts share the precedence of multiplication here, so a + b &
    // c parses as a + (b & c).
    return token == tStar || token == tSlash || token == tPercent || token == tAmp || token == tBar ||
           token == tCaret || token == tShl || token == tShr;
}

// Rounds up to the next multiple of 4 so stack slots stay dword aligned: 5 becomes 8, 8 stays 8
// and 0 stays 0.
uint32_t RoundUp4(uint32_t n) { return (n + 3) & ~3u; }

} // namespace

// Parses a full expression and leaves its value in EAX. A comparison or conditional is handled
// here, while + and - chains come from Additive. STRINGCONTEXT makes quoted literals compile as
// strings instead of packed integer characters.
TValue TLumoCompiler::Expression(bool stringContext)
{
    if (nesting_ >= kMaxNesting) {
        Error(TLumoError::ExpressionError); // nesting this deep is no expression a script needs
        return {};
    }
    // nesting_ counts the recursion depth and is decremented again on the normal exit at the end.
    ++nesting_;
    // Both flags are restored at the end, so a nested expression such as an array index cannot
    // leak its string or float mode into the enclosing one.
    bool saved = stringContext_;
    const bool savedFloat = floatExpression_;
    stringContext_ = stringContext;
    floatExpression_ = false;
    TValue left = Additive();
    if (!error_ && IsComparison(token_)) {
        uint8_t op = token_;
        Next();
        // The left operand is saved on the stack while the right one is computed into EAX.
        emit_.Push(EAX);
        // A string on the left makes a literal on the right a string too, so s == "x" compares
        // strings.
        if (left.kind == VKind::String)
            stringContext_ = true;
        TValue right = Additive();
        if (error_) {
        } else if (left.kind == VKind::String || right.kind == VKind::String) {
            if (left.kind != right.kind) {
                Error(TLumoError::StringExpected);
            } else {
                // Moves the right operand into EBX and pops the left one into EAX, the order
                // StringCompareSet works on after the comparison stub.
                emit_.MovRegReg(EBX, EAX);
                emit_.Pop(EAX);
                MarkStub(stStrCompare);
                emit_.StringCompareSet(CondOf(op));
            }
        } else if (left.kind == VKind::Struct || right.kind == VKind::Struct) {
            Error(TLumoError::IllegalStructOperation);
        } else if (left.kind == VKind::Float || right.kind == VKind::Float) {
            // Integers are converted to float bits first: the right operand directly in EAX, the
            // left one inside its stack slot.
            if (right.kind == VKind::Int)
                emit_.IntToFloat();
            if (left.kind == VKind::Int)
                ConvertPushedLeftToFloat();
            // Equality compares the raw 32-bit patterns with an integer cmp, not with the FPU.
            if (op == tEq || op == tNe || op == tBangEq) {
                emit_.MovRegReg(EBX, EAX);
                emit_.Pop(EAX);
                emit_.CompareSet(CondOf(op));
            } else {
                // The left operand goes to ST0 and the right one is pushed back to [esp], so fcomp
                // tests left against right. For example, 1.5 < 2.0 sets the carry flag through
                // sahf and setb yields 1.
                emit_.Pop(EBX);
                emit_.XchgEaxEbx();
                emit_.EaxToSt0();
                emit_.Push(EBX);
                emit_.FloatCompareSet(CondOf(op));
                emit_.Pop(EBX);
                emit_.Wait();
            }
            floatExpression_ = false; // the result is the integer 0 or 1
        } else {
            emit_.MovRegReg(EBX, EAX);
            emit_.Pop(EAX);
            emit_.CompareSet(CondOf(op));
        }
        // After any comparison EAX holds 0 or 1, and the returned value is reset to a default
        // TValue.
        left = TValue{};
    }
    // Conditional a ? b : c: a zero EAX jumps to the else branch. Both branches must produce the
    // same kind, and the result kind is taken from the first branch.
    if (!error_ && token_ == tQuestion) {
        Next();
        const TName elseLabel = NewLabel(), endLabel = NewLabel();
        emit_.TestEaxJz(elseLabel);
        TValue first = Expression(stringContext_);
        emit_.Jmp(endLabel);
        if (!error_ && Expect(tColon, TLumoError::ColonExpected)) {
            image_.DefineLabel(elseLabel);
            // A string first branch forces string context, so a literal in the second branch also
            // compiles as a string.
            TValue second = Expression(stringContext_ || first.kind == VKind::String);
            if (!error_ && first.kind != second.kind)
                Error(TLumoError::WrongType);
            image_.DefineLabel(endLabel);
        }
        left = first;
    }
    stringContext_ = saved;
    floatExpression_ = savedFloat;
    --nesting_;
    return left;
}

// Parses a chain of + and - left to right. Each step pushes the running value and lets BinaryOp
// combine the stack top (left) with EAX (right).
TValue TLumoCompiler::Additive()
{
    TValue value;
    // A unary sign is compiled as a binary operation with 0 as the left operand: -5 pushes 0,
    // loads 5, then computes 0 - 5 = -5.
    if (token_ == tPlus || token_ == tMinus) {
        bool negative = token_ == tMinus;
        Next();
        emit_.XorReg(EAX); // 0 and 0.0 share one bit pattern
        emit_.Push(EAX);
        TValue first = Term();
        if (error_)
            return first;
        if (first.kind == VKind::String) {
            Error(TLumoError::IllegalStringOperation);
            return first;
        }
        if (first.kind == VKind::Struct) {
            Error(TLumoError::IllegalStructOperation);
            return first;
        }
        // The synthetic left operand is an unsigned Int. When the term is a float, BinaryOp
        // converts the pushed 0 to 0.0.
        value = BinaryOp(negative ? tMinus : tPlus, TValue{VKind::Int, false, -1}, first);
        // Negation forces a signed result, so later multiply, divide and compare use the signed
        // forms.
        if (negative)
            value.isSigned = true;
    } else {
        value = Term();
    }
    while (!error_ && (token_ == tPlus || token_ == tMinus)) {
        uint8_t op = token_;
        Next();
        emit_.Push(EAX);
        bool saved = stringContext_;
        if (value.kind == VKind::String)
            stringContext_ = true;
        TValue right = Term();
        stringContext_ = saved;
        if (error_)
            break;
        value = BinaryOp(op, value, right);
    }
    return value;
}

// Parses factors joined by multiplicative, bitwise and shift operators, left associative, with the
// same push-then-combine pattern as Additive.
TValue TLumoCompiler::Term()
{
    TValue value = Factor();
    while (!error_ && IsMultiplicative(token_)) {
        uint8_t op = token_;
        Next();
        emit_.Push(EAX);
        TValue right = Factor();
        if (error_)
            break;
        value = BinaryOp(op, value, right);
    }
    return value;
}

// Converts the integer in the stack slot below the current right operand to float bits. It pops
// that integer, swaps it into EAX for IntToFloat, swaps back and pushes the result, leaving EAX
// unchanged.
void TLumoCompiler::ConvertPushedLeftToFloat()
{
    emit_.Pop(EBX);
    emit_.XchgEaxEbx();
    emit_.IntToFloat();
    emit_.XchgEaxEbx();
    emit_.Push(EBX);
}

// Expects the left operand on the stack and the right one in EAX, pops the left and leaves the
// result in EAX. Only + is allowed on strings, and both sides must then be strings.
TValue TLumoCompiler::BinaryOp(uint8_t op, TValue left, TValue right)
{
    if (left.kind == VKind::String || right.kind == VKind::String) {
        if (op != tPlus) {
            Error(TLumoError::IllegalStringOperation);
        } else if (left.kind != right.kind) {
            Error(TLumoError::StringExpected);
        } else {
            // The left operand ends in EBX and the right stays in EAX. ECX is saved and zeroed
            // around the concatenation stub, and the new string is parked in an owned temporary.
            emit_.Pop(EBX);
            emit_.Push(ECX);
            emit_.XorReg(ECX);
            CallStub(stStrConcat);
            emit_.Pop(ECX);
            OwnedStringResult();
        }
        return TValue{VKind::String, false, -1};
    }
    if (left.kind == VKind::Struct || right.kind == VKind::Struct) {
        Error(TLumoError::IllegalStructOperation);
        return left;
    }
    // A float on either side makes the operation float. %, the bitwise operators and the shifts
    // are rejected for floats.
    if (left.kind == VKind::Float || right.kind == VKind::Float) {
        if (right.kind == VKind::Int)
            emit_.IntToFloat();
        if (left.kind == VKind::Int)
            ConvertPushedLeftToFloat();
        switch (op) {
        case tPlus: emit_.FloatBinary(FloatOp::Add); break;
        case tMinus: emit_.FloatBinary(FloatOp::Sub); break;
        case tStar: emit_.FloatBinary(FloatOp::Mul); break;
        case tSlash: emit_.FloatBinary(FloatOp::Div); break;
        default: Error(TLumoError::InvalidFloatOperation); break;
        }
        return TValue{VKind::Float, true, -1};
    }
    // Either operand being signed selects imul, cdq and idiv. Positive integer literals are
    // unsigned, so 7 / 2 with two literals uses div.
    bool isSigned = left.isSigned || right.isSigned;
    switch (op) {
    // Addition and multiplication are commutative, so the left operand can be popped straight into
    // EBX.
    case tPlus:
        emit_.Pop(EBX);
        emit_.Arith(ArithOp::Add);
        break;
    case tStar:
        emit_.Pop(EBX);
        emit_.Multiply(isSigned);
        break;
    default:
        // Non-commutative operators need the left operand in EAX and the right in EBX: for 7 - 2,
        // EBX becomes 2, EAX 7, and sub leaves 5. Divide and remainder also overwrite EDX, and a
        // right shift is always the logical shr.
        emit_.MovRegReg(EBX, EAX);
        emit_.Pop(EAX);
        switch (op) {
        case tMinus: emit_.Arith(ArithOp::Sub); break;
        case tSlash: emit_.Divide(isSigned); break;
        case tPercent: emit_.Remainder(isSigned); break;
        case tAmp: emit_.Arith(ArithOp::And); break;
        case tBar: emit_.Arith(ArithOp::Or); break;
        case tCaret: emit_.Arith(ArithOp::Xor); break;
        case tShl: emit_.ShiftLeft(); break;
        case tShr: emit_.ShiftRight(); break;
        default: break;
        }
    }
    return TValue{VKind::Int, isSigned, -1};
}

// Once a float factor has been seen in the current expression, each later integer factor is
// converted to float bits at once. Integers seen before that are converted by BinaryOp instead.
TValue TLumoCompiler::Factor()
{
    TValue v = PlainFactor();
    if (error_)
        return v;
    if (v.kind == VKind::Float) {
        floatExpression_ = true;
    } else if (v.kind == VKind::Int && floatExpression_) {
        emit_.IntToFloat();
        v = TValue{VKind::Float, true, -1};
    }
    return v;
}

TValue TLumoCompiler::PlainFactor()
{
    switch (token_) {
    // Prefix ++ and --: the variable is changed in memory and then reloaded, so the expression
    // yields the new value.
    case tInc:
    case tDec: {
        bool increment = token_ == tInc;
        Next();
        TDesignator d;
        if (!PrefixedVariable(d))
            return {};
        if (d.charValue || d.isArray || (!d.pointer && (d.type == tcString || d.type == tcStruct))) {
            Error(d.type == tcString ? TLumoError::IllegalStringOperation : TLumoError::IllegalStructOperation);
            return {};
        }
        // A float is stepped through the FPU by adding or subtracting 1.0. Other types use inc or
        // dec of the type's size, with 4 bytes for any pointer.
        if (d.type == tcFloat && !d.pointer) {
            emit_.LoadFromEbx(4, false, d.disp);
            emit_.FloatStep(increment);
            emit_.StoreToEbx(4, d.disp);
        } else {
            emit_.IncDecAtEbx(d.pointer ? 4 : static_cast<int>(SizeOfType(d.type, -1)), increment, d.disp);
        }
        return LoadDesignator(d);
    }
    // Dereference accepts only a plain pointer variable. The pending displacement is folded into
    // EBX before the pointer is loaded through it.
    case tStar: {
        Next();
        TDesignator d;
        if (!PrefixedVariable(d))
            return {};
        if (!d.pointer || d.isArray) {
            Error(TLumoError::WrongType);
            return {};
        }
        FlushDisp(d);
        emit_.MovEbxDerefEbx();
        d.pointer = false;
        return LoadDesignator(d);
    }
    case tAmp: {
        Next();
        // &name of a function loads the absolute address of its code, resolved later by a fixup.
        if (token_ == tFunction) {
            int32_t fn = Lookup(word_);
            emit_.MovEaxAddress(names_[fn].codeName, 0);
            Next();
            return {};
        }
        TDesignator d;
        if (!PrefixedVariable(d))
            return {};
        // A string character is a call result, not a memory location, so it has no address.
        if (d.charValue) {
            Error(TLumoError::IllegalStringOperation);
            return {};
        }
        FlushDisp(d);
        // The variable's address, with its displacement folded in, becomes the value.
        emit_.MovRegReg(EAX, EBX);
        return {};
    }
    case tBang:
    case tTilde: {
        bool logical = token_ == tBang;
        Next();
        // Nesting is counted here too, because a run such as !!!!x recurses through PlainFactor
        // without passing through Expression.
        if (++nesting_ > kMaxNesting) {
            Error(TLumoError::ExpressionError);
            return {};
        }
        TValue v = PlainFactor();
        --nesting_;
        if (error_)
            return v;
        if (v.kind != VKind::Int) {
            Error(TLumoError::WrongType);
            return v;
        }
        if (!logical) {
            emit_.BitNot();
            // ~ yields a signed Int, while ! yields 1 for a zero operand and 0 otherwise.
            return TValue{VKind::Int, true, -1};
        }
        const TName zero = NewLabel(), end = NewLabel();
        emit_.LogicalNot(zero, end);
        return {};
    }
    case tSizeof: SizeofFactor(); return {};
    case tLParen: {
        Next();
        TValue v = Expression(stringContext_);
        if (!error_)
            Expect(tRParen, TLumoError::CloseParenExpected);
        return v;
    }
    case tInt: {
        emit_.MovEaxImm(static_cast<uint32_t>(number_));
        bool negative = number_ < 0;
        Next();
        // An integer literal is signed only if it is negative, and number_ is emitted as its
        // 32-bit pattern.
        return TValue{VKind::Int, negative, -1};
    }
    case tFloat: {
        uint32_t bits;
        // The float literal travels as its 32-bit pattern in EAX, like every float value here.
        std::memcpy(&bits, &float_, 4);
        emit_.MovEaxImm(bits);
        Next();
        return TValue{VKind::Float, true, -1};
    }
    case tConstant:
    case tEnumValue: {
        int32_t entry = Lookup(word_);
        if (entry < 0) {
            Error(TLumoError::VariableNotDefined);
            return {};
        }
        // Constants and enumeration values are always signed integers.
        emit_.MovEaxImm(static_cast<uint32_t>(names_[entry].value));
        Next();
        return TValue{VKind::Int, true, -1};
    }
    case tLiteral: {
        if (stringContext_)
            return StringLiteral();
        // Outside string context a quoted literal packs up to its first four characters into an
        // integer, first character lowest: "AB" becomes 0x4241. Characters past the fourth are
        // ignored.
        uint32_t value = 0;
        for (size_t i = 0; i < literal_.size() && i < 4; ++i)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(literal_[i])) << (8 * i);
        emit_.MovEaxImm(value);
        Next();
        return {};
    }
    case tIdent: return NameFactor();
    case tFunction: {
        int32_t fn = Lookup(word_);
        Next();
        return Call(fn);
    }
    default: Error(TLumoError::ExpressionError); return {};
    }
}

// Parses a variable with its suffixes, leaving its address in EBX plus d.disp. A name that is not
// a variable, or that ends in a method call, is rejected.
bool TLumoCompiler::PrefixedVariable(TDesignator& d)
{
    bool viaThis = false;
    int32_t entry = token_ == tIdent ? LookupName(word_, viaThis) : -1;
    if (entry < 0 || names_[entry].kind != kVariable) {
        Error(TLumoError::VariableNotDefined);
        return false;
    }
    Next();
    if (!Designator(entry, d, viaThis))
        return false;
    if (d.called) {
        Error(TLumoError::WrongType);
        return false;
    }
    return true;
}

// Loads a named value. A non-variable name is allowed only when it resolves through this, where it
// may be a method of the current structure.
TValue TLumoCompiler::NameFactor()
{
    bool viaThis;
    int32_t entry = LookupName(word_, viaThis);
    if (entry < 0 || (names_[entry].kind != kVariable && !viaThis)) {
        Error(TLumoError::VariableNotDefined);
        return {};
    }
    Next();
    TDesignator d;
    if (!Designator(entry, d, viaThis))
        return {};
    // A string character in string context is passed to the stStrCharConvert stub, and its result
    // is kept by an owned temporary as a String value.
    if (d.charValue && stringContext_) {
        CallStub(stStrCharConvert);
        OwnedStringResult();
        return TValue{VKind::String, false, -1};
    }
    return LoadDesignator(d);
}

// Puts the address of a variable into EBX. Locals lie below EBP, parameters and hidden parameters
// above it, and anything else is addressed absolutely through its code name.
void TLumoCompiler::VariableAddress(const TNameEntry& e)
{
    switch (e.storage) {
    case sLocal: emit_.LeaEbp(EBX, -e.offset); break;
    case sParam:
    case sHidden: emit_.LeaEbp(EBX, e.offset); break;
    default: emit_.MovEbxAddress(e.codeName, 0); break;
    }
}

// Folds the pending displacement into EBX with an add, emitting nothing for zero. This is needed
// before EBX is dereferenced or copied, since only loads and stores take the displacement
// directly.
void TLumoCompiler::FlushDisp(TDesignator& d)
{
    if (d.disp)
        emit_.AddEbxImm(d.disp);
    d.disp = 0;
}

// Stores the object address in EBX in a temporary and calls METHOD on it.
TValue TLumoCompiler::MethodCall(int32_t method)
{
    // EBX is copied to EAX first because VariableAddress overwrites EBX with the temporary's
    // address. The stored object address later feeds the hidden this argument.
    int32_t object = Temporary(tcStruct, names_[method].owningStruct, "obj", true);
    emit_.MovRegReg(EAX, EBX);
    VariableAddress(names_[object]);
    emit_.StoreToEbx(4, 0);
    return Call(method, object);
}

// Resolves a variable and its [index], .field and ->field suffixes. EBX holds a base address and
// d.disp a constant offset still to be added, so a.b.c with member offsets 8 and 4 becomes a
// single access at [ebx+12].
bool TLumoCompiler::Designator(int32_t entry, TDesignator& d, bool viaThis)
{
    d = TDesignator{};
    if (viaThis) {
        // A member of the method's own structure, reached through "this".
        VariableAddress(names_[Lookup(thisName_)]);
        // The this variable holds a pointer, so it is loaded to reach the structure itself.
        emit_.MovEbxDerefEbx();
        if (names_[entry].kind == kFunction) {
            d.result = MethodCall(entry);
            d.called = true;
            return !error_;
        }
        d.disp = static_cast<int32_t>(names_[entry].memberOffset);
    } else {
        VariableAddress(names_[entry]);
    }
    const TNameEntry& e = names_[entry];
    d.type = e.type;
    d.typeIndex = e.typeIndex;
    d.pointer = e.pointer;
    d.isArray = e.array;
    while (!error_) {
        if (token_ == tLBracket) {
            Next();
            uint32_t elementSize;
            // Array elements are 4 bytes for arrays of pointers. Indexing a plain pointer first
            // loads it and then indexes the pointee.
            if (d.isArray) {
                elementSize = d.pointer ? 4 : SizeOfType(d.type, d.typeIndex);
            } else if (d.pointer) {
                FlushDisp(d);
                emit_.MovEbxDerefEbx();
                d.pointer = false;
                elementSize = SizeOfType(d.type, d.typeIndex);
            } else if (d.type == tcString) {
                FlushDisp(d);
                emit_.LoadFromEbx(4, false, 0);
                emit_.Push(EAX);
                TValue index = Expression(false);
                if (!error_ && index.kind != VKind::Int)
                    Error(TLumoError::WrongType);
                emit_.MovRegReg(EBX, EAX);
                emit_.Pop(EAX);
                emit_.Push(EAX);
                emit_.Push(EBX);
                emit_.CallNative(charAtName_);
                if (!error_)
                    Expect(tRBracket, TLumoError::CloseBracketExpected);
                d.charValue = true;
                return !error_;
            } else {
                Error(TLumoError::NotAnArray);
                return false;
            }
            // EAX, EBX and ECX are saved because the index expression overwrites them, and they
            // are restored in reverse order. The index in EAX is then scaled and added to EBX; for
            // example, index 3 with 4-byte elements adds 12.
            FlushDisp(d);
            emit_.Push(EAX);
            emit_.Push(EBX);
            emit_.Push(ECX);
            TValue index = Expression(false);
            if (!error_ && index.kind != VKind::Int)
                Error(TLumoError::WrongType);
            emit_.Pop(ECX);
            emit_.Pop(EBX);
            emit_.MulEaxConst(static_cast<int32_t>(elementSize));
            emit_.AddEbxEax();
            emit_.Pop(EAX);
            if (!error_)
                Expect(tRBracket, TLumoError::CloseBracketExpected);
            // One index consumes the array level, so a second [ ] applies to the element type.
            d.isArray = false;
        } else if (token_ == tDot || token_ == tArrow) {
            bool arrow = token_ == tArrow;
            // A dot needs a structure value and -> a pointer to one. Arrays of structures must be
            // indexed first.
            if (d.type != tcStruct || d.isArray || d.pointer != arrow) {
                Error(TLumoError::NoStruct);
                return false;
            }
            Next();
            int32_t member = LookupMember(d.typeIndex, word_);
            if (member < 0) {
                Error(TLumoError::VariableNotDefined);
                return false;
            }
            if (arrow) {
                FlushDisp(d);
                emit_.MovEbxDerefEbx();
            }
            // A method member is called at once with EBX as the object address, and the call
            // result replaces the designator.
            if (names_[member].kind == kFunction) {
                FlushDisp(d);
                Next();
                d.result = MethodCall(member);
                d.called = true;
                return !error_;
            }
            const TNameEntry& m = names_[member];
            // Field offsets accumulate in disp without emitting code.
            d.disp += static_cast<int32_t>(m.memberOffset);
            d.type = m.type;
            d.typeIndex = m.typeIndex;
            d.pointer = m.pointer;
            d.isArray = m.array;
            Next();
        } else {
            break;
        }
    }
    return !error_;
}

// Turns a resolved designator into a value in EAX. Call results and string characters are already
// there, while arrays and by-value structures yield their address. Everything else is loaded, with
// signed 1- and 2-byte types sign-extended.
TValue TLumoCompiler::LoadDesignator(const TDesignator& dc)
{
    TDesignator d = dc;
    if (d.called)
        return d.result;
    if (d.charValue)
        return {};
    if (d.isArray) {
        FlushDisp(d);
        emit_.MovRegReg(EAX, EBX);
        return {};
    }
    if (d.type == tcStruct && !d.pointer) {
        FlushDisp(d);
        emit_.MovRegReg(EAX, EBX);
        return TValue{VKind::Struct, false, d.typeIndex};
    }
    // Pointers always load four bytes without sign extension, and their value is the default
    // TValue.
    int size = d.pointer ? 4 : static_cast<int>(SizeOfType(d.type, -1));
    bool isSigned = !d.pointer && IsSignedType(d.type);
    emit_.LoadFromEbx(size, isSigned, d.disp);
    if (d.pointer)
        return {};
    if (d.type == tcFloat)
        return TValue{VKind::Float, true, -1};
    if (d.type == tcString)
        return TValue{VKind::String, false, -1};
    return TValue{VKind::Int, isSigned, -1};
}

// Stores the string in EAX into the string temporary TEMP. The value the temporary held before is
// passed to the string-decrease call first, and EAX is saved around that call.
void TLumoCompiler::StoreOwnedString(int32_t temp)
{
    emit_.Push(EAX);
    VariableAddress(names_[temp]);
    emit_.LoadFromEbx(4, false, 0);
    emit_.StringDown();
    emit_.Pop(EAX);
    emit_.StoreToEbx(4, 0);
}

void TLumoCompiler::OwnedStringResult() { StoreOwnedString(Temporary(tcString, -1, "0")); }

TValue TLumoCompiler::StringLiteral()
{
    // An empty literal becomes 0, and no data is emitted for it.
    if (literal_.empty()) {
        emit_.XorReg(EAX);
    } else {
        // A constant string block (count -1) inline in the code, jumped over.
        const TName text = NewLabel(), skip = NewLabel();
        // The block sits in the code stream and is jumped over: a dword -1, a dword length, the
        // characters and a NUL. EAX points at the first character, past the header; for "hi" the
        // length dword is 2.
        emit_.Jmp(skip);
        image_.DWord(0xFFFFFFFFu);
        image_.DWord(static_cast<uint32_t>(literal_.size()));
        image_.DefineLabel(text);
        for (char c : literal_)
            image_.Byte(static_cast<uint8_t>(c));
        image_.Byte(0);
        image_.DefineLabel(skip);
        emit_.MovEaxAddress(text, 0);
    }
    Next();
    return TValue{VKind::String, false, -1};
}

// Parses a value that must be a structure of type TYPEINDEX. Only names and function calls can
// produce one, and other starting tokens are rejected with an error chosen by token kind.
TValue TLumoCompiler::StructExpression(int32_t typeIndex)
{
    TValue v;
    switch (token_) {
    case tIdent: v = NameFactor(); break;
    case tFunction: {
        int32_t fn = Lookup(word_);
        Next();
        v = Call(fn);
        break;
    }
    case tInt:
    case tFloat:
    case tConstant:
    case tEnumValue: Error(TLumoError::StructExpected); return v;
    case tAmp:
    case tBang:
    case tLParen:
    case tLiteral: Error(TLumoError::IllegalStructOperation); return v;
    default: Error(TLumoError::ExpressionError); return v;
    }
    if (error_)
        return v;
    if (v.kind != VKind::Struct) {
        Error(TLumoError::StructExpected);
    } else if (v.typeIndex != typeIndex) {
        Error(TLumoError::WrongType);
    }
    return v;
}

void TLumoCompiler::PlaceArgument(const TCallSite& site, int32_t param)
{
    // For stdcall, Call has already reserved the space, and the parameter's offset less 8 gives
    // its slot above ESP. Otherwise arguments are pushed in source order.
    if (site.stdcall) {
        emit_.StoreToEsp(4, names_[param].offset - 8);
    } else {
        emit_.Push(EAX);
    }
}

bool TLumoCompiler::Argument(TCallSite& site, int32_t param, size_t index)
{
    const uint8_t type = names_[param].type;
    const bool pointer = names_[param].pointer;
    const int32_t typeIndex = names_[param].typeIndex;
    // An empty argument, as in f(,2), passes 0.
    if (token_ == tComma || token_ == tRParen) {
        emit_.XorReg(EAX); // an empty argument passes 0
    } else if (type == tcString && !pointer) {
        TValue v = Expression(true);
        if (error_)
            return false;
        if (v.kind != VKind::String) {
            Error(TLumoError::StringExpected);
            return false;
        }
        // A script function's parameter owns this count; a native borrows the
        // string, and the count is dropped after the call.
        emit_.StringUp();
        // The temporary records the raised count so that CallAndResult can decrease it after the
        // call.
        if (site.borrows) {
            int32_t temp = Temporary(tcString, -1, std::to_string(index));
            site.argTemps.push_back(temp);
            VariableAddress(names_[temp]);
            emit_.StoreToEbx(4, 0);
        }
    } else if (type == tcStruct && !pointer) {
        StructExpression(typeIndex);
        if (error_)
            return false;
        if (site.stdcall) {
            Error(TLumoError::WrongType);
            return false;
        }
        // The structure is copied by value onto the stack, rounded up to whole dwords: a 6-byte
        // structure reserves 8 bytes and copies 6.
        emit_.MovRegReg(EBX, EAX);
        uint32_t size = SizeOfType(tcStruct, typeIndex);
        emit_.BlockCopyToStack(size, RoundUp4(size));
        // For a script callee the copy is its own, so RefOp::Count is applied to the copy at ESP.
        if (!site.borrows && NeedsRelease(tcStruct, typeIndex, false)) {
            emit_.MovRegReg(EBX, ESP);
            EmitRelease(tcStruct, typeIndex, false, 0, RefOp::Count);
        }
        // Returning here skips PlaceArgument, which would push EAX a second time.
        return true; // already on the stack
    } else {
        TValue v = Expression(false);
        if (error_)
            return false;
        // A float parameter accepts an integer, which is converted to float bits. A float passed
        // to any other non-pointer parameter is rejected.
        if (type == tcFloat && !pointer) {
            if (v.kind == VKind::Int)
                emit_.IntToFloat();
            else if (v.kind != VKind::Float)
                Error(TLumoError::WrongType);
        } else if (v.kind == VKind::Float && !pointer) {
            Error(TLumoError::WrongType);
        }
        if (error_)
            return false;
    }
    PlaceArgument(site, param);
    return true;
}

// Passes the hidden parameters after the declared ones. this receives the object address stored in
// the OBJECT temporary. The other hidden parameter receives the address of a structure-result
// temporary, whose previous contents are released and cleared first.
void TLumoCompiler::HiddenArguments(TCallSite& site, int32_t object)
{
    for (int32_t p : names_[site.fn].params) {
        if (names_[p].storage != sHidden)
            continue;
        if (names_[p].name == thisName_) {
            VariableAddress(names_[object]);
            emit_.LoadFromEbx(4, false, 0);
        } else {
            // "?FR!": a temporary receives the structure result.
            site.resultTemp = Temporary(tcStruct, names_[p].typeIndex, "fr");
            VariableAddress(names_[site.resultTemp]);
            EmitRelease(tcStruct, names_[p].typeIndex, false, 0, RefOp::ReleaseAndClear);
            emit_.MovRegReg(EAX, EBX);
        }
        PlaceArgument(site, p);
    }
}

// Compiles a call to FN after its name; OBJECT is the temporary holding the object for a method
// call. Arguments are counted only against parameters with sParam storage.
TValue TLumoCompiler::Call(int32_t fn, int32_t object)
{
    if (fn < 0) {
        Error(TLumoError::VariableNotDefined);
        return {};
    }
    if (!Expect(tLParen, TLumoError::OpenParenExpected))
        return {};
    TCallSite site;
    site.fn = fn;
    site.stdcall = names_[fn].isStdcall;
    site.borrows = names_[fn].isNative || names_[fn].isImport;
    std::vector<int32_t> declared;
    for (int32_t p : names_[fn].params)
        if (names_[p].storage == sParam)
            declared.push_back(p);
    // The whole stdcall argument block is reserved before any argument is evaluated, so
    // PlaceArgument can store into fixed slots.
    if (site.stdcall && names_[fn].paramSize)
        emit_.SubEsp(names_[fn].paramSize);
    size_t count = 0;
    if (token_ != tRParen) {
        while (!error_) {
            // Too many arguments fail at the first extra one, and too few fail after the closing
            // parenthesis.
            if (count >= declared.size()) {
                Error(TLumoError::ArgumentCount);
                return {};
            }
            if (!Argument(site, declared[count], count))
                return {};
            ++count;
            if (Accept(tComma))
                continue;
            if (token_ != tRParen)
                Error(TLumoError::ArgumentList);
            break;
        }
    }
    if (error_)
        return {};
    if (count != declared.size()) {
        Error(TLumoError::ArgumentCount);
        return {};
    }
    Expect(tRParen, TLumoError::CloseParenExpected);
    HiddenArguments(site, object);
    return CallAndResult(site);
}

// Emits the call according to whether the function is native, imported or script code, then turns
// the raw return into a typed value in EAX.
TValue TLumoCompiler::CallAndResult(const TCallSite& site)
{
    const TNameEntry& f = names_[site.fn];
    if (f.isNative) {
        emit_.CallNative(f.name);
    } else if (f.isImport) {
        emit_.CallImport(f.name);
    } else {
        emit_.CallLabel(f.codeName);
    }
    const uint8_t type = f.type;
    const bool pointer = f.pointer;
    const int32_t typeIndex = f.typeIndex;
    // A float result returned in ST0 is moved into EAX as bits.
    if (type == tcFloat && !pointer)
        emit_.St0ToEax();
    // After the call each borrowed string argument is passed to the string-decrease call. EAX is
    // pushed and popped around this so the call's own result survives.
    if (!site.argTemps.empty()) {
        emit_.Push(EAX);
        for (int32_t temp : site.argTemps) {
            VariableAddress(names_[temp]);
            emit_.LoadFromEbx(4, false, 0);
            emit_.StringDown();
            emit_.StoreToEbx(4, 0);
        }
        emit_.Pop(EAX);
    }
    if (pointer)
        return {};
    switch (type) {
    case tcFloat: return TValue{VKind::Float, true, -1};
    // A returned string is parked in an owned temporary.
    case tcString: OwnedStringResult(); return TValue{VKind::String, false, -1};
    case tcStruct: {
        int32_t result = site.resultTemp;
        // Without a hidden result temporary, the structure came back in EAX and is stored into a
        // new temporary of its size. Either way, EAX ends up holding the temporary's address.
        if (result < 0) {
            // A structure of 1, 2 or 4 bytes came back in EAX.
            result = Temporary(tcStruct, typeIndex, "fr");
            VariableAddress(names_[result]);
            emit_.StoreToEbx(static_cast<int>(SizeOfType(tcStruct, typeIndex)), 0);
        } else {
            VariableAddress(names_[result]);
        }
        emit_.MovRegReg(EAX, EBX);
        return TValue{VKind::Struct, false, typeIndex};
    }
    // Other types return an Int that is signed per IsSignedType.
    default: return TValue{VKind::Int, IsSignedType(type), -1};
    }
}

} // namespace kolvarin::script
