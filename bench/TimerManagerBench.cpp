// Benchmark of the timer thread with 1000 interval timers (and 50 alarms):
//   1. passes driven on a stepped clock (10 ms per pass, a new second every
//      100 passes): the time of one pass and the allocations made by 10000
//      passes after a warm-up, which should be 0;
//   2. the real thread on the system clock for some seconds: its CPU time per
//      second of wall time, and the allocations made meanwhile;
//   3. the real thread's accuracy: a 100 ms timer among them stamped on the
//      timer thread for as long, each firing against its time due (k * 100 ms
//      after it was added): the offset the earliest firing shows (up to one
//      pass), the lateness from there (mean, p99, largest), and whether every
//      firing came within 20 ms of its time. That strict figure holds with
//      real-time priority; a normal thread on a busy machine misses it by some
//      tens of ms now and then, which is why the unit test bounds only the
//      mean and single firings loosely.
// It prints measurements only; nothing here passes or fails.
//
//   bench_timers [seconds]     (default 5)
#include "framework/log/FuncsLog.h"
#include "framework/platform/EventObject.h"
#include "framework/timers/TTimerManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
std::atomic<long> g_allocations{0};
} // namespace

// Every allocation of the process is counted. Not inlined: GCC takes an
// inlined malloc or free against its counterpart for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kTimers = 1000;
constexpr int kAlarms = 50;

class SteppedClock : public ITimerClock {
public:
    uint32_t TickCount() override { return ticks_; }
    platform::TSystemTime LocalTime() override { return now_; }
    void WaitForNextPass() override {}
    // The next pass: 10 ms later; every 100th pass a second later.
    void Step() {
        ticks_ += TTimerManager::kPassMs;
        if (++passes_ % 100 == 0)
            now_.wSecond = static_cast<uint16_t>((now_.wSecond + 1) % 60);
    }

private:
    uint32_t ticks_ = 0;
    long passes_ = 0;
    platform::TSystemTime now_{2024, 5, 3, 15, 10, 0, 0, 0};
};

// Counts firings without an event: the owners' waiting is not measured.
class CountingNotify : public TNotify {
public:
    CountingNotify() : TNotify(nullptr) {}
    void Execute() override { fired.fetch_add(1, std::memory_order_relaxed); }
    static inline std::atomic<long> fired{0};
};

void AddTimers(TTimerManager& manager) {
    for (int i = 0; i < kTimers; ++i)
        manager.AddTimer(std::make_unique<TVokIntervalTimer>(std::make_unique<CountingNotify>(),
                                                             static_cast<uint32_t>(10 + (i * 7) % 990)));
    for (int i = 0; i < kAlarms; ++i) {
        TVokAlarmSchedule schedule;
        schedule.Seconds = TVokAlarmSchedule::Bits({i % 60});
        // Half of them catch up, which computes a moment on every check.
        manager.AddTimer(std::make_unique<TVokAlarm>(std::make_unique<CountingNotify>(), schedule,
                                                     i % 2 ? TVokTimer::kModeCatchUp : 0));
    }
}

double CpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void SteppedPasses() {
    auto clock = std::make_unique<SteppedClock>();
    SteppedClock* c = clock.get();
    TTimerManager manager(std::move(clock), true);
    AddTimers(manager);
    for (int i = 0; i < 200; ++i) { // warm-up: the time zone, first firings
        c->Step();
        manager.Pass();
    }
    constexpr int kPasses = 10000;
    const long before = g_allocations.load();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPasses; ++i) {
        c->Step();
        manager.Pass();
    }
    const auto t1 = std::chrono::steady_clock::now();
    const long allocations = g_allocations.load() - before;
    const double usPerPass = std::chrono::duration<double, std::micro>(t1 - t0).count() / kPasses;
    std::printf("Stepped clock: %d passes over %d timers and %d alarms: %.2f us per pass, %ld allocations\n",
                kPasses, kTimers, kAlarms, usPerPass, allocations);
}

void LiveThread(int seconds) {
    TTimerManager manager;
    AddTimers(manager);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // first firings, first alarm pass
    const long firedBefore = CountingNotify::fired.load();
    const long before = g_allocations.load();
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu = CpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long allocations = g_allocations.load() - before;
    const long fired = CountingNotify::fired.load() - firedBefore;
    std::printf("Timer thread (%s), %d timers and %d alarms for %.1f s: CPU %.2f ms per second (%.3f %% of a core), "
                "%ld firings, %ld allocations\n",
                manager.Priority().c_str(), kTimers, kAlarms, wall, cpu * 1000 / wall, cpu * 100 / wall, fired,
                allocations);
}

// Stamps its first firings into room made beforehand and sets its event
// when the last of them is stamped.
class StampingNotify : public TNotify {
public:
    StampingNotify(platform::EventObject* done, size_t firings) : TNotify(done), stamps(firings) {}
    void Execute() override {
        if (count < stamps.size())
            stamps[count] = std::chrono::steady_clock::now();
        if (++count == stamps.size())
            TNotify::Execute();
    }
    std::vector<std::chrono::steady_clock::time_point> stamps;
    size_t count = 0;
};

void LiveAccuracy(int seconds) {
    constexpr int kIntervalMs = 100;
    constexpr double kStrictMs = 20;
    const size_t firings = static_cast<size_t>(seconds) * 1000 / kIntervalMs;
    TTimerManager manager;
    AddTimers(manager);
    platform::EventObject done(true);
    auto stamping = std::make_unique<StampingNotify>(&done, firings);
    const StampingNotify* notify = stamping.get();
    const auto added = std::chrono::steady_clock::now();
    TVokTimer* timer = manager.AddTimer(std::make_unique<TVokIntervalTimer>(std::move(stamping), kIntervalMs));
    const bool all = done.Wait(static_cast<uint32_t>(seconds) * 2000 + 5000);
    const std::unique_ptr<TVokTimer> back = manager.DeleteTimer(timer); // its stamps are ours from here
    const size_t got = std::min(notify->count, firings);
    if (!all || got == 0) {
        std::printf("Accuracy (%s): only %zu of %zu firings of the 100 ms timer came\n", manager.Priority().c_str(),
                    got, firings);
        return;
    }
    std::vector<double> errors; // ms against the time due, late positive
    for (size_t k = 1; k <= got; ++k)
        errors.push_back(std::chrono::duration<double, std::milli>(notify->stamps[k - 1] - added).count() -
                         static_cast<double>(kIntervalMs * k));
    // As in the unit test: the earliest firing shows the timer's offset from
    // the pass grid, and lateness counts from there.
    const double offset = *std::min_element(errors.begin(), errors.end());
    double sum = 0;
    size_t outside = 0;
    std::vector<double> lateness;
    for (double e : errors) {
        outside += std::abs(e) > kStrictMs ? 1 : 0;
        lateness.push_back(e - offset);
        sum += e - offset;
    }
    std::sort(lateness.begin(), lateness.end());
    // Nearest rank.
    const double p99 = lateness[static_cast<size_t>(std::ceil(0.99 * static_cast<double>(got))) - 1];
    std::printf("Accuracy (%s), a 100 ms timer among %d timers and %d alarms, %zu firings: offset %+.2f ms, "
                "lateness mean %.2f ms, p99 %.2f ms, largest %.2f ms; every firing within %.0f ms of its time: "
                "%s (%zu outside)\n",
                manager.Priority().c_str(), kTimers, kAlarms, got, offset, sum / static_cast<double>(got), p99,
                lateness.back(), kStrictMs, outside == 0 ? "yes" : "no", outside);
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The manager's one log line goes to a folder of the run's own.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("bench_timers_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    LogUnitStart((dir / "bench_timers").string());
    SteppedPasses();
    LiveThread(seconds);
    LiveAccuracy(seconds);
    LogUnitEnd();
    std::filesystem::remove_all(dir);
    return 0;
}
