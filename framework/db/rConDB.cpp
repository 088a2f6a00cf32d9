/*
 * Builds the connection string, creates a fresh database object with its read and update
 * transactions, configures them and attaches. Any attach failure becomes FError and a log line
 * instead of an exception. Disconnect closes the database, which rolls back both transactions,
 * then frees the transactions before the database object.
 */
#include "framework/db/rConDB.h"

#include "framework/log/FuncsLog.h"

std::string TConDB::DatabaseName(const std::string& cfHost, const std::string& cfPort, const std::string& cfDBFile) {
    // Only both empty give the bare file; a host without a port still gives the network form,
    // "srv/:db.fdb".
    if (cfHost.empty() && cfPort.empty()) return cfDBFile;
    return cfHost + "/" + cfPort + ":" + cfDBFile;
}

void TConDB::Connect(const std::string& cfHost, const std::string& cfPort, const std::string& cfCharSet,
                     const std::string& cfUserName, const std::string& cfPassword, const std::string& cfDBFile,
                     const std::string& cfLibraryName) {
    const std::string name = DatabaseName(cfHost, cfPort, cfDBFile);
    WriteLog("Info: TConDB.Connect: Start: " + name);
    FError = 0;
    FLastFbError.reset();
    // A repeated Connect closes and frees the previous objects, so pointers taken earlier from
    // DB(), RdTr() and UpTr() are no longer valid.
    if (FDB) Disconnect();

    FDB = std::make_unique<TpFIBDatabase>();
    FRdTr = std::make_unique<TpFIBTransaction>(FDB.get());
    FUpTr = std::make_unique<TpFIBTransaction>(FDB.get());
    FDB->DBName = name;
    FDB->SQLDialect = 3;
    FDB->LibraryName = cfLibraryName;
    FDB->CharSet = cfCharSet;
    FDB->UserName = cfUserName;
    FDB->Password = cfPassword;
    FDB->DefaultTransaction = FRdTr.get();
    FDB->DefaultUpdateTransaction = FUpTr.get();
    // Both read committed and see the latest committed version; the read
    // transaction fails at once on a lock conflict, the update one waits.
    FRdTr->TRParams = {"write", "isc_tpb_nowait", "read_committed", "rec_version"};
    FUpTr->TRParams = {"isc_tpb_write", "isc_tpb_wait", "isc_tpb_read_committed", "isc_tpb_rec_version"};

    // On failure the objects stay allocated but unattached, and FError keeps GetIsConnected false.
    try {
        FDB->Open();
        WriteLog("Info: TConDB.Connect: Finish: " + name);
    } catch (const fb::ClientLibraryError& e) {
        FError = 1;
        WriteLog(std::string("Error: TConDB.Connect: Ошибка подключения к БД: ") + e.what());
        // The Windows build's hint for a client that cannot be loaded (system error 126).
        if (e.reason() == fb::ClientLibraryError::Reason::NotLoaded)
            WriteLog("Проверьте наличие файлов в папке c:\\Windows\\SysWOW64\\: msvcr100.dll, msvcp100.dll и файла " +
                     cfLibraryName);
    } catch (const EFbError& e) {
        FError = 1;
        // Only this kind of failure fills FLastFbError; the reset at the start leaves it empty for
        // the others.
        FLastFbError = e;
        WriteLog(std::string("Error: TConDB.Connect: Ошибка подключения к БД: ") + e.what());
    } catch (const std::exception& e) {
        FError = 1;
        WriteLog(std::string("Error: TConDB.Connect: Ошибка подключения к БД: ") + e.what());
    }
}

void TConDB::Disconnect() {
    if (FDB) {
        WriteLog("Disconnect: " + FDB->DBName);
        FDB->Close();
    }
    // The transactions go before the database object they refer to.
    FRdTr.reset();
    FUpTr.reset();
    FDB.reset();
}

bool TConDB::GetIsConnected() const {
    // FError also covers a failed Connect that left an FDB object behind.
    return FError == 0 && FDB && FDB->Connected();
}
