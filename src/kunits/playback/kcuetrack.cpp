// Cue tracks on the file player: a track plays its range of the file, and
// the next track of the same file follows on the very stream that plays.

#include "core/playlist/kplaylistprocs.h"
#include "core/system/kdebug.h"
#include "core/system/kglobals.h"
#include "playback/kcuetags.h"
#include "playback/kplayers_p.h"

namespace kolvarin {

namespace {

// Bytes of the lead stream at a cue time, on whole samples of its rate.
int64_t BytesOfCueFrames(const TStreamSet& set, int64_t frames)
{
    BassChannelInfo info;
    if (frames <= 0 || !StreamSetGetInfo(set, info) || info.freq == 0)
        return 0;
    const int64_t perSample = StreamSetSecondsToBytes(set, 1.0) / info.freq;
    return frames * info.freq / kCueFramesPerSecond * perSample;
}

} // namespace

TKByteRange ApplyCueRange(const TStreamSet& set, const std::optional<TKCueRange>& cue)
{
    if (!cue)
        return {};
    const TKByteRange range{BytesOfCueFrames(set, cue->Start), cue->End >= 0 ? BytesOfCueFrames(set, cue->End) : -1};
    if (range.End >= 0)
        StreamSetSetEnd(set, range.End);
    StreamSetSetPosition(set, range.Start);
    return range;
}

bool TKFilePlayer::PrepareRunOn()
{
    TKPlayState& state = State();
    const TStreamSet& slot = Slots().Current();
    if (!next_.RunsOn) {
        if (!cue_ || cue_->End < 0 || next_.Set[0] || !RunsOnAllowed(State()))
            return false;
        const int playing = CurrentIndex();
        // A random pick is never taken for the track after.
        const int index = playing < 0 ? -1 : PickNext(playing, [](int) { return -1; });
        const TKPlaylistEntry* entry = PlaylistGetItem(index);
        const std::optional<TKCueRange> next = entry ? ParseCueTrackFileName(entry->FileName) : std::nullopt;
        if (!next || next->File != cue_->File || next->Start != cue_->End)
            return false;
        Log("TKSystem.PrepareNext", "Entry " + std::to_string(index) + " follows on the playing stream");
        TKNextTrack run;
        run.Entry = entry;
        run.FileName = entry->FileName;
        run.Index = index;
        run.PlayingIndex = playing;
        run.After = slot[0];
        run.BaseFrequency = state.BaseFrequency;
        run.Range = {range_.End, next->End >= 0 ? BytesOfCueFrames(slot, next->End) : -1};
        run.Tags = tags_; // one file
        if (const std::optional<TKCueTags> sheet = ReadCueTrackTags(*next))
            run.SheetGain = sheet->Tags.Gain;
        run.RunsOn = true;
        next_ = std::move(run);
        StreamSetSetEnd(slot, next_.Range.End);
        SetRunOnGain();
    }
    state.EndSyncHandle = StreamSetSetSync(slot, bass::kSyncPos | bass::kSyncOneTime, &TKSystem::SyncEndProc, &System(),
                                           next_.Range.Start);
    return true;
}

void TKFilePlayer::Stop(bool fullStop)
{
    TKChannelSlots& s = Slots();
    if (fullStop || !next_.RunsOn || next_.Set[0] || s.Current()[0] != next_.After ||
        StreamSetGetPosition(s.Current()) < next_.Range.Start) {
        TKSlotPlayer::Stop(fullStop);
        return;
    }
    // The stream has reached the next track: it goes on as that track's.
    RemoveSyncs(s.Current()[0]);
    next_.Set = s.Current();
    next_.EqualizerFX = s.EqualizerFX;
    s.Current() = {};
}

} // namespace kolvarin
