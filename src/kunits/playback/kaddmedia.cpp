extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <thread>

#include "audio/file_input.h"
#include "core/playlist/kplaylistfiles.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kfiles.h"
#include "core/system/kstampedcache.h"
#include "core/system/ksysinfo.h"
#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"
#include "playback/ksystem.h"
#include "playback/ktagcaption.h"
#include "playback/ktagreader.h"

namespace kolvarin {

namespace {

constexpr int kBufferLengths[] = {5, 100, 250, 1000, 5000};
constexpr int kUpdatePeriods[] = {5, 25, 50, 75, 100};

bool IsPlaylistFile(const std::u16string& ext)
{
    return ext == u".kpl" || ext == u".pls" || ext == u".m3u" || ext == u".cue";
}

// How long FFmpeg may look at one file on the window thread.
constexpr auto kProbeTime = std::chrono::seconds(3);

// What FFmpeg's demuxer finds in a regular file: whether it holds a stream,
// and the duration it reports (-1 when unknown).
struct TKProbe {
    bool Streams = false;
    int64_t Milliseconds = -1;
};

int PastDeadline(void* deadline)
{
    return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(deadline) ? 1 : 0;
}

TKProbe Probe(const std::u16string& fileName)
{
    TKProbe probe;
    if (FileKindOf(fileName) != TFileKind::Regular)
        return probe;
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        return probe;
    auto deadline = std::chrono::steady_clock::now() + kProbeTime;
    context->interrupt_callback = {&PastDeadline, &deadline};
    audio::FileInput input;
    // On failure the context is freed.
    if (input.open(context, Utf16ToFileName(fileName)) != 0)
        return probe;
    if (avformat_find_stream_info(context, nullptr) >= 0 && context->nb_streams > 0) {
        probe.Streams = true;
        if (context->duration != AV_NOPTS_VALUE && context->duration >= 0)
            probe.Milliseconds = context->duration / 1000;
    }
    avformat_close_input(&context);
    return probe;
}

// Whether the audio library opens the file, as a play of it would.
bool AudioLibraryOpens(const std::u16string& fileName)
{
    TStreamSet set{};
    if (!StreamSetCreateMediumFile(fileName, set, 1))
        return false;
    StreamSetFree(set);
    return true;
}

} // namespace

int64_t GetMediaLengthMs(const std::u16string& fileName)
{
    static const std::u16string_view bassExtensions[] = {u".mp1", u".mp2", u".mp3", u".ogg", u".wav", u".mpc",
                                                         u".ape", u".aac", u".mp4", u".wv",  u".ac3", u".flac"};
    const std::u16string ext = WideLowerCase(ExtractFileExtW(fileName));
    for (auto e : bassExtensions) {
        if (e != ext)
            continue;
        TStreamSet set{};
        if (StreamSetCreateMediumFile(fileName, set, 1)) {
            const int64_t ms = StreamSetBytesToMilliseconds(set, StreamSetGetLength(set));
            StreamSetFree(set);
            return ms;
        }
        break;
    }
    return Probe(fileName).Milliseconds;
}

std::string GetMediaLengthText(const std::u16string& fileName)
{
    const int64_t ms = GetMediaLengthMs(fileName);
    return ms < 0 ? "00:00:00" : TimeTextOfMilliseconds(ms);
}

namespace {

// Whether the audio library's call that takes any format opens the file
// (sound, and no picture but a cover), kept while the file is unchanged:
// the playlist's paint and the next track's look-ahead ask at each tick.
TKStampedCache<bool>& SoundOnlyFiles()
{
    static TKStampedCache<bool> files(1024, 1 << 20);
    return files;
}

size_t BoolBytes(bool) { return sizeof(bool); }

} // namespace

TKRoute KnownRouteOfMedium(const std::u16string& fileName)
{
    static const std::vector<std::string> noneAccepted;
    const bool acceptAll = !Config || Config->AcceptAllFiles;
    const TSystemType type =
        SystemTypeOfFileName(fileName, acceptAll, Config ? Config->AcceptedExtensions : noneAccepted);
    if ((type != TSystemType::DirectXAudio && type != TSystemType::DirectXVideo) || IsURL(fileName) ||
        FileKindOf(fileName) != TFileKind::Regular)
        return {type, true};
    const std::optional<bool> sound = SoundOnlyFiles().Find(fileName);
    if (!sound)
        return {type, false};
    return {*sound ? TSystemType::BassFile : type, true};
}

bool RouteProbeOpens(const std::u16string& fileName, TStreamSet& set, int speakers)
{
    const bool opened = StreamSetCreateFile(&BASS_FFMPEG_StreamCreateFile, fileName, set, speakers, 0) != 0;
    SoundOnlyFiles().Get(
        fileName, -1, [opened] { return opened; }, &BoolBytes);
    return opened;
}

bool OpenByRouteProbe(const std::u16string& fileName, TStreamSet& set, int speakers)
{
    if (!RouteProbeOpens(fileName, set, speakers))
        return false;
    // A format with a decoder of its own plays by it, as its later starts
    // open it.
    if (DecoderOfFileName(fileName) != &BASS_FFMPEG_StreamCreateFile) {
        StreamSetFree(set);
        StreamSetCreateMediumFile(fileName, set, speakers);
    }
    return true;
}

TSystemType SystemTypeOfMedium(const std::u16string& fileName)
{
    const TKRoute route = KnownRouteOfMedium(fileName);
    if (route.Known)
        return route.Type;
    TStreamSet set{};
    const bool sound = RouteProbeOpens(fileName, set, 1);
    StreamSetFree(set);
    return sound ? TSystemType::BassFile : route.Type;
}

namespace {

// Whether the medium opens as its play would, by the route and side found
// for it on the main thread. Any thread.
bool MediumOpens(const std::u16string& fileName, const TKRoute& route, TSystemType type)
{
    if (!route.Known) {
        // The route probe's open tells that the audio library plays it.
        TStreamSet set{};
        const bool sound = RouteProbeOpens(fileName, set, 1);
        StreamSetFree(set);
        if (sound)
            return true;
    }
    switch (type) {
    case TSystemType::None: return false;
    case TSystemType::BassStream:
    case TSystemType::DirectXStream:
    case TSystemType::CDTrack: return true;
    case TSystemType::DVD: return FileKindOf(fileName) == TFileKind::Regular;
    case TSystemType::BassFile: return FileKindOf(fileName) == TFileKind::Regular && AudioLibraryOpens(fileName);
    case TSystemType::DirectXAudio:
    case TSystemType::DirectXVideo: return Probe(fileName).Streams;
    }
    return false;
}

} // namespace

void AskMediumPlays(const std::u16string& fileName, std::function<void(bool plays)> answered)
{
    if (PlaySystem)
        PlaySystem->AskEntryPlays(fileName, std::move(answered));
    else
        answered(false);
}

bool EntriesReading() { return PlaySystem && PlaySystem->EntriesReading(); }

void TKSystem::AskEntryPlays(const std::u16string& entryName, std::function<void(bool plays)> answered)
{
    const std::u16string fileName = MediaFileOfEntryName(entryName);
    const TKRoute route = KnownRouteOfMedium(fileName);
    const TSystemType type = LoggedSystemType(fileName, route.Type);
    const uint64_t ticket = entryReader_->Read(
        {fileName, false, false, [fileName, route, type] { return MediumOpens(fileName, route, type); }});
    awaitedPlays_.emplace_back(ticket, std::move(answered));
}

bool TKSystem::AddFileToPlaylist(const std::u16string& fileName)
{
    const std::u16string ext = WideLowerCase(ExtractFileExtW(fileName));
    // A cue sheet is its tracks, whatever the settings say of lists; what
    // it could not give is in the status already.
    if ((Config && Config->OFAReadPlaylistFiles && IsPlaylistFile(ext)) || ext == u".cue") {
        LoadListFile(fileName, ext, false);
        return true;
    }
    // The extension's type where the route probe has not run: the add
    // opens nothing to find the side, which the file's start finds.
    const TSystemType type = LoggedSystemType(fileName, KnownRouteOfMedium(fileName).Type);
    if (type == TSystemType::None)
        return false;
    // A web address is a stream: nothing to read from it here.
    if (IsURL(fileName)) {
        PlaylistAdd(fileName, fileName, "00:00:00", false, "00");
        return true;
    }
    // A pipe, socket or device would wait for ever once opened; a missing
    // file is added, and reported when it is played.
    const TFileKind kind = FileKindOf(fileName);
    if (kind != TFileKind::Regular && kind != TFileKind::Missing)
        return false;
    // Tags of audio files only: a video's container tags name no track.
    const bool readTags =
        Config && Config->OFAReadID3Tag && (type == TSystemType::BassFile || type == TSystemType::DirectXAudio);
    std::string track = "00";
    if (ext == u".cda")
        track = Utf16ToUtf8(CopyWideChars(fileName.substr(fileName.find_last_of(u"/\\") + 1), 6, 7));
    const int index = PlaylistAdd(GetCaptionFromFileName(fileName), fileName, "00:00:00", false, track);
    // A missing file has nothing to read.
    if (TKPlaylistEntry* entry = PlaylistGetItem(index); entry && kind == TFileKind::Regular) {
        const bool readTime = Config && Config->OFAReadTime;
        awaitedEntries_.push_back({entryReader_->Read({fileName, readTags, readTime, {}}), entry, fileName});
    }
    return true;
}

void TKSystem::LoadListFile(const std::u16string& fileName, const std::u16string& ext, bool play)
{
    const std::string name = Utf16ToFileName(fileName);
    // A list played at once needs its tracks now.
    const bool sheetsLater = !play && (ext == u".pls" || ext == u".m3u" || ext == u".cue");
    const TListedCueSheets sheets = sheetsLater ? TListedCueSheets::Entries : TListedCueSheets::Tracks;
    const int first = PlaylistCount();
    if (ext == u".kpl")
        LoadPlaylistFile(name, play, false);
    else if (ext == u".pls")
        LoadPlsFile(name, play, false, sheets);
    else if (ext == u".cue" && sheetsLater)
        PlaylistAdd(GetCaptionFromFileName(fileName), fileName, "00:00:00", false, "00");
    else if (ext == u".cue")
        LoadCueFile(name, play, false);
    else
        LoadM3uFile(name, play, false, sheets);
    if (!sheetsLater)
        return;
    for (int i = first; i < PlaylistCount(); ++i)
        if (TKPlaylistEntry* entry = PlaylistGetItem(i); IsCueSheetName(entry->FileName))
            awaitedEntries_.push_back(
                {entryReader_->Read({entry->FileName, false, false, {}}), entry, entry->FileName});
}

namespace {

// Puts what an add's read found of the entry's file in it.
void TakeEntryFacts(TKPlaylistEntry& entry, const TKEntryFacts& facts)
{
    if (!facts.Tag.Caption.empty())
        entry.Caption = facts.Tag.Caption;
    if (facts.Tag.Track != "00")
        entry.Track = facts.Tag.Track.substr(0, 2);
    if (!facts.Time.empty())
        entry.Time = facts.Time.substr(0, 8);
}

} // namespace

void TKSystem::EntriesReadTimerTimer()
{
    timers_->SetTimer(TKPlayTimer::EntriesReadTimer, false);
    bool changed = false;
    for (TKEntryFacts& facts : entryReader_->TakeDone()) {
        const auto asked = std::find_if(awaitedPlays_.begin(), awaitedPlays_.end(),
                                        [&facts](const auto& a) { return a.first == facts.Ticket; });
        if (asked != awaitedPlays_.end()) {
            const std::function<void(bool plays)> answered = std::move(asked->second);
            awaitedPlays_.erase(asked);
            answered(facts.Plays);
            continue;
        }
        const auto awaited = std::find_if(awaitedEntries_.begin(), awaitedEntries_.end(),
                                          [&facts](const TKAwaitedEntry& e) { return e.Ticket == facts.Ticket; });
        if (awaited == awaitedEntries_.end())
            continue;
        TKPlaylistEntry* entry = awaited->Entry;
        const std::u16string fileName = std::move(awaited->FileName);
        awaitedEntries_.erase(awaited);
        const int index = PlaylistIndexOfUnchanged(entry, fileName);
        if (index < 0)
            continue;
        ReportCueProblems(fileName, facts.Cue.Problems);
        changed = true;
        // An album in one file with its cue sheet inside is its tracks,
        // unless the whole file plays already; a sheet a list named is its
        // tracks, none when it gives none.
        if ((!facts.Cue.Entries.empty() || IsCueSheetName(fileName)) && entry != CurrentItem())
            Playlist->Replace(index, std::move(facts.Cue.Entries));
        else
            TakeEntryFacts(*entry, facts);
    }
    if (changed)
        PlaylistHooks().RefreshPlaylist.Emit();
}

void TKSystem::AddFilesToPlaylist(const std::vector<std::u16string>& names, bool play)
{
    for (const auto& name : names) {
        const std::u16string ext = WideLowerCase(ExtractFileExtW(name));
        if (KFileExists(name)) {
            if (IsPlaylistFile(ext))
                LoadListFile(name, ext, play);
            else
                AddFileToPlaylist(name);
        } else if (KDirectoryExists(name)) {
            std::vector<std::u16string> files;
            ScanMediaFolder(name, files);
            LeaveOutFilesOfCueSheets(files);
            for (const auto& file : files)
                AddFileToPlaylist(file);
        }
    }
}

void TKSystem::ReadPlaylistItemTag(int index)
{
    TKPlaylistEntry* entry = PlaylistGetItem(index);
    if (!entry)
        return;
    const TKTagCaption tag = ReadTagCaption(entry->FileName, TTagReader::ID3);
    if (tag.Caption.empty())
        return;
    entry->Caption = tag.Caption;
    entry->Track = tag.Track.substr(0, 2);
}

int GetBassBufferLength(int priority) { return kBufferLengths[priority >= 0 && priority <= 4 ? priority : 0]; }
int GetBassUpdatePeriod(int priority) { return kUpdatePeriods[priority >= 0 && priority <= 4 ? priority : 0]; }

void TKSystem::SetBassBuffer()
{
    const int priority = Config ? Config->AudioPlaybackPriority.Priority : 0;
    BASS_SetConfig(bass::kConfigBuffer, static_cast<DWORD>(GetBassBufferLength(priority)));
    BASS_SetConfig(bass::kConfigUpdatePeriod, static_cast<DWORD>(GetBassUpdatePeriod(priority)));
    const int cores = GetCPUCores();
    const bool multi = Config && Config->AudioPlaybackPriority.UseMulticore && cores > 0;
    BASS_SetConfig(bass::kConfigUpdateThreads, static_cast<DWORD>(multi ? cores : 1));
}

} // namespace kolvarin
