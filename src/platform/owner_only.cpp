/*
 * Creates a folder and its missing parents, each with mode 0700, from the outermost down.
 */
#include "platform/owner_only.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace platform {

bool makeOwnerOnlyPath(const QString& folder) {
    const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(target).isDir()) return true;
    // The missing folders, outermost first.
    QStringList missing;
    // The walk stops at the first existing ancestor, or at a root whose parent is itself: for
    // /a/b/c with only /a present, missing becomes /a/b, /a/b/c.
    for (QString path = target; !path.isEmpty() && !QFileInfo::exists(path);) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path) break;
        path = parent;
    }
    for (const QString& path : missing)
        if (!QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) &&
            !QFileInfo(path).isDir())
            return false;
    return QFileInfo(target).isDir();
}

}  // namespace platform
