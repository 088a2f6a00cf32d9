/*
 * Finds the embedded browser runtime built under DBC_CHROMIUM_DIR, reads its version from the text
 * record beside its sub-process (trimmed of white space), and copies the runtime folder into a
 * program folder for a test.
 */
#include "tests/support/BrowserRuntime.h"

#include "framework/help/ChromiumRuntime.h"
#include "framework/text/TextUtils.h"
#include "tests/support/FileBytes.h"

#include <filesystem>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

std::string BrowserRuntimeDir() { return DBC_CHROMIUM_DIR; }

std::string BrowserRuntimeArchive() { return "chromiumlibscef_12-2020.zip"; }

std::string BrowserRuntimeVersion() {
    const fs::path record = fs::path(BrowserRuntimeDir()) / chromium::kRuntimeFolderName /
                            (std::string(chromium::kSubProcessName) + ".version");
    return text::Trim(ReadBytes(record.string()));
}

void InstallBrowserRuntime(const std::string& programDir) {
    const fs::path from = fs::path(BrowserRuntimeDir()) / chromium::kRuntimeFolderName;
    // A runtime folder without its sub-process counts as not built, so nothing is copied.
    if (!fs::exists(from / chromium::kSubProcessName))
        throw std::runtime_error("browser runtime not built: " + from.string());
    fs::copy(from, fs::path(programDir) / chromium::kRuntimeFolderName, fs::copy_options::recursive);
}

} // namespace testsupport
