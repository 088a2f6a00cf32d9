// Copies, moves and replaced files under faults of the file system, put into
// the file calls by a fault-injecting shim: copy_file_range that stops short
// or answers the end early, a source that ends before its size, a flush of
// the file or of its folder that fails. Each operation ends whole and on
// disk, or failed with its reason, no target and the source untouched: never
// a short or unflushed target reported as a success, never the source removed.
#include "framework/platform/FileOps.h"
#include "framework/system/T_File.h"
#include "framework/system/T_RegWin.h"
#include "tests/framework/system/SystemFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/faultshim/FaultShim.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace fs = std::filesystem;
using testsupport::Fault;
using testsupport::FaultShim;
using testsupport::PatternBytes;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

constexpr int64_t kSize = (int64_t{3} << 20) + 123; // several pieces of every copy path

enum class On { Source, Target, Folder };

struct FileFault {
    const char* name;
    Fault fault;
    On on;
    int64_t bytes;
    bool whole;                // the operation still ends with the whole copy
    std::error_code reason;    // else it fails for this reason
    bool onlyWhereDiskPromised; // a flush: only operations that promise the disk make one
};

const FileFault kFaults[] = {
    {"ShortCopyRange", Fault::CopyRangeShort, On::Source, 100001, true, {}, false},
    {"CopyRangeEndsEarly", Fault::CopyRangeEndsEarly, On::Source, kSize / 3, true, {}, false},
    {"SourceEndsEarly", Fault::SourceEndsEarly, On::Source, kSize / 3, false, platform::SourceEndedEarly(), false},
    {"FileFlushFails", Fault::FsyncFails, On::Target, 0, false, std::make_error_code(std::errc::io_error), true},
    {"FolderFlushFails", Fault::FsyncFails, On::Folder, 0, false, std::make_error_code(std::errc::io_error), true},
};

using Transfer = bool (*)(const std::string&, const std::string&, std::error_code&);

// The platform's operations, and T_File's as the conversion calls them (the
// reason is in the log then).
struct Operation {
    const char* name;
    Transfer run;
    bool moves;         // across file systems: the source is gone after a success
    bool promisesDisk;
    const char* logHead = nullptr; // T_File's method
};

const Operation kOperations[] = {
    {"CopyFileNoReplace", platform::CopyFileNoReplace, false, true},
    {"CopyScratchFileNoReplace", platform::CopyScratchFileNoReplace, false, false},
    {"MoveFileNoReplace", platform::MoveFileNoReplace, true, true},
    {"FileCopy", [](const std::string& s, const std::string& t, std::error_code&) { return T_File::FileCopy(s, t); },
     false, true, "T_File.FileCopy: "},
    {"FileCopyScratch",
     [](const std::string& s, const std::string& t, std::error_code&) { return T_File::FileCopyScratch(s, t); },
     false, false, "T_File.FileCopy: "},
    {"FileRename",
     [](const std::string& s, const std::string& t, std::error_code&) { return T_File::FileRename(s, t); }, true,
     true, "T_File.FileRename: "},
};

struct Case {
    Operation op;
    FileFault fault;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.op.name << "_" << c.fault.name; }

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Operation& op : kOperations)
        for (const FileFault& f : kFaults)
            if (op.promisesDisk || !f.onlyWhereDiskPromised)
                cases.push_back({op, f});
    return cases;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

} // namespace

class FileFaults : public SystemFixture, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        fs::create_directory(dir_);
    }

    // Only the operation's own files are here: a fault on the folder meets no other.
    const std::string dir_ = root_ / "data";
    const std::string src_ = dir_ + "/source.fdb";
    const std::string dst_ = dir_ + "/target.fdb";
};

TEST_P(FileFaults, EndWholeAndOnDiskOrFailedWithTheSourceIntact) {
    const auto& [op, f] = GetParam();
    const std::string bytes = PatternBytes(static_cast<size_t>(kSize));
    WriteBytes(src_, bytes);
    std::optional<FaultShim> across; // the move copies, as between two file systems
    if (op.moves)
        across.emplace(Fault::RenameAcross, src_);
    std::error_code ec;
    bool ok;
    int hits;
    {
        const FaultShim shim(f.fault, f.on == On::Source ? src_ : f.on == On::Target ? dst_ : dir_, f.bytes);
        ok = op.run(src_, dst_, ec);
        hits = shim.Hits();
    }
    EXPECT_GT(hits, 0) << "the fault was never met";
    if (across) {
        EXPECT_GT(across->Hits(), 0) << "the move did not copy";
    }
    across.reset();

    if (f.whole) {
        ASSERT_TRUE(ok) << ec.message();
        EXPECT_TRUE(ReadBytes(dst_) == bytes) << "the copy differs from its source";
        EXPECT_EQ(platform::NameExists(src_), !op.moves);
        return;
    }
    EXPECT_FALSE(ok) << "a short or unflushed copy reported as a success";
    EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"source.fdb"});
    EXPECT_TRUE(ReadBytes(src_) == bytes);
    if (op.logHead == nullptr) {
        EXPECT_EQ(ec, f.reason) << ec.message();
        return;
    }
    const auto m = Messages();
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m[m.size() - 2], "Error: " + std::string(op.logHead) + f.reason.message());
    EXPECT_TRUE(m.back().starts_with("Error: " + std::string(op.logHead) + "Ошибка при ")) << m.back();
}

INSTANTIATE_TEST_SUITE_P(FileFaults, FileFaults, testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.op.name) + "_" + info.param.fault.name;
});

using ReplaceFaults = SystemFixture;

// A replaced file is on disk under its name, or the call says why not: a file
// whose own flush fails keeps its old content and is not replaced; one whose
// folder's flush fails holds the new content, and the answer says that it
// may not survive a power failure.
TEST_F(ReplaceFaults, AFailedFlushOfTheFileOrItsFolderFailsTheReplace) {
    const std::string dir = root_ / "data", file = dir + "/run.journal";
    fs::create_directory(dir);
    const struct Row {
        const char* name;
        std::string armedOn; // the file: its temporary name beside it too
        platform::Replaced answer;
    } rows[] = {{"FileFlushFails", file, platform::Replaced::No},
                {"FolderFlushFails", dir, platform::Replaced::NotFlushed}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WriteBytes(file, "old");
        std::error_code ec;
        platform::Replaced answer;
        int hits;
        {
            const FaultShim shim(Fault::FsyncFails, r.armedOn);
            answer = platform::ReplaceFileContent(file, "new", 0600, ec);
            hits = shim.Hits();
        }
        EXPECT_GT(hits, 0) << "the fault was never met";
        EXPECT_EQ(answer, r.answer);
        EXPECT_EQ(ec, std::errc::io_error) << ec.message();
        EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"run.journal"}) << "a temporary file left";
        EXPECT_EQ(ReadBytes(file), r.answer == platform::Replaced::No ? "old" : "new");
    }
}

// A registry change whose hive reached its name but whose folder's flush
// failed is made, as Windows counts one before its lazy flush: the caller is
// told what the registry holds, not that the value is still there.
TEST_F(ReplaceFaults, ARegistryChangeNotFlushedIsMade) {
    const testsupport::ScopedEnv machine("TOVAN_MACHINE_ROOT", root_.path());
    const std::string value = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovan\\Marker";
    T_RegWin::ValStrSet(value, "set");
    ASSERT_EQ(T_RegWin::ValStrGet(value), "set");
    bool deleted;
    {
        const FaultShim shim(Fault::FsyncFails, root_ / "Tovan/registry");
        deleted = T_RegWin::Del(value);
        EXPECT_GT(shim.Hits(), 0) << "the fault was never met";
    }
    EXPECT_FALSE(T_RegWin::Exists(value));
    EXPECT_TRUE(deleted) << "reported as not deleted while it is gone";
}
