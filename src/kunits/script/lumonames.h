#pragma once
// The names of one compilation as numbers: labels, fix-up targets and the
// compiler's identifiers are compared and looked up as integers, and every
// text is stored once.
//
// A name is a series and a number. The labels and code names the compiler
// makes up ("GL@12", "AV@7", "ReturnAV@7") are numbers of their own series,
// spelt out only when asked for; every other text is interned. A text of a
// made-up form ("GL@12" read back from a cache file) gets its series' name,
// so equal texts always have equal names and a name's text never changes.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvarin::script {

using TName = uint32_t;

enum class TNameSeries : uint32_t { Text = 0, Label = 1, Code = 2, Return = 3 };

// No name: no text has it, no lookup finds it.
inline constexpr TName kNoName = 0xFFFFFFFFu;
// The empty text.
inline constexpr TName kEmptyName = 0;

class TNameTable {
public:
    TNameTable();
    TNameTable(TNameTable&&) noexcept;
    TNameTable& operator=(TNameTable&&) noexcept;
    TNameTable(const TNameTable&);
    TNameTable& operator=(const TNameTable&);
    ~TNameTable();

    TName Intern(std::string_view text);
    // Intern for a text of letters, digits and underscores only, which no
    // made-up name is (the scanner's words).
    TName InternWord(std::string_view word) { return InternText(word, Hash(word)); }
    // The NUMBER-th name of SERIES.
    TName Numbered(TNameSeries series, uint32_t number)
    {
        // The last number of a series is kept from it, so no name equals kNoName.
        if (number >= kNumberMask)
            return Intern(SpeltOut(series, number));
        return static_cast<uint32_t>(series) << 30 | number;
    }
    // The name of TEXT when it has one, without adding it.
    std::optional<TName> Find(std::string_view text) const;
    std::string Text(TName name) const;
    // The text of a name of the text series; it stays valid as long as the
    // table, whatever is added.
    std::string_view View(TName name) const { return texts_[name]; }

    static TNameSeries Series(TName name) { return static_cast<TNameSeries>(name >> 30); }
    static uint32_t Number(TName name) { return name & kNumberMask; }

private:
    static constexpr uint32_t kNumberMask = (1u << 30) - 1;
    static std::optional<TName> MadeUp(std::string_view text);
    static std::string SpeltOut(TNameSeries series, uint32_t number);
    static uint32_t Hash(std::string_view text)
    {
        uint64_t h = 14695981039346656037ull;
        for (unsigned char c : text)
            h = (h ^ c) * 1099511628211ull;
        return static_cast<uint32_t>(h ^ (h >> 32));
    }
    // Slot of TEXT, or of the empty slot where it belongs.
    size_t Probe(std::string_view text, uint32_t hash) const
    {
        const size_t mask = slots_.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const uint32_t entry = slots_[slot];
            if (entry == 0 || (hashes_[entry - 1] == hash && Same(texts_[entry - 1], text)))
                return slot;
        }
    }
    // Names are short: a loop beats a call of memcmp.
    static bool Same(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    TName InternText(std::string_view text, uint32_t hash)
    {
        const size_t slot = Probe(text, hash);
        return slots_[slot] ? slots_[slot] - 1 : Add(text, hash, slot);
    }
    TName Add(std::string_view text, uint32_t hash, size_t slot);
    void Grow();
    std::string_view Store(std::string_view text);

    std::vector<std::string_view> texts_; // by number
    std::vector<uint32_t> hashes_; // by number
    std::vector<uint32_t> slots_; // number + 1; 0 = free
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;
    size_t room_ = 0;
};

// A value for each name, in one vector per series; names never set read as
// the value given at construction. At never takes kNoName.
template <typename T>
class TNameMap {
public:
    explicit TNameMap(T unset = T{}) : unset_(unset) {}
    const T& Get(TName name) const
    {
        const std::vector<T>& values = series_[name >> 30];
        const uint32_t n = name & ((1u << 30) - 1);
        return n < values.size() ? values[n] : unset_;
    }
    T& At(TName name)
    {
        std::vector<T>& values = series_[name >> 30];
        const uint32_t n = name & ((1u << 30) - 1);
        if (n >= values.size())
            values.resize(std::max<size_t>(n + 1, values.size() * 2), unset_);
        return values[n];
    }

private:
    T unset_;
    std::vector<T> series_[4];
};

} // namespace kolvarin::script
