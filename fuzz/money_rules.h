#pragma once
// The rules of money the link's fuzz target holds the server to after every
// step of an input, read from the database: what each account holds, each
// session row and each income row.
//
// - No account's credit rises beyond the time the counter sold to it: each
//   rise uses up what was sold, so that a credit spent is not given back.
// - A post-paid amount the counter settled stays as it was settled: a paid row keeps
//   its amount, billed time and payment; a cancelled row (unpaid, labelled)
//   its 0, billed time and label.
// - A closed session row of one computer is changed only by a workstation
//   that carries that computer's name (its own reconnection).
// - No row's computer name is emptied.
// - An amount due written into a post-paid row is a real amount: finite,
//   from 0 to the ceiling the workstations' reports are held to.
// - A card or member session that an ended resume closes has the time the
//   resume reports used taken off its own account, unless the account is
//   played without limit.
//
// They hold whatever the model (money_model.h) predicts: a fault the model
// shares with the server still breaks them.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace fuzzlink {

// An account as the rules name it: "card 900001", "member fuzz" (the login
// in lower case).
using Account = QString;
Account cardAccount(qint32 id);
Account memberAccount(const QString& login);

struct Books {
    struct SessionRow {
        QString computer, workstation, login;
        qint32 card = 0;
        qint16 type = 0;
        double connected = 0, offPeak = 0, disconnected = 0;
        QVariant end;  // null while open
        double start = 0;
        bool operator==(const SessionRow&) const = default;
        Account account() const;  // empty for a session of no account
    };
    struct IncomeRow {
        qint32 session = 0;
        QVariant income;
        bool paid = false;
        qint32 type = 0;  // 1 a post-paid session's, 2 a card's recharge, 4 a member's
        qint32 card = 0;
        QString login;
        double time = 0;  // billed, or sold
        QString label;    // set when the counter settled it, and on a sale
        double date = 0;
        bool settled() const { return paid || !label.isEmpty(); }
    };
    QHash<Account, double> credits;
    QSet<Account> unlimited;  // played without limit
    // Time sold to each account that no rise of its credit has used yet.
    QHash<Account, double> sold;
    QHash<qint32, SessionRow> sessions;
    QHash<qint32, IncomeRow> income;  // by the income row's ID

    static Books read();
};

// Who acted in a step and what a workstation reported in it: the names the
// workstation whose text was handled carried (before, during and after it);
// empty for a tick or the counter.
struct Actor {
    QStringList computerNames;
    struct Resume {
        qint32 row = 0;
        bool ended = false;
        double used = 0;  // ended: the credit reported used
    };
    QList<Resume> resumes;
    QString describe() const;
};

// The rules broken from `before` to `after`, one text each. `held` are the
// session rows a workstation record holds at the start of the step.
// `after` takes over what `before` had sold and not yet used, with the sales
// of the step, less the rises of the step.
QStringList brokenRules(const Books& before, Books& after, const QSet<qint32>& held, const Actor& actor);

}  // namespace fuzzlink
