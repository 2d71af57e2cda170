// The data folder on a disk that fills up while workstations are served. A
// session request that cannot be stored is refused with its refusal answer
// (never accepted, never left unanswered, the workstation not disabled); the
// half-second write-back keeps what it could not write until there is room;
// and the operator sees one box saying the disk is full, not an error box
// per failing step. The test mounts a small tmpfs of its own and skips where
// it cannot.
#include "support/session_fixture.h"
#include "support/full_disk_box.h"
#include "support/small_disk.h"

#include "core/clock.h"
#include "core/disk_full.h"
#include "core/logger.h"
#include "core/registry_settings.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/db_open.h"
#include "platform/registry_store.h"
#include "server/known_workstations.h"

#include <QFile>


using namespace protocol;
using FullDisk = SessionTest;

TEST_F(FullDisk, ARequestIsRefusedTheWriteBackWaitsAndOneBoxSaysTheDiskIsFull) {
    // The data folder (database, settings, log) on the small disk.
    SmallDisk disk(env.dataFolder());
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    const FullDiskBox box;
    db->close();
    platform::RegistryStore::resetAll();
    ASSERT_TRUE(db->open());
    addCard({100001});
    addCard({100002});
    addMember({QStringLiteral("ann")});
    appclock::setNow(fromDayNumber(46000.5));
    auto running = station(1);
    const qint32 session = openCardSession(*running, 100001);

    disk.fill();
    send(*running, msg(in::WorkstationState, {"6"}));
    appclock::advance(qint64(std::llround((1.0 / 24 - 0.04) * 86400000)));  // it played down to 0.04
    send(*running, msg(in::ConnectedTime, {modGlobalFunctions::funDblToStr(120.0 / 86400)}) +
                       msg(in::RemainingTime, {modGlobalFunctions::funDblToStr(0.04)}));
    server->tmrStateUpdade_Timer();
    const QString connected = QStringLiteral("SELECT time_connected FROM journ_sessions WHERE ID = ?");
    EXPECT_NE(value(connected, session).toDouble(), 120.0 / 86400);  // not written: no room
    // A workstation that connects meanwhile (its admission cannot be stored
    // in the known-workstation list) and asks for each kind of session.
    auto late = station(2);
    struct Request {
        const char* type;
        const char* password;
        const char* account;
    };
    for (const Request& r : {Request{"2", "", "100002"}, Request{"4", "pw", "ann"}, Request{"1", "", ""}}) {
        SCOPED_TRACE(r.type);
        request(*late, QLatin1String(r.type), QLatin1String(r.password), QLatin1String(r.account));
        EXPECT_EQ(late->count(refusal(10)), 1) << late->received().constData();
        EXPECT_EQ(late->count(out::SessionOK), 0);
        EXPECT_EQ(late->count(out::SessionID), 0);
        EXPECT_FALSE(record(2)->AuthenticationInProgress);
        EXPECT_LE(record(2)->SessionID, 0);
    }
    server->tmrStateUpdade_Timer();
    flushBoxes();
    EXPECT_EQ(late->count(out::DisableWksn), 0);
    EXPECT_EQ(env.presenter.count(44), 0);
    ASSERT_EQ(env.presenter.boxes.size(), 1);
    EXPECT_TRUE(env.presenter.last()->text.contains(disk.folder())) << env.presenter.last()->text.toStdString();
    EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("เต็ม")));
    EXPECT_TRUE(late->isConnected());

    // Room again: what the workstation reported meanwhile is stored, and the
    // next request is served.
    disk.makeRoom();
    diskfull::checkRoom();
    server->tmrStateUpdade_Timer();
    EXPECT_DOUBLE_EQ(value(connected, session).toDouble(), 120.0 / 86400);
    EXPECT_NEAR(cardCredit(100001), 0.04, 1e-12);
    request(*late, QStringLiteral("2"), QString(), QStringLiteral("100002"));
    EXPECT_EQ(late->count(out::SessionOK), 1);
    EXPECT_GT(record(2)->SessionID, 0);

    // Full once more: the box comes again, once a write needs room (the
    // database's journal may still hold room from the writes before).
    disk.fill();
    for (int s = 180; s < 240 && env.presenter.boxes.size() < 2; ++s) {
        send(*running, msg(in::ConnectedTime, {modGlobalFunctions::funDblToStr(s / 86400.0)}));
        server->tmrStateUpdade_Timer();
        flushBoxes();
    }
    EXPECT_EQ(env.presenter.boxes.size(), 2);
    EXPECT_EQ(env.presenter.count(44), 0);
}

// A held-back save of the known-workstation list that the full disk
// refuses is tried again every half second: once there is room, the list
// reaches the disk without any further report. One log line tells of the
// run of failures, and the full disk's box tells the operator. A shutdown
// meanwhile, whose save fails too, says so in a line of its own: the list
// is lost with the program.
TEST_F(FullDisk, AHeldBackSaveThatFailsIsTriedAgainUntilItIsWritten) {
    SmallDisk disk(env.dataFolder());
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    strLogFilePath = env.root() + QStringLiteral("/off-the-disk.log");  // the log is not on the full disk
    const FullDiskBox box;
    platform::RegistryStore::resetAll();
    const auto onDisk = [&] {
        QFile f(env.machineHive());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    modFunctions::subUpdateWksnList(QStringLiteral("0200000000AA"), QStringLiteral("first"), 45000, true, true);
    regsettings::flush();
    ASSERT_TRUE(onDisk().contains(QStringLiteral("first")));

    disk.fill();
    modFunctions::subUpdateWksnList(QStringLiteral("0200000000BB"), QStringLiteral("second"), 45001, true, true);
    FakeWorkstation::settle(3 * regsettings::kSoonMs);  // tried three times
    EXPECT_FALSE(onDisk().contains(QStringLiteral("second")));
    EXPECT_EQ(env.logText().count(QStringLiteral("regsettings.flushError")), 1);
    flushBoxes();
    EXPECT_EQ(env.presenter.boxes.size(), 1);
    regsettings::flush();  // as the shutdown does
    EXPECT_EQ(env.logText().count(QStringLiteral("regsettings.flushError")), 2);

    disk.makeRoom();
    EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return onDisk().contains(QStringLiteral("second")); },
                                           4 * regsettings::kSoonMs));
    FakeWorkstation::settle(2 * regsettings::kSoonMs);
    EXPECT_EQ(env.logText().count(QStringLiteral("regsettings.flushError")), 2);
}
