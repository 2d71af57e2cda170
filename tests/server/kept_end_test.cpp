// A workstation whose link broke half-open comes back on a new connection,
// and its resume waits for the old one to fall silent; its customer plays
// on, ends, and then the wait is cut short: his computer is switched off
// (the new connection closes), the program is stopped in order, or it is
// killed and started again. What the workstation reported is booked
// however the wait ends. The figures expected are the workstation's own
// count: it counts down its credit by the seconds played, and a post-paid
// one shows the amount and connected time it last reported. The tests move
// the program's clock.
#include "support/held_up_fixture.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/session_counts.h"
#include "server/kept_resumes.h"
#include "server/link_dispatch.h"
#include "server/workstation_server.h"
#include "support/day_units.h"

using namespace protocol;

namespace {
}  // namespace

class KeptEnd : public HeldUpTest {
protected:

    enum class Kind { Card, Member, PostPaid };
    static QString code(Kind k) { return k == Kind::Card ? "2" : k == Kind::Member ? "4" : "1"; }

    // A session on pc1 played to 0.45 (or 60 s and 0.16 due) and written
    // back; its link breaks half-open and pc1 comes back at once with its
    // resume, which waits. Returns the session.
    qint32 breakHalfOpen(Kind k, std::unique_ptr<FakeWorkstation>& old, std::unique_ptr<FakeWorkstation>& back) {
        addCard({111111, 0.5});
        addMember({"ann", "pw", 0.5});
        old = station(1);
        const qint32 id = k == Kind::PostPaid ? openPostPaidSession(*old)
                          : k == Kind::Member ? openMemberSession(*old, QStringLiteral("ann"))
                                              : openCardSession(*old, 111111);
        if (k == Kind::PostPaid) {
            send(*old, msg(in::WorkstationState, {"6"}));
            appclock::advance(60000);
            send(*old, msg(in::WorkstationState, {"6"}) + msg(in::ConnectedTime, {day(60 * kSecond)}) +
                           msg(in::UserBalance, {"0.16"}));
        } else {
            playTo(*old, 0.45);
            send(*old, msg(in::WorkstationState, {"6"}));
        }
        server->tmrStateUpdade_Timer();
        back = station(1);
        send(*back, resumeOf(id, k) + msg(in::WorkstationState, {"6"}));
        return id;
    }
    static QByteArray resumeOf(qint32 id, Kind k) {
        return QByteArray(in::SessionResume) + QStringLiteral("6#1#%1#%2#").arg(id).arg(code(k)).toLatin1() + E;
    }
    // The workstation's report after `s` seconds of play on the new link.
    QByteArray report(Kind k, int s, const QByteArray& state = "6") {
        QByteArray r = msg(in::WorkstationState, {QString::fromLatin1(state)});
        if (k == Kind::PostPaid)
            return r + msg(in::ConnectedTime, {day((60 + s) * kSecond)}) + msg(in::UserBalance, {amount(s)});
        return r + msg(in::RemainingTime, {day(0.45 - s * kSecond)});
    }
    // What a post-paid workstation shows after 60 + s seconds.
    static QString amount(int s) { return QString::number(0.16 + s * 0.015, 'f', 2); }
    // Plays 20 s, reporting every 5 s with a pass after each, then ends:
    // its last count and state 2 in one write.
    void playAndEnd(Kind k, FakeWorkstation& back) {
        for (int s = 5; s <= 20; s += 5) {
            appclock::advance(5000);
            send(back, report(k, s));
            if (s < 20) server->tmrStateUpdade_Timer();
        }
        send(back, k == Kind::PostPaid ? report(k, 20, "2")
                                       : msg(in::RemainingTime, {day(0.45 - 20 * kSecond)}) +
                                             msg(in::WorkstationState, {"2"}));
    }
    // What the books hold of the session, against the workstation's count:
    // 20 s played on the new link, the end reported.
    void expectBooked(Kind k, qint32 id, bool keepCredit) {
        EXPECT_FALSE(value(QStringLiteral("SELECT date_end FROM journ_sessions WHERE ID = ?"), id).isNull());
        EXPECT_EQ(sessioncounts::endOf(id), sessioncounts::End::Ended) << "the session's count is left not ended";
        if (k == Kind::PostPaid) {
            EXPECT_NEAR(value(QStringLiteral("SELECT income FROM journ_income WHERE session_id = ?"), id).toDouble(),
                        amount(20).toDouble(), 1e-6);
            EXPECT_NEAR(value(QStringLiteral("SELECT time_connected FROM journ_sessions WHERE ID = ?"), id).toDouble(),
                        80 * kSecond, 1e-9);
        } else {
            const double left = k == Kind::Member ? memberCredit(QStringLiteral("ann")) : cardCredit(111111);
            EXPECT_NEAR(left, keepCredit ? 0.45 - 20 * kSecond : 0.0, 1e-9);
        }
    }
};

// {the new connection closes, the program stops in order, the program is
// killed and started again} × {card, member under keep-credit 0, post-paid}.
// Before, the end and every count kept since the old link's last report
// went with the new connection: the card kept its 20 s, the member his
// 59.8 min, the post-paid session 0.16 where its workstation counted 0.46,
// and the count stayed "not ended" for good.
TEST_F(KeptEnd, WhatBecomesOfAnEndKeptWhileTheResumeWaits) {
    enum class Cut { ConnectionCloses, ProgramStops, ProgramKilled };
    const std::pair<Cut, const char*> cuts[] = {{Cut::ConnectionCloses, "the new connection closes"},
                                                {Cut::ProgramStops, "the program stops in order"},
                                                {Cut::ProgramKilled, "the program is killed and started again"}};
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Card, "card"}, {Kind::Member, "member under keep-credit 0"}, {Kind::PostPaid, "post-paid"}};
    for (const auto& [cut, cutName] : cuts) {
        for (const auto& [kind, kindName] : kinds) {
            SCOPED_TRACE(std::string(cutName) + ", " + kindName);
            for (const char* table : {"cards", "clients", "journ_sessions", "journ_income", "session_counts", "sessions_over"})
                dbMain.run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
            const bool keepCredit = kind != Kind::Member;
            conConstRecord.srvCrdKeepCredit = conConstRecord.srvCliKeepCredit = keepCredit ? 1 : 0;
            std::unique_ptr<FakeWorkstation> old, back;
            const qint32 id = breakHalfOpen(kind, old, back);
            playAndEnd(kind, *back);
            appclock::advance(1000);
            switch (cut) {
            case Cut::ConnectionCloses:
                // Switched off a second later; the old link falls silent
                // afterwards.
                closeThenFallSilent(*back, *old);
                break;
            case Cut::ProgramStops: stopInOrder(); break;
            case Cut::ProgramKilled: killAndRestart(); break;
            }
            expectBooked(kind, id, keepCredit);
            EXPECT_EQ(keptresumes::waitingAway(), 0);
            EXPECT_EQ(count(QStringLiteral("kept_messages")), 0);
            old.reset();
            back.reset();
            killAndRestart();  // a fresh listener for the next row
        }
    }
}

// What is kept behind a waiting resume is bounded in size: a report longer
// than any a workstation sends (128 characters) or a request (600) is not
// kept. A credit of 129 characters, or a log-on of 601, would otherwise be
// booked or opened once the resume takes the session.
TEST_F(KeptEnd, AMessageLongerThanAnyAWorkstationSendsIsNotKept) {
    // `text` padded to `size` characters with what reads the same.
    const auto padded = [](QString text, qsizetype size, QChar with) { return text.leftJustified(size, with); };
    for (const int over : {0, 1}) {
        SCOPED_TRACE(over ? "one character over" : "at the bound");
        for (const char* table : {"cards", "clients", "journ_sessions", "session_counts", "sessions_over"})
            dbMain.run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        addCard({222222, 0.5});
        std::unique_ptr<FakeWorkstation> old, back;
        const qint32 id = breakHalfOpen(Kind::Card, old, back);
        appclock::advance(10000);
        const QString credit = padded(day(0.45 - 10 * kSecond), linkdispatch::kKeptReportChars + over, u'0');
        send(*back, msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {credit}) +
                        msg(in::WorkstationState, {"2"}));
        // The next customer's log-on, its last field padded.
        const QString head = QStringLiteral("2") + T + T + QStringLiteral("222222") + T + QStringLiteral("2") + T;
        const QString logOn = head + QString(linkdispatch::kKeptRequestChars + over - head.size(), u'x');
        ASSERT_EQ(logOn.size(), linkdispatch::kKeptRequestChars + over);
        send(*back, QByteArray(in::SessionOpen) + logOn.toLatin1() + E);
        fallSilent(*old);
        server->tmrStateUpdade_Timer();
        EXPECT_NEAR(cardCredit(111111), over ? 0.45 : 0.45 - 10 * kSecond, 1e-9);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM journ_sessions WHERE card_id = ?"), 222222).toInt(), over ? 0 : 1);
        EXPECT_EQ(sessioncounts::endOf(id), sessioncounts::End::Ended);
        old.reset();
        back.reset();
        killAndRestart();
    }
}

// At most 16 requests wait behind a resume; a later one is not kept. Each
// balance enquiry kept is answered once the resume has taken the session.
TEST_F(KeptEnd, AtMostSixteenRequestsAreKept) {
    std::unique_ptr<FakeWorkstation> old, back;
    breakHalfOpen(Kind::Card, old, back);
    QByteArray enquiries;
    for (int i = 0; i < linkdispatch::kMostKeptRequests + 4; ++i) enquiries += msg(in::CheckCardBalance, {"111111"});
    send(*back, enquiries);
    fallSilent(*old);
    server->tmrStateUpdade_Timer();
    FakeWorkstation::waitUntil([&] { return back->received().count(out::SessionOK) >= linkdispatch::kMostKeptRequests; });
    FakeWorkstation::settle(50);
    EXPECT_EQ(back->received().count(out::SessionOK), linkdispatch::kMostKeptRequests);
}

// A flood of reports after the end, past the 256 kept: what gives way is a
// report another of its kind made stale, never the end nor the last count
// before it; where none is stale (states that change at every report) the
// new one is not kept, and the box never holds more than 256. Before, the
// oldest gave way, the end's count with it: its 20 s went unbooked.
TEST_F(KeptEnd, AFloodAfterTheEndKeepsTheEndAndItsLastCount) {
    struct Flood {
        const char* what;
        QByteArray (*report)(int i);
    };
    const Flood floods[] = {
        {"its own reports again and again",
         [](int) { return msg(in::WorkstationState, {"2"}) + msg(in::RemainingTime, {day(0.45 - 20 * kSecond)}); }},
        {"states that change at every report",
         [](int i) { return msg(in::WorkstationState, {i % 2 ? "3" : "1"}); }},
    };
    for (const Flood& f : floods) {
        SCOPED_TRACE(f.what);
        for (const char* table : {"cards", "clients", "journ_sessions", "session_counts", "sessions_over"})
            dbMain.run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        std::unique_ptr<FakeWorkstation> old, back;
        const qint32 id = breakHalfOpen(Kind::Card, old, back);
        playAndEnd(Kind::Card, *back);
        QByteArray flood;
        for (int i = 0; i < 3 * linkdispatch::kMostKeptReports; ++i) flood += f.report(i);
        send(*back, flood);
        EXPECT_LE(recordOf(*back)->ReportsAwaitingResume.size(), linkdispatch::kMostKeptReports);
        fallSilent(*old);
        server->tmrStateUpdade_Timer();
        expectBooked(Kind::Card, id, true);
        old.reset();
        back.reset();
        killAndRestart();
    }
}

// The wait cut at each of its steps, by a kill or by the close of the new
// connection, with every report once or sent twice: a workstation still
// playing comes back once more and resumes (its reports after the cut go
// there), one whose customer ended does not. Whatever the step, the card is
// left what the workstation counted, its count ended, its row closed.
TEST_F(KeptEnd, TheWaitCutAtEachStepLosesNothing) {
    constexpr int kEnd = 5;  // steps 1 to 4 report, step 5 ends
    for (const bool killed : {true, false}) {
        for (const bool twice : {false, true}) {
            for (int cut = 0; cut <= kEnd + 1; ++cut) {
                SCOPED_TRACE(QStringLiteral("%1 after step %2%3")
                                 .arg(killed ? "killed" : "the new connection closed")
                                 .arg(cut)
                                 .arg(twice ? ", every report twice" : "")
                                 .toStdString());
                for (const char* table : {"cards", "clients", "journ_sessions", "session_counts", "sessions_over"})
                    dbMain.run(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
                std::unique_ptr<FakeWorkstation> old, back, again;
                const qint32 id = breakHalfOpen(Kind::Card, old, back);
                FakeWorkstation* now = back.get();
                const auto step = [&](int i) {
                    const QByteArray bytes = i < kEnd ? report(Kind::Card, 5 * i)
                                                      : msg(in::RemainingTime, {day(0.45 - 20 * kSecond)}) +
                                                            msg(in::WorkstationState, {"2"});
                    if (i <= kEnd) appclock::advance(i == kEnd ? 0 : 5000);
                    else appclock::advance(1000);
                    if (i > kEnd) return;
                    send(*now, twice ? bytes + bytes : bytes);
                    if (i < kEnd) server->tmrStateUpdade_Timer();
                };
                for (int i = 1; i <= cut; ++i) step(i);
                if (killed) {
                    killAndRestart();
                    old.reset();
                } else {
                    back->close();
                    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
                }
                if (cut < kEnd) {
                    // Still playing: it comes back once more and resumes.
                    again = station(1);
                    now = again.get();
                    send(*now, resumeOf(id, Kind::Card) + msg(in::WorkstationState, {"6"}));
                    for (int i = std::max(cut, 0) + 1; i <= kEnd; ++i) step(i);
                }
                if (old) fallSilent(*old);
                appclock::advance(1000);
                server->tmrStateUpdade_Timer();
                expectBooked(Kind::Card, id, true);
                old.reset();
                back.reset();
                again.reset();
                killAndRestart();
            }
        }
    }
}

// A workstation that comes back, resumes and goes again while its old link
// still reports leaves a record waiting each time: at most four of one
// session wait so, the one gone first giving way. What the later ones kept
// is booked once the old link falls silent.
TEST_F(KeptEnd, AtMostFourConnectionsGoneWaitForOneSession) {
    std::unique_ptr<FakeWorkstation> old, back;
    const qint32 id = breakHalfOpen(Kind::Card, old, back);
    constexpr int kComings = 6;
    for (int i = 1; i <= kComings; ++i) {
        if (i > 1) {
            back = station(1);
            send(*back, resumeOf(id, Kind::Card));
        }
        appclock::advance(1000);
        send(*back, report(Kind::Card, i));
        back->close();
        const int waiting = std::min(i, sessionengine::kMostResumesAwaitingHolder);
        ASSERT_TRUE(FakeWorkstation::waitUntil(
            [&] { return colWorkstations.count() == 1 && keptresumes::waitingAway() == waiting; }))
            << "after " << i << " comings: " << keptresumes::waitingAway() << " wait";
    }
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(count(QStringLiteral("kept_connections")), sessionengine::kMostResumesAwaitingHolder);
    fallSilent(*old);
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(keptresumes::waitingAway(), 0);
    EXPECT_EQ(count(QStringLiteral("kept_connections")), 0);
    EXPECT_NEAR(cardCredit(111111), 0.45 - kComings * kSecond, 1e-9);
}

// A pass stores at most 4,096 kept messages (whole connections, those that
// changed first first); the rest go at the next pass. 17 workstations each
// keeping 256 reports behind a waiting resume hold 4,369.
TEST_F(KeptEnd, APassStoresAtMostItsShareOfKeptMessages) {
    lngWorkstationCount = 40;
    constexpr int kStations = 17;
    std::vector<std::unique_ptr<FakeWorkstation>> olds, backs;
    QList<qint32> ids;
    for (int n = 1; n <= kStations; ++n) {
        addCard({100000 + n, 0.5});
        olds.push_back(station(n));
        ids << openCardSession(*olds.back(), 100000 + n);
        send(*olds.back(), msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {day(0.5)}));
    }
    server->tmrStateUpdade_Timer();
    for (int n = 1; n <= kStations; ++n) {
        backs.push_back(station(n));
        QByteArray reports = resumeOf(ids.at(n - 1), Kind::Card);
        for (int i = 0; i < linkdispatch::kMostKeptReports / 2; ++i)
            reports += msg(in::WorkstationState, {"6"}) + msg(in::RemainingTime, {day(0.5 - i * kSecond)});
        send(*backs.back(), reports);
        appclock::advance(10);
    }
    const int all = kStations * (linkdispatch::kMostKeptReports + 1);
    server->tmrStateUpdade_Timer();
    const int first = count(QStringLiteral("kept_messages"));
    EXPECT_LT(first, all);
    EXPECT_LE(first, keptresumes::kMostStoredPerPass + linkdispatch::kMostKeptReports + kStations);
    server->tmrStateUpdade_Timer();
    EXPECT_EQ(count(QStringLiteral("kept_messages")), all);
}
