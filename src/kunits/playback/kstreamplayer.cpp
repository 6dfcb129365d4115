/*
 * Plays internet streams in a channel slot and records what they download. Play makes a number of
 * passes over the URL creators, then sets up the equalizer and attributes, plays, names the
 * station and prepares the recorder. Update shows the buffering or the stream's title and ends the
 * medium once the stream has stopped. Downloaded blocks reach RecordBlock through
 * RecordDownloadProc from the audio library. recorder_ is shared with that callback and guarded by
 * recordMutex_. Write failures are kept in recorder_ as text until ReportRecordingFailure logs and
 * shows them on the main thread. Free helpers split the ICY and meta tags into key-value pairs.
 */
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"
#include "core/text/kwideformat.h"
#include "playback/kplayers_p.h"

namespace kolvarin {

namespace {

// The order in which Play tries the creators: the general one first, then the AAC, AC3 and FLAC
// add-ons.
constexpr TURLCreator kURLCreators[] = {&BASS_StreamCreateURL, &BASS_AAC_StreamCreateURL, &BASS_AC3_StreamCreateURL,
                                        &BASS_FLAC_StreamCreateURL};

// The mask with every "%title%" (any letter case) replaced, made safe as a
// file name: cut to whole characters where a station's long title would
// leave no room for the extension in a file name's 255 bytes.
std::string RecordNameOf(const std::string& mask, const std::u16string& title)
{
    // 240 bytes leave room for the extension within 255.
    constexpr size_t kMostBytes = 240;
    std::u16string text = AnsiToUtf16(mask);
    const std::u16string key = u"%title%";
    // PosText gives a 1-based position, 0 when absent, so the replace starts at pos - 1; each pass
    // searches again from the start.
    for (int64_t pos = PosText(key, text); pos > 0; pos = PosText(key, text))
        text.replace(static_cast<size_t>(pos - 1), key.size(), title);
    std::string name = Utf16ToUtf8(ReplaceInvalidFileNameChars(text));
    if (name.size() > kMostBytes) {
        size_t cut = kMostBytes;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. Stepping back over them puts the
        // cut on a character's first byte, and resize drops that character with all that follows.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

std::vector<TKey> StreamKeyValues(const TStreamSet& set)
{
    std::vector<TKey> pairs;
    // The ICY header list, which clears the pairs, is split on ':'. The meta string is then added,
    // split on '='. The appended ';' ends its last pair.
    SplitKeyValues(TagListToText(StreamSetGetTags(set, bass::kTagIcy)), pairs, ':', true, ';');
    if (const char* meta = StreamSetGetTags(set, bass::kTagMeta))
        SplitKeyValues(std::string(meta) + ";", pairs, '=', false, ';');
    return pairs;
}

} // namespace

// For example, with end 1000, downloaded 600 and current 200, block streaming gives
// (600-200)*100/1000 = 40 and otherwise 60; the result is clamped to 0..100.
double BufferFillPercent(QWORD end, QWORD downloaded, QWORD current, bool blockStreaming)
{
    // An unknown end (0 or the failure value) is no fill at all.
    if (end == 0 || end == static_cast<QWORD>(-1) || downloaded == static_cast<QWORD>(-1))
        return 0;
    const double ahead = blockStreaming ? static_cast<double>(downloaded) - static_cast<double>(current)
                                        : static_cast<double>(downloaded);
    return std::clamp(ahead * 100.0 / static_cast<double>(end), 0.0, 100.0);
}

std::string RecordFormatExtension(int format)
{
    static const char* const extensions[] = {".mp3", ".aac", ".ac3", ".flac", ".wav", ".ogg"};
    // Indexes 0..5 are the formats RecordFormatOfChannelType returns; any other gives ".unknown".
    return format >= 0 && format <= 5 ? extensions[format] : ".unknown";
}

int RecordFormatOfChannelType(DWORD channelType)
{
    switch (channelType) {
    case bass::kCtypeAac: return 1;
    case bass::kCtypeAc3: return 2;
    case bass::kCtypeFlac: return 3;
    case bass::kCtypeWav:
    case bass::kCtypeWavPcm:
    case bass::kCtypeWavFloat: return 4;
    case bass::kCtypeOgg: return 5;
    // Any other type, MP3 among them, records as format 0, ".mp3".
    default: return 0;
    }
}

std::string TagListToText(const char* tags)
{
    std::string text;
    if (!tags)
        return text;
    // tags is a run of NUL-terminated strings ended by an empty one; each becomes "string;".
    for (const char* p = tags; *p; p += std::char_traits<char>::length(p) + 1)
        text += std::string(p) + ";";
    return text;
}

void SplitKeyValues(std::string text, std::vector<TKey>& pairs, char separator, bool clear, char terminator)
{
    if (clear)
        pairs.clear();
    // Leading segments without a separator (the status line) are dropped.
    for (;;) {
        const size_t end = text.find(terminator);
        if (end == std::string::npos)
            break;
        const size_t sep = text.find(separator);
        // Parsing starts at the first segment whose separator comes before its terminator. For
        // example, in "ICY 200 OK;icy-name:X;" the first segment has no ':' and is dropped.
        if (sep != std::string::npos && sep < end)
            break;
        text.erase(0, end + 1);
    }
    auto trimmed = [](const std::string& s) {
        const size_t a = s.find_first_not_of(" \t\r\n");
        return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
    };
    while (text.find(terminator) != std::string::npos) {
        const size_t sep = text.find(separator);
        const size_t end = text.find(terminator);
        // Later segments without a separator are skipped the same way.
        if (sep == std::string::npos || sep > end) {
            text.erase(0, end + 1);
            continue;
        }
        // The key runs to the first separator and the value to the terminator, so later separators
        // stay in the value. For example, "StreamTitle='A - B';" gives key StreamTitle and value A
        // - B once the quotes are stripped.
        TKey pair{text.substr(0, sep), text.substr(sep + 1, end - sep - 1)};
        text.erase(0, end + 1);
        if (pair.Value.size() > 1 && pair.Value.front() == '\'' && pair.Value.back() == '\'')
            pair.Value = pair.Value.substr(1, pair.Value.size() - 2);
        // Pairs with a blank key or value are dropped; stored ones keep their own whitespace.
        if (!trimmed(pair.Key).empty() && !trimmed(pair.Value).empty())
            pairs.push_back(std::move(pair));
    }
}

bool FindKeyValue(const std::string& key, const std::vector<TKey>& pairs, TKey& pair)
{
    for (const auto& p : pairs) {
        // Keys match regardless of letter case, and the first match wins. With no match the pair
        // is cleared, so the caller reads an empty value.
        if (AnsiLowerCase(p.Key) == AnsiLowerCase(key)) {
            pair = p;
            return true;
        }
    }
    pair = {};
    return false;
}

// Any recording file still open is closed.
TKStreamPlayer::~TKStreamPlayer() { RecordOff(); }

void TKStreamPlayer::Play(const std::u16string& url)
{
    const char* proc = "TKSystem.Play";
    TKPlayState& state = State();
    BeginStart();
    SelectChannelSlot();
    ChangeStatusConnecting();
    url_ = Utf16ToUtf8(url);
    bufferPercent_ = 0;
    {
        // Reset under the lock, because the download callback reads recorder_.
        MutexLock lock(recordMutex_);
        recorder_.Format = 0;
    }
    // Negative settings count as 0, and without Config both are 0.
    BASS_SetConfig(bass::kConfigNetTimeout, static_cast<DWORD>(Config ? std::max(Config->TryURLTime, 0) : 0));
    BASS_SetConfig(bass::kConfigNetPrebuf, static_cast<DWORD>(Config ? std::max<int>(Config->NetPrebuffer, 0) : 0));
    TStreamSet& slot = Slots().Current();
    bool connected = false;
    int error = bass::kOk;
    std::string reason; // of the last attempt, in the words of what failed
    // Each pass tries the whole creator list; without Config no pass runs and the start fails.
    const int passes = Config ? Config->NumTrysURLStream : 0;
    for (int pass = 0; pass < passes && !connected; ++pass) {
        for (TURLCreator creator : kURLCreators) {
            Log(proc, "Connect to " + Quoted(url_) + "...");
            // Each attempt gets a new source id, handed to the download callback together with
            // this player. Only the id of the attempt that connected becomes recorder_.Source, so
            // blocks of failed attempts are ignored.
            recordSources_.push_back({this, ++lastRecordSource_});
            StreamSetCreateURL(creator, url_, 0, bass::kStreamStatus, slot, 0, &recordSources_.back(),
                               &RecordDownloadProc);
            connected = StreamSetAssigned(slot);
            error = BASS_ErrorGetCode();
            reason = BASS_ErrorGetText();
            if (!connected && !reason.empty())
                Log(proc, "Connect to " + Quoted(url_) + " failed: " + reason);
            // Only a format one kind of stream refuses leaves the next kind a
            // chance; a server that did not answer in time, or refused, would
            // keep each of them waiting as long, and the window with them.
            if (connected || (error != bass::kErrorFileForm && error != bass::kErrorCodec))
                break;
        }
    }
    SetStreamInfo(state.StreamInfos, slot[0]);
    if (!connected) {
        FailStart(TKErrorCode::StreamCreate, url, -1);
        // "could not be played" alone leaves the user guessing at a problem
        // only the certificate's owner or the user's trust can solve. What
        // matters comes first: the label shows some thirty characters.
        if (error == bass::kErrorCertificate)
            ShowStatusText(u"Certificate not trusted: " + Utf8ToUtf16(reason));
        return;
    }
    {
        BassChannelInfo info;
        StreamSetGetInfo(slot, info);
        MutexLock lock(recordMutex_);
        // Format and Source change together under the lock, so from here on the callback writes
        // this stream's blocks under its extension.
        recorder_.Format = RecordFormatOfChannelType(info.ctype);
        recorder_.Source = lastRecordSource_;
    }
    SetupEqualizer();
    ApplyEqualizer();
    ApplyStartAttributes(slot, true);
    // A set that will not play is freed here before the start fails.
    if (!StreamSetPlay(slot, false, 0)) {
        StreamSetFree(slot);
        FailStart(TKErrorCode::StreamPlay, url, -1);
        return;
    }
    ShowMenus({.Audio = true, .LiveStream = true});
    state.ChannelLength = 0;
    EnterPlaying(url);

    TKey station;
    FindKeyValue("icy-name", StreamKeyValues(slot), station);
    // Header values keep the blank after the colon; a caption or file name must not.
    std::u16string stationName = TrimWide(DecodeEightBitText(station.Value));
    // The entry's caption becomes the station name, and CurrentEntry is copied again so that it
    // shows the new caption.
    if (!stationName.empty() && state.CurrentItem) {
        state.CurrentItem->Caption = stationName;
        state.CurrentEntry = *state.CurrentItem;
    }
    state.Medium.Station = stationName;
    // "unknown" names only the recording; Medium.Station stays empty.
    if (stationName.empty())
        stationName = u"unknown";
    // Blocks are written only while recording is enabled; StartRecorder prepares the name either
    // way.
    if (Config && Config->LSASAutoRecord) {
        RecordOn();
    }
    StartRecorder(stationName);
    FinishStart(false);
}

void TKStreamPlayer::StartRecorder(const std::u16string& stationName)
{
    MutexLock lock(recordMutex_);
    // An earlier file is closed first; the new one is opened with the next block.
    CloseRecording();
    recorder_.Failed = false;
    recorder_.SplitPending = false;
    // Without Config the mask is "%TITLE%", so the name is the station name alone.
    recorder_.Name = RecordNameOf(Config ? Config->LSAS.FormatMask : "%TITLE%", stationName);
    recorder_.Playing = true;
}

// A stream fades out even over a fade that still runs.
void TKStreamPlayer::Stop(bool)
{
    const bool fade = Config && Config->Fader.Enabled;
    if (fade)
        bufferPercent_ = 0;
    EndSlot(fade);
}

void TKStreamPlayer::Leaving()
{
    // EndSlot and FadeOutSlot call this before the slot stops, so the recording is closed first,
    // and a failure from its last close is reported at once.
    RecordOff();
    ReportRecordingFailure();
}

void TKStreamPlayer::Pause()
{
    TKSlotPlayer::Pause();
    // RecordBlock drops blocks while Playing is false, so a pause leaves a gap in the file rather
    // than writing the stream on.
    SetRecordPlaying(false);
}

void TKStreamPlayer::Resume()
{
    TKSlotPlayer::Resume();
    SetRecordPlaying(true);
}

void TKStreamPlayer::Update()
{
    // Failures kept by the download callback can only be shown from here, on the main thread.
    ReportRecordingFailure();
    TKPlayState& state = State();
    const TStreamSet& slot = Slots().Current();
    const DWORD active = StreamSetIsActive(slot);
    // A stream that has ended (a file on a web server, a station that hung
    // up) ends the medium like a file: not the buffering text for ever.
    if (SysPlayed && active == bass::kActiveStopped) {
        System().EndOfTrack();
        return;
    }
    // The failure value of the flags counts as no block streaming.
    const DWORD flags = BASS_ChannelFlags(slot[0], 0, 0);
    bufferPercent_ = BufferFillPercent(BASS_StreamGetFilePosition(slot[0], bass::kFilePosEnd),
                                       BASS_StreamGetFilePosition(slot[0], bass::kFilePosDownload),
                                       BASS_StreamGetFilePosition(slot[0], bass::kFilePosCurrent),
                                       flags != static_cast<DWORD>(-1) && (flags & bass::kStreamBlock));
    // Any state but playing shows the buffering text with the fill percentage.
    if (active != bass::kActivePlaying) {
        state.PlayingTitle = WideFormat(state.Texts.Buffering, bufferPercent_, u"%");
        ShowStatusText(state.PlayingTitle);
        return;
    }
    const int64_t position = StreamSetGetPosition(slot);
    TKey title;
    FindKeyValue("StreamTitle", StreamKeyValues(slot), title);
    const std::u16string streamTitle = TrimWide(DecodeEightBitText(title.Value));
    // Without a stream title the entry's caption is shown.
    const std::u16string titleText = streamTitle.empty() ? state.CurrentEntry.Caption : streamTitle;
    const std::u16string text = WideFormat(state.Texts.IsPlaying, titleText);
    // Only a changed status text renames the recording. With split set, the next block closes the
    // current file and opens one under the new name.
    if (text != StatusText() && !titleText.empty()) {
        if (Config && Config->LSAS.AutoChangeTitle)
            SetRecordName(RecordNameOf(Config->LSAS.FormatMask, titleText), true);
        state.PlayingTitle = text;
        ShowStatusText(text);
    }
    // A change is announced only when the title differs, a title that became empty included.
    if (streamTitle != state.Medium.Tags.Title) {
        state.Medium.Tags.Title = streamTitle;
        TagsChanged();
    }
    if (position > 0)
        ShowTimeOf(StreamSetBytesToMilliseconds(slot, position));
}

void TKStreamPlayer::SetRecordName(const std::string& name, bool split)
{
    MutexLock lock(recordMutex_);
    recorder_.Name = name;
    // A pending split stays pending until RecordBlock acts on it; a later call without split does
    // not clear it.
    recorder_.SplitPending = recorder_.SplitPending || split;
}

TKSystem::TKRecorder TKStreamPlayer::RecorderState() const
{
    MutexLock lock(recordMutex_);
    // A copy is taken under the lock, so the caller reads it without holding the lock.
    return recorder_;
}

void TKStreamPlayer::RecordOn()
{
    {
        MutexLock lock(recordMutex_);
        recorder_.Enabled = true;
        recorder_.Failed = false; // the user may have made room meanwhile
    }
    ShowRecording(true);
}

void TKStreamPlayer::RecordOff()
{
    {
        MutexLock lock(recordMutex_);
        recorder_.Enabled = false;
        recorder_.Playing = false;
        // CloseRecording and RecordingFailed take no lock themselves; each caller holds
        // recordMutex_.
        CloseRecording();
    }
    ShowRecording(false);
}

void TKStreamPlayer::SetRecordPlaying(bool playing)
{
    MutexLock lock(recordMutex_);
    recorder_.Playing = playing;
}

void TKStreamPlayer::RecordDownloadProc(const void* buffer, DWORD length, void* user)
{
    const auto* source = static_cast<const TKRecordSource*>(user);
    // user is the TKRecordSource given when the stream was created; its id tells RecordBlock which
    // stream the block came from.
    source->Player->RecordBlock(source->Id, buffer, length);
}

void TKStreamPlayer::RecordBlock(uint64_t source, const void* buffer, DWORD length)
{
    MutexLock lock(recordMutex_);
    TKSystem::TKRecorder& r = recorder_;
    // Blocks of another stream (one that fades out) never reach this file.
    if (r.Name.empty() || !r.Playing || source != r.Source)
        return;
    // A pending split closes the old file before this block, so the block starts the new file, and
    // Failed is cleared so that the new file gets its try.
    if (r.SplitPending) {
        CloseRecording();
        r.SplitPending = false;
        r.Failed = false;
    }
    if (!buffer) {
        // The end of the download closes; it never creates an empty file.
        CloseRecording();
        return;
    }
    // While recording is off, or after a failure, blocks are dropped and no file is opened.
    if (!r.Enabled || r.Failed)
        return;
    if (!r.Stream) {
        // The folder under UserPath is used when the configured path is empty or is not an
        // existing directory.
        std::string folder = UserPath + "data/output/";
        if (Config && !Config->LSAS.OutputPath.empty() && std::filesystem::is_directory(Config->LSAS.OutputPath))
            folder = IncludeTrailingSlash(Config->LSAS.OutputPath);
        std::error_code ec;
        // A failure to create the folder is not reported here; fopen then fails and reports its
        // errno.
        std::filesystem::create_directories(folder, ec);
        r.FileName = folder + r.Name + RecordFormatExtension(r.Format);
        // A file of the same name is removed first; errors are ignored.
        std::filesystem::remove(r.FileName, ec);
        r.Stream = std::fopen(r.FileName.c_str(), "wb");
        if (!r.Stream) {
            RecordingFailed(errno);
            return;
        }
    }
    // After a short write the failure is recorded and the file closed. Failed then drops blocks
    // until RecordOn or a split clears it.
    if (std::fwrite(buffer, 1, length, r.Stream) != length) {
        RecordingFailed(errno);
        std::fclose(r.Stream);
        r.Stream = nullptr;
    }
}

void TKStreamPlayer::CloseRecording()
{
    TKSystem::TKRecorder& r = recorder_;
    // What the buffer still held is written now: a full disk shows here.
    if (r.Stream && std::fclose(r.Stream) != 0)
        RecordingFailed(errno);
    // Stream is cleared even when fclose fails, so the file is never closed twice.
    r.Stream = nullptr;
}

void TKStreamPlayer::RecordingFailed(int error)
{
    TKSystem::TKRecorder& r = recorder_;
    // Each failure replaces the text before it; only the last is reported.
    r.Failed = true;
    r.Failure = "The recording could not be written to " + Quoted(r.FileName) + ": " +
                std::generic_category().message(error) + ".";
}

void TKStreamPlayer::ReportRecordingFailure()
{
    std::string failure;
    {
        MutexLock lock(recordMutex_);
        // The swap empties Failure under the lock, so each failure is reported once; the logging
        // and showing happen outside the lock.
        failure.swap(recorder_.Failure);
    }
    if (failure.empty())
        return;
    Log("TKStreamPlayer.ReportRecordingFailure", failure);
    if (Config && Config->Notifications.ShowBalloonOnProblems)
        ShowProblem(Utf8ToUtf16(failure));
}

} // namespace kolvarin
