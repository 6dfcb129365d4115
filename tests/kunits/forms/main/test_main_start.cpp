// A start opens its file off the window's thread: the window answers while a
// file takes long to open, and what the user does meanwhile wins.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "audio/offline.h"
#include "audio_fixtures.h"
#include "core/playlist/kplaylistprocs.h"
#include "mainformfixture.h"

namespace ktest {
namespace {

using namespace kolvarin;
using namespace std::chrono;

// The reference tones in FLAC behind a comment block of nearly the 16 MiB a
// block may hold, which the demuxer reads and parses before the first
// sample: a long open on a loaded machine. Made once per run.
const std::filesystem::path& SlowFile()
{
    static const std::filesystem::path file = [] {
        const std::filesystem::path meta = audio::mediaDir() / "bigcomment.txt";
        std::ofstream(meta) << ";FFMETADATA1\ncomment=" << std::string(15 << 20, 'x') << "\n";
        return audio::encodedReference("bigcomment.flac",
                                       "-i '" + meta.string() + "' -map 0 -map_metadata 1 -c:a flac");
    }();
    return file;
}

// How long opening the file holds the thread that opens it, on this machine now.
milliseconds OpenTime(const std::filesystem::path& file)
{
    const auto start = steady_clock::now();
    TStreamSet set{};
    StreamSetCreateMediumFile(file.u16string(), set, 1);
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
    EXPECT_TRUE(StreamSetAssigned(set)) << "the file opens at all";
    StreamSetFree(set);
    return took;
}

float Loudest(int frames)
{
    const std::vector<float> out = kolvarin::audio::offlineRender(frames);
    float loudest = 0;
    for (float v : out)
        loudest = std::max(loudest, std::abs(v));
    return loudest;
}

TEST_F(MainFormTest, TheWindowAnswersWhileAFileTakesLongToOpen)
{
    Config->Fader.Enabled = false;
    const std::filesystem::path& slow = SlowFile();
    ASSERT_FALSE(slow.empty());
    // What the start held the window for when it opened the file itself.
    const milliseconds opening = OpenTime(slow);
    PlaylistAdd(u"slow", slow.u16string(), "00:00:00", false, "00");
    QElapsedTimer since;
    qint64 longest = 0;
    bool loading = false;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, since.restart());
        loading = loading || (!SysActive && main->StatusText() == u"Loading...");
    });
    tick.start();
    since.start();
    system->Play(0);
    ASSERT_TRUE(QTest::qWaitFor([] { return SysPlayed; }, static_cast<int>(opening.count()) * 4 + 20000));
    tick.stop();
    EXPECT_LT(longest, opening.count() / 4)
        << "the window waited that long; the open takes " << opening.count() << " ms";
    EXPECT_TRUE(loading) << "the status says the file loads meanwhile";
    EXPECT_GT(Loudest(4410), 1e-2f) << "and it plays";
    RecordProperty("open_ms", static_cast<int>(opening.count()));
    RecordProperty("longest_wait_ms", static_cast<int>(longest));
    system->Stop(true);
}

TEST_F(MainFormTest, WhatTheUserDoesWhileAFileOpensWins)
{
    Config->Fader.Enabled = false;
    const std::filesystem::path& slow = SlowFile();
    ASSERT_FALSE(slow.empty());
    const std::filesystem::path silence = home() / "silence.wav";
    WriteSilence(silence, 5);
    PlaylistAdd(u"slow", slow.u16string(), "00:00:00", false, "00");
    PlaylistAdd(u"silence", silence.u16string(), "00:00:00", false, "00");
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a stop, then the other entry",
         [&] {
             system->Stop(true);
             EXPECT_FALSE(SysActive);
             EXPECT_EQ(main->StatusIcon(), TKStatusIcon::Stopped) << "the status is back";
             system->Play(1);
         }},
        {"the other entry", [&] { system->Play(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system->Play(0);
        ASSERT_FALSE(SysActive) << "the slow file still opens";
        c.act();
        // Files open one after the other: the slow one has ended when the other plays.
        ASSERT_TRUE(QTest::qWaitFor([] { return SysPlayed; }, 60000));
        QTest::qWait(50);
        EXPECT_EQ(PlaylistPlayingIndex(), 1);
        EXPECT_LT(Loudest(44100), 1e-4f) << "the slow file is never heard";
        system->Stop(true);
    }
}

} // namespace
} // namespace ktest
