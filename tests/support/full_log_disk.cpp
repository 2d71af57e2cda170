/*
 * Moves the log onto a small disk, logs one line, fills the disk, then logs a long line. The
 * destructor closes the log before the old path comes back.
 */
#include "support/full_log_disk.h"

#include "core/log_writer.h"
#include "core/logger.h"
#include "core/settings.h"

FullLogDisk::FullLogDisk(const QString& folder) : disk_(folder) {
    if (!disk_.mounted()) return;
    savedPath_ = strLogFilePath;
    strLogFilePath = disk_.folder() + QStringLiteral("/rorizarur.log");
    modGlobalFunctions::subWriteLog(QStringLiteral("before"));
    disk_.fill();
    modGlobalFunctions::subWriteLog(QString(8000, u'x'));  // fills the file's last page: no line fits now
}

FullLogDisk::~FullLogDisk() {
    if (!disk_.mounted()) return;
    logwriter::close();
    strLogFilePath = savedPath_;
}
