#pragma once
// Which window a top-level window belongs to (its transient parent): the
// window system keeps it above its owner, and a modal window leaves its own
// windows unblocked. Qt walks these chains without end when they close a
// circle (a modal window owned by the help window that the help window then
// takes as its owner hangs the program in QDialog::done), so every owner the
// program sets goes through here, and one that would close a circle is refused.
class QWindow;

namespace winowner {

// window is owner, or lies on owner's chain of parents and owners.
bool IsOwnerOf(const QWindow* window, const QWindow* owner);

// Makes owner the transient parent of window; false, with window's owner
// left as it was, when window is owner or one of owner's own owners.
bool SetOwner(QWindow* window, QWindow* owner);

} // namespace winowner
