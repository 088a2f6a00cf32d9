/*
 * Attaches to the server's service manager and detaches at once, as a check that the server
 * answers the login.
 */
#include "framework/db/FbServiceManager.h"

#include "framework/db/EFbError.h"
#include "framework/db/FbClientApi.h"
#include "framework/db/FbParamBuffer.h"
#include "framework/platform/TextLocale.h"

namespace fb {

void AttachServiceManager(const std::string& libraryPath, const std::string& host, const std::string& port,
                          std::string_view userName, std::string_view password) {
    const std::shared_ptr<const ClientApi> api = LoadClientLibrary(libraryPath);
    ParamBuffer spb;
    spb.AddByte(isc_spb_version);
    spb.AddByte(isc_spb_current_version);
    spb.AddString(isc_spb_user_name, userName);
    spb.AddString(isc_spb_password, password);
    // Host "srv" with port "3050" gives "srv/3050:service_mgr"; with no port, "srv:service_mgr".
    std::string name = host + (port.empty() ? std::string() : "/" + port) + ":service_mgr";
    isc_svc_handle handle = 0;
    Status status;
    {
        // The locale is switched only around the attach, so it is restored before Check can throw.
        const platform::ScopedUtf8TextLocale utf8;
        api->service_attach(status.get(), static_cast<unsigned short>(name.size()), name.data(), &handle,
                            static_cast<unsigned short>(spb.size()), spb.data());
    }
    status.Check(*api);
    // The detach status is ignored: a successful attach is the whole result.
    Status detached;
    api->service_detach(detached.get(), &handle);
}

} // namespace fb
