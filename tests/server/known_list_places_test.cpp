// Who gets a place in the known-workstation list: the café's own
// workstations keep theirs against connections that name adapter after
// adapter, a newcomer still gets one, and only a connected workstation is
// marked connected.
#include "support/link_fixture.h"

#include "core/clock.h"
#include "core/settings.h"
#include "server/known_workstations.h"
#include "server/lockdown.h"

using namespace protocol;

namespace {
// The names a workstation program sends as it connects (no lock-down).
QByteArray names(const QString& name, const QString& mac, const char* allowLockdown = "0") {
    return encode(in::WorkstationName, {name}) +
           encode(in::ComputerName, {name.toLower(), QStringLiteral("u"), QLatin1String(allowLockdown), mac});
}
QString cafeMac(int n) { return QStringLiteral("0200000000%1").arg(n, 2, 10, QLatin1Char('0')); }
QString peerMac(int n) { return QStringLiteral("0A000000%1").arg(n, 4, 10, QLatin1Char('0')); }
}  // namespace

class KnownPlaces : public LinkTest {
protected:
    // The café's workstations PC-01… as the start-up loads them from the
    // stored list, switched off: each last connected `daysAgo` days ago, the
    // first one day earlier than the next.
    void loadCafe(int count, double daysAgo) {
        arrMacAddresses.clear();
        for (int n = 1; n <= count; ++n)
            arrMacAddresses << cafeMac(n) << QStringLiteral("PC-%1").arg(n, 2, 10, QLatin1Char('0'))
                            << QString::number(appclock::nowDay() - daysAgo - (count - n), 'f', 6);
        knownworkstations::subLoadKnownWorkstations();
        ASSERT_EQ(colKnownWorkstations.count(), count);
    }
    static int cafeKept(int count) {
        int kept = 0;
        for (int n = 1; n <= count; ++n) kept += colKnownWorkstations.item(cafeMac(n)) != nullptr;
        return kept;
    }
    // `count` connections in turn, from the addresses in turn, each naming
    // an adapter of its own and closing.
    void flood(const QStringList& addresses, int count, int first = 0) {
        for (int i = first; i < first + count; ++i) {
            auto peer = connectFrom(addresses.at(i % addresses.size()).toLatin1().constData());
            ASSERT_TRUE(peer) << i;
            sendAndWait(*peer, names(QStringLiteral("ATK-%1").arg(i), peerMac(i)));
            peer->close();
            ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; })) << i;
        }
    }
    // The workstations report their state, and the state tick runs.
    void tick(std::initializer_list<FakeWorkstation*> alive) {
        for (FakeWorkstation* w : alive) sendAndWait(*w, encode(in::WorkstationState, {QStringLiteral("2")}));
        server->tmrStateUpdade_Timer();
    }
    std::unique_ptr<FakeWorkstation> newcomer(const char* address, const QString& name, const QString& mac) {
        auto w = connectFrom(address);
        if (w) sendAndWait(*w, names(name, mac));
        return w;
    }
    static bool connectedEntry(const QString& mac) {
        const auto entry = colKnownWorkstations.item(mac);
        return entry && entry->CurrentlyConnected && !modFunctions::funFindWorkstationByMac(*entry)->Key.isEmpty();
    }
    // A new run: the list as stored, nothing remembered of the last one.
    static void restart() {
        knownworkstations::subLoadKnownWorkstations();
        knownworkstations::forgetRun();
    }
};

// Connections of one address, or of a few, that each name a new adapter and
// close push none of the café's switched-off workstations out of the list,
// before a restart or after it, whether the list had room beyond them or
// not: they take the room and each other's places. A new workstation then
// still gets a place (one a newcomer left). The flood once emptied the list
// of every workstation that was off, and the console could wake none of
// them.
TEST_F(KnownPlaces, AFloodOfAdaptersPushesOutNoneOfTheCafesWorkstations) {
    const struct {
        const char* what;
        int places;
        QStringList addresses;
    } cases[] = {
        {"room beyond the café's, one address", 12, {"127.0.0.5"}},
        {"room beyond the café's, three addresses", 12, {"127.0.0.5", "127.0.0.6", "127.0.0.7"}},
        {"no room, one address", 10, {"127.0.0.5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lngWorkstationCount = c.places;
        loadCafe(10, 2);
        flood(c.addresses, 30);
        EXPECT_EQ(cafeKept(10), 10);
        EXPECT_LE(colKnownWorkstations.count(), c.places);

        restart();
        flood(c.addresses, 30, 100);
        EXPECT_EQ(cafeKept(10), 10);

        if (c.places > 10) {
            auto honest = newcomer("127.0.0.9", QStringLiteral("NEW-1"), QStringLiteral("0200000000F1"));
            ASSERT_TRUE(honest);
            EXPECT_TRUE(connectedEntry(QStringLiteral("0200000000F1")));
            EXPECT_EQ(cafeKept(10), 10);
            honest->close();
            ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; }));
        }
        colKnownWorkstations.clear();
        knownworkstations::forgetRun();
    }
}

// A list full of the café's workstations: one not seen for months gives its
// place at once (the oldest, as a full list always gave); one seen lately
// only to a newcomer that has stayed connected five minutes, and to one a
// run from an address; a newcomer from that address takes its own
// address's place back at once.
TEST_F(KnownPlaces, APlaceOfTheCafesGoesToANewcomerThatStaysOnceAnAddress) {
    appclock::freezeMonotonic(1'000'000);
    lngWorkstationCount = 4;
    loadCafe(4, 1);
    colKnownWorkstations.item(cafeMac(2))->DateLastConnection = appclock::nowDay() - 90;

    auto back = newcomer("127.0.0.5", QStringLiteral("BACK"), QStringLiteral("0200000000F1"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(connectedEntry(QStringLiteral("0200000000F1")));
    EXPECT_FALSE(colKnownWorkstations.item(cafeMac(2)));  // not seen for 90 days

    auto fresh = newcomer("127.0.0.6", QStringLiteral("NEW-2"), QStringLiteral("0200000000F2"));
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(colKnownWorkstations.item(QStringLiteral("0200000000F2")));
    for (int minute = 1; minute < 5; ++minute) {
        appclock::advance(60'000);
        tick({back.get(), fresh.get()});
    }
    appclock::advance(59'000);
    tick({back.get(), fresh.get()});
    EXPECT_FALSE(colKnownWorkstations.item(QStringLiteral("0200000000F2")));
    EXPECT_EQ(cafeKept(4), 3);
    appclock::advance(1000);
    tick({back.get(), fresh.get()});
    EXPECT_TRUE(connectedEntry(QStringLiteral("0200000000F2")));
    EXPECT_FALSE(colKnownWorkstations.item(cafeMac(1)));  // the oldest seen lately
    EXPECT_EQ(cafeKept(4), 2);

    // A second one from that address, however long it stays, takes none.
    auto second = newcomer("127.0.0.6", QStringLiteral("NEW-3"), QStringLiteral("0200000000F3"));
    ASSERT_TRUE(second);
    for (int minute = 1; minute <= 6; ++minute) {
        appclock::advance(60'000);
        tick({back.get(), fresh.get(), second.get()});
    }
    EXPECT_FALSE(colKnownWorkstations.item(QStringLiteral("0200000000F3")));
    EXPECT_EQ(cafeKept(4), 2);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("0200000000F3 (workstation NEW-3) is not added: 127.0.0.6 has "
                                                      "taken the place of a workstation seen lately once this run")))
        << env.logText().toStdString();

    // Newcomers' places, left, go at once: its own address's first, not
    // the older one of another's.
    back->close();
    fresh->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    auto third = newcomer("127.0.0.6", QStringLiteral("NEW-4"), QStringLiteral("0200000000F4"));
    ASSERT_TRUE(third);
    EXPECT_TRUE(connectedEntry(QStringLiteral("0200000000F4")));
    EXPECT_TRUE(colKnownWorkstations.item(QStringLiteral("0200000000F1")));
    EXPECT_FALSE(colKnownWorkstations.item(QStringLiteral("0200000000F2")));
    EXPECT_EQ(cafeKept(4), 2);
}

// A workstation that comes back with a new adapter has its old entry (same
// name, not connected) removed when it reports again on a later day; a
// newcomer naming itself after the café's workstations removes none of
// them, and an address removes one seen lately once a run.
TEST_F(KnownPlaces, NamesRemoveTheCafesWorkstationsOnlyFromAWorkstationBackOnALaterDay) {
    lngWorkstationCount = 12;
    loadCafe(3, 2);
    auto peer = newcomer("127.0.0.5", QStringLiteral("PC-01"), peerMac(1));
    ASSERT_TRUE(peer);
    sendAndWait(*peer, names(QStringLiteral("PC-02"), peerMac(1)));
    sendAndWait(*peer, names(QStringLiteral("PC-02"), peerMac(1)));
    EXPECT_EQ(cafeKept(3), 3);

    // The next day it is the café's: PC-02's old entry goes, once.
    peer->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; }));
    appclock::setNow(appclock::now().addDays(1));
    auto back = newcomer("127.0.0.5", QStringLiteral("PC-02"), peerMac(1));
    ASSERT_TRUE(back);
    EXPECT_FALSE(colKnownWorkstations.item(cafeMac(2)));
    sendAndWait(*back, names(QStringLiteral("PC-03"), peerMac(1)));
    sendAndWait(*back, names(QStringLiteral("PC-03"), peerMac(1)));
    EXPECT_TRUE(colKnownWorkstations.item(cafeMac(3)));
    EXPECT_TRUE(colKnownWorkstations.item(cafeMac(1)));
}

// A workstation that leaves while the box its names raised is open (this
// computer cannot lock it) is not put back in the list as connected when
// the box is answered: its close said it was gone. The box once marked it
// connected for good, and with every place taken the next workstation got
// none, its tile with it, until a restart.
TEST_F(KnownPlaces, AWorkstationGoneWhileItsBoxIsOpenIsNotMarkedConnected) {
    const struct {
        const char* what;
        bool known;
    } cases[] = {{"a new workstation", false}, {"one of the café's", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lngWorkstationCount = 2;
        colKnownWorkstations.clear();
        knownworkstations::forgetRun();
        if (c.known) loadCafe(1, 1);
        lockdown::resetRunWarnings();
        auto staying = newcomer("127.0.0.5", QStringLiteral("STAY"), QStringLiteral("0200000000E1"));
        ASSERT_TRUE(staying);

        auto leaving = connectFrom("127.0.0.6");
        ASSERT_TRUE(leaving);
        env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec&) {
            leaving->close();
            ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
        };
        leaving->sendRaw(names(QStringLiteral("PC-01"), cafeMac(1), "1"));
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return env.presenter.count(1) == 1; }));
        FakeWorkstation::settle(50);
        env.presenter.whileOpen = nullptr;
        const auto gone = colKnownWorkstations.item(cafeMac(1));
        EXPECT_EQ(gone != nullptr, c.known);
        if (gone) EXPECT_FALSE(gone->CurrentlyConnected);

        if (!c.known) {
            auto next = newcomer("127.0.0.7", QStringLiteral("NEXT"), QStringLiteral("0200000000E3"));
            ASSERT_TRUE(next);
            EXPECT_TRUE(connectedEntry(QStringLiteral("0200000000E3")));
            next->close();
        }
        staying->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; }));
    }
}
