#pragma once
// The real program run as a child process on this computer (the crash tests):
// the test's XDG_* and HOME, offscreen, its machine hive kept on 127.0.0.1
// (support/loopback_program.h). Its wall clock can be put ahead for a start,
// as though that start came later: libfaketime, preloaded.

#include "platform/sqlite_database.h"

#include <QProcess>
#include <QString>
#include <QVariant>
#include <memory>

class ProgramProcess {
public:
    // On a TCP port free on 127.0.0.1 (0 where none was), written into the
    // machine hive of the current XDG_DATA_HOME.
    explicit ProgramProcess(const QString& file);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Starts the program and waits until its listener takes connections
    // (two seconds after the start-up). A port that another process took
    // while the program was down (or starting) is given up for a new one:
    // the workstations then connect to that.
    bool start();
    quint16 port() const { return port_; }
    // SIGKILL.
    bool kill();
    // SIGTERM: the orderly shutdown, without questions.
    bool terminate();
    // The next starts run with their wall clock (and monotonic clock)
    // `seconds` ahead of this computer's. False where libfaketime is not
    // installed.
    bool putClockAhead(qint64 seconds);

    // Its first start, which makes the database file in `dataFolder`, and
    // the orderly stop: the file and the key the program gave it are known
    // from then on.
    bool makeDatabase(const QString& dataFolder);
    // That file opened with that key: to fill while the program is down, or
    // to read while it runs.
    std::unique_ptr<sqlite::Database> database() const;
    template <class... A>
    QVariant scalar(const QString& sql, const A&... args) const {
        return database()->scalar(sql, args...);
    }

private:
    bool ended();
    QString file_;
    quint16 port_;
    QString database_, key_;
    QProcess process_;
};
