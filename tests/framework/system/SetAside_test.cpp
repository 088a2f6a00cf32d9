// Setting a file or folder aside and settling it afterwards: no move ever
// replaces a name, what was set aside goes back where its name is free and
// is dropped where its successor is in place, but only once that name is on
// disk (the shim fails the folder's flush); and the program's own folders
// are told by their mark, not by their name.
#include "framework/system/SetAside.h"

#include "framework/platform/FileOps.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/faultshim/FaultShim.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

class SetAsideTest : public testing::Test {
protected:
    std::string Dir() const { return root_.path() + "/"; }
    testsupport::TempDir root_;
};

} // namespace

// What a kill left aside, a file or a folder: back when its name is free,
// dropped when its successor is there; a name taken is never replaced,
// neither setting aside nor putting back.
TEST_F(SetAsideTest, WhatWasSetAsideGoesBackOnlyToAFreeName) {
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder" : "a file");
        fs::remove_all(Dir() + "t");
        fs::create_directories(Dir() + "t");
        const std::string path = Dir() + "t/lib";
        const std::string aside = Dir() + "t/held/lib";
        const auto make = [&](const std::string& at, const std::string& bytes) {
            if (folder)
                fs::create_directories(at);
            WriteBytes(folder ? at + "/f" : at, bytes);
        };
        const auto read = [&](const std::string& at) { return ReadBytes(folder ? at + "/f" : at); };
        make(path, "old");
        std::error_code ec;
        ASSERT_TRUE(setaside::SetAside(path, aside, ec)) << ec.message();
        EXPECT_FALSE(fs::exists(path));

        make(path, "new");
        EXPECT_FALSE(setaside::PutBack(aside, path, ec));
        EXPECT_EQ(read(path), "new");
        make(Dir() + "t/other", "other");
        EXPECT_FALSE(setaside::SetAside(Dir() + "t/other", aside, ec));
        EXPECT_EQ(read(aside), "old");
        EXPECT_EQ(read(Dir() + "t/other"), "other");

        setaside::Settled how{};
        EXPECT_TRUE(setaside::Settle(aside, path, how, ec));
        EXPECT_EQ(how, setaside::Settled::Dropped);
        EXPECT_FALSE(fs::exists(aside));
        EXPECT_EQ(read(path), "new");

        ASSERT_TRUE(setaside::SetAside(path, aside, ec));
        EXPECT_TRUE(setaside::Settle(aside, path, how, ec));
        EXPECT_EQ(how, setaside::Settled::PutBack);
        EXPECT_EQ(read(path), "new");
        EXPECT_FALSE(fs::exists(aside));
    }
}

// The successor's name may not survive a power cut (its folder's flush
// fails): what was set aside is kept, for it may be all there is then.
TEST_F(SetAsideTest, NothingIsDroppedForASuccessorNotOnDisk) {
    WriteBytes(Dir() + "lib", "new");
    fs::create_directories(Dir() + "held");
    WriteBytes(Dir() + "held/lib", "old");
    std::error_code ec;
    setaside::Settled how{};
    {
        const testsupport::FaultShim flush(testsupport::Fault::FsyncFails, root_.path());
        EXPECT_FALSE(setaside::Settle(Dir() + "held/lib", Dir() + "lib", how, ec));
        EXPECT_GT(flush.Hits(), 0);
    }
    EXPECT_EQ(ec, std::errc::io_error);
    EXPECT_EQ(ReadBytes(Dir() + "held/lib"), "old");
    EXPECT_TRUE(setaside::Settle(Dir() + "held/lib", Dir() + "lib", how, ec));
    EXPECT_FALSE(fs::exists(Dir() + "held/lib"));
}

// The folders made are new each time and carry their mark; only folders of
// the name's form with the mark of the role asked for are the program's:
// not one without a mark, with another role's, with a mark that is no
// regular file, nor a link to a marked folder, nor a name of another length.
TEST_F(SetAsideTest, OnlyMarkedFoldersAreTheProgramsOwn) {
    std::error_code ec;
    const std::string first = setaside::MakeMarkedFolder(Dir(), "Kit.fetch-", "folder fetch Kit", ec);
    const std::string second = setaside::MakeMarkedFolder(Dir(), "Kit.fetch-", "folder fetch Kit", ec);
    ASSERT_FALSE(first.empty() || second.empty()) << ec.message();
    EXPECT_NE(first, second);
    const std::string other = setaside::MakeMarkedFolder(Dir(), "Kit.fetch-", "unpack", ec);
    fs::create_directories(Dir() + "Kit.fetch-Ab12Cd");
    fs::create_directories(Dir() + "Kit.fetch-Ef34Gh");
    ASSERT_EQ(::mkfifo((Dir() + "Kit.fetch-Ef34Gh/.dbconvertor-mark").c_str(), 0600), 0);
    fs::create_directories(Dir() + "Kit.fetch-Ij56Kl");
    fs::create_symlink(first + "/.dbconvertor-mark", Dir() + "Kit.fetch-Ij56Kl/.dbconvertor-mark");
    fs::create_directory_symlink(first, Dir() + "Kit.fetch-Mn78Op");
    fs::create_directories(Dir() + "Kit.fetch-Qr90S");
    fs::copy_file(first + "/.dbconvertor-mark", Dir() + "Kit.fetch-Qr90S/.dbconvertor-mark");

    const std::vector<std::string> found = setaside::MarkedFolders(Dir(), "Kit.fetch-", "folder fetch Kit");
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), (std::set<std::string>{first, second}));
    EXPECT_EQ(setaside::MarkedFolders(Dir(), "Kit.fetch-", "unpack"), std::vector<std::string>{other});

    const std::string free = setaside::FreeName(Dir() + "lib.old-");
    EXPECT_EQ(free.size(), (Dir() + "lib.old-").size() + platform::kUniquePartLength);
    EXPECT_FALSE(fs::exists(free));
}
