#pragma once

// What the callers of the library ask of the render: one record per change,
// queued without a lock (audio/spsc_queue.h) and applied by the render at the
// start of its next call, in the order they were made.

#include <cstdint>

#include "audio/bass.h"

namespace kolvarin::audio {

class Channel;

enum class CommandType : std::uint8_t {
    Add, // the channel joins the mix
    Remove, // it leaves it, and is handed back to be freed
    Play, // restart: from its start
    Pause,
    Stop,
    After, // handle: the channel whose end starts this stopped one; 0 none
    Seek, // frame
    End, // frame: where it ends; -1 the source's end
    Attribute, // attrib, value
    GainAt, // value from frame on
    Slide, // attrib to value over frames
    AddSync, // handle, type, frame, proc, user
    RemoveSync, // handle
    AddFx, // handle, priority, eq
    RemoveFx, // handle
    SetFx, // handle, eq
    TakeBack, // frames: the output dropped that many of its last frames unheard
    Volume, // value over frames: the output's, where the mixer applies it
};

struct Command {
    CommandType type = CommandType::Stop;
    bool restart = false;
    Channel* channel = nullptr;
    // The channel's count of commands sent, this one included (Channel::Shown::applied).
    std::uint64_t seq = 0;
    DWORD handle = 0;
    DWORD attrib = 0;
    DWORD syncType = 0;
    int priority = 0;
    float value = 0;
    std::int64_t frame = 0;
    SYNCPROC* proc = nullptr;
    void* user = nullptr;
    BASS_DX8_PARAMEQ eq{};
};

} // namespace kolvarin::audio
