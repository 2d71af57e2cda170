// The workstation simulator's timing of the server's heartbeats: the gap it
// says as sent is never longer than the server made it, however late the
// workstation read them.
#include "beat_clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

TEST(BeatClock, TellsTheGapAsSentFromTheGapAsRead) {
    struct Beat {
        qint64 readMs;
        std::optional<qint64> arrivalMs;  // none: more was read after it
    };
    struct Said {
        qint64 readMs, sentMs;
        int beats;
    };
    struct Case {
        const char* what;
        std::vector<Beat> beats;
        std::optional<Said> last;  // what the last heartbeat ends
    };
    const Case cases[] = {
        {"read as they came", {{0, 0}, {501, 500}, {1002, 1001}}, Said{501, 501, 1}},
        {"the server held", {{3, 0}, {1263, 1260}}, Said{1260, 1260, 1}},
        // Read 0.752 s apart, sent 0.70 s apart.
        {"the workstation read one late", {{5, 0}, {757, 700}}, Said{752, 700, 1}},
        // Held 1.5 s, it reads three at once and knows the last one's
        // arrival only: the longest of the three gaps is at least 501 ms.
        {"the workstation read three together",
         {{0, 0}, {1552, std::nullopt}, {1552, std::nullopt}, {1552, 1503}},
         Said{1552, 501, 3}},
        {"the first one's arrival unknown", {{0, std::nullopt}, {500, 500}}, std::nullopt},
        {"one whose arrival is still unknown", {{0, 0}, {500, std::nullopt}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeatClock clock;
        std::optional<BeatClock::Gap> gap;
        for (const Beat& b : c.beats) gap = clock.beat(b.readMs, b.arrivalMs);
        ASSERT_EQ(gap.has_value(), c.last.has_value());
        if (!gap) continue;
        EXPECT_EQ(gap->readMs, c.last->readMs);
        EXPECT_EQ(gap->sentMs, c.last->sentMs);
        EXPECT_EQ(gap->beats, c.last->beats);
    }
}

TEST(BeatClock, ANewConnectionStartsAfresh) {
    BeatClock clock;
    clock.beat(0, 0);
    clock.beat(500, std::nullopt);
    clock.reset();
    EXPECT_FALSE(clock.beat(9000, 9000));
    const auto gap = clock.beat(9500, 9500);
    ASSERT_TRUE(gap);
    EXPECT_EQ(gap->beats, 1);
    EXPECT_EQ(gap->readMs, 500);
}

#ifdef __linux__
TEST(BeatClock, TheKernelTellsTheLastArrivalOnlyWhileNothingWaitsBehindIt) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    QTcpSocket reader;
    reader.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(reader.waitForConnected(5000));
    ASSERT_TRUE(listener.waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> writer(listener.nextPendingConnection());

    // All that came was read: its arrival is known.
    writer->write("beat");
    ASSERT_TRUE(writer->waitForBytesWritten(5000));
    ASSERT_TRUE(reader.waitForReadyRead(5000));
    while (reader.bytesAvailable() < 4 && reader.waitForReadyRead(5000)) {}
    ASSERT_EQ(reader.readAll(), QByteArray("beat"));
    const auto ago = msSinceLastArrival(reader.socketDescriptor());
    ASSERT_TRUE(ago);
    EXPECT_GE(*ago, 0);

    // Bytes that came after the read hide the arrival of what was read.
    writer->write("more");
    ASSERT_TRUE(writer->waitForBytesWritten(5000));
    int waiting = 0;
    for (QDeadlineTimer d(5000); waiting == 0 && !d.hasExpired();) ::ioctl(int(reader.socketDescriptor()), FIONREAD, &waiting);
    ASSERT_GT(waiting, 0);
    EXPECT_FALSE(msSinceLastArrival(reader.socketDescriptor()));

    EXPECT_FALSE(msSinceLastArrival(-1));
}
#endif
