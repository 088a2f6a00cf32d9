#include "framework/dialogs/WindowOwner.h"

#include "framework/log/FuncsLog.h"

#include <QWindow>
#include <unordered_set>

namespace winowner {

bool IsOwnerOf(const QWindow* window, const QWindow* owner) {
    // The set ends the walk on a circle made elsewhere, where Qt's own
    // QWindow::isAncestorOf would not return.
    std::unordered_set<const QWindow*> seen;
    for (const QWindow* w = owner; w != nullptr && seen.insert(w).second; w = w->parent(QWindow::IncludeTransients))
        if (w == window)
            return true;
    return false;
}

bool SetOwner(QWindow* window, QWindow* owner) {
    if (window == nullptr)
        return false;
    if (window->transientParent() == owner)
        return true;
    if (IsOwnerOf(window, owner)) {
        WriteLog("Warning: WindowOwner: окно \"" + window->title().toStdString() +
                 "\" не может принадлежать своему же окну \"" + owner->title().toStdString() + "\"");
        return false;
    }
    window->setTransientParent(owner);
    return true;
}

} // namespace winowner
