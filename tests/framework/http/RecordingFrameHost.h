#pragma once
// What the download tests share: a window's frame host that records what the
// download asks of it (and can press "X" once data comes), and the temporary
// files of transfers left in a folder.
#include "framework/http/IDownloadFrameHost.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

class RecordingFrameHost : public IDownloadFrameHost {
public:
    void CreateFrame(const std::string& caption) override { events.push_back("create " + caption); }
    void FreeFrame() override { events.push_back("free"); }
    void OnProgress(int64_t, int64_t current) override { lastProgress = current; }
    // The user presses "X" once the first bytes have come, when asked to.
    bool CancelRequested() const override { return cancelOnData && lastProgress > 0; }

    std::vector<std::string> events; // main thread
    std::atomic<int64_t> lastProgress{0};
    bool cancelOnData = false;
};

// The names of the ".part" files in the folder.
inline std::vector<std::string> PartFiles(const std::string& folder) {
    std::vector<std::string> found;
    if (std::filesystem::exists(folder))
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().extension() == ".part")
                found.push_back(e.path().filename());
    return found;
}
