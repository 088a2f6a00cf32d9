#pragma once
// The follower behind TFirebird::AutoRefresh: a thread that reads the
// service manager once a second and records what it says of the services it
// follows, until none of them is on its way between states (neither running
// nor stopped), a service-manager read fails (logged), or it is stopped.
//
// It never touches the list's items: they belong to the thread that uses the
// list (the main thread, the conversion or a window's action, one at a time),
// which takes the records when it chooses (TFirebird::ApplyAutoRefresh). So
// the items are never written while another thread reads them, and a list
// read again (its old items freed) is never written through old pointers.
#include "framework/system/TServiceRec.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the manager said of one followed service in the last pass.
struct TFirebirdServiceRecord {
    std::string ServiceName;
    // False: the service has left the manager's list; nothing else is set.
    bool Found = false;
    std::string FileName;
    std::string DisplayName;
    std::string ServiceStartName;
    TJclServiceState ServiceState = TJclServiceState::ssUnknown;
    TJclServiceStartType ServiceStartType = TJclServiceStartType::sstDemand;
};

class TFirebirdAutoRefresh {
public:
    // Starts following the services at once; ffNotify, when given, is called
    // on the follower's thread after each pass.
    TFirebirdAutoRefresh(std::vector<std::string> serviceNames, std::chrono::milliseconds interval,
                         std::function<void()> ffNotify);
    // Stops and joins.
    ~TFirebirdAutoRefresh();
    TFirebirdAutoRefresh(const TFirebirdAutoRefresh&) = delete;
    TFirebirdAutoRefresh& operator=(const TFirebirdAutoRefresh&) = delete;

    bool Running() const { return running_.load(); }
    // The records of the last pass not taken yet; empty when there are none.
    std::vector<TFirebirdServiceRecord> Take();

private:
    void Run();
    // One pass; false when the manager could not be read.
    bool Pass(bool& changing);

    const std::vector<std::string> names_;
    const std::chrono::milliseconds interval_;
    const std::function<void()> notify_;
    std::atomic<bool> running_{true};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::vector<TFirebirdServiceRecord> records_;
    std::thread thread_; // last: it starts once everything else is there
};
