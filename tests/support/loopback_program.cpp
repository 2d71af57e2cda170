#include "support/loopback_program.h"

#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/scrambler.h"
#include "platform/registry_store.h"

#include <QTcpServer>

quint16 freeLoopbackPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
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
    if (places <= 0) return;
    // The settings' upgrade of a hive without a version moves the older
    // "Max Number of workstations" into the constant.
    const QString count = QString::number(places);
    SetRegSettings(app, QStringLiteral("Constants"), QStringLiteral("srvMaxNumWksns"), count);
    SetRegSettings(app, QStringLiteral("Workstations"), QStringLiteral("Max Number of workstations"), count);
    SetRegSettings(app, QStringLiteral("Workstations"), QStringLiteral("Number of workstations"), count);
}

QString databaseKey() {
    platform::RegistryStore::resetAll();
    const QString app = resources::registryName();
    return scrambler::unscramblePassword(
        modINIFileFunctions::GetRegSettings(app, QStringLiteral("DB"), QStringLiteral("Password"), QString()).toString(), app);
}
