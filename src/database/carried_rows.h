#pragma once
// The operator's commands carried for a session whose workstation is coming
// back on a new connection while its old one still holds the session
// (server/carried_commands.h), kept in the database file (a table of the
// program's own), so that a program stopped or killed before the new
// connection takes the session still does them, or says what became of
// them. One row a session; and the sales of time carried so, one row a
// sale.

#include <QList>
#include <QString>
#include <optional>

namespace carriedrows {

struct Carried {
    qint32 session = 0;
    bool close = false;    // the operator ended the use
    QString stateTag;      // the last pause, play or follow command ("" none)
    double givenAt = 0;    // day number: when the operator gave the first of them
    // The connection they were given to: its run (a text each run of the
    // program draws) and number, and the moment (monotonic ms, that run's)
    // the last of them was given.
    QString run;
    quint64 connection = 0;
    qint64 givenMs = 0;
    QString workstation;  // its name, for the log
};

// A sale of time to the account of such a session, booked and in the
// account already, not yet handed to the session (server/carried_commands.h).
struct CarriedSale {
    qint32 income = 0;  // the sale's income row
    qint32 session = 0;
    double timeSold = 0;
    // The connection it was sold while: its run, number, and the moment
    // (monotonic ms, that run's) of the sale; as for a command.
    QString run;
    quint64 connection = 0;
    qint64 givenMs = 0;
    QString workstation;  // its name, for the log
};

// Creates the tables where they are missing (the opening of the database).
void ensureTable();
// Replaces the session's row, in a transaction of its own.
void write(const Carried& carried);
void remove(qint32 session);
std::optional<Carried> of(qint32 session);
QList<Carried> all();

// Written in the transaction of the sale (the caller's).
void writeSale(const CarriedSale& sale);
void removeSale(qint32 income);
QList<CarriedSale> sales();

}  // namespace carriedrows
