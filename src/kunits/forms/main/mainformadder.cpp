/*
 * Adds a list of names in the background while the window stays responsive: Start expands folders
 * to their media files on another thread, then a zero-interval timer runs Step. Step feeds the
 * names to the Add callback in 20 ms slices and reports progress, then polls Reading until the
 * reads end. Finish stops the timer, notes why nothing was added and calls OnDone, including after
 * Cancel. A new Start cancels any run under way.
 */
#include "forms/main/mainformadder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <QMimeData>
#include <QUrl>

#include "core/playlist/kplaylistfiles.h"
#include "core/system/kerrors.h"
#include "core/system/kfiles.h"
#include "core/text/kstrings.h"
#include "shell/names.h"

namespace kolvarin {

namespace {

// How long one slice of adding may hold the event loop.
constexpr auto kSlice = std::chrono::milliseconds(20);
// How often the end of the reads is looked for once every name is added.
constexpr auto kReadsPoll = std::chrono::milliseconds(25);

// The error_code overload makes a missing or unreadable path count as a plain file instead of
// throwing.
bool IsFolder(const std::u16string& name)
{
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(Utf16ToFileName(name)), ec);
}

} // namespace

// Sorting is case-insensitive and stable, so "b", "A", "a" becomes "A", "a", "b".
void SortNames(std::vector<std::u16string>& names)
{
    std::stable_sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
        return WideLowerCase(a) < WideLowerCase(b);
    });
}

std::vector<std::u16string> DroppedFiles(const QMimeData& data)
{
    std::vector<std::u16string> names;
    // From the URLs' bytes: a name that is not UTF-8 arrives whole.
    for (const QUrl& url : data.urls())
        if (const std::optional<std::u16string> file = shell::LocalFileOfUrl(url))
            names.push_back(*file);
    return names;
}

// Each folder is replaced in place by its media files, without the files its cue sheets already
// cover, so the drop order is kept.
std::vector<std::u16string> ExpandFolders(const std::vector<std::u16string>& names)
{
    std::vector<std::u16string> files;
    files.reserve(names.size());
    for (const std::u16string& name : names) {
        if (IsFolder(name)) {
            std::vector<std::u16string> found;
            ScanMediaFolder(name, found);
            LeaveOutFilesOfCueSheets(found);
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(name);
        }
    }
    return files;
}

TKFileAdder::TKFileAdder()
{
    QObject::connect(&step_, &QTimer::timeout, this, [this] { Step(); });
}

TKFileAdder::~TKFileAdder()
{
    // The scan owns no state of ours; only its result would be dropped.
    if (scan_.valid())
        scan_.wait();
}

void TKFileAdder::Start(std::vector<std::u16string> names)
{
    Cancel();
    busy_ = true;
    names_.clear();
    next_ = 0;
    added_ = 0;
    awaitingReads_ = false;
    first_ = names.empty() ? std::u16string() : names.front();
    refused_.clear();
    nothingAdded_.clear();
    // The expansion gets its own copy of the names, so the scan thread shares no state with this
    // object.
    scan_ = std::async(std::launch::async, [names = std::move(names)] { return ExpandFolders(names); });
    step_.start(0);
}

void TKFileAdder::Cancel()
{
    if (busy_)
        Finish(true);
}

void TKFileAdder::Step()
{
    if (awaitingReads_) {
        if (!Reading())
            Finish(false);
        return;
    }
    if (scan_.valid()) {
        // The short wait keeps the event loop free while the scan runs; progress (0, 0) marks the
        // scan as still going.
        if (scan_.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
            if (OnProgress)
                OnProgress(0, 0);
            return;
        }
        names_ = scan_.get();
    }
    const auto until = std::chrono::steady_clock::now() + kSlice;
    // The deadline is set just before the loop, so each call adds at least one name while names
    // remain.
    while (next_ < names_.size() && std::chrono::steady_clock::now() < until) {
        if (Add && Add(names_[next_]))
            ++added_;
        else if (refused_.empty())
            refused_ = names_[next_];
        ++next_;
    }
    if (OnProgress)
        OnProgress(next_, names_.size());
    if (next_ < names_.size())
        return;
    // When Reading reports entries still being read, the timer slows to a 25 ms poll instead of
    // finishing.
    if (Reading && Reading()) {
        awaitingReads_ = true;
        step_.start(kReadsPoll);
        return;
    }
    Finish(false);
}

void TKFileAdder::Finish(bool cancelled)
{
    step_.stop();
    awaitingReads_ = false;
    // Waiting here means no scan outlives a cancelled or ended run.
    if (scan_.valid())
        scan_.wait();
    scan_ = {};
    busy_ = false;
    names_.clear();
    // No name reached Add: what was given were folders without files.
    if (added_ == 0 && !cancelled && !first_.empty())
        nothingAdded_ = NothingAddedText(refused_.empty() ? first_ : refused_, refused_.empty());
    if (OnDone)
        OnDone(added_, cancelled);
}

} // namespace kolvarin
