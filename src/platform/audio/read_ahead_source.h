#pragma once

// Decodes a source ahead on its own thread into a ring of frames, so the
// mixer never decodes, reads a disk or waits for a server or a drive: a read
// only copies what the thread has queued, taking no lock, and one that finds
// the ring dry reports Stalled.

#include <functional>
#include <memory>

#include "audio/pcm_source.h"

namespace kolvarin::audio {

// The thread first waits until ready() holds (the pre-buffer of an internet
// stream). Null: at once.
using ReadyGate = std::function<bool()>;

struct ReadAheadOptions {
    bool seekable = true;
    // After running dry, reads wait until a quarter second is queued again (or
    // the source ended): a server or a drive that fell behind would otherwise
    // be heard in bursts. A file waits for nothing more than it needs.
    bool rebuffer = false;
    // A read waits for the thread instead of stalling: on the offline clock
    // time moves only as frames are pulled, so a file is never late there.
    bool wait = false;
    ReadyGate ready;
};

// Format, tags and file positions are the inner source's: it must answer
// them from any thread while the reading thread reads or seeks it, without
// waiting for that read (the caller holds the engine lock). The length is
// the inner source's as of its start, and as of its end once reached. A seek is handed to the thread: the frames queued
// before it are dropped, and reads stall until the thread has refilled the
// ring from the new place. Only the thread reads and seeks the inner source.
std::unique_ptr<PcmSource> makeReadAheadSource(std::unique_ptr<PcmSource> inner, ReadAheadOptions options);

} // namespace kolvarin::audio
