// Save with workstations connected: the listener is set up again, every
// workstation receives the new configuration and stays connected, the new
// number of places limits later connections, and a changed lock-down asks
// whether to restart the workstations.
#include "options_fixture.h"

#include "core/clock.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/up_down.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "database/rates_in_force.h"
#include "server/protocol.h"
#include "server/workstation_server.h"
#include "support/fake_workstation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <functional>
#include <algorithm>

namespace {
QByteArray message(const char* tag, const QByteArray& payload) { return QByteArray(tag) + payload + protocol::kEndTag; }

class SaveLinkTest : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        intCnxTestActive = 0;
        server = std::make_unique<WorkstationServer>();
        WorkstationServer::Endpoints ends;
        ends.bindAddress = QHostAddress(QHostAddress::LocalHost);
        ends.tcpPort = 0;
        ends.discoveryPort = 0;
        server->setEndpoints(ends);
        server->subInitServer();
        ASSERT_TRUE(server->isListening());
    }
    void TearDown() override {
        workstations.clear();
        server.reset();
        FakeWorkstation::settle(5);
        OptionsTest::TearDown();
    }
    // Connects, waits for the whole configuration push and names the
    // workstation (a place is kept for a workstation that has named itself).
    FakeWorkstation* connect() {
        auto w = std::make_unique<FakeWorkstation>(server->listeningPort());
        EXPECT_TRUE(w->connectToServer());
        EXPECT_TRUE(w->waitForReceived(protocol::out::KorvexConstants));
        const QString name = QStringLiteral("PC-%1").arg(workstations.size() + 1);
        w->send(protocol::in::WorkstationName, {name});
        EXPECT_TRUE(FakeWorkstation::waitUntil([&] {
            return std::any_of(colWorkstations.begin(), colWorkstations.end(),
                               [&](const auto& e) { return e.item->WorkstationName == name; });
        }));
        FakeWorkstation::settle(20);
        w->clearReceived();
        workstations.push_back(std::move(w));
        return workstations.back().get();
    }

    std::unique_ptr<WorkstationServer> server;
    std::vector<std::unique_ptr<FakeWorkstation>> workstations;
};
}  // namespace

TEST_F(SaveLinkTest, EveryConnectedWorkstationGetsTheNewSettingsAndStaysConnected) {
    for (int i = 0; i < 3; ++i) connect();
    ASSERT_EQ(colWorkstations.count(), 3);
    auto dialog = openDialog();
    dialog->cmbWksnDefaultMode->setCurrentIndex(dialog->cmbWksnDefaultMode->findData(0));
    dialog->chkEnablePause->setChecked(true);
    dialog->udNberWorkstations->setValue(3);
    dialog->cmdSave->click();
    ASSERT_FALSE(dialog->isVisible());
    for (auto& w : workstations) {
        EXPECT_TRUE(w->waitForReceived(message(protocol::out::WksnDefaultMode, "0")));
        EXPECT_TRUE(w->waitForReceived(protocol::out::KorvexConstants));
        EXPECT_TRUE(w->isConnected());
    }
    FakeWorkstation::settle(100);
    EXPECT_EQ(colWorkstations.count(), 3);
    // Three places: a fourth workstation is held beyond them, unanswered,
    // on the listener Save set up again.
    FakeWorkstation fourth(server->listeningPort());
    fourth.socket().connectToHost(QHostAddress::LocalHost, server->listeningPort());
    FakeWorkstation::settle(300);
    EXPECT_TRUE(server->holdsBeyondPlaces(fourth.socket().localPort()));
    EXPECT_TRUE(fourth.received().isEmpty());
    EXPECT_EQ(colWorkstations.count(), 3);
    fourth.socket().abort();
    FakeWorkstation::waitUntil([&] { return server->heldBeyondPlaces() == 0; });
    lngWorkstationCount = 4;
    connect();
    EXPECT_EQ(colWorkstations.count(), 4);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(SaveLinkTest, AWorkstationThatLeavesDuringThePushesIsPassedOver) {
    FakeWorkstation* first = connect();
    connect();
    // The first push lets events run: the second workstation is gone by then.
    auto* second = workstations[1].get();
    auto dialog = openDialog();
    second->close();
    dialog->cmdSave->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(first->waitForReceived(protocol::out::KorvexConstants));
    FakeWorkstation::settle(100);
    EXPECT_EQ(colWorkstations.count(), 1);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(SaveLinkTest, AChangedLockDownAsksToRestartTheWorkstations) {
    auto dialog = openDialog();
    dialog->chkWksnLock[1]->toggle();
    dialog->cmdSave->click();
    // Nobody connected: nothing to ask.
    EXPECT_TRUE(env.presenter.boxes.isEmpty());

    connect();
    dialog = openDialog();
    dialog->chkWksnLockdown->toggle();
    env.presenter.answer(modMessageManager::kYes);
    dialog->cmdSave->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{57});
    EXPECT_TRUE(calls.contains(QStringLiteral("showWksnShutdownAllRestart")));
}

// Lock-down choices changed by the keyboard and put back to what is stored
// change no workstation: Save asks nothing (it asked to restart every
// workstation after a box was ticked and unticked); one that differs asks.
TEST_F(SaveLinkTest, LockDownChoicesPutBackAskNothing) {
    intModifyLockdown = 1;
    intLockNoFileSystemAccess = 1;
    intLockNoFileSystemAccessType = 0;
    connect();
    const auto space = [](QWidget* box) { QTest::keyClick(box, Qt::Key_Space); };
    struct Case {
        const char* edit;
        std::function<void(frmOptions&)> keys;
        bool asks;
    };
    const Case cases[] = {
        {"the switch off and on", [&](frmOptions& d) { space(d.chkWksnLockdown), space(d.chkWksnLockdown); }, false},
        {"a choice ticked and unticked", [&](frmOptions& d) { space(d.chkWksnLock[2]), space(d.chkWksnLock[2]); }, false},
        {"the drives chosen and put back",
         [](frmOptions& d) {
             QTest::keyClick(d.cmbWksnLockDrives, Qt::Key_Down);
             QTest::keyClick(d.cmbWksnLockDrives, Qt::Key_Up);
         },
         false},
        {"a choice ticked", [&](frmOptions& d) { space(d.chkWksnLock[2]); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        auto dialog = openDialog();
        c.keys(*dialog);
        ASSERT_TRUE(dialog->blnLockdownChanged);
        dialog->cmdSave->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(env.presenter.numbers(), c.asks ? QList<qint32>{57} : QList<qint32>{});
        env.presenter.boxes.clear();
    }
}

TEST_F(SaveLinkTest, WithTheDatabaseClosedNoWorkstationIsPushed) {
    FakeWorkstation* w = connect();
    blnDBOpen = false;
    auto dialog = openDialog();
    dialog->cmdSave->click();
    EXPECT_FALSE(dialog->isVisible());
    FakeWorkstation::settle(200);
    EXPECT_EQ(w->count(protocol::out::KorvexConstants), 0);
    EXPECT_TRUE(calls.contains(QStringLiteral("localizeAllWindows")));
    blnDBOpen = true;
}

// The Save sends every workstation connected the ratios: those they replace
// go out of force then, so that what a session may book from the Save on is
// bounded by the new ones (a lowered ratio would otherwise bound it at the
// old one until the next restart).
TEST_F(SaveLinkTest, TheSaveTakesTheRatiosItReplacesOutOfForce) {
    const auto clock = qScopeGuard([] {
        appclock::reset();
        intRatioDisconnected = 100;
    });
    appclock::setNow(fromDayNumber(46000.5));
    connect();
    intRatioDisconnected = 200;
    ratesinforce::sentToAll(appclock::nowDay());
    appclock::advance(60000);
    ASSERT_DOUBLE_EQ(ratesinforce::fastestSince(appclock::nowDay()), 2.0);
    auto dialog = openDialog();
    dialog->txtDisconConRatio->setText(QStringLiteral("100"));
    dialog->cmdSave->click();
    ASSERT_FALSE(dialog->isVisible());
    EXPECT_EQ(intRatioDisconnected, 100);
    appclock::advance(1000);
    EXPECT_DOUBLE_EQ(ratesinforce::fastestSince(appclock::nowDay()), 1.0);
}
