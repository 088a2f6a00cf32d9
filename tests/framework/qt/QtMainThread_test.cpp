#include "framework/qt/QtMainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(QtMainThread, WorkerCallsArriveOnTheMainThreadInOrderWhileTheLoopRuns) {
    QtMainThread main;
    QThread* const mainThread = QThread::currentThread();
    std::vector<int> order;
    std::vector<bool> onMain;
    std::vector<int> posted;
    bool rethrown = false;
    QEventLoop loop;
    std::thread worker([&] {
        EXPECT_FALSE(main.IsMainThread());
        for (int i = 0; i < 100; ++i) {
            main.RunSync([&, i] {
                order.push_back(i);
                onMain.push_back(QThread::currentThread() == mainThread && main.IsMainThread());
                // A call that itself asks the dispatcher runs at once instead of waiting on itself.
                main.RunSync([&] { order.push_back(-1); });
            });
            main.Post([&, i] { posted.push_back(i); });
        }
        try {
            main.RunSync([] { throw std::runtime_error("шаг"); });
        } catch (const std::runtime_error& e) {
            rethrown = std::string(e.what()) == "шаг";
        }
        main.Post([&] { loop.quit(); });
    });
    QTimer::singleShot(20000, &loop, [&] { ADD_FAILURE() << "deadlock"; loop.quit(); });
    loop.exec();
    worker.join();

    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[static_cast<size_t>(2 * i)], i);
        EXPECT_EQ(order[static_cast<size_t>(2 * i + 1)], -1);
        EXPECT_TRUE(onMain[static_cast<size_t>(i)]);
    }
    ASSERT_EQ(posted.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(posted[static_cast<size_t>(i)], i);
    EXPECT_TRUE(rethrown);
}

TEST(QtMainThread, MainThreadCallerRunsAtOnceAndPumpRunsWhatWasPosted) {
    QtMainThread main;
    EXPECT_TRUE(main.IsMainThread());
    bool ran = false;
    main.RunSync([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_THROW(main.RunSync([] { throw std::logic_error("x"); }), std::logic_error);

    std::vector<int> seen;
    std::thread worker([&] {
        main.Post([&] { seen.push_back(1); });
        main.Post([] { throw std::runtime_error("posted call failed"); }); // logged, not fatal
        main.Post([&] { seen.push_back(2); });
    });
    worker.join();
    EXPECT_TRUE(seen.empty());
    main.Pump();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(QtMainThread, WorkerWaitsWhileTheMainThreadPumpsByHand) {
    QtMainThread main;
    std::atomic<bool> done{false};
    int value = 0;
    std::thread worker([&] {
        main.RunSync([&] { value = 42; });
        done = true;
    });
    while (!done)
        main.Pump();
    worker.join();
    EXPECT_EQ(value, 42);
}

// The free functions over the application: a worker's call runs on the main
// thread and its exception reaches the worker; a posted call runs there later.
TEST(QtMainThread, FreeFunctionsCarryCallsAndExceptionsOfAWorker) {
    EXPECT_TRUE(IsQtMainThread());
    QThread* const mainThread = QThread::currentThread();
    bool ranOnMain = false;
    bool workerIsMain = true;
    bool rethrown = false;
    bool postedOnMain = false;
    QEventLoop loop;
    std::thread worker([&] {
        workerIsMain = IsQtMainThread();
        RunOnQtMainThread([&] { ranOnMain = QThread::currentThread() == mainThread && IsQtMainThread(); });
        try {
            RunOnQtMainThread([] { throw std::runtime_error("окно"); });
        } catch (const std::runtime_error& e) {
            rethrown = std::string(e.what()) == "окно";
        }
        PostToQtMainThread([] { throw std::runtime_error("posted call failed"); }); // logged, not fatal
        PostToQtMainThread([&] {
            postedOnMain = QThread::currentThread() == mainThread;
            loop.quit();
        });
    });
    QTimer::singleShot(20000, &loop, [&] { ADD_FAILURE() << "deadlock"; loop.quit(); });
    loop.exec();
    worker.join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(rethrown);
    EXPECT_TRUE(postedOnMain);
}
