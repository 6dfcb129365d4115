/*
 * Runs a ReplayGain scan on a thread the constructor starts. Run groups the deduplicated names
 * into albums by folder and album tag, then queues the files album by album. A pool of workers
 * takes queue slots through an atomic counter and measures each file's loudness. The worker that
 * measures an album's last file writes every tag of that album. Failures and written names are
 * collected under mutex_, and done_ counts two steps per file for progress.
 */
#include "playback/kgainscan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "core/playlist/kcuesheet.h"
#include "playback/kgaintags.h"
#include "playback/kloudness.h"
#include "playback/ktagcaption.h"

namespace kolvarin {

// Per-file state shared by the workers: the measured loudness, whether measuring succeeded, and
// the index of its album in Run's albums.
struct TKGainScan::TFile {
    TKLoudness Loudness;
    bool Measured = false;
    size_t Album = 0;
};

namespace {

// Left counts the files not yet measured; it is atomic because several workers decrement it at
// once.
struct TAlbum {
    std::vector<size_t> Files;
    bool Tagged = false; // the files share an album tag: they take album gains
    std::atomic<int> Left{0};
};

// Any other result, including Failed, maps to NotWritten.
TGainScanFault FaultOf(TGainWriteResult result)
{
    switch (result) {
    case TGainWriteResult::Missing: return TGainScanFault::Missing;
    case TGainWriteResult::ReadOnly: return TGainScanFault::ReadOnly;
    case TGainWriteResult::Unsupported: return TGainScanFault::Unsupported;
    default: return TGainScanFault::NotWritten;
    }
}

} // namespace

TKGainScan::TKGainScan(std::vector<std::u16string> files, int threads)
{
    // Duplicates are dropped by a linear search, so the first occurrence keeps its place in the
    // order given.
    for (auto& file : files)
        if (std::find(names_.begin(), names_.end(), file) == names_.end())
            names_.push_back(std::move(file));
    // Two steps per file; the count is capped at 2^29 so that doubling it still fits an int.
    steps_ = static_cast<int>(std::min<size_t>(names_.size(), 1 << 29) * 2);
    // hardware_concurrency may report 0, hence at least one thread.
    if (threads <= 0)
        threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    runner_ = std::jthread([this, threads] {
        Run(threads);
        // Set whenever Run returns, after a cancel as well.
        finished_ = true;
    });
}

TKGainScan::~TKGainScan()
{
    // Cancel first, so the workers stop at their next check instead of finishing the queue.
    Cancel();
    if (runner_.joinable())
        runner_.join();
}

void TKGainScan::Fail(size_t index, TGainScanFault fault)
{
    std::lock_guard lock(mutex_);
    failures_.emplace_back(index, fault);
}

std::vector<TKGainScanFailure> TKGainScan::Failures() const
{
    std::lock_guard lock(mutex_);
    // Sorting the pairs puts failures in names_ order, whichever thread reported them first.
    std::vector<std::pair<size_t, TGainScanFault>> sorted = failures_;
    std::sort(sorted.begin(), sorted.end());
    std::vector<TKGainScanFailure> ordered;
    for (const auto& [index, fault] : sorted)
        ordered.push_back({names_[index], fault});
    return ordered;
}

std::vector<std::u16string> TKGainScan::Written() const
{
    std::lock_guard lock(mutex_);
    return written_;
}

void TKGainScan::Run(int threads)
{
    std::vector<TFile> files(names_.size());
    std::vector<std::unique_ptr<TAlbum>> albums;
    std::map<std::u16string, size_t> albumOfKey;
    for (size_t i = 0; i < names_.size() && !cancel_; ++i) {
        // A cue track is refused and counts both of its steps at once.
        if (ParseCueTrackFileName(names_[i])) {
            Fail(i, TGainScanFault::CueTrack);
            done_ += 2;
            continue;
        }
        const std::u16string album = ReadTags(names_[i], TTagReader::ID3).Album;
        // The folder is everything through the last '/'; a name with no '/' gives npos+1, which is
        // 0, so the folder is empty.
        const std::u16string folder = names_[i].substr(0, names_[i].rfind(u'/') + 1);
        size_t index = albums.size();
        if (!album.empty()) {
            // The key joins folder and album, so the same album name in two folders makes two
            // albums; try_emplace keeps the index of the first file.
            const auto [found, added] = albumOfKey.try_emplace(folder + u'\n' + album, index);
            index = found->second;
        }
        // A file without an album tag always gets an album of its own, as its index stays at
        // albums.size().
        if (index == albums.size()) {
            albums.push_back(std::make_unique<TAlbum>());
            albums.back()->Tagged = !album.empty();
        }
        albums[index]->Files.push_back(i);
        ++albums[index]->Left;
        files[i].Album = index;
    }
    // Album by album, so that each is written as soon as it can be.
    std::vector<size_t> queue;
    for (const auto& album : albums)
        queue.insert(queue.end(), album->Files.begin(), album->Files.end());

    // Runs on whichever worker brings Left to zero, so every file of the album has been measured
    // or has failed by then.
    const auto writeAlbum = [&](const TAlbum& album) {
        std::vector<const TKLoudness*> measured;
        double albumPeak = 0;
        for (size_t i : album.Files)
            if (files[i].Measured) {
                measured.push_back(&files[i].Loudness);
                albumPeak = std::max(albumPeak, files[i].Loudness.Peak());
            }
        const double albumLufs = TKLoudness::AlbumLufs(measured);
        for (size_t i : album.Files) {
            if (!files[i].Measured)
                continue;
            TKGainFigures figures{files[i].Loudness.Gain(), files[i].Loudness.Peak(), {}, {}};
            // An untagged album, or a non-finite album loudness, leaves the album figures empty,
            // and the tag writers then remove any old album fields.
            if (album.Tagged && std::isfinite(albumLufs)) {
                figures.AlbumGain = kReplayGainReferenceLufs - albumLufs;
                figures.AlbumPeak = albumPeak;
            }
            const TGainWriteResult result = WriteGainTags(names_[i], figures);
            if (result == TGainWriteResult::Written) {
                std::lock_guard lock(mutex_);
                written_.push_back(names_[i]);
            } else {
                Fail(i, FaultOf(result));
            }
            // The second step of a measured file, counted whether the write succeeded or failed.
            ++done_;
        }
    };

    std::atomic<size_t> next{0};
    const auto work = [&] {
        // next++ hands each queue slot to exactly one worker; k is assigned inside the condition.
        for (size_t k = 0; !cancel_ && (k = next++) < queue.size();) {
            const size_t i = queue[k];
            const TMeasureFault fault = files[i].Loudness.Measure(names_[i], cancel_);
            // A cancelled file leaves Left undecremented, so its album is never written.
            if (fault == TMeasureFault::Cancelled)
                return;
            files[i].Measured = fault == TMeasureFault::None;
            if (!files[i].Measured) {
                Fail(i, fault == TMeasureFault::Missing  ? TGainScanFault::Missing
                        : fault == TMeasureFault::Silent ? TGainScanFault::Silent
                                                         : TGainScanFault::NotDecoded);
                // A file that fails also counts its write step here, so Done can still reach
                // Steps.
                ++done_;
            }
            ++done_;
            // The last file of its album measured: the album is written.
            TAlbum& album = *albums[files[i].Album];
            // Failed files decrement too, so an album is written with whichever of its files were
            // measured.
            if (--album.Left == 0 && !cancel_)
                writeAlbum(album);
        }
    };
    const auto count = static_cast<size_t>(std::max(1, threads));
    std::vector<std::jthread> workers;
    // count-1 extra threads, with the calling thread as the last worker; the jthreads join when
    // the vector is destroyed, so Run returns only after every worker has stopped.
    for (size_t t = 1; t < std::min(count, queue.size()); ++t)
        workers.emplace_back(work);
    work();
}

} // namespace kolvarin
