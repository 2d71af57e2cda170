/*
 * Points XDG_DATA_HOME, XDG_CONFIG_HOME and HOME at subfolders of the temporary folder, saving the
 * old values, which the destructor restores.
 */
#include "support/temp_home.h"

#include "platform/registry_store.h"

#include <QDir>

TempHome::TempHome() {
    oldData = qgetenv("XDG_DATA_HOME");
    oldConfig = qgetenv("XDG_CONFIG_HOME");
    oldHome = qgetenv("HOME");
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("HOME", (dir.path() + QStringLiteral("/home")).toLocal8Bit());
    QDir().mkpath(dir.path() + QStringLiteral("/home/Desktop"));
    // Called after the variables change, so hives read earlier are forgotten.
    platform::RegistryStore::resetAll();
}

TempHome::~TempHome() {
    platform::RegistryStore::resetAll();
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("HOME", oldHome);
}
