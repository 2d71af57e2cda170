#pragma once
// A temporary home for one test: XDG_DATA_HOME, XDG_CONFIG_HOME and HOME point
// into a fresh temporary folder (with a Desktop folder), and the settings
// store forgets the hives it had read; both are put back at the end.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempHome {
public:
    TempHome();
    ~TempHome();

    QString root() const { return dir.path(); }

    QTemporaryDir dir;

private:
    QByteArray oldData, oldConfig, oldHome;
};
