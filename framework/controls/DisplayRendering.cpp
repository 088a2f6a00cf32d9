/*
 * Decides whether to draw in software from the Qt platform name and, under xcb, by asking the X
 * server whether it offers its DRI extensions.
 */
#include "framework/controls/DisplayRendering.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

bool HasExtension(xcb_connection_t* connection, const char* name) {
    const xcb_query_extension_cookie_t cookie =
        xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(name)), name);
    // xcb allocates the reply and it must be released with free. A null reply (the query failed,
    // and its error is not collected) counts as absent.
    const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
        xcb_query_extension_reply(connection, cookie, nullptr), &std::free);
    return reply && reply->present != 0;
}

} // namespace

bool DisplayRendersInSoftware() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return true;
    if (platform != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    // Without an X connection the answer is false, so the engine is not pushed into software
    // drawing.
    if (connection == nullptr)
        return false;
    return !HasExtension(connection, "DRI3") && !HasExtension(connection, "DRI2");
}
