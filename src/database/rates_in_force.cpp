#include "database/rates_in_force.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/sessions_over.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ratesinforce {

namespace {

struct Change {
    Rates rates;
    double since = -std::numeric_limits<double>::infinity();  // noted then
    std::optional<double> until;  // none: still in force
};

// The changes as the table holds them: read as the database opens, read
// again after each note.
std::vector<Change> history;
// The rates noted last (the latest row).
std::optional<Rates> lastNoted;

std::optional<double> number(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || std::isnan(d)) return std::nullopt;
    return d;
}

void load() {
    history.clear();
    lastNoted.reset();
    const sqlite::QueryResult rows = dbMain.query(QStringLiteral(
        "SELECT off_peak, disconnected, per_day, price, until, moment FROM rates_in_force ORDER BY ID"));
    for (int r = 0; r < rows.count(); ++r) {
        // A row whose ratios are no figures (edited by hand) says nothing it
        // could be trusted for: it is passed over. Any other row counts as
        // it stands; an end that is no figure, as none (still in force).
        const auto offPeak = number(rows.value(r, 0)), disconnected = number(rows.value(r, 1));
        if (!offPeak || !disconnected) continue;
        Change c;
        c.rates.offPeak = static_cast<qint16>(std::clamp(*offPeak, 0.0, 32767.0));
        c.rates.disconnected = static_cast<qint16>(std::clamp(*disconnected, 0.0, 32767.0));
        c.rates.perDay = number(rows.value(r, 2));
        if (c.rates.perDay && !std::isfinite(*c.rates.perDay)) c.rates.perDay.reset();  // no bound it could give
        c.rates.price = number(rows.value(r, 3)).value_or(0);
        c.until = number(rows.value(r, 4));
        c.since = number(rows.value(r, 5)).value_or(c.since);
        history.push_back(c);
        lastNoted = c.rates;
    }
}

// The rates now, as a row, where they differ from those noted last.
void noteCurrent(double now) {
    const Rates r = current();
    if (lastNoted == r) return;
    dbMain.run(QStringLiteral("INSERT INTO rates_in_force (moment, off_peak, disconnected, per_day, price) "
                              "VALUES (?, ?, ?, ?, ?)"),
               now, r.offPeak, r.disconnected, r.perDay ? QVariant(*r.perDay) : QVariant(), r.price);
}

// The rows that went out of force before the earliest moment a session
// reads: the start of the earliest card, member or post-paid session that
// may still be resumed (it has not ended, and its workstation may still
// report on it). With none, every row out of force.
void prune() {
    const QVariant from = dbMain.scalar(QStringLiteral("SELECT MIN(j.date_start) FROM journ_sessions j WHERE ") +
                                        sessionsover::mayBeResumed(QStringLiteral("j")));
    if (const auto start = number(from))
        dbMain.run(QStringLiteral("DELETE FROM rates_in_force WHERE until < ?"), *start);
    else
        dbMain.run(QStringLiteral("DELETE FROM rates_in_force WHERE until IS NOT NULL"));
}

void sentToAllNow(double now) {
    noteCurrent(now);
    dbMain.run(QStringLiteral("UPDATE rates_in_force SET until = ? WHERE until IS NULL AND "
                              "ID < (SELECT MAX(ID) FROM rates_in_force)"),
               now);
    prune();
}

// The changes in force at some moment from `from` on.
template <class Take>
void inForceSince(double from, Take take) {
    for (const Change& c : history)
        if (!c.until || *c.until >= from) take(c.rates);
}

}  // namespace

double Rates::fastest() const { return std::max({100, static_cast<int>(offPeak), static_cast<int>(disconnected)}) / 100.0; }

Rates current() {
    Rates r;
    r.offPeak = intRatioOffPeak;
    r.disconnected = intRatioDisconnected;
    const sqlite::QueryResult dearest = dbMain.query(QStringLiteral(
        "SELECT MAX(price / time), MAX(price) FROM recharges WHERE type_postpaid_ss <> 0 AND time > 0 AND price >= 0"));
    if (dearest.count() == 1 && !dearest.value(0, 0).isNull()) {
        r.perDay = dearest.value(0, 0).toDouble();
        r.price = dearest.value(0, 1).toDouble();
    }
    return r;
}

void ensureTable() {
    dbMain.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS rates_in_force (ID INTEGER PRIMARY KEY AUTOINCREMENT, moment REAL NOT NULL, "
        "off_peak INTEGER NOT NULL, disconnected INTEGER NOT NULL, per_day REAL, price REAL NOT NULL DEFAULT 0, "
        "until REAL)"));
}

void open(double now) {
    load();
    sentToAllNow(now);
    load();
}

void written(double now) {
    guardLog(QStringLiteral("ratesinforce.writtenError"), [&] {
        noteCurrent(now);
        load();
    });
}

void sentToAll(double now) {
    guardLog(QStringLiteral("ratesinforce.sentToAllError"), [&] {
        sqlite::Transaction tr(dbMain);
        sentToAllNow(now);
        tr.commit();
        load();
    });
}

double fastestSince(double from) {
    Rates now;
    now.offPeak = intRatioOffPeak;
    now.disconnected = intRatioDisconnected;
    double fastest = now.fastest();
    inForceSince(from, [&](const Rates& r) { fastest = std::max(fastest, r.fastest()); });
    return fastest;
}

double fastestBetween(double from, double to) {
    // A change noted after `to` and by now came after the stretch; one noted
    // after now (the clock set back since) is not told from one before it,
    // and counts, as every change did before stretches ended.
    const double now = appclock::nowDay();
    const auto after = [&](const Change& c) { return c.since > to && c.since <= now; };
    double fastest = 1;
    // The ratios in memory, unless they are a change noted after `to`: also
    // those a note failed to keep.
    if (history.empty() || !after(history.back())) {
        Rates current;
        current.offPeak = intRatioOffPeak;
        current.disconnected = intRatioDisconnected;
        fastest = current.fastest();
    }
    for (const Change& c : history)
        if (!after(c) && (!c.until || *c.until >= from)) fastest = std::max(fastest, c.rates.fastest());
    return fastest;
}

Rates since(double from) {
    Rates out = current();
    inForceSince(from, [&](const Rates& r) {
        out.offPeak = std::max(out.offPeak, r.offPeak);
        out.disconnected = std::max(out.disconnected, r.disconnected);
        if (r.perDay) {
            out.perDay = std::max(out.perDay.value_or(0), *r.perDay);
            out.price = std::max(out.price, r.price);
        }
    });
    return out;
}

}  // namespace ratesinforce
