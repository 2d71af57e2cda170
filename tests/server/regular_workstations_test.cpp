// What makes a workstation one of the café's regulars (whose look-ups go
// first) costs what a customer pays: a card or member session that booked
// ten minutes of its account's credit under its names and adapter, one new
// regular an account a week; the list keeps the regulars with the longest
// record, across a restart, and is written only when what it must keep
// changes. The tests move the program's clock.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "core/conversions.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "platform/registry_store.h"
#include "server/regular_workstations.h"

#include <QFile>
#include <sys/stat.h>

using namespace protocol;

class Regulars : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        appclock::setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        lngWorkstationCount = 150;
    }
    static regulars::Standing standing(const clsWorkstation& w) {
        return regulars::standingOf(regulars::identityOf(w));
    }
    // The workstation plays `minutes` of a session opened on `account` (a
    // card number, or a member's login), reporting the credit it counts
    // down, and its link closes: the close books what it used. Returns a
    // copy of its record as it named itself.
    clsWorkstation playAndLeave(int station, const QString& account, double minutes) {
        auto w = this->station(station);
        const bool card = account.front().isDigit();
        const double credit = card ? cardCredit(account.toInt()) : memberCredit(account);
        if (card) openCardSession(*w, account.toInt());
        else openMemberSession(*w, account);
        send(*w, msg(in::WorkstationState, {"6"}));
        appclock::advance(qint64(minutes * 60000));
        send(*w, msg(in::WorkstationState, {"6"}) +
                     msg(in::RemainingTime, {modGlobalFunctions::funDblToStr(credit - minutes / 1440)}));
        const clsWorkstation named = *recordOf(*w);
        const int before = colWorkstations.count();
        w->close();
        EXPECT_TRUE(FakeWorkstation::waitUntil([&] { return colWorkstations.count() == before - 1; }));
        return named;
    }
    // A record standing for a workstation whose session on card `card`
    // (session `session`) booked `used`.
    static clsWorkstation booked(int n, qint32 card, qint32 session) {
        return cardSessionOf(QStringLiteral("X-%1").arg(n), QStringLiteral("0A%1").arg(n, 10, 16, QLatin1Char('0')), card,
                             session);
    }
    // The session of `w` books ten minutes.
    static void earn(clsWorkstation w) { regulars::noteBooked(w, regulars::kEarningUse); }
    QString hive() const {
        return platform::RegistryStore::forApp(resources::registryName()).hivePath(platform::RegRoot::LocalMachine);
    }
    // The hive file's identity: every save writes a new file and renames it.
    ino_t hiveFile() const {
        struct stat st {};
        return ::stat(hive().toLocal8Bit().constData(), &st) == 0 ? st.st_ino : 0;
    }
};

// A session request, a session opened and ended at once (twenty of them
// from one connection naming itself anew each time, as a peer holding one
// card once made 2,765 regulars a minute), a balance enquiry for a usable
// card, a refused password and a session that booked nine minutes make no
// regular; ten minutes booked do. The same card makes no second one within
// a week, on whatever workstation, and one more after it; another account
// makes its own.
TEST_F(Regulars, ARegularIsEarnedByTenMinutesBookedAndOneAccountMakesOneAWeek) {
    addCard({123456, 0.5});
    addMember({"ann", "pw", 0.5});
    auto peer = station(1);
    send(*peer, msg(in::SessionType, {"2"}) + msg(in::CheckCardBalance, {"123456"}));
    EXPECT_TRUE(peer->received().contains(out::SessionOK));
    send(*peer, msg(in::SessionOpen, {"4", "wrong", "ann", "2"}));
    for (int i = 0; i < 20; ++i) {
        const QString n = QString::number(i + 10);
        send(*peer, msg(in::WorkstationName, {QStringLiteral("ATK-") + n}) +
                        msg(in::ComputerName, {QStringLiteral("atk-") + n, "user", "0", QStringLiteral("0B00000000") + n}) +
                        msg(in::SessionOpen, {"2", "", "123456", "6"}));
        EXPECT_TRUE(peer->received().contains(out::SessionID)) << i;
    }
    peer->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
    EXPECT_EQ(regulars::count(), 0);

    EXPECT_EQ(standing(playAndLeave(2, "123456", 9)).since, 0);
    EXPECT_EQ(regulars::count(), 0);
    const clsWorkstation earned = playAndLeave(3, "123456", 10.5);
    EXPECT_EQ(standing(earned).since, appclock::today());
    EXPECT_EQ(standing(earned).days, 1);
    // The same card elsewhere within the week: none; a member's account: one.
    appclock::advance(6LL * 24 * 3600 * 1000);
    EXPECT_EQ(standing(playAndLeave(4, "123456", 11)).since, 0);
    EXPECT_GT(standing(playAndLeave(4, "ann", 11)).since, 0);
    appclock::advance(24LL * 3600 * 1000);
    EXPECT_GT(standing(playAndLeave(5, "123456", 11)).since, 0);
    EXPECT_EQ(regulars::count(), 3);
    // A later day's session adds a day to the record.
    EXPECT_EQ(standing(playAndLeave(3, "ann", 11)).days, 2);
}

// The list is kept across a restart; full, it takes a new regular only in
// the place of one whose record is no longer than a day (the one seen least
// lately), or of one not seen for half a year: a regular with a longer
// record is never pushed out (a peer's 512 new identities once pushed out
// every regular of the café, the one whose last session was oldest first).
TEST_F(Regulars, TheListKeepsTheLongestRecordsAcrossARestart) {
    qint32 session = 0;
    for (int i = 0; i < regulars::kMostKept; ++i) earn(booked(i, 500000 + i, ++session));
    appclock::advance(24LL * 3600 * 1000);
    // Every one but the first two plays a second day.
    for (int i = 2; i < regulars::kMostKept; ++i)
        earn(booked(i, 500000 + i, ++session));
    EXPECT_EQ(regulars::count(), regulars::kMostKept);
    const auto since = [](const clsWorkstation& w) { return regulars::standingOf(regulars::identityOf(w)).since; };
    // A restart: the settings as the program left them.
    regsettings::flush();
    platform::RegistryStore::resetAll();
    regulars::forget();
    EXPECT_EQ(regulars::count(), regulars::kMostKept);
    EXPECT_EQ(regulars::standingOf(regulars::identityOf(booked(7, 0, 0))).days, 2);

    // Two newcomers take the places of the two with one day.
    earn(booked(1000, 600000, ++session));
    earn(booked(1001, 600001, ++session));
    EXPECT_GT(since(booked(1000, 0, 0)), 0);
    EXPECT_GT(since(booked(1001, 0, 0)), 0);
    EXPECT_EQ(since(booked(0, 0, 0)), 0);
    EXPECT_EQ(since(booked(1, 0, 0)), 0);
    // The newest one-day regular goes to the next newcomer rather than a
    // regular of two days.
    earn(booked(1002, 600002, ++session));
    EXPECT_GT(since(booked(1002, 0, 0)), 0);
    EXPECT_NE(since(booked(1000, 0, 0)) > 0, since(booked(1001, 0, 0)) > 0);
    for (int i = 2; i < regulars::kMostKept; ++i) ASSERT_GT(since(booked(i, 0, 0)), 0) << i;
    EXPECT_EQ(regulars::count(), regulars::kMostKept);

    // Half a year later the two-day regulars have no record left.
    appclock::advance((regulars::kForgottenDays + 1) * 24LL * 3600 * 1000);
    earn(booked(1003, 600003, ++session));
    EXPECT_GT(since(booked(1003, 0, 0)), 0);
    EXPECT_EQ(regulars::count(), regulars::kMostKept);
}

// A regular's later sessions write nothing to the settings: a known
// regular's every session open once rewrote machine.reg whole (33.6 KB
// with 512 regulars, an fdatasync and a rename each, on the main thread:
// 622 a minute in a soak of 145 workstations). A new regular is written with
// the settings held back for half a second.
TEST_F(Regulars, ARegularsLaterSessionsWriteNothingAndANewOneIsWrittenWithinHalfASecond) {
    addCard({123456, 0.5});
    const clsWorkstation earned = playAndLeave(1, "123456", 11);
    ASSERT_GT(standing(earned).since, 0);
    const auto onDisk = [&] {
        QFile file(hive());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("Regular Workstations");
    };
    ASSERT_TRUE(FakeWorkstation::waitUntil(onDisk, 2000));
    // Connected again: its known-workstation entry's date is written too.
    auto w = station(1);
    FakeWorkstation::settle(2 * regsettings::kSoonMs + 200);
    const ino_t saved = hiveFile();
    for (int i = 0; i < 20; ++i) {
        request(*w, QStringLiteral("2"), QString(), QStringLiteral("123456"), QStringLiteral("6"));
        EXPECT_TRUE(w->received().contains(out::SessionID)) << i;
    }
    FakeWorkstation::settle(2 * regsettings::kSoonMs + 200);
    EXPECT_EQ(hiveFile(), saved);
}

// A regular is earned by ten minutes booked under the names, adapter and
// address it plays under: what was booked under other names or another
// adapter, or before a resume on another connection, earns nothing for them
// (a workstation that played nine minutes under one name and 1.7 under
// another was once a regular under the second), while the passes between
// change nothing. Each case plays a card of its own for `before` minutes,
// a pass booking them, changes, plays `after` more and leaves.
TEST_F(Regulars, ARegularIsEarnedUnderTheNamesThatBookedItsTenMinutes) {
    enum class Change { None, Rename, Adapter, Resume };
    struct Case {
        const char* what;
        Change change;
        double before, after;
        bool first, second;  // regulars then: the names before, and after
    };
    qint32 card = 300000;
    for (const Case& c : {Case{"nine minutes and 1.7 more", Change::None, 9, 1.7, true, true},
                          Case{"nine minutes, renamed, 1.7 more", Change::Rename, 9, 1.7, false, false},
                          Case{"eleven minutes, renamed, one more", Change::Rename, 11, 1, true, false},
                          Case{"two minutes, renamed, 10.5 more", Change::Rename, 2, 10.5, false, true},
                          Case{"nine minutes, another adapter, 1.7 more", Change::Adapter, 9, 1.7, false, false},
                          Case{"nine minutes, resumed on another connection, 1.7 more", Change::Resume, 9, 1.7, false,
                               false}}) {
        SCOPED_TRACE(c.what);
        ++card;
        addCard({card, 0.5});
        const int n = card - 300000;
        auto w = station(n);
        const qint32 session = openCardSession(*w, card);
        play(*w, c.before, 0.5 - c.before / 1440);
        const clsWorkstation first = *recordOf(*w);
        switch (c.change) {
        case Change::None: break;
        case Change::Rename: send(*w, msg(in::WorkstationName, {QStringLiteral("PC-%1-b").arg(n)})); break;
        case Change::Adapter:
            send(*w, msg(in::ComputerName, {QStringLiteral("pc%1").arg(n), "user", "0", QStringLiteral("0300%1").arg(card, 8, 10, QLatin1Char('0'))}));
            break;
        case Change::Resume:
            w->close();
            ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
            w = station(n);
            send(*w, QByteArray(in::SessionResume) + QStringLiteral("6#1#%1#2#").arg(session).toLatin1() + E);
            ASSERT_EQ(recordOf(*w)->SessionID, session);
            break;
        }
        play(*w, c.after, 0.5 - (c.before + c.after) / 1440);
        const clsWorkstation second = *recordOf(*w);
        w->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
        EXPECT_EQ(standing(first).since > 0, c.first);
        EXPECT_EQ(standing(second).since > 0, c.second);
        // A day on: each case's card may make one.
        appclock::advance(8LL * 24 * 3600 * 1000);
    }
}

// A regular is its names and adapter at its address: the same names and
// adapter on another address are another workstation (a copy, or the
// regular given another address), a newcomer there until a session books
// ten minutes there, which leaves the first its standing. The list keeps
// each with its address across a restart; one kept before regulars had an
// address goes ahead as no one, and the first of its names to earn at an
// address takes its record there.
TEST_F(Regulars, ARegularIsItsNamesAtItsAddressAcrossARestart) {
    addCard({123456, 0.5});
    addCard({234567, 0.5});
    const clsWorkstation atFirst = playAndLeave(1, "123456", 11);
    const double firstDay = appclock::today();
    ASSERT_GT(standing(atFirst).since, 0);
    const auto from = [&](const char* address) {
        auto w = connectFrom(address);
        EXPECT_TRUE(w);
        send(*w, msg(in::WorkstationName, {"PC-1"}) + msg(in::ComputerName, {"pc1", "user", "0", "020000000001"}));
        return w;
    };
    // PC-1 plays eleven minutes on `card` from `address` (its credit down to
    // `credit`) and leaves: its record as it played.
    const auto playsEleven = [&](const char* address, qint32 card, double credit) {
        clsWorkstation played;
        {
            auto w = from(address);
            openCardSession(*w, card);
            play(*w, 11, credit);
            played = *recordOf(*w);
        }
        EXPECT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));
        return played;
    };
    {
        auto copy = from("127.0.0.2");
        EXPECT_EQ(standing(*recordOf(*copy)).since, 0);
    }
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.isEmpty(); }));

    // Moved to another address: earned there anew, the first kept.
    appclock::advance(24LL * 3600 * 1000);
    const clsWorkstation atSecond = playsEleven("127.0.0.2", 234567, 0.5 - 11.0 / 1440);
    EXPECT_EQ(standing(atSecond).since, appclock::today());
    EXPECT_EQ(standing(atFirst).since, firstDay);

    const auto restart = [] {
        regsettings::flush();
        platform::RegistryStore::resetAll();
        regulars::forget();
    };
    restart();
    EXPECT_EQ(standing(atFirst).since, firstDay);
    EXPECT_EQ(standing(atSecond).since, appclock::today());
    EXPECT_EQ(regulars::count(), 2);

    // The first as it was stored before regulars had an address.
    const QString stored = modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("Workstations"),
                                                               QStringLiteral("Regular Workstations"), QString())
                               .toString();
    QStringList items = stored.split(u'#');
    ASSERT_EQ(items.size(), 2);
    for (QString& item : items)
        if (item.endsWith(QStringLiteral("*127.0.0.1"))) item.chop(QStringLiteral("*127.0.0.1").size());
    modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("Workstations"),
                                        QStringLiteral("Regular Workstations"), items.join(u'#'));
    restart();
    EXPECT_EQ(standing(atFirst).since, 0);
    EXPECT_EQ(standing(atSecond).since, appclock::today());
    // Its names earn at a third address with an account that made a
    // regular this week: they take the record kept without an address.
    appclock::advance(24LL * 3600 * 1000);
    const clsWorkstation atThird = playsEleven("127.0.0.3", 234567, 0.5 - 22.0 / 1440);
    EXPECT_EQ(standing(atThird).since, firstDay);
    EXPECT_EQ(standing(atThird).days, 2);
    restart();
    EXPECT_EQ(standing(atThird).since, firstDay);
    EXPECT_EQ(regulars::count(), 2);
}
