#pragma once
// What a connection held while a resume of it waited for an earlier
// connection of the same workstation (server/kept_resumes.h), kept in the
// database file (two tables of the program's own): the connection's names,
// its waiting resumes and the reports kept behind them, in their order, so
// that a program killed during the wait decides them when it starts again.
// Rows are the run's (a text each run of the server draws) and the
// connection's (its number in that run).

#include <QList>
#include <QString>

namespace keptrows {

struct Message {
    bool resume = false;  // a resume's fields, joined by "#"; else a report
    QString tag;          // a report's tag
    QString text;
    double at = 0;        // day number: when it came, or began to wait
    // A resume: the earlier connection that held its session has reported
    // since it began to wait; and that connection's address.
    bool holderReported = false;
    QString holderAddress;
};

struct Connection {
    QString run;
    quint64 connection = 0;
    QString key, computer, adapter, workstation, address;
    double goneAt = 0;  // the moment the connection went; 0 while connected
    QList<Message> messages;
};

// Creates the tables where they are missing (the opening of the database).
void ensureTables();
// Replaces what is stored of the connection, in the caller's transaction.
void write(const Connection& connection);
void remove(const QString& run, quint64 connection);
// What other runs left, in the order their connections came, each one's
// messages in their order.
QList<Connection> leftByOtherRuns(const QString& run);
void removeOtherRuns(const QString& run);

}  // namespace keptrows
