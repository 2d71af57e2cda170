#include "server/session_writeback.h"

#include "core/app_error.h"
#include "core/constants.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "server/session_booking.h"
#include "server/session_engine.h"

#include <vector>

namespace sessionwriteback {

std::optional<HeldRow> heldRow(const clsWorkstation& w) {
    auto seek = dbMain.cached(QStringLiteral("SELECT type, card_id, client_login FROM journ_sessions WHERE ID = ?"));
    seek->bindAll(w.SessionID);
    if (!seek->next()) return std::nullopt;
    // The record knows whether the session ran, also what no pass saw: every
    // way of taking a session that ran elsewhere (a resume) marks it so.
    HeldRow row{w.SessionRan, static_cast<qint16>(seek->int32(0)), seek->int32(1), seek->text(2)};
    seek->reset();
    return row;
}

bool endSessionRow(clsWorkstation& w, bool evenIfNeverRan) {
    if (!sessionengine::holdsSession(w)) return false;
    dbdetail::requireOpen(rsJournSessions);
    const auto row = heldRow(w);
    if (!row || (!row->ran && !evenIfNeverRan)) return false;
    booking::countToThePause(w);
    sessionengine::closeSessionRow(w, *row);
    // Its workstation ended it: nothing more is booked for it, and a
    // post-paid one's amount and times change only at the counter.
    if (row->type == 1 || row->type == 2 || row->type == 4) booking::endCount(w.SessionID);
    // Under a keep-credit constant of 0 what the session left goes: its
    // count, off the row's own account (not the live record's), after what
    // the close booked; the sales it never took in stay.
    const double left = w.Counted.Count;
    if (row->ran && row->type == 2 && conConstRecord.srvCrdKeepCredit == 0)
        dbMain.run(QStringLiteral("UPDATE cards SET time_credit = MAX(0, COALESCE(time_credit, 0) - ?) WHERE ID = ?"), left,
                   row->card);
    else if (row->ran && row->type == 4 && conConstRecord.srvCliKeepCredit == 0)
        dbMain.run(QStringLiteral("UPDATE clients SET time_credit = MAX(0, COALESCE(time_credit, 0) - ?) WHERE login = ?"),
                   left, row->login);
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
        std::vector<std::shared_ptr<clsWorkstation>> ended;
        std::vector<std::pair<std::shared_ptr<clsWorkstation>, booking::PassWrite>> written;
        {
            // One short transaction for the whole pass; nothing in it yields.
            sqlite::Transaction tr(dbMain);
            for (const auto& w : holding) {
                if (w->State < 5) {
                    if (sessionwriteback::endSessionRow(*w, false)) ended.push_back(w);
                } else if (const auto done = booking::writeRunning(*w); done.row) {
                    written.emplace_back(w, done);
                }
            }
            tr.commit();
        }
        for (const auto& [w, done] : written) booking::afterPass(*w, done);
        for (const auto& [w, done] : written) booking::tellIfAccountEmpty(*w);
        // Every ended session is marked closed before the first of them is
        // finished: re-applying a lock-down may show a box, whose event loop
        // may close another of these records, which must find nothing to close.
        for (const auto& w : ended) w->SessionID = -1;
        for (const auto& w : ended) sessionengine::finishClose(*w);
    });
}

}  // namespace modFunctionsDB
