#pragma once
// A whole machine for one unattended conversion, in a temporary machine root:
//   - the program installed as <root>/Tovan/Convertor/dbconvertor with the
//     service supervisor beside it, and the system library folder;
//   - Firebird 3 installed as the service FirebirdServerDefaultInstance on a
//     free port;
//   - the fixture database (a path with Cyrillic letters and a blank) named
//     by the product's database list <root>/Tovan/tovan.xml as the last
//     active database;
//   - the download server of the built kits on loopback HTTPS, which the
//     program is pointed at through its environment.
// The real `dbconvertor /RUN` then runs as a child process; the test reads
// its exit code, the files, the servers and the program's log. The rig's
// own log goes to <root>/rig/Logs/, apart from the program's.
#include "framework/FrameworkStartup.h"
#include "framework/platform/Spawn.h"
#include "framework/system/TServiceRec.h"
#include "tests/support/FbKits.h"
#include "tests/support/InstalledFbService.h"
#include "tests/support/KitDownloadServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ConversionMachine : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public: // for the rows of table-driven tests
    // The machine root with a trailing "/".
    std::string Root() const { return root_.path() + "/"; }
    int SourcePort() const { return fb3_->port(); }

    // The fixture database at its place, named by the list. A test that puts
    // the database folder on a file system of its own mounts it first.
    void PlaceDatabase();
    // The database list names the file as the database (moved there by hand),
    // under the alias (XML text: character references stand as they are); the
    // file's line breaks go in as character references.
    void ListDatabaseAt(const std::string& file, const std::string& aliasXml = "Склад");
    // Another database of the list, after the source's entry: the file
    // under the alias, served through the port.
    void ListAnother(const std::string& aliasXml, const std::string& file, int port);
    // The database folder on a small file system of its own, mounted before
    // the database is placed: room for the source, its copy and more than the
    // run's pre-check asks for.
    void SmallDataFileSystem();
    // Once the run has made its copy (gfix writes its first log), a file
    // "filler" there takes all but half a megabyte of that file system: the
    // restore runs out of room.
    void FillDataFileSystemOnceCopied();
    // The database's folder (with trailing "/") and the file.
    std::string DataDir() const;
    const std::string& Db() const { return db_; }
    // The database's name with the suffix before its extension ("_bad").
    std::string Sibling(const std::string& suffix) const;
    // The names of the files in the database's folder, sorted.
    std::vector<std::string> DataFiles() const;

    // Starts `dbconvertor /RUN` with the arguments (without "/RUN" when not
    // unattended: with no display the program then ends with code 3 after
    // its start-up); Finish waits for its end.
    void Start(const std::vector<std::string>& args = {}, bool unattended = true);
    std::optional<int> Finish(std::chrono::seconds timeout = std::chrono::seconds(240));
    std::optional<int> Run(const std::vector<std::string>& args = {});

    // The program's log of today: its messages, and all of it as one text
    // (lines joined with CR LF) for messages that span lines.
    std::vector<std::string> Messages() const;
    std::string LogText() const;
    bool Logged(const std::string& message) const;
    // The step lines of the run ("1. Проверка версии ..."), in their order.
    std::vector<std::string> StepLines() const;
    // The summary the run logged, from its first "*" line to its last.
    std::string Summary() const;

    // Object counts, row counts and generator values of the database at the
    // file, read through the server on the port: one "name value" per line.
    std::string Inventory(const std::string& file, int port) const;
    // isql of the installed kit against the database at the file through the port.
    std::string Isql(const std::string& script, const std::string& file, int port) const;
    // The source server's SYSDBA takes this password (the database placed),
    // and the program runs with it: no longer the kits' own.
    void ChangePassword(const std::string& password);
    const std::string& Password() const { return password_; }

    // A program of the product attached to the database: a copy of the test
    // helper under the name, as a plain process or as a service.
    std::string ProductProgram(const std::string& name);
    std::vector<std::string> AttachArgs() const;
    // The product's service "TovanKeeper" installed, running and attached to
    // the database (a run stops it and must start it again).
    void AttachKeeperService();
    static constexpr const char* kKeeperService = "TovanKeeper";

    // Waits until the condition holds, the program ends or two minutes pass.
    bool WaitWhileRunning(const std::function<bool()>& condition);
    // A log message that starts with the text, after the first message that
    // starts with `after` (empty: anywhere).
    bool LoggedStart(const std::string& text, const std::string& after = "") const;

    // The gbak processes running now: the one backing up and the one
    // restoring (0 for none).
    struct GbakPair {
        int backup = 0;
        int restore = 0;
    };
    static GbakPair FindGbaks();

    // State and start type as the service manager has them now.
    static TServiceRec Service(const std::string& name);
    // The port line of a kit's firebird.conf ("" for the commented default).
    static std::string ConfPort(const std::string& kitDir);

protected:
    testsupport::TempDir root_;
    // The machine of the test from the fixture's making to its end, members
    // of derived fixtures included.
    testsupport::ScopedEnv machine_{"TOVAN_MACHINE_ROOT", root_.path()};
    std::string programDir_; // <root>/Tovan/Convertor/
    std::string db_;
    std::string aliasXml_ = "Склад";
    std::string otherBases_; // the list's entries after the source's
    std::unique_ptr<FrameworkStartup> startup_;
    std::unique_ptr<testsupport::KitDownloadServer> kits_;
    std::unique_ptr<testsupport::InstalledFbService> fb3_;
    platform::ChildProcess program_;
    std::string password_ = testsupport::FbPassword();
};
