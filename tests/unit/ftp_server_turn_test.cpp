// Turns per FTP server: one device at a time per server, in the order they
// came, a turn that runs out or is cancelled never stalls the rest.
#include "core/cancel.h"
#include "core/protocol.h"
#include "session/ftp_server_turn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Waits (bounded) until `done` holds; the threads under test make progress on
// their own, this only keeps the test from running on before them.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds bound = std::chrono::milliseconds(10000)) {
    const auto until = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(FtpServerTurn, DevicesSharingAServerAskOneAtATimeInTheOrderTheyCame) {
    // The first device holds the turn while the others line up one by one.
    auto first = std::make_unique<FtpServerTurn>(" 198.18.0.1 ");
    ASSERT_TRUE(first->Held());

    constexpr int kDevices = 12;
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<std::thread> devices;
    for (int i = 0; i < kDevices; ++i) {
        devices.emplace_back([&, i] {
            FtpServerTurn turn("198.18.0.1");  // the same server, written without blanks
            if (!turn.Held()) return;
            const int now = inside.fetch_add(1) + 1;
            int most = mostInside.load();
            while (now > most && !mostInside.compare_exchange_weak(most, now)) {
            }
            {
                std::lock_guard<std::mutex> lock(orderMutex);
                order.push_back(i);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            inside.fetch_sub(1);
        });
        // This one is in line before the next comes.
        ASSERT_TRUE(WaitFor([&] { return FtpServerTurn::Waiting("198.18.0.1") == std::size_t(i + 1); }));
    }
    first->Release();
    for (auto& device : devices) device.join();

    EXPECT_EQ(mostInside.load(), 1);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kDevices));
    for (int i = 0; i < kDevices; ++i) EXPECT_EQ(order[i], i) << "turn " << i;
}

TEST(FtpServerTurn, OtherServersAndDevicesWithoutServerDoNotWait) {
    FtpServerTurn held("198.18.0.1");
    ASSERT_TRUE(held.Held());
    const auto start = Clock::now();
    FtpServerTurn other("198.18.0.2");
    FtpServerTurn none("  ");
    EXPECT_TRUE(other.Held());
    EXPECT_TRUE(none.Held());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kFtpServerTurnLengthMs / 2));
}

TEST(FtpServerTurn, ATurnThatRunsOutLetsTheNextGoAndItsLateReleaseTakesNothing) {
    FtpServerTurn silent("198.18.0.3");  // a device that never answers
    ASSERT_TRUE(silent.Held());
    const auto start = Clock::now();
    auto next = std::make_unique<FtpServerTurn>("198.18.0.3");
    const auto waited = Clock::now() - start;
    ASSERT_TRUE(next->Held());
    EXPECT_GE(waited, std::chrono::milliseconds(kFtpServerTurnLengthMs - 50));
    EXPECT_LT(waited, std::chrono::milliseconds(kFtpServerTurnLengthMs + 1000));

    // The silent device's answer finally comes: its release must not take
    // the turn from the device asking now.
    silent.Release();
    std::atomic<bool> third{false};
    std::thread after([&] {
        FtpServerTurn turn("198.18.0.3");
        third = turn.Held();
    });
    ASSERT_TRUE(WaitFor([] { return FtpServerTurn::Waiting("198.18.0.3") == 1; }));
    EXPECT_FALSE(third.load()) << "two devices asked the server at once";
    next->Release();
    after.join();
    EXPECT_TRUE(third.load());
}

TEST(FtpServerTurn, ACancelledWaitLeavesTheLineAndTheOthersStillGetTheirTurns) {
    auto holder = std::make_unique<FtpServerTurn>("198.18.0.4");
    CancelToken cancel;
    std::atomic<int> cancelledHeld{-1};
    std::thread cancelled([&] {
        CancelScope scope(cancel);
        FtpServerTurn turn("198.18.0.4");
        cancelledHeld = turn.Held() ? 1 : 0;
    });
    ASSERT_TRUE(WaitFor([] { return FtpServerTurn::Waiting("198.18.0.4") == 1; }));
    std::atomic<bool> behindHeld{false};
    std::thread behind([&] {
        FtpServerTurn turn("198.18.0.4");
        behindHeld = turn.Held();
    });
    ASSERT_TRUE(WaitFor([] { return FtpServerTurn::Waiting("198.18.0.4") == 2; }));

    const auto cancelAt = Clock::now();
    cancel.Cancel();
    cancelled.join();
    EXPECT_EQ(cancelledHeld.load(), 0);
    EXPECT_LT(Clock::now() - cancelAt, std::chrono::milliseconds(1000));

    holder->Release();
    behind.join();
    EXPECT_TRUE(behindHeld.load());
}

}  // namespace
