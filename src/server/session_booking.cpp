#include "server/session_booking.h"

#include "core/clock.h"
#include "core/conversions.h"
#include "core/logger.h"
#include "core/records.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/rates_in_force.h"
#include "database/schema.h"
#include "database/session_counts.h"
#include "database/sessions_over.h"
#include "server/connection_log.h"
#include "server/count_reading.h"
#include "server/session_count.h"
#include "server/protocol.h"
#include "server/regular_workstations.h"
#include "server/session_engine.h"
#include "server/session_payment.h"
#include "server/session_support.h"
#include "server/session_writeback.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace booking {

namespace {

// How often a still stretch that goes on is written as seen: the most of it
// a program killed in it takes for time the workstation could count.
constexpr double kStillSeenEvery = 10.0 / 86400;

// The credit the workstation counts is read while the session runs: 5 in
// use disconnected, 6 connected, 7 free, 8 credit used up.
bool running(qint16 state) { return state >= 5 && state <= 8; }

bool hasAccount(const clsWorkstation& w) { return w.SessionType == 2 || w.SessionType == 4; }

sessioncounts::Account accountOf(const clsWorkstation& w) {
    return {w.SessionType, w.CurrentCard->ID, w.CurrentClient->login};
}

double& shownCredit(clsWorkstation& w) {
    return w.SessionType == 2 ? w.CurrentCard->TimeCredit : w.CurrentClient->TimeCredit;
}

const QString kUnsettled = sessionpayment::unsettled();

QString fittedName(const char* field, const QString& name) {
    return dbschema::fitted(QStringLiteral("journ_sessions"), QLatin1String(field), name);
}

// The names the workstation reported; an empty one leaves the row's as it is.
const QString kNames = QStringLiteral("computer_name = COALESCE(NULLIF(?, ''), computer_name), "
                                      "workstation_name = COALESCE(NULLIF(?, ''), workstation_name)");

// What a session used, off its account as it stands, never below 0; an
// account played without limit keeps its credit where `unlimitedKeeps`.
void debit(qint16 type, qint32 card, const QString& login, double used, bool unlimitedKeeps = false) {
    if (used <= 0 || (type != 2 && type != 4)) return;
    const QString unlimited = unlimitedKeeps ? QStringLiteral(" AND COALESCE(unlimited_play, 0) = 0") : QString();
    if (type == 2)
        dbMain.run(QStringLiteral("UPDATE cards SET time_credit = MAX(0, COALESCE(time_credit, 0) - ?) WHERE ID = ?") +
                       unlimited,
                   used, card);
    else
        dbMain.run(QStringLiteral("UPDATE clients SET time_credit = MAX(0, COALESCE(time_credit, 0) - ?) WHERE login = ?") +
                       unlimited,
                   used, login);
}

// The count taken since it was stored, with what the session used
// meanwhile off the account, in the caller's transaction.
PassWrite bookCount(const clsWorkstation& w, qint16 type, qint32 card, const QString& login) {
    const clsSessionCount& c = w.Counted;
    const double now = appclock::nowDay();
    if (!c.Changed) {
        // A still stretch that goes on is written as seen now and then: a
        // program killed in it ends it there, not where the row's times
        // (which a paused workstation does not count) would end it.
        if (!c.StillSince || now - c.StillSeenAt < kStillSeenEvery) return {};
        sessioncounts::stampStill(w.SessionID, now);
        return {.stamped = now};
    }
    debit(type, card, login, c.Used);
    sessioncounts::update(w.SessionID, c, now);
    return {true, true, c.Used, c.TakenIn.size(), c.Dropped.size(), now};
}

// Once what bookCount wrote is committed.
void booked(clsWorkstation& w, const PassWrite& done) {
    clsSessionCount& c = w.Counted;
    if (done.stamped > 0) c.StillSeenAt = done.stamped;
    if (!done.count) return;
    c.Used = std::max(0.0, c.Used - done.used);
    c.TakenIn.remove(0, std::min(done.takenIn, c.TakenIn.size()));
    c.Dropped.remove(0, std::min(done.dropped, c.Dropped.size()));
    c.Changed = false;
    // What the session has booked so far may make its workstation a regular.
    regulars::noteBooked(w, c.UsedTotal - c.Used);
}

}  // namespace

void takeSession(clsWorkstation& w) {
    w.SessionRan = false;
    w.ConnectedTime = w.ConnectedTimeOffPeak = w.DisconnectedTime = 0;
    w.UserBalance = w.BookedBalance = 0;
    w.ReportsNotTaken = 0;
    // The credit the workstation is sent, or was last sent: what it counts from.
    sessioncount::take(w, hasAccount(w) ? shownCredit(w) : 0, appclock::nowDay());
    regulars::noteTaken(w);
}

void startCount(clsWorkstation& w, qint32 sessionId) {
    if (hasAccount(w)) sessioncounts::start(sessionId, w.Counted);
}

namespace {
// The moment a count that is not taken is counted from: the stored one when
// it is a moment of the session, else the row's last write-back when that
// is one; none (now) when neither is.
std::optional<double> replacedFrom(const std::optional<double>& stored, const RowMoments& row, double now) {
    const auto ofTheSession = [&](double t) { return std::isfinite(t) && t >= row.start && t <= now; };
    if (stored && ofTheSession(*stored)) return stored;
    if (row.writtenBack > row.start && ofTheSession(row.writtenBack)) return row.writtenBack;
    return std::nullopt;
}
}  // namespace

void resumeCount(clsWorkstation& w, bool anotherConnection, const RowMoments& row, const clsSessionCount* before) {
    if (!hasAccount(w)) return;
    const double now = appclock::nowDay();
    const auto stored = sessioncounts::read(w.SessionID, accountOf(w), now);
    if (stored && stored->damaged)
        modGlobalFunctions::subWriteLog(
            QStringLiteral("booking: session %1 of %2: ").arg(w.SessionID).arg(connectionlog::named(w)) +
            (stored->badSales.isEmpty() ? QStringLiteral("its stored count is none a workstation could count")
                                        : QStringLiteral("%1 of its stored pending sales are none of its account")
                                              .arg(stored->badSales.size())) +
            QStringLiteral("; it is counted from its account as it stands"));
    const bool taken = stored && !stored->damaged;
    // Not taken, or none: from the account as it stands (takeSession took its
    // stored credit), nothing handed, on link 1.
    sessioncount::resume(w, taken ? &stored->stored : nullptr, anotherConnection, row.end, before, now);
    // What this connection reported while its resume waited came on it, after
    // the break: a count read from it is this connection's, so that a pause
    // it reports after it books the play up to the pause.
    if (anotherConnection && !w.ReportsAwaitingResume.isEmpty())
        w.Counted.TakenAt = std::min(w.Counted.TakenAt, w.ReportsAwaitingResume.first().At);
    // What it used before the resume earns it nothing as a regular, unless
    // the same connection goes on as it was.
    if (before) {
        w.Counted.EarningFor = before->EarningFor;
        w.Counted.EarningFrom = before->EarningFrom;
        w.Counted.EarningSeen = before->EarningSeen;
    } else {
        regulars::noteTaken(w);
    }
    if (stored && stored->damaged) {
        // What the workstation played since its stored count is read from its
        // next report: the count is the account as it stands, less the time
        // sold to it since that moment that this session was never handed.
        if (const auto from = replacedFrom(stored->countedAt, row, now))
            sessioncount::countFrom(w, w.Counted.Count - sessioncounts::soldSince(accountOf(w), w.SessionID, *from), *from,
                                    now);
    }
    sqlite::Transaction tr(dbMain);
    if (taken) {
        sessioncounts::update(w.SessionID, w.Counted, now);
    } else {
        sessioncounts::start(w.SessionID, w.Counted);
    }
    tr.commit();
    w.Counted.Changed = false;
    w.Counted.StillSeenAt = now;
}

bool ended(qint32 sessionId) {
    const auto end = sessioncounts::endOf(sessionId);
    return end && *end != sessioncounts::End::None;
}

namespace {
// The moment a report counts as made: now, or, for one kept while a resume
// of its connection was undecided and handled since, the moment it came,
// never before the count it is read against nor a still stretch going on.
double reportedAt(const clsWorkstation& w) {
    const double now = appclock::nowDay();
    if (w.KeptReportAt <= 0) return now;
    double floor = w.Counted.CountedAt;
    if (w.Counted.StillSince) floor = std::max(floor, *w.Counted.StillSince);
    return std::clamp(w.KeptReportAt, std::min(floor, now), now);
}
}  // namespace

void noteState(clsWorkstation& w) {
    // The session ran, whether or not a pass sees it running before it ends.
    if (!sessionengine::holdsSession(w)) return;
    if (w.State >= 5) w.SessionRan = true;
    sessioncount::settle(w, reportedAt(w), true);
}

void takeCredit(clsWorkstation& w, double reported) {
    shownCredit(w) = std::max(0.0, reported);
    // Without a session, or while it is paused or over, a credit is shown
    // only: nothing is read from it.
    if (!sessionengine::holdsSession(w) || !hasAccount(w) || !running(w.State)) return;
    sessioncount::read(w, reported, reportedAt(w));
}

qint64 storeSale(const clsWorkstation& w, qint32 income, double timeSold) {
    // The sale as the record will hold it: on its link, anchored on its count.
    const qint64 row = sessioncounts::addPending(w.SessionID, sessioncount::handing(w.Counted, 0, income, timeSold));
    sessioncounts::handedAt(row, w.PeerAddress);
    return row;
}

void takeSale(clsWorkstation& w, qint64 stored, qint32 income, double timeSold) {
    sessioncount::hand(w, stored, income, timeSold);
    sessioncount::settle(w, appclock::nowDay());
}

void closeStretch(clsWorkstation& w) { sessioncount::closeByServer(w, appclock::nowDay()); }

void countToThePause(clsWorkstation& w) { sessioncount::countToThePause(w, appclock::nowDay()); }

void tellIfAccountEmpty(clsWorkstation& w) {
    clsSessionCount& c = w.Counted;
    if (!hasAccount(w) || w.State < 5 || w.State > 7 || c.ToldEmpty || c.Count <= kCreditTolerance) return;
    const sqlite::QueryResult account =
        w.SessionType == 2
            ? dbMain.query(QStringLiteral("SELECT COALESCE(time_credit, 0), COALESCE(unlimited_play, 0) FROM cards WHERE ID = ?"),
                           w.CurrentCard->ID)
            : dbMain.query(QStringLiteral("SELECT COALESCE(time_credit, 0), COALESCE(unlimited_play, 0) FROM clients "
                                          "WHERE login = ?"),
                           w.CurrentClient->login);
    if (account.count() != 1 || account.value(0, 1).toInt() != 0 || account.value(0, 0).toDouble() > kCreditTolerance)
        return;
    c.ToldEmpty = true;
    modGlobalFunctions::subWriteLog(QStringLiteral("booking: session %1 of %2 plays on an empty account: told to close")
                                        .arg(w.SessionID)
                                        .arg(connectionlog::named(w)));
    sessionsupport::send(w, protocol::out::SessionClose);
}

std::optional<float> amountDue(const clsWorkstation& w, const QString& text) {
    QString number = text.trimmed();
    std::optional<float> amount;
    if (number.count(u'.') + number.count(u',') <= 1) {
        number.replace(u',', u'.');
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double v = c.toDouble(number, &ok);
        if (ok && v >= 0 && v <= kAmountCeiling) amount = static_cast<float>(v + 0.0);  // never -0
    }
    if (!amount)
        modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subWorkstationProcessData: ") +
                                        connectionlog::named(w) + QStringLiteral(" reported an amount due that is none: \"") +
                                        modGlobalFunctions::funLogText(text) + u'"');
    return amount;
}

PostPaidFigures boundedTimes(const BookedFigures& booked, const PostPaidFigures& reported, double now) {
    PostPaidFigures out = reported;
    // What the whole session may hold: the time since its start, however
    // often it writes.
    double room = countreading::mostUsed(now - booked.start);
    for (const double t : {booked.connected, booked.offPeak, booked.disconnected}) room -= std::max(0.0, t);
    room = std::max(0.0, room);
    const auto take = [&room](double bookedTime, double reportedTime) {
        const double added = std::min(std::max(0.0, reportedTime - bookedTime), room);
        room -= added;
        return std::min(reportedTime, bookedTime + added);
    };
    out.connected = take(booked.connected, reported.connected);
    out.offPeak = take(booked.offPeak, reported.offPeak);
    out.disconnected = take(booked.disconnected, reported.disconnected);
    return out;
}

PostPaidFigures boundedPostPaid(const BookedFigures& booked, const PostPaidFigures& reported, double now) {
    PostPaidFigures out = boundedTimes(booked, reported, now);
    if (!reported.amount) return out;
    const float floor = booked.amount.value_or(0);
    double amount = std::max<double>(*reported.amount, floor);
    // The dearest tariff and the fastest ratios in force at any moment of the
    // session: a workstation bills its whole time by what it was last sent.
    const ratesinforce::Rates rates = ratesinforce::since(booked.start);
    if (rates.perDay) {
        const double billed = std::max(0.0, out.connected + out.offPeak * (rates.offPeak / 100.0) +
                                                out.disconnected * (rates.disconnected / 100.0));
        amount = std::max<double>(floor, std::min(amount, *rates.perDay * billed + rates.price));
    }
    out.amount = static_cast<float>(amount);
    return out;
}

double endedUse(qint32 sessionId, const RowMoments& row, qint16 type, qint32 card, const QString& login, double reported) {
    const double now = appclock::nowDay();
    const auto stored = sessioncounts::read(sessionId, {type, card, login}, now);
    double from = row.writtenBack > row.start && row.writtenBack <= now ? row.writtenBack : row.start;
    if (stored && stored->countedAt) from = *stored->countedAt;
    return std::clamp(reported, 0.0,
                      countreading::mostUsed(std::max(0.0, now - from) * ratesinforce::fastestSince(from)));
}

double endedAt(qint32 sessionId, const RowMoments& row, qint16 type, qint32 card, const QString& login,
               double reported) {
    const double now = appclock::nowDay();
    double last = row.start;
    if (std::isfinite(row.writtenBack)) last = std::max(last, row.writtenBack);
    if (type == 2 || type == 4) {
        if (const auto stored = sessioncounts::read(sessionId, {type, card, login}, now); stored && stored->countedAt)
            last = std::max(last, *stored->countedAt);
    }
    last = std::min(last, now);
    return std::isfinite(reported) ? std::clamp(reported, last, now) : last;
}

double billedTime(double connected, double connectedOffPeak, double disconnected) {
    double t = connected + connectedOffPeak * (intRatioOffPeak / 100.0);
    t += disconnected * (intRatioDisconnected / 100.0);
    return std::max(0.0, t);  // times reported below zero bill nothing
}

BookedFigures bookedFigures(qint32 sessionId) {
    BookedFigures f;
    auto times = dbMain.cached(QStringLiteral(
        "SELECT time_connected, time_connected_offpeak, time_disconnected, date_start FROM journ_sessions WHERE ID = ?"));
    times->bindAll(sessionId);
    if (times->next()) {
        f.connected = times->real(0);
        f.offPeak = times->real(1);
        f.disconnected = times->real(2);
        f.start = times->real(3);
    }
    times->reset();
    const QVariant income =
        dbMain.scalar(QStringLiteral("SELECT income FROM journ_income WHERE session_id = ? AND Type = 1"), sessionId);
    if (income.isValid() && !income.isNull()) f.amount = income.toFloat();
    return f;
}

namespace {
// The figures the record holds of its post-paid session, as its rows may
// take them now.
PostPaidFigures boundedFigures(const clsWorkstation& w, double now) {
    return boundedPostPaid(bookedFigures(w.SessionID),
                           {w.ConnectedTime, w.ConnectedTimeOffPeak, w.DisconnectedTime, w.UserBalance}, now);
}

bool writeFigures(qint32 sessionId, const PostPaidFigures& f) {
    return writeAmount(sessionId, f.amount, billedTime(f.connected, f.offPeak, f.disconnected));
}

// The amount a post-paid session's income row holds (none: nothing booked
// yet, or no such row).
std::optional<float> heldAmount(qint32 sessionId) {
    auto q = dbMain.cached(QStringLiteral("SELECT income FROM journ_income WHERE session_id = ? AND Type = 1 "
                                          "AND income IS NOT NULL"));
    q->bindAll(sessionId);
    std::optional<float> held;
    if (q->next()) held = static_cast<float>(q->real(0));
    q->reset();
    return held;
}

// The kinds of difference between a report and what was booked, as the
// record marks those said.
enum ReportNotTaken : quint8 { kLower = 1, kHigher = 2, kTimes = 4 };

constexpr double kMillisecond = 1.0 / 86'400'000;

double timeOf(const PostPaidFigures& f) { return f.connected + f.offPeak + f.disconnected; }

// A time as the log writes it: hours (not wrapped at 24), minutes, seconds.
QString hms(double day) { return modGlobalFunctions::funFormatTime(std::max(0.0, day)); }

// A moment as the log writes it (a day beyond the calendar as its number).
QString moment(double day) {
    const DayNumberParts p = dayNumberParts(day);
    if (!p.date.isValid()) return QString::number(day, 'f', 6);
    return p.date.toString(Qt::ISODate) + u' ' + p.time.toString(QStringLiteral("HH:mm:ss"));
}

// Once a session: the times a post-paid report gave that its row did not
// take (more than the clock since could pass).
void carryTimes(clsWorkstation& w, double reported, double held) {
    // (a time within a millisecond of the report is the report, rounded)
    if (held >= reported - kMillisecond || (w.ReportsNotTaken & kTimes)) return;
    w.ReportsNotTaken |= kTimes;
    sayTimesNotTaken(w, w.SessionID, reported, held);
}
}  // namespace

PassWrite writeRunning(const clsWorkstation& w) {
    const double now = appclock::nowDay();
    const PostPaidFigures reported{w.ConnectedTime, w.ConnectedTimeOffPeak, w.DisconnectedTime, w.UserBalance};
    PostPaidFigures f = reported;
    if (w.SessionType == 1) f = boundedFigures(w, now);
    auto s = dbMain.cached(QStringLiteral("UPDATE journ_sessions SET card_id = ?, client_login = ?, type = ?, ") + kNames +
                           QStringLiteral(", time_connected = ?, time_connected_offpeak = ?, time_disconnected = ? WHERE ID = ?"));
    s->bindAll(w.CurrentCard->ID, w.CurrentClient->login, w.SessionType, computerName(w), workstationName(w), f.connected,
               f.offPeak, f.disconnected, w.SessionID);
    if (s->exec() == 0) return {};
    if (hasAccount(w)) {
        PassWrite done = bookCount(w, w.SessionType, w.CurrentCard->ID, w.CurrentClient->login);
        done.row = true;
        return done;
    }
    if (w.SessionType != 1) return {true};
    PassWrite done{.row = true, .timeReported = timeOf(reported), .timeHeld = timeOf(f)};
    // A settled row keeps its amount: that is the one shown.
    if (writeFigures(w.SessionID, f)) {
        done.amountHeld = f.amount;
    } else {
        done.amountHeld = heldAmount(w.SessionID).value_or(0);
        done.settled = true;
    }
    return done;
}

void afterPass(clsWorkstation& w, const PassWrite& written) {
    w.SessionRan = true;
    carryTimes(w, written.timeReported, written.timeHeld);
    if (written.amountHeld) carryAmount(w, *written.amountHeld, written.settled);
    booked(w, written);
}

void writeFinal(clsWorkstation& w, const sessionwriteback::HeldRow& row) {
    const QString computer = computerName(w);
    const QString workstation = workstationName(w);
    if (!row.ran) {
        dbMain.run(QStringLiteral("UPDATE journ_sessions SET ") + kNames + QStringLiteral(" WHERE ID = ?"), computer,
                   workstation, w.SessionID);
    } else {
        const PostPaidFigures reported{w.ConnectedTime, w.ConnectedTimeOffPeak, w.DisconnectedTime, w.UserBalance};
        PostPaidFigures f = reported;
        if (row.type == 1) {
            f = boundedFigures(w, appclock::nowDay());
            carryTimes(w, timeOf(reported), timeOf(f));
        }
        dbMain.run(QStringLiteral("UPDATE journ_sessions SET ") + kNames +
                       QStringLiteral(", time_connected = ?, time_connected_offpeak = ?, time_disconnected = ? WHERE ID = ?"),
                   computer, workstation, f.connected, f.offPeak, f.disconnected, w.SessionID);
        if (row.type == 1) writeFigures(w.SessionID, f);
    }
    // The row's own account, and only while the record names it.
    if ((row.type == 2 && w.SessionType == 2 && w.CurrentCard->ID == row.card) ||
        (row.type == 4 && w.SessionType == 4 && w.CurrentClient->login.compare(row.login, Qt::CaseInsensitive) == 0)) {
        bookCount(w, row.type, row.card, row.login);
        regulars::noteBooked(w, w.Counted.UsedTotal);
    }
}

QString computerName(const clsWorkstation& w) { return fittedName("computer_name", w.ComputerName); }

QString workstationName(const clsWorkstation& w) { return fittedName("workstation_name", w.WorkstationName); }

void writeNames(const clsWorkstation& w) {
    if (!sessionengine::holdsSession(w)) return;
    // Nothing is written for a row that has both (a report repeated).
    if (dbMain.run(QStringLiteral("UPDATE journ_sessions SET "
                                  "computer_name = COALESCE(NULLIF(computer_name, ''), NULLIF(?, '')), "
                                  "workstation_name = COALESCE(NULLIF(workstation_name, ''), NULLIF(?, '')) WHERE ID = ? AND "
                                  "(COALESCE(computer_name, '') = '' OR COALESCE(workstation_name, '') = '')"),
                   computerName(w), workstationName(w), w.SessionID) > 0)
        sessionsover::wentOn(w.SessionID, computerName(w));
}

void writeCreditNow(clsWorkstation& w) {
    if (!hasAccount(w) || !w.Counted.Changed) return;
    PassWrite done;
    {
        sqlite::Transaction tr(dbMain);
        done = bookCount(w, w.SessionType, w.CurrentCard->ID, w.CurrentClient->login);
        tr.commit();
    }
    booked(w, done);
}

bool writeAmount(qint32 sessionId, std::optional<float> amount, double billed) {
    return dbMain.run(QStringLiteral("UPDATE journ_income SET income = COALESCE(?, income), Time = ? WHERE session_id = ? "
                                     "AND Type = 1 AND ") +
                          kUnsettled,
                      amount ? QVariant(*amount) : QVariant(), billed, sessionId) > 0;
}

void carryAmount(clsWorkstation& w, float held, bool settled) {
    w.BookedBalance = held;
    if (settled || w.UserBalance == held) return;
    const quint8 kind = w.UserBalance < held ? kLower : kHigher;
    if (w.ReportsNotTaken & kind) return;
    w.ReportsNotTaken |= kind;
    sayAmountNotTaken(w, w.StickySessionID, w.UserBalance, held);
}

void carryStoredAmount(clsWorkstation& w) {
    // Settled while it ran: the amount shown stays the one settled.
    if (w.StickySessionID <= 0) return;
    const std::optional<float> held = heldAmount(w.StickySessionID);
    // Nothing booked: nothing of the session was taken, nor refused.
    if (!held) w.BookedBalance = 0;
    else carryAmount(w, *held, false);
}

void sayAmountNotTaken(const clsWorkstation& w, qint32 sessionId, float reported, float held) {
    // Against the workstation's share of the log, as its own input's lines.
    const logbudget::Scope counted(connectionlog::sourceOf(w));
    const auto amount = [](float a) { return QString::number(static_cast<double>(a), 'f', 2); };
    modGlobalFunctions::subWriteLog(
        QStringLiteral("booking: session %1 of %2 reported an amount due of %3; its income row holds %4 (%5)")
            .arg(sessionId)
            .arg(connectionlog::named(w), amount(reported), amount(held),
                 reported < held ? QStringLiteral("an amount booked is never lowered")
                                 : QStringLiteral("no more than the time since could cost")));
}

void sayTimesNotTaken(const clsWorkstation& w, qint32 sessionId, double reported, double held) {
    const logbudget::Scope counted(connectionlog::sourceOf(w));
    modGlobalFunctions::subWriteLog(
        QStringLiteral("booking: session %1 of %2 reported %3 of time; its row holds %4 (no more than the clock since "
                       "could pass)")
            .arg(sessionId)
            .arg(connectionlog::named(w), hms(reported), hms(held)));
}

void sayEndedNotTaken(const clsWorkstation& w, qint32 sessionId, const EndedReport& reported, const EndedReport& held) {
    QStringList cut;
    if (held.time < reported.time - kMillisecond)
        cut << QStringLiteral("%1 of time, booked as %2").arg(hms(reported.time), hms(held.time));
    if (held.used < reported.used - kMillisecond)
        cut << QStringLiteral("%1 used, taken as %2").arg(hms(reported.used), hms(held.used));
    // An end a clock a little ahead or behind gave is the end it reported.
    if (std::isfinite(reported.end) && std::abs(held.end - reported.end) > countreading::kReportSlack)
        cut << QStringLiteral("its end at %1, booked at %2")
                   .arg(moment(reported.end), moment(held.end));
    if (cut.isEmpty()) return;
    const logbudget::Scope counted(connectionlog::sourceOf(w));
    modGlobalFunctions::subWriteLog(QStringLiteral("booking: the ended resume of session %1 by %2 reported %3 (no more "
                                                   "than its session could hold)")
                                        .arg(sessionId)
                                        .arg(connectionlog::named(w), cut.join(QStringLiteral("; "))));
}

bool bookEnded(qint32 sessionId, qint16 type, qint32 card, const QString& login, double used) {
    if (const auto end = sessioncounts::endOf(sessionId); end && *end != sessioncounts::End::None) return false;
    debit(type, card, login, used, true);
    sessioncounts::markEnded(sessionId, sessioncounts::End::Booked);
    return true;
}

void endCount(qint32 sessionId) { sessioncounts::markEnded(sessionId, sessioncounts::End::Ended); }

ResumeRefusal resumeRefusal(const clsWorkstation& w, const ResumedRow& row, bool running) {
    if (w.ComputerName.isEmpty()) return {QStringLiteral("the workstation has not named its computer")};
    if (row.computer.compare(w.ComputerName, Qt::CaseInsensitive) != 0)
        return {row.computer.isEmpty() ? QStringLiteral("the session names no computer")
                                       : QStringLiteral("the session ran on ") + row.computer};
    const auto wentOn = [&] {
        return dbMain
            .scalar(QStringLiteral("SELECT 1 FROM journ_sessions j WHERE j.ID = ? AND ") +
                        sessionsover::goneOn(QStringLiteral("j")),
                    row.id)
            .isValid();
    };
    const ResumeRefusal later{QStringLiteral("a later session ran on its computer")};
    if (row.type == 1) {
        const bool settled =
            dbMain
                .scalar(QStringLiteral("SELECT 1 FROM journ_income WHERE session_id = ? AND Type = 1 AND NOT (") +
                            kUnsettled + QStringLiteral(")"),
                        row.id)
                .isValid();
        // Over or settled, a post-paid session is its workstation's for the
        // payment and the settlement's word only while it is its computer's
        // latest: a workstation resumes only the session it had, and the
        // session's adapter goes once its computer has gone on.
        if ((settled || ended(row.id)) && wentOn()) return later;
        if (settled) return {QStringLiteral("the session is settled"), true};
    }
    if (!running) return {};
    if (wentOn()) return later;
    if (row.type == 1 || row.type == 2 || row.type == 4) {
        if (const auto end = sessioncounts::endOf(row.id); end && *end != sessioncounts::End::None)
            return {*end == sessioncounts::End::Booked ? QStringLiteral("its ended resume was booked")
                                                        : QStringLiteral("its workstation ended it")};
    }
    return {};
}

}  // namespace booking
