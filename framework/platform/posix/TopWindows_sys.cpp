/*
 * Finds X11 top-level windows by title and asks a process's windows to close, using an xcb
 * connection opened afresh for each call from DISPLAY. Each call interns the atoms it needs,
 * collects the windows of every screen with their titles, stated process ids and WM_STATE, and
 * then either matches a title or sends WM_DELETE_WINDOW to each matching window. Requests go out
 * in batches and their replies are collected afterwards, so one round trip covers many windows. A
 * connection that breaks partway surfaces as std::runtime_error from CheckAlive. No display at all
 * yields false or zero instead.
 */
#include "framework/platform/TopWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>
#include <xcb/xcb.h>

namespace platform {

namespace {

// xcb allocates its replies with malloc, so they are released with free.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, Free>;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// No DISPLAY, or a display that refuses us, is no display at all.
Connection Connect() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return {};
    // Passing null makes xcb read DISPLAY itself. A failed connect still returns an object, which
    // the Connection disconnects when it is dropped.
    Connection c(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(c.get()) != 0)
        return {};
    return c;
}

} // namespace

// Opens a connection and closes it at once, only to see whether the display accepts it.
bool X11DisplayAnswers() { return Connect() != nullptr; }

namespace {

void CheckAlive(xcb_connection_t* c) {
    if (xcb_connection_has_error(c) != 0)
        throw std::runtime_error("X11: соединение с дисплеем прервано");
}

struct Atoms {
    xcb_atom_t netWmName = XCB_ATOM_NONE, utf8 = XCB_ATOM_NONE, netWmPid = XCB_ATOM_NONE,
               clientList = XCB_ATOM_NONE, wmState = XCB_ATOM_NONE, protocols = XCB_ATOM_NONE,
               deleteWindow = XCB_ATOM_NONE;
};

// All seven intern requests are sent before any reply is read. only_if_exists is 0, so missing
// atoms are created. A failed reply leaves that atom as NONE.
Atoms InternAtoms(xcb_connection_t* c) {
    const char* names[] = {"_NET_WM_NAME", "UTF8_STRING", "_NET_WM_PID",     "_NET_CLIENT_LIST",
                           "WM_STATE",     "WM_PROTOCOLS", "WM_DELETE_WINDOW"};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    xcb_atom_t got[std::size(names)] = {};
    for (size_t i = 0; i < std::size(names); ++i) {
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookies[i], nullptr));
        got[i] = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    CheckAlive(c);
    // The order of got follows names, and that order matches the field order of Atoms.
    return {got[0], got[1], got[2], got[3], got[4], got[5], got[6]};
}

// A failed query, for instance for a window destroyed meanwhile, gives no children.
std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t w) {
    Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!r)
        return {};
    const xcb_window_t* kids = xcb_query_tree_children(r.get());
    return {kids, kids + xcb_query_tree_children_length(r.get())};
}

xcb_get_property_cookie_t AskProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop) {
    // The length is counted in 32-bit units, so up to 16384 bytes of the value are fetched and
    // anything longer is cut off.
    return xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
}

Reply<xcb_get_property_reply_t> TakeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, nullptr));
    // A property that is absent comes back with type NONE and is treated like a failed reply.
    if (r && r->type == XCB_ATOM_NONE)
        r.reset();
    return r;
}

std::vector<xcb_window_t> WindowList(xcb_connection_t* c, xcb_window_t root, xcb_atom_t clientList) {
    auto r = TakeProperty(c, AskProperty(c, root, clientList));
    // _NET_CLIENT_LIST is a list of 32-bit window ids.
    if (!r || r->format != 32)
        return {};
    const auto* w = static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
    // The value length is in bytes here, hence the division by 4 to get the window count.
    return {w, w + xcb_get_property_value_length(r.get()) / 4};
}

// WM_NAME in Latin-1 (type STRING) turned into UTF-8; other types taken as they are.
std::string TitleText(const xcb_get_property_reply_t& r) {
    const auto* p = static_cast<const unsigned char*>(xcb_get_property_value(&r));
    const int n = xcb_get_property_value_length(&r);
    std::string out;
    for (int i = 0; i < n; ++i) {
        // Each byte of 0x80 and above becomes two UTF-8 bytes. For example, 0xE9 becomes 0xC3
        // 0xA9.
        if (r.type == XCB_ATOM_STRING && p[i] >= 0x80) {
            out += static_cast<char>(0xC0 | (p[i] >> 6));
            out += static_cast<char>(0x80 | (p[i] & 0x3F));
        } else {
            out += static_cast<char>(p[i]);
        }
    }
    return out;
}

// What one window states about itself. hasTitle and hasWmState record whether the property was
// present at all, since an empty title is still a title.
struct WindowFacts {
    xcb_window_t id = 0;
    bool hasTitle = false;
    std::string title;
    int pid = 0; // 0: not stated
    bool hasWmState = false;
};

std::vector<WindowFacts> Facts(xcb_connection_t* c, const Atoms& a, const std::vector<xcb_window_t>& windows) {
    struct Pending {
        xcb_get_property_cookie_t netName, name, pid, state;
    };
    // All four property requests for every window are queued first, and the replies are taken in a
    // second pass.
    std::vector<Pending> pending;
    pending.reserve(windows.size());
    for (xcb_window_t w : windows)
        pending.push_back({AskProperty(c, w, a.netWmName), AskProperty(c, w, XCB_ATOM_WM_NAME),
                           AskProperty(c, w, a.netWmPid), AskProperty(c, w, a.wmState)});
    std::vector<WindowFacts> out;
    for (size_t i = 0; i < windows.size(); ++i) {
        WindowFacts f;
        f.id = windows[i];
        auto netName = TakeProperty(c, pending[i].netName);
        auto name = TakeProperty(c, pending[i].name);
        auto pid = TakeProperty(c, pending[i].pid);
        auto state = TakeProperty(c, pending[i].state);
        // _NET_WM_NAME is preferred over WM_NAME. Only 8-bit formats are taken as text.
        if (netName && netName->format == 8) {
            f.hasTitle = true;
            f.title = TitleText(*netName);
        } else if (name && name->format == 8) {
            f.hasTitle = true;
            f.title = TitleText(*name);
        }
        // At least 4 bytes are required before the first 32-bit value is read; otherwise pid stays
        // 0.
        if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4)
            f.pid = static_cast<int>(*static_cast<const uint32_t*>(xcb_get_property_value(pid.get())));
        // Only the presence of WM_STATE matters, not its contents.
        f.hasWmState = static_cast<bool>(state);
        out.push_back(std::move(f));
    }
    CheckAlive(c);
    return out;
}

// Top-level windows of every screen: the children of the root, the clients a
// window manager lists in _NET_CLIENT_LIST, and, under a reparenting manager
// that lists nothing, the client windows (those with WM_STATE) inside its frames.
std::vector<WindowFacts> TopLevelWindows(xcb_connection_t* c, const Atoms& a) {
    std::vector<WindowFacts> out;
    // Every screen of the display is visited, each with its own root window.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it)) {
        const xcb_window_t root = it.data->root;
        std::vector<xcb_window_t> windows = Children(c, root);
        // Windows from the client list that are not already among the root's children are added
        // once each.
        for (xcb_window_t w : WindowList(c, root, a.clientList))
            if (std::find(windows.begin(), windows.end(), w) == windows.end())
                windows.push_back(w);
        std::vector<WindowFacts> facts = Facts(c, a, windows);
        std::vector<xcb_window_t> inner;
        // A window with neither a title nor WM_STATE is treated as a possible frame, and its
        // children not yet seen are examined.
        for (const WindowFacts& f : facts)
            if (!f.hasTitle && !f.hasWmState)
                for (xcb_window_t kid : Children(c, f.id))
                    if (std::find(windows.begin(), windows.end(), kid) == windows.end())
                        inner.push_back(kid);
        // Of those inner windows, only the ones with WM_STATE count as client windows.
        for (WindowFacts& f : Facts(c, a, inner))
            if (f.hasWmState)
                facts.push_back(std::move(f));
        out.insert(out.end(), facts.begin(), facts.end());
    }
    CheckAlive(c);
    return out;
}

} // namespace

// Titles must match exactly. Windows that state excludePid are skipped; a window without a stated
// pid has 0, so an excludePid of 0 skips those windows too.
bool FindWindowByTitle(const std::string& title, int excludePid) {
    Connection c = Connect();
    if (!c)
        return false;
    const Atoms a = InternAtoms(c.get());
    for (const WindowFacts& f : TopLevelWindows(c.get(), a))
        if (f.hasTitle && f.title == title && f.pid != excludePid)
            return true;
    return false;
}

// A pid of 0 or less asks for nothing, since 0 stands for windows that state no pid.
int RequestCloseWindows(int pid) {
    Connection c = Connect();
    if (!c || pid <= 0)
        return 0;
    const Atoms a = InternAtoms(c.get());
    int asked = 0;
    for (const WindowFacts& f : TopLevelWindows(c.get(), a)) {
        if (f.pid != pid)
            continue;
        // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW asks the owning client to close
        // the window; the client may still refuse.
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = f.id;
        ev.type = a.protocols;
        ev.data.data32[0] = a.deleteWindow;
        ev.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask and no propagation, the X server delivers the event to the
        // client that created the window.
        xcb_send_event(c.get(), 0, f.id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        // This counts requests sent, not windows that actually closed.
        ++asked;
    }
    // A round trip, so the server has handled the events before we hang up: a
    // request still in flight when the connection closes may be dropped.
    std::free(xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
    CheckAlive(c.get());
    return asked;
}

} // namespace platform
