/*
 * Keeps the playlist model: an owned vector of entries that the methods reorder, select and
 * replace. The signal in the shared Hooks() services is emitted after Clear, Add, Append,
 * removals, inserts, replacements and any applied sort. TakeAll, PutFirst and the selection and
 * play-state sweeps do not emit it. Entries are allocated from and released to the slab allocator
 * through their own operator new and delete. Sorting reads a key taken once per entry, partitions
 * by the system type the hook reports, shuffles with rand, or reverses.
 */
#include "core/playlist/kplaylist.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "core/settings/kconfig.h"
#include "core/system/kslaballoc.h"

namespace kolvarin {

// Stays psmCaption until Sort is first called.
int PlaylistSortMode = psmCaption;

void* TKPlaylistEntry::operator new(size_t size) { return slab::Allocate(size); }

void TKPlaylistEntry::operator delete(void* block) { slab::Release(block); }

namespace {

using Entry = std::unique_ptr<TKPlaylistEntry>;

// Without a settings object every file is accepted, so the empty extension list is never
// consulted.
TSystemType defaultSystemType(const std::u16string& fileName)
{
    static const std::vector<std::string> none;
    return Config ? SystemTypeOfFileName(fileName, Config->AcceptAllFiles, Config->AcceptedExtensions)
                  : SystemTypeOfFileName(fileName, true, none);
}

bool isVideo(TSystemType type)
{
    return type == TSystemType::DirectXVideo || type == TSystemType::DirectXStream || type == TSystemType::DVD;
}

bool isAudio(TSystemType type)
{
    return type == TSystemType::CDTrack || type == TSystemType::DirectXAudio || type == TSystemType::BassStream ||
           type == TSystemType::BassFile;
}

// Sorts by a key taken once per entry: comparisons then read the key beside
// the entry instead of reaching through it (and the track text is parsed once).
template <typename KeyOf>
void sortByKey(std::vector<Entry>& items, KeyOf keyOf)
{
    using Key = decltype(keyOf(*items.front()));
    // The string_view keys stay valid while the entries move here, because only the owning
    // pointers move and each entry stays at its address.
    std::vector<std::pair<Key, Entry>> keyed;
    keyed.reserve(items.size());
    for (auto& e : items) {
        Key key = keyOf(*e);
        keyed.emplace_back(key, std::move(e));
    }
    // std::sort is not stable: entries with equal keys may change their order.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = std::move(keyed[i].second);
}

} // namespace

TKPlaylist::Services& TKPlaylist::Hooks()
{
    // Built on the first call: RecycleFile starts empty and Changed has no listeners.
    static Services services{defaultSystemType, nullptr, {}};
    return services;
}

// A sign, then digits only: "+7" gives 7, "-3" gives -3, while "", "-" and "1a" give 0.
int64_t TrackNumber(const std::string& track)
{
    size_t at = 0;
    bool negative = false;
    if (!track.empty() && (track[0] == '-' || track[0] == '+')) {
        negative = track[0] == '-';
        at = 1;
    }
    if (at == track.size())
        return 0;
    int64_t value = 0;
    for (; at < track.size(); ++at) {
        if (track[at] < '0' || track[at] > '9')
            return 0;
        // Capped at INT32_MAX, so a twenty-digit track text sorts as 2147483647 instead of
        // overflowing.
        value = std::min<int64_t>(value * 10 + (track[at] - '0'), INT32_MAX);
    }
    return negative ? -value : value;
}

void TKPlaylist::Changed() { Hooks().Changed.Emit(); }

void TKPlaylist::Clear()
{
    items_.clear();
    Changed();
}

// Leaves items_ empty without emitting Changed.
std::vector<std::unique_ptr<TKPlaylistEntry>> TKPlaylist::TakeAll() { return std::exchange(items_, {}); }

void TKPlaylist::PutFirst(std::vector<std::unique_ptr<TKPlaylistEntry>> entries)
{
    items_.insert(items_.begin(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

void TKPlaylist::DeselectAll()
{
    for (auto& e : items_)
        e->Selected = false;
}

void TKPlaylist::ClearPlayState()
{
    for (auto& e : items_)
        e->PlayState = false;
}

void TKPlaylist::InvertSelection()
{
    for (auto& e : items_)
        e->Selected = !e->Selected;
}

int TKPlaylist::Add(const std::u16string& caption, const std::u16string& fileName, bool selected,
                    const std::string& track, const std::string& time)
{
    auto entry = std::make_unique<TKPlaylistEntry>();
    entry->Caption = caption;
    entry->FileName = fileName;
    entry->Selected = selected;
    entry->Time = time.substr(0, 8);
    entry->Track = track.substr(0, 2);
    items_.push_back(std::move(entry));
    Changed();
    // The new entry is last, so its index is Count() - 1.
    return Count() - 1;
}

void TKPlaylist::Append(std::vector<std::unique_ptr<TKPlaylistEntry>> entries)
{
    if (entries.empty())
        return;
    // An empty list takes the vector whole instead of moving each entry.
    if (items_.empty())
        items_ = std::move(entries);
    else
        items_.insert(items_.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    Changed();
}

TKPlaylistEntry* TKPlaylist::GetItem(int index) const
{
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

void TKPlaylist::DeleteSelected(bool deleteFiles)
{
    if (deleteFiles) {
        // The hook's result is ignored: a selected entry is erased below whether or not its file
        // moved.
        for (auto it = items_.rbegin(); it != items_.rend(); ++it)
            if ((*it)->Selected && Hooks().RecycleFile)
                Hooks().RecycleFile((*it)->FileName);
    }
    // erase_if returns the number removed, so nothing emits when no entry was selected.
    if (std::erase_if(items_, [](const Entry& e) { return e->Selected; }) > 0)
        Changed();
}

void TKPlaylist::Sort(int mode)
{
    // Recorded before any check, so an unknown mode or a list of fewer than two entries still
    // changes the shown mode.
    PlaylistSortMode = mode;
    if (items_.size() < 2)
        return;
    switch (mode) {
    case psmCaption: sortByKey(items_, [](const TKPlaylistEntry& e) { return std::u16string_view(e.Caption); }); break;
    case psmFileName:
        sortByKey(items_, [](const TKPlaylistEntry& e) { return std::u16string_view(e.FileName); });
        break;
    case psmTime: sortByKey(items_, [](const TKPlaylistEntry& e) { return std::string_view(e.Time); }); break;
    case psmTrack: sortByKey(items_, [](const TKPlaylistEntry& e) { return TrackNumber(e.Track); }); break;
    case psmVideoFirst:
    case psmAudioFirst: {
        const auto& systemType = Hooks().SystemType;
        // Both helpers share one function type, so the conditional picks either one.
        const auto first = mode == psmVideoFirst ? isVideo : isAudio;
        // Each group keeps its order; without a SystemType hook no entry counts as first, and the
        // order is unchanged.
        std::stable_partition(items_.begin(), items_.end(),
                              [&](const Entry& e) { return systemType && first(systemType(e->FileName)); });
        break;
    }
    // A Fisher–Yates pass: for 3 entries, slot 2 swaps with one of 0..2, then slot 1 with one of
    // 0..1.
    case psmShuffle:
        // The generator the start-up seeded.
        for (size_t i = items_.size(); i > 1; --i)
            std::swap(items_[i - 1], items_[static_cast<size_t>(std::rand()) % i]);
        break;
    case psmReverse: std::reverse(items_.begin(), items_.end()); break;
    // An unknown mode emits no change.
    default: return;
    }
    Changed();
}

std::unique_ptr<TKPlaylistEntry> TKPlaylist::Delete(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    // Moved out first, so the erase destroys only a null pointer and the entry survives for the
    // caller.
    Entry entry = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    Changed();
    return entry;
}

void TKPlaylist::Insert(int index, std::unique_ptr<TKPlaylistEntry> entry)
{
    if (!entry)
        return;
    // Clamping makes -5 insert at the front and Count() + 3 append.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, std::move(entry));
    Changed();
}

void TKPlaylist::Replace(int index, std::vector<std::unique_ptr<TKPlaylistEntry>> entries)
{
    if (index < 0 || index >= Count())
        return;
    // erase returns the slot after the removed entry, so the new entries take its place; an empty
    // vector leaves a plain removal.
    const auto at = items_.erase(items_.begin() + index);
    items_.insert(at, std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    Changed();
}

// A linear search by address; -1 for null or an entry that is not in this list.
int TKPlaylist::IndexOf(const TKPlaylistEntry* entry) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == entry)
            return static_cast<int>(i);
    return -1;
}

} // namespace kolvarin
