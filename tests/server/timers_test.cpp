// The state tick (liveness, heartbeat, hooks, freed memory handed back once
// the café is quiet), the follow-mode screen and the backup sent to a workstation.
#include "support/session_fixture.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/program_switches.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "database/db_files.h"
#include "database/journal.h"
#include "server/known_workstations.h"
#include "server/link_send.h"
#include "server/quiet_trim.h"
#include "server/server_hooks.h"
#include "support/fake_remote_registry.h"
#include "support/full_log_disk.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <map>
#include <QThread>

using namespace protocol;

using StateTick = LinkTest;

TEST_F(StateTick, SilentWorkstationIsDroppedAfterTheLimitOnly) {
    appclock::freezeMonotonic(1000000);
    auto a = connectWorkstation();
    auto b = connectWorkstation();
    auto c = connectWorkstation();
    const qint32 session = openPostPaidSession(*a);
    appclock::advance(10000);
    sendAndWait(*c, QByteArray(in::WorkstationState) + "2" + E);  // c reported 20 s before the limit
    events.clear();

    appclock::advance(20000);  // a and b: exactly 30 s since the accept
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(colWorkstations.count(), 3);

    appclock::advance(500);
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(colWorkstations.count(), 1);  // both silent ones in the same tick
    EXPECT_TRUE(record(3));
    EXPECT_EQ(eventTypes(), QList<qint32>({11, 50, 50}));  // a's session is closed with it
    EXPECT_FALSE(sessionEnd(session).isNull());
    EXPECT_TRUE(a->waitForDisconnected());
    EXPECT_TRUE(b->waitForDisconnected());
}

TEST_F(StateTick, WallClockJumpsDoNotDecideLiveness) {
    appclock::freezeMonotonic(5000);
    appclock::setNow(fromDayNumber(45000));
    auto w = connectWorkstation();
    appclock::setNow(fromDayNumber(45010));  // ten days ahead
    server->tmrStateUpdade_Timer();
    appclock::setNow(fromDayNumber(44990));
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(colWorkstations.count(), 1);
}

TEST_F(StateTick, HeartbeatGoesToEveryWorkstationEveryTick) {
    auto a = connectWorkstation();
    auto b = connectWorkstation();
    record(2)->State = 9;
    server->tmrStateUpdade_Timer();
    server->tmrStateUpdade_Timer();
    const QByteArray beat = QByteArray(out::ServerHeartBeat) + E;
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return a->count(beat) == 2 && b->count(beat) == 2; }));
    EXPECT_EQ(a->received(), beat + beat);
}

TEST_F(StateTick, FailingStepNeitherStopsTheOthersNorTheTimer) {
    auto w = connectWorkstation();
    int redraws = 0, trayRefreshes = 0;
    serverHooks().updateUIWorkstations = [&] {
        ++redraws;
        throw AppError(91, QStringLiteral("Object variable not set"));
    };
    serverHooks().refreshMinimizeToTray = [&] { ++trayRefreshes; };
    server->tmrStateUpdade.start();
    for (int i = 0; i < 3; ++i) server->tmrStateUpdade_Timer();
    flushBoxes();
    EXPECT_TRUE(server->tmrStateUpdade.isActive());
    EXPECT_EQ(redraws, 3);
    EXPECT_EQ(trayRefreshes, 3);  // the steps after the failing one ran
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return w->count(out::ServerHeartBeat) == 3; }));
    EXPECT_EQ(env.presenter.count(44), 1);  // a lasting failure is reported once
    EXPECT_EQ(env.logText().count(QStringLiteral("frmMain.tmrStateUpdade_TimerError (UpdateUIWorkstations)")), 1);

    serverHooks().updateUIWorkstations = [] {};
    server->tmrStateUpdade_Timer();  // works again; a new failure is reported anew
    serverHooks().updateUIWorkstations = [] { throw AppError(91, QStringLiteral("again")); };
    server->tmrStateUpdade_Timer();
    flushBoxes();
    EXPECT_EQ(env.presenter.count(44), 2);
}

// A step that fails for another reason than a full disk is shown also while
// the log's own disk is full: the failure's line that disk refuses is not
// the step's write, and the step, failing on, would be told no more.
TEST_F(StateTick, AStepThatFailsWhileTheLogsDiskIsFullIsShown) {
    FullLogDisk disk(env.root() + QStringLiteral("/disk"));
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    serverHooks().updateUIWorkstations = [] { throw AppError(91, QStringLiteral("Object variable not set")); };
    server->tmrStateUpdade_Timer();
    flushBoxes();
    EXPECT_EQ(env.presenter.count(44), 1);
}

// The allocator's freed memory goes back once the café has been quiet a
// while: no session held and no link opened or closed for QuietTrim::kQuietMs.
using QuietTick = SessionTest;

TEST_F(QuietTick, FreedMemoryGoesBackOnceTheLastLinksHaveClosedAndTheCafeStaysQuiet) {
    appclock::freezeMonotonic(1000000);
    int givenBack = 0;
    const auto saved = QuietTrim::giveBack();
    QuietTrim::giveBack() = [&] { ++givenBack; };
    const auto restore = qScopeGuard([&] { QuietTrim::giveBack() = saved; });
    const auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) server->tmrStateUpdade_Timer();
        return givenBack;
    };
    const QByteArray running = QByteArray(in::WorkstationState) + "6" + E;
    const QByteArray ended = QByteArray(in::WorkstationState) + "2" + E;
    std::unique_ptr<FakeWorkstation> a = station(1), b = station(2), c = station(3);
    std::map<FakeWorkstation*, QByteArray> reports;  // the state each open link reports
    const auto report = [&](std::unique_ptr<FakeWorkstation>& w, const QByteArray& state) {
        reports[w.get()] = state;
        sendAndWait(*w, state);
    };
    const auto close = [&](std::unique_ptr<FakeWorkstation>& w, int left) {
        reports.erase(w.get());
        w.reset();
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return colWorkstations.count() == left; }));
    };
    // The time passes with the open links reporting, as they do every
    // second: the liveness check keeps them.
    const auto quietFor = [&](qint64 ms) {
        appclock::advance(ms);
        for (const auto& [w, state] : reports) sendAndWait(*w, state);
        return ticks(1);
    };

    ASSERT_GT(openPostPaidSession(*a), 0);
    report(a, running);
    ASSERT_GT(openPostPaidSession(*b), 0);
    report(b, running);
    report(c, ended);
    EXPECT_EQ(quietFor(QuietTrim::kQuietMs), 0);  // sessions run
    report(a, ended);
    report(b, ended);
    // The last session has ended, and the load's links close one by one.
    EXPECT_EQ(ticks(1), 0);
    close(b, 2);
    EXPECT_EQ(ticks(1), 0);
    EXPECT_EQ(quietFor(QuietTrim::kQuietMs - 1), 0);
    close(c, 1);
    EXPECT_EQ(ticks(1), 0);
    EXPECT_EQ(quietFor(QuietTrim::kQuietMs - 1), 0);
    EXPECT_EQ(quietFor(1), 1);
    EXPECT_EQ(quietFor(QuietTrim::kQuietMs), 1);  // once a quiet spell

    // The last link closing stirs the café again.
    close(a, 0);
    EXPECT_EQ(ticks(1), 1);
    EXPECT_EQ(quietFor(QuietTrim::kQuietMs), 2);
}

// The rule alone, a tick every half second: a session held or a link opened
// or closed puts the hand-back off until kQuietMs without either.
TEST(QuietTrimPace, OnceAQuietSpellAfterSomethingHappened) {
    appclock::freezeMonotonic(5000);
    const auto restoreClock = qScopeGuard([] { appclock::reset(); });
    int givenBack = 0;
    const auto saved = QuietTrim::giveBack();
    QuietTrim::giveBack() = [&] { ++givenBack; };
    const auto restore = qScopeGuard([&] { QuietTrim::giveBack() = saved; });
    QuietTrim trim;
    const auto ticks = [&](int n, bool sessionsHeld, int links) {
        for (int i = 0; i < n; ++i) {
            appclock::advance(500);
            trim.tick(sessionsHeld, links);
        }
        return givenBack;
    };
    constexpr int kSpell = int(QuietTrim::kQuietMs / 500);  // ticks
    EXPECT_EQ(ticks(3 * kSpell, false, 0), 0);  // nothing happened
    EXPECT_EQ(ticks(4, true, 5), 0);
    EXPECT_EQ(ticks(kSpell - 1, false, 5), 0);
    EXPECT_EQ(ticks(1, false, 5), 1);
    EXPECT_EQ(ticks(3 * kSpell, false, 5), 1);
    // A session every other second: never quiet long enough.
    for (int i = 0; i < 2 * kSpell; ++i) ticks(1, i % 4 == 0, 5);
    EXPECT_EQ(givenBack, 1);
    EXPECT_EQ(ticks(kSpell, false, 5), 2);
    // Workstations that come and go without a session stir it too.
    for (int i = 0; i < 2 * kSpell; ++i) ticks(1, false, 5 + i % 2);
    EXPECT_EQ(givenBack, 2);
    EXPECT_EQ(ticks(kSpell, false, 5), 2);  // the first of them a close
    EXPECT_EQ(ticks(1, false, 5), 3);
}

// A box opened while a tick runs (a workstation's message that the tick's
// pump handles, a close that waits in the lock-down's warning) holds no later
// tick: liveness, heartbeat and write-back go on until the operator answers.
using TickBehindABox = SessionTest;

TEST_F(TickBehindABox, TheTicksAndTheWriteBackGoOnWhileABoxOpenedInATickWaits) {
    FakeRemoteRegistry reg;
    reg.machine(QStringLiteral("pc1")).connectResults = {53, 53};  // unreachable: its lock-down warns
    auto a = station(1);
    auto b = station(2);
    openPostPaidSession(*a);
    const qint32 id = openPostPaidSession(*b);
    // The operator had released the first workstation's user rights; its
    // session ran and has ended, so the timer's next tick closes it and
    // re-applies the lock-down from within the tick: the warning opens there.
    record(1)->AllowLockdown = 1;
    record(1)->UserRightsUnlocked = true;
    send(*a, msg(in::WorkstationState, {"6"}) + msg(in::WorkstationState, {"2"}));
    int ticks = 0;
    serverHooks().updateUIWorkstations = [&] { ++ticks; };
    struct {
        int openedAt = 0, ticks = 0;
        bool written = false, closed = false, beat = false, answered = false;
    } inBox;
    env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
        if (box.number != 1) return;
        // The operator is away; the other workstation's session runs and ends.
        const int before = inBox.openedAt = ticks;
        send(*b, msg(in::WorkstationState, {"6"}) + msg(in::ConnectedTime, {"0.01"}) + msg(in::UserBalance, {"2.00"}));
        inBox.written = FakeWorkstation::waitUntil(
            [&] { return value("SELECT computer_name FROM journ_sessions WHERE ID = ?", id).toString() == "pc2"; }, 3000);
        send(*b, msg(in::WorkstationState, {"2"}));
        inBox.closed = FakeWorkstation::waitUntil([&] { return !sessionEnd(id).isNull(); }, 3000);
        b->clearReceived();
        inBox.beat = b->waitForReceived(out::ServerHeartBeat, 2000);
        // A loaded machine may have run one tick so far: wait for a second
        // rather than count at an arbitrary moment.
        FakeWorkstation::waitUntil([&] { return ticks - before >= 2; }, 3000);
        inBox.ticks = ticks - before;
        inBox.answered = true;
    };
    const auto restore = qScopeGuard([&] {
        env.presenter.whileOpen = nullptr;
        server->tmrStateUpdade.stop();
    });
    server->tmrStateUpdade.setInterval(50);
    server->tmrStateUpdade.start();
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return inBox.answered; }, 10000));
    EXPECT_EQ(inBox.openedAt, 0);  // the box opened in the first tick's write-back, before its redraw
    EXPECT_TRUE(inBox.written);
    EXPECT_TRUE(inBox.closed);
    EXPECT_GE(inBox.ticks, 2);
    EXPECT_TRUE(inBox.beat);
    EXPECT_DOUBLE_EQ(value("SELECT income FROM journ_income WHERE session_id = ?", id).toDouble(), 2.0);
}

// Only a box lets a tick run inside another: a tick that comes while one
// runs without waiting in a box (pumping events through a long loop) is
// dropped, so ticks never pile up on the stack.
TEST_F(TickBehindABox, NoTickRunsInsideATickThatWaitsInNoBox) {
    int depth = 0, ticks = 0, nested = 0;
    serverHooks().updateUIWorkstations = [&] {
        ++ticks;
        if (depth > 0) ++nested;
        if (ticks != 1) return;
        ++depth;
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 300) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        --depth;
    };
    const auto restore = qScopeGuard([&] { server->tmrStateUpdade.stop(); });
    server->tmrStateUpdade.setInterval(20);
    server->tmrStateUpdade.start();
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return ticks >= 3; }, 5000));
    EXPECT_EQ(nested, 0);
}

using ScreenTick = LinkTest;

TEST_F(ScreenTick, OnlyReadyWorkstationsInFollowModeGetThePicture) {
    auto idle = connectWorkstation();
    server->tmrScreenCapture.start();
    server->tmrScreenCapture_Timer();
    EXPECT_FALSE(QFileInfo::exists(strDataFolder + QStringLiteral("/screen_cap.bmp")));

    auto ready = connectWorkstation();
    auto waiting = connectWorkstation();
    record(2)->State = 11;
    record(2)->ReadyForServerScreen = true;
    record(3)->State = 11;
    server->tmrScreenCapture_Timer();
    ASSERT_TRUE(server->tmrScreenCapture.isActive()) << env.logText().toStdString();
    const QByteArray header = QByteArray(out::FileSend) + "6" + T;
    ASSERT_TRUE(ready->waitForReceived(header));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return ready->received().endsWith(E); }));
    const QByteArray jpeg = ready->received().mid(header.size(), ready->received().size() - header.size() - E.size());
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));  // a JPEG file
    QFile file(strDataFolder + QStringLiteral("/screen_cap.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), jpeg);
    EXPECT_FALSE(record(2)->ReadyForServerScreen);
    FakeWorkstation::settle(30);
    EXPECT_TRUE(waiting->received().isEmpty());
    EXPECT_TRUE(idle->received().isEmpty());
}

class BackupTick : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        QFile backup(strDBPath + QStringLiteral(".bak1"));
        ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
        backup.write("backup bytes");
        backup.close();
        ASSERT_TRUE(backup.open(QIODevice::ReadWrite));
        ASSERT_TRUE(backup.setFileTime(QDateTime(QDate(2024, 5, 5), QTime(19, 6, 21)), QFileDevice::FileModificationTime));
        // The café's workstations pc1 to pc3, as the start-up reads them.
        lngWorkstationCount = 10;
        arrMacAddresses.clear();
        for (int n = 1; n <= 3; ++n) arrMacAddresses << cafeMac(n) << QStringLiteral("PC-%1").arg(n) << QStringLiteral("45000");
        knownworkstations::subLoadKnownWorkstations();
    }
    static double day(int month, int dayOfMonth) { return toDayNumber(QDateTime(QDate(2024, month, dayOfMonth), {})); }
    static QString cafeMac(int n) { return QStringLiteral("0C000000000%1").arg(n); }
    // A connection that names itself as computer `computer` with `mac`.
    std::unique_ptr<FakeWorkstation> named(const QString& computer, const QString& mac) {
        auto w = connectWorkstation();
        sendAndWait(*w, encode(in::ComputerName, {computer, QStringLiteral("u"), QStringLiteral("0"), mac}));
        w->clearReceived();
        return w;
    }
    std::unique_ptr<FakeWorkstation> cafes(int n) { return named(QStringLiteral("pc%1").arg(n), cafeMac(n)); }
    // A newest copy larger than what the system's buffers hold on the way.
    QByteArray largeBackup() {
        QByteArray bytes(16 * 1024 * 1024, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 13 % 251);
        QFile backup(strDBPath + QStringLiteral(".bak1"));
        EXPECT_TRUE(backup.open(QIODevice::WriteOnly | QIODevice::Truncate));
        backup.write(bytes);
        return bytes;
    }
    // The workstation's program takes nothing more it is sent.
    static void stopReading(FakeWorkstation& w) {
        QObject::disconnect(&w.socket(), &QTcpSocket::readyRead, nullptr, nullptr);
        w.socket().setReadBufferSize(1);
        w.socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    }
    // pc1 connects, takes the copy's first bytes at a tick, and leaves: the
    // `nth` copy cut.
    void pc1CutsTheCopy(int nth) {
        auto pc1 = cafes(1);
        stopReading(*pc1);
        server->tmrBackupDBToWorkstation_Timer();
        FakeWorkstation::settle(200);
        pc1->reset();
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] {
            return env.logText().count(QStringLiteral("did not take the database backup whole")) == nth;
        })) << nth;
    }
    static QString notePath() { return strDBPath + QStringLiteral("_network_backup_location.txt"); }
    static QString location() {
        return modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("DB"),
                                                   QStringLiteral("Last workstation location"), QString())
            .toString();
    }
    // The events that say a backup was sent (a workstation leaving has its own).
    QStringList sentEvents() const {
        QStringList labels;
        for (const RecordedEvent& e : events)
            if (e.type == 3) labels << e.label;
        return labels;
    }
    // Nothing says a copy was sent.
    void noneSaidSent() const {
        EXPECT_FALSE(QFileInfo::exists(notePath()));
        EXPECT_TRUE(location().isEmpty());
        EXPECT_TRUE(sentEvents().isEmpty());
    }
};

TEST_F(BackupTick, WaitsForAWorkstationThenSendsToTheOldestCopyOnce) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    server->tmrBackupDBToWorkstation.start();
    server->tmrBackupDBToWorkstation_Timer();
    EXPECT_TRUE(server->tmrBackupDBToWorkstation.isActive());

    auto a = cafes(1);
    auto b = cafes(2);
    auto c = cafes(3);
    record(1)->LastDBBackupDate = day(5, 5);
    record(2)->LastDBBackupDate = 0;
    record(3)->LastDBBackupDate = day(5, 1);
    server->tmrBackupDBToWorkstation_Timer();
    ASSERT_TRUE(b->waitForReceived(QByteArray(out::FileSend) + "8" + T + "backup bytes" + E));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_FALSE(server->tmrBackupDBToWorkstation.isActive());
    FakeWorkstation::settle(20);
    EXPECT_TRUE(a->received().isEmpty());
    EXPECT_TRUE(c->received().isEmpty());

    QFile note(strDBPath + QStringLiteral("_network_backup_location.txt"));
    EXPECT_EQ(note.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(note.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("RorizArur -Derava & Dovera - Database network backup"));
    EXPECT_EQ(lines[1], QStringLiteral("Location: \\\\pc2"));
    // The general date: the short date and the long time, no time zone.
    EXPECT_EQ(lines[2], QStringLiteral("Date and time of backup: 5/5/24 7:06:21 PM"));
    EXPECT_EQ(modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("DB"),
                                                  QStringLiteral("Last workstation location"), QString())
                  .toString(),
              QStringLiteral("\\\\pc2"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type, 3);
    EXPECT_EQ(events[0].level, 10);
    EXPECT_EQ(events[0].label, QStringLiteral("Database network backup - Location: \\\\pc2"));
}

TEST_F(BackupTick, OldestDateWinsAndTheFirstOnATie) {
    auto a = cafes(1);
    auto b = cafes(2);
    auto c = cafes(3);
    record(1)->LastDBBackupDate = day(5, 1);
    record(2)->LastDBBackupDate = day(5, 1);
    record(3)->LastDBBackupDate = day(5, 3);
    server->tmrBackupDBToWorkstation_Timer();
    EXPECT_TRUE(a->waitForReceived(QByteArray(out::FileSend) + "8"));
    FakeWorkstation::settle(20);
    EXPECT_TRUE(b->received().isEmpty());
}

// The copy sent is the newest of the backup rotation, wherever the "Backup
// Path" keeps it; a file beside the database by that name is none of it.
TEST_F(BackupTick, TheNewestCopyIsTakenFromTheBackupFolder) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    strDBBackupPath = elsewhere.path();
    const auto restore = qScopeGuard([] { strDBBackupPath.clear(); });
    QFile newest(dbfiles::backupPath(1));
    ASSERT_TRUE(newest.open(QIODevice::WriteOnly));
    newest.write("newest copy");
    newest.close();
    auto a = cafes(1);
    server->tmrBackupDBToWorkstation_Timer();
    EXPECT_TRUE(a->waitForReceived(QByteArray(out::FileSend) + "8" + T + "newest copy" + E));
}

TEST_F(BackupTick, MissingBackupStopsTheTimerWithoutSending) {
    QFile::remove(strDBPath + QStringLiteral(".bak1"));
    auto a = cafes(1);
    server->tmrBackupDBToWorkstation.start();
    server->tmrBackupDBToWorkstation_Timer();
    EXPECT_FALSE(server->tmrBackupDBToWorkstation.isActive());
    FakeWorkstation::settle(20);
    EXPECT_TRUE(a->received().isEmpty());
    EXPECT_TRUE(events.isEmpty());
}

// The backup goes only to one of the café's own workstations: a newcomer
// holding no copy (its adapter's entry a newcomer's) and a workstation that
// names no adapter get nothing, and the timer waits for one of the café's,
// which gets it though it holds a copy already. It once went to the first
// connected workstation that held no copy, a stranger's disk.
TEST_F(BackupTick, TheCopyGoesOnlyToOneOfTheCafesWorkstationsAndWaitsForOne) {
    server->tmrBackupDBToWorkstation.start();
    auto newcomer = named(QStringLiteral("visitor"), QStringLiteral("0A0000000001"));
    auto nameless = connectWorkstation();
    ASSERT_TRUE(colKnownWorkstations.item(QStringLiteral("0A0000000001")));
    ASSERT_TRUE(colKnownWorkstations.item(QStringLiteral("0A0000000001"))->Unconfirmed);
    server->tmrBackupDBToWorkstation_Timer();
    EXPECT_TRUE(server->tmrBackupDBToWorkstation.isActive());
    FakeWorkstation::settle(20);
    EXPECT_FALSE(newcomer->received().contains(out::FileSend));
    EXPECT_FALSE(nameless->received().contains(out::FileSend));
    EXPECT_TRUE(events.isEmpty());

    auto pc2 = named(QStringLiteral("pc2"), QStringLiteral("0c:00:00:00:00:02"));
    record(3)->LastDBBackupDate = day(5, 1);  // pc2 holds a copy, the others none
    server->tmrBackupDBToWorkstation_Timer();
    ASSERT_TRUE(pc2->waitForReceived(QByteArray(out::FileSend) + "8" + T + "backup bytes" + E));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_FALSE(server->tmrBackupDBToWorkstation.isActive());
    FakeWorkstation::settle(20);
    EXPECT_FALSE(newcomer->received().contains(out::FileSend));
    EXPECT_FALSE(nameless->received().contains(out::FileSend));
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].label.endsWith(QStringLiteral("\\\\pc2"))) << events[0].label.toStdString();
}

// The copy is said sent (the note, "Last workstation location", the event)
// only once its connection has taken it whole. A café's workstation that
// leaves while the copy is on its way has none: nothing says it has, a line
// says it did not go, and the next tick sends it to the café's next
// workstation, which gets the whole copy; while one copy is on its way no
// second one goes. It was once said sent to the workstation that left
// part-way, and the timer stopped for the run.
TEST_F(BackupTick, TheCopyIsSaidSentOnlyOnceItsWorkstationTookItWhole) {
    const QByteArray bytes = largeBackup();
    server->tmrBackupDBToWorkstation.start();

    // pc1 takes the first bytes, then nothing more, and leaves.
    auto pc1 = cafes(1);
    stopReading(*pc1);
    server->tmrBackupDBToWorkstation_Timer();
    FakeWorkstation::settle(200);
    noneSaidSent();
    EXPECT_TRUE(server->tmrBackupDBToWorkstation.isActive());

    // One copy at a time: pc2, holding none, gets nothing while pc1's goes.
    auto pc2 = cafes(2);
    server->tmrBackupDBToWorkstation_Timer();
    FakeWorkstation::settle(100);
    EXPECT_FALSE(pc2->received().contains(out::FileSend));

    pc1->reset();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    FakeWorkstation::settle(50);
    noneSaidSent();
    EXPECT_TRUE(server->tmrBackupDBToWorkstation.isActive());
    EXPECT_TRUE(env.logText().contains(QStringLiteral("did not take the database backup whole")));

    server->tmrBackupDBToWorkstation_Timer();
    ASSERT_TRUE(pc2->waitForReceived(QByteArray(out::FileSend) + "8" + T + bytes + E, 20000));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return !sentEvents().isEmpty(); }));
    EXPECT_FALSE(server->tmrBackupDBToWorkstation.isActive());
    EXPECT_EQ(location(), QStringLiteral("\\\\pc2"));
    EXPECT_EQ(sentEvents(), QStringList{QStringLiteral("Database network backup - Location: \\\\pc2")});
    QFile note(notePath());
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(note.readAll()).contains(QStringLiteral("\\\\pc2")));
}

// A café's workstation that cut the copy is sent it again only when none of
// the café's that has not is connected, and a few times a run at most: one
// that leaves part-way every time (a peer naming a café's adapter, or bad
// luck) once had the whole database read and sent to it every minute, and
// kept it from the café's others, the first holding no copy.
TEST_F(BackupTick, AWorkstationThatCutTheCopyGoesBehindTheCafesOthers) {
    const QByteArray bytes = largeBackup();
    server->tmrBackupDBToWorkstation.start();
    pc1CutsTheCopy(1);
    // pc1 back, holding no copy still; pc3 holds one.
    auto pc1 = cafes(1);
    auto pc3 = cafes(3);
    for (const auto& e : colWorkstations)
        if (e.item->ComputerName == QStringLiteral("pc3")) e.item->LastDBBackupDate = day(5, 1);
    server->tmrBackupDBToWorkstation_Timer();
    ASSERT_TRUE(pc3->waitForReceived(QByteArray(out::FileSend) + "8" + T + bytes + E, 20000));
    EXPECT_FALSE(pc1->received().contains(out::FileSend));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return !sentEvents().isEmpty(); }));
    EXPECT_EQ(location(), QStringLiteral("\\\\pc3"));
}

TEST_F(BackupTick, AWorkstationThatCutsTheCopyEveryTimeIsSentItThreeTimesARun) {
    largeBackup();
    server->tmrBackupDBToWorkstation.start();
    for (int i = 1; i <= 3; ++i) pc1CutsTheCopy(i);
    auto pc1 = cafes(1);
    server->tmrBackupDBToWorkstation_Timer();
    FakeWorkstation::settle(100);
    EXPECT_FALSE(pc1->received().contains(out::FileSend));
    EXPECT_TRUE(server->tmrBackupDBToWorkstation.isActive());  // another of the café's may come
    noneSaidSent();
    // Another of the café's gets it.
    auto pc2 = cafes(2);
    server->tmrBackupDBToWorkstation_Timer();
    ASSERT_TRUE(pc2->waitForReceived(QByteArray(out::FileSend) + "8" + T));
}

// The database closed (a restore, the shutdown) while the copy was on its
// way: the note and the value say where it went, and the closed journal is
// asked for no event (it refused it, and the operator got a failure box).
TEST_F(BackupTick, ACopyTakenWholeAfterTheDatabaseClosedIsSaidWithoutTheJournal) {
    serverHooks().addEvent = &modFunctionsDB::subDBAddEvent;
    intEventLevel = 10;  // the journal takes the event
    auto pc1 = cafes(1);
    server->tmrBackupDBToWorkstation_Timer();
    db->close();  // as the shutdown closes it
    blnDBOpen = false;
    ASSERT_TRUE(pc1->waitForReceived(QByteArray(out::FileSend) + "8" + T + "backup bytes" + E));
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return location() == QStringLiteral("\\\\pc1"); }));
    EXPECT_TRUE(QFileInfo::exists(notePath()));
    flushBoxes();
    EXPECT_EQ(env.presenter.count(44), 0);
    EXPECT_FALSE(env.logText().contains(QStringLiteral("tmrBackupDBToWorkstation_TimerError")));
}

// A program that ends while the copy is on its way says nothing of it.
TEST_F(BackupTick, AStopWhileTheCopyIsOnItsWaySaysItSentNowhere) {
    largeBackup();
    auto pc1 = cafes(1);
    stopReading(*pc1);
    server->tmrBackupDBToWorkstation_Timer();
    FakeWorkstation::settle(100);
    server->subStopServer();
    server.reset();
    colWorkstations.clear();
    FakeWorkstation::settle(50);
    noneSaidSent();
}
