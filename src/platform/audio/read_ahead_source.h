#pragma once

// Runs a slow source (an internet download, a CD drive) on its own thread
// into a queue of frames, so the mixer never waits for it: a read that finds
// the queue dry reports Stalled, and the next reads wait until a quarter
// second is queued again (or the source ended).

#include <functional>
#include <memory>

#include "audio/pcm_source.h"

namespace kolvarin::audio {

// The thread first waits until ready() holds (the pre-buffer of an internet
// stream). Null: at once.
using ReadyGate = std::function<bool()>;

// Tags, file positions and length are the inner source's; seeking (when
// seekable) is handed to the thread and the queue refilled from there. Only
// the thread reads and seeks the inner source; its file positions and tags
// are asked from other threads meanwhile, and must answer without waiting
// for a read that waits (for a server, for a drive to spin up): the caller
// holds the engine lock, which the mixer needs.
std::unique_ptr<PcmSource> makeReadAheadSource(std::unique_ptr<PcmSource> inner, bool seekable,
                                               ReadyGate ready = nullptr);

} // namespace kolvarin::audio
