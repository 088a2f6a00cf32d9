/*
 * Connects a TLS test server to the program's HTTP settings. Members are built in declaration
 * order: pki_ first, because http_ needs its leaf for kHost and its intermediate, then settings_,
 * whose own constructor applies closed defaults. The constructor serves the kit and runtime
 * folders under their prefixes, then points downloads at kHost over https. kHost maps to the
 * server's loopback port, and the test root is the trusted CA.
 */
#include "tests/support/KitDownloadServer.h"

#include "tests/support/BrowserRuntime.h"
#include "tests/support/FbKits.h"

namespace testsupport {

KitDownloadServer::KitDownloadServer(const std::string& workDir, const std::string& kitsDir,
                                     const std::string& runtimeDir)
    : pki_(workDir), http_("127.0.0.1", pki_.Leaf(kHost, {kHost}), {&pki_.Intermediate()}) {
    http_.ServeFolder(kPrefix, kitsDir.empty() ? FbKitsDir() : kitsDir);
    http_.ServeFolder(kBrowserPrefix, runtimeDir.empty() ? BrowserRuntimeDir() : runtimeDir);
    settings_->DownloadScheme = "https";
    settings_->DownloadHost = Host();
    settings_->CaFile = pki_.RootFile();
    settings_.MapHost(kHost, http_.Port());
    // The pause between attempts is not waited for.
    settings_->Pause = [](int) {};
    settings_.Apply();
}

void KitDownloadServer::WrongChecksum(const std::string& file, const std::string& crc) {
    // Scripts are checked before folders, so this answer replaces the computed CRC for that file.
    http_.Script(kPrefix + file + "_crc", HttpScript().Body(crc).ContentType("text/plain"));
}

void KitDownloadServer::WrongBrowserChecksum(const std::string& file, const std::string& crc) {
    http_.Script(kBrowserPrefix + file + "_crc", HttpScript().Body(crc).ContentType("text/plain"));
}

std::string KitDownloadServer::Host() const {
    return std::string(kHost) + ":" + std::to_string(http_.Port());
}

} // namespace testsupport
