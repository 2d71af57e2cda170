#pragma once
// A temporary home for one test: XDG_DATA_HOME, XDG_CONFIG_HOME and HOME point
// into a fresh temporary folder, so the data folder, both settings hives and
// the log file of the test live there and vanish with it. Also resets the
// clock, the in-memory settings store and the status-bar notices, and
// installs a scripted presenter.

#include "support/scripted_presenter.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempEnv {
public:
    TempEnv();
    ~TempEnv();

    QString root() const { return dir.path(); }
    QString dataFolder() const;       // <XDG_DATA_HOME>/<registry name>, created
    QString machineHive() const;
    QString userHive() const;
    // Reads the log file written by the program in this environment.
    QString logText() const;

    QTemporaryDir dir;
    ScriptedPresenter presenter;

private:
    QByteArray oldData, oldConfig, oldHome;
    QString oldDataFolder, oldLogPath;
};
