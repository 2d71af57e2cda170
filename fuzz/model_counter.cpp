// The counter's steps: sales, their deletion, payments and cancellations,
// and the damage of stored rows.
#include "money_model.h"
#include "money_model_parts.h"

#include "model_readers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace fuzzlink {

using namespace modelparts;

MoneyModel::Record* MoneyModel::holder(qint16 type, qint32 card, const QString& login, const Record* except,
                                       bool countUsedUp) {
    for (Record& w : records_) {
        if (&w == except || !w.connected || !holds(w) || w.deciding || w.sessionType != type) continue;
        if (!countUsedUp && w.state == 8) continue;
        if (type == 2 ? w.card == card : sameText(w.login, login)) return &w;
    }
    return nullptr;
}

Account MoneyModel::accountOf(const Record& r) const {
    if (r.sessionType == 2) return cardAccount(r.card);
    if (r.sessionType == 4) return memberAccount(r.login);
    return {};
}

bool MoneyModel::settled(qint32 session) const {
    for (const auto& income : books_.income)
        if (income.session == session && income.type == 1 && income.settled()) return true;
    return false;
}

std::optional<qint32> MoneyModel::incomeOf(qint32 session) const {
    std::optional<qint32> first;
    for (auto it = books_.income.cbegin(); it != books_.income.cend(); ++it)
        if (it->session == session && it->type == 1 && (!first || it.key() < *first)) first = it.key();
    return first;
}

void MoneyModel::settle(int connection, bool paid) {
    Record& r = records_.at(connection);
    if (r.sticky == -1) return;
    const auto id = incomeOf(r.sticky);
    if (!id) return;
    Books::IncomeRow& income = books_.income[*id];
    income.paid = paid;
    income.date = now();
    income.label = kSettled;
    if (!paid) income.income = QVariant(0.0);
    r.sticky = -1;
}

void MoneyModel::pay(int connection) { settle(connection, true); }

void MoneyModel::cancel(int connection) { settle(connection, false); }

// The recharge dialog's sale to the account of the record's session kind,
// handed to the session that holds the account, if any; or to the
// workstation's self-service balance.
void MoneyModel::sell(int connection, const Sale& sold) {
    Record& p = records_.at(connection);
    if (p.sessionType == 5) {
        // A session its workstation reported over after it ran is closed
        // first, as the tick would close it.
        if (p.connected && holds(p) && p.state < 5 && p.ran) endByWorkstation(p);
        // A self-service balance lives on its workstation: the sale is its
        // income row alone, whether or not it reaches a session.
        Books::IncomeRow income;
        income.type = 5;
        income.income = QVariant(static_cast<double>(sold.price()));
        income.paid = true;
        income.time = sold.time;
        income.label = kSettled;
        income.date = now();
        books_.income.insert(nextIncome_++, income);
        // Sent to its session while it holds one, unless a newer connection
        // waits for this one: carried nowhere, it is booked only.
        if (p.connected && holds(p) && !p.deciding && !waitedFor(p)) ++p.sent[QStringLiteral("RechargeCard")];
        return;
    }
    const Account a = accountOf(p);
    if (a.isEmpty() || !books_.credits.contains(a)) return;
    Record* h = holder(p.sessionType, p.card, p.login, nullptr);
    // A session whose workstation reported it over after it ran is closed
    // first, as the tick would close it: the sale then reaches no session.
    if (h && h->state < 5 && h->ran) {
        endByWorkstation(*h);
        h = nullptr;
    }
    const qint32 id = nextIncome_++;
    Books::IncomeRow income;
    income.type = p.sessionType;
    income.card = p.sessionType == 2 ? p.card : 0;
    income.login = p.sessionType == 4 ? p.login : QString();
    income.income = QVariant(static_cast<double>(sold.price()));
    income.paid = true;
    income.time = sold.time;
    income.label = kSettled;
    income.date = now();
    income.unlimited = books_.unlimited.contains(a);
    books_.income.insert(id, income);
    double& credit = books_.credits[a];
    credit = std::max(0.0, credit) + sold.time;
    if (!h) return;
    // A session whose row names no computer is handed nothing: no resume
    // could find it; the sale stays in the account.
    if (books_.sessions.value(h->session).computer.isEmpty()) return;
    // Its record waited for by a newer connection of its workstation: in
    // the account, carried to the connection that takes the session.
    if (waitedFor(*h)) {
        carriedSales_.push_back({id, h->session, sold.time, indexOf(*h), ms_});
        return;
    }
    // Handed to the session, on its link, against its count as it stands,
    // pending until a count shows it taken in; the workstation may be told
    // again of an empty account, and it has something to count.
    handSale(*h, id, sold.time);
}

qint32 MoneyModel::lastSale(int connection) const {
    const Record& p = records_.at(connection);
    qint32 last = 0;
    for (auto it = books_.income.cbegin(); it != books_.income.cend(); ++it) {
        const bool ofIt = p.sessionType == 2   ? it->type == 2 && it->card == p.card
                          : p.sessionType == 4 ? it->type == 4 && sameText(it->login, p.login)
                                               : false;
        if (ofIt) last = std::max(last, it.key());
    }
    return last;
}

// The history window's deletion of a sale: refused while a connected
// workstation holds the account (one whose credit is used up not counted),
// while the sale was handed to a session that has not ended (once its
// workstation left, deleted when the operator confirms it), and for a
// timed sale when the account holds less than the time sold (beyond the
// tolerance; a credit that short of it becomes 0). An unlimited sale clears
// unlimited play and keeps the credit.
void MoneyModel::deleteLastSale(int connection, bool confirmed) {
    const qint32 id = lastSale(connection);
    if (id == 0) return;
    const Record& p = records_.at(connection);
    const Account a = accountOf(p);
    if (holder(p.sessionType, p.card, p.login, nullptr, false)) return;
    // Handed to a session that has not ended and whose computer has not
    // gone on to a later session: refused while its workstation is
    // connected (a record holds the session, or the row's computer is
    // connected again), and once it has left unless the operator confirms.
    for (const Books::SaleRow& sale : std::as_const(books_.sales)) {
        if (sale.income != QVariant(id) || hasEnded(sale.session) || goneOn(sale.session)) continue;
        const QString computer = books_.sessions.value(sale.session).computer;
        bool connected = false;
        for (const Record& r : records_)
            connected = connected || (r.connected && (r.session == sale.session ||
                                                      (!computer.isEmpty() && sameText(r.computer, computer))));
        if (connected || !confirmed) return;
    }
    const Books::IncomeRow sale = books_.income.value(id);
    double& credit = books_.credits[a];
    if (sale.unlimited) {
        books_.unlimited.remove(a);
    } else {
        if (credit < sale.time - kNoise) return;
        credit = std::max(0.0, credit - sale.time);
    }
    books_.income.remove(id);
    // Carried and not handed yet: it goes with its income row.
    std::erase_if(carriedSales_, [id](const CarriedSale& s) { return s.income == id; });
    // Pending, it may be in the workstation's count: it stays, a sale of
    // nothing, so that what the workstation plays of it is read against the
    // count and booked; one a count showed taken in goes.
    for (auto it = books_.sales.begin(); it != books_.sales.end();) {
        if (it->income != QVariant(id)) {
            ++it;
        } else if (it->takenIn) {
            it = books_.sales.erase(it);
        } else {
            it->income = QVariant();
            ++it;
        }
    }
    for (Record& r : records_)
        if (r.live)
            for (LiveSale& s : r.live->sales)
                if (s.income == id) s.income = 0;
}

// The rig's damage of a stored row (damage.h): the newest count of a
// session of the connection's computer as the model knows it (after a kill
// too), into the books; what the server holds in memory is not touched.
DamageTarget MoneyModel::damageTarget(int connection) const {
    return fuzzlink::damageTarget(books_, records_.at(connection).computer);
}

void MoneyModel::damage(Damage d, const DamageTarget& at) { fuzzlink::damage(d, at, now(), books_); }

}  // namespace fuzzlink
