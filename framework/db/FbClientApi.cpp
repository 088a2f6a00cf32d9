/*
 * Loads a Firebird client library with dlopen and resolves each ClientApi function by name. One
 * shared, read-only ClientApi per library name is kept in a process-wide registry guarded by a
 * mutex. LoadClientLibrary returns the stored entry or loads and records a new one. A load that
 * throws records nothing, and a recorded library is never closed.
 */
#include "framework/db/FbClientApi.h"

#include <dlfcn.h>
#include <map>
#include <mutex>

namespace fb {

namespace {

std::mutex g_registryMutex;
// Path -> loaded library. Entries are never removed: see LoadClientLibrary.
std::map<std::string, std::shared_ptr<const ClientApi>>& Registry() {
    // Allocated with new and never deleted, so the map and the ClientApi objects it holds are
    // never destroyed during static destruction at exit.
    static auto* registry = new std::map<std::string, std::shared_ptr<const ClientApi>>();
    return *registry;
}

// Fn is deduced from the member's declared pointer type, so each symbol is cast to the exact
// signature from ibase.h.
template <typename Fn> void Resolve(void* library, const std::string& path, const char* name, Fn& entry) {
    void* symbol = ::dlsym(library, name);
    if (symbol == nullptr)
        throw ClientLibraryError(ClientLibraryError::Reason::MissingFunction,
                                 "В библиотеке " + path + " нет функции " + name);
    entry = reinterpret_cast<Fn>(symbol);
}

std::shared_ptr<const ClientApi> Load(const std::string& path) {
    // RTLD_NOW: a dependency's missing symbol fails here, not in the middle of a
    // query. RTLD_LOCAL: two clients at different paths keep their own symbols.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = ::dlerror();
        // dlerror can return null; the reason is then empty.
        std::string reason = error != nullptr ? error : "";
        // The loader names the file first when it is the library itself.
        if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
        throw ClientLibraryError(ClientLibraryError::Reason::NotLoaded,
                                 "Не удалось загрузить библиотеку " + path + ": " + reason);
    }
    auto api = std::make_shared<ClientApi>();
    api->libraryPath = path;
    try {
        Resolve(library, path, "isc_attach_database", api->attach_database);
        Resolve(library, path, "isc_detach_database", api->detach_database);
        Resolve(library, path, "isc_start_transaction", api->start_transaction);
        Resolve(library, path, "isc_commit_transaction", api->commit_transaction);
        Resolve(library, path, "isc_rollback_transaction", api->rollback_transaction);
        Resolve(library, path, "isc_dsql_allocate_statement", api->dsql_allocate_statement);
        Resolve(library, path, "isc_dsql_prepare", api->dsql_prepare);
        Resolve(library, path, "isc_dsql_describe", api->dsql_describe);
        Resolve(library, path, "isc_dsql_describe_bind", api->dsql_describe_bind);
        Resolve(library, path, "isc_dsql_execute", api->dsql_execute);
        Resolve(library, path, "isc_dsql_execute2", api->dsql_execute2);
        Resolve(library, path, "isc_dsql_fetch", api->dsql_fetch);
        Resolve(library, path, "isc_dsql_free_statement", api->dsql_free_statement);
        Resolve(library, path, "isc_dsql_sql_info", api->dsql_sql_info);
        Resolve(library, path, "isc_create_blob2", api->create_blob2);
        Resolve(library, path, "isc_open_blob2", api->open_blob2);
        Resolve(library, path, "isc_get_segment", api->get_segment);
        Resolve(library, path, "isc_put_segment", api->put_segment);
        Resolve(library, path, "isc_close_blob", api->close_blob);
        Resolve(library, path, "isc_cancel_blob", api->cancel_blob);
        Resolve(library, path, "fb_interpret", api->interpret);
        Resolve(library, path, "isc_service_attach", api->service_attach);
        Resolve(library, path, "isc_service_detach", api->service_detach);
    } catch (...) {
        // Not a usable client: nothing of it has run, so it can go again.
        ::dlclose(library);
        // The same ClientLibraryError reaches the caller after the handle is closed.
        throw;
    }
    return api;
}

} // namespace

std::shared_ptr<const ClientApi> LoadClientLibrary(const std::string& path) {
    // An empty path means the default name. The registry is keyed by the string as given, so two
    // different spellings are two entries.
    const std::string name = path.empty() ? DefaultClientLibrary() : path;
    // The lock is held across Load, so two threads asking for the same name load it only once.
    // Loads of different names also wait for each other.
    std::lock_guard lock(g_registryMutex);
    auto& registry = Registry();
    if (auto it = registry.find(name); it != registry.end()) return it->second;
    auto api = Load(name);
    // Recorded only after Load returns, so a failed load leaves no entry and can be tried again.
    registry.emplace(name, api);
    return api;
}

const char* DefaultClientLibrary() {
    // A bare soname, found through the dynamic loader's search paths.
    return "libfbclient.so.2";
}

} // namespace fb
