/*
 * Interns texts into an open-addressed hash table with linear probing, whose slots hold a text's
 * number plus one. The texts themselves live in chunked arenas, so their views never move. Made-up
 * forms are parsed into series names before any hashing, so Intern and Find agree on them without
 * storing them. Add keeps the table at most half full, which lets Probe stop at an empty slot.
 * Copies store every text again in their own chunks, while moves take the chunks and leave the
 * source with no arena to write into.
 */
#include "script/lumonames.h"

#include <cstring>
#include <utility>

namespace kolvarin::script {

namespace {

constexpr std::string_view kPrefixes[] = {"", "GL@", "AV@", "ReturnAV@"};
constexpr size_t kChunkSize = 16384;

} // namespace

TNameTable::TNameTable()
{
    // Interning the empty text first gives it number 0, which is kEmptyName. The slot count must
    // stay a power of two for the probe mask.
    slots_.assign(64, 0);
    Intern("");
}

TNameTable::TNameTable(TNameTable&& other) noexcept
    : texts_(std::move(other.texts_)),
      hashes_(std::move(other.hashes_)),
      slots_(std::move(other.slots_)),
      chunks_(std::move(other.chunks_)),
      free_(std::exchange(other.free_, nullptr)),
      room_(std::exchange(other.room_, 0))
{}

TNameTable& TNameTable::operator=(TNameTable&& other) noexcept
{
    texts_ = std::move(other.texts_);
    hashes_ = std::move(other.hashes_);
    slots_ = std::move(other.slots_);
    chunks_ = std::move(other.chunks_);
    free_ = std::exchange(other.free_, nullptr);
    room_ = std::exchange(other.room_, 0);
    return *this;
}

// Hashes and slots can be copied as they are because each text keeps its number; only the views
// must point into this table's own chunks.
TNameTable::TNameTable(const TNameTable& other) : hashes_(other.hashes_), slots_(other.slots_)
{
    texts_.reserve(other.texts_.size());
    for (std::string_view text : other.texts_)
        texts_.push_back(Store(text));
}

TNameTable& TNameTable::operator=(const TNameTable& other)
{
    // The copy is built first and then moved in, so the old chunks are released only after the new
    // copy is complete.
    if (this != &other)
        *this = TNameTable(other);
    return *this;
}

TNameTable::~TNameTable() = default;

std::optional<TName> TNameTable::MadeUp(std::string_view text)
{
    // Most texts are ruled out by their first letter.
    if (text.empty() || (text[0] != 'G' && text[0] != 'A' && text[0] != 'R'))
        return std::nullopt;
    // Series 0 has the empty prefix and is skipped. The other three prefixes begin with different
    // letters, so at most one can match.
    for (uint32_t series = 1; series < 4; ++series) {
        const std::string_view prefix = kPrefixes[series];
        if (text.substr(0, prefix.size()) != prefix)
            continue;
        // The digits as the compiler writes a number: no sign, no leading zero.
        const std::string_view digits = text.substr(prefix.size());
        if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && digits.size() > 1))
            return std::nullopt;
        uint64_t number = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            number = number * 10 + static_cast<uint64_t>(c - '0');
        }
        // Numbers at or above the mask stay ordinary texts, as in Numbered, so no made-up name can
        // equal kNoName. For example, "GL@12" gives 1 << 30 | 12.
        if (number >= kNumberMask)
            return std::nullopt;
        return series << 30 | static_cast<uint32_t>(number);
    }
    return std::nullopt;
}

void TNameTable::Grow()
{
    // Stored hashes let every text be placed again without hashing it anew; doubling keeps the
    // size a power of two.
    slots_.assign(slots_.size() * 2, 0);
    const size_t mask = slots_.size() - 1;
    for (uint32_t n = 0; n < texts_.size(); ++n) {
        size_t slot = hashes_[n] & mask;
        while (slots_[slot])
            slot = (slot + 1) & mask;
        slots_[slot] = n + 1;
    }
}

std::string_view TNameTable::Store(std::string_view text)
{
    // A long text gets a block of its own, so a chunk is never mostly unused.
    if (text.size() > kChunkSize / 4) {
        chunks_.emplace_back(new char[text.size()]);
        std::memcpy(chunks_.back().get(), text.data(), text.size());
        return {chunks_.back().get(), text.size()};
    }
    // A null cursor forces a first chunk even for the empty text. Any room left in the old chunk
    // is abandoned.
    if (room_ < text.size() || !free_) {
        chunks_.emplace_back(new char[kChunkSize]);
        free_ = chunks_.back().get();
        room_ = kChunkSize;
    }
    std::memcpy(free_, text.data(), text.size());
    std::string_view stored(free_, text.size());
    free_ += text.size();
    room_ -= text.size();
    return stored;
}

TName TNameTable::Intern(std::string_view text)
{
    if (std::optional<TName> name = MadeUp(text))
        return *name;
    return InternText(text, Hash(text));
}

TName TNameTable::Add(std::string_view text, uint32_t hash, size_t slot)
{
    // Growing at half full (the 33rd text of 64 slots) keeps a free slot for Probe to stop at. The
    // old slot means nothing after Grow, hence the second probe.
    if ((texts_.size() + 1) * 2 > slots_.size()) {
        Grow();
        slot = Probe(text, hash);
    }
    const auto number = static_cast<uint32_t>(texts_.size());
    texts_.push_back(Store(text));
    hashes_.push_back(hash);
    slots_[slot] = number + 1;
    return number;
}

std::string TNameTable::SpeltOut(TNameSeries series, uint32_t number)
{
    return std::string(kPrefixes[static_cast<uint32_t>(series)]) + std::to_string(number);
}

std::optional<TName> TNameTable::Find(std::string_view text) const
{
    if (std::optional<TName> name = MadeUp(text))
        return name;
    // A free slot holds 0 and yields nullopt; any other entry is the text's number plus one.
    const uint32_t entry = slots_[Probe(text, Hash(text))];
    return entry ? std::optional<TName>(entry - 1) : std::nullopt;
}

std::string TNameTable::Text(TName name) const
{
    const TNameSeries series = Series(name);
    // Only text-series names index texts_; other names are rebuilt from their prefix and number on
    // each call.
    return series == TNameSeries::Text ? std::string(texts_[name]) : SpeltOut(series, Number(name));
}

} // namespace kolvarin::script
