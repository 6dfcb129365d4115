#include "playback/kcrossfade.h"

namespace kolvarin {

int TKCrossFade::NextSlot(int current, bool alternate) const
{
    if (current < 0 || !alternate)
        return 0;
    // A start that failed left current empty while the slot before it fades:
    // a blind toggle would cut that fade short.
    return 1 - (state_ == TState::Idle ? current : slot_);
}

int TKCrossFade::Start(int slot)
{
    const int older = state_ != TState::Idle && slot_ != slot ? slot_ : -1;
    state_ = TState::FadeRunning;
    slot_ = slot;
    return older;
}

void TKCrossFade::MediumPlays()
{
    if (state_ == TState::FadeRunning)
        state_ = TState::UnderNext;
}

bool TKCrossFade::Take(int slot)
{
    if (state_ == TState::Idle || slot_ != slot)
        return false;
    state_ = TState::Idle;
    return true;
}

int TKCrossFade::Finish()
{
    const int slot = FadingSlot();
    state_ = TState::Idle;
    return slot;
}

} // namespace kolvarin
