/*
 * Helpers that keep the real program on loopback. They find a free port, check through /proc that
 * a given process holds the listener on it, write the hive settings before a start, and read the
 * database key back afterwards. keepTheProgramOnLoopback has to run before the program starts,
 * because the program reads those settings. databaseKey first drops the loaded hive state, so it
 * sees what the program wrote. The port from freeLoopbackPort is only known to be free at the
 * moment of asking, and listensOn tells whether the program, not some other process, got it.
 */
#include "support/loopback_program.h"

#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "platform/registry_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

quint16 freeLoopbackPort() {
    // Binding port 0 lets the system choose a free port. The probe closes when it is destroyed on
    // return, which hands the port back; 0 means listening failed.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool listensOn(qint64 pid, quint16 port) {
    // The inode of the socket listening (state 0A) on 127.0.0.1:port.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) return false;
    // The table writes the local end as the address in hex, a colon, and the port as uppercase hex
    // padded to four digits. For example, port 8080 gives the suffix 1F90.
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QByteArray inode;
    table.readLine();  // the heading
    while (!table.atEnd()) {
        // After simplified(), the fields are split on single spaces: field 1 is the local end,
        // field 3 the state and field 9 the inode. A later matching row overwrites an earlier one.
        const QList<QByteArray> f = table.readLine().simplified().split(' ');
        if (f.size() > 9 && f.at(1) == local && f.at(3) == "0A") inode = f.at(9);
    }
    if (inode.isEmpty()) return false;
    const QString socket = QStringLiteral("socket:[%1]").arg(QString::fromLatin1(inode));
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // Each entry in the process's fd folder is a symbolic link, and a socket's link ends in
    // socket:[inode]. A match means this very process holds the listener.
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget().endsWith(socket)) return true;
    return false;
}

void keepTheProgramOnLoopback(quint16 port, int places) {
    using namespace modINIFileFunctions;
    const QString app = resources::registryName();
    SetRegSettings(app, QStringLiteral("Internet connection testing"), QStringLiteral("Activate testing"),
                   QStringLiteral("0"), REG_DWORD);
    SetRegSettings(app, QStringLiteral("Internet connection testing"), QStringLiteral("Test server name"),
                   QStringLiteral("127.0.0.1"));
    SetRegSettings(app, QStringLiteral("Server"), QStringLiteral("Automatic workstation connection"),
                   QStringLiteral("0"), REG_DWORD);
    SetRegSettings(app, QStringLiteral("Server"), QStringLiteral("Port"), QString::number(port));
    SetRegSettings(app, QStringLiteral("Server"), QStringLiteral("Mac address"), QStringLiteral("000000000000"));
    SetRegSettings(app, QStringLiteral("General"), QStringLiteral("Config Wizard"), QStringLiteral("1"));
    SetRegUserSettings(app, QStringLiteral("General"), QStringLiteral("Config Wizard"), QStringLiteral("1"));
    // Without places, the workstation counts are left as the hive already has them.
    if (places <= 0) return;
    // The settings' upgrade of a hive without a version moves the older
    // "Max Number of workstations" into the constant.
    const QString count = QString::number(places);
    SetRegSettings(app, QStringLiteral("Constants"), QStringLiteral("srvMaxNumWksns"), count);
    SetRegSettings(app, QStringLiteral("Workstations"), QStringLiteral("Max Number of workstations"), count);
    SetRegSettings(app, QStringLiteral("Workstations"), QStringLiteral("Number of workstations"), count);
}

QString databaseKey() {
    // Reloads the hive so the password is read as the program left it, not from values cached
    // before it ran.
    platform::RegistryStore::resetAll();
    const QString app = resources::registryName();
    return scrambler::unscramblePassword(
        modINIFileFunctions::GetRegSettings(app, QStringLiteral("DB"), QStringLiteral("Password"), QString()).toString(), app);
}
