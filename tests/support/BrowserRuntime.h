#pragma once
// The embedded browser's runtime built from the installed Qt WebEngine by
// tools/cefkit/make-chromium-runtime at build time (build/cefkit): the folder
// ChromiumLibsCEF12-2020 and its zip with the "_crc" companion, which the
// kit download server serves under "/download/cef/".
#include <string>

namespace testsupport {

// The folder holding the built runtime folder and its zip.
std::string BrowserRuntimeDir();
// The archive's file name on the server.
std::string BrowserRuntimeArchive();
// The engine build the runtime was made for (its sub-process's version record).
std::string BrowserRuntimeVersion();
// Copies the built runtime folder into programDir (with trailing slash), as
// a program that fetched it before would have it.
void InstallBrowserRuntime(const std::string& programDir);

} // namespace testsupport
