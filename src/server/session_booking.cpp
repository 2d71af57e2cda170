#include "server/session_booking.h"

#include "core/conversions.h"
#include "core/logger.h"
#include "core/records.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/schema.h"
#include "server/account_lookup.h"
#include "server/connection_log.h"
#include "server/kept_counts.h"
#include "server/session_engine.h"
#include "server/session_support.h"
#include "server/session_writeback.h"

#include <QLocale>
#include <algorithm>

namespace booking {

namespace {

// The credit the workstation counts is booked while the session runs: 5 in
// use disconnected, 6 connected, 7 free, 8 credit used up.
bool running(qint16 state) { return state >= 5 && state <= 8; }

bool hasAccount(const clsWorkstation& w) { return w.SessionType == 2 || w.SessionType == 4; }

double& shownCredit(clsWorkstation& w) {
    return w.SessionType == 2 ? w.CurrentCard->TimeCredit : w.CurrentClient->TimeCredit;
}

double total(const QList<double>& times) {
    double sum = 0;
    for (const double t : times) sum += t;
    return sum;
}

double notTakenIn(const clsWorkstation& w) { return total(w.SoldNotTakenIn); }

// What the account holds while the record holds the session: the credit to
// book and the time sold that it does not carry yet.
double bookedCredit(const clsWorkstation& w) { return *w.CreditToBook + notTakenIn(w); }

bool holdsAccount(const clsWorkstation& w, const ResumedRow& row) {
    if (!sessionengine::holdsSession(w) || w.SessionType != row.type) return false;
    return row.type == 2 ? w.CurrentCard->ID == row.card
                         : w.CurrentClient->login.compare(row.login, Qt::CaseInsensitive) == 0;
}
// Credits compared after sums: a difference below this (a tenth of a
// millisecond) is none.
constexpr double kCreditNoise = 1e-9;

// A row the counter settled: paid, or cancelled (which labels it and sets
// it unpaid); a row of an open or ended session holds neither.
const QString kUnsettled = QStringLiteral("COALESCE(paid, 0) = 0 AND COALESCE(Label, '') = ''");

QString fittedName(const char* field, const QString& name) {
    return dbschema::fitted(QStringLiteral("journ_sessions"), QLatin1String(field), name);
}

// The names the workstation reported; an empty one leaves the row's as it is.
const QString kNames = QStringLiteral("computer_name = COALESCE(NULLIF(?, ''), computer_name), "
                                      "workstation_name = COALESCE(NULLIF(?, ''), workstation_name)");

void writeCredit(qint16 type, qint32 card, const QString& login, double credit) {
    if (type == 2) dbMain.run(QStringLiteral("UPDATE cards SET time_credit = ? WHERE ID = ?"), credit, card);
    else if (type == 4) dbMain.run(QStringLiteral("UPDATE clients SET time_credit = ? WHERE login = ?"), credit, login);
}

double billedTimeOf(const clsWorkstation& w) {
    return billedTime(w.ConnectedTime, w.ConnectedTimeOffPeak, w.DisconnectedTime);
}

void debit(const char* table, const char* key, const QVariant& account, double used) {
    const QString sql = QStringLiteral("UPDATE %1 SET time_credit = MAX(0, COALESCE(time_credit, 0) - ?) "
                                       "WHERE %2 = ? AND COALESCE(unlimited_play, 0) = 0")
                            .arg(QLatin1String(table), QLatin1String(key));
    dbMain.run(sql, std::max(0.0, used), account);  // a report may only spend
}

}  // namespace

void takeSession(clsWorkstation& w) {
    w.SessionRan = false;
    w.CreditToBook.reset();
    w.SoldNotTakenIn.clear();
    w.ConnectedTime = w.ConnectedTimeOffPeak = w.DisconnectedTime = 0;
    w.UserBalance = 0;
    w.AcceptedCredit = hasAccount(w) ? std::max(0.0, shownCredit(w)) : 0;
}

void noteState(clsWorkstation& w, qint16 previous) {
    if (!sessionengine::holdsSession(w)) return;
    // The session ran, whether or not a pass sees it running before it ends.
    if (w.State >= 5) w.SessionRan = true;
    // A pass now would write the credit accepted last; while the session
    // kept running, every credit accepted since was booked as it came.
    if (hasAccount(w) && running(w.State) && !running(previous)) w.CreditToBook = w.AcceptedCredit;
}

void takeCredit(clsWorkstation& w, double reported) {
    double& shown = shownCredit(w);
    // Without a session nothing of the record is written back; the session's
    // open loads the stored credit.
    if (!sessionengine::holdsSession(w)) {
        shown = std::max(0.0, reported);
        return;
    }
    const double held = std::max(0.0, w.AcceptedCredit);
    const double credit = std::clamp(reported, 0.0, held + notTakenIn(w));
    shown = credit;
    // A credit reported while paused or over is shown, neither booked nor a
    // limit for what the session reports when it runs again.
    if (!running(w.State)) return;
    // A raise is the workstation taking in time the counter sold: the sales
    // it covers, whole (it spent some time since its last report), are in
    // the credit now.
    const qsizetype sales = w.SoldNotTakenIn.size();
    for (double raise = credit - held; raise > 0 && !w.SoldNotTakenIn.isEmpty();)
        raise -= w.SoldNotTakenIn.takeFirst();
    w.AcceptedCredit = credit;
    w.CreditToBook = credit;
    if (w.SoldNotTakenIn.size() != sales) keptcounts::save();
}

void takeSale(clsWorkstation& w, double timeSold) {
    if (!sessionengine::holdsSession(w) || !hasAccount(w) || timeSold <= 0) return;
    w.SoldNotTakenIn.append(timeSold);
    // The next pass (or the close) books it with the credit accepted last.
    if (!w.CreditToBook) w.CreditToBook = std::max(0.0, w.AcceptedCredit);
    keptcounts::save();  // a program killed before a report takes it in keeps it
}

double creditWithSale(const clsWorkstation& w, double timeSold) {
    return std::max(0.0, w.CreditToBook.value_or(w.AcceptedCredit)) + notTakenIn(w) + std::max(0.0, timeSold);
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

double billedTime(double connected, double connectedOffPeak, double disconnected) {
    double t = connected + connectedOffPeak * (intRatioOffPeak / 100.0);
    t += disconnected * (intRatioDisconnected / 100.0);
    return std::max(0.0, t);  // times reported below zero bill nothing
}

PassWrite writeRunning(const clsWorkstation& w) {
    PassWrite done;
    auto s = dbMain.cached(QStringLiteral("UPDATE journ_sessions SET card_id = ?, client_login = ?, type = ?, ") + kNames +
                           QStringLiteral(", time_connected = ?, time_connected_offpeak = ?, time_disconnected = ? WHERE ID = ?"));
    s->bindAll(w.CurrentCard->ID, w.CurrentClient->login, w.SessionType, computerName(w), workstationName(w),
               w.ConnectedTime, w.ConnectedTimeOffPeak, w.DisconnectedTime, w.SessionID);
    done.row = s->exec() > 0;
    if (!done.row) return done;
    if (w.CreditToBook && hasAccount(w)) {
        writeCredit(w.SessionType, w.CurrentCard->ID, w.CurrentClient->login, bookedCredit(w));
        done.credit = w.CreditToBook;
    } else if (w.SessionType == 1) {
        writeAmount(w.SessionID, w.UserBalance, billedTimeOf(w));
    }
    return done;
}

void afterPass(clsWorkstation& w, const PassWrite& written) {
    w.SessionRan = true;
    // A credit accepted since the pass wrote is still to be booked.
    if (written.credit && w.CreditToBook == written.credit) w.CreditToBook.reset();
}

void writeFinal(const clsWorkstation& w, const sessionwriteback::HeldRow& row) {
    const QString computer = computerName(w);
    const QString workstation = workstationName(w);
    if (!row.ran) {
        dbMain.run(QStringLiteral("UPDATE journ_sessions SET ") + kNames + QStringLiteral(" WHERE ID = ?"), computer,
                   workstation, w.SessionID);
    } else {
        dbMain.run(QStringLiteral("UPDATE journ_sessions SET ") + kNames +
                       QStringLiteral(", time_connected = ?, time_connected_offpeak = ?, time_disconnected = ? WHERE ID = ?"),
                   computer, workstation, w.ConnectedTime, w.ConnectedTimeOffPeak, w.DisconnectedTime, w.SessionID);
        if (row.type == 1) writeAmount(w.SessionID, w.UserBalance, billedTimeOf(w));
    }
    // The account keeps what the last pass wrote unless there is more to book
    // (of a session that never ran, only time sold to it).
    if (!w.CreditToBook || (!row.ran && w.SoldNotTakenIn.isEmpty())) return;
    // The row's own account, and only while the record names it.
    if ((row.type == 2 && w.CurrentCard->ID == row.card) ||
        (row.type == 4 && w.CurrentClient->login.compare(row.login, Qt::CaseInsensitive) == 0))
        writeCredit(row.type, row.card, row.login, bookedCredit(w));
}

QString computerName(const clsWorkstation& w) { return fittedName("computer_name", w.ComputerName); }

QString workstationName(const clsWorkstation& w) { return fittedName("workstation_name", w.WorkstationName); }

void writeNames(const clsWorkstation& w) {
    if (!sessionengine::holdsSession(w)) return;
    dbMain.run(QStringLiteral("UPDATE journ_sessions SET "
                              "computer_name = COALESCE(NULLIF(computer_name, ''), NULLIF(?, '')), "
                              "workstation_name = COALESCE(NULLIF(workstation_name, ''), NULLIF(?, '')) WHERE ID = ?"),
               computerName(w), workstationName(w), w.SessionID);
}

void writeCreditNow(clsWorkstation& w) {
    if (!w.CreditToBook || !hasAccount(w)) return;
    writeCredit(w.SessionType, w.CurrentCard->ID, w.CurrentClient->login, bookedCredit(w));
    w.CreditToBook.reset();
}

void writeAmount(qint32 sessionId, std::optional<float> amount, double billed) {
    dbMain.run(QStringLiteral("UPDATE journ_income SET income = COALESCE(?, income), Time = ? WHERE session_id = ? AND "
                              "Type = 1 AND ") +
                   kUnsettled,
               amount ? QVariant(*amount) : QVariant(), billed, sessionId);
}

void debitCard(qint32 card, double used) { debit("cards", "ID", card, used); }

void debitClient(const QString& login, double used) { debit("clients", "login", login, used); }

ResumeRefusal resumeRefusal(const clsWorkstation& w, const ResumedRow& row) {
    if (w.ComputerName.isEmpty()) return {QStringLiteral("the workstation has not named its computer")};
    if (row.computer.compare(w.ComputerName, Qt::CaseInsensitive) != 0)
        return {row.computer.isEmpty() ? QStringLiteral("the session names no computer")
                                       : QStringLiteral("the session ran on ") + row.computer};
    if (row.type == 1 &&
        dbMain.scalar(QStringLiteral("SELECT 1 FROM journ_income WHERE session_id = ? AND Type = 1 AND NOT (") + kUnsettled +
                          QStringLiteral(")"),
                      row.id)
            .isValid())
        return {QStringLiteral("the session is settled"), true};
    return {};
}

ResumedRow sessionOf(const clsWorkstation& w) {
    return {w.SessionID, w.SessionType, w.CurrentCard->ID, w.CurrentClient->login, {}, w.StartTime};
}

void keepCounted(const clsWorkstation& w) {
    if (!sessionengine::holdsSession(w) || !hasAccount(w)) return;
    keptcounts::keep({sessionOf(w), std::max(0.0, w.AcceptedCredit), w.SoldNotTakenIn});
}

QString accountRefusal(const clsWorkstation& w, const ResumedRow& row, bool running) {
    if (row.type != 2 && row.type != 4) return {};
    if (const auto holder = sessionengine::accountHolder(w, row.type, row.card, row.login))
        return QStringLiteral("the account is in use on ") + connectionlog::named(*holder);
    // Nor may the workstation's own session on the account (the one the
    // ended report names, or another): it books its count over the time the
    // ended resume takes off.
    if (!running)
        return holdsAccount(w, row) ? QStringLiteral("the workstation holds a session on the account") : QString();
    const QVariant later =
        row.type == 2 ? dbMain.scalar(QStringLiteral("SELECT ID FROM journ_sessions WHERE ID > ? AND type = 2 AND "
                                                     "card_id = ? ORDER BY ID LIMIT 1"),
                                      row.id, row.card)
                      : dbMain.scalar(QStringLiteral("SELECT ID FROM journ_sessions WHERE ID > ? AND type = 4 AND "
                                                     "client_login = ? COLLATE NOCASE ORDER BY ID LIMIT 1"),
                                      row.id, row.login);
    if (later.isValid()) return QStringLiteral("session %1 has used the account since").arg(later.toInt());
    const keptcounts::Counted* kept = keptcounts::find(row);
    if (!kept || !kept->credit) return {};
    // Time sold that no report has shown taken in is left out: sold into a
    // dead link, the workstation never got it, and the counter may take it
    // back before the resume without stopping the session.
    const auto account = row.type == 2 ? sessionsupport::readCard(row.card) : sessionsupport::readClient(row.login);
    if (account && account->timeCredit < *kept->credit - kCreditNoise)
        return QStringLiteral("the account holds less than its workstation counts from");
    return {};
}

void takeResumedCredit(clsWorkstation& w) {
    const keptcounts::Counted* kept = keptcounts::find(sessionOf(w));
    if (!kept || !hasAccount(w)) return forgetCounted(w.SessionID);
    const keptcounts::Counted counted = *kept;
    const double sold = total(counted.notTakenIn);
    // Kept while the session was held (the program stopped before it saw the
    // link die): the last pass booked the credit accepted plus the time sold.
    const double credit = counted.credit.value_or(std::max(0.0, shownCredit(w) - sold));
    const double beyond = shownCredit(w) - credit;
    if (beyond < -kCreditNoise) return forgetCounted(w.SessionID);  // refused before; the stored credit stands
    w.AcceptedCredit = credit;
    if (beyond >= sold - kCreditNoise) {
        w.SoldNotTakenIn = counted.notTakenIn;
        if (beyond - sold > kCreditNoise) w.SoldNotTakenIn.append(beyond - sold);
    } else if (beyond > kCreditNoise) {
        // The counter took some of it back (a sale deleted): what is left,
        // taken in whole by a report that carries it.
        w.SoldNotTakenIn = {beyond};
    }
    forgetCounted(w.SessionID);  // held again, with what it has not taken in
}

void forgetCounted(qint32 sessionId) { keptcounts::forget(sessionId); }

void forgetAllCounted() { keptcounts::forgetAll(); }

}  // namespace booking
