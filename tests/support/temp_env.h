#pragma once
// A temporary home (support/temp_home.h) for one test, so the data folder,
// both settings hives and the log file of the test live there and vanish with
// it. Also resets the clock, the in-memory settings store and the status-bar
// notices, and installs a scripted presenter.

#include "support/scripted_presenter.h"
#include "support/temp_home.h"

#include <QString>

class TempEnv : public TempHome {
public:
    TempEnv();
    ~TempEnv();

    QString dataFolder() const;       // <XDG_DATA_HOME>/<registry name>, created
    QString machineHive() const;
    QString userHive() const;
    // Reads the log file written by the program in this environment.
    QString logText() const;

    ScriptedPresenter presenter;

private:
    QString oldDataFolder, oldLogPath;
};
