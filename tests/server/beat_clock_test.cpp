// The workstation simulator's timing of the server's heartbeats: the gap it
// says as sent is never longer than the server made it, however late the
// workstation read them, and as long as the looks at its socket allow.
#include "beat_clock.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
// A connection on the loopback: what the server wrote, each write one
// segment of 10 bytes arriving at once, and what the workstation did.
struct Write {
    qint64 atMs;
    bool beat;  // a heartbeat, or other bytes
};
struct Step {
    qint64 atMs;
    bool reads;  // reads all that came, or only looks at the socket
};

struct Said {
    qint64 readMs = 0, sentMs = 0, trueMs = 0;  // trueMs: the longest gap the server made
    int beats = 0;
};

// The gaps the workstation says, timed as the simulator times them.
std::vector<Said> timed(const std::vector<Write>& writes, const std::vector<Step>& steps, bool kernelTells = true) {
    constexpr qint64 kSize = 10;
    ArrivalLog arrivals;
    BeatClock clock;
    std::vector<Said> said;
    size_t read = 0;  // writes read
    std::optional<qint64> lastKnownSentMs;
    qint64 longestSinceMs = 0, lastSentMs = 0;
    for (const Step& s : steps) {
        size_t came = 0;
        while (came < writes.size() && writes[came].atMs <= s.atMs) ++came;
        const std::optional<SocketLook> look =
            kernelTells && came ? std::optional(SocketLook{qint64(came) * kSize, qint64(came), s.atMs - writes[came - 1].atMs})
                                : std::nullopt;
        if (!s.reads) {
            if (kernelTells) arrivals.look(s.atMs, look, qint64(read) * kSize);
            continue;
        }
        const size_t from = read;
        read = came;
        arrivals.look(s.atMs, look, qint64(read) * kSize);
        for (size_t i = from; i < read; ++i) {
            if (!writes[i].beat) continue;
            if (lastKnownSentMs) longestSinceMs = std::max(longestSinceMs, writes[i].atMs - lastSentMs);
            lastSentMs = writes[i].atMs;
            const auto gap = clock.beat(s.atMs, arrivals.of(qint64(i + 1) * kSize, s.atMs));
            if (!lastKnownSentMs) lastKnownSentMs = writes[i].atMs;
            if (!gap) continue;
            said.push_back({gap->readMs, gap->sentMs, longestSinceMs, gap->beats});
            longestSinceMs = 0;
        }
    }
    return said;
}

std::vector<Write> beats(std::initializer_list<qint64> at) {
    std::vector<Write> w;
    for (qint64 t : at) w.push_back({t, true});
    return w;
}
}  // namespace

TEST(BeatClock, TellsTheGapAsSentFromTheGapAsRead) {
    struct Case {
        const char* what;
        std::vector<Write> writes;
        std::vector<Step> steps;
        Said longest;  // the gap said with the longest sent one
    };
    // The server held 1.4 s: after it, every heartbeat came with other bytes
    // written apart, and the workstation read them together. Only the looks
    // between (one a second, as it reports its state) bound them.
    const std::vector<Write> heldWithBytesBehind{{0, true},     {1400, true}, {1400, false}, {1900, true},
                                                 {1900, false}, {2400, true}, {2400, false}, {2900, true}};
    const Case cases[] = {
        {"read as they came", beats({0, 500, 1000}), {{1, true}, {501, true}, {1003, true}}, {500, 500, 500, 1}},
        {"the server held", beats({0, 1260, 1760}), {{3, true}, {1263, true}, {1763, true}}, {1260, 1260, 1260, 1}},
        // Read 0.752 s apart, sent 0.70 s apart.
        {"the workstation read one late", beats({0, 700}), {{5, true}, {757, true}}, {752, 700, 700, 1}},
        // Held 1.5 s, it reads three at once: the longest of the three
        // gaps is at least 500 ms.
        {"the workstation held, three read together", beats({0, 500, 1000, 1500}), {{0, true}, {1552, true}},
         {1552, 500, 500, 3}},
        {"the server held, its heartbeats behind other bytes",
         heldWithBytesBehind,
         {{1, true}, {1000, false}, {1401, true}, {1901, true}, {2000, false}, {2401, true}, {2901, true}},
         {1400, 1000, 1400, 4}},
        // The heartbeat after the stall read with the bytes behind it, the
        // next one alone: at least half the span.
        {"the server held, the heartbeat after it behind other bytes",
         {{0, true}, {1200, true}, {1200, false}, {1700, true}},
         {{1, true}, {1201, true}, {1701, true}},
         {1200, 850, 1200, 2}},
        // Both held: nothing tells the server's gap from the rest; the
        // least it can be.
        {"the server and the workstation held", heldWithBytesBehind, {{1, true}, {2901, true}}, {2900, 725, 1400, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Said> said = timed(c.writes, c.steps);
        ASSERT_FALSE(said.empty());
        for (const Said& s : said) EXPECT_LE(s.sentMs, s.trueMs) << "said longer than the server made it";
        const Said& longest =
            *std::max_element(said.begin(), said.end(), [](const Said& a, const Said& b) { return a.sentMs < b.sentMs; });
        EXPECT_EQ(longest.readMs, c.longest.readMs);
        EXPECT_EQ(longest.sentMs, c.longest.sentMs);
        EXPECT_EQ(longest.trueMs, c.longest.trueMs);
        EXPECT_EQ(longest.beats, c.longest.beats);
    }
}

TEST(BeatClock, WhereTheKernelTellsNothingTheReadStandsInForTheArrival) {
    const std::vector<Said> said = timed(beats({0, 700}), {{5, true}, {757, true}}, false);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].sentMs, 752);
}

TEST(BeatClock, ANewConnectionStartsAfresh) {
    BeatClock clock;
    clock.beat(0, {0, 0});
    clock.beat(500, {0, 500});
    clock.reset();
    EXPECT_FALSE(clock.beat(9000, {9000, 9000}));
    const auto gap = clock.beat(9500, {9500, 9500});
    ASSERT_TRUE(gap);
    EXPECT_EQ(gap->beats, 1);
    EXPECT_EQ(gap->readMs, 500);
    EXPECT_EQ(gap->sentMs, 500);
}

#ifdef __linux__
TEST(BeatClock, TheKernelCountsTheBytesAndTheSegmentsThatCame) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    QTcpSocket reader;
    reader.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(reader.waitForConnected(5000));
    ASSERT_TRUE(listener.waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> writer(listener.nextPendingConnection());
    const auto lookFor = [&](qint64 bytes) {
        std::optional<SocketLook> look;
        for (QDeadlineTimer d(5000); !d.hasExpired();) {
            look = lookAt(reader.socketDescriptor());
            if (!look || look->bytes >= bytes) break;
        }
        return look;
    };

    // Two writes, each waited for: two segments, the last one just now.
    qint64 sent = 0;
    for (const char* part : {"beat", "more!"}) {
        sent += writer->write(part);
        ASSERT_TRUE(writer->waitForBytesWritten(5000));
        ASSERT_TRUE(lookFor(sent));
    }
    const auto look = lookFor(9);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->bytes, 9);
    EXPECT_EQ(look->segments, 2);
    EXPECT_GE(look->msSinceLast, 0);
    EXPECT_LT(look->msSinceLast, 5000);

    EXPECT_FALSE(lookAt(-1));
}
#endif
