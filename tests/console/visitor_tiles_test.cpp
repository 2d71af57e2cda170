// Every connected workstation on a tile, whatever the café's list holds: a
// computer without a place of its own borrows one while it is connected and
// is served there (chosen, ended, paid); the administrator makes it one of
// the café's, in the place of the workstation that is off he chooses, or
// removes a workstation that is off from the list; and the post-paid
// sessions no tile settles any more are paid from their own window.
#include "console_fixture.h"

#include "console/frm_unpaid_sessions.h"
#include "console/frm_wksn_place.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/user.h"
#include "database/db_main.h"
#include "server/known_workstations.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
using namespace protocol;

struct VisitorTiles : ConsoleTest {
    // The café's PC-1 to PC-n as stored, switched off: PC-1 last connected
    // n days ago, each next one a day later; as many places.
    void cafe(int n) {
        arrMacAddresses.clear();
        for (int i = 1; i <= n; ++i)
            arrMacAddresses << defaultMac(i) << QStringLiteral("PC-%1").arg(i)
                            << QString::number(appclock::nowDay() - (n + 1 - i), 'f', 6);
        places(n);
        ASSERT_EQ(colKnownWorkstations.count(), n);
    }
    bool cafeKept(int n) const {
        for (int i = 1; i <= n; ++i)
            if (!colKnownWorkstations.item(defaultMac(i))) return false;
        return true;
    }
    // The tile whose caption is `name`, 0 when none.
    int tileNamed(const QString& name) const {
        for (int i : console->ucWorkstations.indexes())
            if (tile(i)->Caption() == name) return i;
        return 0;
    }
    void administrator() { objCurrentUser.login = conConstRecord.genAdminLogon; }
    static QVariant incomeOf(qint32 session, const char* column) {
        return dbMain.scalar(QStringLiteral("SELECT %1 FROM journ_income WHERE session_id = ?").arg(QLatin1String(column)),
                             session);
    }
    // A post-paid session on `w` that ends owing `amount` after ten minutes.
    qint32 postPaidOwing(FakeWorkstation& w, const char* amount) {
        const qint32 id = openPostPaidSession(w);
        appclock::advance(10 * 60000);
        send(w, msg(in::WorkstationState, {"6"}) + msg(in::ConnectedTime, {modGlobalFunctions::funDblToStr(10.0 / 1440)}) +
                    msg(in::UserBalance, {QLatin1String(amount)}));
        server->tmrStateUpdade_Timer();
        send(w, msg(in::WorkstationState, {"4"}));
        server->tmrStateUpdade_Timer();
        return id;
    }
    void SetUp() override {
        ConsoleTest::SetUp();
        dbMain.run(QStringLiteral("INSERT INTO recharges (caption, time, price, type_postpaid_ss, usage_order) "
                                  "VALUES ('1 h', ?, 30, -1, 1)"),
                   1.0 / 24);
    }
};
}  // namespace

// A new computer in a list full of the café's workstations, all off, has a
// tile while it is connected: that of the café's workstation last seen
// longest ago (PC-1), which stays in the list, and its tile, once the new
// one has gone. The tile says it has no place of its own, with its adapter
// and address; its start-session item names it; it is chosen, and its
// post-paid session is paid, from its tile. It had no tile at all: nothing
// of it could be chosen, ended or paid at the counter.
TEST_F(VisitorTiles, ANewComputerInAListFullOfTheCafesHasATileAndItsPostPaidSessionIsPaid) {
    cafe(3);
    auto w = station(7);
    report(*w, 2);
    tick();
    ASSERT_EQ(tileNamed(QStringLiteral("PC-7")), 1);
    EXPECT_TRUE(cafeKept(3));
    EXPECT_EQ(tile(1)->State(), 2);
    EXPECT_TRUE(tile(1)->Notice().contains(defaultMac(7))) << tile(1)->Notice().toStdString();
    EXPECT_TRUE(tile(1)->Notice().contains(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(startItems[1]->text(), QStringLiteral("On PC-7"));
    EXPECT_TRUE(startItems[1]->isEnabled());
    const auto notice = colStatusBarMessages.item(tile(1)->ConnectionIndex());
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->Text.startsWith(QStringLiteral("PC-7 - "))) << notice->Text.toStdString();

    console->ucWorkstations_Click(1);
    EXPECT_EQ(objSelectedWorkstation, recordOf(*w));
    const qint32 id = postPaidOwing(*w, "3.88");
    tick();
    ASSERT_TRUE(page.cmdWksnButtons[1]->isVisible());
    console->cmdWksnButtons_Click(1);
    EXPECT_TRUE(incomeOf(id, "paid").toBool());
    EXPECT_FLOAT_EQ(incomeOf(id, "income").toFloat(), 3.88f);

    w->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; }));
    tick();
    EXPECT_EQ(tile(1)->Caption(), QStringLiteral("PC-1"));
    EXPECT_EQ(tile(1)->State(), 0);
    EXPECT_EQ(tile(1)->Notice(), QString());
}

// The administrator makes a workstation without a place of its own one of
// the café's: asked which of the café's workstations that are off it
// replaces, the one last seen longest ago proposed; the one he chooses goes
// (PC-2 here), the others stay, and the tile chosen is the one that now shows
// the workstation, in the café's name order. Cancelled, nothing changes. An
// operator who is not the administrator is not offered the command.
TEST_F(VisitorTiles, TheAdministratorMakesItOneOfTheCafesInThePlaceHeChooses) {
    cafe(3);
    auto w = station(7);
    tick();
    console->ucWorkstations_Click(1);
    tick();
    EXPECT_FALSE(page.mnuWksnMakeCafes->isVisible());
    administrator();
    tick();
    ASSERT_TRUE(page.mnuWksnMakeCafes->isVisible());
    ASSERT_TRUE(page.mnuWksnMakeCafes->isEnabled());
    EXPECT_FALSE(page.mnuWksnRemoveKnown->isEnabled());

    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "PC-2 chosen");
        QStringList offered;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<frmWksnPlace*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            for (int i = 0; i < d->lstEntries->count(); ++i) offered << d->lstEntries->item(i)->text().section(u' ', 0, 0);
            EXPECT_EQ(d->lstEntries->currentRow(), 0);
            if (cancel) {
                d->cmdCancel->click();
                return;
            }
            d->lstEntries->setCurrentRow(1);
            d->cmdOK->click();
        });
        page.mnuWksnMakeCafes->trigger();
        EXPECT_EQ(offered, (QStringList{QStringLiteral("PC-1"), QStringLiteral("PC-2"), QStringLiteral("PC-3")}));
        if (cancel) {
            EXPECT_FALSE(colKnownWorkstations.item(defaultMac(7)));
            EXPECT_TRUE(cafeKept(3));
        }
    }
    ASSERT_TRUE(colKnownWorkstations.item(defaultMac(7)));
    EXPECT_FALSE(colKnownWorkstations.item(defaultMac(7))->Unconfirmed);
    EXPECT_FALSE(colKnownWorkstations.item(defaultMac(2)));
    EXPECT_TRUE(colKnownWorkstations.item(defaultMac(1)) && colKnownWorkstations.item(defaultMac(3)));
    EXPECT_TRUE(knownworkstations::storedText().contains(defaultMac(7)));
    // PC-1, PC-3, PC-7: the workstation on tile 3, chosen, without a notice.
    EXPECT_EQ(tileNamed(QStringLiteral("PC-7")), 3);
    EXPECT_TRUE(tile(3)->Active());
    EXPECT_EQ(objSelectedWorkstation, recordOf(*w));
    EXPECT_EQ(tile(3)->Notice(), QString());
    EXPECT_FALSE(page.mnuWksnMakeCafes->isEnabled());
}

// A newcomer's own entry (a place beyond the café's) is made the café's at
// once, without a question: no workstation of the café's gives its place.
TEST_F(VisitorTiles, ANewcomersEntryIsMadeTheCafesWithoutAQuestion) {
    cafe(2);
    places(3);
    auto w = station(7);
    ASSERT_TRUE(colKnownWorkstations.item(defaultMac(7)));
    ASSERT_TRUE(colKnownWorkstations.item(defaultMac(7))->Unconfirmed);
    administrator();
    tick();
    console->ucWorkstations_Click(tileNamed(QStringLiteral("PC-7")));
    tick();
    ASSERT_TRUE(page.mnuWksnMakeCafes->isEnabled());
    page.mnuWksnMakeCafes->trigger();
    EXPECT_FALSE(colKnownWorkstations.item(defaultMac(7))->Unconfirmed);
    EXPECT_TRUE(cafeKept(2));
    EXPECT_EQ(env.presenter.boxes.size(), 0);
}

// The administrator removes a workstation that is off from the list from its
// tile, asked first (No the default): Yes removes it, its tile shows the next
// workstation; No keeps it. A connected workstation's tile does not offer it.
TEST_F(VisitorTiles, AWorkstationThatIsOffIsRemovedFromItsTileOnceConfirmed) {
    cafe(3);
    administrator();
    auto on = station(3);
    tick();
    console->ucWorkstations_Click(3);
    tick();
    EXPECT_FALSE(page.mnuWksnRemoveKnown->isEnabled());
    console->ucWorkstations_Click(2);
    tick();
    ASSERT_TRUE(page.mnuWksnRemoveKnown->isEnabled());
    ASSERT_TRUE(page.mnuWksnRemoveKnownDD->isVisible());

    env.presenter.answer(modMessageManager::kNo);
    page.mnuWksnRemoveKnown->trigger();
    ASSERT_EQ(env.presenter.count(11177), 1);
    EXPECT_EQ(env.presenter.last()->defaultButton, 2);
    EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("PC-2")));
    EXPECT_TRUE(cafeKept(3));

    env.presenter.answer(modMessageManager::kYes);
    page.mnuWksnRemoveKnown->trigger();
    EXPECT_FALSE(colKnownWorkstations.item(defaultMac(2)));
    EXPECT_FALSE(knownworkstations::storedText().contains(defaultMac(2)));
    EXPECT_EQ(tile(2)->Caption(), QStringLiteral("PC-3"));
    EXPECT_EQ(tile(3)->Caption(), QString());
    EXPECT_TRUE(tile(2)->Active());
}

// A post-paid session that ended owing, whose computer went on to another
// session, is no longer its tile's to pay: the window of unpaid post-paid
// sessions lists it (not the session running), and pays it, writing what the
// tile's payment writes and sending nothing to the workstation, which plays
// on. A session of the grace time may have its charge cancelled there, one
// beyond it not. Once settled it leaves the list.
TEST_F(VisitorTiles, APostPaidSessionWhoseComputerWentOnIsPaidFromTheUnpaidSessions) {
    places(2);
    auto w = station(1);
    const qint32 first = postPaidOwing(*w, "0.14");
    const qint32 second = openPostPaidSession(*w);
    appclock::advance(5 * 60000);
    send(*w, msg(in::WorkstationState, {"6"}) + msg(in::UserBalance, {"1.00"}));
    server->tmrStateUpdade_Timer();
    ASSERT_FLOAT_EQ(incomeOf(second, "income").toFloat(), 1.0f);
    ASSERT_NE(recordOf(*w)->StickySessionID, first);
    w->clearReceived();

    dblPostPaidGraceTime = 5.0 / 1440;
    QStringList listed;
    bool cancellable = true;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmUnpaidSessions*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        for (int i = 0; i < d->lstSessions->topLevelItemCount(); ++i)
            listed << d->lstSessions->topLevelItem(i)->text(0) + u'/' + d->lstSessions->topLevelItem(i)->text(4);
        cancellable = d->cmdCancelCharge->isEnabled();
        d->cmdPay->click();
        EXPECT_EQ(d->lstSessions->topLevelItemCount(), 0);
        EXPECT_TRUE(d->lblNone->isVisibleTo(d));
        d->cmdClose->click();
    });
    page.mnuWksnUnpaid->trigger();
    const QString amount = modGlobalFunctions::funFormatAmount(0.14f, strMonetaryFormat, conConstRecord, strMonetarySymbol);
    EXPECT_EQ(listed, QStringList{QStringLiteral("PC-1/") + amount});
    EXPECT_FALSE(cancellable);
    EXPECT_TRUE(incomeOf(first, "paid").toBool());
    EXPECT_EQ(incomeOf(first, "Label").toString(), res(10201));
    EXPECT_FALSE(incomeOf(second, "paid").toBool());
    EXPECT_EQ(recordOf(*w)->SessionID, second);
    FakeWorkstation::settle(40);
    EXPECT_TRUE(tags(*w).isEmpty());
}
