// The members tab: the panel, enabling and disabling, the dialogs on the
// live or the refreshed record, sessions on the first available workstation,
// deleting, finding, the drop-downs and the purge.
#include "catalogue_fixture.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "catalogue/list_support.h"
#include "core/settings.h"
#include "core/tab_order.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "dialogs/dialog_openers.h"
#include "server/catalogue_lists.h"
#include "server/protocol.h"
#include "server/recharge_selection.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace catalogue;

namespace {
// Puts a running member session on the station's record: session 78 of type 4 in the given state,
// with the login set and the client active. The default state 6 is the one the enable and delete
// tests close; the panel test passes 8.
void runMember(Station& s, const QString& login, qint16 state = 6) {
    s.record->SessionID = 78;
    s.record->SessionType = 4;
    s.record->State = state;
    s.record->CurrentClient->login = login;
    s.record->CurrentClient->Active = true;
}
}  // namespace

class MembersTab : public CatalogueTest {
protected:
    // Adds all the members before one subFillClients(false), so the list is read once with every
    // row present. The tests then choose members by their place in this list, counting from 1.
    void fill(std::initializer_list<Member> members) {
        for (const Member& m : members) addMember(m);
        modFunctions::subFillClients(false);
    }
};

TEST_F(MembersTab, ThePanelShowsTheSelectedMember) {
    QStringList lines;
    for (int i = 1; i <= 14; ++i) lines << QStringLiteral("line %1").arg(i);
    fill({{"ann", 2.5 / 24, true, 50000.0, false, "Ann Smith", lines.join(QStringLiteral("\r\n"))}, {"bob", 0, false}});
    Station pc(QStringLiteral("PC-4"), 8);
    // With ann's session in state 8 on PC-4, the status label names that workstation, button 4
    // shows and button 3 is hidden.
    runMember(pc, QStringLiteral("ann"), 8);
    selectMember(1);
    EXPECT_EQ(ui().lblCliSel[0]->text(), QStringLiteral("ป้อนเลขสมาชิก: ann"));
    EXPECT_EQ(ui().lblCliSel[1]->text(), QStringLiteral(" 2h 30min"));
    EXPECT_EQ(ui().lblCliSel[3]->text(), longDateTime(50000));
    EXPECT_EQ(ui().lblCliSel[6]->text(), QStringLiteral(" Ann Smith"));
    EXPECT_TRUE(ui().lblCliSel[7]->text().endsWith(QStringLiteral("line 12 ...")));
    EXPECT_EQ(ui().lblCliSel[4]->text(), QStringLiteral("ใช้งานได้ - Session running on PC-4"));
    EXPECT_FALSE(ui().cmdCliButtons[4]->isHidden());
    EXPECT_TRUE(ui().cmdCliButtons[3]->isHidden());

    // bob was added with the active field false, so the panel switches to the disabled look:
    // status text, image and menu state.
    selectMember(2);
    EXPECT_EQ(ui().lblCliSel[4]->text(), QStringLiteral("ห้ามใช้งาน"));
    EXPECT_TRUE(ui().mnuCli[3]->isEnabled());
    EXPECT_FALSE(ui().mnuCliDD[4]->isVisible());
    EXPECT_FALSE(ui().imgCliDisabled->isHidden());
    // Without expiry the panel keeps the set-up's text for the expiry date.
    intCliEnableExpiry = 0;
    // Runs the set-up again so the expiry flag just cleared is read before ann is selected again.
    modFunctions::subInitClients();
    selectMember(1);
    EXPECT_EQ(ui().lblCliSel[3]->text(), QStringLiteral("ไม่ใช้งาน"));
}

TEST_F(MembersTab, EnableAndDisableWriteOnlyTheStateAndOfferToCloseTheSession) {
    fill({{"ann"}, {"bob"}});
    Station pc(QStringLiteral("PC-1"), 6);
    runMember(pc, QStringLiteral("ann"));
    // The member editor changed the row since the list was read.
    dbMain.run(QStringLiteral("UPDATE clients SET full_name = 'Ann S', time_credit = 5 WHERE login = 'ann'"));
    selectMember(1);
    // Two answers are queued, one for each question the click raises: the disable question naming
    // ann, then the offer to close her running session.
    env.presenter.answer(modMessageManager::kYes);
    env.presenter.answer(modMessageManager::kYes);
    ui().cmdCliButtons[4]->click();
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{75, 31}));
    EXPECT_TRUE(env.presenter.boxes[0].text.contains(QStringLiteral("ann")));
    EXPECT_EQ(value("SELECT active FROM clients WHERE login = 'ann'").toInt(), 0);
    EXPECT_EQ(value("SELECT full_name FROM clients WHERE login = 'ann'").toString(), QStringLiteral("Ann S"));
    EXPECT_EQ(value("SELECT time_credit FROM clients WHERE login = 'ann'").toDouble(), 5.0);
    // The second Yes is what sends SessionClose to PC-1.
    EXPECT_EQ(pc.take(), protocol::encode(protocol::out::SessionClose));
    EXPECT_EQ(ui().lblCliSel[4]->text(), QStringLiteral("ห้ามใช้งาน"));

    // No to the enable question leaves `active` at 0.
    env.presenter.answer(modMessageManager::kNo);
    ui().cmdCliButtons[3]->click();
    EXPECT_EQ(value("SELECT active FROM clients WHERE login = 'ann'").toInt(), 0);
}

TEST_F(MembersTab, RechargeTakesTheLiveRecordAndModifyTheRefreshedOne) {
    QList<std::pair<qint32, clsClient*>> recharges;
    QList<std::pair<bool, QString>> edits;
    // Records the client object the recharge dialog sees when it opens. The check at the end
    // expects it to be the running session's CurrentClient, not a copy read from the table.
    dialogs::openers().showRecharge = [&](QWidget*, qint32 type) { recharges << std::make_pair(type, objSelectedClient.get()); };
    dialogs::openers().showClientConfig = [&](QWidget*, bool modify) {
        edits << std::make_pair(modify, modify ? objSelectedClient->FullName : QString());
        if (!modify) return;
        EXPECT_TRUE(ui().mnuCli[2]->isEnabled());  // only the button is off meanwhile
        EXPECT_FALSE(ui().cmdCliButtons[2]->isEnabled());
    };
    fill({{"ann"}, {"bob", 1, false}});
    Station pc(QStringLiteral("PC-1"), 8);
    runMember(pc, QStringLiteral("ann"), 8);
    dbMain.run(QStringLiteral("UPDATE clients SET full_name = 'Ann S' WHERE login = 'ann'"));

    // With nobody selected, the recharge button opens no dialog. That is why only one recharge is
    // recorded, although three recharge clicks are made.
    ui().cmdCliButtons[1]->click();  // nobody selected
    selectMember(1);
    ui().cmdCliButtons[1]->click();
    // Modify sees the refreshed record, "Ann S" from the table, while the stale in-memory name
    // stays on the live client.
    ui().cmdCliButtons[2]->click();
    selectMember(2);
    ui().cmdCliButtons[1]->click();
    ui().cmdCliButtons[0]->click();
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{77, 83}));
    ASSERT_EQ(recharges.size(), 1);
    EXPECT_EQ(recharges[0].first, 2);
    EXPECT_EQ(recharges[0].second, pc.record->CurrentClient.get());
    EXPECT_EQ(edits, (QList<std::pair<bool, QString>>{{true, "Ann S"}, {false, ""}}));
    // Once the dialogs have returned, the buttons that were turned off while they were open are
    // enabled again.
    EXPECT_TRUE(ui().cmdCliButtons[2]->isEnabled());
    EXPECT_TRUE(ui().cmdCliButtons[0]->isEnabled());
}

TEST_F(MembersTab, ASessionStartsOnTheFirstAvailableWorkstationInTileOrder) {
    fill({{"ann"}});
    Station first(QStringLiteral("PC-1"), 6);
    Station second(QStringLiteral("PC-2"), 3);
    selectMember(1);
    // Neither PC-1 (state 6) nor PC-2 (state 3) takes the session, and no message box is recorded.
    ui().cmdCliButtons[6]->click();  // none available: nothing, no message
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    // Two stations in state 2 now exist, and only PC-3, the earlier in tile order, receives
    // SessionOpen.
    Station third(QStringLiteral("PC-3"), 2);
    Station fourth(QStringLiteral("PC-4"), 2);
    ui().cmdCliButtons[6]->click();
    EXPECT_EQ(third.take(), protocol::encode(protocol::out::SessionOpen, {"4", "pw", "ann"}));
    EXPECT_TRUE(fourth.take(50).isEmpty());
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{59});
}

TEST_F(MembersTab, DeletingTheLastMemberLeavesTheSelectionOnTheNewLastRow) {
    // Expiry is turned off and the set-up re-run before filling, so deleting removes the row
    // outright.
    intCliEnableExpiry = 0;
    modFunctions::subInitClients();
    fill({{"ann"}, {"bob"}, {"carl"}});
    Station pc(QStringLiteral("PC-1"), 6);
    runMember(pc, QStringLiteral("carl"));
    selectMember(3);
    // Yes confirms the delete. carl runs on PC-1, so deleting him also logs event 62 and sends
    // SessionClose there.
    env.presenter.answer(modMessageManager::kYes);
    ui().mnuCliModifyDeleteDD->trigger();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{85});
    EXPECT_EQ(count("clients"), 2);
    EXPECT_EQ(value("SELECT Type FROM events WHERE client_login = 'carl'").toInt(), 62);
    EXPECT_EQ(pc.take(), protocol::encode(protocol::out::SessionClose));
    // The selection was row 3 of 3. With that row gone it lands on row 2, the new last row, which
    // is also painted in the highlight text colour.
    EXPECT_EQ(lngSelClientIndex, 2);
    EXPECT_EQ(ui().lblCliSel[0]->text(), QStringLiteral("ป้อนเลขสมาชิก: bob"));
    EXPECT_EQ(ui().fxgClients->foreColor(2, 0), syscolor::highlightText());
}

// Tabbing into the member list, the keyboard is on its current row (a
// screen reader says it), yet "แก้ไข..." and "ลบ..." answered "คุณยังไม่ได้
// เลือกรหัสสมาชิก!" until an arrow key or a click moved the row. Entering a
// list by the keyboard chooses that row, as a click on it does; the card
// list likewise.
TEST_F(MembersTab, TheRowTheKeyboardEntersAListOnIsChosen) {
    // The application's tab order is installed before the window shows, so the Tab presses below
    // follow it.
    taborder::install();
    intCliEnableExpiry = 0;  // members are deleted, not left to expire
    modFunctions::subInitClients();
    fill({{"ann"}, {"bob"}});
    addCard({500001});
    addCard({500002});
    modFunctions::subFillCards(false);
    QStringList edited;
    dialogs::openers().showClientConfig = [&](QWidget*, bool modify) {
        if (modify) edited << objSelectedClient->login;
    };
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto tabInto = [](ListGrid* list) {
        // Presses Tab from whatever holds the focus, at most 100 times, and fails if the list
        // never receives it.
        for (int i = 0; i < 100 && QApplication::focusWidget() != list; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), list);
    };
    ASSERT_EQ(lngSelClientIndex, 0);
    // setRow moves the current row without choosing it. The index stays 0 until the keyboard
    // enters the list.
    ui().fxgClients->setRow(2);
    ui().cmdCliFind->setFocus();
    tabInto(ui().fxgClients);
    EXPECT_EQ(lngSelClientIndex, 2);
    ui().cmdCliButtons[2]->click();
    EXPECT_EQ(edited, QStringList{QStringLiteral("bob")});
    // No declines the delete. The question still names bob, showing that delete acts on the row
    // chosen by entering the list.
    env.presenter.answer(modMessageManager::kNo);
    ui().mnuCliModifyDeleteDD->trigger();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{85});
    EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("bob")));

    lngSelCardIndex = 0;  // none chosen yet
    ui().fxgCards->setRow(2);
    ui().cmdCrdFind->setFocus();
    tabInto(ui().fxgCards);
    EXPECT_EQ(lngSelCardIndex, 2);
}

TEST_F(MembersTab, FindSearchesLoginFullNameAndComment) {
    // "ches" matches ann's comment and bob's full name; carl has neither.
    fill({{"ann", 1, true, 50000.0, false, "", "likes chess"}, {"bob", 1, true, 50000.0, false, "Chester"}, {"carl"}});
    const auto find = [&](const QString& text) {
        ui().txtCliFind->setText(text);
        ui().cmdCliFind->click();
        return lngSelClientIndex;
    };
    // Surrounding spaces and letter case are ignored, so " CHES " finds ann in row 1.
    EXPECT_EQ(find(QStringLiteral(" CHES ")), 1);
    // The search goes on from the row after the current one, so the same text now finds bob in row
    // 2.
    EXPECT_EQ(find(QStringLiteral("ches")), 2);
    EXPECT_EQ(find(QStringLiteral("carl")), 3);
    EXPECT_EQ(find(QStringLiteral("carl")), 3);  // only the current row holds it: found again
    // An empty search gives message 81. No search before it raised a message.
    find(QString());
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{81});
}

TEST_F(MembersTab, TheModifyArrowOpensItsDropDownAndThePurgeAsks) {
    QPushButton* arrow = ui().cmdCliButtons[8];
    // The drop-down opens on the press, before any release, with modify as its default item.
    QTest::mousePress(arrow, Qt::LeftButton);
    ASSERT_TRUE(ui().mnuCliModifyDropDown->isVisible());
    EXPECT_EQ(ui().mnuCliModifyDropDown->defaultAction(), ui().mnuCliModifyModifyDD);
    ui().mnuCliModifyDropDown->hide();
    QTest::mouseRelease(arrow, Qt::LeftButton);

    // The purge removes only ann, added with 1000.0 in the field the panel test shows as the
    // expiry date. The rest of the test checks both the table and colClients.
    fill({{"ann", 1, true, 1000.0}, {"bob"}});
    // No to the purge question keeps both rows. The same question, 84, is asked again before the
    // Yes.
    env.presenter.answer(modMessageManager::kNo);
    ui().mnuCli[10]->trigger();
    EXPECT_EQ(count("clients"), 2);
    env.presenter.answer(modMessageManager::kYes);
    ui().mnuCli[10]->trigger();
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{84, 84}));
    EXPECT_EQ(count("clients"), 1);
    EXPECT_EQ(colClients.count(), 1);
}
