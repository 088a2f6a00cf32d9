/*
 * Keeps the window manager from offering to move a window, on X11 only. After each show, the
 * window's _MOTIF_WM_HINTS gets a functions list equal to what it already offered, less
 * kMwmFuncMove. WindowManagerFunctions reads back what the hints offer. On any other platform, or
 * before the native window exists, nothing is written and every function counts as offered.
 */
#include "framework/dialogs/TitleBarHold.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <xcb/xcb.h>

namespace infmsg {

namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr uint32_t kHintsFunctions = 1u << 0;
constexpr uint32_t kFuncAll = 1u << 0;
// These are the five single functions of the Motif hints, bits 1 to 5; bit 0 is "all".
constexpr uint32_t kFuncEvery = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5);
constexpr uint32_t kHintsLength = 5;

xcb_connection_t* Connection() {
    // A null connection makes every caller fall back, so other platforms are left alone.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t HintsAtom(xcb_connection_t* c) {
    static const char name[] = "_MOTIF_WM_HINTS";
    // With only_if_exists 0 the atom is created if missing; a failed reply gives XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The window's hints; all zero when it has none.
void ReadHints(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom, uint32_t (&hints)[kHintsLength]) {
    for (uint32_t& h : hints)
        h = 0;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, atom, 0, kHintsLength), nullptr);
    if (reply != nullptr && reply->format == 32) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes, so dividing by 4 gives the 32-bit values. A shorter property
        // leaves the rest zero, and any other format is ignored.
        const int n = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < n && i < static_cast<int>(kHintsLength); ++i)
            hints[i] = values[i];
    }
    std::free(reply);
}

uint32_t Offered(const uint32_t (&hints)[kHintsLength]) {
    // Without the functions flag, the window manager offers everything.
    if ((hints[0] & kHintsFunctions) == 0)
        return kFuncEvery;
    // With "all" set, the bits name what is left out.
    return (hints[1] & kFuncAll) != 0 ? kFuncEvery & ~hints[1] : hints[1] & kFuncEvery;
}

void OfferNoMove(QWidget* window) {
    xcb_connection_t* c = Connection();
    // Without a created native window there is no id, and calling winId would create one.
    if (c == nullptr || !window->testAttribute(Qt::WA_WState_Created))
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t atom = HintsAtom(c);
    if (atom == XCB_ATOM_NONE)
        return;
    uint32_t hints[kHintsLength];
    ReadHints(c, id, atom, hints);
    // For example, all plus move (1 | 4) reads as every function except move; after the mask the
    // list is resize, minimize, maximize and close, written without "all".
    hints[1] = Offered(hints) & ~kMwmFuncMove;
    // The flag makes the written list count; the decorations and other fields stay as read.
    hints[0] |= kHintsFunctions;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom, atom, 32, kHintsLength, hints);
    xcb_flush(c);
}

// Qt writes the window's hints when it maps it: ours go on afterwards.
class Holder : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            // The zero delay runs this after Qt has handled the show. Tied to the window, it is
            // dropped if the window goes first.
            QTimer::singleShot(0, window, [window] { OfferNoMove(window); });
        }
        // Never consumes the event, so the show itself goes on.
        return false;
    }
};

} // namespace

// The filter is the window's child and goes with it; each show applies the hints again.
void HoldTitleBar(QWidget* window) { window->installEventFilter(new Holder(window)); }

uint32_t WindowManagerFunctions(const QWidget* window) {
    xcb_connection_t* c = Connection();
    // This is the same fallback as writing: no connection or native window reports every function
    // offered.
    if (c == nullptr || !window->testAttribute(Qt::WA_WState_Created))
        return kFuncEvery;
    const xcb_atom_t atom = HintsAtom(c);
    if (atom == XCB_ATOM_NONE)
        return kFuncEvery;
    uint32_t hints[kHintsLength];
    ReadHints(c, static_cast<xcb_window_t>(window->winId()), atom, hints);
    return Offered(hints);
}

} // namespace infmsg
