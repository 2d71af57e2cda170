// The cards tab: the selected card and its panel, the card commands with
// their messages, dialogs and workstation messages, the grid's mouse, the
// find, the menu and the start-session drop-down.
#include "catalogue_fixture.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "catalogue/catalogue_handlers.h"
#include "catalogue/list_rows.h"
#include "core/grid_accessible.h"
#include "core/clock.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "dialogs/dialog_openers.h"
#include "server/catalogue_lists.h"
#include "server/protocol.h"
#include "server/recharge_selection.h"
#include "support/focus_notices.h"
#include "support/tab_walk.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <functional>

using namespace catalogue;

namespace {
const QByteArray kSessionClose = protocol::encode(protocol::out::SessionClose);

// A session of the workstation on the card, in the given state.
void runCard(Station& s, qint32 card, qint16 state = 6) {
    s.record->SessionID = 77;
    s.record->SessionType = 2;
    s.record->State = state;
    s.record->CurrentCard->ID = card;
    s.record->CurrentCard->Active = true;
}

QPoint rowPoint(ListGrid* g, int row) { return QPoint(10, g->rowViewportPosition(row - 1) + 4); }
}  // namespace

class CardsTab : public CatalogueTest {
protected:
    void fill(std::initializer_list<Card> cards) {
        for (const Card& c : cards) addCard(c);
        modFunctions::subFillCards(false);
    }
    // Cards 500006 to 500009, the grid focused (what that told dropped) and
    // row 3 clicked, what the click told left in `told`.
    ListGrid* clickRowThree(FocusNotices& told) {
        fill({{500006}, {500007}, {500008}, {500009}});
        ListGrid* g = ui().fxgCards;
        g->setFocus();
        told.take();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rowPoint(g, 3));
        return g;
    }
    // A screen reader's notice of a row.
    static QString toldRow(ListGrid* g, int row) { return QStringLiteral("row ") + rowTexts(g, row).join(QStringLiteral(", ")); }
    QList<qint32> dialogs;  // the types the recharge dialog was opened with
    QList<qint32> dialogCards;
    void recordRecharges() {
        dialogs::openers().showRecharge = [this](QWidget*, qint32 type) {
            dialogs << type;
            dialogCards << objSelectedCard->ID;
        };
    }
};

TEST_F(CardsTab, SelectingACardPaintsItsRowAndShowsItInThePanel) {
    arrCardTypes = QStringList{"VIP", "Staff"};
    fill({{100001, 1.0 / 24 + 5.0 / 1440, false, 50000.0, false, "first", "vip"}, {100002, 0, true, 50000.0, true, "", "Guest"},
          {100003}});
    selectCard(1);
    ListGrid* g = ui().fxgCards;
    EXPECT_EQ(lngSelCardIndex, 1);
    EXPECT_EQ(g->foreColor(1, 3), syscolor::highlightText());
    EXPECT_EQ(g->backColor(1, 0), syscolor::highlight());
    EXPECT_EQ(ui().lblCrdSel[0]->text(), QStringLiteral(" หมายเลขคูปอง 100001"));
    EXPECT_EQ(ui().lblCrdSel[1]->text(), QStringLiteral(" 1h 5min"));
    EXPECT_EQ(ui().lblCrdSel[4]->text(), QStringLiteral("ห้ามใช้งาน"));
    EXPECT_TRUE(ui().cmdCrdButtons[4]->isHidden());
    EXPECT_FALSE(ui().cmdCrdButtons[3]->isHidden());
    EXPECT_TRUE(ui().mnuCrd[3]->isEnabled());
    EXPECT_FALSE(ui().mnuCrd[4]->isEnabled());
    EXPECT_TRUE(ui().imgCrdStateActive->isHidden());
    EXPECT_EQ(ui().txtCrdComment->text(), QStringLiteral("first"));
    // A type that differs in letter case selects the configured entry.
    EXPECT_EQ(ui().cmbCrdType->count(), 3);
    EXPECT_EQ(ui().cmbCrdType->currentText(), QStringLiteral("VIP"));

    selectCard(2);
    // The row left behind is drawn in grey: its card is inactive.
    EXPECT_EQ(g->foreColor(1, 0), syscolor::grayText());
    EXPECT_EQ(g->backColor(1, 0), syscolor::window());
    EXPECT_EQ(ui().lblCrdSel[1]->text(), QStringLiteral(" ไม่จำกัดเวลา"));
    EXPECT_EQ(ui().cmbCrdType->count(), 4);  // a type not configured: an entry of its own
    EXPECT_EQ(ui().cmbCrdType->currentText(), QStringLiteral("Guest"));
    selectCard(3);
    EXPECT_EQ(ui().cmbCrdType->currentText(), QStringLiteral("Normal"));
    EXPECT_TRUE(ui().tmrCrdRefresh->isEnabled());
}

// A screen reader is told one focus per key, naming the row the list keeps
// with its cells' texts. Right and Ctrl+End told two cells, the one reached
// and then column 0 of its row (where the list puts the current cell back),
// so the other columns of a card could not be read along the row. A key that
// ends on the row told last (Right, Left) tells nothing: Right told the same
// row again at every press.
TEST_F(CardsTab, AScreenReaderIsToldTheRowOnceForEveryKey) {
    fill({{100001}, {100002, 0, false}, {100003, 2.0 / 24}});
    addMember({QStringLiteral("anong")});
    addMember({QStringLiteral("somchai"), 0, true, 50000.0, true});
    addMember({QStringLiteral("wichai"), 3.0 / 24, false});
    modFunctions::subFillClients(false);
    FocusNotices told;

    for (ListGrid* g : {ui().fxgCards, ui().fxgClients}) {
        SCOPED_TRACE(g->objectName().toStdString());
        g->setFocus();
        ASSERT_TRUE(g->hasFocus());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rowPoint(g, 1));
        const struct Step {
            int key;
            Qt::KeyboardModifiers modifiers;
            int row;  // told, and the list's selection
        } steps[] = {{Qt::Key_Right, {}, 1}, {Qt::Key_Right, {}, 1}, {Qt::Key_End, Qt::ControlModifier, g->rows() - 1},
                     {Qt::Key_Up, {}, g->rows() - 2}, {Qt::Key_Left, {}, g->rows() - 2},
                     {Qt::Key_Home, Qt::ControlModifier, 1}, {Qt::Key_Down, {}, 2}};
        for (const Step& step : steps) {
            SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString());
            told.take();
            QTest::keyClick(g, Qt::Key(step.key), step.modifiers);
            const int selected = g == ui().fxgCards ? lngSelCardIndex : lngSelClientIndex;
            EXPECT_EQ(selected, step.row);
            EXPECT_EQ(g->col(), 0);
            // Right and Left end on the row told last: nothing new to say.
            const QStringList notices = told.take();
            ASSERT_EQ(notices.size(), step.key == Qt::Key_Left || step.key == Qt::Key_Right ? 0 : 1);
            if (notices.isEmpty()) continue;
            const QString row = rowTexts(g, step.row).join(QStringLiteral(", "));
            EXPECT_EQ(notices[0], QStringLiteral("row ") + row);
            QAccessibleInterface* focus = QAccessible::queryAccessibleInterface(g)->focusChild();
            ASSERT_TRUE(focus);
            EXPECT_EQ(focus->text(QAccessible::Name), row);
        }
    }
}

// A screen reader asks a list which row is chosen: the grid's selected row,
// the one the list paints and acts on, whether the mouse, a key, a find or a
// deletion chose it; the grid itself shows no selection of its own. The
// grids answered that no row was selected, whatever the list had chosen.
TEST_F(CardsTab, AScreenReaderFindsTheChosenRowAsTheListsSelection) {
    intCliEnableExpiry = 0;  // members are deleted, not left to expire
    modFunctions::subInitClients();
    fill({{100001}, {100002}, {100003}});
    for (const char* login : {"anong", "somchai", "wichai"}) addMember({QString::fromLatin1(login)});
    modFunctions::subFillClients(false);
    for (ListGrid* g : {ui().fxgCards, ui().fxgClients}) {
        SCOPED_TRACE(g->objectName().toStdString());
        const bool cards = g == ui().fxgCards;
        QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(g)->tableInterface();
        ASSERT_TRUE(table);
        // The row chosen as the reader finds it, checked against the list's.
        const auto expectChosen = [&](int row) {
            EXPECT_EQ(cards ? lngSelCardIndex : lngSelClientIndex, row);
            EXPECT_EQ(g->backColor(row, 0), syscolor::highlight());
            EXPECT_EQ(table->selectedRows(), QList<int>{row - 1});
            EXPECT_EQ(table->selectedRowCount(), 1);
            QStringList cells;
            for (QAccessibleInterface* cell : table->selectedCells()) cells << cell->text(QAccessible::Name);
            EXPECT_EQ(cells, rowTexts(g, row));
            for (int r = 1; r < g->rows(); ++r) {
                QAccessibleInterface* cell = table->cellAt(r - 1, 0);
                EXPECT_EQ(table->isRowSelected(r - 1), r == row);
                EXPECT_EQ(cell->tableCellInterface()->isSelected(), r == row);
                EXPECT_EQ(cell->state().selected, r == row);
                EXPECT_EQ(gridaccessible::row(g, r - 1)->state().selected, r == row);
            }
            EXPECT_FALSE(g->selectionModel()->hasSelection());
        };
        EXPECT_TRUE(table->selectedRows().isEmpty());
        g->setFocus();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rowPoint(g, 2));
        expectChosen(2);
        QTest::keyClick(g, Qt::Key_Down);
        expectChosen(3);
        if (cards) {
            ui().txtCrdFindNum->setText(QStringLiteral("100001"));
            ui().cmdCrdFind->click();
            expectChosen(1);
        } else {
            env.presenter.answer(modMessageManager::kYes);
            ui().mnuCliModifyDeleteDD->trigger();  // the last member: the new last row is chosen
            expectChosen(2);
        }
    }
}

// A find moves the list while the grid has not the focus, and tells
// nothing; the key that comes back into the grid tells where it lands, also
// on the card told before: it told nothing, taking it for the card told
// last, after a find of another card and back, after a find of the card
// told (which moves nothing), and with the focus only gone and back.
TEST_F(CardsTab, AKeyBackInTheGridTellsTheCardItLandsOnThoughToldBefore) {
    FocusNotices told;
    ListGrid* g = clickRowThree(told);
    told.take();
    const QString row1 = toldRow(g, 1), row3 = toldRow(g, 3);
    const struct {
        const char* what;
        const char* find;  // none: no find
        int found;
        Qt::Key back;  // the key that lands on row 3
    } cases[] = {{"another card found", "500007", 2, Qt::Key_Down},
                 {"the card told found", "500008", 3, Qt::Key_Right},
                 {"the focus gone and back", nullptr, 3, Qt::Key_Right}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rowPoint(g, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rowPoint(g, 3));
        EXPECT_EQ(told.take(), (QStringList{row1, row3}));

        ui().txtCrdFindNum->setFocus();
        if (c.find) {
            ui().txtCrdFindNum->setText(QString::fromLatin1(c.find));
            ui().cmdCrdFind->click();
        }
        ASSERT_EQ(lngSelCardIndex, c.found);
        EXPECT_TRUE(told.take().isEmpty());  // the grid has not the focus
        g->setFocus();
        QTest::keyClick(g, c.back);
        EXPECT_EQ(lngSelCardIndex, 3);
        EXPECT_EQ(told.take(), QStringList{row3});
    }
}

// A screen reader keeps the name of an object it was told. A deleted card's
// row showed the next card, but the row's object was kept and named anew
// without a word: Right on the row, and every later return to it, told the
// deleted card. The journals' cells, and every row or cell a refill names
// anew, are replaced the same way.
TEST_F(CardsTab, AfterADeletionTheReaderIsToldTheCardTheRowNowShows) {
    dbMain.run(QStringLiteral("WITH RECURSIVE n(id) AS (SELECT 500001 UNION ALL SELECT id + 1 FROM n WHERE id < 501000) "
                              "INSERT INTO cards (ID, time_credit, active, date_expiry, unlimited_play, date_creation) "
                              "SELECT id, 7.0 / 24, 1, 50000, 0, 45000 FROM n"));
    modFunctions::subFillCards(false);
    FocusNotices told;
    ListGrid* g = ui().fxgCards;
    g->setFocus();
    g->setTopRow(10);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rowPoint(g, 13));
    ASSERT_EQ(g->text(13, 0), QStringLiteral("500013"));
    EXPECT_EQ(told.take().last(), toldRow(g, 13));

    env.presenter.answer(modMessageManager::kYes);
    ui().cmdCrdDelete->click();
    ASSERT_EQ(count("cards"), 999);
    ASSERT_EQ(g->text(13, 0), QStringLiteral("500014"));
    told.take();
    g->setFocus();
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Up}) QTest::keyClick(g, key);
    EXPECT_EQ(told.take(), (QStringList{toldRow(g, 13), toldRow(g, 14), toldRow(g, 13)}));
    EXPECT_TRUE(toldRow(g, 13).startsWith(QStringLiteral("row 500014, ")));
}

// The list's refill every 20 s tells a screen reader nothing while the grid
// has the focus, whatever the refill changed around the current row; a
// refill that takes the current row away tells the row it falls back to.
TEST_F(CardsTab, ARefillTellsTheScreenReaderNothingWhileTheRowStays) {
    FocusNotices told;
    ListGrid* g = clickRowThree(told);
    ASSERT_EQ(told.take(), QStringList{toldRow(g, 3)});
    const std::function<void()> changes[] = {
        [] {},
        [this] { addCard({500010}); },
        [] { dbMain.run(QStringLiteral("UPDATE cards SET time_credit = 0.5 WHERE ID = 500008")); },
        [] { dbMain.run(QStringLiteral("DELETE FROM cards WHERE ID = 500006")); },
    };
    for (const auto& change : changes) {
        change();
        frmMainLists::tmrCrdRefresh_Timer();
        EXPECT_TRUE(told.take().isEmpty());
    }
    dbMain.run(QStringLiteral("DELETE FROM cards WHERE ID >= 500008"));
    frmMainLists::tmrCrdRefresh_Timer();
    EXPECT_EQ(told.take(), QStringList{toldRow(g, 1)});
}

TEST_F(CardsTab, EveryCommandOnACardAsksForASelectedCard) {
    recordRecharges();
    fill({{100001}});
    for (int b : {1, 2, 3, 4, 5, 6}) ui().cmdCrdButtons[b]->click();
    ui().cmdCrdDelete->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>(7, 19));
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(value("SELECT active FROM cards").toInt(), -1);
    EXPECT_EQ(count("cards"), 1);
}

TEST_F(CardsTab, ANewCardWhoseRechargeIsCancelledStaysActiveAndSelected) {
    recordRecharges();
    fill({{100001}});
    ui().cmdCrdButtons[0]->click();

    ASSERT_EQ(count("cards"), 2);
    const qint32 number = value("SELECT ID FROM cards WHERE ID <> 100001").toInt();
    EXPECT_EQ(dialogs, QList<qint32>{1});
    EXPECT_EQ(dialogCards, QList<qint32>{number});
    EXPECT_EQ(value("SELECT active FROM cards WHERE ID = ?", number).toInt(), -1);
    EXPECT_NEAR(value("SELECT date_creation FROM cards WHERE ID = ?", number).toDouble(), appclock::nowDay(), 1e-3);
    EXPECT_EQ(value("SELECT Type FROM events WHERE card_id = ?", number).toInt(), 21);
    EXPECT_EQ(value("SELECT Label FROM events WHERE card_id = ?", number).toString(), QStringLiteral("เพิ่มคูปอง"));
    ASSERT_GE(lngSelCardIndex, 1);
    EXPECT_EQ(colCards.at(lngSelCardIndex)->ID, number);
    EXPECT_TRUE(ui().cmdCrdButtons[0]->isEnabled());
    EXPECT_TRUE(ui().mnuCrd[0]->isEnabled());
}

TEST_F(CardsTab, RechargeRefusesAnInactiveCardAndWorksOnTheLiveRecordOfACardInUse) {
    recordRecharges();
    fill({{100001, 0, false}, {100002, 0.5}});
    selectCard(1);
    ui().cmdCrdButtons[1]->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{64});
    EXPECT_TRUE(dialogs.isEmpty());

    // A session whose credit is used up still runs on the card.
    Station pc(QStringLiteral("PC-1"), 8);
    runCard(pc, 100002, 8);
    dialogs::openers().showRecharge = [&](QWidget*, qint32) {
        EXPECT_EQ(objSelectedCard.get(), pc.record->CurrentCard.get());
        // The sale, as the dialog writes it into the record it was given.
        dbMain.run(QStringLiteral("UPDATE cards SET time_credit = 2 WHERE ID = 100002"));
        objSelectedCard->ForceRefresh = true;
        dialogs << 1;
    };
    selectCard(2);
    ui().cmdCrdButtons[1]->click();
    EXPECT_EQ(dialogs, QList<qint32>{1});
    EXPECT_EQ(ui().fxgCards->text(2, 1), QStringLiteral("48:00:00"));
    EXPECT_EQ(ui().lblCrdSel[4]->text(), QStringLiteral("ใช้งานได้ - Session running on PC-1"));
}

TEST_F(CardsTab, SavingTheCommentAndTypeWritesThemAndTheLiveRecord) {
    arrCardTypes = QStringList{"VIP"};
    fill({{100001, 1, true, 50000.0, false, "", "VIP"}, {100002}});
    Station pc(QStringLiteral("PC-1"), 6);
    runCard(pc, 100001);
    selectCard(1);
    ui().txtCrdComment->setText(QStringLiteral("regular"));
    EXPECT_FALSE(ui().tmrCrdRefresh->isEnabled());  // the edit guard
    ui().cmbCrdType->setCurrentIndex(0);            // "Normal"
    ui().cmdCrdButtons[2]->click();
    EXPECT_EQ(value("SELECT comment FROM cards WHERE ID = 100001").toString(), QStringLiteral("regular"));
    EXPECT_EQ(value("SELECT type FROM cards WHERE ID = 100001").toString(), QString());
    EXPECT_EQ(pc.record->CurrentCard->Comment, QStringLiteral("regular"));
    EXPECT_TRUE(ui().tmrCrdRefresh->isEnabled());

    // The card's row has gone meanwhile: nothing is written, the timer runs again.
    selectCard(2);
    dbMain.run(QStringLiteral("DELETE FROM cards WHERE ID = 100002"));
    ui().txtCrdComment->setText(QStringLiteral("gone"));
    ui().cmdCrdButtons[2]->click();
    EXPECT_EQ(count("cards", "WHERE comment = 'gone'"), 0);
    EXPECT_TRUE(ui().tmrCrdRefresh->isEnabled());
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(CardsTab, DisablingACardInUseAsksWhetherToCloseItsSession) {
    fill({{100001}, {100002}});
    Station pc(QStringLiteral("PC-1"), 6);
    Station other(QStringLiteral("PC-2"), 6);
    runCard(pc, 100001);
    selectCard(1);

    env.presenter.answer(modMessageManager::kNo);  // enable? (the card is active: button 3 is hidden, asked all the same)
    ui().cmdCrdButtons[3]->click();
    env.presenter.answer(modMessageManager::kYes);
    env.presenter.answer(modMessageManager::kNo);   // close the session?
    ui().cmdCrdButtons[4]->click();
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{66, 65, 31}));
    EXPECT_EQ(value("SELECT active FROM cards WHERE ID = 100001").toInt(), 0);
    EXPECT_EQ(ui().fxgCards->text(1, 3), QStringLiteral("ห้ามใช้งาน"));  // the row shows it at once
    EXPECT_FALSE(pc.take().contains(kSessionClose));

    env.presenter.answer(modMessageManager::kYes);
    env.presenter.answer(modMessageManager::kYes);
    ui().cmdCrdButtons[4]->click();
    EXPECT_EQ(pc.take(), kSessionClose);
    EXPECT_TRUE(other.take().isEmpty());
}

// The card in use is PC-1's, whose workstation is coming back on a new
// connection while the old one, silent, still holds the session: the close
// asked after the card's disabling is carried to the new connection (it goes
// to the old one all the same) and the operator told so; a session started
// from the list on PC-1's place is refused aloud, nothing sent. Before, both
// went to the old connection only (message 59 even said PC-1 was asked).
TEST_F(CardsTab, ACardCommandToAWorkstationComingBackIsCarriedOrRefusedAloud) {
    fill({{100001}, {100002}});
    Station pc(QStringLiteral("PC-1"), 6);
    runCard(pc, 100001);
    Station back(QStringLiteral("PC-1 again"), 0);
    clsWorkstation::AwaitedResume resume;
    resume.Fields = {QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("77"), QStringLiteral("2")};
    resume.Wait.SinceMs = pc.record->LastStateUpdateMs;
    back.record->ResumesAwaitingHolder.push_back(resume);
    const auto boxStart = [](qint32 text) {
        const QString whole = modFunctions::funLoadResString(text, QStringLiteral("PC-1"), QStringLiteral("X"));
        return whole.left(whole.indexOf(u'X'));
    };

    selectCard(1);
    env.presenter.answer(modMessageManager::kYes);
    env.presenter.answer(modMessageManager::kYes);
    ui().cmdCrdButtons[4]->click();
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{65, 31, 0}));
    EXPECT_TRUE(env.presenter.last()->text.startsWith(boxStart(11125))) << env.presenter.last()->text.toStdString();
    EXPECT_EQ(count("carried_commands", "WHERE session_id = 77 AND close = 1"), 1);
    EXPECT_EQ(pc.take(), kSessionClose);

    selectCard(2);
    ui().mnuCrdStartSessionWorkstation[1]->trigger();
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{65, 31, 0, 0}));
    EXPECT_TRUE(env.presenter.last()->text.startsWith(boxStart(11126))) << env.presenter.last()->text.toStdString();
    EXPECT_TRUE(pc.take(50).isEmpty());
    EXPECT_TRUE(back.take(50).isEmpty());
}

// The list refreshes while the question is open (its timer, a workstation's
// report): the command acts on the account it named, and the panel and the
// row show the new state of the record the list now holds.
TEST_F(CardsTab, EnablingOrDisablingWhileTheListRefreshesBehindTheQuestion) {
    addCard({100001});
    addCard({100002, 1.0 / 24, false});
    addMember({QStringLiteral("ann")});
    addMember({QStringLiteral("bob"), 1.0 / 24, false});
    modFunctions::subFillCards(false);
    modFunctions::subFillClients(false);
    const struct {
        bool member;
        int row;
        int button;  // 3 enable, 4 disable
        bool active;  // afterwards
    } cases[] = {{false, 1, 4, false}, {false, 2, 3, true}, {true, 1, 4, false}, {true, 2, 3, true}};
    for (const auto& c : cases) {
        const char* what = c.member ? (c.row == 1 ? "disable ann" : "enable bob") : (c.row == 1 ? "disable 100001" : "enable 100002");
        if (c.member) selectMember(c.row);
        else selectCard(c.row);
        env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec&) {
            if (c.member) modFunctions::subFillClients(true);
            else modFunctions::subFillCards(true);
        };
        env.presenter.answer(modMessageManager::kYes);
        (c.member ? ui().cmdCliButtons : ui().cmdCrdButtons)[c.button]->click();
        env.presenter.whileOpen = nullptr;

        const QVariant stored = c.member ? value("SELECT active FROM clients WHERE login = ?", c.row == 1 ? "ann" : "bob")
                                         : value("SELECT active FROM cards WHERE ID = ?", 100000 + c.row);
        EXPECT_EQ(stored.toBool(), c.active) << what;
        const bool listed = c.member ? colClients.at(c.row)->Active : colCards.at(c.row)->Active;
        EXPECT_EQ(listed, c.active) << what;
        QLabel* state = c.member ? ui().lblCliSel[4] : ui().lblCrdSel[4];
        EXPECT_TRUE(state->text().startsWith(c.active ? QStringLiteral("ใช้งานได้") : QStringLiteral("ห้ามใช้งาน")))
            << what << " " << state->text().toStdString();
        // The command offered next is the other one.
        const auto& buttons = c.member ? ui().cmdCliButtons : ui().cmdCrdButtons;
        EXPECT_EQ(buttons[4]->isHidden(), !c.active) << what;
        EXPECT_EQ(buttons[3]->isHidden(), c.active) << what;
        const CardRowTexts texts;
        if (!c.member) EXPECT_EQ(ui().fxgCards->text(c.row, 3), c.active ? texts.active : texts.inactive) << what;
    }
}

TEST_F(CardsTab, StartingASessionOnTheFirstAvailableWorkstation) {
    fill({{100001, 0, true, 50000.0, true}, {100002, 0}, {100003, 1, false}, {100004}});
    Station busy(QStringLiteral("PC-1"), 3);
    Station free(QStringLiteral("PC-2"), 2);
    Station later(QStringLiteral("PC-3"), 2);
    runCard(busy, 100004, 8);  // a used-up session is no use of the card here

    selectCard(1);  // unlimited play without credit may start
    ui().cmdCrdButtons[6]->click();
    EXPECT_EQ(free.take(), protocol::encode(protocol::out::SessionOpen, {"2", "", "100001"}));
    EXPECT_TRUE(later.take(50).isEmpty());
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{59});
    EXPECT_TRUE(env.presenter.last()->text.endsWith(QStringLiteral("PC-2")));

    env.presenter.boxes.clear();
    for (int row : {2, 3, 4}) {
        selectCard(row);
        ui().cmdCrdButtons[6]->click();
    }
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{58, 58, 59}));  // no credit; inactive; the third starts
    runCard(busy, 100004, 6);
    free.record->State = later.record->State = 3;
    env.presenter.boxes.clear();
    ui().cmdCrdButtons[6]->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{34});
    runCard(busy, 100003, 6);
    ui().cmdCrdButtons[6]->click();  // nothing available: nothing happens
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{34});
}

TEST_F(CardsTab, TheGridsMouseSelectsFirstThenOpensThePopupOrACommand) {
    recordRecharges();
    QList<qint32> histories;
    dialogs::openers().showCardHistory = [&](QWidget*, qint32 type) { histories << type << objSelectedCard->ID; };
    fill({{100001}, {100002}, {100003}});
    ListGrid* g = ui().fxgCards;

    QTest::mousePress(g->horizontalHeader()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(ui().mnuCrdDropDown->isVisible());
    EXPECT_EQ(lngSelCardIndex, 0);
    QTest::mousePress(g->viewport(), Qt::RightButton, {}, rowPoint(g, 2));
    EXPECT_EQ(lngSelCardIndex, 2);
    EXPECT_TRUE(ui().mnuCrdDropDown->isVisible());
    ui().mnuCrdDropDown->hide();

    QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::AltModifier, rowPoint(g, 3));
    EXPECT_EQ(histories, (QList<qint32>{1, 100003}));
    QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(g, 1));
    EXPECT_EQ(dialogCards, QList<qint32>{100001});

    // A double click on the title row refreshes the list.
    addCard({100004});
    QTest::mouseDClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(colCards.count(), 4);
}

TEST_F(CardsTab, FindWalksThroughTheMatchesAndWrapsRound) {
    fill({{100001, 1, true, 50000.0, false, "tea"}, {100002}, {100003, 1, true, 50000.0, false, "Teacher"}});
    const auto find = [&](const QString& text) {
        ui().txtCrdFindNum->setText(text);
        ui().cmdCrdFind->click();
        return lngSelCardIndex;
    };
    EXPECT_EQ(find(QStringLiteral("TEA")), 1);
    EXPECT_EQ(find(QStringLiteral("TEA")), 3);
    EXPECT_EQ(find(QStringLiteral("TEA")), 1);
    EXPECT_EQ(find(QStringLiteral("100002")), 2);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    find(QString());
    find(QStringLiteral("nothing"));
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{17, 17}));
    EXPECT_EQ(QApplication::focusWidget(), ui().txtCrdFindNum);
    EXPECT_EQ(ui().txtCrdFindNum->selectedText(), QStringLiteral("nothing"));
}

TEST_F(CardsTab, DeletingACardInUseLeavesItsSessionAlone) {
    fill({{100001}, {100002}});
    Station pc(QStringLiteral("PC-1"), 6);
    runCard(pc, 100002);
    selectCard(2);
    env.presenter.answer(modMessageManager::kYes);
    ui().cmdCrdDelete->click();
    EXPECT_EQ(count("cards"), 1);
    EXPECT_EQ(ui().fxgCards->rows(), 2);
    EXPECT_EQ(lngSelCardIndex, 1);
    EXPECT_TRUE(pc.take().isEmpty());
}

TEST_F(CardsTab, PurgeDeletesTheExpiredCardsOnlyWhenConfirmed) {
    fill({{100001, 1, true, 1000.0}, {100002}});
    env.presenter.answer(modMessageManager::kNo);
    ui().mnuCrd[11]->trigger();
    EXPECT_EQ(count("cards"), 2);
    env.presenter.answer(modMessageManager::kYes);
    ui().mnuCrd[11]->trigger();
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{39, 39}));
    EXPECT_EQ(count("cards"), 1);
    EXPECT_EQ(colCards.count(), 1);
}

// The arrows beside "เริ่มใช้งาน" (cards and members) and "แก้ไข..."
// (members) opened their menus on a mouse press only: Tab reached them, and
// Space, Return and a screen reader's press did nothing. Each opens its menu
// by all of them now, its default item active and the focus left on the
// arrow, where it comes back when the menu closes; a reader meets a button
// with a menu. The Menu key and Shift+F10 on them opened nothing though a
// right press opens their menus, a reader's focus command failed on them,
// and Escape from the "แก้ไข..." arrow's menu left the reader silent: they
// open it, focus the arrow, and the reader is told the focus is back on it.
TEST_F(CardsTab, EveryArrowOpensItsMenuByTheKeyboardAndAReaderAsByTheMouse) {
    window->show();
    struct Arrow {
        QPushButton* button;
        QMenu* menu;
        QAction* defaultItem;
    };
    ui().mnuCrdStartSessionFirstCilent->setEnabled(true);
    for (QPushButton* b : {ui().cmdCrdButtons[7], ui().cmdCliButtons[7], ui().cmdCliButtons[8]}) b->setEnabled(true);
    ui().cmdCliButtons[8]->show();  // shown as members' accounts do not expire
    const Arrow arrows[] = {{ui().cmdCrdButtons[7], ui().mnuCrdStartSessionDropdown, ui().mnuCrdStartSessionFirstCilent},
                            {ui().cmdCliButtons[7], ui().mnuCrdStartSessionDropdown, ui().mnuCrdStartSessionFirstCilent},
                            {ui().cmdCliButtons[8], ui().mnuCliModifyDropDown, ui().mnuCliModifyModifyDD}};
    for (const Arrow& arrow : arrows) {
        SCOPED_TRACE(arrow.button->objectName().toStdString());
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(arrow.button);
        EXPECT_EQ(read->role(), QAccessible::ButtonMenu);
        EXPECT_TRUE(read->state().hasPopup);
        ASSERT_TRUE(read->actionInterface());
        QPushButton* b = arrow.button;
        for (const auto& [way, open] : waysToOpenAMenuButton(b)) {
            SCOPED_TRACE(way.toStdString());
            b->setFocus();
            open();
            ASSERT_TRUE(arrow.menu->isVisible());
            EXPECT_EQ(arrow.menu->defaultAction(), arrow.defaultItem);
            EXPECT_EQ(arrow.menu->activeAction(), arrow.defaultItem);
            EXPECT_TRUE(b->isDown());
            EXPECT_TRUE(read->state().pressed);
            arrow.menu->hide();
            EXPECT_FALSE(b->isDown());
            EXPECT_EQ(QApplication::focusWidget(), b);
        }
        const QStringList faults = menuButtonReaderFaults(b, arrow.menu, ui().tbsFunctions);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        // Another key, or a disabled arrow, opens nothing.
        QTest::keyClick(b, Qt::Key_A);
        b->setEnabled(false);
        read->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_FALSE(arrow.menu->isVisible());
        b->setEnabled(true);
    }
}

// A right press on a card or member row selects it and opens the list's
// pop-up; the Menu key and Shift+F10 opened nothing. On the row the keyboard
// is on they do what the right press does: the row becomes the chosen one
// and the pop-up opens under it, its first item active.
TEST_F(CardsTab, TheMenuKeyAndShiftF10OpenTheListsPopUpOnTheCurrentRow) {
    fill({{100001}, {100002}, {100003}});
    addMember({QStringLiteral("ann")});
    addMember({QStringLiteral("bob")});
    modFunctions::subFillClients(false);
    window->show();
    struct List {
        ListGrid* grid;
        QMenu* popup;
        const qint32& chosen;
    };
    const List lists[] = {{ui().fxgCards, ui().mnuCrdDropDown, lngSelCardIndex},
                          {ui().fxgClients, ui().mnuCliDropDown, lngSelClientIndex}};
    for (const List& list : lists) {
        SCOPED_TRACE(list.grid->objectName().toStdString());
        ListGrid* g = list.grid;
        g->setFocus();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rowPoint(g, 1));
        ASSERT_EQ(list.chosen, 1);
        g->setRow(2);  // the keyboard on row 2, row 1 still chosen
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
                                             std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
            QTest::keyClick(g, key, modifiers);
            ASSERT_TRUE(list.popup->isVisible());
            EXPECT_EQ(list.chosen, 2);
            EXPECT_EQ(list.popup->geometry().top(), g->keyboardMenuPoint().y());
            ASSERT_TRUE(list.popup->activeAction());
            EXPECT_TRUE(list.popup->activeAction()->isEnabled() && list.popup->activeAction()->isVisible());
            list.popup->hide();
        }
    }
}

TEST_F(CardsTab, TheStartSessionArrowOpensThePopupRightAlignedUnderIt) {
    QPushButton* arrow = ui().cmdCrdButtons[7];
    arrow->setGeometry(300, 300, 17, 33);
    QTest::mousePress(arrow, Qt::LeftButton);
    QMenu* menu = ui().mnuCrdStartSessionDropdown;
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->defaultAction(), ui().mnuCrdStartSessionFirstCilent);
    const QPoint corner = arrow->mapToGlobal(QPoint(arrow->width(), arrow->height()));
    EXPECT_EQ(menu->geometry().right() + 1, corner.x());
    EXPECT_EQ(menu->geometry().top(), corner.y());
    EXPECT_TRUE(arrow->isDown());
    menu->hide();
    EXPECT_FALSE(arrow->isDown());
    QTest::mouseRelease(arrow, Qt::LeftButton);
}
