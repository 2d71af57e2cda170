#include "core/logger.h"

#include "core/clock.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace appinfo {
QString programName() {
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    // Tests and tools are other executables; the log, the packs and the
    // language code still carry the program's own name.
    Q_UNUSED(path);
    return QStringLiteral(RORIZARUR_PROGRAM_NAME);
}
QString programVersion() {
    return QStringLiteral("%1.%2.%3").arg(RORIZARUR_VERSION_MAJOR).arg(RORIZARUR_VERSION_MINOR).arg(RORIZARUR_VERSION_PATCH);
}
QString programFolder() {
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QStringLiteral(".");
}
}  // namespace appinfo

namespace modGlobalFunctions {

QString funGetTimeStamp() {
    return appclock::nowUtc().toString(QStringLiteral("yyMMdd.HHmmss.zzz"));
}

void subDebugTrace(const QString& text) {
    // The trace has no visible output.
    Q_UNUSED(text);
}

void subWriteLog(const QString& text, const QString& path) {
    QString target = path;
    if (target.isEmpty()) target = strLogFilePath;
    if (target.isEmpty()) target = appinfo::programFolder() + u'/' + appinfo::programName() + QStringLiteral(".log");

    QString out;
    if (!QFileInfo::exists(target)) {
        out += appinfo::programName() + QStringLiteral(" Log file.\r\n");
        out += QStringLiteral("Creation date: ") +
               QLocale().toString(appclock::now(), QLocale::ShortFormat) + QStringLiteral("\r\n\r\n");
    }
    if (!text.isEmpty())
        out += appinfo::programName() + u' ' + appinfo::programVersion() + u' ' + funGetTimeStamp() +
               QStringLiteral(" - ") + text;
    out += QStringLiteral("\r\n");

    QFile file(target);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(out.toUtf8()) >= 0) {
        file.close();
        return;
    }
    // Timers keep logging while a box is open: one box per path and run, not
    // one per line.
    static QSet<QString> reported;
    if (reported.contains(target)) return;
    reported.insert(target);
    modMessageManager::MessageBoxSpec box;
    box.number = -1;
    const QString* failText = resources::builtinText(10004);
    box.text = (failText ? *failText : QString()) + QStringLiteral("\r\n") + target;
    const QString* title = resources::builtinText(10000);
    box.title = title ? *title : QString();
    box.buttons = modMessageManager::Buttons::OK;
    box.icon = modMessageManager::Icon::Critical;
    modMessageManager::presenter().show(box);
}

}  // namespace modGlobalFunctions
