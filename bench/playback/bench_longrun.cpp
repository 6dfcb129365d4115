// A long run of the play system on the offline clock: 25 minutes of looped
// playback of 300 short files (FLAC and MP3), with cross-fade and without
// (the gapless joins), stepped as fast as the machine mixes. The resident
// memory at each minute, after the heap was trimmed, against the first
// minute's in the same run: a growth that does not level off shows here (and
// under heaptrack, which the run is short enough for).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "audio/offline.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "playback/ksystem.h"
#include "synctimers.h"

namespace {

using namespace kolvarin;

constexpr int kMinutes = 25;
constexpr int kFiles = 300;
constexpr int kDistinctFiles = 10;

std::filesystem::path mediaFile(int i)
{
    return std::filesystem::temp_directory_path() /
           ("kolvarin-bench-loop" + std::to_string(i % kDistinctFiles) + (i % 2 ? ".flac" : ".mp3"));
}

// Ten tones of 3 to 6 s, each as FLAC and MP3; false when ffmpeg failed.
bool makeMedia()
{
    for (int i = 0; i < kDistinctFiles; ++i)
        for (const int kind : {0, 1}) {
            const std::filesystem::path file = mediaFile(2 * i + kind);
            if (std::filesystem::exists(file))
                continue;
            const std::string command = "ffmpeg -nostdin -y -hide_banner -loglevel error -f lavfi -i 'sine=frequency=" +
                                        std::to_string(300 + 50 * i) +
                                        ":sample_rate=44100:duration=" + std::to_string(3 + i % 4) + "' -ac 2 '" +
                                        file.string() + "'";
            if (std::system(command.c_str()) != 0)
                return false;
        }
    return true;
}

double residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * 4;
}

// The main window's timers, run between 10 ms periods as the event loop would.
class LoopView : public kbench::SyncTimers {
public:
    bool playTimer = false;
    int fadeStopMs = -1;
    void SetTimer(TKPlayTimer t, bool enabled, int interval) override
    {
        if (t == TKPlayTimer::PlayTimer)
            playTimer = enabled;
        else if (t == TKPlayTimer::FadeOutStopTimer)
            fadeStopMs = enabled ? std::max(interval, 1) : -1;
    }
};

void BM_LongRun(benchmark::State& state)
{
    if (!makeMedia()) {
        state.SkipWithError("ffmpeg could not make the media");
        return;
    }
    const bool crossFade = state.range(0) != 0;
    double first = 0, last = 0, most = 0;
    int changes = 0;
    for (auto _ : state) {
        Config = new TKConfig();
        Config->SetDefaults();
        TKConfig::FillKnownExtensions(Config->AcceptedExtensions);
        Config->OFPReadTime = Config->OFPReadID3Tag = false;
        Config->PlayMode.Enabled = true;
        Config->PlayMode.Mode = 4;
        Config->Fader.Enabled = crossFade;
        Playlist = new TKPlaylist();
        AppInitialized = true;
        for (int i = 0; i < kFiles; ++i)
            PlaylistAdd(u"entry", Utf8ToUtf16(mediaFile(i).string()), "", false, "00");
        BASS_Init(0, 44100, 0, nullptr, nullptr);
        {
            LoopView view;
            TKSystem system;
            system.SetTimerHost(&view);
            system.Play(0);
            int sincePlayTimer = 0, sinceFadeStop = 0, playing = 0;
            for (long period = 0; period < kMinutes * 6000L; ++period) {
                audio::offlineRender(441);
                audio::waitForSyncs();
                view.RunStarted(system);
                sinceFadeStop = view.fadeStopMs < 0 ? 0 : sinceFadeStop + 10;
                if (view.fadeStopMs >= 0 && sinceFadeStop >= view.fadeStopMs)
                    system.FadeOutStopTimerTimer();
                if ((sincePlayTimer += 10) >= 333) {
                    sincePlayTimer = 0;
                    if (view.playTimer)
                        system.PlayTimerTimer();
                }
                if (const int now = PlaylistPlayingIndex(); now != playing) {
                    playing = now;
                    ++changes;
                }
                if (period % 6000 == 5999) {
                    ::malloc_trim(0);
                    last = residentKiB();
                    first = period == 5999 ? last : first;
                    most = std::max(most, last);
                }
            }
            system.Stop(true);
        }
        BASS_Free();
        AppInitialized = false;
        delete Playlist;
        delete Config;
    }
    state.counters["track_changes"] = changes;
    state.counters["first_minute_kib"] = first;
    state.counters["last_minute_vs_first"] = first > 0 ? last / first : 0;
    state.counters["most_vs_first"] = first > 0 ? most / first : 0;
}

// Argument: cross-fade on (1) or off (0, the gapless joins).
BENCHMARK(BM_LongRun)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
