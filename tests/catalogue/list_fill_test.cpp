// The card and member lists: the refill that redraws only the rows whose
// record changed, the totals, an empty table, the refresh timers and their
// failures, and the set-up by settings.
#include "catalogue_fixture.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "catalogue/list_support.h"
#include "core/twips.h"
#include "core/user.h"
#include "core/conversions.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "server/catalogue_lists.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace catalogue;

namespace {
// Marker text that no fill ever writes, so any cell that no longer holds it was rewritten.
const QString kMark = QStringLiteral("old");

// Marks every cell of the grid, so that a redrawn row shows.
void mark(ListGrid* g) {
    // Starts at row 1 and leaves row 0 alone, the same rows redrawn() checks.
    for (int r = 1; r < g->rows(); ++r)
        for (int c = 0; c < g->cols(); ++c) g->setText(r, c, kMark);
}
// Only column 0 is checked: a row counts as redrawn once its first cell no longer holds the
// marker.
QList<int> redrawn(ListGrid* g) {
    QList<int> rows;
    for (int r = 1; r < g->rows(); ++r)
        if (g->text(r, 0) != kMark) rows << r;
    return rows;
}
// Every record of the list is found under its own key, at its own position.
template <class T, class Key>
void expectKeyed(const KeyedCollection<T>& list, Key key, const char* what) {
    // Positions are 1-based; each record's key must sit at its position and lead back to it, so a
    // shifted row whose key was left stale fails.
    for (int i = 1; i <= list.count(); ++i) {
        const QString k = key(*list.at(i));
        EXPECT_EQ(list.keyAt(i), k) << what << ", row " << i;
        EXPECT_EQ(list.indexOf(k), i) << what << ", row " << i;
    }
}
QString cardKey(const clsCard& c) { return QString::number(c.ID); }
QString memberKey(const clsClient& m) { return m.login; }

// Inclusive on both ends, for example range(5, 21) gives 17 rows.
QList<int> range(int first, int last) {
    QList<int> rows;
    for (int r = first; r <= last; ++r) rows << r;
    return rows;
}
}  // namespace

using CardList = CatalogueTest;

TEST_F(CardList, FirstFillDrawsEveryRowInNumberOrderWithTotals) {
    // Credits are fractions of a day, so 1.5 / 24 is an hour and a half and shows as "01:30:00".
    addCard({300002, 1.5 / 24});
    addCard({300001, 0, false, 50000.0, true});       // inactive, unlimited, no credit
    addCard({300003, -0.5 / 24, true, QVariant()});   // negative credit, no expiry date
    modFunctions::subFillCards(true);

    ListGrid* g = ui().fxgCards;
    ASSERT_EQ(g->rows(), 4);
    EXPECT_TRUE(g->isEnabled());
    EXPECT_EQ(rowTexts(g, 1), (QStringList{"300001", "ไม่จำกัดเวลา", shortDate(50000), "ห้ามใช้งาน"}));
    EXPECT_EQ(rowTexts(g, 2), (QStringList{"300002", "01:30:00", shortDate(50000), "พร้อมใช้งาน"}));
    EXPECT_EQ(g->text(3, 1), QStringLiteral("00:30:00"));
    EXPECT_EQ(g->foreColor(1, 3), syscolor::grayText());
    EXPECT_EQ(g->foreColor(2, 0), syscolor::windowText());
    ASSERT_EQ(colCards.count(), 3);
    EXPECT_EQ(colCards.at(2)->ID, 300002);
    EXPECT_EQ(colCards.at(2)->Index, 2);
    EXPECT_FALSE(colCards.at(2)->ForceRefresh);
    EXPECT_EQ(colCards.item("300003")->Index, 3);
    // The unlimited card adds nothing; the negative credit counts.
    EXPECT_EQ(ui().lblCrdListTotal->text(), u' ' + modGlobalFunctions::funFormatTime(1.0 / 24));
    // Two of the three cards are active, because 300001 was added inactive.
    EXPECT_EQ(ui().lblCrdListTotal->toolTip(), QStringLiteral("2/3active rorizarur cards"));
    EXPECT_EQ(ui().lbl18->toolTip(), ui().lblCrdListTotal->toolTip());
}

TEST_F(CardList, RefillRedrawsOnlyTheRowsWhoseRecordChanged) {
    // Row i holds card 100000 + 10*i, so card 100070 is row 7, and the gaps between IDs leave room
    // for the inserted card 100045.
    for (int i = 1; i <= 20; ++i) addCard({100000 + i * 10});
    modFunctions::subFillCards(false);
    ListGrid* g = ui().fxgCards;

    struct Case {
        const char* what;
        QString sql;
        QList<int> rows;
        int gridRows;
    };
    // The cases run in order on the same data: the insert pushes the grid to 22 rows and shifts
    // rows 5 to 21, then the delete of row 3 shifts rows 3 to 20 and brings it back to 21;
    // changing only comment, type and creation date redraws nothing.
    const Case cases[] = {
        {"nothing changed", QString(), {}, 21},
        {"credit of row 7", "UPDATE cards SET time_credit = 0.5 WHERE ID = 100070", {7}, 21},
        {"only the comment", "UPDATE cards SET comment = 'x', type = 'y', date_creation = 1 WHERE ID = 100080", {}, 21},
        {"unlimited play alone", "UPDATE cards SET unlimited_play = -1 WHERE ID = 100090", {9}, 21},
        {"a card between rows 4 and 5", "INSERT INTO cards (ID, active) VALUES (100045, -1)", range(5, 21), 22},
        {"the card of row 3 deleted", "DELETE FROM cards WHERE ID = 100030", range(3, 20), 21},
    };
    for (const Case& c : cases) {
        if (!c.sql.isEmpty()) dbMain.exec(c.sql);
        mark(g);
        modFunctions::subFillCards(false);
        EXPECT_EQ(redrawn(g), c.rows) << c.what;
        EXPECT_EQ(g->rows(), c.gridRows) << c.what;
        expectKeyed(colCards, cardKey, c.what);
    }
    // With one card added after row 4 and the card of row 3 removed, row 9 holds card 100090 again
    // and shows its unlimited play.
    EXPECT_EQ(rowTexts(g, 9).mid(0, 2), (QStringList{"100090", "ไม่จำกัดเวลา"}));  // after one card in, one out
}

TEST_F(CardList, AFlaggedRecordRedrawsItsRowAndEveryRowAfterIt) {
    for (int i = 1; i <= 6; ++i) addCard({100000 + i});
    modFunctions::subFillCards(false);
    // The recharge dialog wrote the sale into the listed record and flagged it.
    colCards.at(4)->TimeCredit = 3;
    colCards.at(4)->ForceRefresh = true;
    dbMain.run(QStringLiteral("UPDATE cards SET time_credit = 3 WHERE ID = 100004"));
    mark(ui().fxgCards);
    modFunctions::subFillCards(false);
    EXPECT_EQ(redrawn(ui().fxgCards), range(4, 6));
    // A credit of 3 days shows as 72 hours.
    EXPECT_EQ(ui().fxgCards->text(4, 1), QStringLiteral("72:00:00"));
}

TEST_F(CardList, TheSelectionIsARowNumberThatSurvivesTheRefill) {
    for (int i = 1; i <= 5; ++i) addCard({100000 + i});
    modFunctions::subFillCards(false);
    // The selection is a row number, so after card 100003 is deleted row 3 stays selected and now
    // holds card 100004.
    selectCard(3);
    dbMain.exec(QStringLiteral("DELETE FROM cards WHERE ID = 100003"));
    frmMainLists::tmrCrdRefresh_Timer();
    EXPECT_EQ(lngSelCardIndex, 3);
    EXPECT_EQ(ui().fxgCards->foreColor(3, 0), syscolor::highlightText());
    EXPECT_EQ(ui().lblCrdSel[0]->text(), QStringLiteral(" หมายเลขคูปอง 100004"));  // the tick shows the card now there
}

TEST_F(CardList, AnEmptyTableEmptiesTheListAndItsRowsAndThePanelReadsNothing) {
    for (int i = 1; i <= 3; ++i) addCard({100000 + i});
    modFunctions::subFillCards(false);
    selectCard(2);
    // An empty table leaves the grid with this many rows, counting row 0.
    intEmptyGridRows = 7;
    dbMain.exec(QStringLiteral("DELETE FROM cards"));
    frmMainLists::tmrCrdRefresh_Timer();

    ListGrid* g = ui().fxgCards;
    EXPECT_EQ(g->rows(), 7);
    EXPECT_FALSE(g->isEnabled());
    EXPECT_TRUE(colCards.isEmpty());
    for (int r = 1; r < 7; ++r) EXPECT_EQ(rowTexts(g, r), (QStringList{"", "", "", ""})) << r;
    EXPECT_EQ(ui().lblCrdListTotal->text(), QStringLiteral(" 00:00:00"));
    EXPECT_EQ(ui().lblCrdListTotal->toolTip(), QStringLiteral("0/0active rorizarur cards"));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    // Commands on the row that was selected find no card.
    ui().cmdCrdButtons[1]->click();
    // The command looks up the card at the row that was selected, finds none, and shows message
    // 19.
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{19});
}

TEST_F(CardList, NothingChangesWithTheDatabaseClosedOrCardsSwitchedOff) {
    addCard({100001});
    modFunctions::subFillCards(false);
    addCard({100002});
    // With cards switched off, even a forced tick reads nothing, so the card added after the first
    // fill stays unlisted.
    intActivateCards = 0;
    frmMainLists::tmrCrdRefresh_Timer(true);
    EXPECT_EQ(colCards.count(), 1);
    intActivateCards = 1;
    blnDBOpen = false;
    modFunctions::subFillCards(false);
    blnDBOpen = true;
    EXPECT_EQ(colCards.count(), 1);
    EXPECT_EQ(ui().fxgCards->rows(), 2);
}

TEST_F(CardList, APumpedRefillLetsEventsRunWhileTheOldListStaysInPlace) {
    {
        // One transaction around the 30000 inserts keeps the setup fast.
        sqlite::Transaction tr(dbMain);
        for (int i = 0; i < 30000; ++i) dbMain.run(QStringLiteral("INSERT INTO cards (ID, active) VALUES (?, -1)"), 200000 + i);
        tr.commit();
    }
    for (bool pump : {true, false}) {
        int seen = -1;
        // A zero-delay single shot runs only when events are processed: during a pumped refill,
        // while the list is still cleared, it sees 0; without pumping it runs at processEvents
        // after the fill and sees 30000.
        QTimer::singleShot(0, [&seen] { seen = colCards.count(); });
        colCards.clear();
        modFunctions::subFillCards(pump);
        QCoreApplication::processEvents();
        // Pumping: the event ran meanwhile and saw the list before the refill.
        EXPECT_EQ(seen, pump ? 0 : 30000) << pump;
    }
}

TEST_F(CardList, ATickThatKeepsFailingShowsItsBoxOnceUntilATickWorks) {
    addCard({100001});
    dbMain.exec(QStringLiteral("ALTER TABLE cards RENAME TO cards_away"));
    // Both failing ticks are logged, but only the first shows message 44.
    frmMainLists::tmrCrdRefresh_Timer();
    frmMainLists::tmrCrdRefresh_Timer();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{44});
    EXPECT_EQ(env.logText().count(QStringLiteral("frmMain.tmrCrdRefresh_TimerError")), 2);
    // A manual refresh always reports.
    frmMainLists::tmrCrdRefresh_Timer(true);
    EXPECT_EQ(env.presenter.count(44), 2);

    dbMain.exec(QStringLiteral("ALTER TABLE cards_away RENAME TO cards"));
    frmMainLists::tmrCrdRefresh_Timer();
    EXPECT_EQ(colCards.count(), 1);
    // After a tick that worked, the next failure shows its box again, which brings the count to 3.
    dbMain.exec(QStringLiteral("ALTER TABLE cards RENAME TO cards_away"));
    frmMainLists::tmrCrdRefresh_Timer();
    EXPECT_EQ(env.presenter.count(44), 3);
    // Restores the table for TearDown.
    dbMain.exec(QStringLiteral("ALTER TABLE cards_away RENAME TO cards"));
}

TEST_F(CardList, TheRefreshTimerTakesItsIntervalAndStopsAtZero) {
    intCrdListUpdateInterval = 7;
    modFunctions::subInitCards();
    // The interval setting is in seconds and becomes 7000 milliseconds.
    EXPECT_EQ(ui().tmrCrdRefresh->interval(), 7000);
    EXPECT_TRUE(ui().tmrCrdRefresh->isActive());
    intCrdListUpdateInterval = 0;
    modFunctions::subInitCards();
    // At zero the timer is stopped, yet it still reports itself enabled.
    EXPECT_FALSE(ui().tmrCrdRefresh->isActive());
    EXPECT_TRUE(ui().tmrCrdRefresh->isEnabled());
}

TEST_F(CardList, SetUpEnablesByTheDatabaseAndTheCreationRights) {
    // Without the creation right only the creation commands, button 0 and menu item 0, are
    // disabled; menu item 10 and button 1 stay enabled.
    objCurrentUser.AccessCardCreation = false;
    modFunctions::subInitCards();
    EXPECT_FALSE(ui().cmdCrdButtons[0]->isEnabled());
    EXPECT_FALSE(ui().mnuCrd[0]->isEnabled());
    EXPECT_TRUE(ui().mnuCrd[10]->isEnabled());
    EXPECT_TRUE(ui().cmdCrdButtons[1]->isEnabled());
    blnDBOpen = false;
    modFunctions::subInitCards();
    blnDBOpen = true;
    // With the database closed these card menu items are disabled, along with the grid and the
    // comment box.
    for (int i : {1, 2, 3, 4, 5, 6, 9, 11}) EXPECT_FALSE(ui().mnuCrd[i]->isEnabled()) << i;
    EXPECT_FALSE(ui().fxgCards->isEnabled());
    EXPECT_FALSE(ui().txtCrdComment->isEnabled());
}

using MemberList = CatalogueTest;

TEST_F(MemberList, FillsInLoginOrderComparingLoginsExactly) {
    addMember({"bob", 2.0 / 24});
    addMember({"Ann", 0, false});
    addMember({"carl", 0, true, 50000.0, true});
    modFunctions::subFillClients(false);
    ListGrid* g = ui().fxgClients;
    ASSERT_EQ(g->rows(), 4);
    // Logins are ordered Ann, bob, carl, and the inactive Ann shows grey.
    EXPECT_EQ(rowTexts(g, 1), (QStringList{"Ann", "00:00:00"}));
    EXPECT_EQ(rowTexts(g, 3), (QStringList{"carl", "ไม่จำกัดเวลา"}));
    EXPECT_EQ(g->foreColor(1, 1), syscolor::grayText());
    EXPECT_EQ(ui().lblCliListTotal->toolTip(), QStringLiteral("1/3พร้อมใช้งาน-สมาชิก"));
    // The collection key is the login in upper case.
    EXPECT_EQ(colClients.item("ANN")->login, QStringLiteral("Ann"));

    // A login whose letter case changed is another member from its row on.
    dbMain.exec(QStringLiteral("UPDATE clients SET login = 'BOB' WHERE login = 'bob'"));
    mark(g);
    modFunctions::subFillClients(false);
    EXPECT_EQ(redrawn(g), range(2, 3));
    expectKeyed(colClients, memberKey, "login case changed");
}

TEST_F(MemberList, EnableExpiryDecidesTheExpiryControlsAndTheDeleteCommands) {
    struct Case {
        qint16 setting;
        bool expiry, arrow, purge, remove;
    };
    const int designWidth = 855;  // the stand-in window's
    // Expiry settings 1, 0 and 2 decide the expiry label, the arrow of button 8, and which delete
    // item, 10 or 7, is shown.
    for (const Case& c : {Case{1, true, false, true, false}, Case{0, false, true, false, true}, Case{2, false, false, false, false}}) {
        intCliEnableExpiry = c.setting;
        modFunctions::subInitClients();
        EXPECT_EQ(ui().lbl40->isEnabled(), c.expiry) << c.setting;
        EXPECT_EQ(ui().lblCliSel[3]->isEnabled(), c.expiry) << c.setting;
        EXPECT_EQ(ui().lblCliSel[3]->text(), c.expiry ? QString() : QStringLiteral("ไม่ใช้งาน")) << c.setting;
        EXPECT_EQ(!ui().cmdCliButtons[8]->isHidden(), c.arrow) << c.setting;
        EXPECT_EQ(ui().mnuCli[10]->isVisible(), c.purge) << c.setting;
        EXPECT_EQ(ui().mnuCli[7]->isVisible(), c.remove) << c.setting;
        EXPECT_EQ(ui().mnuCliDD[7]->isVisible(), c.remove) << c.setting;
        // With its arrow hidden the modify button takes the arrow's place.
        EXPECT_EQ(twips::width(ui().cmdCliButtons[2]), c.expiry ? designWidth + twips::width(ui().cmdCliButtons[8]) : designWidth)
            << c.setting;
    }
}
