#include "server/kept_resumes.h"

#include "core/adapter_address.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/logger.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "database/kept_rows.h"
#include "server/carried_commands.h"
#include "server/connection_log.h"
#include "server/link_dispatch.h"
#include "server/protocol.h"
#include "server/session_engine.h"
#include "server/workstation_server.h"

#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <vector>

namespace keptresumes {

namespace {

const QString kProcText = QStringLiteral("modFunctions.subSessionResume");

struct Run {
    QString id;
    bool leftDecided = false;
    // Records whose connection went while a resume of theirs waited, in
    // the order they went.
    std::vector<std::shared_ptr<clsWorkstation>> away;
};

Run& run() {
    static Run r;
    return r;
}

void log(const QString& text) { modGlobalFunctions::subWriteLog(kProcText + QStringLiteral(": ") + text); }

keptrows::Connection rowsOf(const clsWorkstation& w) {
    keptrows::Connection c{run().id, w.Connection, w.Key, w.ComputerName, w.ComputerMacAddress, w.WorkstationName,
                           w.PeerAddress, w.GoneAt, {}};
    for (const auto& r : w.ResumesAwaitingHolder)
        c.messages.push_back({true, {}, r.Fields.join(u'#'), r.Wait.SinceDay, r.HolderReported, r.Wait.HolderAddress});
    // The reports only: no one waits for the answer to a request once the
    // program has stopped.
    for (const auto& k : w.ReportsAwaitingResume)
        if (const QByteArray tag = linkdispatch::keptTag(k.Kind); linkdispatch::keptKind(tag))
            c.messages.push_back({false, QString::fromLatin1(tag), k.Payload, k.At, false, {}});
    return c;
}

// Whether the earlier connection holding each waiting resume's session has
// reported since it began to wait; true when that changed.
bool lookAtHolders(clsWorkstation& w) {
    bool changed = false;
    for (auto& r : w.ResumesAwaitingHolder) {
        const bool reported = sessionengine::holderReportedSince(w, r);
        changed = changed || reported != r.HolderReported;
        r.HolderReported = reported;
    }
    return changed;
}

// Writes what waits for the record (or removes it once nothing does), in
// the caller's transaction; returns how many messages it wrote.
qsizetype write(clsWorkstation& w) {
    lookAtHolders(w);
    w.KeptChangedMs = 0;
    if (w.ResumesAwaitingHolder.isEmpty()) {
        if (w.KeptStored) keptrows::remove(run().id, w.Connection);
        w.KeptStored = w.KeptEndStored = false;
        return 0;
    }
    const keptrows::Connection rows = rowsOf(w);
    keptrows::write(rows);
    w.KeptStored = true;
    w.KeptEndStored = std::any_of(w.ReportsAwaitingResume.cbegin(), w.ReportsAwaitingResume.cend(),
                                  [](const auto& k) { return linkdispatch::isKeptEnd(k); });
    return rows.messages.size();
}

void writeNow(clsWorkstation& w) {
    if (!blnDBOpen) return;
    guardLog(QStringLiteral("keptresumes.storeError"), [&] {
        sqlite::Transaction tr(dbMain);
        write(w);
        tr.commit();
        return true;
    });
}

// The session the record's first waiting resume names (0 when none).
qint32 sessionOf(const clsWorkstation& w) {
    if (w.ResumesAwaitingHolder.isEmpty()) return 0;
    return w.ResumesAwaitingHolder.first().Fields.value(2).toInt();
}

// A record whose connection has gone, its resumes decided: the session it
// took is closed as of the moment the connection went (ended, when its
// workstation reported the end), and what it still holds is dropped with a
// log line.
void finish(clsWorkstation& w) {
    if (!w.ResumesAwaitingHolder.isEmpty()) return;  // one still waits
    if (!w.ReportsAwaitingResume.isEmpty())
        log(connectionlog::named(w) + QStringLiteral(", gone: what it kept is dropped, no resume of it being taken: ") +
            linkdispatch::keptSummary(w.ReportsAwaitingResume));
    w.ReportsAwaitingResume.clear();
    guardLog(QStringLiteral("modFunctions.subSessionCloseError"), [&] {
        // Its workstation may play on, never told of what the operator
        // gave meanwhile: a close carried waits for its next connection.
        carriedcommands::connectionWent(w);
        modFunctions::subSessionClose(w);
        return true;
    });
    settle(w);
}

// Decides the record's waiting resumes now and closes what they took.
void decide(clsWorkstation& w, bool cutShort) {
    modFunctions::subDecideHeldUpResumesNow(w, cutShort);
    finish(w);
}

void dropAway(const std::shared_ptr<clsWorkstation>& w) {
    auto& away = run().away;
    away.erase(std::remove(away.begin(), away.end(), w), away.end());
}

}  // namespace

void beginRun() {
    run() = Run{QString::number(QRandomGenerator::global()->generate64(), 16), false, {}};
}

void changed(clsWorkstation& w, bool now) {
    if (w.KeptChangedMs == 0) w.KeptChangedMs = std::max<qint64>(1, appclock::monotonicMs());
    if (!now || w.ResumesAwaitingHolder.isEmpty()) return;
    // An end is stored at once while none is stored yet (a customer ends
    // once; a flood of ends is stored by the passes), and so is a resume
    // that begins to wait.
    writeNow(w);
}

void settle(clsWorkstation& w) {
    if (w.ResumesAwaitingHolder.isEmpty() && w.KeptStored) writeNow(w);
}

void store() {
    if (!blnDBOpen) return;
    std::vector<std::shared_ptr<clsWorkstation>> due;
    const auto look = [&](const std::shared_ptr<clsWorkstation>& w) {
        if (lookAtHolders(*w) && w->KeptChangedMs == 0) w->KeptChangedMs = std::max<qint64>(1, appclock::monotonicMs());
        if (w->KeptChangedMs != 0 && (w->KeptStored || !w->ResumesAwaitingHolder.isEmpty())) due.push_back(w);
    };
    for (const auto& e : colWorkstations) look(e.item);
    for (const auto& w : run().away) look(w);
    if (due.empty()) return;
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->KeptChangedMs < b->KeptChangedMs; });
    sqlite::Transaction tr(dbMain);
    qsizetype written = 0;
    for (const auto& w : due) {
        if (written >= kMostStoredPerPass) break;
        written += write(*w);
    }
    tr.commit();
}

void connectionGone(const std::shared_ptr<clsWorkstation>& w) {
    if (w->ResumesAwaitingHolder.isEmpty()) {
        // A resume that waited for the name or its turn needs its
        // connection: what was kept behind it goes with it.
        if (!w->ReportsAwaitingResume.isEmpty())
            log(connectionlog::named(*w) + QStringLiteral(" closed while its resume was undecided: what it kept is "
                                                          "dropped: ") +
                linkdispatch::keptSummary(w->ReportsAwaitingResume));
        w->ReportsAwaitingResume.clear();
        settle(*w);
        return;
    }
    w->GoneAt = appclock::nowDay();
    // What waited for the name or its turn needs the connection: it is
    // never decided now.
    w->ResumesAwaitingName.clear();
    w->ResumesInTurn = 0;
    // Nobody waits for the answer to a request any more.
    QList<clsWorkstation::KeptReport> requests;
    for (qsizetype i = w->ReportsAwaitingResume.size() - 1; i >= 0; --i)
        if (!linkdispatch::keptKind(linkdispatch::keptTag(w->ReportsAwaitingResume.at(i).Kind)))
            requests.prepend(w->ReportsAwaitingResume.takeAt(i));
    if (!requests.isEmpty())
        log(connectionlog::named(*w) + QStringLiteral(" closed while its resume waited: the requests it kept are "
                                                      "dropped: ") +
            linkdispatch::keptSummary(requests));
    // The resumes of a session that wait away are bounded as those of one
    // connection are: past them the one that went first gives way.
    const qint32 session = sessionOf(*w);
    auto& away = run().away;
    const auto ofTheSession = [&](const auto& other) { return sessionOf(*other) == session; };
    if (std::count_if(away.begin(), away.end(), ofTheSession) >= sessionengine::kMostResumesAwaitingHolder) {
        const auto first = *std::find_if(away.begin(), away.end(), ofTheSession);
        log(connectionlog::named(*first) + QStringLiteral(", gone, gives way to a later connection that went while "
                                                          "resuming session %1; dropped: ")
                                               .arg(session) +
            linkdispatch::keptSummary(first->ReportsAwaitingResume));
        first->ResumesAwaitingHolder.clear();
        first->ReportsAwaitingResume.clear();
        settle(*first);
        dropAway(first);
    }
    away.push_back(w);
    log(connectionlog::named(*w) + QStringLiteral(" closed while its resume of session %1 waited for an earlier "
                                                  "connection: it waits on with %2 report(s) kept behind it")
                                       .arg(session)
                                       .arg(w->ReportsAwaitingResume.size()));
    changed(*w, false);
}

void decideDue() {
    const auto away = run().away;  // a decision may close other records
    for (const auto& w : away) {
        if (!sessionengine::awaitedHolderDone(*w)) continue;
        decide(*w, false);
        if (w->ResumesAwaitingHolder.isEmpty()) dropAway(w);
    }
}

void cutShort() {
    // The connected records first, in the order they connected: a
    // connection's resume is decided before it is closed with the rest.
    std::vector<std::shared_ptr<clsWorkstation>> waiting;
    for (const auto& e : colWorkstations)
        if (!e.item->ResumesAwaitingHolder.isEmpty()) waiting.push_back(e.item);
    for (const auto& w : waiting) {
        modFunctions::subDecideHeldUpResumesNow(*w, true);
        settle(*w);
    }
    const auto away = std::exchange(run().away, {});
    for (const auto& w : away) decide(*w, true);
}

void decideLeftByEarlierRun() {
    Run& r = run();
    if (r.leftDecided) return;
    r.leftDecided = true;
    const QList<keptrows::Connection> left = keptrows::leftByOtherRuns(r.id);
    // The sessions that a resume from its earlier connection's own address
    // claims: one from another address is not that workstation's, the
    // workstation back from its own address having come within the wait.
    const auto claimsFromHome = [](const keptrows::Connection& c, const keptrows::Message& m) {
        return m.resume && !m.holderReported && (m.holderAddress.isEmpty() || m.holderAddress == c.address);
    };
    QSet<QString> claimedFromHome;
    for (const keptrows::Connection& c : left)
        for (const keptrows::Message& m : c.messages)
            if (claimsFromHome(c, m)) claimedFromHome.insert(m.text.split(u'#').value(2));
    for (const keptrows::Connection& c : left) {
        clsWorkstation w;
        w.Key = c.key;
        w.ComputerName = c.computer;
        w.ComputerMacAddress = adapteraddress::canonical(c.adapter);  // kept by an earlier version as written
        w.WorkstationName = c.workstation;
        w.PeerAddress = c.address;
        w.State = 0;
        double last = 0;
        for (const keptrows::Message& m : c.messages) {
            last = std::max(last, m.at);
            if (m.resume) {
                if (m.holderReported) {
                    // Its session's earlier connection still reported: a
                    // live workstation kept it.
                    log(QStringLiteral("a resume of session %1 by %2 left waiting by the last run is refused: the "
                                       "same workstation's earlier connection still reported")
                            .arg(m.text.split(u'#').value(2), connectionlog::named(c.key, c.workstation, c.address)));
                    continue;
                }
                if (!claimsFromHome(c, m) && claimedFromHome.contains(m.text.split(u'#').value(2))) {
                    log(QStringLiteral("a resume of session %1 by %2 left waiting by the last run is refused: it "
                                       "came from another address than the earlier connection it waited for (%3), "
                                       "and one from that address came too")
                            .arg(m.text.split(u'#').value(2), connectionlog::named(c.key, c.workstation, c.address),
                                 m.holderAddress));
                    continue;
                }
                clsWorkstation::AwaitedResume resume;
                resume.Fields = m.text.split(u'#');
                resume.Wait = {appclock::monotonicMs(), 0, m.at, true, m.holderAddress};
                w.ResumesAwaitingHolder << resume;
            } else if (const auto kind = linkdispatch::keptKind(m.tag.toLatin1())) {
                w.ReportsAwaitingResume.push_back({*kind, m.text, m.at});
            }
        }
        // Closed as of its connection's last word, as the kill found it.
        w.GoneAt = c.goneAt > 0 ? c.goneAt : std::min(last > 0 ? last : appclock::nowDay(), appclock::nowDay());
        log(QStringLiteral("%1 resume(s) and %2 report(s) of %3 left waiting by the last run are decided")
                .arg(w.ResumesAwaitingHolder.size())
                .arg(w.ReportsAwaitingResume.size())
                .arg(connectionlog::named(w)));
        decide(w, true);
    }
    sqlite::Transaction tr(dbMain);
    keptrows::removeOtherRuns(r.id);
    tr.commit();
}

int waitingAway() { return static_cast<int>(run().away.size()); }

const std::vector<std::shared_ptr<clsWorkstation>>& waitingAwayRecords() { return run().away; }

}  // namespace keptresumes
