// Who gets a place in the known-workstation list: the café's own
// workstations keep theirs against newcomers however many, however long
// they stay and whenever they come back (each newcomer shown on a place it
// borrows meanwhile), a newcomer still gets a newcomer's place, a regular
// makes its own entry the café's and takes none of the café's, the
// operator's choice alone gives a café's place away, and only a connected
// workstation is marked connected.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "platform/registry_store.h"
#include "server/known_workstations.h"
#include "server/lockdown.h"
#include "server/regular_workstations.h"
#include "server/shown_places.h"

#include <QRegularExpression>
#include <QSet>

#include <functional>

using namespace protocol;

namespace {
// The names a workstation program sends as it connects (no lock-down).
QByteArray names(const QString& name, const QString& mac, const char* allowLockdown = "0") {
    return encode(in::WorkstationName, {name}) +
           encode(in::ComputerName, {name.toLower(), QStringLiteral("u"), QLatin1String(allowLockdown), mac});
}
QString peerMac(int n) { return QStringLiteral("0A000000%1").arg(n, 4, 10, QLatin1Char('0')); }
}  // namespace

class KnownPlaces : public SessionTest {
protected:
    // The café's workstations PC-01… as stored and as the start-up loads
    // them, switched off: each last connected `daysAgo` days ago, the first
    // one day earlier than the next.
    void loadCafe(int count, double daysAgo) {
        arrMacAddresses.clear();
        for (int n = 1; n <= count; ++n)
            arrMacAddresses << cafeMac(n) << QStringLiteral("PC-%1").arg(n, 2, 10, QLatin1Char('0'))
                            << QString::number(appclock::nowDay() - daysAgo - (count - n), 'f', 6);
        const auto store = [](const QString& value, const QString& text) {
            modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("Workstations"), value, text);
        };
        store(QStringLiteral("Mac Addresses"), arrMacAddresses.join(u'#'));
        store(QStringLiteral("Unconfirmed Mac Addresses"), QString());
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
    // A new run: the list and the regulars as stored, nothing remembered of
    // the last run.
    static void restart() {
        regsettings::flush();
        platform::RegistryStore::resetAll();
        regulars::forget();
        arrMacAddresses = modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("Workstations"),
                                                              QStringLiteral("Mac Addresses"), QString())
                              .toString()
                              .split(u'#');
        knownworkstations::subLoadKnownWorkstations();
        knownworkstations::forgetRun();
    }
    // The adapter of workstation PC-n (`station(n)`).
    static QString stationMac(int n) { return QStringLiteral("0200000000%1").arg(n, 2, 10, QLatin1Char('0')); }
    // The workstation's card or member session goes on from minute `from`
    // to minute `to` of its credit (half a day), a pass a minute.
    void playOn(FakeWorkstation& w, double from, double to) {
        for (double at = from; at < to;) {
            const double next = std::min(to, at + 1);
            play(w, next - at, 0.5 - next / 1440);
            at = next;
        }
    }
    // The server closes every connection.
    static void closeAll() {
        QList<QPointer<QTcpSocket>> sockets;
        for (const auto& e : colWorkstations) sockets << e.item->Cnx;
        for (const auto& socket : sockets)
            if (socket) socket->disconnectFromHost();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; }));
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

// A list full of the café's workstations gives none of their places to
// newcomers, however long they stay connected and however long ago the
// café's were last seen: six places, the café's six listed, four addresses
// each naming a new adapter and staying five and a half minutes. Each
// newcomer is told why in the log, and each is shown all the while on a
// place it borrows. They once took four places: at once those not seen for
// 30 days, the others after five minutes (2 of 6 left).
TEST_F(KnownPlaces, NewcomersThatStayTakeNoPlaceOfTheCafes) {
    const struct {
        const char* what;
        double daysAgo;
    } cases[] = {{"seen yesterday", 1}, {"not seen for 31 days", 31}, {"not seen for 90 days", 90}};
    appclock::freezeMonotonic(1'000'000);
    lngWorkstationCount = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loadCafe(6, c.daysAgo);
        std::vector<std::unique_ptr<FakeWorkstation>> staying;
        for (int n = 1; n <= 4; ++n) {
            staying.push_back(newcomer(QStringLiteral("127.0.0.%1").arg(4 + n).toLatin1().constData(),
                                       QStringLiteral("NEW-%1").arg(n), peerMac(n)));
            ASSERT_TRUE(staying.back());
        }
        for (int halfMinute = 1; halfMinute <= 11; ++halfMinute) {
            appclock::advance(30'000);
            for (const auto& w : staying) sendAndWait(*w, encode(in::WorkstationState, {QStringLiteral("2")}));
            server->tmrStateUpdade_Timer();
        }
        EXPECT_EQ(cafeKept(6), 6);
        for (int n = 1; n <= 4; ++n) EXPECT_FALSE(colKnownWorkstations.item(peerMac(n))) << n;
        EXPECT_TRUE(env.logText().contains(
            QStringLiteral("0A0000000004 (workstation NEW-4) is not added: every other entry is connected or one of the "
                           "café's, whose places go only by the operator's choice")))
            << env.logText().toStdString();
        QSet<const clsWorkstation*> onATile;
        for (const auto& place : shownplaces::arrange(6))
            if (place.visitor) onATile.insert(place.visitor.get());
        for (const auto& w : staying) EXPECT_TRUE(onATile.contains(recordOf(*w).get()));
        staying.clear();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; }));
        restart();
    }
}

// A newcomer's entry stays a newcomer's when it is reported again the next
// day (just after midnight) and after a restart: it removes none of the
// café's entries of its name, and a new workstation takes its place at once.
// Two peers naming themselves PC-01 and PC-02 once became the café's own that
// way, removed the café's PC-01 and PC-02, and kept the next newcomer out.
TEST_F(KnownPlaces, ANewcomersEntryStaysANewcomersOnLaterDaysAndAfterARestart) {
    appclock::setNow(QDateTime(QDate(2026, 12, 14), QTime(23, 50)));
    lngWorkstationCount = 8;
    loadCafe(6, 2);
    const auto visit = [&](const char* address, const QString& name, const QString& mac) {
        auto peer = newcomer(address, name, mac);
        ASSERT_TRUE(peer);
        peer->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; }));
    };
    visit("127.0.0.5", QStringLiteral("PC-01"), peerMac(1));
    visit("127.0.0.6", QStringLiteral("PC-02"), peerMac(2));
    appclock::setNow(QDateTime(QDate(2026, 12, 15), QTime(0, 0, 30)));
    visit("127.0.0.5", QStringLiteral("PC-01"), peerMac(1));
    visit("127.0.0.6", QStringLiteral("PC-02"), peerMac(2));
    EXPECT_EQ(cafeKept(6), 6);
    restart();
    EXPECT_EQ(cafeKept(6), 6);

    auto fresh = newcomer("127.0.0.7", QStringLiteral("NEW"), QStringLiteral("0200000000F1"));
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(connectedEntry(QStringLiteral("0200000000F1")));
    EXPECT_EQ(cafeKept(6), 6);
    EXPECT_EQ(int(colKnownWorkstations.item(peerMac(1)) != nullptr) + int(colKnownWorkstations.item(peerMac(2)) != nullptr),
              1);
}

// An address that connects again and again, each connection naming a new
// adapter, takes its own newcomers' places first, whether or not the close
// of its last connection has been read: with the connections left open
// (each reads connected when the next reports) as with each closed first.
// Neither the café's workstations, not seen for 31 days, nor the places of
// other addresses' newcomers go. With the connections open it once took the
// two newcomers' places, then three of the café's five.
TEST_F(KnownPlaces, AnAddressConnectingAgainAndAgainTakesItsOwnPlacesFirst) {
    lngWorkstationCount = 8;
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "each closed before the next" : "each left open");
        loadCafe(5, 31);
        for (const char* other : {"127.0.0.6", "127.0.0.7"}) {
            auto w = newcomer(other, QString::fromLatin1(other), QStringLiteral("0200000000E%1").arg(other[8]));
            ASSERT_TRUE(w);
            w->close();
            ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; }));
        }
        std::vector<std::unique_ptr<FakeWorkstation>> open;
        for (int i = 0; i < 6; ++i) {
            auto w = newcomer("127.0.0.5", QStringLiteral("ATK-%1").arg(i), peerMac(i));
            ASSERT_TRUE(w) << i;
            if (closed) {
                w->close();
                ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; })) << i;
            } else {
                open.push_back(std::move(w));
            }
        }
        EXPECT_EQ(cafeKept(5), 5);
        EXPECT_TRUE(colKnownWorkstations.item(QStringLiteral("0200000000E6")));
        EXPECT_TRUE(colKnownWorkstations.item(QStringLiteral("0200000000E7")));
        EXPECT_TRUE(colKnownWorkstations.item(peerMac(5)));
        EXPECT_EQ(colKnownWorkstations.count(), 8);
        open.clear();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; }));
        colKnownWorkstations.clear();
        knownworkstations::forgetRun();
    }
}

// Ten minutes of a card or member session booked on a newcomer's entry make
// it one of the café's (it then keeps its place against newcomers, across a
// restart); a post-paid session earns nothing. A regular takes none of the
// café's places, neither by the list's rule nor by its name: in a list full
// of the café's it is shown on a place it borrows, until the operator
// chooses. PC-7 back with a new adapter once took its old adapter's entry,
// and a regular the place of the café's workstation seen least lately,
// without a word in the window.
TEST_F(KnownPlaces, ARegularMakesItsOwnEntryTheCafesAndTakesNoneOfTheCafes) {
    appclock::setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    addCard({123456, 0.5});
    addMember({"ann", "pw", 0.5});
    lngWorkstationCount = 5;
    // The café's PC-01 to PC-03, and PC-7 under the adapter it had; room
    // for one.
    loadCafe(3, 3);
    modFunctions::subUpdateWksnList(QStringLiteral("0200000000A7"), QStringLiteral("PC-7"), appclock::nowDay() - 1,
                                    false, true);
    const auto card = [&](FakeWorkstation& w) { openCardSession(w, 123456); };
    const auto member = [&](FakeWorkstation& w) { openMemberSession(w, QStringLiteral("ann")); };
    const auto postPaid = [&](FakeWorkstation& w) { EXPECT_GT(openPostPaidSession(w), 0); };
    // Workstation PC-n opens a session and plays `minutes`, a pass a minute.
    const auto plays = [&](int n, const std::function<void(FakeWorkstation&)>& open, double minutes) {
        auto w = station(n);
        open(*w);
        playOn(*w, 0, minutes);
        return w;
    };
    const auto regular = [&](const FakeWorkstation& w) {
        return regulars::standingOf(regulars::identityOf(*recordOf(w))).since > 0;
    };

    plays(8, postPaid, 11);
    ASSERT_TRUE(colKnownWorkstations.item(stationMac(8)));
    EXPECT_TRUE(colKnownWorkstations.item(stationMac(8))->Unconfirmed);
    closeAll();
    {
        auto pc9 = plays(9, card, 11);
        EXPECT_TRUE(regular(*pc9));
    }
    EXPECT_FALSE(colKnownWorkstations.item(stationMac(8)));
    ASSERT_TRUE(colKnownWorkstations.item(stationMac(9)));
    EXPECT_FALSE(colKnownWorkstations.item(stationMac(9))->Unconfirmed);
    closeAll();
    restart();
    ASSERT_TRUE(colKnownWorkstations.item(stationMac(9)));
    EXPECT_FALSE(colKnownWorkstations.item(stationMac(9))->Unconfirmed);

    // Full of the café's: PC-7 with its new adapter earns, and takes nothing.
    auto pc7 = plays(7, member, 11);
    EXPECT_TRUE(regular(*pc7));
    EXPECT_FALSE(colKnownWorkstations.item(stationMac(7)));
    EXPECT_TRUE(colKnownWorkstations.item(QStringLiteral("0200000000A7")));
    EXPECT_EQ(cafeKept(3), 3);
    shownplaces::arrange(lngWorkstationCount);
    EXPECT_TRUE(shownplaces::isVisitor(*recordOf(*pc7)));
}

// The operator's choice is the one way to a place of the café's, and it
// changes the list only as he chose: the workstation still connected, with
// an adapter, the place it takes that of a workstation no connection
// reports; the removal, of a workstation no connection reports.
TEST_F(KnownPlaces, TheOperatorsChoiceChangesTheListOnlyAsChosen) {
    lngWorkstationCount = 3;
    loadCafe(3, 3);
    auto on = newcomer("127.0.0.5", QStringLiteral("PC-03"), cafeMac(3));
    auto visitor = newcomer("127.0.0.6", QStringLiteral("NEW"), peerMac(1));
    auto bare = connectWorkstation();
    send(*bare, encode(in::ComputerName, {QStringLiteral("bare"), QStringLiteral("u"), QStringLiteral("0"), QStringLiteral("none")}));
    ASSERT_TRUE(on && visitor && recordOf(*bare));
    EXPECT_EQ(knownworkstations::switchedOff().size(), 2);
    EXPECT_EQ(knownworkstations::switchedOff().front()->MacAddress, cafeMac(1));

    EXPECT_FALSE(knownworkstations::makeCafes(*recordOf(*visitor), cafeMac(3)));   // connected
    EXPECT_FALSE(knownworkstations::makeCafes(*recordOf(*visitor), peerMac(9)));  // no entry
    EXPECT_FALSE(knownworkstations::makeCafes(*recordOf(*bare), cafeMac(1)));     // no adapter
    EXPECT_FALSE(knownworkstations::remove(cafeMac(3)));
    EXPECT_EQ(cafeKept(3), 3);
    EXPECT_FALSE(colKnownWorkstations.item(peerMac(1)));

    const auto left = recordOf(*visitor);
    visitor->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 2; }));
    EXPECT_FALSE(knownworkstations::makeCafes(*left, cafeMac(2)));
    EXPECT_EQ(cafeKept(3), 3);

    EXPECT_TRUE(knownworkstations::remove(cafeMac(2)));
    EXPECT_FALSE(colKnownWorkstations.item(cafeMac(2)));
    EXPECT_TRUE(env.logText().contains(QRegularExpression(
        cafeMac(2) + QStringLiteral(" \\(workstation PC-02, last connected [^)]*\\) is removed from the list by the operator"))))
        << env.logText().toStdString();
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

// A workstation that never sent its workstation name earns as a regular
// (its computer name and adapter are its identity) and takes no entry by
// name: an empty name names no one. It once took every switched-off entry
// without a name, the café's too.
TEST_F(KnownPlaces, ARegularWithoutAWorkstationNameTakesNoEntryByName) {
    appclock::setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    addCard({123456, 0.5});
    lngWorkstationCount = 6;
    loadCafe(2, 3);
    for (const QString mac : {QStringLiteral("0C00000000E1"), QStringLiteral("0C00000000E2")})
        modFunctions::subUpdateWksnList(mac, QString(), appclock::nowDay() - 2, false, true);
    ASSERT_EQ(colKnownWorkstations.count(), 4);
    auto w = connectWorkstation();
    send(*w, msg(in::ComputerName, {QStringLiteral("pcx"), QStringLiteral("user"), QStringLiteral("0"),
                                    QStringLiteral("0200000000F1")}));
    ASSERT_TRUE(recordOf(*w) && recordOf(*w)->WorkstationName.isEmpty());
    openCardSession(*w, 123456);
    playOn(*w, 0, 11);
    EXPECT_TRUE(colKnownWorkstations.item(QStringLiteral("0C00000000E1")));
    EXPECT_TRUE(colKnownWorkstations.item(QStringLiteral("0C00000000E2")));
    EXPECT_EQ(cafeKept(2), 2);
}

// An adapter is one however its workstation writes it. A regular of the café
// that connects again and again, writing its adapter plain, with ":" and
// with "-", holds one place of the café's list: the list once kept each form
// as a key of its own while the regulars compared them without separators,
// and one card so bought three places (here the room beyond the café's six).
TEST_F(KnownPlaces, ARegularWritingItsAdapterThreeWaysHoldsOnePlace) {
    appclock::setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    lngWorkstationCount = 9;
    loadCafe(6, 3);
    clsWorkstation earning = cardSessionOf(QStringLiteral("PC-7"), QStringLiteral("0A0400000001"), 123456, 1);
    regulars::noteBooked(earning, regulars::kEarningUse);
    for (const QString form : {QStringLiteral("0A0400000001"), QStringLiteral("0A:04:00:00:00:01"),
                               QStringLiteral("0a-04-00-00-00-01")}) {
        SCOPED_TRACE(form.toStdString());
        auto w = newcomer("127.0.0.1", QStringLiteral("PC-7"), form);
        ASSERT_TRUE(w);
        EXPECT_TRUE(connectedEntry(QStringLiteral("0A0400000001")));
        w->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; }));
    }
    EXPECT_EQ(colKnownWorkstations.count(), 7);
    EXPECT_EQ(cafeKept(6), 6);
    const auto entry = colKnownWorkstations.item(QStringLiteral("0A0400000001"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->MacAddress, QStringLiteral("0A0400000001"));
    EXPECT_FALSE(entry->Unconfirmed);
    EXPECT_FALSE(knownworkstations::storedText().contains(u':'));
}

// The list an earlier version stored holds an adapter as each report wrote
// it: its forms of one adapter are read as one entry in the one form (the
// latest name and date, the café's when any form was), the list is written
// back so at once, and an address that is no adapter is left out as ever.
// The three forms once loaded as three places, and the boot dialog offered
// to wake the connected workstation under its other forms.
TEST_F(KnownPlaces, StoredFormsOfOneAdapterAreReadAsOneEntry) {
    lngWorkstationCount = 4;
    arrMacAddresses = QStringList{
        QStringLiteral("0A:04:00:00:00:01"), QStringLiteral("PC-7"),   QStringLiteral("45000"),
        QStringLiteral("0C0000000001"),      QStringLiteral("PC-01"),  QStringLiteral("45000"),
        QStringLiteral("0a0400000001"),      QStringLiteral("PC-7b"),  QStringLiteral("45002"),
        QStringLiteral("0A-04-00-00-00-01"), QStringLiteral("PC-7"),   QStringLiteral("45001"),
        QStringLiteral("0C:00:00:00:00:2"),  QStringLiteral("BAD"),    QStringLiteral("45000"),
        QStringLiteral("0c-00-00-00-00-03"), QStringLiteral("PC-03"),  QStringLiteral("45000"),
    };
    modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("Workstations"),
                                        QStringLiteral("Mac Addresses"), arrMacAddresses.join(u'#'));
    // Two of the three forms a newcomer's, one the café's; PC-03 a newcomer's.
    modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("Workstations"),
                                        QStringLiteral("Unconfirmed Mac Addresses"),
                                        QStringLiteral("0A:04:00:00:00:01#0a0400000001#0c-00-00-00-00-03"));
    knownworkstations::subLoadKnownWorkstations();
    ASSERT_EQ(colKnownWorkstations.count(), 3);
    const auto pc7 = colKnownWorkstations.item(QStringLiteral("0A0400000001"));
    ASSERT_TRUE(pc7);
    EXPECT_EQ(pc7->MacAddress, QStringLiteral("0A0400000001"));
    EXPECT_EQ(pc7->WorkstationName, QStringLiteral("PC-7b"));
    EXPECT_EQ(pc7->DateLastConnection, 45002);
    EXPECT_FALSE(pc7->Unconfirmed);
    const auto pc03 = colKnownWorkstations.item(QStringLiteral("0C0000000003"));
    ASSERT_TRUE(pc03);
    EXPECT_TRUE(pc03->Unconfirmed);

    regsettings::flush();
    const auto stored = [](const QString& value) {
        return modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("Workstations"), value,
                                                   QString())
            .toString();
    };
    const QStringList fields = stored(QStringLiteral("Mac Addresses")).split(u'#');
    ASSERT_EQ(fields.size(), 9);
    QStringList macs{fields[0], fields[3], fields[6]};
    macs.sort();
    EXPECT_EQ(macs, QStringList({"0A0400000001", "0C0000000001", "0C0000000003"}));
    EXPECT_EQ(stored(QStringLiteral("Unconfirmed Mac Addresses")), QStringLiteral("0C0000000003"));

    // Its workstation back, writing it another way, is that entry.
    auto w = newcomer("127.0.0.1", QStringLiteral("PC-7"), QStringLiteral("0A:04:00:00:00:01"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(connectedEntry(QStringLiteral("0A0400000001")));
    EXPECT_EQ(colKnownWorkstations.count(), 3);
}
