#pragma once
// The maker's download server for tests and the demo: a loopback HTTPS
// server, with a certificate of the test CA for kHost, that serves the built
// kits and client packages (build/fbkits) under "/download/firebird/" and the
// browser runtime (build/cefkit) under "/download/cef/", each with its "_crc"
// companion; while the object lives, the HTTP settings point the program's
// downloads at it (kHost mapped to 127.0.0.1, the CA trusted).
//
//   KitDownloadServer kits(root_.path());
//   TFirebirdClient::FBClientFile("3");            // fetched from it
//   EXPECT_EQ(kits.Hits("firebird_3_client.zip"), 1);
#include "tests/support/ScopedHttpSettings.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestPki.h"

#include <string>

namespace testsupport {

class KitDownloadServer {
public:
    static constexpr const char* kHost = "download.tovan.test";
    static constexpr const char* kPrefix = "/download/firebird/";
    static constexpr const char* kBrowserPrefix = "/download/cef/";

    // workDir receives the test CA's root certificate (one server per folder);
    // kitsDir and runtimeDir are what is served, build/fbkits and build/cefkit
    // when empty.
    explicit KitDownloadServer(const std::string& workDir, const std::string& kitsDir = "",
                               const std::string& runtimeDir = "");

    TestHttpServer& http() { return http_; }
    // Changes take effect with settings().Apply().
    ScopedHttpSettings& settings() { return settings_; }
    // Requests for a file below the prefix ("firebird_3_client.zip", "..._crc").
    int Hits(const std::string& file) const { return http_.Hits(kPrefix + file); }
    // Requests for a file of the browser runtime ("chromiumlibscef_12-2020.zip").
    int BrowserHits(const std::string& file) const { return http_.Hits(kBrowserPrefix + file); }
    // Answers the file's checksum companion with this text instead.
    void WrongChecksum(const std::string& file, const std::string& crc);
    void WrongBrowserChecksum(const std::string& file, const std::string& crc);
    // "download.tovan.test:<port>", as the setting holds it.
    std::string Host() const;
    const std::string& CaFile() const { return pki_.RootFile(); }

private:
    TestPki pki_;
    TestHttpServer http_;
    ScopedHttpSettings settings_;
};

} // namespace testsupport
