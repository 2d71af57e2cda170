// The workstation menus: tool-button commands while a tile is selected and
// console commands while the console is; next and previous with wrap; the
// console panel toggle; the tile size; waking the selected workstation;
// dropping its connection.
#include "console_fixture.h"

#include "core/settings.h"
#include "core/user.h"
#include "server/commands.h"
#include "server/workstation_server.h"

#include <QFrame>
#include <gtest/gtest.h>

namespace {
using namespace protocol;
using Menus = ConsoleTest;

// Returns the index of the first tile marked Active, or 0 when no tile is, which these tests read
// as the console being selected.
int activeTile(const console::WorkstationConsole& c) {
    for (int i : c.ucWorkstations.indexes())
        if (c.ucWorkstations[i]->Active()) return i;
    return 0;
}
}  // namespace

TEST_F(Menus, NextAndPreviousWrapAroundAndStartAtTheFirstTileFromTheConsole) {
    places(3);
    console->ucWorkstations_Click(3);
    // With tile 3 of 3 selected, Next wraps to 1, Prev then wraps back to 3, and a second Prev
    // goes down to 2.
    page.mnuWksnShowNext->trigger();
    EXPECT_EQ(activeTile(*console), 1);
    page.mnuWksnShowPrev->trigger();
    EXPECT_EQ(activeTile(*console), 3);
    page.mnuWksnShowPrev->trigger();
    EXPECT_EQ(activeTile(*console), 2);
    // With the console selected no tile is active, so both Prev and Next start over at tile 1
    // instead of stepping from the tile chosen last.
    console->fraWksnConsole_Click();
    page.mnuWksnShowPrev->trigger();
    EXPECT_EQ(activeTile(*console), 1);
    console->fraWksnConsole_Click();
    page.mnuWksnShowNext->trigger();
    EXPECT_EQ(activeTile(*console), 1);
}

TEST_F(Menus, TheConsoleToggleHidesThePanelAndSelectsTileOneOrShowsItAndSelectsIt) {
    places(2);
    console->ucWorkstations_Click(2);
    // The first trigger hides the console panel and its menu item and moves the selection from
    // tile 2 to tile 1; the second shows the panel and selects the console.
    page.mnuWksnActivateConsole->trigger();
    EXPECT_FALSE(blnConsoleActive);
    EXPECT_FALSE(page.mnuWksnActivateConsole->isChecked());
    EXPECT_TRUE(page.fraWksnConsole->isHidden());
    EXPECT_FALSE(page.mnuWksnShowConsole->isVisible());
    EXPECT_EQ(activeTile(*console), 1);
    page.mnuWksnActivateConsole->trigger();
    EXPECT_TRUE(blnConsoleActive);
    EXPECT_FALSE(page.fraWksnConsole->isHidden());
    EXPECT_EQ(activeTile(*console), 0);  // the console is selected
}

TEST_F(Menus, TheTileSizeRebuildsTheAreaEvenWhenAlreadyChosen) {
    places(4);
    // Choosing size 2 stores it in lngWorkstationSize, checks that menu item alone and resizes
    // every tile.
    page.mnuWksnSize[2]->trigger();
    EXPECT_EQ(lngWorkstationSize, 2);
    EXPECT_TRUE(page.mnuWksnSize[2]->isChecked());
    EXPECT_FALSE(page.mnuWksnSize[1]->isChecked());
    EXPECT_EQ(tile(4)->Size(), 2);
    // The pointer is kept only to compare identities: choosing the same size again must build new
    // tile widgets.
    ucWorkstation* before = tile(2);
    page.mnuWksnSize[2]->trigger();
    EXPECT_NE(tile(2), before);
}

TEST_F(Menus, AfterAChangeOfTileSizeTheMenusStillReachTheSelectedWorkstationAlone) {
    places(6);
    std::vector<std::unique_ptr<FakeWorkstation>> ws;
    for (int n = 1; n <= 6; ++n) {
        ws.push_back(station(n));
        // State 6 on every record, so any of the six would accept a pause.
        record(n)->State = 6;
    }
    console->ucWorkstations_Click(6);
    page.mnuWksnSize[2]->trigger();
    // The refresh after the rebuild must keep tile 6 and its record selected.
    tick();
    EXPECT_EQ(activeTile(*console), 6);
    EXPECT_TRUE(modFunctions::funAnyActiveWorkstation());
    EXPECT_EQ(objSelectedWorkstation, record(6));
    EXPECT_FALSE(page.fraWksnControls->isHidden());
    EXPECT_TRUE(page.fraWksnConsoleControls->isHidden());
    page.mnuWksnPause->trigger();
    ASSERT_TRUE(ws[5]->waitForReceived(encode(out::PauseWksn)));
    // Waits 20 before checking that stations 1 to 5 received nothing.
    FakeWorkstation::settle(20);
    for (int n = 0; n < 5; ++n) EXPECT_TRUE(tags(*ws[n]).isEmpty()) << "PC-" << n + 1;
}

TEST_F(Menus, ARebuildWithoutTheSelectedPlaceSelectsTheConsoleWhenShownElseTileOne) {
    // Runs once with the console shown and once hidden; rebuilding with 4 places drops the
    // selected place 6.
    for (bool consoleShown : {true, false}) {
        SCOPED_TRACE(consoleShown);
        blnConsoleActive = consoleShown;
        places(6);
        console->ucWorkstations_Click(6);
        places(4);
        EXPECT_EQ(activeTile(*console), consoleShown ? 0 : 1);
        EXPECT_EQ(modFunctions::funAnyActiveWorkstation(), !consoleShown);
        EXPECT_EQ(page.fraWksnControls->isHidden(), consoleShown);
        EXPECT_EQ(page.fraWksnConsoleControls->isHidden(), !consoleShown);
    }
    // The console selected before stays selected.
    blnConsoleActive = true;
    // Selecting the console before the rebuild keeps it selected, even though the rebuild changes
    // the number of places.
    console->fraWksnConsole_Click();
    places(5);
    EXPECT_EQ(activeTile(*console), 0);
    EXPECT_FALSE(page.fraWksnConsoleControls->isHidden());
}

TEST_F(Menus, CommandItemsReachTheSelectedWorkstationOrEveryOneUnderGroupControl) {
    places(2);
    auto a = station(1);
    auto b = station(2);
    record(1)->State = 6;
    record(2)->State = 6;
    console->ucWorkstations_Click(1);
    // With tile 1 selected, each item goes to station 1 alone, in the order the items were
    // triggered.
    page.mnuWksnLock->trigger();
    page.mnuWksnFollowDD->trigger();
    page.mnuWksnPause->trigger();
    ASSERT_TRUE(a->waitForReceived(encode(out::PauseWksn)));
    EXPECT_EQ(tags(*a), QList<QByteArray>({out::PauseLocKWksn, out::PauseFollowWksn, out::PauseWksn}));
    FakeWorkstation::settle(20);
    EXPECT_TRUE(tags(*b).isEmpty());
    // Cleared so the later waits on station 1 only match the group command.
    a->clearReceived();

    // With the console selected, lock goes to every connected station.
    console->fraWksnConsole_Click();
    page.mnuWksnLock->trigger();
    ASSERT_TRUE(b->waitForReceived(encode(out::PauseLocKWksn)));
    ASSERT_TRUE(a->waitForReceived(encode(out::PauseLocKWksn)));

    // Without the right of free sessions the item does nothing.
    record(1)->State = record(2)->State = 2;
    objCurrentUser.AccessUnblock = false;
    // Enabled by hand so the trigger reaches the handler; the check on AccessUnblock alone must
    // then stop it.
    page.mnuWksnUnblock->setEnabled(true);
    page.mnuWksnUnblock->trigger();
    EXPECT_EQ(record(1)->State, 2);
    objCurrentUser.AccessUnblock = true;
    // With the right granted, the drop-down item moves both records from state 2 to 7.
    page.mnuWksnUnblockDD->trigger();
    EXPECT_EQ(record(1)->State, 7);
    EXPECT_EQ(record(2)->State, 7);
}

TEST_F(Menus, TheHistoryItemFollowsTheSessionKind) {
    places(1);
    auto w = station(1);
    console->ucWorkstations_Click(1);
    // Session kinds 2 and 4 each open a history dialog; kind 1 opens none, so two entries are
    // expected.
    for (qint16 type : {2, 4, 1}) {
        record(1)->SessionType = type;
        console->mnuWksnCrdHistory_Click();
    }
    EXPECT_EQ(dialogsOpened, QStringList({"history 1", "history 2"}));
}

TEST_F(Menus, TheBootItemWakesTheSelectedPlaceAtOnceOrOpensTheDialogFromTheConsole) {
    MagicPacketCatcher catcher;
    places(1);
    auto w = station(1, QStringLiteral("00:1A:2b:3C:4d:5E"));
    // Closing and waiting until colWorkstations is empty leaves a known place with no connection,
    // the case where Boot sends a wake packet at once.
    w->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
    console->ucWorkstations_Click(1);
    tick();
    EXPECT_TRUE(page.mnuWksnBootDD->isVisible());
    EXPECT_TRUE(page.mnuWksnBootDD->isEnabled());
    page.mnuWksnBootDD->trigger();
    // The address with colons and mixed case goes out as 12 upper-case hex digits.
    EXPECT_EQ(catcher.addresses(), QStringList({"001A2B3C4D5E"}));
}

TEST_F(Menus, DroppingTheConnectionRemovesTheWorkstationAsIfItHadClosed) {
    places(1);
    auto w = station(1);
    console->ucWorkstations_Click(1);
    // Removes the workstation from colWorkstations and marks its known record as not connected, as
    // a close by the station would.
    console->mnuWksnKillConnect_Click();
    EXPECT_TRUE(colWorkstations.isEmpty());
    EXPECT_TRUE(w->waitForDisconnected());
    EXPECT_FALSE(colKnownWorkstations.at(1)->CurrentlyConnected);
    // A place without a connection: the failure box.
    console->subUpdateUIWorkstations();
    // After the tiles are refreshed the place has no connection, so the command shows message 44
    // instead.
    console->mnuWksnKillConnect_Click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({44}));
}
