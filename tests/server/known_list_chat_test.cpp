// The known-workstation list, its stored form, and the operator's chat.
#include "link_fixture.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "server/known_workstations.h"

using namespace protocol;

class KnownList : public LinkTest {
protected:
    static QString stored() {
        return modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("Workstations"),
                                                   QStringLiteral("Mac Addresses"), QString())
            .toString();
    }
    static QStringList names() {
        QStringList out;
        for (const auto& e : colKnownWorkstations) out << e.item->WorkstationName;
        return out;
    }
    static void add(const QString& mac, const QString& name, double date, bool connected) {
        modFunctions::subUpdateWksnList(mac, name, date, connected, false);
    }
};

TEST_F(KnownList, EntriesAreKeptInNameOrderAndStoredAsTriples) {
    add(QStringLiteral("M1"), QStringLiteral("beta"), 1, false);
    add(QStringLiteral("M2"), QStringLiteral("Alpha"), 2, false);
    modFunctions::subUpdateWksnList(QStringLiteral("M3"), QStringLiteral("alpha2"), 3.5, true, true);
    EXPECT_EQ(names(), QStringList({"Alpha", "alpha2", "beta"}));
    // The stored text shows the order before the sort of this update.
    EXPECT_EQ(stored(), QStringLiteral("M2#Alpha#2#M1#beta#1#M3#alpha2#3.5"));
    EXPECT_EQ(arrMacAddresses.size(), 9);
}

TEST_F(KnownList, AddressLookUpIgnoresCaseAndSameNameEntriesThatAreGoneGiveWay) {
    add(QStringLiteral("AA"), QStringLiteral("PC1"), 1, false);
    add(QStringLiteral("BB"), QStringLiteral("PC1"), 2, false);  // same name, new adapter: added
    EXPECT_EQ(colKnownWorkstations.count(), 2);
    add(QStringLiteral("bb"), QStringLiteral("PC1"), 3, true);   // reported again: the old entry goes
    ASSERT_EQ(colKnownWorkstations.count(), 1);
    EXPECT_EQ(colKnownWorkstations.at(1)->MacAddress, QStringLiteral("BB"));
    EXPECT_EQ(colKnownWorkstations.at(1)->DateLastConnection, 3);

    // The look-up from an entry to the connected workstation is exact.
    auto w = connectWorkstation();
    record(1)->ComputerMacAddress = QStringLiteral("bb");
    EXPECT_EQ(modFunctions::funFindWorkstationByMac(*colKnownWorkstations.at(1))->Key, QString());
    record(1)->ComputerMacAddress = QStringLiteral("BB");
    EXPECT_EQ(modFunctions::funFindWorkstationByMac(*colKnownWorkstations.at(1)), record(1));
}

TEST_F(KnownList, FullListReplacesTheOldestAbsentEntryOrAddsNothing) {
    lngWorkstationCount = 3;
    add(QStringLiteral("A"), QStringLiteral("a"), 5, false);
    add(QStringLiteral("B"), QStringLiteral("b"), 2, false);
    add(QStringLiteral("C"), QStringLiteral("c"), 2, false);
    add(QStringLiteral("D"), QStringLiteral("d"), 9, true);
    EXPECT_EQ(names(), QStringList({"a", "c", "d"}));  // b: oldest, first of the tie

    // Every other entry connected or newer: nothing is added, logged once.
    colKnownWorkstations.item(QStringLiteral("A"))->CurrentlyConnected = true;
    colKnownWorkstations.item(QStringLiteral("C"))->CurrentlyConnected = true;
    add(QStringLiteral("E"), QStringLiteral("e"), 10, true);
    add(QStringLiteral("F"), QStringLiteral("f"), 11, true);
    EXPECT_EQ(names(), QStringList({"a", "c", "d"}));
    EXPECT_EQ(env.logText().count(QStringLiteral("known-workstation list is full")), 1);
}

TEST_F(KnownList, HashInAReportedNameCannotShiftTheStoredFields) {
    modFunctions::subUpdateWksnList(QStringLiteral("M#1"), QStringLiteral("PC#7"), 4, true, true);
    EXPECT_EQ(stored().split(u'#').size(), 3);
    EXPECT_EQ(stored(), QStringLiteral("M_1#PC_7#4"));
}

TEST_F(KnownList, TheStoredListIsLoadedBackAtStartAndKeptByTheNextReport) {
    lngWorkstationCount = 2;
    arrMacAddresses = QStringList({"AA", "beta", "45000.5", "BB", "Alpha", "45001", "CC", "gamma", "45002"});
    knownworkstations::subLoadKnownWorkstations();
    EXPECT_EQ(names(), QStringList({"Alpha", "beta"}));  // the first two triples, in name order
    const auto alpha = colKnownWorkstations.item(QStringLiteral("BB"));
    ASSERT_TRUE(alpha);
    EXPECT_DOUBLE_EQ(alpha->DateLastConnection, 45001);
    EXPECT_FALSE(alpha->CurrentlyConnected);

    modFunctions::subUpdateWksnList(QStringLiteral("AA"), QStringLiteral("beta"), 45003, true, true);
    EXPECT_EQ(stored(), QStringLiteral("BB#Alpha#45001#AA#beta#45003"));
}

using Chat = LinkTest;

TEST_F(Chat, OperatorLineIsKeptAndSentWithoutEndTags) {
    auto w = connectWorkstation();
    objCurrentUser.login = QStringLiteral("admin");
    appclock::setNow(fromDayNumber(45000 + (14 * 3600 + 5 * 60 + 9) / 86400.0));
    modFunctions::subWorkstationChat(*record(1), QStringLiteral("hel") + QLatin1String(kEndTag) + QStringLiteral("lo ก"));
    EXPECT_EQ(record(1)->ChatHistory.last(), QStringLiteral("14:05:09 admin: hello ก"));
    EXPECT_TRUE(w->waitForReceived(QByteArray(out::ChatMessage) + "hello \xA1" + E));

    const int lines = record(1)->ChatHistory.size();
    w->clearReceived();
    modFunctions::subWorkstationChat(*record(1), QString());
    EXPECT_EQ(record(1)->ChatHistory.size(), lines);

    // A separator would split the text on the workstation: refused, kept here.
    EXPECT_THROW(modFunctions::subWorkstationChat(*record(1), QStringLiteral("a") + QLatin1String(kSeparator)), AppError);
    EXPECT_EQ(record(1)->ChatHistory.size(), lines + 1);
    FakeWorkstation::settle(30);
    EXPECT_TRUE(w->received().isEmpty());
}
