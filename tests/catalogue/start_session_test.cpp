// The start-session pop-up: a chosen workstation place or the first
// available one, for the card or member selected on the tab in front.
#include "catalogue_fixture.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "server/protocol.h"
#include "server/shown_places.h"

#include <QAction>
#include <QApplication>

using namespace catalogue;

using StartSession = CatalogueTest;

TEST_F(StartSession, AChosenPlaceGetsTheCardOrMemberOfTheTabInFront) {
    addCard({100001, 0, true, 50000.0, true});
    addMember({"ann", 0});
    addMember({"bob"});
    modFunctions::subFillCards(false);
    modFunctions::subFillClients(false);
    Station one(QStringLiteral("PC-1"), 2);
    Station two(QStringLiteral("PC-2"), 2);

    selectCard(1);
    ui().mnuCrdStartSessionWorkstation[2]->trigger();
    EXPECT_EQ(two.take(), protocol::encode(protocol::out::SessionOpen, {"2", "", "100001"}));
    EXPECT_TRUE(one.take(50).isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), ui().fxgCards);

    window->tab = QStringLiteral("k3");
    ui().mnuCrdStartSessionWorkstation[1]->trigger();  // no member selected
    selectMember(1);
    // A session that used up its credit is no use: ann is judged by her credit.
    one.record->SessionID = 5;
    one.record->SessionType = 4;
    one.record->State = 8;
    one.record->CurrentClient->login = QStringLiteral("ann");
    ui().mnuCrdStartSessionWorkstation[1]->trigger();
    selectMember(2);
    ui().mnuCrdStartSessionWorkstation[1]->trigger();
    EXPECT_EQ(one.take(), protocol::encode(protocol::out::SessionOpen, {"4", "pw", "bob"}));
    EXPECT_EQ(env.presenter.numbers(), (QList<qint32>{59, 77, 58, 59}));
    EXPECT_EQ(QApplication::focusWidget(), ui().fxgClients);

    window->tab = QStringLiteral("k4");
    ui().mnuCrdStartSessionWorkstation[1]->trigger();
    ui().mnuCrdStartSessionFirstCilent->trigger();
    EXPECT_EQ(env.presenter.boxes.size(), 4);
}

TEST_F(StartSession, APlaceWhoseWorkstationHasGoneIsAFailureNotMessage59) {
    addCard({100001});
    modFunctions::subFillCards(false);
    Station one(QStringLiteral("PC-1"), 2);
    selectCard(1);
    one.drop();  // still a place, no longer connected
    ui().mnuCrdStartSessionWorkstation[1]->trigger();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{44});
    EXPECT_TRUE(env.logText().contains(QStringLiteral("frmMain.mnuCrdStartSessionWorkstation_ClickError")));
    EXPECT_TRUE(one.take(50).isEmpty());
}

TEST_F(StartSession, TheFirstAvailableItemIsTheStartButtonOfTheTabInFront) {
    addCard({100001});
    addMember({"ann"});
    modFunctions::subFillCards(false);
    modFunctions::subFillClients(false);
    Station busy(QStringLiteral("PC-1"), 6);
    Station free(QStringLiteral("PC-2"), 2);
    selectCard(1);
    selectMember(1);
    ui().mnuCrdStartSessionFirstCilent->trigger();
    EXPECT_EQ(free.take(), protocol::encode(protocol::out::SessionOpen, {"2", "", "100001"}));
    window->tab = QStringLiteral("k3");
    ui().mnuCrdStartSessionFirstCilent->trigger();
    EXPECT_EQ(free.take(), protocol::encode(protocol::out::SessionOpen, {"4", "pw", "ann"}));
    EXPECT_TRUE(busy.take(50).isEmpty());
}

// A connected workstation that has no place of its own in the café's list
// is on the place it borrows (that of the café's workstation that is off):
// the place's item, which names it, starts the session on it, and the first
// available workstation may be it. The item reached the workstation that is
// off, and failed.
TEST_F(StartSession, AWorkstationOnABorrowedPlaceGetsTheSessionOfThatPlace) {
    shownplaces::forget();
    const qint32 places = std::exchange(lngWorkstationCount, 1);
    addCard({100001});
    modFunctions::subFillCards(false);
    auto off = std::make_shared<clsMacAddress>();
    off->MacAddress = QStringLiteral("MAC-PC-0");
    off->WorkstationName = QStringLiteral("PC-0");
    Station visitor(QStringLiteral("NEW"), 2);
    colKnownWorkstations.remove(visitor.record->ComputerMacAddress);
    colKnownWorkstations.add(off->MacAddress, off);
    selectCard(1);
    ui().mnuCrdStartSessionWorkstation[1]->trigger();
    EXPECT_EQ(visitor.take(), protocol::encode(protocol::out::SessionOpen, {"2", "", "100001"}));
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{59});
    visitor.record->State = 2;
    ui().mnuCrdStartSessionFirstCilent->trigger();
    EXPECT_EQ(visitor.take(), protocol::encode(protocol::out::SessionOpen, {"2", "", "100001"}));
    colKnownWorkstations.remove(off->MacAddress);
    lngWorkstationCount = places;
}
