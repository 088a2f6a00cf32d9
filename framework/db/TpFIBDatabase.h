#pragma once
// One attachment to a Firebird database through a client library named by
// file. The transactions and queries made for it register themselves, so
// closing can end them before the attachment goes.
#include "framework/db/FbClientApi.h"
#include "framework/db/FbHandles.h"

#include <string>
#include <vector>

class TpFIBTransaction;
class TpFIBQuery;

class TpFIBDatabase {
public:
    TpFIBDatabase() = default;
    ~TpFIBDatabase(); // closes; transactions and queries still alive lose their database
    TpFIBDatabase(const TpFIBDatabase&) = delete;
    TpFIBDatabase& operator=(const TpFIBDatabase&) = delete;

    // Settings, read when the connection opens.
    std::string DBName;      // "host/port:file" or a file
    std::string LibraryName; // the client library's file; empty: the platform's default client
    std::string CharSet;     // the connection's character set; empty: NONE
    std::string UserName;
    std::string Password;
    int SQLDialect = 3;
    // 999888 exempts the database from the query helpers' reconnection.
    int Tag = 0;
    TpFIBTransaction* DefaultTransaction = nullptr;
    TpFIBTransaction* DefaultUpdateTransaction = nullptr;

    // Loads the client library and attaches. Throws fb::ClientLibraryError or
    // EFbError; nothing when already connected.
    void Open();
    // Rolls back the registered transactions, drops the registered queries'
    // statements, then detaches. Failures are logged; never throws.
    void Close();
    bool Connected() const { return attachment_.valid(); }

    // For the components of this database.
    const fb::ClientApi& Api() const { return *api_; }
    const fb::ApiPtr& ApiPtr() const { return api_; }
    isc_db_handle* Handle() { return attachment_.get(); }
    // The id of the connection's character set (-1 when not known here).
    int ConnectionCharSet() const { return charSetId_; }

private:
    friend class TpFIBTransaction;
    friend class TpFIBQuery;
    void Register(TpFIBTransaction* t) { transactions_.push_back(t); }
    void Register(TpFIBQuery* q) { queries_.push_back(q); }
    void Unregister(TpFIBTransaction* t);
    void Unregister(TpFIBQuery* q);

    fb::ApiPtr api_;
    fb::AttachmentHandle attachment_;
    int charSetId_ = 0;
    std::vector<TpFIBTransaction*> transactions_;
    std::vector<TpFIBQuery*> queries_;
};
