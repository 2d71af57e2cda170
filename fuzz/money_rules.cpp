#include "money_rules.h"

#include "database/db_main.h"

#include <algorithm>
#include <cmath>

namespace fuzzlink {

namespace {

// The rounding of the stored day numbers aside.
constexpr double kSlack = 1e-9;
// The largest amount due a workstation's report may set.
constexpr double kAmountCeiling = 10'000'000;

QString amount(const QVariant& v) { return v.isNull() ? QStringLiteral("none") : QString::number(v.toDouble(), 'g', 10); }

QString number(double v) { return QString::number(v, 'g', 10); }

bool sameComputer(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A rise may use what was sold to the account and not used yet.
void creditRises(const Books& before, Books& after, QStringList& broken) {
    for (auto it = before.credits.cbegin(); it != before.credits.cend(); ++it) {
        const double rise = after.credits.value(it.key(), it.value()) - it.value();
        if (rise <= 0) continue;
        double& left = after.sold[it.key()];
        if (rise > left + kSlack)
            broken << QStringLiteral("the credit of %1 rose from %2 to %3, by more than the %4 sold to it")
                          .arg(it.key(), number(it.value()), number(after.credits.value(it.key())), number(left));
        left = std::max(0.0, left - rise);
    }
}

// A settled post-paid row keeps what the counter settled (a sale's row may
// go with its deletion).
void settledRows(const Books& before, const Books& after, QStringList& broken) {
    for (auto it = before.income.cbegin(); it != before.income.cend(); ++it) {
        if (it->type != 1 || !it->settled()) continue;
        const auto now = after.income.constFind(it.key());
        const QString what = it->paid ? QStringLiteral("paid amount") : QStringLiteral("cancelled amount");
        if (now == after.income.cend()) {
            broken << QStringLiteral("the %1 %2 of session %3 is gone").arg(what, amount(it->income)).arg(it->session);
            continue;
        }
        if (now->paid == it->paid && now->income == it->income && now->label == it->label &&
            std::abs(now->time - it->time) <= kSlack)
            continue;
        QString became = amount(now->income);
        if (now->paid != it->paid) became += now->paid ? QStringLiteral(", paid") : QStringLiteral(", unpaid");
        if (now->label != it->label) became += QStringLiteral(", labelled \"%1\"").arg(now->label);
        if (std::abs(now->time - it->time) > kSlack) became += QStringLiteral(", billed time %1").arg(number(now->time));
        broken << QStringLiteral("the %1 %2 of session %3 became %4").arg(what, amount(it->income)).arg(it->session).arg(became);
    }
}

// An amount due is a real amount: a post-paid row the step wrote holds none,
// or a finite one from 0 to the ceiling the workstation's reports are held to.
void amountsDue(const Books& before, const Books& after, QStringList& broken) {
    for (auto it = after.income.cbegin(); it != after.income.cend(); ++it) {
        if (it->type != 1 || it->income.isNull()) continue;
        const auto was = before.income.constFind(it.key());
        if (was != before.income.cend() && was->income == it->income) continue;
        const double v = it->income.toDouble();
        if (!(v >= 0 && v <= kAmountCeiling))
            broken << QStringLiteral("the amount due of session %1 became %2").arg(it->session).arg(amount(it->income));
    }
}

void closedRows(const Books& before, const Books& after, const QSet<qint32>& held, const Actor& actor,
                QStringList& broken) {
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
}

// An ended resume that closed a card or member session (its end changed in
// the step) takes what it reports used off the session's own account,
// unless that account is played without limit, as far as the time since
// the session's last stored count (its moment; without one, the row's
// start and times, or its start) could use it: that time × the slowest
// rate in force since the last pass (the program reads the fastest in force
// since that count, which is never slower) × 1.01 and 5 s. A row
// another record held is left out: that record's close books the account in
// the same step. Of several ended reports of one row in a step (a run over
// the workstation's input that stopped leaves one waiting for the next
// arrival), any may be the one that closed it and the others found its end
// written: the least used of them is taken.
void endedResumes(const Books& before, const Books& after, const QSet<qint32>& held, const Actor& actor, double today,
                  const CafeSettings& cafe, QStringList& broken) {
    QHash<qint32, double> leastUsed;
    // A row resumed running in the step may be held, and its ended resume
    // then ends it there, booking what that connection reported.
    QSet<qint32> resumedRunning;
    for (const Actor::Resume& r : actor.resumes)
        if (!r.ended) resumedRunning.insert(r.row);
    for (const Actor::Resume& r : actor.resumes) {
        if (!r.ended || resumedRunning.contains(r.row)) continue;
        const double used = std::isfinite(r.used) ? r.used : 0;
        leastUsed[r.row] = std::min(leastUsed.value(r.row, used), used);
    }
    for (auto r = leastUsed.cbegin(); r != leastUsed.cend(); ++r) {
        if (held.contains(r.key()) || r.value() < 1e-6) continue;
        const auto was = before.sessions.constFind(r.key());
        const auto now = after.sessions.constFind(r.key());
        if (was == before.sessions.cend() || now == after.sessions.cend() || was->end == now->end) continue;
        const Account account = was->account();
        // An account played without limit keeps its credit.
        if (account.isEmpty() || !before.credits.contains(account) || before.unlimited.contains(account)) continue;
        const double credit = before.credits.value(account);
        if (credit < 1e-6) continue;
        const double written = was->start + was->connected + was->offPeak + was->disconnected;
        double from = written > was->start && written <= today ? written : was->start;
        if (const auto c = before.counts.constFind(r.key());
            c != before.counts.cend() && std::isfinite(c->countedAt) && c->countedAt <= today + kCreditTolerance)
            from = c->countedAt;
        const double couldPass = std::max(0.0, today - from) * cafe.slowest * 1.01 + 5.0 / 86'400;
        const double expected = std::max(0.0, credit - std::min(r.value(), couldPass));
        if (after.credits.value(account) > expected + kSlack)
            broken << QStringLiteral("the ended resume of session %1 reported %2 used, and %3 went from %4 to %5")
                          .arg(r.key())
                          .arg(number(r.value()), account, number(credit), number(after.credits.value(account)));
    }
}

constexpr double kMsPerDay = 86'400'000;
// What readings may take in a hold beyond the time since its take: a clock
// 1 % fast, and 5 s of report timing once.
constexpr double kFastest = 1.01;
constexpr double kReportSlack = 5.0 / 86'400;

bool countsFor(const Books::SessionRow& row) { return row.type == 2 || row.type == 4; }

double finiteOr(double v, double otherwise) { return std::isfinite(v) ? v : otherwise; }

// Whether the step wrote the session's stored count (a take, a booking).
bool countWritten(const Books& before, const Books& after, qint32 id) {
    const Books::CountRow a = before.counts.value(id), b = after.counts.value(id);
    return a.count != b.count || a.countedAt != b.countedAt || a.link != b.link || a.usedTotal != b.usedTotal ||
           a.uncounted != b.uncounted || a.stillSince != b.stillSince || a.ended != b.ended;
}

// A count a workstation could hold: a day number from 0 to the calendar's
// last (year 9999).
bool sound(double count) { return std::isfinite(count) && count >= 0 && count <= 2'958'465; }

}  // namespace

void CafeSettings::ratios(qint16 offPeak, qint16 disconnected) {
    rate = std::max({1.0, offPeak / 100.0, disconnected / 100.0});
    fastest = std::max(fastest, rate);
    slowest = std::min(slowest, rate);
    everFastest = std::max(everFastest, rate);
}

double UseBound::available(const Account& a, double rate) const {
    return std::max(0.0, time_.value(a) * rate + slack_.value(a) - taken_.value(a));
}

void UseBound::pass(qint64 ms, const Books& books, const QSet<qint32>& held) {
    for (const qint32 id : held) {
        const auto row = books.sessions.constFind(id);
        if (row != books.sessions.cend() && countsFor(*row)) time_[row->account()] += double(ms) / kMsPerDay * kFastest;
    }
}

void UseBound::check(const Books& before, const Books& after, const Actor& actor, double now, const CafeSettings& cafe,
                     const QSet<qint32>& held, QStringList& broken) {
    // The holds begun in the step: an open may take 5 s at once; a running
    // resume the time since its workstation was last counted (what it played
    // away) and 5 s: since the count stored before the step, or, where that
    // count's moment is no moment of the session (damaged: not finite, or
    // after now), since the row's last write-back (its start and the times
    // written back, the server's own record of how far the session had
    // come), or from now when neither is one.
    for (auto it = after.sessions.cbegin(); it != after.sessions.cend(); ++it)
        if (!before.sessions.contains(it.key()) && countsFor(*it)) slack_[it->account()] += kReportSlack;
    for (const Actor::Resume& r : actor.resumes) {
        const auto row = before.sessions.constFind(r.row);
        if (r.ended || row == before.sessions.cend() || !countsFor(*row)) continue;
        const auto stored = before.counts.constFind(r.row);
        const auto ofTheSession = [&](double t) { return std::isfinite(t) && t <= now; };
        const double writtenBack = row->start + row->connected + row->offPeak + row->disconnected;
        double from = now;
        if (stored != before.counts.cend() && ofTheSession(stored->countedAt)) from = stored->countedAt;
        else if (writtenBack > row->start && ofTheSession(writtenBack)) from = writtenBack;
        time_[row->account()] += (now - from) * kFastest;
        slack_[row->account()] += kReportSlack;
    }
    // What the step may take off beyond readings: what ended resumes report
    // used, and the timed sales deleted.
    QHash<Account, double> extra;
    for (const Actor::Resume& r : actor.resumes) {
        if (!r.ended || !std::isfinite(r.used) || r.used <= 0) continue;
        const Account a = before.sessions.value(r.row).account();
        if (!a.isEmpty()) extra[a] += r.used;
    }
    const auto accountOf = [](const Books::IncomeRow& sale) {
        return sale.type == 2 ? cardAccount(sale.card) : sale.type == 4 ? memberAccount(sale.login) : Account();
    };
    for (auto it = before.income.cbegin(); it != before.income.cend(); ++it)
        if (!after.income.contains(it.key()) && !it->unlimited) extra[accountOf(*it)] += it->time;
    // Under a keep-credit constant of 0, a session its workstation ended (its
    // count marked ended in the step, or resumed running in it, which ends
    // what the record held) leaves its count: at most the count stored
    // before or after the step (the last sound one, above all damage) and
    // the sales pending for it then.
    {
        QSet<qint32> ended;
        for (auto it = after.counts.cbegin(); it != after.counts.cend(); ++it)
            if (it->ended == 1 && before.counts.value(it.key()).ended != 1) ended.insert(it.key());
        for (const Actor::Resume& r : actor.resumes)
            if (!r.ended) ended.insert(r.row);
        for (const qint32 id : ended) {
            if (cafe.keeps(before.sessions.value(id, after.sessions.value(id)).type)) continue;
            // A stored count that is no figure a workstation could count was
            // damaged under the record, which still holds the last sound one.
            double left = 0;
            for (const auto* counts : {&before.counts, &after.counts})
                if (const auto k = counts->constFind(id); k != counts->cend() && sound(k->count)) left = std::max(left, k->count);
            left = std::max(left, soundCounts_.value(id));
            // A pending sale damaged under the record counts as it was
            // last stored sound (the record holds that one).
            for (auto sale = before.sales.cbegin(); sale != before.sales.cend(); ++sale)
                if (sale->session == id && !sale->takenIn)
                    left += std::max(sound(sale->time) ? sale->time : 0.0, soundSales_.value(sale.key()));
            extra[before.sessions.value(id, after.sessions.value(id)).account()] += left;
        }
    }
    // What the step sold: an account that expired may take a sale after it.
    QHash<Account, double> sold;
    for (auto it = after.income.cbegin(); it != after.income.cend(); ++it)
        if (!before.income.contains(it.key())) sold[accountOf(*it)] += it->time;
    for (auto it = before.credits.cbegin(); it != before.credits.cend(); ++it) {
        const Account& a = it.key();
        const double after_ = after.credits.value(a, it.value());
        const double taken = it.value() - after_;
        if (!(taken > kCreditTolerance)) continue;
        const double beyond = std::max(0.0, taken - extra.value(a));
        const double available = this->available(a, cafe.everFastest);
        const double expiry = after.expiry.value(a);
        const bool expired = after_ <= sold.value(a) + kCreditTolerance && expiry != 0 && expiry < now;
        if (!expired && beyond > available + kCreditTolerance)
            broken << QStringLiteral("%1 went from %2 to %3: %4 taken off, where the holds of its sessions may take "
                                     "%5 and the step adds %6")
                          .arg(a, number(it.value()), number(after_), number(taken), number(available),
                               number(extra.value(a)));
        taken_[a] += std::min(beyond, available);
    }
    for (auto it = after.counts.cbegin(); it != after.counts.cend(); ++it)
        if (sound(it->count)) soundCounts_[it.key()] = it->count;
    for (auto it = after.sales.cbegin(); it != after.sales.cend(); ++it)
        if (sound(it->time)) soundSales_[it.key()] = it->time;
    // A hold that ended takes nothing more: an account no record holds
    // keeps nothing for later steps.
    QSet<Account> holding;
    for (const qint32 id : held) holding.insert(after.sessions.value(id).account());
    for (auto* hash : {&time_, &slack_, &taken_})
        for (auto it = hash->begin(); it != hash->end();)
            it = holding.contains(it.key()) ? std::next(it) : hash->erase(it);
}

void FallBound::pass(qint64 ms, const QSet<qint32>& held) {
    for (const qint32 id : held)
        if (budget_.contains(id)) budget_[id].time += double(ms) / kMsPerDay * kFastest;
}

void FallBound::check(const Books& before, const Books& after, const Actor& actor, double now, const CafeSettings& cafe,
                      const QSet<qint32>& heldBefore, const QSet<qint32>& heldAfter, QStringList& broken) {
    const double rate = cafe.slowest;
    const auto soundRow = [](const Books& b, qint32 id) {
        const auto k = b.counts.constFind(id);
        return k != b.counts.cend() && sound(k->count) && std::isfinite(k->countedAt) && k->countedAt <= 2'958'465;
    };
    // Holds begun in the step: an open takes 5 s at once; a running resume
    // the time since the count it stored and 5 s (of a session a record
    // held already, no more than that hold had: the same connection goes on
    // with it); a count not taken only 5 s.
    QSet<qint32> resumed;
    for (const Actor::Resume& r : actor.resumes)
        if (!r.ended) resumed.insert(r.row);
    for (const qint32 id : heldAfter) {
        const auto row = after.sessions.constFind(id);
        if (row == after.sessions.cend() || !countsFor(*row)) continue;
        if (!before.sessions.contains(id)) {
            budget_[id] = Budget{0, kReportSlack, 0};
        } else if (resumed.contains(id)) {
            Budget renewed{0, kReportSlack, 0};
            if (soundRow(before, id)) {
                // The count it took may have been written in the step: the
                // close of a stale connection of the same workstation, which
                // the resume drops, books it first. It counts from the later.
                double from = before.counts.value(id).countedAt;
                if (soundRow(after, id)) from = std::max(from, after.counts.value(id).countedAt);
                renewed.time = std::max(0.0, now - from) * kFastest;
            }
            if (!(heldBefore.contains(id) && budget_.contains(id) && budget_[id].at(rate) <= renewed.at(rate)))
                budget_[id] = renewed;
        }
        // A hold taken in the step starts what its readings may take anew; a
        // resume of a session held before that leaves its count as it was
        // (refused: another workstation reported it) took nothing, and the
        // readings of the hold before it are still to be booked.
        const bool taken = !before.sessions.contains(id) ||
                           (resumed.contains(id) && (!heldBefore.contains(id) || countWritten(before, after, id)));
        if (budget_.contains(id) && taken) least_[id] = budget_[id].at(rate);
    }
    // Reports kept behind a resume, read in the step as of the moment the
    // earliest came: what the hold allowed then.
    for (auto it = actor.readAsOf.cbegin(); it != actor.readAsOf.cend(); ++it) {
        if (!budget_.contains(it.key())) continue;
        Budget then = budget_[it.key()];
        then.time = std::max(0.0, then.time - std::max(0.0, now - it.value()) * kFastest);
        least_[it.key()] = std::min(least_.value(it.key(), then.at(rate)), then.at(rate));
    }
    // The account's changes beyond debits of readings.
    QSet<Account> otherwise;
    const auto accountOf = [](const Books::IncomeRow& i) {
        return i.type == 2 ? cardAccount(i.card) : i.type == 4 ? memberAccount(i.login) : Account();
    };
    for (auto it = after.income.cbegin(); it != after.income.cend(); ++it)
        if (!before.income.contains(it.key())) otherwise.insert(accountOf(*it));
    for (auto it = before.income.cbegin(); it != before.income.cend(); ++it)
        if (!after.income.contains(it.key())) otherwise.insert(accountOf(*it));
    for (const Actor::Resume& r : actor.resumes)
        if (r.ended) otherwise.insert(before.sessions.value(r.row).account());
    for (auto it = after.counts.cbegin(); it != after.counts.cend(); ++it)
        if (it->ended != before.counts.value(it.key()).ended &&
            (!cafe.keeps(after.sessions.value(it.key()).type) || it->ended == 2))
            otherwise.insert(after.sessions.value(it.key()).account());
    // The sessions held on each account at either end of the step.
    QHash<Account, QSet<qint32>> holds;
    for (const QSet<qint32>* set : {&heldBefore, &heldAfter})
        for (const qint32 id : *set) {
            const auto row = after.sessions.constFind(id);
            if (row != after.sessions.cend() && countsFor(*row)) holds[row->account()].insert(id);
        }
    for (auto h = holds.cbegin(); h != holds.cend(); ++h) {
        const Account& a = h.key();
        const double was = before.credits.value(a), is = after.credits.value(a, was);
        const double taken = std::max(0.0, was - is);
        if (h->size() != 1) {
            // Whose the debit was cannot be told: each may take only what
            // comes after.
            for (const qint32 id : *h) {
                budget_[id] = Budget{};
                least_[id] = 0;
            }
            continue;
        }
        const qint32 id = *h->cbegin();
        Budget& held = budget_[id];
        const double budget = held.at(rate);
        const bool told = !otherwise.contains(a) && !before.unlimited.contains(a) && !resumed.contains(id) &&
                          heldBefore.contains(id) && soundRow(before, id) && soundRow(after, id) &&
                          is > kCreditTolerance && after.expiry.value(a) == before.expiry.value(a);
        if (told) {
            double fell = before.counts.value(id).count - after.counts.value(id).count;
            for (auto s = after.sales.cbegin(); s != after.sales.cend(); ++s)
                if (s->session == id && s->takenIn && before.sales.contains(s.key()) && !before.sales.value(s.key()).takenIn)
                    fell += finiteOr(s->time, 0);
            // The readings the write books came in the steps since the last
            // one, each within what its readings could take then: a fall
            // within the least of it was taken whole.
            const double least = std::min(least_.value(id, budget), budget);
            if (fell <= least + kCreditTolerance && fell > taken + kCreditTolerance)
                broken << QStringLiteral("%1 went from %2 to %3: %4 taken off, where session %5's count fell %6 and its "
                                         "readings could take %7 all along")
                              .arg(a, number(was), number(is), number(taken))
                              .arg(id)
                              .arg(number(fell), number(least));
        }
        held.taken += std::min(taken, budget);
        const double left = held.at(rate);
        const Books::CountRow k0 = before.counts.value(id), k1 = after.counts.value(id);
        // The rig's damage of the stored count (its moment, its use in all)
        // writes nothing: the readings before it are still to be booked.
        const bool written =
            !actor.damage && (k0.count != k1.count || k0.countedAt != k1.countedAt || k0.usedTotal != k1.usedTotal);
        least_[id] = written || !least_.contains(id) ? left : std::min(least_[id], left);
    }
    for (auto it = budget_.begin(); it != budget_.end();)
        it = heldAfter.contains(it.key()) ? std::next(it) : budget_.erase(it);
    for (auto it = least_.begin(); it != least_.end();)
        it = heldAfter.contains(it.key()) ? std::next(it) : least_.erase(it);
}

Account cardAccount(qint32 id) { return QStringLiteral("card %1").arg(id); }

Account memberAccount(const QString& login) { return QStringLiteral("member ") + login.toLower(); }

Account Books::SessionRow::account() const {
    if (type == 2) return cardAccount(card);
    if (type == 4) return memberAccount(login);
    return {};
}

Books Books::read() {
    Books b;
    auto cards = dbMain.cached(
        QStringLiteral("SELECT ID, time_credit, COALESCE(unlimited_play, 0), COALESCE(date_expiry, 0) FROM cards"));
    while (cards->next()) {
        const Account a = cardAccount(cards->int32(0));
        b.credits.insert(a, cards->real(1));
        if (cards->yesNo(2)) b.unlimited.insert(a);
        b.expiry.insert(a, cards->real(3));
    }
    auto members = dbMain.cached(
        QStringLiteral("SELECT login, time_credit, COALESCE(unlimited_play, 0), COALESCE(date_expiry, 0) FROM clients"));
    while (members->next()) {
        const Account a = memberAccount(members->text(0));
        b.credits.insert(a, members->real(1));
        if (members->yesNo(2)) b.unlimited.insert(a);
        b.expiry.insert(a, members->real(3));
    }
    auto rows = dbMain.cached(QStringLiteral(
        "SELECT ID, computer_name, workstation_name, client_login, card_id, type, time_connected, "
        "time_connected_offpeak, time_disconnected, date_end, date_start FROM journ_sessions"));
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
        r.start = rows->real(10);
        b.sessions.insert(rows->int32(0), r);
    }
    auto income = dbMain.cached(QStringLiteral(
        "SELECT ID, session_id, income, paid, Type, card_id, client_login, Time, Label, date_stamp, "
        "COALESCE(unlimited_play, 0) FROM journ_income"));
    while (income->next())
        b.income.insert(income->int32(0),
                        IncomeRow{income->int32(1), income->value(2), income->int32(3) != 0, income->int32(4),
                                  income->int32(5), income->text(6), income->real(7), income->text(8),
                                  income->real(9), income->yesNo(10)});
    auto counts = dbMain.cached(QStringLiteral("SELECT session_id, count, counted_at, ended, uncounted, still_since, link, "
                                               "still_total, used_total, still_seen FROM session_counts"));
    while (counts->next())
        b.counts.insert(counts->int32(0), CountRow{counts->real(1), counts->real(2), counts->int32(3), counts->real(4),
                                                   counts->value(5), counts->int64(6), counts->real(7), counts->real(8),
                                                   counts->value(9)});
    auto over = dbMain.cached(QStringLiteral(
        "SELECT j.ID, o.ended FROM journ_sessions j JOIN sessions_over o ON j.ID BETWEEN o.first_id AND o.last_id "
        "WHERE j.type IN (1, 2, 4)"));
    while (over->next())
        if (!b.counts.contains(over->int32(0))) b.over.insert(over->int32(0), over->int32(1));
    auto sales = dbMain.cached(QStringLiteral("SELECT ID, session_id, income_id, time_sold, link, taken_in, anchor_at, "
                                              "anchor_used, anchor_still FROM session_sales"));
    while (sales->next())
        b.sales.insert(sales->int64(0), SaleRow{sales->int32(1), sales->value(2), sales->real(3), sales->int64(4),
                                                sales->yesNo(5), sales->value(6), sales->real(7), sales->real(8)});
    return b;
}

QString Actor::describe() const {
    if (computerNames.isEmpty()) return QStringLiteral("the counter");
    QStringList shown;
    for (const QString& n : computerNames) shown << (n.isEmpty() ? QStringLiteral("(no name)") : n);
    return QStringLiteral("a workstation named ") + shown.join(QStringLiteral(" / "));
}

QStringList brokenRules(const Books& before, Books& after, const QSet<qint32>& held, const Actor& actor, double now,
                        const CafeSettings& cafe) {
    QStringList broken;
    after.sold = before.sold;
    for (auto it = after.income.cbegin(); it != after.income.cend(); ++it) {
        if (before.income.contains(it.key())) continue;
        if (it->type == 2) after.sold[cardAccount(it->card)] += it->time;
        else if (it->type == 4) after.sold[memberAccount(it->login)] += it->time;
    }
    creditRises(before, after, broken);
    settledRows(before, after, broken);
    amountsDue(before, after, broken);
    closedRows(before, after, held, actor, broken);
    endedResumes(before, after, held, actor, now, cafe, broken);
    return broken;
}

}  // namespace fuzzlink
