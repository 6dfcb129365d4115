/*
 * Parses a byte buffer into the TLumoXML tree by recursive descent. parseContent loops over text
 * and "<" constructs, hands them to parseProcess, the script case, parseDeclaration or parseTag,
 * and parseTag recurses into each open tag up to kMaxDepth. Parameters are only checked during the
 * parse; their raw span params_..paramsEnd_ is copied behind the tag in its slab block. Later
 * packed::DecodeValue runs this same parser over one value's bytes to decode it. The first fault
 * records status and offset through fail, and false returns up the stack; TLumoXML::Parse then
 * empties the root.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <typeinfo>

#include "base/hexdigit.h"
#include "core/text/kstrings.h"
#include "core/xml/lumoxml.h"
#include "core/xml/lumoxml_p.h"
#include "core/xml/lumoxmlentities.h"

namespace kolvarin {

namespace {

// Bit flags, so one byte can belong to several classes.
enum : uint8_t { kSpace = 1, kNameStart = 2, kNameChar = 4, kAlnum = 8, kTextStop = 16 };

constexpr std::array<uint8_t, 256> makeClasses()
{
    std::array<uint8_t, 256> t{};
    // White space also ends a plain text run, as do "<" and "&".
    t['\t'] = t['\n'] = t['\r'] = t[' '] = kSpace | kTextStop;
    t['<'] = t['&'] = kTextStop;
    for (int c = 0; c < 256; ++c) {
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        const bool digit = c >= '0' && c <= '9';
        // Names start with an ASCII letter or "_". Digits, "-", "." and ":" may only follow. Bytes
        // from 128 up belong to no class, so they end a name.
        if (upper || lower || c == '_')
            t[c] |= kNameStart | kNameChar;
        if (digit || c == '-' || c == '.' || c == ':')
            t[c] |= kNameChar;
        if (upper || lower || digit)
            t[c] |= kAlnum;
    }
    return t;
}

constexpr std::array<uint8_t, 256> kClass = makeClasses();

constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 by table, here where every byte of a document passes.
const std::array<char16_t, 256> kWide = [] {
    std::array<char16_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = AnsiCharToWide(static_cast<unsigned char>(c));
    return t;
}();
// Longer texts can't be one of the named entities.
constexpr size_t kMaxEntityName = 16;

} // namespace

// Reads the bytes of one document into a tree. Every construct is consumed
// whole; on the first fault the status and byte offset are kept and the
// parse unwinds.
class TLumoXMLParser {
public:
    // Unsigned bytes let the class tables be indexed by values from 128 up without going negative.
    explicit TLumoXMLParser(std::string_view bytes)
        : begin_(reinterpret_cast<const unsigned char*>(bytes.data())), p_(begin_), end_(begin_ + bytes.size())
    {}

    TLumoXMLParseResult run(TLumoXMLItem& root)
    {
        // The root has no open tag, so reaching the end at the top level counts as success.
        parseContent(root, nullptr, 0);
        return {status_, offset_};
    }

    // The bytes are a parameter value that parsed: its text.
    void decodeValue(std::u16string& out)
    {
        // The whole buffer is one raw value. appendPlain is given end_ as its limit, so white
        // space and "<" are kept, unlike in readText. readEntity's status is not checked here
        // because the value was checked when it was parsed.
        out.clear();
        out.reserve(static_cast<size_t>(end_ - p_));
        while (!atEnd()) {
            if (*p_ == '&')
                readEntity<true>(&out);
            else
                appendPlain(out, end_);
        }
    }

private:
    bool atEnd() const { return p_ >= end_; }
    // Returns 0 at the end, so tests against "#", "x" or ";" fail without reading past the buffer.
    unsigned char cur() const { return p_ < end_ ? *p_ : 0; }
    bool is(uint8_t cls) const { return p_ < end_ && (kClass[*p_] & cls); }

    bool fail(TLumoXMLStatus status)
    {
        status_ = status;
        offset_ = p_ - begin_;
        return false;
    }

    // Moves past a run of bytes of class Cls, in a local: a member stored at
    // every byte cost a seventh of the loop.
    void skipClass(uint8_t cls)
    {
        const unsigned char* p = p_;
        while (p < end_ && (kClass[*p] & cls))
            ++p;
        p_ = p;
    }

    void skipSpace() { skipClass(kSpace); }

    std::string_view readName()
    {
        const unsigned char* start = p_;
        // Returns an empty name when the first byte cannot start one; parseTag and parseProcess go
        // on with that empty name.
        if (is(kNameStart))
            skipClass(kNameChar);
        return std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
    }

    bool match(std::string_view text)
    {
        for (const char c : text) {
            // Bytes that matched stay consumed even when the match fails; every caller fails right
            // after.
            if (atEnd() || *p_ != static_cast<unsigned char>(c))
                return false;
            ++p_;
        }
        return true;
    }

    // The bytes before Terminator; both are consumed.
    bool readUpTo(std::string_view terminator, std::string& out)
    {
        const std::string_view rest(reinterpret_cast<const char*>(p_), static_cast<size_t>(end_ - p_));
        // On a miss p_ moves to the end, so the reported offset is the end of the document.
        const size_t at = rest.find(terminator);
        if (at == std::string_view::npos) {
            p_ = end_;
            return fail(TLumoXMLStatus::UnexpectedEnd);
        }
        out.assign(rest.data(), at);
        p_ += at + terminator.size();
        return true;
    }

    // At "&": appends the character (or the unknown entity's own text) with
    // Build; without, only checks the entity's form.
    template <bool Build>
    bool readEntity(std::u16string* out)
    {
        ++p_;
        if (cur() == '#') {
            ++p_;
            // Only a lower-case "x" marks hex. "&#X41;" finds no digits, stops at "X" and fails
            // with ExpectedSemicolon.
            const bool hex = cur() == 'x';
            if (hex)
                ++p_;
            // A sign is accepted as syntax; a negative value becomes U+FFFD when built.
            const bool negative = cur() == '-';
            if (negative || cur() == '+')
                ++p_;
            uint32_t value = 0;
            bool digits = false;
            for (int d; !atEnd() && (d = hex ? HexDigitValue(static_cast<char>(*p_))
                                             : (*p_ >= '0' && *p_ <= '9' ? *p_ - '0' : -1)) >= 0;
                 ++p_) {
                digits = true;
                // Saturate: anything past the last code point is invalid alike.
                value = std::min<uint32_t>(value * (hex ? 16 : 10) + static_cast<uint32_t>(d), 0x110000);
            }
            if (cur() != ';')
                return fail(TLumoXMLStatus::ExpectedSemicolon);
            ++p_;
            if constexpr (Build) {
                const bool valid =
                    digits && !negative && value != 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
                AppendUtf16(*out, valid ? value : kReplacement);
            }
            return true;
        }
        const unsigned char* name = p_;
        while (is(kAlnum))
            ++p_;
        const size_t length = static_cast<size_t>(p_ - name);
        if (cur() != ';')
            return fail(TLumoXMLStatus::ExpectedSemicolon);
        ++p_;
        if constexpr (Build) {
            char16_t c = 0;
            // The view runs from the "&" to the ";", the same form as the table's keys.
            const std::string_view entity(reinterpret_cast<const char*>(name) - 1, length + 2);
            // Names longer than kMaxEntityName skip the hash lookup. An unknown entity such as
            // "&foo;" is kept as its own text, each byte widened as it stands.
            if (length <= kMaxEntityName && XmlCharForEntity(entity, c)) {
                *out += c;
            } else {
                for (const char b : entity)
                    *out += static_cast<char16_t>(static_cast<unsigned char>(b));
            }
        }
        return true;
    }

    // Character data up to "<" or the end: white-space runs become one
    // space, entities are resolved, other bytes go through Windows-1252.
    bool readText(TLumoXMLItem& item)
    {
        std::u16string text;
        const void* lt = std::memchr(p_, '<', static_cast<size_t>(end_ - p_));
        text.reserve(static_cast<size_t>((lt ? static_cast<const unsigned char*>(lt) : end_) - p_));
        while (!atEnd() && *p_ != '<') {
            const unsigned char c = *p_;
            // Each white-space run becomes one space. parseContent has already skipped leading
            // blanks, but a run before "<" leaves one trailing space: "a  \n b<" gives "a b ".
            if (kClass[c] & kSpace) {
                text += u' ';
                skipSpace();
            } else if (c == '&') {
                if (!readEntity<true>(&text))
                    return false;
            } else {
                appendPlain(text);
            }
        }
        if (!text.empty())
            item.Add(std::make_unique<TLumoXMLText>(std::move(text)));
        return true;
    }

    // Converts the run of plain bytes at the current position in one go; a
    // run ends at markup, an entity, white space or Limit.
    void appendPlain(std::u16string& out, const unsigned char* limit = nullptr)
    {
        const unsigned char* q = p_;
        // With a limit, the run goes to the next "&" or the limit. Without one, it stops at the
        // first byte of class kTextStop.
        if (limit) {
            const void* amp = std::memchr(p_, '&', static_cast<size_t>(limit - p_));
            q = amp ? static_cast<const unsigned char*>(amp) : limit;
        } else {
            while (q < end_ && !(kClass[*q] & kTextStop))
                ++q;
        }
        const size_t n = static_cast<size_t>(q - p_);
        const size_t at = out.size();
        out.resize(at + n);
        char16_t* dst = out.data() + at;
        unsigned char high = 0;
        // OR-ing every byte shows whether any byte is 128 or above, which decides between the
        // plain copy and the table loop.
        for (size_t i = 0; i < n; ++i)
            high |= p_[i];
        if (high < 0x80) {
            // ASCII widens as it stands; this loop vectorises.
            for (size_t i = 0; i < n; ++i)
                dst[i] = p_[i];
        } else {
            for (size_t i = 0; i < n; ++i)
                dst[i] = kWide[p_[i]];
        }
        p_ = q;
    }

    // Up to the closing quote, which is consumed; the entities are checked.
    bool checkValue(unsigned char quote)
    {
        const auto* close = static_cast<const unsigned char*>(std::memchr(p_, quote, static_cast<size_t>(end_ - p_)));
        if (!close) {
            p_ = end_;
            return fail(TLumoXMLStatus::UnexpectedEnd);
        }
        // An entity can't hold the quote, so the end stays put.
        while (const void* amp = std::memchr(p_, '&', static_cast<size_t>(close - p_))) {
            p_ = static_cast<const unsigned char*>(amp);
            if (!readEntity<false>(nullptr))
                return false;
        }
        p_ = close + 1;
        return true;
    }

    // Checks the parameters and keeps where their text starts and ends.
    bool parseParameters()
    {
        skipSpace();
        // The span starts after the blanks and ends after the last closing quote, so trailing
        // blanks are left out. With no parameters its size is zero.
        params_ = p_;
        paramsEnd_ = p_;
        // A byte that cannot start a name ends the list; the caller then looks for "/", ">" or
        // "?>".
        while (is(kNameStart)) {
            skipClass(kNameChar);
            skipSpace();
            if (cur() != '=')
                return fail(TLumoXMLStatus::ExpectedEquals);
            ++p_;
            const unsigned char quote = cur();
            if (quote != '"' && quote != '\'')
                return fail(TLumoXMLStatus::ExpectedQuote);
            ++p_;
            // Blanks after the opening quote are skipped here and also by packed::ForEach, so both
            // see the same value start.
            skipSpace();
            if (!checkValue(quote))
                return false;
            paramsEnd_ = p_;
            skipSpace();
        }
        return true;
    }

    // A tag with the current parameters' text in its own block, right behind
    // it: one block fewer to fill, and to free. Its name (after a "/" for a
    // closing tag) is written once, in place.
    template <class Tag>
    std::unique_ptr<Tag> newTag(std::string_view name, bool closing = false)
    {
        const auto size = static_cast<size_t>(paramsEnd_ - params_);
        void* block = slab::Allocate(sizeof(Tag) + size);
        // Placement new into the larger block. The unique_ptr's delete then calls
        // TLumoXMLItem::operator delete, which frees the tag and its packed text together.
        std::unique_ptr<Tag> tag(::new (block) Tag());
        if (closing) {
            tag->Name.reserve(name.size() + 1);
            tag->Name += '/';
        }
        tag->Name.append(name);
        // With no parameters packed_ stays null, so no Unpacked record exists until something is
        // added.
        if (size > 0) {
            tag->packed_ = static_cast<char*>(block) + sizeof(Tag);
            std::memcpy(tag->packed_, params_, size);
            tag->packedSize_ = size;
        }
        return tag;
    }

    bool parseDeclaration(TLumoXMLItem& item)
    {
        std::string text;
        if (cur() == '-') {
            if (!match("--"))
                return fail(TLumoXMLStatus::BadComment);
            if (!readUpTo("-->", text))
                return false;
            item.Add(std::make_unique<TLumoXMLCommentTag>(std::move(text)));
        } else if (cur() == '[') {
            if (!match("[CDATA["))
                return fail(TLumoXMLStatus::BadCData);
            if (!readUpTo("]]>", text))
                return false;
            item.Add(std::make_unique<TLumoXMLCDataTag>(std::move(text)));
        } else {
            if (!readUpTo(">", text))
                return false;
            // Case-sensitive, and a shorter text compares unequal, so "<!doctype x>" becomes an
            // extra tag.
            if (text.compare(0, 7, "DOCTYPE") == 0) {
                size_t from = 7;
                // Drops bytes below 33 after the keyword: "DOCTYPE html" keeps "html".
                while (from < text.size() && static_cast<unsigned char>(text[from]) < 33)
                    ++from;
                item.Add(std::make_unique<TLumoXMLDOCTYPETag>(text.substr(from)));
            } else {
                item.Add(std::make_unique<TLumoXMLExtraTag>(std::move(text)));
            }
        }
        return true;
    }

    bool parseProcess(TLumoXMLItem& item)
    {
        // Moves past "?". The tag is added before "?>" is checked, but on failure the whole root
        // is cleared anyway.
        ++p_;
        const std::string_view name = readName();
        if (!parseParameters())
            return false;
        item.Add(newTag<TLumoXMLProcessTag>(name));
        if (!match("?>"))
            return fail(TLumoXMLStatus::ExpectedProcessEnd);
        return true;
    }

    // After "<" of a start or end tag. Closed is set when this is the end
    // tag of Open.
    bool parseTag(TLumoXMLItem& item, const TLumoXMLTag* open, int depth, bool& closed)
    {
        const bool closing = cur() == '/';
        if (closing)
            ++p_;
        const std::string_view name = readName();
        if (!parseParameters())
            return false;
        const bool empty = cur() == '/';
        if (empty)
            ++p_;
        if (cur() != '>')
            return fail(TLumoXMLStatus::ExpectedTagEnd);
        ++p_;
        // Only the end tag of the innermost open tag closes it, compared byte for byte. Inside
        // <a>, a stray "</b>" becomes a leaf child named "/b", and <a> stays open.
        if (closing && open && name == open->Name) {
            closed = true;
            return true;
        }
        auto* tag = item.Add(newTag<TLumoXMLTag>(name, closing));
        tag->IsEmptyTag = empty;
        // An end tag that closes nothing is kept as a leaf.
        if (empty || closing)
            return true;
        // Root content is depth 0. An open tag found at depth kMaxDepth is refused after it has
        // been added.
        if (depth >= TLumoXML::kMaxDepth)
            return fail(TLumoXMLStatus::TooDeep);
        return parseContent(*tag, tag, depth + 1);
    }

    bool parseContent(TLumoXMLItem& item, const TLumoXMLTag* open, int depth)
    {
        for (;;) {
            // Blanks between constructs are dropped, so a text item never holds only white space.
            skipSpace();
            if (atEnd())
                break;
            if (*p_ != '<') {
                if (!readText(item))
                    return false;
                if (atEnd())
                    break;
            }
            // When "<" is the last byte, cur() gives 0 and parseTag fails with ExpectedTagEnd.
            ++p_; // "<"
            bool closed = false;
            bool ok = true;
            switch (cur()) {
            case '?': ok = parseProcess(item); break;
            case '%': {
                ++p_;
                std::string text;
                ok = readUpTo("%>", text);
                if (ok)
                    item.Add(std::make_unique<TLumoXMLScriptTag>(std::move(text)));
                break;
            }
            case '!':
                ++p_;
                ok = parseDeclaration(item);
                break;
            default: ok = parseTag(item, open, depth, closed); break;
            }
            if (!ok)
                return false;
            if (closed)
                return true;
        }
        // Reaching the end inside a tag is UnclosedTag; at the top level it is success.
        return open ? fail(TLumoXMLStatus::UnclosedTag) : true;
    }

    const unsigned char* begin_;
    const unsigned char* p_;
    const unsigned char* end_;
    TLumoXMLStatus status_ = TLumoXMLStatus::Ok;
    int64_t offset_ = 0;
    // The parameters' text of the current tag.
    const unsigned char* params_ = nullptr;
    const unsigned char* paramsEnd_ = nullptr;
};

// A fresh parser over only the raw value's bytes.
void packed::DecodeValue(std::string_view raw, std::u16string& out) { TLumoXMLParser(raw).decodeValue(out); }

bool packed::WritesAsItStands(std::string_view raw)
{
    // Mirrors the encoder's byte path: 32 to 127 except the four markup characters, plus TAB and
    // LF. CR is left out because the encoder rewrites it, and bytes from 128 up because they
    // become entities or numeric references.
    static constexpr auto kAsItStands = [] {
        std::array<bool, 256> t{};
        for (int c = 32; c < 128; ++c)
            t[c] = c != '"' && c != '&' && c != '<' && c != '>';
        t['\t'] = t['\n'] = true;
        return t;
    }();
    return std::all_of(raw.begin(), raw.end(), [](char c) { return kAsItStands[static_cast<unsigned char>(c)]; });
}

const char* TLumoXMLParseResult::Description() const
{
    switch (Status) {
    case TLumoXMLStatus::Ok: return "no error";
    case TLumoXMLStatus::UnexpectedEnd: return "unexpected end of document";
    case TLumoXMLStatus::ExpectedEquals: return "expected \"=\" after a parameter name";
    case TLumoXMLStatus::ExpectedQuote: return "expected a quote before a parameter value";
    case TLumoXMLStatus::ExpectedTagEnd: return "expected \">\" at the end of a tag";
    case TLumoXMLStatus::ExpectedProcessEnd: return "expected \"?>\" at the end of a processing instruction";
    case TLumoXMLStatus::BadComment: return "malformed comment start";
    case TLumoXMLStatus::BadCData: return "malformed CDATA start";
    case TLumoXMLStatus::ExpectedSemicolon: return "expected \";\" after an entity";
    case TLumoXMLStatus::UnclosedTag: return "tag not closed at the end of the document";
    case TLumoXMLStatus::TooDeep: return "tags nested too deeply";
    case TLumoXMLStatus::TooLarge: return "document too large";
    case TLumoXMLStatus::OutOfMemory: return "out of memory";
    }
    return "unknown error";
}

bool TLumoXML::Parse(std::string_view bytes)
{
    Root.Clear();
    // The root is already empty, and the size fault is reported at offset 0.
    if (bytes.size() > size_t(INT32_MAX)) {
        result_ = {TLumoXMLStatus::TooLarge, 0};
        return false;
    }
    try {
        result_ = TLumoXMLParser(bytes).run(Root);
    } catch (const std::bad_alloc&) {
        result_ = {TLumoXMLStatus::OutOfMemory, 0};
    }
    if (!result_)
        Root.Clear();
    return bool(result_);
}

bool TLumoXML::Parse(TLumoStream& stream)
{
    // A plain memory stream is read in place; any other is copied out first.
    if (typeid(stream) == typeid(TLumoStream)) {
        const std::string_view bytes(reinterpret_cast<const char*>(stream.Data()),
                                     static_cast<size_t>(stream.GetSize()));
        return Parse(bytes);
    }
    const std::string text = stream.GetText();
    return Parse(std::string_view(text));
}

} // namespace kolvarin
