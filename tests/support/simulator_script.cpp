/*
 * Finds the workstation simulator built next to the test executable and writes a script file for
 * it, giving empty text on any failure.
 */
#include "support/simulator_script.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

QString simulatorTool() {
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/wksn_simulator");
    return QFileInfo::exists(tool) ? tool : QString();
}

QString writeSimulatorScript(const QString& folder, const QByteArray& lines) {
    const QString path = folder + QStringLiteral("/script.txt");
    QFile f(path);
    // A short write counts as a failure, as does a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(lines) != lines.size()) return {};
    return path;
}
