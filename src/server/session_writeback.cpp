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

// The workstation's figures into its session row; false when the row is gone.
bool writeSessionRow(const clsWorkstation& w) {
    auto s = dbMain.cached(QStringLiteral(
        "UPDATE journ_sessions SET card_id = ?, client_login = ?, type = ?, computer_name = ?, workstation_name = ?, "
        "time_connected = ?, time_connected_offpeak = ?, time_disconnected = ? WHERE ID = ?"));
    const auto fit = [](const char* field, const QString& text) {
        return dbschema::fitted(QStringLiteral("journ_sessions"), QLatin1String(field), text);
    };
    s->bindAll(w.CurrentCard->ID, w.CurrentClient->login, w.SessionType, fit("computer_name", w.ComputerName),
               fit("workstation_name", w.WorkstationName),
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

void writeFinalFigures(const clsWorkstation& w, qint16 rowType) {
    dbMain.run(QStringLiteral("UPDATE journ_sessions SET time_connected = ?, time_connected_offpeak = ?, "
                              "time_disconnected = ? WHERE ID = ?"),
               w.ConnectedTime, w.ConnectedTimeOffPeak, w.DisconnectedTime, w.SessionID);
    if (rowType == 1)
        dbMain.run(QStringLiteral("UPDATE journ_income SET income = ?, Time = ? "
                                  "WHERE session_id = ? AND Type = 1 AND COALESCE(paid, 0) = 0"),
                   w.UserBalance, billedTime(w.ConnectedTime, w.ConnectedTimeOffPeak, w.DisconnectedTime), w.SessionID);
}

bool endSessionRow(clsWorkstation& w, bool evenIfNeverRan) {
    auto seek = dbMain.cached(QStringLiteral("SELECT computer_name, type, card_id, client_login FROM journ_sessions WHERE ID = ?"));
    seek->bindAll(w.SessionID);
    if (!seek->next()) return false;
    const bool ran = !seek->text(0).isEmpty();
    const qint16 type = static_cast<qint16>(seek->int32(1));
    const qint32 card = seek->int32(2);
    const QString login = seek->text(3);
    seek->reset();
    if (!ran && !evenIfNeverRan) return false;
    // The row's own account, not the live record's.
    if (ran && type == 2 && conConstRecord.srvCrdKeepCredit == 0)
        dbMain.run(QStringLiteral("UPDATE cards SET time_credit = 0 WHERE ID = ?"), card);
    else if (ran && type == 4 && conConstRecord.srvCliKeepCredit == 0)
        dbMain.run(QStringLiteral("UPDATE clients SET time_credit = 0 WHERE login = ?"), login);
    return sessionengine::closeSessionRow(w);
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
        std::vector<std::shared_ptr<clsWorkstation>> ended;
        {
            // One short transaction for the whole pass; nothing in it yields.
            sqlite::Transaction tr(dbMain);
            for (const auto& w : holding) {
                if (w->State < 5) {
                    if (sessionwriteback::endSessionRow(*w, false)) ended.push_back(w);
                } else if (writeSessionRow(*w)) {
                    writeAccount(*w);
                }
            }
            tr.commit();
        }
        // Every ended session is marked closed before the first of them is
        // finished: re-applying a lock-down may show a box, whose event loop
        // may close another of these records, which must find nothing to close.
        for (const auto& w : ended) w->SessionID = -1;
        for (const auto& w : ended) sessionengine::finishClose(*w);
    });
}

}  // namespace modFunctionsDB
