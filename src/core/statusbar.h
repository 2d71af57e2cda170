#pragma once
// Keyed notices shown one after another in the status bar and the tray tip.

#include "core/collection.h"

#include <QString>
#include <functional>

class clsStatusBarMessage {
public:
    QString Text;
    qint16 ImageIndex = 0;  // 2 information, 3 warning, 4 error (1 normal)
    // An alarm that must not be missed: shown apart from the rotation, for
    // as long as it is queued (the main window's alarm panel), and its text
    // may be brought up to date in place.
    bool StaysInView = false;
};

extern KeyedCollection<clsStatusBarMessage> colStatusBarMessages;

namespace modFunctions {
bool funStatusBarMessageAdd(std::shared_ptr<clsStatusBarMessage> notice, const QString& key);
bool funStatusBarMessageAdd(const QString& text, qint16 imageIndex, const QString& key);
void subStatusBarMessageRemove(const QString& key);
// Run with the notice a removal took out of the queue, so that the window
// showing it can stop at once instead of at the next turn of its rotation;
// set by the main window (default nothing).
void setStatusBarRemovalHook(std::function<void(const clsStatusBarMessage& removed)> hook);
// After the workstation administrator password was set: the notice "NO_PWD"
// stays exactly while it is empty, whichever window set it.
void subAdminPasswordNotice(const QString& password);
}  // namespace modFunctions
