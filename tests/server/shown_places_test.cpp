// What the tile area shows: the café's list, and every connected workstation
// that has no entry of its own on a place it borrows while it is connected.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/settings.h"
#include "server/known_workstations.h"
#include "server/shown_places.h"

using namespace protocol;

namespace {
}  // namespace

class ShownPlaces : public SessionTest {
protected:
    // The café's PC-01 to PC-n, switched off, PC-01 last connected n days
    // ago and each next one a day later.
    void loadCafe(int n) {
        lngWorkstationCount = n;
        for (int i = 1; i <= n; ++i)
            modFunctions::subUpdateWksnList(cafeMac(i), QStringLiteral("PC-%1").arg(i, 2, 10, QLatin1Char('0')),
                                            appclock::nowDay() - (n + 1 - i), false, false);
    }
    // A workstation that names itself with the adapter `mac` (one that is
    // none, "none", is not kept: the workstation has no adapter).
    std::unique_ptr<FakeWorkstation> named(const QString& name, const QString& mac) {
        auto w = connectWorkstation();
        send(*w, msg(in::WorkstationName, {name}) + msg(in::ComputerName, {name.toLower(), QStringLiteral("u"),
                                                                            QStringLiteral("0"), mac}));
        return w;
    }
    // What each place shows: the visitor's name, else the entry's.
    static QStringList shown(int count) {
        QStringList names;
        for (const auto& place : shownplaces::arrange(count))
            names << (place.visitor ? QStringLiteral("*") + place.visitor->WorkstationName
                      : place.entry ? place.entry->WorkstationName
                                    : QString());
        return names;
    }
    void leave(std::unique_ptr<FakeWorkstation>& w) {
        const int before = colWorkstations.count();
        w->close();
        w.reset();
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return colWorkstations.count() == before - 1; }));
    }
};

// A list full of the café's workstations, all off: a newcomer borrows the
// place of the one last seen longest ago, a workstation that reports no
// adapter the next; one that writes its entry's adapter otherwise (letter
// case) is that entry's workstation. The café's own show on theirs. When
// the workstation of a borrowed place comes back, its borrower moves to a
// place still free and the others stay where they are; once a borrower
// leaves, its place shows the café's workstation again. No entry leaves the
// list.
TEST_F(ShownPlaces, AWorkstationWithoutAnEntryBorrowsAPlaceWhileItIsConnected) {
    loadCafe(5);
    auto a = named(QStringLiteral("NEW-A"), QStringLiteral("0A0000000001"));
    EXPECT_EQ(shown(5), (QStringList{"*NEW-A", "PC-02", "PC-03", "PC-04", "PC-05"}));
    auto d = named(QStringLiteral("PC-04"), cafeMac(4).toLower());
    auto b = named(QStringLiteral("PC-02"), cafeMac(2));
    auto c = named(QStringLiteral("NO-ADAPTER"), QStringLiteral("none"));
    EXPECT_EQ(shown(5), (QStringList{"*NEW-A", "PC-02", "*NO-ADAPTER", "PC-04", "PC-05"}));
    EXPECT_TRUE(shownplaces::isVisitor(*recordOf(*c)));
    EXPECT_FALSE(shownplaces::isVisitor(*recordOf(*b)));

    auto pc1 = named(QStringLiteral("PC-01"), cafeMac(1));
    EXPECT_EQ(shown(5), (QStringList{"PC-01", "PC-02", "*NO-ADAPTER", "PC-04", "*NEW-A"}));
    EXPECT_EQ(shownplaces::workstationAt(5), recordOf(*a));
    leave(a);
    leave(c);
    EXPECT_EQ(shown(5), (QStringList{"PC-01", "PC-02", "PC-03", "PC-04", "PC-05"}));
    EXPECT_EQ(colKnownWorkstations.count(), 5);
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(colKnownWorkstations.item(cafeMac(i))) << i;
}

// With room in the list a newcomer takes a place of its own and borrows
// none; several connections of one adapter show on one place; a place
// beyond the list's entries is an empty place until a visitor takes it.
TEST_F(ShownPlaces, RoomBeyondTheEntriesIsTakenFirstAndOneAdapterShowsOnce) {
    loadCafe(2);
    lngWorkstationCount = 4;
    auto a = named(QStringLiteral("NEW-A"), QStringLiteral("0A0000000001"));
    auto again = named(QStringLiteral("NEW-A"), QStringLiteral("0A0000000001"));
    auto c = named(QStringLiteral("NO-ADAPTER"), QStringLiteral("none"));
    EXPECT_EQ(shown(4), (QStringList{"NEW-A", "PC-01", "PC-02", "*NO-ADAPTER"}));
    EXPECT_FALSE(shownplaces::at(5).entry || shownplaces::at(5).visitor);
}
