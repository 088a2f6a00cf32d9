/*
 * Acquires and releases the attachment, transaction, statement and blob handles through the loaded
 * client library. Acquire runs a creating call with a fresh status and a zero handle and throws
 * through Status::Check, so an owner's handle_ is assigned only when the call succeeds. Release
 * copies the owned handle, zeroes the owner's copy, calls the library on the copy and returns the
 * error instead of throwing. Destructors pass that optional error to LogReleaseFailure, so they
 * end with at most a warning line. Each owner stores its ApiPtr and text character set when it
 * acquires and reuses them for every later call.
 */
#include "framework/db/FbHandles.h"

#include "framework/log/FuncsLog.h"

namespace fb {

namespace {

// An empty optional means the release succeeded or there was nothing to release, so nothing is
// logged.
void LogReleaseFailure(const char* what, const std::optional<EFbError>& error) {
    if (error) WriteLog(std::string("Warning: ") + what + ": " + error->what());
}

// Runs a call that makes a new handle; throws when the server refuses.
template <typename Call> FB_API_HANDLE Acquire(const ClientApi& api, int textCharSet, Call call) {
    Status status;
    FB_API_HANDLE handle = 0;
    call(status.get(), &handle);
    status.Check(api, textCharSet);
    return handle;
}

// Clears the owner's handle first, then releases it; returns the failure, if any.
// An owner that never held a handle has no library either.
template <typename Call>
std::optional<EFbError> Release(FB_API_HANDLE& owned, const ApiPtr& api, int textCharSet, Call call) {
    // Zeroing the owner before the call means the owner reads as invalid even when the server
    // refuses, so a destructor never retries the same handle.
    if (owned == 0) return std::nullopt;
    FB_API_HANDLE handle = owned;
    owned = 0;
    Status status;
    call(status.get(), &handle);
    if (status.failed()) return status.ToError(*api, textCharSet);
    return std::nullopt;
}

} // namespace

// ---- attachment

AttachmentHandle::~AttachmentHandle() {
    // Only a held handle is detached, and a failed detach becomes a log line.
    if (valid()) LogReleaseFailure("fb::AttachmentHandle.Detach", Detach());
}

void AttachmentHandle::Attach(ApiPtr api, const std::string& databaseName, const ParamBuffer& dpb, int textCharSet) {
    api_ = std::move(api);
    textCharSet_ = textCharSet;
    handle_ = Acquire(*api_, textCharSet_, [&](ISC_STATUS* status, isc_db_handle* handle) {
        api_->attach_database(status, 0, databaseName.c_str(), handle, dpb.size(), dpb.data());
    });
}

std::optional<EFbError> AttachmentHandle::Detach() {
    return Release(handle_, api_, textCharSet_,
                   [&](ISC_STATUS* status, isc_db_handle* handle) { api_->detach_database(status, handle); });
}

// ---- transaction

TransactionHandle::~TransactionHandle() {
    // A transaction still active when its owner dies is rolled back, never committed.
    if (valid()) LogReleaseFailure("fb::TransactionHandle.Rollback", Rollback());
}

void TransactionHandle::Start(ApiPtr api, isc_db_handle* database, const ParamBuffer& tpb, int textCharSet) {
    api_ = std::move(api);
    textCharSet_ = textCharSet;
    handle_ = Acquire(*api_, textCharSet_, [&](ISC_STATUS* status, isc_tr_handle* handle) {
        // The count 1 says one database follows: its handle, then the TPB length and bytes for it.
        api_->start_transaction(status, handle, static_cast<short>(1), database, static_cast<int>(tpb.size()),
                                tpb.data());
    });
}

// Check throws before handle_ is zeroed, so after a failed commit the owner still holds the
// transaction and its destructor rolls it back.
void TransactionHandle::Commit() {
    Status status;
    api_->commit_transaction(status.get(), &handle_);
    status.Check(*api_, textCharSet_);
    handle_ = 0;
}

std::optional<EFbError> TransactionHandle::Rollback() {
    return Release(handle_, api_, textCharSet_,
                   [&](ISC_STATUS* status, isc_tr_handle* handle) { api_->rollback_transaction(status, handle); });
}

// ---- statement

StatementHandle::~StatementHandle() {
    if (valid()) LogReleaseFailure("fb::StatementHandle.Drop", Drop());
}

void StatementHandle::Allocate(ApiPtr api, isc_db_handle* database, int textCharSet) {
    api_ = std::move(api);
    textCharSet_ = textCharSet;
    handle_ = Acquire(*api_, textCharSet_, [&](ISC_STATUS* status, isc_stmt_handle* handle) {
        api_->dsql_allocate_statement(status, database, handle);
    });
}

std::optional<EFbError> StatementHandle::CloseCursor() {
    // The handle is passed itself, not cleared, so the prepared statement can be executed again; a
    // failure is returned, not thrown.
    if (!valid()) return std::nullopt;
    Status status;
    api_->dsql_free_statement(status.get(), &handle_, DSQL_close);
    if (status.failed()) return status.ToError(*api_, textCharSet_);
    return std::nullopt;
}

std::optional<EFbError> StatementHandle::Drop() {
    return Release(handle_, api_, textCharSet_, [&](ISC_STATUS* status, isc_stmt_handle* handle) {
        api_->dsql_free_statement(status, handle, DSQL_drop);
    });
}

// ---- blob

BlobHandle::~BlobHandle() {
    // BlobHandle has no valid(); Release skips a zero handle, and a handle left nonzero, as after
    // a failed Close, is cancelled.
    LogReleaseFailure("fb::BlobHandle.Cancel", Release(handle_, api_, 0, [&](ISC_STATUS* status, isc_blob_handle* h) {
                          api_->cancel_blob(status, h);
                      }));
}

ISC_QUAD BlobHandle::Create(ApiPtr api, isc_db_handle* database, isc_tr_handle* transaction) {
    api_ = std::move(api);
    Status status;
    ISC_QUAD id{};
    // The library fills handle_ and id; the id goes into a parameter through Sqlda::SetBlobId.
    api_->create_blob2(status.get(), database, transaction, &handle_, &id, 0, nullptr);
    status.Check(*api_);
    return id;
}

void BlobHandle::Open(ApiPtr api, isc_db_handle* database, isc_tr_handle* transaction, ISC_QUAD id) {
    api_ = std::move(api);
    Status status;
    api_->open_blob2(status.get(), database, transaction, &handle_, &id, 0, nullptr);
    status.Check(*api_);
}

void BlobHandle::Write(const std::string& bytes) {
    // put_segment takes an unsigned short length, so 70000 bytes go as 32768, 32768 and 4464; an
    // empty string writes no segment.
    constexpr size_t kSegment = 32768;
    for (size_t done = 0; done < bytes.size(); done += kSegment) {
        const size_t n = std::min(kSegment, bytes.size() - done);
        Status status;
        api_->put_segment(status.get(), &handle_, static_cast<unsigned short>(n), bytes.data() + done);
        status.Check(*api_);
    }
}

std::string BlobHandle::ReadAll() {
    std::string out;
    char buffer[32768];
    for (;;) {
        Status status;
        unsigned short length = 0;
        const ISC_STATUS rc = api_->get_segment(status.get(), &handle_, &length, sizeof buffer, buffer);
        // isc_segment means the buffer held only part of a segment and more follows, so its bytes
        // are kept like a full one.
        if (rc == isc_segstr_eof) break;
        // Any other nonzero answer makes Check throw.
        if (rc != 0 && rc != isc_segment) status.Check(*api_);
        out.append(buffer, length);
    }
    return out;
}

void BlobHandle::Close() {
    // Closing a blob that holds no handle does nothing.
    if (handle_ == 0) return;
    Status status;
    api_->close_blob(status.get(), &handle_);
    status.Check(*api_);
}

} // namespace fb
