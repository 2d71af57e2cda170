#include "support/temp_env.h"

#include "core/clock.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "platform/registry_store.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

TempEnv::TempEnv() {
    oldData = qgetenv("XDG_DATA_HOME");
    oldConfig = qgetenv("XDG_CONFIG_HOME");
    oldHome = qgetenv("HOME");
    oldDataFolder = strDataFolder;
    oldLogPath = strLogFilePath;
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("HOME", (dir.path() + QStringLiteral("/home")).toLocal8Bit());
    QDir().mkpath(dir.path() + QStringLiteral("/home/Desktop"));
    platform::RegistryStore::resetAll();
    appclock::reset();
    strDataFolder = dataFolder();
    strLogFilePath = strDataFolder + QStringLiteral("/test.log");
    colStatusBarMessages.clear();
}

TempEnv::~TempEnv() {
    colStatusBarMessages.clear();
    platform::RegistryStore::resetAll();
    appclock::reset();
    strDataFolder = oldDataFolder;
    strLogFilePath = oldLogPath;
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("HOME", oldHome);
}

QString TempEnv::dataFolder() const {
    const QString path = dir.path() + QStringLiteral("/data/") + resources::registryName();
    QDir().mkpath(path);
    return path;
}

QString TempEnv::machineHive() const { return platform::RegistryStore::forApp(resources::registryName()).hivePath(platform::RegRoot::LocalMachine); }
QString TempEnv::userHive() const { return platform::RegistryStore::forApp(resources::registryName()).hivePath(platform::RegRoot::CurrentUser); }

QString TempEnv::logText() const {
    QFile f(strLogFilePath);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}
