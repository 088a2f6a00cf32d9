// The header identity of real databases: a gbak restore makes a database
// anew, a byte copy carries the identity of what it copies, and serving a
// database (attachments, transactions, writes) leaves it as it was.
#include "framework/db/FbDatabaseHeader.h"
#include "framework/db/TmpQuery.h"
#include "tests/framework/db/FbFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

class FbDatabaseHeaderTest : public FbFixture {
protected:
    fb::DatabaseHeader Header(const std::string& file) {
        fb::DatabaseHeader header;
        std::string error;
        EXPECT_TRUE(fb::ReadDatabaseHeader(file, header, error)) << error;
        return header;
    }

    void Gbak(const std::vector<std::string>& args) {
        std::string output;
        ASSERT_EQ(RunProgram(fb_.kitDir() + "/gbak", args, {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + FbPassword()}, "",
                             output),
                  0)
            << output;
    }
};

TEST_F(FbDatabaseHeaderTest, ARestoreIsANewDatabaseAndACopyIsNot) {
    const fb::DatabaseHeader source = Header(db_);
    EXPECT_EQ(source.odsMajor, 12);
    EXPECT_EQ(source.pageSize % 1024, 0);
    EXPECT_FALSE(source.created.empty());

    const std::string backup = root_.path() + "/base.fbk";
    const std::string restored = root_.path() + "/base_fix.fdb";
    ASSERT_NO_FATAL_FAILURE(Gbak({"-b", fb_.Address(db_), backup}));
    ASSERT_NO_FATAL_FAILURE(Gbak({"-c", backup, fb_.Address(restored)}));
    const fb::DatabaseHeader fresh = Header(restored);
    EXPECT_EQ(fresh.odsMajor, 12);
    EXPECT_NE(fresh.Identity(), source.Identity());

    const std::string copy = root_.path() + "/base_copy.fdb";
    fs::copy_file(db_, copy);
    EXPECT_EQ(Header(copy).Identity(), source.Identity());

    // Served and written to, through the server, the restored database stays itself.
    TConDB con;
    Connect(con, "WIN1251", "", restored);
    ASSERT_TRUE(con.IsConnected());
    ExecSQL("create table header_probe (id integer)", {}, con.UpTr());
    CommitTransaction(con.UpTr());
    ExecSQL("insert into header_probe values (1)", {}, con.UpTr());
    CommitTransaction(con.UpTr());
    EXPECT_EQ(Header(restored).Identity(), fresh.Identity());
    con.Disconnect();
    EXPECT_EQ(Header(restored).Identity(), fresh.Identity());
}

} // namespace
