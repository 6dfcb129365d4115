#pragma once

// The cross-fade between the two channel slots as one state machine: which
// slot fades out (`FadingSlot`), and whether that fade belongs to the medium
// just stopped with nothing started since (`FadeRunning`) or runs on under
// the medium that followed. The slot players and the play system move it;
// they own the stream sets and the fade-out stop timer, and a transition
// says which slot they free. Main thread only.

namespace kolvarin {

class TKCrossFade {
public:
    enum class TState {
        Idle, // no slot fades out
        FadeRunning, // the stopped medium's slot fades; nothing has started since
        UnderNext, // that fade goes on under the medium that started since
    };

    TState State() const { return state_; }
    // The slot that fades out; -1 none.
    int FadingSlot() const { return state_ == TState::Idle ? -1 : slot_; }
    bool FadeRunning() const { return state_ == TState::FadeRunning; }

    // The slot for a new stream after current (-1: none yet). Slots alternate
    // when alternate (the cross-fader on), the new stream taking the slot that
    // is not fading; else slot 0 serves every stream.
    int NextSlot(int current, bool alternate) const;
    // slot begins to fade out. Only one slot fades at a time: the slot of an
    // older fade, which ends now and the caller frees; -1 none.
    int Start(int slot);
    // A medium plays (it starts, or it ends and is about to stop): a fade
    // still running goes on under it.
    void MediumPlays();
    // slot is about to take a new stream: true when a fade on it ended here,
    // whose stop timer must not free the new stream.
    bool Take(int slot);
    // The fade time is over: the slot to stop and free; -1 none.
    int Finish();

private:
    TState state_ = TState::Idle;
    int slot_ = -1;
};

} // namespace kolvarin
