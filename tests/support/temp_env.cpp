/*
 * Moves the program's data folder and log file into the temporary home of one test, and resets the
 * clock, status-bar notices and log budget; the destructor clears and resets the same state and
 * puts the saved paths back.
 */
#include "support/temp_env.h"

#include "core/clock.h"
#include "core/log_writer.h"
#include "core/logger.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "platform/registry_store.h"

#include <QDir>
#include <QFile>

TempEnv::TempEnv() {
    // Saved before they are overwritten so the destructor can put them back.
    oldDataFolder = strDataFolder;
    oldLogPath = strLogFilePath;
    appclock::reset();
    strDataFolder = dataFolder();
    strLogFilePath = strDataFolder + QStringLiteral("/test.log");
    colStatusBarMessages.clear();
    logbudget::reset();
}

TempEnv::~TempEnv() {
    colStatusBarMessages.clear();
    appclock::reset();
    strDataFolder = oldDataFolder;
    strLogFilePath = oldLogPath;
    // The log stays open between lines: let go of the one in this folder.
    logwriter::close();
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
    // A log not yet written, or one that cannot be opened, reads as empty text.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}
