/*
 * Builds and tears down the item tree, keeps each tag's parameters, and escapes text for the
 * writer. Items come from slab::Allocate and go back through slab::Release, and a list destroys
 * its children inside one slab::Batch. A parsed tag's parameters start as packed raw text. The
 * first call to Parameters, AddParameter or FindParameter decodes that text into the Unpacked
 * vector and drops the packed pointer. FindParameter scans small tags and keeps a growing
 * string-tree index for tags with more than kScanLimit parameters.
 */
#include "core/xml/lumoxml.h"

#include "core/text/kstrings.h"
#include "core/xml/lumoxml_p.h"
#include "core/xml/lumoxmlentities.h"

namespace kolvarin {

namespace {

// Tags with at most this many parameters are searched without the index.
constexpr size_t kScanLimit = 8;

void appendDecimal(std::string& out, uint32_t value) { out += std::to_string(value); }

// Emits upper-case hex with no leading zeros. Digits are collected least significant first, then
// written in reverse, and eight are enough for 32 bits. For example 0x1F600 is stored as 0,0,6,F,1
// and written "1F600". The do-while makes zero give "0".
void appendHex(std::string& out, uint32_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char buf[8];
    int n = 0;
    do {
        buf[n++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n > 0)
        out += buf[--n];
}

} // namespace

// Most items of a tree are leaves: an empty list is left at once.
TLumoXMLItemList::~TLumoXMLItemList()
{
    if (Count() > 0)
        Clear();
}

void TLumoXMLItemList::Clear()
{
    // Returns early when nothing was ever allocated. Otherwise the Batch lives for the whole base
    // Clear, so each owned item's operator delete runs inside that one batch.
    if (Count() == 0 && Capacity() == 0)
        return;
    const slab::Batch batch;
    TLumoClassList::Clear();
}

TLumoXMLItem* TLumoXMLItemList::Items(int32_t index) const
{
    // The cast holds because AddItem is the only way in and it takes TLumoXMLItem pointers.
    return static_cast<TLumoXMLItem*>(TLumoClassList::Items(index));
}

void TLumoXMLItem::Clear() { Items.Clear(); }

void TLumoXMLItem::AddItem(TLumoXMLItem* item)
{
    // A null pointer is ignored, so Add of an empty unique_ptr adds nothing and returns nullptr.
    if (item)
        Items.Add(item);
}

// The parser's newTag also puts a tag's packed parameter text behind the tag in the same block.
// This delete therefore frees both.
void* TLumoXMLItem::operator new(size_t size) { return slab::Allocate(size); }

void TLumoXMLItem::operator delete(void* block) { slab::Release(block); }

struct TLumoXMLTag::Unpacked {
    std::vector<TLumoXMLParameter> parameters;
    // Built on demand once a tag has many parameters; few are just scanned.
    std::unique_ptr<TLumoStringTree> index;
    // How many parameters the index already holds. After AddParameter the index only has to catch
    // up from here instead of being rebuilt.
    size_t indexed = 0;
};

TLumoXMLTag::TLumoXMLTag(TLumoXMLItemKind kind, std::string name) : TLumoXMLItem(kind), Name(std::move(name)) {}

TLumoXMLTag::~TLumoXMLTag() = default;

TLumoXMLTag::Unpacked& TLumoXMLTag::unpacked() const
{
    // Created on first use; the member is mutable so const lookups can create it.
    if (!unpacked_)
        unpacked_ = std::make_unique<Unpacked>();
    return *unpacked_;
}

void TLumoXMLTag::unpack() const
{
    // Runs at most once, because packed_ is cleared at the end. Packed parameters always land
    // before any added ones, so document order holds.
    if (!packed_)
        return;
    auto& parameters = unpacked().parameters;
    packed::ForEach(packed(), [&](std::string_view name, std::string_view raw) {
        TLumoXMLParameter& p = parameters.emplace_back(TLumoXMLParameter{std::string(name), {}});
        packed::DecodeValue(raw, p.Value);
    });
    packed_ = nullptr;
    packedSize_ = 0;
}

const std::vector<TLumoXMLParameter>& TLumoXMLTag::Parameters() const
{
    unpack();
    // The reference is invalidated by AddParameter (push_back can reallocate) and by Clear.
    return unpacked().parameters;
}

void TLumoXMLTag::Clear()
{
    TLumoXMLItem::Clear();
    // The packed bytes stay inside the tag's block until the tag is destroyed; only the pointer is
    // dropped.
    unpacked_.reset();
    packed_ = nullptr;
    packedSize_ = 0;
    Name.clear();
}

void TLumoXMLTag::AddParameter(std::string name, std::u16string value)
{
    // Unpacking first keeps the parsed parameters ahead of the new one.
    unpack();
    unpacked().parameters.push_back(TLumoXMLParameter{std::move(name), std::move(value)});
}

const TLumoXMLParameter* TLumoXMLTag::FindParameter(std::string_view name) const
{
    unpack();
    // A null Unpacked means the tag never had parameters, so the lookup allocates nothing.
    if (!unpacked_)
        return nullptr;
    auto& [parameters, index, indexed] = *unpacked_;
    // Up to kScanLimit entries are searched backwards, so a duplicate name returns the one added
    // last.
    if (parameters.size() <= kScanLimit) {
        for (auto it = parameters.rbegin(); it != parameters.rend(); ++it) {
            if (it->Name == name)
                return &*it;
        }
        return nullptr;
    }
    if (!index)
        index = std::make_unique<TLumoStringTree>();
    // Adds only the parameters appended since the last indexed lookup.
    for (; indexed < parameters.size(); ++indexed)
        index->Add(parameters[indexed].Name, static_cast<uint32_t>(indexed), true);
    uint32_t at = 0;
    return index->Find(name, at) ? &parameters[at] : nullptr;
}

std::string TLumoXMLTag::GetParameter(std::string_view name, std::string_view defaultValue) const
{
    const TLumoXMLParameter* p = FindParameter(name);
    return p ? Utf16ToAnsi(p->Value) : std::string(defaultValue);
}

std::string XMLEncodeText(std::u16string_view text, int32_t indent)
{
    std::string out;
    // Reserves a first guess; escaping can only make the output longer, except for a dropped CR.
    out.reserve(text.size());
    AppendXMLEncodedText(out, text, indent);
    return out;
}

void AppendXMLEncodedText(std::string& out, std::u16string_view text, int32_t indent)
{
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        char16_t c = text[i];
        // The CR of a CR LF pair is dropped, and a lone CR becomes LF: "a\r\nb" and "a\rb" both
        // give "a\nb".
        if (c == u'\r') {
            if (i + 1 < n && text[i + 1] == u'\n')
                continue;
            c = u'\n';
        }
        if (c < 128 && c != '"' && c != '&' && c != '<' && c != '>' && (c >= 32 || c == u'\t' || c == u'\n')) {
            out += static_cast<char>(c);
            if (c == u'\n' && indent > 0)
                out.append(static_cast<size_t>(indent), ' ');
            continue;
        }
        const std::string_view entity = XmlEntityForChar(c);
        if (!entity.empty()) {
            out += entity;
        } else if (c < 256) {
            out += "&#";
            appendDecimal(out, c);
            out += ';';
        } else {
            uint32_t code = c;
            // Joins a high and low surrogate into one code point. D83D DE00 gives 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600, written "&#x1F600;".
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                code = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                code = 0xFFFD;
            }
            out += "&#x";
            appendHex(out, code);
            out += ';';
        }
    }
}

} // namespace kolvarin
