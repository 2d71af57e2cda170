#pragma once
// The rules of money the link's fuzz target holds the server to after every
// step of an input, read from the database: what each account holds, each
// session row and each post-paid income row.
//
// - No account's credit rises beyond the time the counter sold to it: each
//   rise uses up what was sold, so that a credit spent is not given back.
// - A paid amount stays as it was paid, and paid.
// - A closed session row of one computer is changed only by a workstation
//   that carries that computer's name (its own reconnection).
// - No row's computer name is emptied.
//
// And once an input is over, its sessions all ended: each account holds what
// the same input leaves it when the write-back pass runs after every
// message (the credit reported last while running), however few passes saw
// the sessions.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace fuzzlink {

struct Books {
    struct SessionRow {
        QString computer, workstation, login;
        qint32 card = 0;
        qint16 type = 0;
        double connected = 0, offPeak = 0, disconnected = 0;
        QVariant end;  // null while open
        bool operator==(const SessionRow&) const = default;
    };
    struct IncomeRow {
        qint32 session = 0;
        QVariant income;
        bool paid = false;
        qint32 type = 0;  // 2 a card's recharge, 4 a member's
        qint32 card = 0;
        QString login;
        double time = 0;  // sold
    };
    QHash<qint32, double> cards;
    QHash<QString, double> members;  // by login in lower case
    // Time sold to each account that no rise of its credit has used yet.
    QHash<qint32, double> soldToCards;
    QHash<QString, double> soldToMembers;
    QHash<qint32, SessionRow> sessions;
    QHash<qint32, IncomeRow> income;  // by the income row's ID

    static Books read();
};

// Who acted in a step: the names the workstation whose text was handled
// carried (before, during and after it); empty for a tick or the counter.
struct Actor {
    QStringList computerNames;
    QString describe() const;
};

// The rules broken from `before` to `after`, one text each. `held` are the
// session rows a workstation record holds at the start of the step.
// `after` takes over what `before` had sold and not yet used, with the sales
// of the step, less the rises of the step.
QStringList brokenRules(const Books& before, Books& after, const QSet<qint32>& held, const Actor& actor);

// The accounts whose credit differs between two ends of the same input.
QStringList creditDifferences(const Books& asSent, const Books& passAfterEveryMessage);

}  // namespace fuzzlink
