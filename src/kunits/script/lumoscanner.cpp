// The scanner: cuts the source into tokens one character at a time.
#include "script/lumocompiler.h"

#include <algorithm>
#include <array>

#include "base/hexdigit.h"
#include "script/lumoscript.h"

namespace kolvarin::script {

namespace {

// Only tab, LF, CR and space. Other control bytes reach Next, which returns them as tOther.
bool IsBlank(char c) { return c == 9 || c == 10 || c == 13 || c == 32; }
constexpr bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Built at compile time for ScanWord's inner loop: letters, digits and "_".
constexpr auto kWordChars = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = IsLetter(static_cast<char>(c)) || IsDigit(static_cast<char>(c));
    return t;
}();
// Hex letters and x are accepted in any number. ScanNumber ignores the letters in base 10, so
// "12ab" is one token with the value 12.
bool IsNumberChar(char c)
{
    return IsDigit(c) || c == '.' || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == 'x' || c == 'X';
}

// Anything but a digit counts as 0.
int HexDigit(char c) { return std::max(HexDigitValue(c), 0); }

// The tokens of one character; tOther for the rest.
constexpr auto kSingles = [] {
    std::array<uint8_t, 256> t{};
    t.fill(tOther);
    t['('] = tLParen, t[')'] = tRParen, t['*'] = tStar, t['%'] = tPercent, t[','] = tComma;
    t[';'] = tSemicolon, t['?'] = tQuestion, t['{'] = tLBrace, t['}'] = tRBrace, t['['] = tLBracket;
    t[']'] = tRBracket, t['^'] = tCaret, t['~'] = tTilde, t['.'] = tDot;
    return t;
}();

} // namespace

// char_ holds the current character and pos_ the index of the next one. When the input runs out on
// a blank, end_ is set and char_ becomes a blank.
void TLumoCompiler::SkipBlanks()
{
    // ReadChar over blanks, in locals. Called on a blank.
    const char* text = source_.data();
    const size_t size = source_.size();
    size_t pos = pos_;
    char c = char_;
    while (IsBlank(c)) {
        if (pos >= size) {
            pos_ = pos;
            end_ = true;
            char_ = ' ';
            return;
        }
        c = text[pos++];
    }
    pos_ = pos;
    char_ = c;
}

void TLumoCompiler::Error(TLumoError code)
{
    if (error_)
        return; // the first error stops the compilation; later ones are its echoes
    error_ = true;
    // The position of the character last read, counted here from the text
    // read so far (the scanner counts nothing, as an error is rare): lines
    // by line feeds, columns by the visible characters since the last one.
    // At the end of the input it is that of the last visible character, not
    // a line past the source.
    int32_t line = 0, column = 0, textLine = 0, textColumn = 0;
    // Counts up to pos_, so the current character is included.
    for (size_t i = 0; i < pos_; ++i) {
        const auto c = static_cast<unsigned char>(source_[i]);
        if (c == '\n') {
            ++line;
            column = 0;
        } else if (c >= 33) {
            ++column;
            textLine = line;
            textColumn = column;
        }
    }
    if (end_)
        engine_.Error(code, textLine, textColumn);
    else
        engine_.Error(code, line, column);
}

bool TLumoCompiler::Accept(uint8_t token)
{
    if (token_ != token)
        return false;
    Next();
    return true;
}

bool TLumoCompiler::Expect(uint8_t token, TLumoError errorCode)
{
    if (Accept(token))
        return true;
    Error(errorCode);
    return false;
}

void TLumoCompiler::Next()
{
    for (;;) {
        // The loop repeats only after a comment; every other path sets token_ and returns.
        if (!end_ && IsBlank(char_))
            SkipBlanks();
        word_ = kNoName;
        if (end_) {
            text_ = " ";
            token_ = tOther;
            return;
        }
        // pos_ is one past the current character, so this is the one character under the scanner.
        text_ = std::string_view(source_.data() + pos_ - 1, 1);
        unsigned char u = static_cast<unsigned char>(char_);
        // Byte 26 reports UnexpectedEnd and is not consumed.
        if (u == 26) {
            token_ = tOther;
            Error(TLumoError::UnexpectedEnd);
            return;
        }
        if (u < 26 || u > 126) {
            token_ = tOther;
            return;
        }
        if (IsLetter(char_))
            return ScanWord();
        if (IsDigit(char_))
            return ScanNumber();
        if (char_ == '"' || char_ == '\'')
            return ScanLiteral();
        char c = char_;
        if (c == '/') {
            ReadChar();
            if (!end_ && char_ == '*') {
                ReadChar();
                char previous = 0;
                while (!end_ && !(previous == '*' && char_ == '/')) {
                    previous = char_;
                    ReadChar();
                }
                // Consumes the "/" that closed the comment.
                ReadChar();
                continue;
            }
            if (!end_ && char_ == '/') {
                // The LF is left for the blank skipping at the top of the loop.
                while (!end_ && char_ != '\n')
                    ReadChar();
                continue;
            }
            token_ = tSlash;
            return;
        }
        auto pair = [this](char second, uint8_t both, uint8_t single) {
            ReadChar();
            if (!end_ && char_ == second) {
                ReadChar();
                token_ = both;
                return true;
            }
            token_ = single;
            return false;
        };
        switch (c) {
        case '+': pair('+', tInc, tPlus); return;
        case '-':
            if (!pair('-', tDec, tMinus) && !end_ && char_ == '>') {
                ReadChar();
                token_ = tArrow;
            }
            return;
        // "&&" and "&" give the same token, and so do "||" and "|".
        case '&': pair('&', tAmp, tAmp); return;
        case '|': pair('|', tBar, tBar); return;
        case '!': pair('=', tBangEq, tBang); return;
        case '=': pair('=', tEq, tAssign); return;
        case ':': pair(':', tScope, tColon); return;
        case '<':
            ReadChar();
            if (!end_ && (char_ == '=' || char_ == '>' || char_ == '<')) {
                // "<>" gives tNe and "<<" gives tShl.
                token_ = char_ == '=' ? tLe : char_ == '>' ? tNe : tShl;
                ReadChar();
            } else {
                token_ = tLt;
            }
            return;
        case '>':
            ReadChar();
            if (!end_ && (char_ == '=' || char_ == '>')) {
                token_ = char_ == '=' ? tGe : tShr;
                ReadChar();
            } else {
                token_ = tGt;
            }
            return;
        default: break;
        }
        if (const uint8_t token = kSingles[static_cast<unsigned char>(c)]; token != tOther) {
            token_ = token;
            ReadChar();
            return;
        }
        token_ = tOther; // not consumed: every parser context rejects it
        return;
    }
}

// The current letter sits at pos_ - 1, so the word starts there.
void TLumoCompiler::ScanWord()
{
    // The word is taken in one go, then the character after it read as usual.
    const char* text = source_.data();
    const size_t size = source_.size();
    const size_t start = pos_ - 1;
    size_t end = pos_;
    while (end < size && kWordChars[static_cast<unsigned char>(text[end])])
        ++end;
    text_ = std::string_view(text + start, end - start);
    pos_ = end;
    ReadChar();
    word_ = table_.InternWord(text_);
    token_ = TokenOf(word_);
    // A name directly followed by ":" defines a label (a second definition of a
    // label is reported by the label statement).
    if ((token_ == tIdent || token_ == tUserLabel) && !end_ && char_ == ':' &&
        (pos_ >= source_.size() || source_[pos_] != ':') && FindStruct(word_) < 0) {
        ReadChar();
        token_ = tLabelDef;
    }
}

void TLumoCompiler::ScanNumber()
{
    uint64_t value = 0;
    uint64_t base = 10;
    bool isFloat = false;
    float fraction = 0, divisor = 10.0f;
    while (!end_ && IsNumberChar(char_)) {
        char c = char_;
        // An x anywhere switches to base 16: "0x1F" gives 0, then 1 and F, for 31.
        if (c == 'x' || c == 'X') {
            base = 16;
        } else if (c == '.') {
            if (base == 16) {
                Error(TLumoError::HexadecimalFloat);
            } else {
                isFloat = true;
            }
        } else {
            // Digits after the dot add tenths, hundredths and so on: "3.25" gives 3 + 0.2 + 0.05.
            // A second dot changes nothing, so "1.2.3" gives 1.23.
            if (isFloat) {
                if (IsDigit(c)) {
                    fraction += static_cast<float>(c - '0') / divisor;
                    divisor *= 10.0f;
                }
            } else if (base == 16) {
                value = value * 16 + static_cast<uint64_t>(HexDigit(c));
            } else if (IsDigit(c)) {
                value = value * 10 + static_cast<uint64_t>(c - '0');
            }
        }
        ReadChar();
    }
    // number_ holds the integer part for float tokens too.
    number_ = static_cast<int64_t>(value);
    float_ = static_cast<float>(value) + fraction;
    token_ = isFloat ? tFloat : tInt;
}

void TLumoCompiler::ScanLiteral()
{
    literal_.clear();
    char quote = char_;
    ReadChar();
    while (!end_ && char_ != quote) {
        char c = char_;
        if (c == '\\') {
            ReadChar();
            if (end_)
                break;
            switch (char_) {
            case 'r': c = 13; break;
            case 'n': c = 10; break;
            case 'B': c = 7; break;
            case 'u': c = 8; break;
            case 't': c = 9; break;
            case '0': c = 0; break;
            case 'x': {
                int value = 0;
                // \x always consumes exactly the next two characters, each non-hex-digit counting
                // as 0: "\x41" gives 4 * 16 + 1 = 65.
                for (int i = 0; i < 2; ++i) {
                    ReadChar();
                    value = value * 16 + (end_ ? 0 : HexDigit(char_));
                }
                c = static_cast<char>(value);
                break;
            }
            default: c = char_; break;
            }
        }
        literal_.push_back(c);
        ReadChar();
    }
    // Consumes the closing quote. An unterminated literal runs to the end of the input.
    if (!end_)
        ReadChar();
    token_ = tLiteral;
}

void TLumoCompiler::SkipAsm()
{
    // The character right after "{" is never the closing brace.
    if (token_ != tLBrace)
        return;
    ReadChar();
    // Raw text is skipped without making tokens, with no nesting: the first "}" ends it.
    while (!end_ && char_ != '}')
        ReadChar();
    // Consumes the "}" and then reads the token after the block.
    ReadChar();
    Next();
}

} // namespace kolvarin::script
