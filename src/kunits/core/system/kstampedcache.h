#pragma once

// What was worked out from a file, kept while the file's size and
// modification time stay. The least recently used go first once the count
// or the bytes given would pass their bounds. Any thread.

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/text/kstrings.h"

namespace kolvarin {

// The size and modification time of a regular file.
struct TFileStamp {
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

// None for a file that is missing or not a regular file.
inline std::optional<TFileStamp> FileStampOf(const std::u16string& fileName)
{
    struct stat st {};
    if (::stat(Utf16ToFileName(fileName).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return TFileStamp{st.st_size, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

template <typename T>
class TKStampedCache {
public:
    TKStampedCache(size_t mostEntries, size_t mostBytes) : mostEntries_(mostEntries), mostBytes_(mostBytes) {}

    // The value of fileName, made again (outside the lock) only when its
    // stamp changed; none for a file that is not regular or is larger than
    // mostFileBytes (-1: any size). bytesOf tells what a value holds.
    std::optional<T> Get(const std::u16string& fileName, int64_t mostFileBytes, const std::function<T()>& make,
                         const std::function<size_t(const T&)>& bytesOf)
    {
        const std::optional<TFileStamp> stamp = FileStampOf(fileName);
        if (!stamp || (mostFileBytes >= 0 && stamp->Size > mostFileBytes))
            return std::nullopt;
        {
            std::lock_guard lock(mutex_);
            if (const auto it = entries_.find(fileName); it != entries_.end() && it->second.Stamp == *stamp) {
                it->second.Used = ++uses_;
                return it->second.Value;
            }
        }
        T value = make();
        const size_t bytes = bytesOf(value) + fileName.size() * sizeof(char16_t);
        std::lock_guard lock(mutex_);
        if (const auto it = entries_.find(fileName); it != entries_.end())
            Forget(it);
        while (!entries_.empty() && (bytes_ + bytes > mostBytes_ || entries_.size() >= mostEntries_))
            Forget(std::min_element(entries_.begin(), entries_.end(),
                                    [](const auto& a, const auto& b) { return a.second.Used < b.second.Used; }));
        if (bytes <= mostBytes_) {
            entries_[fileName] = {*stamp, value, ++uses_, bytes};
            bytes_ += bytes;
        }
        return value;
    }

    // The value kept for fileName while its stamp stays; none otherwise.
    // Makes nothing.
    std::optional<T> Find(const std::u16string& fileName)
    {
        const std::optional<TFileStamp> stamp = FileStampOf(fileName);
        if (!stamp)
            return std::nullopt;
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(fileName);
        if (it == entries_.end() || !(it->second.Stamp == *stamp))
            return std::nullopt;
        it->second.Used = ++uses_;
        return it->second.Value;
    }

private:
    struct TEntry {
        TFileStamp Stamp;
        T Value;
        uint64_t Used = 0;
        size_t Bytes = 0;
    };
    using TEntries = std::map<std::u16string, TEntry>;
    void Forget(typename TEntries::iterator it)
    {
        bytes_ -= it->second.Bytes;
        entries_.erase(it);
    }
    const size_t mostEntries_;
    const size_t mostBytes_;
    std::mutex mutex_;
    TEntries entries_;
    uint64_t uses_ = 0;
    size_t bytes_ = 0;
};

} // namespace kolvarin
