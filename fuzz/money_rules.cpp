#include "money_rules.h"

#include "database/db_main.h"

#include <algorithm>

namespace fuzzlink {

namespace {

QString amount(const QVariant& v) { return v.isNull() ? QStringLiteral("none") : QString::number(v.toDouble(), 'g', 10); }

bool sameComputer(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A rise may use what was sold to the account and not used yet; the rounding
// of the stored day numbers aside.
template <class Key>
void creditRises(const QString& kind, const QHash<Key, double>& before, const QHash<Key, double>& after,
                 QHash<Key, double>& sold, QStringList& broken) {
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const double rise = after.value(it.key(), it.value()) - it.value();
        if (rise <= 0) continue;
        double& left = sold[it.key()];
        if (rise > left + 1e-9)
            broken << QStringLiteral("the credit of %1 %2 rose from %3 to %4, by more than the %5 sold to it")
                          .arg(kind)
                          .arg(it.key())
                          .arg(it.value())
                          .arg(after.value(it.key()))
                          .arg(left);
        left = std::max(0.0, left - rise);
    }
}

template <class Key>
void creditDifferences(const QString& kind, const QHash<Key, double>& asSent, const QHash<Key, double>& passed,
                       QStringList& differ) {
    for (auto it = asSent.cbegin(); it != asSent.cend(); ++it)
        if (passed.value(it.key()) != it.value())
            differ << QStringLiteral("%1 %2 holds %3, and %4 with a pass after every message")
                          .arg(kind)
                          .arg(it.key())
                          .arg(it.value())
                          .arg(passed.value(it.key()));
}

}  // namespace

Books Books::read() {
    Books b;
    auto cards = dbMain.cached(QStringLiteral("SELECT ID, time_credit FROM cards"));
    while (cards->next()) b.cards.insert(cards->int32(0), cards->real(1));
    auto members = dbMain.cached(QStringLiteral("SELECT login, time_credit FROM clients"));
    while (members->next()) b.members.insert(members->text(0).toLower(), members->real(1));
    auto rows = dbMain.cached(QStringLiteral(
        "SELECT ID, computer_name, workstation_name, client_login, card_id, type, time_connected, "
        "time_connected_offpeak, time_disconnected, date_end FROM journ_sessions"));
    while (rows->next()) {
        SessionRow r;
        r.computer = rows->text(1);
        r.workstation = rows->text(2);
        r.login = rows->text(3);
        r.card = rows->int32(4);
        r.type = static_cast<qint16>(rows->int32(5));
        r.connected = rows->real(6);
        r.offPeak = rows->real(7);
        r.disconnected = rows->real(8);
        r.end = rows->value(9);
        b.sessions.insert(rows->int32(0), r);
    }
    auto income = dbMain.cached(
        QStringLiteral("SELECT ID, session_id, income, paid, Type, card_id, client_login, Time FROM journ_income"));
    while (income->next())
        b.income.insert(income->int32(0), IncomeRow{income->int32(1), income->value(2), income->int32(3) != 0,
                                                    income->int32(4), income->int32(5), income->text(6).toLower(),
                                                    income->real(7)});
    return b;
}

QString Actor::describe() const {
    if (computerNames.isEmpty()) return QStringLiteral("the counter");
    QStringList shown;
    for (const QString& n : computerNames) shown << (n.isEmpty() ? QStringLiteral("(no name)") : n);
    return QStringLiteral("a workstation named ") + shown.join(QStringLiteral(" / "));
}

QStringList brokenRules(const Books& before, Books& after, const QSet<qint32>& held, const Actor& actor) {
    QStringList broken;
    after.soldToCards = before.soldToCards;
    after.soldToMembers = before.soldToMembers;
    for (auto it = after.income.cbegin(); it != after.income.cend(); ++it) {
        if (before.income.contains(it.key())) continue;
        if (it->type == 2) after.soldToCards[it->card] += it->time;
        else if (it->type == 4) after.soldToMembers[it->login] += it->time;
    }
    creditRises(QStringLiteral("card"), before.cards, after.cards, after.soldToCards, broken);
    creditRises(QStringLiteral("member"), before.members, after.members, after.soldToMembers, broken);

    for (auto it = before.income.cbegin(); it != before.income.cend(); ++it) {
        if (!it->paid) continue;
        const auto now = after.income.constFind(it.key());
        if (now == after.income.cend() || !now->paid || now->income != it->income)
            broken << QStringLiteral("the paid amount %1 of session %2 became %3%4")
                          .arg(amount(it->income))
                          .arg(it->session)
                          .arg(now == after.income.cend() ? QStringLiteral("nothing") : amount(now->income))
                          .arg(now != after.income.cend() && !now->paid ? QStringLiteral(", unpaid") : QString());
    }

    for (auto it = before.sessions.cbegin(); it != before.sessions.cend(); ++it) {
        const auto now = after.sessions.constFind(it.key());
        if (now == after.sessions.cend()) continue;
        if (!it->computer.isEmpty() && now->computer.isEmpty())
            broken << QStringLiteral("the computer name %1 of session %2 was emptied").arg(it->computer).arg(it.key());
        const bool closedElsewhere = !it->end.isNull() && !it->computer.isEmpty() && !held.contains(it.key());
        if (!closedElsewhere || *now == *it) continue;
        bool own = false;
        for (const QString& name : actor.computerNames) own = own || sameComputer(name, it->computer);
        if (!own)
            broken << QStringLiteral("the closed session %1 of %2 was changed by %3")
                          .arg(it.key())
                          .arg(it->computer, actor.describe());
    }
    return broken;
}

QStringList creditDifferences(const Books& asSent, const Books& passAfterEveryMessage) {
    QStringList differ;
    creditDifferences(QStringLiteral("card"), asSent.cards, passAfterEveryMessage.cards, differ);
    creditDifferences(QStringLiteral("member"), asSent.members, passAfterEveryMessage.members, differ);
    return differ;
}

}  // namespace fuzzlink
