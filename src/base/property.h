#pragma once

// A value its owner publishes, with the listeners that follow it: the play
// system's status, position, volume, ... Only Owner sets it, and a set tells
// the listeners only when the value really changed (NaN counts as equal to
// NaN, so a NaN set twice is told once). Main thread only, as TKSignal:
// listeners run inside the owner's set, after the value took its new state.

#include <cmath>
#include <functional>
#include <type_traits>
#include <utility>

#include "base/signal.h"

namespace kolvarin {

// Equal for a property: == but for NaN, which equals NaN.
template <class T>
bool SamePropertyValue(const T& a, const T& b)
{
    if constexpr (std::is_floating_point_v<T>)
        return a == b || (std::isnan(a) && std::isnan(b));
    else
        return a == b;
}

template <class T, class Owner>
class TKProperty {
public:
    explicit TKProperty(T initial = T{}) : value_(std::move(initial)) {}
    TKProperty(const TKProperty&) = delete;
    TKProperty& operator=(const TKProperty&) = delete;

    const T& Value() const { return value_; }
    // The listener hears each later change with the new value; the
    // connection ends the listening (see TKSignal).
    [[nodiscard]] TKConnection Observe(std::function<void(const T&)> listener)
    {
        return changed_.Connect(std::move(listener));
    }
    // Observes, and hears the value now at once.
    [[nodiscard]] TKConnection Follow(std::function<void(const T&)> listener)
    {
        listener(value_);
        return changed_.Connect(std::move(listener));
    }

private:
    friend Owner;

    // True when the value changed (and was told).
    bool Set(T value)
    {
        if (SamePropertyValue(value_, value))
            return false;
        value_ = std::move(value);
        changed_.Emit(value_);
        return true;
    }

    T value_;
    TKSignal<const T&> changed_;
};

} // namespace kolvarin
