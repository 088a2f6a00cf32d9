#include "framework/timers/TTimerManager.h"

#include "framework/log/FuncsLog.h"
#include "framework/log/FuncsMsg.h"
#include "framework/platform/Process.h"
#include "framework/timers/AlarmCatchUp.h"

#include <algorithm>

namespace {

std::mutex g_managerMutex; // guards g_manager against a start or stop
std::unique_ptr<TTimerManager> g_manager;

// Month, day, hour, minute and second, and the year too: without it a
// yearly alarm would take next year's moment for the one it fired this year.
bool SameMoment(const platform::TSystemTime& a, const platform::TSystemTime& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

// Runs fn on each timer in list order while the manager is not terminated;
// a timer whose NeedToFree is then set is freed and leaves the list, and
// the next one takes its index.
template <typename Fn>
void WalkList(std::vector<std::unique_ptr<TVokTimer>>& list, const std::atomic<bool>& terminated, Fn fn) {
    for (size_t i = 0; i < list.size() && !terminated.load();) {
        fn(*list[i]);
        if (list[i]->FNeedToFree.load())
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

} // namespace

void TSystemTimerClock::WaitForNextPass() { platform::SleepToNextTickMultiple_sys(TTimerManager::kPassMs); }

TTimerManager::TTimerManager(std::unique_ptr<ITimerClock> clock, bool CreateSuspended)
    : clock_(clock ? std::move(clock) : std::make_unique<TSystemTimerClock>()) {
    LastTicks = clock_->TickCount();
    if (!CreateSuspended)
        Start();
}

TTimerManager::~TTimerManager() {
    Terminate();
    WaitFor();
    {
        std::lock_guard lock(timerListLock_);
        TimerList.clear();
    }
    std::lock_guard lock(alarmListLock_);
    AlarmList.clear();
}

void TTimerManager::Start() {
    if (thread_.joinable() || threadId_.load() != 0)
        return; // once per manager
    thread_ = std::thread([this] { Execute(); });
    started_.wait();
}

void TTimerManager::WaitFor() {
    if (thread_.joinable())
        thread_.join();
}

TVokTimer* TTimerManager::AddTimer(std::unique_ptr<TVokTimer> Item) {
    TVokTimer* const timer = Item.get();
    if (timer == nullptr)
        return nullptr;
    LogPriorityOnce();
    if (dynamic_cast<TVokIntervalTimer*>(timer) != nullptr) {
        std::lock_guard lock(timerListLock_);
        TimerList.push_back(std::move(Item));
    } else {
        std::lock_guard lock(alarmListLock_);
        AlarmList.push_back(std::move(Item));
    }
    return timer;
}

std::unique_ptr<TVokTimer> TTimerManager::DeleteTimer(TVokTimer* Item) {
    // Found by address alone: the timer may already be freed by the manager,
    // so it is not asked for its kind. One list's lock at a time.
    const auto take = [Item](std::mutex& lock, std::vector<std::unique_ptr<TVokTimer>>& list) {
        std::lock_guard guard(lock);
        const auto it = std::find_if(list.begin(), list.end(), [Item](const auto& t) { return t.get() == Item; });
        std::unique_ptr<TVokTimer> out;
        if (it != list.end()) {
            out = std::move(*it);
            list.erase(it);
        }
        return out;
    };
    if (Item == nullptr)
        return nullptr;
    if (std::unique_ptr<TVokTimer> out = take(timerListLock_, TimerList))
        return out;
    return take(alarmListLock_, AlarmList);
}

void TTimerManager::AdvanceTimer(TVokIntervalTimer& timer, uint32_t delta) {
    if (!timer.Active())
        return;
    const uint32_t interval = timer.Interval.load();
    uint32_t elapsed = timer.Elapsed.load() + delta;
    if (elapsed < interval) {
        timer.Elapsed.store(elapsed);
        return;
    }
    if (interval != 0)
        elapsed %= interval; // the excess carries over: a periodic timer keeps its rhythm
    if (timer.fMode.load() & TVokTimer::kModeOneShot)
        elapsed = 0;
    timer.Elapsed.store(elapsed);
    timer.Fire();
}

void TTimerManager::CheckAlarm(TVokAlarm& alarm, const platform::TSystemTime& now) {
    if (!alarm.Active())
        return;
    if (alarm.Schedule.Matches(now)) {
        // A second the pass loop sees twice fires once.
        if (!SameMoment(now, alarm.LastFired)) {
            alarm.LastFired = now;
            alarm.Fire();
        }
        return;
    }
    if (alarm.fMode.load() != TVokTimer::kModeCatchUp)
        return;
    const std::optional<platform::TSystemTime> moment = LatestScheduledBefore(alarm.Schedule, now);
    if (alarm.fStatus.load() & TVokTimer::kStatusFirstCheck) {
        // A moment from before the alarm's first check is recorded, not fired.
        if (moment)
            alarm.LastFired = *moment;
        alarm.fStatus.fetch_and(static_cast<uint8_t>(~TVokTimer::kStatusFirstCheck));
        return;
    }
    if (moment && !SameMoment(*moment, alarm.LastFired)) {
        // A moment that passed unnoticed (the machine slept) fires late, once.
        alarm.LastFired = *moment;
        alarm.Fire();
    }
}

void TTimerManager::Pass() {
    const uint32_t ticks = clock_->TickCount();
    const uint32_t delta = ticks - LastTicks; // unsigned: the counter's wrap gives the right difference
    LastTicks = ticks;
    if (UpdateTimers.load()) {
        std::lock_guard lock(timerListLock_);
        WalkList(TimerList, terminated_,
                 [delta](TVokTimer& t) { AdvanceTimer(static_cast<TVokIntervalTimer&>(t), delta); });
    }
    if (Terminated())
        return;
    const platform::TSystemTime now = clock_->LocalTime();
    if (now.wSecond == LastSecond)
        return;
    LastSecond = now.wSecond;
    if (UpdateTimers.load()) {
        std::lock_guard lock(alarmListLock_);
        WalkList(AlarmList, terminated_, [&now](TVokTimer& t) {
            // The alarm list takes every kind but interval timers; only alarms have a schedule.
            if (auto* alarm = dynamic_cast<TVokAlarm*>(&t))
                CheckAlarm(*alarm, now);
        });
    }
}

void TTimerManager::Execute() {
    priority_ = platform::SetCurrentThreadTimeCriticalPriority();
    threadId_.store(platform::CurrentThreadId()); // after priority_: a reader of the id may read it
    LastTicks = clock_->TickCount();
    started_.count_down();
    while (!Terminated()) {
        try {
            clock_->WaitForNextPass();
            Pass();
        } catch (const std::exception& e) {
            // The lists stay as they were at that moment; the next pass follows.
            const std::string stack = GetExceptionCallStackText(e);
            WriteLog(std::string("!!!!!!!!!!!!!!!!ERROR!!!!!!!!!!!!!! Exception in TTimerManager.Execute ") + e.what() +
                     (stack.empty() ? "" : "\r\n" + stack));
        } catch (...) {
            WriteLog("!!!!!!!!!!!!!!!!ERROR!!!!!!!!!!!!!! Exception in TTimerManager.Execute of an unknown kind: the "
                     "timer thread ends");
            return;
        }
    }
}

// Once, with the first timer: a program without timers keeps its log as it was.
void TTimerManager::LogPriorityOnce() {
    if (threadId_.load() == 0 || priorityLogged_.exchange(true))
        return;
    WriteLog("TTimerManager: приоритет потока таймеров: " + priority_);
}

void StartTimerManager() {
    std::lock_guard lock(g_managerMutex);
    if (!g_manager)
        g_manager = std::make_unique<TTimerManager>();
}

void StopTimerManager() {
    std::unique_ptr<TTimerManager> manager;
    {
        std::lock_guard lock(g_managerMutex);
        manager = std::move(g_manager);
    }
    manager.reset();
}

TTimerManager* TimerManager() {
    std::lock_guard lock(g_managerMutex);
    return g_manager.get();
}
