// The known-workstation list, its stored form, and the operator's chat.
#include "support/link_fixture.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/logger.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "server/chat_history.h"
#include "server/known_workstations.h"

#include "platform/registry_store.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <sys/inotify.h>
#include <unistd.h>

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
    add(QStringLiteral("0200000000B1"), QStringLiteral("beta"), 1, false);
    add(QStringLiteral("0200000000B2"), QStringLiteral("Alpha"), 2, false);
    modFunctions::subUpdateWksnList(QStringLiteral("0200000000B3"), QStringLiteral("alpha2"), 3.5, true, true);
    EXPECT_EQ(names(), QStringList({"Alpha", "alpha2", "beta"}));
    // The stored text shows the order before the sort of this update.
    EXPECT_EQ(stored(), QStringLiteral("0200000000B2#Alpha#2#0200000000B1#beta#1#0200000000B3#alpha2#3.5"));
    EXPECT_EQ(arrMacAddresses.size(), 9);
}

// An adapter is one however it is written: the list and the workstation's
// record hold it in its one form, so that the look-up from an entry to the
// connected workstation finds it whatever case or separators its report had.
TEST_F(KnownList, OneAdapterHoweverWrittenAndSameNameEntriesThatAreGoneGiveWay) {
    add(QStringLiteral("0200000000AA"), QStringLiteral("PC1"), 1, false);
    add(QStringLiteral("02:00:00:00:00:BB"), QStringLiteral("PC1"), 2, false);  // same name, new adapter: added
    EXPECT_EQ(colKnownWorkstations.count(), 2);
    add(QStringLiteral("0200000000bb"), QStringLiteral("PC1"), 3, true);   // reported again: the old entry goes
    ASSERT_EQ(colKnownWorkstations.count(), 1);
    EXPECT_EQ(colKnownWorkstations.at(1)->MacAddress, QStringLiteral("0200000000BB"));
    EXPECT_EQ(colKnownWorkstations.at(1)->DateLastConnection, 3);

    auto w = connectWorkstation();
    sendAndWait(*w, encode(in::ComputerName, {QStringLiteral("pc1"), QStringLiteral("u"), QStringLiteral("0"),
                                              QStringLiteral("02-00-00-00-00-bb")}));
    EXPECT_EQ(record(1)->ComputerMacAddress, QStringLiteral("0200000000BB"));
    EXPECT_EQ(modFunctions::funFindWorkstationByMac(*colKnownWorkstations.at(1)), record(1));
}

TEST_F(KnownList, FullListReplacesTheOldestAbsentEntryOrAddsNothing) {
    lngWorkstationCount = 3;
    add(QStringLiteral("02000000000A"), QStringLiteral("a"), 5, false);
    add(QStringLiteral("02000000000B"), QStringLiteral("b"), 2, false);
    add(QStringLiteral("02000000000C"), QStringLiteral("c"), 2, false);
    add(QStringLiteral("02000000000D"), QStringLiteral("d"), 9, true);
    EXPECT_EQ(names(), QStringList({"a", "c", "d"}));  // b: oldest, first of the tie
    // The place changing hands is said: it once went with no line at all.
    const QString log = env.logText();
    EXPECT_EQ(log.count(QStringLiteral("known-workstation list is full")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("modFunctions.subUpdateWksnList: the known-workstation list is full (3 places); "
                                            "02000000000B (workstation b, last connected ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(") gives its place to 02000000000D (workstation d)"))) << log.toStdString();

    // Every other entry connected or newer: nothing is added, logged once,
    // as the program's own line: the report of a workstation whose share of
    // the log is spent holds it back no more than any other.
    const logbudget::Scope report(logbudget::Source{QStringLiteral("127.0.0.9"), true});
    for (int i = 0; i < logbudget::kLinesPerMinute; ++i) modGlobalFunctions::subWriteLog(QStringLiteral("spent"));
    colKnownWorkstations.item(QStringLiteral("02000000000A"))->CurrentlyConnected = true;
    colKnownWorkstations.item(QStringLiteral("02000000000C"))->CurrentlyConnected = true;
    add(QStringLiteral("02000000000E"), QStringLiteral("e"), 10, true);
    add(QStringLiteral("02000000000F"), QStringLiteral("f"), 11, true);
    EXPECT_EQ(names(), QStringList({"a", "c", "d"}));
    EXPECT_EQ(env.logText().count(QStringLiteral("known-workstation list is full; address not added")), 1);

    // An entry not connected gives its place only to a newcomer that
    // connected later than it.
    colKnownWorkstations.item(QStringLiteral("02000000000A"))->CurrentlyConnected = false;
    add(QStringLiteral("020000000010"), QStringLiteral("g"), 4, true);
    EXPECT_EQ(names(), QStringList({"a", "c", "d"}));
}

// One connection, one place: a connection that names adapter after adapter
// (forty, in turn) holds one entry, each adapter it no longer reports marked
// not connected and given up, the first a new address takes; a workstation
// connected throughout keeps its entry, and once the connection has gone a
// new workstation takes a place. The forty once took every place, each
// marked connected for good: the next workstation found none, and played
// with no tile until a restart.
TEST_F(KnownList, AConnectionNamingAdapterAfterAdapterHoldsOnePlace) {
    lngWorkstationCount = 10;
    const auto names = [](const QString& name, const QString& mac) {
        return encode(in::WorkstationName, {name}) + encode(in::ComputerName, {name.toLower(), "u", "0", mac});
    };
    auto honest = connectWorkstation();
    sendAndWait(*honest, names(QStringLiteral("PC-1"), QStringLiteral("020000000001")));
    auto peer = connectWorkstation();
    for (int i = 0; i < 40; ++i)
        sendAndWait(*peer, names(QStringLiteral("ATK-%1").arg(i), QStringLiteral("0A00000000%1").arg(i, 2, 10, QLatin1Char('0'))));
    ASSERT_EQ(colKnownWorkstations.count(), 2);
    const auto pc1 = colKnownWorkstations.item(QStringLiteral("020000000001"));
    ASSERT_TRUE(pc1);
    EXPECT_TRUE(pc1->CurrentlyConnected);
    const auto last = colKnownWorkstations.item(QStringLiteral("0A0000000039"));
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->CurrentlyConnected);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctions.subUpdateWksnList: 0A0000000038 (workstation ATK-38, "
                                                      "last connected ")))
        << env.logText().toStdString();

    // Its adapter reported by another connection too: not given up.
    auto twin = connectWorkstation();
    sendAndWait(*twin, names(QStringLiteral("ATK-39"), QStringLiteral("0A0000000039")));
    sendAndWait(*peer, names(QStringLiteral("ATK-40"), QStringLiteral("0A0000000040")));
    EXPECT_TRUE(last->CurrentlyConnected);
    EXPECT_EQ(colKnownWorkstations.count(), 3);

    peer->close();
    twin->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    for (int n = 2; n <= 10; ++n) {
        auto next = connectWorkstation();
        const QString mac = QStringLiteral("0200000000%1").arg(n, 2, 10, QLatin1Char('0'));
        sendAndWait(*next, names(QStringLiteral("PC-%1").arg(n), mac));
        const auto entry = colKnownWorkstations.item(mac);
        ASSERT_TRUE(entry) << n;
        EXPECT_TRUE(entry->CurrentlyConnected) << n;
    }
    EXPECT_TRUE(colKnownWorkstations.item(QStringLiteral("020000000001")));
}

TEST_F(KnownList, HashInAReportedNameCannotShiftTheStoredFields) {
    modFunctions::subUpdateWksnList(QStringLiteral("0200000000B1"), QStringLiteral("PC#7"), 4, true, true);
    EXPECT_EQ(stored().split(u'#').size(), 3);
    EXPECT_EQ(stored(), QStringLiteral("0200000000B1#PC_7#4"));
}

// Only adapter addresses are kept: anything else a workstation reports as
// one is refused, never stored, and logged cut short. Twelve hexadecimal
// digits, alone or in pairs with ":" or "-" between them, are addresses,
// kept and stored in their one form.
TEST_F(KnownList, WhatIsNoAdapterAddressIsRefusedAndNeverStored) {
    const QString huge(1000000, u'A');  // a megabyte, under the receive limit
    const struct {
        QString reported;
        QString kept;  // empty: refused
    } cases[] = {
        {QStringLiteral("0200000000A1"), QStringLiteral("0200000000A1")},
        {QStringLiteral("02:00:00:00:00:a2"), QStringLiteral("0200000000A2")},
        {QStringLiteral("02-00-00-00-00-A3"), QStringLiteral("0200000000A3")},
        {QStringLiteral("MAC9"), {}},
        {QStringLiteral("0200000000A"), {}},
        {QStringLiteral("0200000000A1G"), {}},
        {QStringLiteral("02:00-00:00:00:A4"), {}},
        {QStringLiteral("02 00 00 00 00 A5"), {}},
        {QStringLiteral("0200000000A1#x"), {}},
        {QStringLiteral("０200000000A6"), {}},
        {huge, {}},
    };
    auto w = connectWorkstation();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported.left(20).toStdString());
        colKnownWorkstations.clear();
        modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("Workstations"),
                                            QStringLiteral("Mac Addresses"), QStringLiteral("0"));
        sendAndWait(*w, protocol::encode(in::ComputerName, {"pc9", "u", "0", c.reported}));
        EXPECT_EQ(record(1)->ComputerMacAddress, c.kept);
        EXPECT_EQ(colKnownWorkstations.count(), c.kept.isEmpty() ? 0 : 1);
        EXPECT_EQ(stored().startsWith(c.kept + u'#') && !c.kept.isEmpty(), !c.kept.isEmpty());
    }
    EXPECT_LT(QFileInfo(env.machineHive()).size(), 4096);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("reported no adapter address: MAC9")));
    EXPECT_TRUE(env.logText().contains(QString(modGlobalFunctions::kLogTextLimit, u'A') + QStringLiteral("… (1000000 characters)")));
    EXPECT_LT(QFileInfo(strLogFilePath).size(), 8192);

    // Nor is one taken from the stored list.
    colKnownWorkstations.clear();
    arrMacAddresses = QStringList({"MAC1", "beta", "45000.5", "0200000000BB", "Alpha", "45001"});
    knownworkstations::subLoadKnownWorkstations();
    EXPECT_EQ(names(), QStringList({"Alpha"}));
}

TEST_F(KnownList, TheStoredListIsLoadedBackAtStartAndKeptByTheNextReport) {
    lngWorkstationCount = 2;
    arrMacAddresses = QStringList({"0200000000AA", "beta", "45000.5", "0200000000BB", "Alpha", "45001", "0200000000CC", "gamma", "45002"});
    knownworkstations::subLoadKnownWorkstations();
    EXPECT_EQ(names(), QStringList({"Alpha", "beta"}));  // the first two triples, in name order
    const auto alpha = colKnownWorkstations.item(QStringLiteral("0200000000BB"));
    ASSERT_TRUE(alpha);
    EXPECT_DOUBLE_EQ(alpha->DateLastConnection, 45001);
    EXPECT_FALSE(alpha->CurrentlyConnected);

    modFunctions::subUpdateWksnList(QStringLiteral("0200000000AA"), QStringLiteral("beta"), 45003, true, true);
    EXPECT_EQ(stored(), QStringLiteral("0200000000BB#Alpha#45001#0200000000AA#beta#45003"));
}

// A crowd of workstations reporting at once (a wave of reconnections) costs
// one save of the settings file, not one each: every save is flushed to the
// disk, and 120 of them held the program up well over a second. The list is
// read at once as it stands, and on the disk within half a second, whole.
TEST_F(KnownList, ReportsOfACrowdAreSavedTogether) {
    lngWorkstationCount = 150;
    modFunctions::subUpdateWksnList(QStringLiteral("0200000000AA"), QStringLiteral("first"), 45000, true, true);
    regsettings::flush();
    const QString hive =
        platform::RegistryStore::forApp(resources::registryName()).hivePath(platform::RegRoot::LocalMachine);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const auto closeWatch = qScopeGuard([&] { ::close(watch); });
    // Each save renames a new file over the hive. (Both ends of the renames
    // are watched: the system merges repeats of one event.)
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(QFileInfo(hive).absolutePath()).constData(),
                                  IN_MOVED_FROM | IN_MOVED_TO),
              0);
    const auto saves = [&] {
        int n = 0;
        alignas(inotify_event) char buffer[65536];
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                n += (e->mask & IN_MOVED_TO) && e->len > 0 && QFileInfo(hive).fileName() == QLatin1String(e->name);
                at += sizeof(inotify_event) + e->len;
            }
        return n;
    };
    const auto onDisk = [&] {
        QFile f(hive);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    for (int n = 1; n <= 120; ++n)
        modFunctions::subUpdateWksnList(QStringLiteral("0200000001%1").arg(n, 2, 16, QLatin1Char('0')),
                                        QStringLiteral("PC-%1").arg(n), 45001, true, true);
    EXPECT_EQ(saves(), 0);
    EXPECT_TRUE(stored().contains(QStringLiteral("020000000178#PC-120#45001")));
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return onDisk().contains(QStringLiteral("PC-120")); }, 2000));
    FakeWorkstation::settle(2 * regsettings::kSoonMs);
    EXPECT_EQ(saves(), 1);
    EXPECT_TRUE(onDisk().contains(QStringLiteral("\"Mac Addresses\"=\"") + stored() + u'"'));
}

// A workstation that reports its name again, or renames itself, changes only
// its own entry: the list takes the change at once, in name order, and the
// settings within a second, so that a peer repeating its report as fast as
// it likes never has the whole list written out for each report. What adds
// an entry or brings one back is written at once, as before.
TEST_F(KnownList, AReportThatChangesOnlyItsOwnEntryIsWrittenSoonNotEachTime) {
    lngWorkstationCount = 150;
    for (int n = 1; n <= 100; ++n)
        add(QStringLiteral("0200000001%1").arg(n, 2, 16, QLatin1Char('0')), QStringLiteral("PC-%1").arg(n, 3, 10, QLatin1Char('0')),
            45000, false);
    const QString mac = QStringLiteral("020000000101");
    modFunctions::subUpdateWksnList(mac, QStringLiteral("PC-001"), 45001, true, true);  // brought back
    const QString written = stored();
    EXPECT_TRUE(written.contains(mac + QStringLiteral("#PC-001#45001")));

    const struct {
        const char* what;
        QString name;
        QString shown;  // the entry's place in the list at once
    } reports[] = {
        {"the same name again", QStringLiteral("PC-001"), QStringLiteral("PC-001")},
        {"a new name", QStringLiteral("PC-050b"), QStringLiteral("PC-050b")},
    };
    double date = 45001;
    for (const auto& r : reports) {
        SCOPED_TRACE(r.what);
        const QString before = stored();
        for (int i = 0; i < 1000; ++i) modFunctions::subUpdateWksnList(mac, r.name, ++date, true, true);
        EXPECT_EQ(stored().toStdString(), before.toStdString());
        EXPECT_EQ(arrMacAddresses.join(u'#').toStdString(), before.toStdString());
        EXPECT_EQ(names().indexOf(r.shown), r.name == QStringLiteral("PC-001") ? 0 : 49);
        const QString expected = mac + u'#' + r.name + u'#' + QString::number(date, 'f', 0);
        ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return stored().contains(expected); }, 3000));
        EXPECT_EQ(arrMacAddresses.join(u'#').toStdString(), stored().toStdString());
    }

    // A reload of the settings meanwhile (the options saved) finds the newest name.
    modFunctions::subUpdateWksnList(mac, QStringLiteral("PC-999"), ++date, true, true);
    arrMacAddresses = stored().split(u'#');
    knownworkstations::subLoadKnownWorkstations();
    EXPECT_EQ(names().last(), QStringLiteral("PC-999"));

    // And the shutdown writes what waits.
    modFunctions::subUpdateWksnList(mac, QStringLiteral("PC-998"), ++date, true, true);
    regsettings::flush();
    QFile hive(platform::RegistryStore::forApp(resources::registryName()).hivePath(platform::RegRoot::LocalMachine));
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    EXPECT_TRUE(hive.readAll().contains(mac.toUtf8() + "#PC-998#"));
}

// A renamed entry moves to its place alone; the list comes out as the stable
// sort of the whole list by lower-cased name would leave it, same names in
// the order they stood.
TEST_F(KnownList, ARenamedEntryTakesThePlaceAWholeSortWouldGiveIt) {
    lngWorkstationCount = 12;
    const QStringList pool = {"a", "A", "b", "B", "pc-1", "PC-1", "pc-10", "Zeta", "", "ä", "a2", "b"};
    const auto macOf = [](int n) { return QStringLiteral("02000000AA%1").arg(n, 2, 10, QLatin1Char('0')); };
    for (int n = 0; n < 12; ++n) add(macOf(n), pool.at(n), 45000, true);
    quint32 seed = 7;
    for (int step = 0; step < 400; ++step) {
        seed = seed * 1103515245u + 12345u;
        const int n = int(seed >> 8) % 12;
        const QString name = pool.at(int(seed >> 16) % pool.size());
        std::vector<std::pair<QString, QString>> expected;  // address, name, in the order before
        for (const auto& e : colKnownWorkstations)
            expected.emplace_back(e.item->MacAddress, e.item->MacAddress == macOf(n) ? name : e.item->WorkstationName);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& x, const auto& y) { return x.second.toLower() < y.second.toLower(); });
        add(macOf(n), name, 45000 + step, true);
        SCOPED_TRACE(step);
        ASSERT_EQ(colKnownWorkstations.count(), 12);
        for (int i = 1; i <= 12; ++i) {
            ASSERT_EQ(colKnownWorkstations.keyAt(i), expected[size_t(i - 1)].first) << i;
            ASSERT_EQ(colKnownWorkstations.item(expected[size_t(i - 1)].first), colKnownWorkstations.at(i));
        }
    }
}

using Chat = LinkTest;using Chat = LinkTest;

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

// A workstation may chat as fast and as long as it likes: each line keeps the
// start of a long text, and the history only its newest lines, so that
// neither memory nor the chat panel (which joins the whole history at every
// refresh) grows with what it sends.
TEST_F(Chat, LinesAreCutAndTheHistoryKeepsOnlyItsNewestLines) {
    auto w = connectWorkstation();
    objCurrentUser.login = QStringLiteral("admin");
    const auto total = [&] {
        qsizetype n = 0;
        for (const QString& line : record(1)->ChatHistory) n += line.size();
        return n;
    };
    const QByteArray megabyte(1000000, 'x');
    sendAndWait(*w, encode(in::ChatMessage, {QString::fromLatin1(megabyte)}));
    const QString customerLine = record(1)->ChatHistory.last();
    EXPECT_TRUE(customerLine.endsWith(QString(chathistory::kMaxText, u'x') + QStringLiteral("…")));
    EXPECT_LT(customerLine.size(), chathistory::kMaxText + 40);

    // The operator's line alike; the workstation still gets his whole text.
    const QString typed(10000, u'o');
    modFunctions::subWorkstationChat(*record(1), typed);
    EXPECT_TRUE(record(1)->ChatHistory.last().endsWith(QString(chathistory::kMaxText, u'o') + QStringLiteral("…")));
    EXPECT_TRUE(w->waitForReceived(QByteArray(out::ChatMessage) + typed.toLatin1() + E));

    for (int i = 0; i < 300; ++i) {
        w->sendRaw(encode(in::ChatMessage, {QStringLiteral("line %1 ").arg(i) + QString(1000, u'y')}));
        if (i % 50 == 49) sendAndWait(*w, {});
    }
    sendAndWait(*w, {});
    EXPECT_LE(total(), chathistory::kMaxChars);
    EXPECT_GT(total(), chathistory::kMaxChars - 2000);
    EXPECT_TRUE(record(1)->ChatHistory.last().contains(QStringLiteral("line 299 ")));
    EXPECT_FALSE(record(1)->ChatHistory.join(u'\n').contains(QStringLiteral("line 200 ")));
}
