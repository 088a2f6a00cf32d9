/*
 * Runs a thread that follows a fixed list of service names. Each pass reads the service manager
 * and builds one record per name. The records replace records_ under mutex_, and Take hands them
 * over and empties them. Between passes the loop waits interval_ on wake_. It ends when no found
 * service is between states, when a read fails, when an exception escapes (logged), or when the
 * destructor sets stop_. running_ turns false on each of these exits.
 */
#include "converter/servers/TFirebirdAutoRefresh.h"

#include "converter/servers/FirebirdScManager.h"
#include "framework/log/FuncsLog.h"

#include <exception>
#include <utility>

namespace {

// Running and stopped are the only states that end the following; any other state, unknown
// included, keeps it going.
bool Settled(TJclServiceState state) {
    return state == TJclServiceState::ssRunning || state == TJclServiceState::ssStopped;
}

} // namespace

TFirebirdAutoRefresh::TFirebirdAutoRefresh(std::vector<std::string> serviceNames, std::chrono::milliseconds interval,
                                           std::function<void()> ffNotify)
    : names_(std::move(serviceNames)), interval_(interval), notify_(std::move(ffNotify)),
      thread_([this] { Run(); }) {}

TFirebirdAutoRefresh::~TFirebirdAutoRefresh() {
    {
        // stop_ is set under the mutex before the notify, so a Run checking its wait predicate
        // cannot miss the wake-up; the join then waits out any pass in progress.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

std::vector<TFirebirdServiceRecord> TFirebirdAutoRefresh::Take() {
    std::lock_guard lock(mutex_);
    // Leaves records_ empty, so a second Take before the next pass returns nothing.
    return std::exchange(records_, {});
}

bool TFirebirdAutoRefresh::Pass(bool& changing) {
    bool ok = false;
    const auto services = fbscm::ReadServices("AutoRefresh", ok);
    if (!ok)
        return false;
    std::vector<TFirebirdServiceRecord> records;
    changing = false;
    for (const std::string& name : names_) {
        TFirebirdServiceRecord rec;
        rec.ServiceName = name;
        for (const platform::ServiceInfo& s : services) {
            if (s.name != name)
                continue;
            rec.Found = true;
            rec.FileName = s.imagePath;
            rec.DisplayName = s.displayName;
            rec.ServiceStartName = s.objectName;
            rec.ServiceState = fbscm::StateOf(s);
            rec.ServiceStartType = fbscm::StartTypeOf(s.startType);
        }
        // A service that has gone changes no more.
        changing = changing || (rec.Found && !Settled(rec.ServiceState));
        records.push_back(std::move(rec));
    }
    {
        std::lock_guard lock(mutex_);
        records_ = std::move(records);
    }
    if (notify_)
        notify_();
    return true;
}

void TFirebirdAutoRefresh::Run() {
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag = false; }
    } done{running_};
    try {
        for (;;) {
            bool changing = false;
            if (!Pass(changing) || !changing)
                return;
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, interval_, [this] { return stop_; }))
                return;
        }
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: TFirebird.AutoRefresh: ") + e.what());
    }
}
