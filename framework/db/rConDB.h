#pragma once
// One connection to one Firebird database with its read transaction (the
// default for queries) and its update transaction. Connecting never raises:
// a failure is logged, kept in Error and seen through IsConnected.
#include "framework/db/EFbError.h"
#include "framework/db/TpFIBDatabase.h"
#include "framework/db/TpFIBTransaction.h"

#include <memory>
#include <optional>
#include <string>

class TConDB {
public:
    TConDB() = default;
    ~TConDB() { Disconnect(); }
    TConDB(const TConDB&) = delete;
    TConDB& operator=(const TConDB&) = delete;

    // cfLibraryName: the client library's file; empty keeps the default client.
    void Connect(const std::string& cfHost, const std::string& cfPort, const std::string& cfCharSet,
                 const std::string& cfUserName, const std::string& cfPassword, const std::string& cfDBFile,
                 const std::string& cfLibraryName);
    // Rolls back what is uncommitted, detaches and frees the database and both
    // transactions; nothing when there is no database object.
    void Disconnect();
    bool GetIsConnected() const;
    bool IsConnected() const { return GetIsConnected(); }

    TpFIBDatabase* DB() const { return FDB.get(); }
    TpFIBTransaction* UpTr() const { return FUpTr.get(); }
    TpFIBTransaction* RdTr() const { return FRdTr.get(); }
    int Error() const { return FError; }
    // The server's or the client's answer to the last Connect that failed
    // with one; nullopt after a connection, and for a client library that
    // could not be loaded.
    const std::optional<EFbError>& LastFbError() const { return FLastFbError; }

    // "host/port:file" when the host or the port is given, else the file alone.
    static std::string DatabaseName(const std::string& cfHost, const std::string& cfPort, const std::string& cfDBFile);

private:
    // The transactions are declared after the database, so they go first.
    std::unique_ptr<TpFIBDatabase> FDB;
    std::unique_ptr<TpFIBTransaction> FUpTr;
    std::unique_ptr<TpFIBTransaction> FRdTr;
    int FError = 0;
    std::optional<EFbError> FLastFbError;
};
