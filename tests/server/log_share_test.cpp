// What the workstations' connections write to the log while a peer floods
// it: the texts of a workstation that named itself are not lost to the
// flood's share, the close of a connection counts as its input does, and the
// lines name the workstation beside its key.
#include "support/link_fixture.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/log_writer.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/program_switches.h"
#include "core/settings.h"
#include "database/journal.h"
#include "server/admission.h"
#include "server/server_hooks.h"
#include "server/traffic_boxes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <tuple>

using namespace protocol;

namespace {

constexpr const char* kHonestAddress = "127.0.0.200";

// Where the flood comes from: address after address, or the honest
// workstation's own.
struct Flooder {
    const char* name;
    std::function<QString(int)> address;
};
const Flooder kFlooders[] = {
    {"addresses in turn", [](int i) { return QStringLiteral("127.0.1.%1").arg(i % 250 + 1); }},
    {"the honest workstation's own address", [](int) { return QString::fromLatin1(kHonestAddress); }},
};
}  // namespace

class LogShare : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        lngWorkstationCount = 10;
        w = connectWorkstation();
    }
    // Connections that never name themselves, one 4000-character text each:
    // past the bounds of the waiting boxes each text is logged, and so many
    // spend the share of the log of such connections (and of their address).
    void flood(const Flooder& from, int connections = 90) {
        connectSendAndClose(connections, from.address, [](int i) {
            return "flood " + QByteArray::number(i) + ' ' + QByteArray(trafficboxes::kMaxText - 12, 'f');
        });
    }
    // A connection from `address` that names itself as the workstation
    // program does.
    std::unique_ptr<FakeWorkstation> namedFrom(const QString& address, const QByteArray& name) {
        auto h = connectFrom(address.toLatin1().constData());
        if (h)
            sendAndWait(*h, msg(in::WorkstationName, name) +
                                msg(in::ComputerName, "PC-" + name + T + "user" + T + "0" + T + "0200000000C8"));
        return h;
    }
    // The honest workstation, connected and named.
    std::unique_ptr<FakeWorkstation> honest() { return namedFrom(QString::fromLatin1(kHonestAddress), "HONEST"); }
    // `count` customer's messages of 4000 characters, each told apart by
    // its start.
    static QByteArray texts(const QByteArray& start, int count) {
        QByteArray all;
        for (int i = 1; i <= count; ++i) all += msg(in::MessageSend, fullText(start + ' ' + QByteArray::number(i)));
        return all;
    }
    static QByteArray fullText(const QByteArray& start) {
        return start + ' ' + QByteArray(trafficboxes::kMaxText - start.size() - 1, 'x');
    }
    // Connections from `addressOf(i)`, one after the other, each naming
    // itself and sending `count` texts before it closes.
    void namedInTurn(int connections, const std::function<QString(int)>& addressOf, int count) {
        const int before = colWorkstations.count();
        for (int i = 1; i <= connections; ++i) {
            const QString address = addressOf(i);
            const QByteArray name = "FLOOD-" + address.toLatin1() + '-' + QByteArray::number(i);
            auto peer = namedFrom(address, name);
            ASSERT_TRUE(peer);
            sendAndWait(*peer, texts(name, count));
            peer->close();
            ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return colWorkstations.count() == before; }));
        }
    }
    // Runs `whileOpen` while the first box is open, as the operator has not
    // answered it yet.
    void withABoxOpen(const std::function<void()>& whileOpen) {
        env.presenter.whileOpen = [&](const modMessageManager::MessageBoxSpec& box) {
            if (box.text != QLatin1String("open")) return;
            ASSERT_TRUE(w->waitForReceived(out::ServerDate));
            whileOpen();
        };
        sendAndWait(*w, msg(in::MessageSend, "open"));
        flushBoxes();
    }
    // Every event echoed in the log, as with -l -e:a, for the rest of the
    // test.
    void echoEvents() {
        blnLogEvents = true;
        intEventLevel = 10;
        serverHooks().addEvent = [](qint32 type, qint32 session, qint32 card, const QString& login, qint32 income,
                                    const QString& label, qint32 level) {
            modFunctionsDB::subDBAddEvent(type, session, card, login, income, label, level);
        };
    }
    void TearDown() override {
        std::tie(blnLogEvents, intEventLevel) = savedEcho;
        LinkTest::TearDown();
    }
    std::unique_ptr<FakeWorkstation> w;
    std::pair<bool, qint32> savedEcho{blnLogEvents, intEventLevel};
};

// The honest workstation's text waits in its box; its link breaks and it
// connects again at once, so that its box is one of a closed connection and
// the newest past the bounds: it gives way to a flood box, and its text goes
// to the log, whole and naming the workstation, whatever the flood spent.
TEST_F(LogShare, AWorkstationsTextFoldedIntoAFloodBoxReachesTheLog) {
    for (const Flooder& from : kFlooders) {
        SCOPED_TRACE(from.name);
        logbudget::reset();
        std::unique_ptr<FakeWorkstation> again;
        withABoxOpen([&] {
            flood(from);
            auto h = honest();
            ASSERT_TRUE(h);
            sendAndWait(*h, msg(in::MessageSend, "HONEST TEXT ONE please come"));
            h->close();
            ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
            again = honest();
            ASSERT_TRUE(again);
            flood(from, 3);  // boxes queued after it: the bounds are applied
        });
        const QString log = env.logText();
        EXPECT_TRUE(log.contains(QStringLiteral("(workstation HONEST, address 127.0.0.200) not shown")));
        EXPECT_TRUE(log.contains(QStringLiteral("): HONEST TEXT ONE please come\r\n")));
        again.reset();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    }
}

// The honest workstation's 50 texts wait in its box (ten fit, one in part,
// the rest are logged as they come) and the program ends in order: every
// one reaches the log whole, however much the flood spent.
TEST_F(LogShare, AWorkstationsTextsPastItsFullBoxReachTheLogDuringAFlood) {
    QStringList texts;
    for (int i = 1; i <= 50; ++i) texts << QStringLiteral("honest %1 ").arg(i, 2) + QString(388, QChar(u'a' + i % 26));
    for (const Flooder& from : kFlooders) {
        SCOPED_TRACE(from.name);
        logbudget::reset();
        withABoxOpen([&] {
            flood(from);
            auto h = honest();
            ASSERT_TRUE(h);
            QByteArray all;
            for (const QString& t : texts) all += msg(in::MessageSend, t.toUtf8());
            sendAndWait(*h, all);
            // The orderly end, as the shutdown does it.
            const logbudget::Own own;
            modMessageManager::setBoxesLogged(true);
            trafficboxes::settleAtShutdown();
            modMessageManager::setBoxesLogged(false);
        });
        const QString log = env.logText();
        for (const QString& t : texts) EXPECT_TRUE(log.contains(t + QStringLiteral("\r\n"))) << t.left(9).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("box 0 of Key: ")));
        EXPECT_TRUE(log.contains(QStringLiteral("(workstation HONEST, address 127.0.0.200) is full, not shown: ")));
    }
}

// A text that comes while the shutdown logs the boxes draws on its
// connection's reserve as a text past its full box does, and what it has no
// room for is written before the end: its address's minute, spent, held it
// back.
TEST_F(LogShare, ATextThatComesDuringTheShutdownDrawsOnItsConnectionsReserve) {
    const QString address = QString::fromLatin1(kHonestAddress);
    {
        const logbudget::Scope spent(logbudget::Source{address, true});
        for (int i = 0; i < logbudget::kLinesPerMinute; ++i) modGlobalFunctions::subWriteLog(QStringLiteral("spent"));
    }
    const trafficboxes::Owner owner{QStringLiteral("Key: 7"), 77, address, QStringLiteral("HONEST"), true, 77};
    {
        // Its input, handled by the events the shutdown lets run.
        const logbudget::Scope input(logbudget::Source{address, true});
        modMessageManager::setBoxesLogged(true);
        const auto restore = qScopeGuard([] { modMessageManager::setBoxesLogged(false); });
        trafficboxes::post(0, QStringLiteral("HONEST LATE please come"), {}, owner);
    }
    logbudget::flush();  // the shutdown's end
    EXPECT_TRUE(env.logText().contains(QStringLiteral("box 0 of Key: 7 (workstation HONEST, address 127.0.0.200) not "
                                                      "shown during the shutdown: HONEST LATE please come\r\n")));
}

// With -l every event is echoed in the log, the close of a connection's
// (event 50) too: a flood of connections that connect and close counts
// against their addresses and their share, as their input does; it wrote
// megabytes a minute counted against no one.
TEST_F(LogShare, TheCloseOfAConnectionCountsAgainstItsShare) {
    echoEvents();
    // The share of connections that do not name themselves is spent.
    for (int i = 1; i <= 64; ++i) {
        const logbudget::Scope spent(logbudget::Source{QStringLiteral("127.0.2.%1").arg(i), false});
        modGlobalFunctions::subWriteLog(QString(logbudget::kAllBytesPerMinute / 64, u's'));
    }
    const auto before = env.logText().count(QStringLiteral("Event: Type 50"));
    for (int i = 1; i <= 20; ++i) {
        auto peer = connectFrom(QStringLiteral("127.0.3.%1").arg(i).toLatin1().constData());
        ASSERT_TRUE(peer);
        peer->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    }
    EXPECT_EQ(env.logText().count(QStringLiteral("Event: Type 50")), before);
    // A workstation that named itself has a share of its own.
    auto h = honest();
    ASSERT_TRUE(h);
    h->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    EXPECT_TRUE(env.logText().contains(QStringLiteral("Event: Type 50 | Label: Workstation not present : HONEST")));
    logbudget::flush();
    EXPECT_TRUE(env.logText().contains(QStringLiteral("20 lines caused by unnamed connections left out")));
}

// The echoed close names the connection as its other lines do, its key
// and address beside its workstation's name: one that never gave its name
// left a label that names no one.
TEST_F(LogShare, TheEchoedCloseNamesItsKeyAndAddress) {
    echoEvents();
    struct Case {
        const char* name;
        std::function<std::unique_ptr<FakeWorkstation>()> connect;
        QString label;
        QString named;
    };
    const Case cases[] = {
        {"unnamed", [&] { return connectFrom("127.0.3.7"); }, QStringLiteral("Workstation not present : "),
         QStringLiteral(" (address 127.0.3.7)")},
        {"named", [&] { return honest(); }, QStringLiteral("Workstation not present : HONEST"),
         QStringLiteral(" (workstation HONEST, address 127.0.0.200)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto peer = c.connect();
        ASSERT_TRUE(peer);
        const QString key = colWorkstations.at(colWorkstations.count())->Key;
        peer->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
        EXPECT_TRUE(env.logText().contains(QStringLiteral("Event: Type 50 | Label: ") + c.label +
                                           QStringLiteral(" | SessionID: 0 | CardID: 0 | ClientLogin:  | ") + key + c.named +
                                           QStringLiteral("\r\n")))
            << env.logText().right(300).toStdString();
    }
}

// An admission lets pending events run: what the handlers and timers that
// run meanwhile write (the state tick's lines) is not the admitted
// connection's, whose flood had spent its share.
TEST_F(LogShare, WhatRunsWhileAnAdmissionLetsEventsRunIsNotTheConnections) {
    for (int i = 1; i <= 64; ++i) {
        const logbudget::Scope spent(logbudget::Source{QStringLiteral("127.0.2.%1").arg(i), false});
        modGlobalFunctions::subWriteLog(QString(logbudget::kAllBytesPerMinute / 64, u's'));
    }
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] {
            ran = true;
            modGlobalFunctions::subWriteLog(QStringLiteral("a timer's line during the admission"));
        },
        Qt::QueuedConnection);
    auto record = std::make_shared<clsWorkstation>();
    record->Key = QStringLiteral("Key: 99");
    {
        const logbudget::Scope admission(logbudget::Source{QStringLiteral("127.0.3.1"), false});
        guardLog(QStringLiteral("admission"), [&] { return modFunctions::funWorkstationAdd(record); });
        modGlobalFunctions::subWriteLog(QStringLiteral("the admission's own line"));
    }
    colWorkstations.remove(record->Key);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(env.logText().contains(QStringLiteral(" - a timer's line during the admission\r\n")));
    EXPECT_FALSE(env.logText().contains(QStringLiteral("the admission's own line")));
}

// A peer that names every connection it makes spends the workstations'
// share of the log, from many addresses or from the workstation's own. A
// workstation named a minute before draws on a reserve of its own: its
// texts past its full box, and its box's texts once its link broke and the
// box was folded into another, all reach the log. A connection that keeps
// a place, and one free place taken in turn, are all the peer needs: the
// workstation's own, one free and the operator's box's connection.
TEST_F(LogShare, AWorkstationNamedAMinuteKeepsItsTextsWhenNamedConnectionsSpendTheShare) {
    struct Attack {
        const char* name;
        std::function<void()> spend;
        const char* spent;  // an address whose lines the budget the attack spent holds back
    };
    const Attack attacks[] = {
        {"four named connections from four addresses, 40 texts each",
         [&] { namedInTurn(4, [](int i) { return QStringLiteral("127.0.1.%1").arg(i); }, 40); }, "127.0.9.9"},
        {"named connections in turn through one free place",
         [&] { namedInTurn(90, [](int i) { return QStringLiteral("127.0.1.%1").arg(i % 250 + 1); }, 1); }, "127.0.9.9"},
        {"a named connection from the workstation's own address",
         [&] { namedInTurn(1, [](int) { return QString::fromLatin1(kHonestAddress); }, 40); }, kHonestAddress},
    };
    lngWorkstationCount = 3;
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        logbudget::reset();
        appclock::freezeMonotonic(1000);
        auto h = honest();
        ASSERT_TRUE(h);
        appclock::advance(logbudget::kWindowMs);
        const QByteArray first = fullText("HONEST FIRST");
        std::unique_ptr<FakeWorkstation> again;
        withABoxOpen([&] {
            attack.spend();
            flood(kFlooders[0], 10);  // closed connections' boxes fill the bounds
            sendAndWait(*h, msg(in::MessageSend, first) + texts("HONEST PAST", 5));
            // The link breaks and the workstation connects again at once:
            // its box is a closed connection's, and the bounds fold it.
            h->close();
            ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
            again = honest();
            ASSERT_TRUE(again);
            flood(kFlooders[0], 3);
        });
        const QString log = env.logText();
        for (int i = 1; i <= 5; ++i)
            EXPECT_TRUE(log.contains(QStringLiteral("(workstation HONEST, address 127.0.0.200) is full, not shown: ") +
                                     QString::fromLatin1(fullText("HONEST PAST " + QByteArray::number(i))) + "\r\n"))
                << i;
        EXPECT_TRUE(log.contains(QStringLiteral("(workstation HONEST, address 127.0.0.200) not shown, ")));
        EXPECT_TRUE(log.contains(QStringLiteral("): ") + QString::fromLatin1(first) + QStringLiteral("\r\n")));
        {  // what the attack spent holds back any other line of it
            const logbudget::Scope spent(logbudget::Source{QString::fromLatin1(attack.spent), true});
            EXPECT_FALSE(modGlobalFunctions::subWriteLog(QStringLiteral("one more")));
        }
        again.reset();
        h.reset();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
        trafficboxes::clear();
    }
}

// Named peers that hold every place but two, each named a minute, send
// texts past their full boxes from the workstation's own address: each
// draws on its share of the reserves' pool and no more, so that the flood
// writes the pool and its address's minute at most, and the workstation,
// whose texts come last, still has its share for its 5 texts past its own
// full box.
TEST_F(LogShare, AWorkstationsTextsReachTheLogAmongNamedPeersFloodingTheirReserves) {
    lngWorkstationCount = 40;
    appclock::freezeMonotonic(1000);
    logbudget::reset();
    const QString address = QString::fromLatin1(kHonestAddress);
    withABoxOpen([&] {
        std::vector<std::unique_ptr<FakeWorkstation>> peers;
        for (int i = 1; i <= lngWorkstationCount - 2; ++i) {
            peers.push_back(namedFrom(address, "FLOOD-" + QByteArray::number(i)));
            ASSERT_TRUE(peers.back());
            sendAndWait(*peers.back(), msg(in::MessageSend, fullText("FILL " + QByteArray::number(i))));
        }
        auto h = honest();
        ASSERT_TRUE(h);
        sendAndWait(*h, msg(in::MessageSend, fullText("HONEST FILL")));
        appclock::advance(logbudget::kWindowMs);
        const qint64 before = QFileInfo(strLogFilePath).size();
        for (size_t i = 0; i < peers.size(); ++i) sendAndWait(*peers[i], texts("FLOOD " + QByteArray::number(i + 1), 20));
        QByteArray five;
        for (int i = 1; i <= 5; ++i) five += msg(in::MessageSend, "HONEST " + QByteArray::number(i) + ' ' + QByteArray(390, 'h'));
        sendAndWait(*h, five);
        EXPECT_LE(QFileInfo(strLogFilePath).size() - before,
                  logbudget::kPoolBytesPerMinute + logbudget::kSourceBytesPerMinute + trafficboxes::kMaxText + 256);
    });
    const QString log = env.logText();
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(log.contains(QStringLiteral("(workstation HONEST, address 127.0.0.200) is full, not shown: HONEST %1 ").arg(i)))
            << i;
}

// The reserve is a connection's once it has been named a minute: connections
// named in turn, one text each, never have one, and write no more in a
// minute than the workstations' share, minute after minute.
TEST_F(LogShare, NamedConnectionsInTurnWriteTheShareOfAMinuteAndNoMore) {
    lngWorkstationCount = 3;
    appclock::freezeMonotonic(1000);
    logbudget::reset();
    withABoxOpen([&] {
        for (int minute = 0; minute < 2; ++minute) {
            const qint64 before = QFileInfo(strLogFilePath).size();
            for (int i = 1; i <= 100; ++i) {
                namedInTurn(1, [&](int) { return QStringLiteral("127.0.%1.%2").arg(minute + 1).arg(i); }, 1);
                appclock::advance(logbudget::kWindowMs / 100);
            }
            const qint64 grown = QFileInfo(strLogFilePath).size() - before;
            // The share, the line that crossed it, the entries' own start
            // (time stamp) and the minute's line.
            EXPECT_LE(grown, logbudget::kAllBytesPerMinute + trafficboxes::kMaxText + 100 * 64 + 1024) << minute;
            EXPECT_GE(grown, logbudget::kAllBytesPerMinute) << minute;  // the share was spent
        }
    });
}

// The goal of a flood by named peers: 149 of them, each named with the
// honest workstation and its box filled, send distinct 4000-character texts
// past their full boxes, minute after minute (the fixture's own connection,
// whose box stays open, takes one more place). The honest workstation sends
// 5 texts in 2 minutes, then 20 in one minute; then its link breaks and
// another workstation connects mid-flood and sends 5. The log grows by the
// pool and the workstations' share a minute, the pool written whole; a
// minute may hold besides what the reserves had filled before it, one
// minute's pool at most. Every honest text is in the log by the orderly end.
TEST_F(LogShare, HonestTextsReachTheLogByTheEndWhileNamedPeersFloodEveryPlace) {
    constexpr int kPeers = 149;
    constexpr qint64 kStepMs = 20000;
    lngWorkstationCount = kPeers + 2;
    appclock::freezeMonotonic(1000);
    logbudget::reset();
    const QString address = QString::fromLatin1(kHonestAddress);
    QStringList honestTexts;
    withABoxOpen([&] {
        std::vector<std::unique_ptr<FakeWorkstation>> peers;
        for (int i = 1; i <= kPeers; ++i) {
            const QString from = i % 2 ? address : QStringLiteral("127.0.1.%1").arg(i / 2);
            peers.push_back(namedFrom(from, "FLOOD-" + QByteArray::number(i)));
            ASSERT_TRUE(peers.back());
            sendAndWait(*peers.back(), msg(in::MessageSend, fullText("FILL " + QByteArray::number(i))));
        }
        auto honest = this->honest();
        ASSERT_TRUE(honest);
        sendAndWait(*honest, msg(in::MessageSend, fullText("HONEST FILL")));
        std::unique_ptr<FakeWorkstation> late;
        FakeWorkstation* sender = honest.get();
        // What each honest step sends: step 3 to 7 (two minutes) one text
        // each, step 9 to 11 twenty, step 13 the link breaks and another
        // workstation connects and fills its box, step 14 to 18 one text each.
        const auto honestStep = [&](int step) {
            const int count = (step >= 3 && step <= 7) || (step >= 14 && step <= 18) ? 1
                              : step >= 9 && step <= 11                           ? (step < 11 ? 7 : 6)
                                                                                  : 0;
            if (step == 13) {
                honest->close();
                ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return colWorkstations.count() == kPeers + 1; }));
                late = namedFrom(address, "LATE");
                ASSERT_TRUE(late);
                sender = late.get();
                sendAndWait(*sender, msg(in::MessageSend, fullText("LATE FILL")));
            }
            QByteArray bytes;
            for (int i = 0; i < count; ++i) {
                const QByteArray start = (step >= 14 ? "LATE " : "HONEST ") + QByteArray::number(honestTexts.size() + 1);
                honestTexts << QString::fromLatin1(fullText(start));
                bytes += msg(in::MessageSend, fullText(start));
            }
            if (!bytes.isEmpty()) sendAndWait(*sender, bytes);
        };
        appclock::advance(logbudget::kWindowMs);
        const qint64 floodStart = QFileInfo(strLogFilePath).size();
        qint64 minuteStart = floodStart;
        int minutes = 0;
        for (int step = 0; step < 21; ++step) {
            // Every peer sends a text, the honest workstation its own.
            std::vector<int> answered;
            for (const auto& p : peers) answered.push_back(p->count(out::ServerDate));
            for (int i = 0; i < kPeers; ++i)
                peers[i]->sendRaw(msg(in::MessageSend, fullText("FLOOD " + QByteArray::number(i + 1) + " step " +
                                                                QByteArray::number(step))) +
                                  QByteArray(in::ServerDate) + E);
            ASSERT_TRUE(FakeWorkstation::waitUntil(
                [&] {
                    for (int i = 0; i < kPeers; ++i)
                        if (peers[i]->count(out::ServerDate) == answered[i]) return false;
                    return true;
                },
                60000));
            honestStep(step);
            logbudget::writeOwed();  // what the second's look writes
            appclock::advance(kStepMs);
            if ((step + 1) % 3 == 0) {  // a minute
                const qint64 size = QFileInfo(strLogFilePath).size();
                EXPECT_LE(size - minuteStart, 2 * logbudget::kPoolBytesPerMinute + logbudget::kAllBytesPerMinute + 8192)
                    << step;
                minuteStart = size;
                ++minutes;
            }
        }
        ASSERT_EQ(honestTexts.size(), 5 + 20 + 5);
        const qint64 grown = minuteStart - floodStart;
        EXPECT_GE(grown, minutes * logbudget::kPoolBytesPerMinute);
        EXPECT_LE(grown, minutes * (logbudget::kPoolBytesPerMinute + logbudget::kAllBytesPerMinute + 8192) +
                             logbudget::kPoolBytesPerMinute);
        // The orderly end, as the shutdown does it.
        const logbudget::Own own;
        modMessageManager::setBoxesLogged(true);
        trafficboxes::settleAtShutdown();
        modMessageManager::setBoxesLogged(false);
        logbudget::flush();
    });
    const QString log = env.logText();
    for (const QString& text : honestTexts)
        EXPECT_TRUE(log.contains(text + QStringLiteral("\r\n"))) << text.left(12).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("(workstation HONEST, address 127.0.0.200) is full, not shown: HONEST 1 ")));
    EXPECT_TRUE(log.contains(QStringLiteral("(workstation LATE, address 127.0.0.200) is full, not shown: LATE 26 ")));
}

// With -l a customer's text past its full box writes its event's echo
// beside its own line: the echo is its input's, as when a box is closed,
// and draws on no reserve, which it once spent (the share had room for the
// texts, and the second reached the log only as its echo).
TEST_F(LogShare, TheEchoOfATextDrawsOnNoReserve) {
    echoEvents();
    appclock::freezeMonotonic(1000);
    logbudget::reset();
    // A share of two such texts' lines, with a little to spare.
    const QByteArray second = fullText("HONEST SECOND");
    const qint64 line = logwriter::entrySize(QStringLiteral("modMessageManager: box 0 of Key: 2 (workstation HONEST, "
                                                            "address 127.0.0.200) is full, not shown: ") +
                                             QString::fromLatin1(second));
    lngWorkstationCount = int(logbudget::kPoolBytesPerMinute / (2 * line + 100));
    auto h = honest();
    ASSERT_TRUE(h);
    appclock::advance(logbudget::kWindowMs);
    withABoxOpen([&] {
        // Its address's minute and the workstations' share are spent.
        for (int i = 1; i <= 64; ++i) {
            const logbudget::Scope spent(logbudget::Source{QStringLiteral("127.0.2.%1").arg(i), true});
            modGlobalFunctions::subWriteLog(QString(logbudget::kAllBytesPerMinute / 64, u's'));
        }
        {
            const logbudget::Scope spent(logbudget::Source{QString::fromLatin1(kHonestAddress), true});
            for (int i = 0; i < logbudget::kLinesPerMinute; ++i) modGlobalFunctions::subWriteLog(QStringLiteral("a"));
        }
        sendAndWait(*h, msg(in::MessageSend, fullText("HONEST FILL")) + msg(in::MessageSend, fullText("HONEST FIRST")) +
                            msg(in::MessageSend, second));
        EXPECT_EQ(logbudget::owedTexts(), 0);
        EXPECT_TRUE(env.logText().contains(QString::fromLatin1(second) + QStringLiteral("\r\n")));
    });
}
