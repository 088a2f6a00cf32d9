// Every test program fails when the files of an emulated machine changed
// under the real root "/" while it ran: the mark of code that ran with
// TOVAN_MACHINE_ROOT unset (its default is "/") and wrote the machine there.
// A googletest environment, linked into each test program as an object of its
// own (a static library would drop an object nothing calls), looks before the
// first test and after the last. CTest runs each case as a program of its
// own, so the case that wrote is the one that fails; e2e cases run in their
// own mount namespace but on the same file system, and see the same root.
//
// What changed names the writer; a registry found there before the program
// started fails it too: a case that reads a machine rooted at "/" without
// writing (the hive is made only when missing) shows only while there is
// none. A program running beside it (ctest --parallel, another build tree)
// may have been the writer; the message says so.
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
    void SetUp() override {
        before_ = Take();
        registryBefore_ = before_.contains(kRegistry);
    }
    void TearDown() override {
        const std::string changed = StatesDiffer(before_, Take());
        if (!changed.empty())
            ADD_FAILURE() << "files of an emulated machine changed under the real root \"/\" while this test "
                             "program ran (something ran with TOVAN_MACHINE_ROOT unset, whose default is \"/\"; "
                             "or a program running beside this one did):\n"
                          << changed << "Find the writer, then remove what it left.";
        else if (registryBefore_)
            ADD_FAILURE() << "an emulated machine's registry " << kRegistry
                          << " was under the real root \"/\" before this test program started (left by an earlier "
                             "run, or made by a program running beside this one): a test that reads the machine "
                             "without its own TOVAN_MACHINE_ROOT would go unseen. Remove /Tovan.";
    }

private:
    static constexpr const char* kRegistry = "/Tovan/registry";
    FileStates before_;
    bool registryBefore_ = false;
};

[[maybe_unused]] testing::Environment* const kGuard = testing::AddGlobalTestEnvironment(new RealRootGuard);

} // namespace
