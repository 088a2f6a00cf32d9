#include "framework/steps/HeadlessMainThread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

TEST(HeadlessMainThread, WorkerCallsRunOnTheMainThreadInOrder) {
    HeadlessMainThread main;
    std::vector<int> order;
    std::vector<bool> onMain;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            main.RunSync([&, i] {
                order.push_back(i);
                onMain.push_back(main.IsMainThread());
            });
        EXPECT_THROW(main.RunSync([] { throw std::runtime_error("x"); }), std::runtime_error);
        done = true;
    });
    main.PumpUntil([&] { return done.load(); }, std::chrono::milliseconds(50));
    worker.join();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
        EXPECT_TRUE(onMain[static_cast<size_t>(i)]);
    }
}

TEST(HeadlessMainThread, CallFromTheMainThreadRunsAtOnce) {
    HeadlessMainThread main;
    bool ran = false;
    main.RunSync([&] { ran = true; });
    EXPECT_TRUE(ran);
}
