#pragma once
// A transaction of one database, started on demand with its parameter lines.
#include "framework/db/FbHandles.h"

#include <string>
#include <vector>

class TpFIBDatabase;

class TpFIBTransaction {
public:
    explicit TpFIBTransaction(TpFIBDatabase* defaultDatabase);
    ~TpFIBTransaction(); // rolls back when active
    TpFIBTransaction(const TpFIBTransaction&) = delete;
    TpFIBTransaction& operator=(const TpFIBTransaction&) = delete;

    // Parameter lines such as "write", "isc_tpb_nowait", "read_committed".
    std::vector<std::string> TRParams;

    // None once the database object is gone.
    TpFIBDatabase* DefaultDatabase() const { return database_; }
    bool Active() const { return handle_.valid(); }
    // Throws when the database is not connected or the server refuses.
    void StartTransaction();
    void Commit();
    void Rollback();

    isc_tr_handle* Handle() { return handle_.get(); }

private:
    friend class TpFIBDatabase;
    // The attachment is about to go: end the transaction, whatever the server says.
    void DatabaseClosing();
    void DatabaseGone() { database_ = nullptr; }

    TpFIBDatabase* database_;
    fb::TransactionHandle handle_;
};
