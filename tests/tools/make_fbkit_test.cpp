/*
 * Tests the Firebird kits and their builder. The first two tests only read what the build left
 * under FbKitsDir: each kit's folder layout, version marker and configuration lines, and the
 * decimal CRC-32 stored beside each zip. The third starts a server through FbInstance in a
 * temporary folder and runs isql against it. The last runs the MAKE_FBKIT program itself and
 * expects the SYSDBA password to come from ISC_PASSWORD, never from the command line.
 */
#include "tests/support/FbInstance.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace testsupport;
namespace fs = std::filesystem;

TEST(FbKit, KitsCarryTheLayoutAndVersionMarkers) {
    struct Case {
        const char* kit;
        const char* programs; // folder of the programs inside the kit
        const char* version;
        const char* security; // the users' database, as the version's kits name it
    } cases[] = {
        {"Firebird_3_x64", "", "LI-V3.0.", "security3.fdb"},
        {"Firebird_4_x64", "", "LI-V4.0.", "security4.fdb"},
        {"Firebird_2_x64", "bin/", "LI-V2.5.", "security2.fdb"},
        {"Firebird_2_x64_Embedded", "", "LI-V2.5.", "security3.fdb"},
    };
    for (const auto& c : cases) {
        const std::string dir = FbKitsDir() + "/" + c.kit + "/";
        EXPECT_TRUE(fs::exists(dir + "firebird.conf")) << c.kit;
        EXPECT_TRUE(fs::exists(dir + c.security)) << c.kit;
        // Programs are expected without an extension under the kit's program folder; for example,
        // the 2.5 server kit's gbak must be at Firebird_2_x64/bin/gbak.
        for (const char* prog : {"firebird", "gbak", "gfix", "gstat", "gsec", "instsvc"})
            EXPECT_TRUE(fs::exists(dir + c.programs + prog)) << c.kit << " " << prog;
        // Only a prefix is checked, so "LI-V3.0." accepts any later part of the version text.
        EXPECT_TRUE(ReadBytes(dir + c.programs + "firebird.version").starts_with(c.version)) << c.kit;
        const std::string conf = ReadBytes(dir + "firebird.conf");
        // The surrounding newlines require a whole line, here the port setting left commented out.
        EXPECT_NE(conf.find("\n#RemoteServicePort = 3050\n"), std::string::npos) << c.kit;
        // The relabelled server really uses the version's security database.
        EXPECT_NE(conf.find(std::string("\nSecurityDatabase = $(this)/") + c.security + "\n"), std::string::npos)
            << c.kit;
        EXPECT_NE(ReadBytes(dir + "databases.conf").find(std::string("security.db = $(this)/") + c.security + "\n"),
                  std::string::npos)
            << c.kit;
    }
}

TEST(FbKit, ZipsHaveTheirCrcCompanions) {
    for (const char* zip : {"firebird_3_x64.zip", "firebird_4_x64.zip", "firebird_2_x64.zip",
                            "firebird_2_x64_embedded.zip", "firebird_3_client.zip"}) {
        const std::string bytes = ReadBytes(FbKitsDir() + "/" + zip);
        // crc32 starting from 0 covers the whole zip, and the companion must hold exactly its
        // decimal text, with no trailing newline.
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
        EXPECT_EQ(ReadBytes(FbKitsDir() + "/" + zip + "_crc"), std::to_string(crc)) << zip;
    }
}

TEST(FbKit, ServerOfAKitServesAWin1251DatabaseOnItsOwnPort) {
    TempDir dir;
    FbInstance fb(dir.path());
    // A Cyrillic folder name and a space test that the path reaches the server intact.
    const std::string db = dir / "База данных/склад 1.fdb";
    fs::create_directories(dir / "База данных");
    fb.CreateDatabase(db);
    const std::string out = fb.Isql(
        "create table t(a varchar(10));\ninsert into t values ('Жук');\ncommit;\n"
        "select a, rdb$get_context('SYSTEM','ENGINE_VERSION') from t;\n",
        db);
    EXPECT_NE(out.find("Жук"), std::string::npos) << out;
    EXPECT_NE(out.find("3.0.11"), std::string::npos) << out;
    fb.Stop();
    // After Stop, nothing may still listen on the instance's port.
    EXPECT_FALSE(PortListening(fb.port()));
}

// The kits' SYSDBA password comes from the environment only (a command line
// is readable by every user of the machine), and any text will do.
TEST(FbKit, ThePasswordComesFromTheEnvironmentAndMayHoldAQuote) {
    TempDir dir;
    std::string out;
    // Status 2 means misuse, and the refusal must leave no kit behind.
    EXPECT_EQ(RunProgram(MAKE_FBKIT, {"--out", dir / "refused", "--password", "secret", "client-3"}, {}, "", out), 2)
        << out;
    EXPECT_FALSE(fs::exists(dir / "refused/firebird_3_client"));

    // The output path goes into SQL too: a quote in it stays part of the name.
    const std::string kits = dir / "Bob's kits";
    ASSERT_EQ(RunProgram(MAKE_FBKIT, {"--out", kits, "3"}, {"ISC_PASSWORD=it's"}, "", out), 0) << out;
    // The SYSDBA row shows the users' database was set up despite quotes in both the path and the
    // password.
    const std::string users = KitIsql(kits + "/Firebird_3_x64", "select sec$user_name from sec$users;\n",
                                      kits + "/Firebird_3_x64/security3.fdb");
    EXPECT_NE(users.find("SYSDBA"), std::string::npos) << users;
}
