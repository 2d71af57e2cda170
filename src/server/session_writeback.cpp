#include "server/session_writeback.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/schema.h"
#include "server/session_engine.h"

#include <algorithm>
#include <vector>

namespace {

QString fittedName(const char* field, const QString& name) {
    return dbschema::fitted(QStringLiteral("journ_sessions"), QLatin1String(field), name);
}

// The workstation's figures into its session row; false when the row is gone.
bool writeSessionRow(const clsWorkstation& w) {
    auto s = dbMain.cached(QStringLiteral(
        "UPDATE journ_sessions SET card_id = ?, client_login = ?, type = ?, computer_name = ?, workstation_name = ?, "
        "time_connected = ?, time_connected_offpeak = ?, time_disconnected = ? WHERE ID = ?"));
    s->bindAll(w.CurrentCard->ID, w.CurrentClient->login, w.SessionType, fittedName("computer_name", w.ComputerName),
               fittedName("workstation_name", w.WorkstationName),
               w.ConnectedTime, w.ConnectedTimeOffPeak, w.DisconnectedTime, w.SessionID);
    return s->exec() > 0;
}

// The running session's account: the remaining credit of a card or member
// (not while paused), the amount due and billed time of a post-paid session.
void writeAccount(const clsWorkstation& w) {
    if (w.State < 9 && w.SessionType == 2) {
        dbMain.run(QStringLiteral("UPDATE cards SET time_credit = ? WHERE ID = ?"), w.CurrentCard->TimeCredit,
                   w.CurrentCard->ID);
    } else if (w.State < 9 && w.SessionType == 4) {
        dbMain.run(QStringLiteral("UPDATE clients SET time_credit = ? WHERE login = ?"), w.CurrentClient->TimeCredit,
                   w.CurrentClient->login);
    } else if (w.SessionType == 1) {
        dbMain.run(QStringLiteral("UPDATE journ_income SET income = ?, Time = ? WHERE session_id = ? AND Type = 1"),
                   w.UserBalance, sessionwriteback::billedTime(w.ConnectedTime, w.ConnectedTimeOffPeak, w.DisconnectedTime),
                   w.SessionID);
    }
}

}  // namespace

namespace sessionwriteback {

double billedTime(double connected, double connectedOffPeak, double disconnected) {
    double t = connected + connectedOffPeak * (intRatioOffPeak / 100.0);
    t += disconnected * (intRatioDisconnected / 100.0);
    return std::max(0.0, t);  // times reported below zero bill nothing
}

std::optional<HeldRow> heldRow(const clsWorkstation& w) {
    auto seek = dbMain.cached(QStringLiteral("SELECT computer_name, type, card_id, client_login FROM journ_sessions WHERE ID = ?"));
    seek->bindAll(w.SessionID);
    if (!seek->next()) return std::nullopt;
    // A pass names the row; the record knows what no pass may have seen.
    HeldRow row{w.SessionRan || !seek->text(0).isEmpty(), static_cast<qint16>(seek->int32(1)), seek->int32(2),
                seek->text(3)};
    seek->reset();
    return row;
}

void writeLastReport(const clsWorkstation& w, const HeldRow& row) {
    dbMain.run(QStringLiteral("UPDATE journ_sessions SET computer_name = ?, workstation_name = ?, time_connected = ?, "
                              "time_connected_offpeak = ?, time_disconnected = ? WHERE ID = ?"),
               fittedName("computer_name", w.ComputerName), fittedName("workstation_name", w.WorkstationName),
               w.ConnectedTime, w.ConnectedTimeOffPeak, w.DisconnectedTime, w.SessionID);
    if (row.type == 1) {
        dbMain.run(QStringLiteral("UPDATE journ_income SET income = ?, Time = ? "
                                  "WHERE session_id = ? AND Type = 1 AND COALESCE(paid, 0) = 0"),
                   w.UserBalance, billedTime(w.ConnectedTime, w.ConnectedTimeOffPeak, w.DisconnectedTime), w.SessionID);
        return;
    }
    if (w.SessionWrittenBack) return;  // the account keeps what the last pass wrote
    // The row's own account, and only while the record names it.
    if (row.type == 2 && w.CurrentCard->ID == row.card)
        dbMain.run(QStringLiteral("UPDATE cards SET time_credit = ? WHERE ID = ?"), w.CurrentCard->TimeCredit, row.card);
    else if (row.type == 4 && w.CurrentClient->login.compare(row.login, Qt::CaseInsensitive) == 0)
        dbMain.run(QStringLiteral("UPDATE clients SET time_credit = ? WHERE login = ?"), w.CurrentClient->TimeCredit,
                   row.login);
}

bool endSessionRow(clsWorkstation& w, bool evenIfNeverRan) {
    if (!sessionengine::holdsSession(w)) return false;
    dbdetail::requireOpen(rsJournSessions);
    const auto row = heldRow(w);
    if (!row || (!row->ran && !evenIfNeverRan)) return false;
    sessionengine::closeSessionRow(w, *row);
    // The row's own account, not the live record's; after the credit the
    // close may have written.
    if (row->ran && row->type == 2 && conConstRecord.srvCrdKeepCredit == 0)
        dbMain.run(QStringLiteral("UPDATE cards SET time_credit = 0 WHERE ID = ?"), row->card);
    else if (row->ran && row->type == 4 && conConstRecord.srvCliKeepCredit == 0)
        dbMain.run(QStringLiteral("UPDATE clients SET time_credit = 0 WHERE login = ?"), row->login);
    return true;
}

}  // namespace sessionwriteback

namespace modFunctionsDB {

void subUpdateSessions() {
    guardRaise(QStringLiteral("modFunctionsDB.subUpdateSessionsError"), [] {
        std::vector<std::shared_ptr<clsWorkstation>> holding;
        for (const auto& e : colWorkstations)
            if (sessionengine::holdsSession(*e.item)) holding.push_back(e.item);
        if (holding.empty()) return;

        dbdetail::requireOpen(rsJournSessions);
        std::vector<std::shared_ptr<clsWorkstation>> ended, written;
        {
            // One short transaction for the whole pass; nothing in it yields.
            sqlite::Transaction tr(dbMain);
            for (const auto& w : holding) {
                if (w->State < 5) {
                    if (sessionwriteback::endSessionRow(*w, false)) ended.push_back(w);
                } else if (writeSessionRow(*w)) {
                    writeAccount(*w);
                    written.push_back(w);
                }
            }
            tr.commit();
        }
        for (const auto& w : written) w->SessionRan = w->SessionWrittenBack = true;
        // Every ended session is marked closed before the first of them is
        // finished: re-applying a lock-down may show a box, whose event loop
        // may close another of these records, which must find nothing to close.
        for (const auto& w : ended) w->SessionID = -1;
        for (const auto& w : ended) sessionengine::finishClose(*w);
    });
}

}  // namespace modFunctionsDB
