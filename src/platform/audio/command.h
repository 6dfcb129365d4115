#pragma once

// What the callers of the library ask of the render: one record per change,
// queued without a lock and applied at the start of the next render call
// (audio/mixer.h), in the order they were made.

#include <cstdint>

#include "audio/bass.h"
#include "audio/channel.h"

namespace kolvarin::audio {

enum class CommandType : std::uint8_t {
    Add, // channel joins the mix
    Remove, // channel leaves it; the render holds no pointer to it afterwards
    Seek, // frame, generation
    State, // state; restart: it plays afresh from now on the output's clock
    After, // other: the channel whose end starts this one (null: none)
    Attribute, // attrib, value
    Slide, // attrib, value, frames
    AddFx, // handle, priority
    RemoveFx, // handle
    SetFx, // handle, eq
    AddSync, // sync
    RemoveSync, // handle
    TakeBack, // frames: the output dropped that many of its last frames unheard
    Volume, // value, frames: the output's volume, where the mixer applies it
};

struct Command {
    CommandType type = CommandType::State;
    Channel* channel = nullptr;
    // The channel's sequence number of this change (Published::applied).
    std::uint32_t seq = 0;
    std::int64_t frame = 0;
    std::uint32_t generation = 0;
    ChannelState state = ChannelState::Stopped;
    bool restart = false;
    const Channel* other = nullptr;
    DWORD attrib = 0;
    DWORD handle = 0;
    int priority = 0;
    float value = 0;
    BASS_DX8_PARAMEQ eq{};
    SyncEntry sync{};
};

} // namespace kolvarin::audio
