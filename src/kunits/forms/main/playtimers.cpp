#include "forms/main/playtimers.h"

#include <algorithm>
#include <iterator>

#include "core/system/kglobals.h"
#include "playback/ksystem.h"
#include "post/post.h"

namespace kolvarin {

namespace {

// Each timer with the design's name, its interval and what it runs; the
// sync and move-on timers run their work once per start. A reader's or the
// opener's news runs as soon as the main thread takes it (Posted), not a
// tick later: a start waits for it.
struct TPlayTimerRow {
    TKPlayTimer Timer;
    const char* Name;
    int Interval;
    bool SingleShot;
    bool Posted;
    void (*Run)(TKSystem& system);
};

constexpr TPlayTimerRow kRows[] = {
    {TKPlayTimer::PlayTimer, "PlayTimer", 333, false, false,
     [](TKSystem& system) {
         if (SysPlayed)
             system.Update();
     }},
    {TKPlayTimer::SyncFadeOutProcStartTimer, "SyncFadeOutProcStartTimer", 1, true, false,
     [](TKSystem& system) { system.SyncFadeOutProcStartTimerTimer(); }},
    {TKPlayTimer::SyncEndProcStartTimer, "SyncEndProcStartTimer", 1, true, false,
     [](TKSystem& system) { system.SyncEndProcStartTimerTimer(); }},
    {TKPlayTimer::FadeOutStopTimer, "FadeOutStopTimer", 1000, false, false,
     [](TKSystem& system) { system.FadeOutStopTimerTimer(); }},
    {TKPlayTimer::MoveOnTimer, "MoveOnTimer", 1, true, false, [](TKSystem& system) { system.MoveOnTimerTimer(); }},
    {TKPlayTimer::TagsReadTimer, "TagsReadTimer", 1, true, true, [](TKSystem& system) { system.TagsReadTimerTimer(); }},
    {TKPlayTimer::StreamOpenedTimer, "StreamOpenedTimer", 1, true, true,
     [](TKSystem& system) { system.StreamOpenedTimerTimer(); }},
    {TKPlayTimer::EntriesReadTimer, "EntriesReadTimer", 1, true, true,
     [](TKSystem& system) { system.EntriesReadTimerTimer(); }},
};

// A track change a sync asked for waits, like every other handler, for a
// program that may act: at shutdown the play system is going.
void RunOnPlaySystem(void (*run)(TKSystem& system))
{
    if (AppRunning() && PlaySystem)
        run(*PlaySystem);
}

} // namespace

TKPlayTimers::TKPlayTimers()
{
    static_assert(std::size(kRows) == std::tuple_size_v<decltype(timers_)>, "one row per timer");
    for (const TPlayTimerRow& row : kRows) {
        QTimer& timer = Timer(row.Timer);
        timer.setObjectName(QString::fromLatin1(row.Name));
        timer.setInterval(row.Interval);
        timer.setSingleShot(row.SingleShot);
        QObject::connect(&timer, &QTimer::timeout, this, [run = row.Run] { RunOnPlaySystem(run); });
    }
}

void TKPlayTimers::SetTimer(TKPlayTimer timer, bool enabled, int intervalMs)
{
    QTimer& t = Timer(timer);
    if (intervalMs > 0)
        t.setInterval(intervalMs);
    if (enabled)
        t.start();
    else
        t.stop();
}

void TKPlayTimers::StartTimerFromSync(TKPlayTimer timer)
{
    const TPlayTimerRow& row =
        *std::find_if(std::begin(kRows), std::end(kRows), [timer](const TPlayTimerRow& r) { return r.Timer == timer; });
    if (row.Posted) {
        post::PostCall(this, [run = row.Run] { RunOnPlaySystem(run); });
        return;
    }
    QTimer* t = &Timer(timer);
    post::PostCall(this, [t] { t->start(); });
}

} // namespace kolvarin
