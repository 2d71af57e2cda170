/*
 * Reads the desktop background's file path. It uses the replaceable reader, or else runs gsettings
 * once for the GNOME picture URI. Any failure yields an empty string.
 */
#include "platform/wallpaper.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {
std::function<QString()>& reader() {
    static std::function<QString()> r;
    return r;
}

// "'file:///usr/share/backgrounds/x.png'" as gsettings prints it.
QString fromGSettings() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty()) return {};
    QProcess p;
    p.start(program, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri")});
    // Waits at most two seconds. A program that hangs, crashes or exits non-zero is killed, and
    // this counts as no background.
    if (!p.waitForFinished(2000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        return {};
    }
    QString value = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\'')) value = value.mid(1, value.size() - 2);
    const QUrl url(value);
    // A URI that does not name a local file gives "" rather than a path.
    return url.isLocalFile() ? url.toLocalFile() : QString();
}
}  // namespace

QString currentWallpaperPath() { return reader() ? reader()() : fromGSettings(); }

void setWallpaperReader(std::function<QString()> r) { reader() = std::move(r); }

}  // namespace platform
