// The event object that timer notifications set: manual and automatic reset,
// the time-out, and a set from another thread waking a waiter.
#include "framework/platform/EventObject.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

using platform::EventObject;

TEST(EventObject, ManualResetStaysSetUntilReset) {
    EventObject event(true);
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
}

TEST(EventObject, AutoResetLetsOneWaitThrough) {
    EventObject event(false, true);
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    event.Set(); // two sets before a wait are one signal
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.IsSet());
}

TEST(EventObject, WaitTimesOutWithoutASet) {
    EventObject event;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(EventObject, SetFromAnotherThreadWakesTheWaiter) {
    EventObject event;
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        event.Set();
    });
    EXPECT_TRUE(event.Wait(10000));
    setter.join();
}
