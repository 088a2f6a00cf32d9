// The download server for the demo: the built kits, client packages and
// browser runtime over loopback HTTPS with a test CA made at start, until
// SIGINT or SIGTERM. It prints the environment that points the program at
// it, then "ready":
//
//   serve-kits --dir /tmp/kits-ca [--kits build/fbkits] [--browser build/cefkit]
//   TOVAN_DOWNLOAD_HOST=download.tovan.test:40123
//   TOVAN_DOWNLOAD_CA=/tmp/kits-ca/test-root.pem
//   TOVAN_DOWNLOAD_ADDRESS=127.0.0.1
//   ready
#include "tests/support/KitDownloadServer.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <pthread.h>
#include <string>

int main(int argc, char** argv) {
    std::string dir;
    std::string kits;
    std::string browser;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dir") == 0)
            dir = argv[i + 1];
        else if (std::strcmp(argv[i], "--kits") == 0)
            kits = argv[i + 1];
        else if (std::strcmp(argv[i], "--browser") == 0)
            browser = argv[i + 1];
    }
    if (dir.empty()) {
        std::fprintf(stderr, "usage: serve-kits --dir DIR [--kits DIR] [--browser DIR]\n");
        return 2;
    }
    // Blocked before the server's threads start, so only sigwait takes them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    try {
        std::filesystem::create_directories(dir);
        testsupport::KitDownloadServer server(dir, kits, browser);
        std::printf("TOVAN_DOWNLOAD_HOST=%s\nTOVAN_DOWNLOAD_CA=%s\nTOVAN_DOWNLOAD_ADDRESS=127.0.0.1\nready\n",
                    server.Host().c_str(), server.CaFile().c_str());
        std::fflush(stdout);
        int sig = 0;
        sigwait(&stop, &sig);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "serve-kits: %s\n", e.what());
        return 1;
    }
    return 0;
}
