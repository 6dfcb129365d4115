// The next track: the play mode's next entry is opened while the playing
// file nears its end. Without cross-fade the mixer starts it at the frame
// after that file's last one (the gapless join); the track change itself
// runs as before, from the end sync. With cross-fade on, the next track of
// the playing file's album joins so too (its end sync then stands in for the
// fade sync), and any other waits, opened, for the fade's start, which then
// waits for no file to open.

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kfiles.h"
#include "core/system/kglobals.h"
#include "playback/kcuetags.h"
#include "playback/kequalizer.h"
#include "playback/kgainlevel.h"
#include "playback/kplayers_p.h"

namespace kolvarin {

namespace {

// How long a start waits for a file's tags before it plays at the level of
// a file without them (taking them when they come): a hostile or slow file
// holds the opener's thread (the next track: the window) this long at most.
constexpr auto kLevelTagsWait = std::chrono::milliseconds(250);

} // namespace

// One stream running on needs no cross-fade off: only the play mode.
bool RunsOnAllowed(const TKPlayState& state)
{
    return Config && Config->PlayMode.Enabled && !QuitAfterPlay && !state.StopAfterCurrent;
}

namespace {

// A cue track's set waits at its range's start.
bool Sounds(const TStreamSet& set, int64_t start)
{
    return set[0] && (StreamSetIsActive(set) == bass::kActivePlaying || StreamSetGetPosition(set) > start);
}

} // namespace

bool TKFilePlayer::MayJoin() { return RunsOnAllowed(State()) && (!Config->Fader.Enabled || Config->Fader.KeepAlbums); }

uint64_t TKFilePlayer::ReadLevelTags(const std::u16string& fileName)
{
    return levelReader_.Read(fileName, true, TTagReader::ID3, {});
}

void TKFilePlayer::AwaitLevelTags(uint64_t ticket) { levelReader_.WaitTags(ticket, kLevelTagsWait); }

TKTags TKFilePlayer::WaitLevelTags(uint64_t& ticket, bool wait)
{
    std::optional<TKTags> tags = levelReader_.WaitTags(ticket, wait ? kLevelTagsWait : std::chrono::milliseconds(0));
    if (!tags)
        return {};
    ticket = 0;
    return std::move(*tags);
}

void TKFilePlayer::ApplyGain()
{
    if (SysActive && State().SystemType == TSystemType::BassFile)
        StreamSetSetGain(Slots().Current(), ReplayGainFactor(tags_.Gain, sheetGain_, ConfigOrDefaults()));
    StreamSetSetGain(next_.Set, ReplayGainFactor(next_.Tags.Gain, next_.SheetGain, ConfigOrDefaults()));
    SetRunOnGain();
}

void TKFilePlayer::SetRunOnGain()
{
    if (next_.RunsOn && !next_.Set[0] && Slots().Current()[0] == next_.After)
        StreamSetSetGainAt(Slots().Current(), ReplayGainFactor(next_.Tags.Gain, next_.SheetGain, ConfigOrDefaults()),
                           next_.Range.Start);
}

void TKFilePlayer::ReloadGain(const std::vector<std::u16string>& files)
{
    const auto reread = [&](const std::u16string& entryName, TKTags& tags) {
        const std::u16string media = MediaFileOfEntryName(entryName);
        if (std::find(files.begin(), files.end(), media) != files.end())
            tags.Gain = ReadTags(media, TTagReader::ID3).Gain;
    };
    if (SysActive && State().SystemType == TSystemType::BassFile)
        reread(State().CurrentEntry.FileName, tags_);
    reread(next_.FileName, next_.Tags);
    ApplyGain();
}

void TKFilePlayer::TakeLateTags()
{
    if (tagTicket_ == 0)
        return;
    std::optional<TKReadTags> read = levelReader_.Take(tagTicket_);
    if (!read)
        return;
    tagTicket_ = 0;
    tags_ = std::move(read->Tags);
    if (next_.RunsOn)
        next_.Tags = tags_; // one file
    if (SysActive && State().SystemType == TSystemType::BassFile) {
        StreamSetSetGain(Slots().Current(), ReplayGainFactor(tags_.Gain, sheetGain_, ConfigOrDefaults()));
        SetRunOnGain();
    }
}

int TKFilePlayer::PickNext(int playing, const std::function<int(int)>& random)
{
    return ChooseNextIndex(false, true, playing, false, Config ? Config->PlayMode.Mode : 0, PlaylistCount(), -1,
                           random);
}

void TKFilePlayer::PrepareNext()
{
    const TKPlayState& state = State();
    if (next_.RunsOn || !RunsOnAllowed(state) || !SysActive || state.SystemType != TSystemType::BassFile ||
        StreamSetIsActive(Slots().Current()) != bass::kActivePlaying)
        return;
    if (!next_.Set[0] && !OpenNext())
        return;
    // A cross-fade stands unless the album rule joins the next track.
    if (next_.Joins || (Config->Fader.Enabled && !(MayJoin() && FollowsOnAlbum(tags_, next_.Tags))))
        return;
    JoinNext();
}

bool TKFilePlayer::OpenNext()
{
    const TStreamSet& current = Slots().Current();
    const int64_t left = std::max<int64_t>(Length() - CurrentPosition(), 0);
    if (StreamSetBytesToMilliseconds(current, left) >= kNextTrackAheadMs + (Config->Fader.Enabled ? FadeTime() : 0))
        return false;
    const int playing = PlaylistPlayingIndex();
    if (playing < 0)
        return false;
    const int index = PickNext(playing, [](int n) { return std::rand() % n; });
    const TKPlaylistEntry* entry = PlaylistGetItem(index);
    if (!entry)
        return false;
    const std::u16string fileName = entry->FileName;
    const std::optional<TKCueRange> cue = ParseCueTrackFileName(fileName);
    const std::u16string media = cue ? cue->File : fileName;
    const TKRoute route = KnownRouteOfMedium(media);
    if ((route.Known && route.Type != TSystemType::BassFile) || !KFileExists(media))
        return false;
    Log("TKSystem.PrepareNext", "Open entry " + std::to_string(index) + " to follow");
    TKNextTrack next;
    next.TagTicket = ReadLevelTags(media);
    next.Tags = WaitLevelTags(next.TagTicket, true);
    next.Entry = entry;
    next.FileName = fileName;
    next.Index = index;
    next.PlayingIndex = playing;
    next.After = current[0];
    // One that cannot be opened is reported when its turn comes; the route
    // probe's open of a file whose side is not known yet finds it.
    if (route.Known)
        StreamSetCreateMediumFile(media, next.Set, State().SpeakerCount);
    else
        OpenByRouteProbe(media, next.Set, State().SpeakerCount);
    if (!StreamSetAssigned(next.Set)) {
        StreamSetFree(next.Set);
        return false;
    }
    next.Range = ApplyCueRange(next.Set, cue);
    int volume = 0, pan = 0;
    StreamSetGetAttributes(next.Set, next.BaseFrequency, volume, pan);
    if (cue)
        if (const std::optional<TKCueTags> sheet = ReadCueTrackTags(*cue))
            next.SheetGain = sheet->Tags.Gain;
    next_ = std::move(next);
    return true;
}

void TKFilePlayer::JoinNext()
{
    const TKPlayState& state = State();
    const TStreamSet& current = Slots().Current();
    Log("TKSystem.PrepareNext", "Entry " + std::to_string(next_.Index) + " follows without a gap");
    for (int band = 0; band < EqualizerBandCount; ++band) {
        StreamSetSetFX(next_.Set, BASS_FX_DX8_PARAMEQ, next_.EqualizerFX[band]);
        for (HFX fx : next_.EqualizerFX[band]) {
            SetEqualizerBandDefaults(fx, band);
            SetEqualizerEffectGain(fx, state.EqualizerSliders[band]);
        }
    }
    StreamSetSetAttributes(next_.Set, SpeedFrequency(next_.BaseFrequency, state.SpeedValue), kFullVolume,
                           state.ChannelBalance);
    StreamSetSetGain(next_.Set, ReplayGainFactor(next_.Tags.Gain, next_.SheetGain, *Config));
    for (size_t i = 0; i < next_.Set.size(); ++i)
        if (next_.Set[i] && current[i] && !BASS_ChannelPlayAfter(next_.Set[i], current[i]) && i == 0) {
            // The playing file ended meanwhile: the track change runs as without it.
            DropNext();
            return;
        }
    next_.Joins = true;
    if (Config->Fader.Enabled)
        SetEndSyncs(); // the join replaces the fade
}

bool TKFilePlayer::TakeWaitingNext(const std::u16string& fileName)
{
    if (!next_.Set[0] || next_.Joins || next_.Entry != State().CurrentItem || next_.FileName != fileName)
        return false;
    range_ = next_.Range;
    Slots().Current() = next_.Set;
    tags_ = std::move(next_.Tags);
    tagTicket_ = next_.TagTicket;
    next_ = {};
    // The medium is shown with its tags, as an opened file's are read by
    // then; those of a file the route probe opened are asked for here.
    if (probeOtherwise_)
        StartTagRead(fileName, TSystemType::BassFile);
    AwaitTagRead(kLevelTagsWait);
    return true;
}

void TKFilePlayer::CheckNext()
{
    if (!next_.Set[0])
        return;
    // One that waits for the fade's start is joined by PrepareNext once the fade is off.
    bool keep = (next_.Joins ? MayJoin() : RunsOnAllowed(State())) && SysActive &&
                State().SystemType == TSystemType::BassFile && Slots().Current()[0] == next_.After;
    if (keep) {
        const TKPlaylistEntry* playing = PlaylistGetItem(next_.PlayingIndex);
        const TKPlaylistEntry* entry = PlaylistGetItem(next_.Index);
        // A random pick stands while its entry does.
        const int picked = next_.Index;
        keep = playing && playing->PlayState && entry == next_.Entry && entry->FileName == next_.FileName &&
               PickNext(next_.PlayingIndex, [picked](int n) { return picked < n ? picked : -1; }) == picked;
    }
    if (keep)
        return;
    Log("TKSystem.PrepareNext", "Give up entry " + std::to_string(next_.Index) + ": it does not play next any more");
    const bool ranOn = next_.RunsOn;
    DropNext();
    // The playing track ends where it did again, with its own syncs; a join
    // that stood in for the fade gives it back.
    if ((ranOn || (Config && Config->Fader.Enabled)) && SysActive && State().SystemType == TSystemType::BassFile)
        SetEndSyncs();
}

void TKFilePlayer::DropNext()
{
    if (next_.RunsOn && !next_.Set[0] && Slots().Current()[0] == next_.After) {
        StreamSetSetEnd(Slots().Current(), range_.End);
        // Its level from its start is dropped with it.
        StreamSetSetGain(Slots().Current(), ReplayGainFactor(tags_.Gain, sheetGain_, ConfigOrDefaults()));
    }
    StreamSetFree(next_.Set);
    next_ = {};
}

bool TKFilePlayer::NextSounds(const std::u16string& fileName)
{
    return Sounds(next_.Set, next_.Range.Start) && next_.Entry == State().CurrentItem && next_.FileName == fileName;
}

void TKFilePlayer::TakeNext(TStreamSet& slot)
{
    range_ = next_.Range;
    slot = next_.Set;
    tags_ = std::move(next_.Tags);
    sheetGain_ = next_.SheetGain;
    tagTicket_ = next_.TagTicket;
    Slots().EqualizerFX = next_.EqualizerFX;
    State().BaseFrequency = next_.BaseFrequency;
    next_ = {};
}

void TKFilePlayer::SetPosition(int64_t bytes)
{
    // A seek stays inside a cue track.
    TKSlotPlayer::SetPosition(range_.Start + std::clamp<int64_t>(bytes, 0, State().ChannelLength));
    PrepareNext();
}

void TKFilePlayer::SetSpeed(int speed)
{
    TKSlotPlayer::SetSpeed(speed);
    if (next_.Joins)
        StreamSetSetFrequency(next_.Set, SpeedFrequency(next_.BaseFrequency, speed));
}

void TKFilePlayer::SetBalance(int value, int64_t max)
{
    TKSlotPlayer::SetBalance(value, max);
    ApplyPan(next_.Set);
}

void TKFilePlayer::SetEqualizerBand(int band, int value)
{
    TKSlotPlayer::SetEqualizerBand(band, value);
    for (HFX fx : next_.EqualizerFX[band])
        SetEqualizerEffectGain(fx, value);
}

} // namespace kolvarin
