#pragma once
// Settings of the HTTP functions for one test, put back when it ends. The
// defaults point every server of the maker, both resolvers included, at
// loopback names that the hosts table maps to a closed port, so no test can
// reach beyond the machine even by accident.
#include "framework/http/HttpSettings.h"
#include "framework/platform/UniqueFd.h"

#include <string>

namespace testsupport {

// A loopback port on which nothing listens. The port stays bound (never
// listened on) while the object lives, so no other server of a parallel test
// can take it, and a connection to it is refused at once.
class ClosedLoopbackPort {
public:
    ClosedLoopbackPort();
    int port() const { return port_; }

private:
    platform::UniqueFd fd_;
    int port_ = 0;
};

class ScopedHttpSettings {
public:
    ScopedHttpSettings();
    ~ScopedHttpSettings();
    ScopedHttpSettings(const ScopedHttpSettings&) = delete;
    ScopedHttpSettings& operator=(const ScopedHttpSettings&) = delete;

    THttpSettings& operator*() { return settings_; }
    THttpSettings* operator->() { return &settings_; }
    // Makes the changes take effect.
    void Apply();
    // Maps host:port to the address in the hosts table.
    void MapHost(const std::string& host, int port, const std::string& address = "127.0.0.1");

private:
    ClosedLoopbackPort closed_;
    THttpSettings saved_;
    THttpSettings settings_;
};

} // namespace testsupport
