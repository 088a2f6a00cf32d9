#pragma once
// The Firebird client library's legacy ISC functions, loaded at run time by
// file name. The program is never linked against the client: each connection
// names the client of its server's major version, a missing library is a
// reported error, and two copies at different paths live side by side.
#include <ibase.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace fb {

// The library could not be loaded (NotLoaded: the file or one it needs is
// missing or unusable) or lacks a function (MissingFunction: not a Firebird
// client of the legacy API).
class ClientLibraryError : public std::runtime_error {
public:
    enum class Reason { NotLoaded, MissingFunction };
    ClientLibraryError(Reason reason, const std::string& message) : std::runtime_error(message), reason_(reason) {}
    Reason reason() const { return reason_; }

private:
    Reason reason_;
};

// Every entry is resolved when the library is loaded; none is ever null.
struct ClientApi {
    std::string libraryPath;
    decltype(&::isc_attach_database) attach_database = nullptr;
    decltype(&::isc_detach_database) detach_database = nullptr;
    decltype(&::isc_start_transaction) start_transaction = nullptr;
    decltype(&::isc_commit_transaction) commit_transaction = nullptr;
    decltype(&::isc_rollback_transaction) rollback_transaction = nullptr;
    decltype(&::isc_dsql_allocate_statement) dsql_allocate_statement = nullptr;
    decltype(&::isc_dsql_prepare) dsql_prepare = nullptr;
    decltype(&::isc_dsql_describe) dsql_describe = nullptr;
    decltype(&::isc_dsql_describe_bind) dsql_describe_bind = nullptr;
    decltype(&::isc_dsql_execute) dsql_execute = nullptr;
    decltype(&::isc_dsql_execute2) dsql_execute2 = nullptr;
    decltype(&::isc_dsql_fetch) dsql_fetch = nullptr;
    decltype(&::isc_dsql_free_statement) dsql_free_statement = nullptr;
    decltype(&::isc_dsql_sql_info) dsql_sql_info = nullptr;
    decltype(&::isc_create_blob2) create_blob2 = nullptr;
    decltype(&::isc_open_blob2) open_blob2 = nullptr;
    decltype(&::isc_get_segment) get_segment = nullptr;
    decltype(&::isc_put_segment) put_segment = nullptr;
    decltype(&::isc_close_blob) close_blob = nullptr;
    decltype(&::isc_cancel_blob) cancel_blob = nullptr;
    decltype(&::fb_interpret) interpret = nullptr;
    decltype(&::isc_service_attach) service_attach = nullptr;
    decltype(&::isc_service_detach) service_detach = nullptr;
};

// The client library at that path, loaded once per path for the whole
// process and kept loaded until it ends (a Firebird client does not survive
// being unloaded while its threads run). Throws ClientLibraryError; a failed
// load is not remembered, so a later call may succeed.
std::shared_ptr<const ClientApi> LoadClientLibrary(const std::string& path);

// The name under which the platform's loader finds the client when a
// connection names none.
const char* DefaultClientLibrary();

} // namespace fb
