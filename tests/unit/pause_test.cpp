// The protocol's fixed pauses (10 ms before each read of the device's shell,
// 400 ms before a log-in) are minimums the devices rely on. Windows' timer
// ticks every ~15.6 ms and Sleep() may wake up to a tick early, so
// platform::SleepMs is measured here against the steady clock, on Linux and
// in the Windows build under Wine.
#include "core/protocol.h"
#include "platform/net.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(Pause, NeverShorterThanAsked) {
    using Clock = std::chrono::steady_clock;
    const struct {
        unsigned ms;
        int repeats;
    } rows[] = {
        {10, 40},                 // the pause before a shell read
        {kPauseBeforeLogInMs, 3}, // before a log-in
        {1, 40},                  // less than a timer tick
        {16, 20},                 // about one tick
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.ms << " ms");
        Clock::duration shortest = Clock::duration::max();
        for (int i = 0; i < row.repeats; ++i) {
            const Clock::time_point start = Clock::now();
            platform::SleepMs(row.ms);
            const Clock::duration took = Clock::now() - start;
            if (took < shortest) shortest = took;
        }
        const double shortestMs =
            std::chrono::duration<double, std::milli>(shortest).count();
        EXPECT_GE(shortestMs, static_cast<double>(row.ms));
        RecordProperty("shortest_" + std::to_string(row.ms) + "_ms",
                       std::to_string(shortestMs));
    }
}
