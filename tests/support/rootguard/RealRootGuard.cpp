// Every test program fails when the files of an emulated machine changed
// under the real root "/" while it ran: the mark of code that ran with
// TOVAN_MACHINE_ROOT unset (its default is "/") and wrote the machine there.
// A googletest environment, linked into each test program as an object of its
// own (a static library would drop an object nothing calls), looks before the
// first test and after the last. CTest runs each case as a program of its
// own, so the case that wrote is the one that fails; e2e cases run in their
// own mount namespace but on the same file system, and see the same root.
//
// It judges what changed, not what is there: a machine left under "/" by an
// earlier run, or by another build tree's tests on the same host, fails no
// program that leaves it alone, and one that writes into it still fails. (A
// case that only reads such a machine goes unseen while one is there: the
// registry is made only when missing.) A program running beside it (ctest
// --parallel, another build tree) may have been the writer; the message says
// so.
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/SystemClientFiles.h"
#include "tests/support/FileStates.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::AddTreeStates;
using testsupport::FileStates;
using testsupport::StatesDiffer;

// Where a machine rooted at "/" keeps its files: the registry, the service
// state and the program folder (Tovan), Program Files, the kits' folder under
// ProgramW6432Dir and the system client's files under SystemRoot. The top of
// "/" itself is listed too, for any other folder such a machine would make.
const char* const kTrees[] = {"/Tovan", "/Program Files (x86)", "/opt/Firebird"};
const char* const kSystemFolder = "/usr/local/lib/";
const char* const kSystemFiles[] = {fbkit::kClientLibrary, fbkit::kGdsLibrary, fbkit::kMessageFile};

FileStates Take() {
    FileStates states;
    for (const char* tree : kTrees)
        AddTreeStates(states, tree);
    for (const char* file : kSystemFiles)
        for (const char* suffix : {"", ".version"})
            AddTreeStates(states, kSystemFolder + std::string(file) + suffix);
    std::error_code ec;
    for (fs::directory_iterator it("/", ec), end; !ec && it != end; it.increment(ec))
        states.try_emplace(it->path().string(), "there");
    return states;
}

class RealRootGuard : public testing::Environment {
public:
    void SetUp() override { before_ = Take(); }
    void TearDown() override {
        const std::string changed = StatesDiffer(before_, Take());
        if (!changed.empty())
            ADD_FAILURE() << "files of an emulated machine changed under the real root \"/\" while this test "
                             "program ran (something ran with TOVAN_MACHINE_ROOT unset, whose default is \"/\"; "
                             "or a program running beside this one did):\n"
                          << changed << "Find the writer, then remove what it left.";
    }

private:
    FileStates before_;
};

[[maybe_unused]] testing::Environment* const kGuard = testing::AddGlobalTestEnvironment(new RealRootGuard);

} // namespace
