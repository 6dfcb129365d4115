// A published value tells its listeners each real change once.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/property.h"

namespace {

using kolvarin::TKConnection;
using kolvarin::TKProperty;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The owner of the values: the only one that may set them.
struct Owner {
    template <class T>
    static bool Set(TKProperty<T, Owner>& p, T value)
    {
        return p.Set(std::move(value));
    }
};

struct DoubleCase {
    double From, To;
    bool Told;
};

TEST(Property, ADoubleIsToldOnlyWhenItReallyChanges)
{
    // Each case is From, To and whether a listener hears it: NaN to NaN counts as no change though
    // NaN never equals itself, 0.0 to -0.0 counts as none because the two compare equal, and
    // infinity to minus infinity is a change.
    const DoubleCase cases[] = {
        {0.5, 0.5, false}, {0.5, 0.25, true},   {0.5, kNaN, true},   {kNaN, kNaN, false},
        {kNaN, 1.0, true}, {kInf, kInf, false}, {kInf, -kInf, true}, {0.0, -0.0, false},
    };
    for (const DoubleCase& c : cases) {
        TKProperty<double, Owner> p(c.From);
        std::vector<double> heard;
        TKConnection listening = p.Observe([&](const double& v) { heard.push_back(v); });
        // Set's result must agree with the listener: it returns true exactly when the one
        // notification went out.
        EXPECT_EQ(Owner::Set(p, c.To), c.Told) << c.From << " -> " << c.To;
        ASSERT_EQ(heard.size(), c.Told ? 1u : 0u) << c.From << " -> " << c.To;
        // A second set of the same value is no change.
        EXPECT_FALSE(Owner::Set(p, c.To)) << c.From << " -> " << c.To;
        EXPECT_EQ(heard.size(), c.Told ? 1u : 0u) << c.From << " -> " << c.To;
    }
}

TEST(Property, ListenersSeeTheNewValueAndFollowHearsTheCurrentOneAtOnce)
{
    TKProperty<std::string, Owner> p("stopped");
    std::vector<std::string> followed, seenInside;
    // Follow hears the current value as it connects, so "stopped" comes first in followed; Observe
    // hears only later changes.
    TKConnection a = p.Follow([&](const std::string& v) { followed.push_back(v); });
    // The listener reads p.Value() instead of its argument, so it shows the new value is already
    // stored when listeners are told.
    TKConnection b = p.Observe([&](const std::string&) { seenInside.push_back(p.Value()); });
    Owner::Set(p, std::string("playing"));
    Owner::Set(p, std::string("playing"));
    // After Disconnect this listener misses "paused", so seenInside keeps its single entry.
    b.Disconnect();
    Owner::Set(p, std::string("paused"));
    EXPECT_EQ(followed, (std::vector<std::string>{"stopped", "playing", "paused"}));
    EXPECT_EQ(seenInside, (std::vector<std::string>{"playing"}));
    EXPECT_EQ(p.Value(), "paused");
}

} // namespace
