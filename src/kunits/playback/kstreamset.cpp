/*
 * Drives up to four audio-library streams as one set. Creation opens the same source once per
 * speaker pair, adding a speaker flag to each copy only when more than one copy is made. Every
 * transport, position, gain and attribute call then loops over all non-zero handles, while reads,
 * syncs and conversions go to set[0] alone. StreamSetCreateFile frees the set itself before
 * filling it, but the URL creator only zeroes it. The single-channel helpers at the end map the
 * library's all-ones error value to 0.
 */
#include "kstreamset.h"

#include <cmath>
#include <cstdio>

#include "core/text/kfunctions.h"

namespace kolvarin {

namespace {

// Indexed by copy: CreateEach gives the i-th copy entry i. This order fixes which pair each slot
// of a TStreamSet plays on.
constexpr DWORD kPairFlags[4] = {bass::kSpeakerFront, bass::kSpeakerRear, bass::kSpeakerCenLfe, bass::kSpeakerRear2};

// Used for the non-lead copies, whose results are dropped. Percent values are scaled to the
// library's floats, so volume 45 becomes 0.45 and pan -100 becomes -1.0.
void ChannelSetAttributes(DWORD handle, int frequency, int volume, int pan)
{
    BASS_ChannelSetAttribute(handle, bass::kAttribFreq, static_cast<float>(frequency));
    BASS_ChannelSetAttribute(handle, bass::kAttribVol, volume / 100.0f);
    BASS_ChannelSetAttribute(handle, bass::kAttribPan, pan / 100.0f);
}

// Fills set[0] up to count-1 through open. With one stream the bare flags go through, so a single
// stream gets no speaker routing. Entries from count on are left untouched, which is why both
// creators clear the set first. With 6 speakers (count 3) the return is set[2], so a failure of
// set[0] or set[1] does not show in the result.
template <typename Open>
HSTREAM CreateEach(TStreamSet& set, int speakers, DWORD flags, Open&& open)
{
    const int count = StreamSetStreamCount(speakers);
    HSTREAM last = 0;
    for (int i = 0; i < count; ++i) {
        set[i] = open(count == 1 ? flags : flags | kPairFlags[i]);
        last = set[i];
    }
    return last;
}

} // namespace

// Checked from the top down, so 7 and 8 both give 4, and any value below 4, including zero or a
// negative count, gives 1.
int StreamSetStreamCount(int speakers)
{
    if (speakers >= 7)
        return 4;
    if (speakers == 6)
        return 3;
    if (speakers >= 4)
        return 2;
    return 1;
}

HSTREAM StreamSetCreateFile(TFileCreator creator, const std::u16string& file, TStreamSet& set, int speakers,
                            DWORD flags)
{
    StreamSetFree(set);
    // kUnicode is added because the name is passed as UTF-16 characters.
    return CreateEach(set, speakers, flags,
                      [&](DWORD f) { return creator(false, file.c_str(), 0, 0, f | bass::kUnicode); });
}

HSTREAM StreamSetCreateFile(const std::u16string& file, TStreamSet& set, int speakers, DWORD flags)
{
    return StreamSetCreateFile(&BASS_StreamCreateFile, file, set, speakers, flags);
}

HSTREAM StreamSetCreateURL(TURLCreator creator, const std::string& url, DWORD offset, DWORD flags, TStreamSet& set,
                           int speakers, void* user, DOWNLOADPROC* proc)
{
    set = {};
    // Every copy gets the same proc and user, so a download callback runs once per copy with the
    // same user pointer.
    return CreateEach(set, speakers, flags, [&](DWORD f) { return creator(url.c_str(), offset, f, proc, user); });
}

// Flags are passed as both value and mask, so exactly those bits are set. Only the lead's play
// result is returned: a failed rear copy still gives true, and a set whose lead is 0 gives false.
bool StreamSetPlay(const TStreamSet& set, bool restart, DWORD flags)
{
    bool result = false;
    for (size_t i = 0; i < set.size(); ++i) {
        if (set[i] == 0)
            continue;
        const bool played = BASS_ChannelPlay(set[i], restart);
        BASS_ChannelFlags(set[i], flags, flags);
        if (i == 0)
            result = played;
    }
    return result;
}

void StreamSetStop(const TStreamSet& set)
{
    for (HSTREAM h : set)
        if (h)
            BASS_ChannelStop(h);
}

void StreamSetPause(const TStreamSet& set)
{
    for (HSTREAM h : set)
        if (h)
            BASS_ChannelPause(h);
}

void StreamSetResume(const TStreamSet& set)
{
    for (HSTREAM h : set)
        if (h)
            BASS_ChannelPlay(h, false);
}

// Every entry is zeroed, freed or not, so StreamSetAssigned reads false afterwards.
void StreamSetFree(TStreamSet& set)
{
    for (HSTREAM& h : set) {
        if (h)
            BASS_StreamFree(h);
        h = 0;
    }
}

void StreamSetSetPosition(const TStreamSet& set, int64_t bytes)
{
    for (HSTREAM h : set)
        if (h)
            BASS_ChannelSetPosition(h, static_cast<QWORD>(std::max<int64_t>(bytes, 0)), bass::kPosByte);
}

void StreamSetSetEnd(const TStreamSet& set, int64_t bytes)
{
    for (HSTREAM h : set)
        if (h)
            BASS_ChannelSetPosition(h, bytes < 0 ? static_cast<QWORD>(ChannelGetLength(h)) : static_cast<QWORD>(bytes),
                                    bass::kPosEnd);
}

void StreamSetSetFrequency(const TStreamSet& set, int hz)
{
    for (HSTREAM h : set)
        if (h)
            BASS_ChannelSetAttribute(h, bass::kAttribFreq, static_cast<float>(hz));
}

void StreamSetSetGain(const TStreamSet& set, float factor)
{
    for (HSTREAM h : set)
        if (h)
            BASS_ChannelSetAttribute(h, bass::kAttribGain, factor);
}

void StreamSetSetGainAt(const TStreamSet& set, float factor, int64_t bytes)
{
    for (HSTREAM h : set)
        if (h)
            BASS_ChannelSetGainAt(h, factor, static_cast<QWORD>(std::max<int64_t>(bytes, 0)));
}

// The lead's three sets are chained with &&, so a failed frequency set skips its volume and pan.
// The other copies set all three regardless, and their results are not checked.
bool StreamSetSetAttributes(const TStreamSet& set, int frequency, int volume, int pan)
{
    bool result = false;
    for (size_t i = 0; i < set.size(); ++i) {
        if (set[i] == 0)
            continue;
        if (i == 0) {
            result = BASS_ChannelSetAttribute(set[i], bass::kAttribFreq, static_cast<float>(frequency)) &&
                     BASS_ChannelSetAttribute(set[i], bass::kAttribVol, volume / 100.0f) &&
                     BASS_ChannelSetAttribute(set[i], bass::kAttribPan, pan / 100.0f);
        } else {
            ChannelSetAttributes(set[i], frequency, volume, pan);
        }
    }
    return result;
}

bool StreamSetSlideAttributes(const TStreamSet& set, int frequency, int volume, int time, int pan)
{
    bool result = false;
    for (size_t i = 0; i < set.size(); ++i) {
        if (set[i] == 0)
            continue;
        // A negative time slides in 0 ms. Each copy's slides are chained with &&, so one failed
        // slide skips that copy's remaining ones.
        const DWORD ms = static_cast<DWORD>(std::max(time, 0));
        const bool ok = BASS_ChannelSlideAttribute(set[i], bass::kAttribFreq, static_cast<float>(frequency), ms) &&
                        BASS_ChannelSlideAttribute(set[i], bass::kAttribVol, volume / 100.0f, ms) &&
                        BASS_ChannelSlideAttribute(set[i], bass::kAttribPan, pan / 100.0f, ms);
        if (i == 0)
            result = ok;
    }
    return result;
}

void StreamSetSetFX(const TStreamSet& set, DWORD type, std::array<HFX, 4>& handles)
{
    for (size_t i = 0; i < set.size(); ++i)
        handles[i] = set[i] ? BASS_ChannelSetFX(set[i], type, 0) : 0;
}

// These reads pass set[0] as it is, with no check for 0.
int64_t StreamSetGetPosition(const TStreamSet& set) { return ChannelGetPosition(set[0]); }
int64_t StreamSetGetLength(const TStreamSet& set) { return ChannelGetLength(set[0]); }
DWORD StreamSetIsActive(const TStreamSet& set) { return BASS_ChannelIsActive(set[0]); }
bool StreamSetAssigned(const TStreamSet& set) { return set[0] != 0; }
const char* StreamSetGetTags(const TStreamSet& set, DWORD tagType) { return BASS_ChannelGetTags(set[0], tagType); }

HSYNC StreamSetSetSync(const TStreamSet& set, DWORD type, SYNCPROC* proc, void* user, int64_t param)
{
    return BASS_ChannelSetSync(set[0], type, static_cast<QWORD>(std::max<int64_t>(param, 0)), proc, user);
}

void StreamSetRemoveSync(const TStreamSet& set, HSYNC sync)
{
    // A zero sync handle is skipped.
    if (sync)
        BASS_ChannelRemoveSync(set[0], sync);
}

bool StreamSetGetInfo(const TStreamSet& set, BassChannelInfo& info) { return BASS_ChannelGetInfo(set[0], &info); }

bool StreamSetGetAttributes(const TStreamSet& set, int& frequency, int& volume, int& pan)
{
    return ChannelGetAttributes(set[0], frequency, volume, pan);
}

int64_t StreamSetBytesToMilliseconds(const TStreamSet& set, int64_t bytes)
{
    return BassBytesToMilliseconds(set[0], bytes);
}

int64_t StreamSetSecondsToBytes(const TStreamSet& set, double seconds) { return BassSecondsToBytes(set[0], seconds); }

int64_t ChannelGetPosition(DWORD handle)
{
    const QWORD pos = BASS_ChannelGetPosition(handle, bass::kPosByte);
    // An all-ones value is the library's error return. It becomes 0, so callers never see a huge
    // position.
    return pos == static_cast<QWORD>(-1) ? 0 : static_cast<int64_t>(pos);
}

int64_t ChannelGetLength(DWORD handle)
{
    const QWORD length = BASS_ChannelGetLength(handle, bass::kPosByte);
    return length == static_cast<QWORD>(-1) ? 0 : static_cast<int64_t>(length);
}

bool ChannelGetAttributes(DWORD handle, int& frequency, int& volume, int& pan)
{
    float f = 0, v = 0, p = 0;
    if (!BASS_ChannelGetAttribute(handle, bass::kAttribFreq, &f) ||
        !BASS_ChannelGetAttribute(handle, bass::kAttribVol, &v) ||
        !BASS_ChannelGetAttribute(handle, bass::kAttribPan, &p))
        return false;
    // The frequency is truncated: 44100.9 becomes 44100.
    frequency = static_cast<int>(f);
    // Percent read back rounds: a float of 0.45 must not come back as 44.
    volume = static_cast<int>(std::lround(v * 100.0f));
    pan = static_cast<int>(std::lround(p * 100.0f));
    return true;
}

int64_t BassBytesToMilliseconds(DWORD handle, int64_t bytes)
{
    const double seconds = BASS_ChannelBytes2Seconds(handle, static_cast<QWORD>(std::max<int64_t>(bytes, 0)));
    // A negative result is the library's error and becomes 0. Otherwise the value is truncated:
    // 1.2345 s gives 1234 ms.
    return seconds < 0 ? 0 : static_cast<int64_t>(seconds * 1000.0);
}

int64_t BassSecondsToBytes(DWORD handle, double seconds)
{
    const QWORD bytes = BASS_ChannelSeconds2Bytes(handle, seconds);
    return bytes == static_cast<QWORD>(-1) ? 0 : static_cast<int64_t>(bytes);
}

std::string TimeTextOfMilliseconds(int64_t milliseconds)
{
    const TKTimeParts t = MillisecondsToTime(milliseconds);
    char text[16];
    // %.2d pads each field to at least two digits, so parts 1, 2 and 3 give "01:02:03". snprintf
    // cuts the text at 15 characters if the fields are wider.
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", t.Hours, t.Minutes, t.Seconds);
    return text;
}

} // namespace kolvarin
