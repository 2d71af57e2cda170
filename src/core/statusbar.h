#pragma once
// Keyed notices shown one after another in the status bar and the tray tip.

#include "core/collection.h"

#include <QString>

class clsStatusBarMessage {
public:
    QString Text;
    qint16 ImageIndex = 0;  // 2 information, 3 warning, 4 error (1 normal)
};

extern KeyedCollection<clsStatusBarMessage> colStatusBarMessages;

namespace modFunctions {
bool funStatusBarMessageAdd(std::shared_ptr<clsStatusBarMessage> notice, const QString& key);
bool funStatusBarMessageAdd(const QString& text, qint16 imageIndex, const QString& key);
void subStatusBarMessageRemove(const QString& key);
// After the workstation administrator password was set: the notice "NO_PWD"
// stays exactly while it is empty, whichever window set it.
void subAdminPasswordNotice(const QString& password);
}  // namespace modFunctions
