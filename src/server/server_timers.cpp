// The three timers of the link: the half-second state tick, the follow-mode
// screen and the backup sent to a workstation.
#include "server/workstation_server.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/date_texts.h"
#include "core/disk_full.h"
#include "core/logger.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_files.h"
#include "database/journal.h"
#include "database/sessions_over.h"
#include "server/carried_commands.h"
#include "server/connection_log.h"
#include "server/kept_resumes.h"
#include "server/link_dispatch.h"
#include "server/link_send.h"
#include "server/passing_notices.h"
#include "server/protocol.h"
#include "server/screen_capture.h"
#include "server/server_hooks.h"
#include "server/session_engine.h"
#include "server/session_writeback.h"
#include "server/traffic_boxes.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <vector>

namespace {
std::vector<std::shared_ptr<clsWorkstation>> snapshot() {
    std::vector<std::shared_ptr<clsWorkstation>> all;
    all.reserve(colWorkstations.count());
    for (const auto& e : colWorkstations) all.push_back(e.item);
    return all;
}

bool stillConnected(const std::shared_ptr<clsWorkstation>& w) { return colWorkstations.item(w->Key) == w; }

const QByteArray& heartbeat() {
    static const QByteArray bytes = protocol::encode(protocol::out::ServerHeartBeat);
    return bytes;
}

// One of the café's workstations: its adapter's entry in the known list is
// the café's, not a newcomer's (server/known_workstations.h).
// The copies a workstation's adapter may cut in a run (it leaves part-way)
// before it is sent no more: the whole database is read and sent each time.
constexpr int kMostBackupCuts = 3;

bool oneOfTheCafes(const clsWorkstation& w) {
    if (w.ComputerMacAddress.isEmpty()) return false;
    const auto entry = colKnownWorkstations.item(w.ComputerMacAddress);
    return entry && !entry->Unconfirmed;
}
}  // namespace

// One failing step must not stop the others, nor the tick for the rest of
// the run. A step that keeps failing is logged and shown once, until it
// works again.
bool WorkstationServer::tickStep(const char* name, const std::function<void()>& body) {
    const QString step = QLatin1String(name);
    if (failingTickSteps_.contains(step)) {
        try {
            body();
        } catch (...) {
            return false;
        }
        failingTickSteps_.remove(step);
        return true;
    }
    const QString procText = QStringLiteral("frmMain.tmrStateUpdade_TimerError (") + step + u')';
    const diskfull::WorkWatch room;
    const bool ok = guardLog(procText, [&] {
        body();
        return true;
    });
    if (!ok) {
        failingTickSteps_.insert(step);
        // A step that failed for lack of room is told by the full disk's own
        // box; it is retried every tick and writes once there is room. Its
        // failure's line that the log's full disk refused is not the step's
        // write: a step failing otherwise is shown, or it would never be.
        if (!room.ranOutOfRoom()) trafficboxes::post(44, procText);
    }
    return ok;
}

void WorkstationServer::tmrStateUpdade_Timer() {
    // The sessions that were over before this tick keep only their end
    // (the counts and adapters a resume reads go).
    tickStep("SessionsOver", [] {
        if (blnDBOpen) sessionsover::dropOver();
    });
    QCoreApplication::processEvents();
    // Before the liveness step: a workstation back from a broken link, held
    // beyond the places from its address, takes the place of its connection
    // that the step would drop, before any other held connection can.
    tickStep("BeyondPlacesOfTheSilent", [this] { judgeBeyond(); });
    tickStep("Liveness", [this] {
        // Monotonic: a change of the wall clock neither drops nor keeps
        // every workstation.
        const qint64 now = appclock::monotonicMs();
        for (const auto& w : snapshot()) {
            if (!stillConnected(w)) continue;  // closed meanwhile
            if (silentPastLiveness(*w, now)) wskServ_Close(indexOf(*w));
        }
    });
    // After the liveness step: a connection held beyond the places takes
    // the place a silent connection leaves, or is let go in its time.
    tickStep("BeyondPlaces", [this] { judgeBeyond(); });
    tickStep("ResumesAwaitingName", [] {
        const qint64 now = appclock::monotonicMs();
        for (const auto& w : snapshot())
            if (stillConnected(w) && !w->ResumesAwaitingName.isEmpty() &&
                w->ResumesAwaitingNameSinceMs + linkdispatch::kResumeNameWaitMs <= now)
                modFunctions::subDecideResumesAwaitingName(*w);
    });
    // After the liveness step: an earlier connection that fell silent is
    // gone by now, and the resume it held up is decided.
    tickStep("ResumesAwaitingHolder", [] {
        // Those whose connection has gone first: they came first.
        keptresumes::decideDue();
        for (const auto& w : snapshot())
            if (stillConnected(w) && sessionengine::awaitedHolderDone(*w)) modFunctions::subDecideResumesAwaitingHolder(*w);
    });
    // After the resumes are decided: what the operator gave a connection
    // they have replaced is done on the one that took its session.
    tickStep("CarriedCommands", [] { carriedcommands::deliverDue(); });
    tickStep("PassingNotices", [] { passingnotices::expire(); });
    tickStep("HeartBeat", [] { modFunctions::subBroadcastData(heartbeat()); });
    // The write-back before the tiles and the panel: they show what it has
    // just booked (a post-paid amount, a session it closed), so that a
    // payment settles the amount on the screen, not one booked after it.
    tickStep("UpdateSessions", [] { modFunctionsDB::subUpdateSessions(); });
    tickStep("KeptReports", [] { keptresumes::store(); });
    tickStep("UpdateUIWorkstations", [] { serverHooks().updateUIWorkstations(); });
    tickStep("MinimizeToSysTray", [] { serverHooks().refreshMinimizeToTray(); });
    // After the write-back, which closes the sessions that ended: once the
    // café has stayed quiet a while the allocator hands back what they freed.
    const bool sessionsHeld = std::any_of(colWorkstations.begin(), colWorkstations.end(),
                                          [](const auto& e) { return sessionengine::holdsSession(*e.item); });
    quietTrim_.tick(sessionsHeld, static_cast<int>(colWorkstations.count()));
}

void WorkstationServer::tmrScreenCapture_Timer() {
    const auto inFollowMode = [](const std::shared_ptr<clsWorkstation>& w) { return w->State == 11; };
    bool cursorSet = false;
    const bool ok = guardLog(QStringLiteral("frmMain.tmrScreenCapture_TimerError"), [&] {
        const auto all = snapshot();
        if (std::none_of(all.begin(), all.end(), inFollowMode)) return true;
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            cursorSet = true;
        }
        const QString bmp = strDataFolder + QStringLiteral("/screen_cap.bmp");
        const QString jpg = strDataFolder + QStringLiteral("/screen_cap.jpg");
        screencapture::saveBitmapAndJpeg(modScreenCapture::CaptureScreen(), bmp, jpg);
        for (const auto& w : snapshot()) {
            if (stillConnected(w) && inFollowMode(w) && w->ReadyForServerScreen) {
                w->ReadyForServerScreen = false;
                modGlobalFunctions::funSendFile(w->Cnx, jpg, 6, true);
            }
            QCoreApplication::processEvents();
        }
        return true;
    });
    if (cursorSet) QGuiApplication::restoreOverrideCursor();
    if (!ok) {
        tmrScreenCapture.stop();
        trafficboxes::post(44, QStringLiteral("frmMain.tmrScreenCapture_TimerError"));
    }
}

void WorkstationServer::tmrBackupDBToWorkstation_Timer() {
    const QString procText = QStringLiteral("frmMain.tmrBackupDBToWorkstation_TimerError");
    const bool ok = guardLog(procText, [&] {
        // One copy at a time: the tick waits for the one on its way.
        if (backupOnItsWay_) return true;
        // The copy goes only to one of the café's own workstations: the
        // café's copy away from the counter belongs on its own disk, not on a
        // newcomer's. It waits for the first of them.
        std::vector<std::shared_ptr<clsWorkstation>> cafes;
        for (const auto& e : colWorkstations)
            if (oneOfTheCafes(*e.item)) cafes.push_back(e.item);
        if (cafes.empty()) return true;
        // The newest copy of the backup rotation, in the backup folder, which
        // need not be the database's own.
        const QString backup = dbfiles::backupPath(1);
        if (QFileInfo(backup).isFile() && blnDBOpen) {
            // Those that cut the copy fewest times first (one that leaves
            // part-way each time keeps it from none of the others, and is
            // sent it kMostBackupCuts times a run); among them the first that
            // holds no copy, else the oldest copy (the first one on a tie).
            const auto cuts = [this](const clsWorkstation& w) { return backupCuts_.value(w.ComputerMacAddress); };
            std::shared_ptr<clsWorkstation> target;
            for (const auto& w : cafes) {
                if (cuts(*w) >= kMostBackupCuts) continue;
                if (!target || cuts(*w) < cuts(*target) ||
                    (cuts(*w) == cuts(*target) && target->LastDBBackupDate != 0 &&
                     (w->LastDBBackupDate == 0 || w->LastDBBackupDate < target->LastDBBackupDate)))
                    target = w;
            }
            if (!target) return true;  // waits for another of the café's
            // Said sent once its connection has taken it whole: a workstation
            // that leaves part-way, or a shutdown that cuts it, holds no copy,
            // and the next tick sends it again.
            const QDateTime modified = QFileInfo(backup).lastModified();
            const QString computer = target->ComputerName;
            const QString adapter = target->ComputerMacAddress;
            const QString who = connectionlog::named(*target);
            switch (filetransfer::sendFile(target->Cnx, backup, 8, true)) {
            case filetransfer::Outcome::Sent: {
                backupOnItsWay_ = true;
                const QPointer<WorkstationServer> self(this);
                linkoutput::whenAllSent(target->Cnx, [self, computer, adapter, modified, who](bool whole) {
                    if (!self) return;
                    self->backupOnItsWay_ = false;
                    if (whole) return self->backupTaken(computer, modified);
                    const int cut = ++self->backupCuts_[adapter];
                    // The program's own line: at most one a tick.
                    const logbudget::Own own;
                    modGlobalFunctions::subWriteLog(
                        QStringLiteral("frmMain.tmrBackupDBToWorkstation_Timer: ") + who +
                        QStringLiteral(" did not take the database backup whole (its connection ended first); not "
                                       "said sent, it goes again at the next tick") +
                        (cut < kMostBackupCuts
                             ? QStringLiteral(", to the café's others first")
                             : QStringLiteral(", to the café's others only (cut %1 times by this adapter)").arg(cut)));
                });
                return true;
            }
            case filetransfer::Outcome::NotConnected: return true;  // gone meanwhile: the next tick
            default: break;  // refused, and said so: one attempt per run
            }
        }
        tmrBackupDBToWorkstation.stop();  // one attempt per run
        return true;
    });
    if (!ok) trafficboxes::post(44, procText);
}

void WorkstationServer::backupTaken(const QString& computerName, const QDateTime& modified) {
    const QString procText = QStringLiteral("frmMain.tmrBackupDBToWorkstation_TimerError");
    const bool ok = guardLog(procText, [&] {
        tmrBackupDBToWorkstation.stop();  // one copy per run
        using modFunctions::funLoadResString;
        const QString location = QStringLiteral("\\\\") + computerName;
        const QString generalDate = datetexts::generalDate(modified);
        QFile note(strDBPath + QStringLiteral("_network_backup_location.txt"));
        if (!note.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw AppError(75, QStringLiteral("Path/File access error: ") + note.fileName());
        const QString text = funLoadResString(10000) + QStringLiteral(" - ") + funLoadResString(10706) +
                             QStringLiteral("\r\n") + funLoadResString(10707) + location + QStringLiteral("\r\n") +
                             funLoadResString(10708) + generalDate + QStringLiteral("\r\n");
        note.write(text.toUtf8());
        note.close();
        modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("DB"),
                                            QStringLiteral("Last workstation location"), location);
        // The journal may have closed while the copy was on its way (a
        // restore, the shutdown): the note and the value say it then.
        if (blnDBOpen)
            serverHooks().addEvent(3, 0, 0, QString(), 0,
                                   funLoadResString(10706) + QStringLiteral(" - ") + funLoadResString(10707) + location,
                                   10);
        return true;
    });
    if (!ok) trafficboxes::post(44, procText);
}
