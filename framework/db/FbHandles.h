#pragma once
// Owners of the ISC handles. Closing clears the owner's handle first and then
// reports a failure; destructors close quietly (a failure is logged) and
// never throw. Each owner keeps the client library it came from.
#include "framework/db/EFbError.h"
#include "framework/db/FbClientApi.h"
#include "framework/db/FbParamBuffer.h"

#include <memory>
#include <optional>
#include <string>

namespace fb {

using ApiPtr = std::shared_ptr<const ClientApi>;

class AttachmentHandle {
public:
    AttachmentHandle() = default;
    ~AttachmentHandle();
    AttachmentHandle(const AttachmentHandle&) = delete;
    AttachmentHandle& operator=(const AttachmentHandle&) = delete;

    // Throws EFbError; on failure no handle is kept.
    void Attach(ApiPtr api, const std::string& databaseName, const ParamBuffer& dpb, int textCharSet);
    std::optional<EFbError> Detach();
    bool valid() const { return handle_ != 0; }
    isc_db_handle* get() { return &handle_; }
    const ClientApi& api() const { return *api_; }

private:
    ApiPtr api_;
    isc_db_handle handle_ = 0;
    int textCharSet_ = 0;
};

class TransactionHandle {
public:
    TransactionHandle() = default;
    ~TransactionHandle();
    TransactionHandle(const TransactionHandle&) = delete;
    TransactionHandle& operator=(const TransactionHandle&) = delete;

    void Start(ApiPtr api, isc_db_handle* database, const ParamBuffer& tpb, int textCharSet);
    // A failed commit leaves the transaction active, as the server keeps it.
    void Commit();
    std::optional<EFbError> Rollback();
    bool valid() const { return handle_ != 0; }
    isc_tr_handle* get() { return &handle_; }

private:
    ApiPtr api_;
    isc_tr_handle handle_ = 0;
    int textCharSet_ = 0;
};

class StatementHandle {
public:
    StatementHandle() = default;
    ~StatementHandle();
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;

    void Allocate(ApiPtr api, isc_db_handle* database, int textCharSet);
    // Closes an open cursor and keeps the prepared statement.
    std::optional<EFbError> CloseCursor();
    std::optional<EFbError> Drop();
    bool valid() const { return handle_ != 0; }
    isc_stmt_handle* get() { return &handle_; }

private:
    ApiPtr api_;
    isc_stmt_handle handle_ = 0;
    int textCharSet_ = 0;
};

class BlobHandle {
public:
    BlobHandle() = default;
    ~BlobHandle();
    BlobHandle(const BlobHandle&) = delete;
    BlobHandle& operator=(const BlobHandle&) = delete;

    ISC_QUAD Create(ApiPtr api, isc_db_handle* database, isc_tr_handle* transaction);
    void Open(ApiPtr api, isc_db_handle* database, isc_tr_handle* transaction, ISC_QUAD id);
    void Write(const std::string& bytes);
    std::string ReadAll();
    void Close();

private:
    ApiPtr api_;
    isc_blob_handle handle_ = 0;
};

} // namespace fb
