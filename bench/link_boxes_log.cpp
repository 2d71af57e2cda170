// What one workstation's texts and failures cost the running program: its
// memory and its log file, measured from outside.
//
//   bench_link_boxes_log [--repeats 300000] [--distinct 100000] [--malformed 10000] [--connections 10000]
//                        [--cycle 60] [--verbose] [--program FILE]
//   bench_link_boxes_log --named 149 [--places 150] [--own] [--short] [--program FILE]
//
// Starts a fresh program (build/rorizarur, or --program) in a temporary home
// on the offscreen platform, listening on 127.0.0.1 on a free port, with no
// one at the counter: a box that opens stays open. Every peer reports its
// state every few seconds, as a workstation does, so that the liveness check
// keeps it. Three peers, each from a loopback address of its own, then:
//   1. repeats: one text opens a box, then one 400-character text is sent
//      --repeats times (the first opens the waiting box, the rest repeat it);
//      prints the resident memory (VmRSS) before and after, and the log's
//      growth;
//   2. distinct texts: --distinct texts of 400 characters, each different,
//      past that peer's full waiting box; prints the log's growth;
//   3. malformed messages: --malformed state reports that are no number, one
//      a millisecond, each followed by a valid one (a run stops at a failure
//      and the next run begins with the valid report, so the peer stays
//      alive however far behind the program is); prints the log's growth;
//   4. connections from one address: --connections connections from
//      127.0.0.5, one 4000-character text each (each text different), each
//      waiting for its push, the last 8 kept open; prints the resident
//      memory before and after and the log's growth. Then they close, and
//      an honest workstation from 127.0.0.6 connects (it may be given a key
//      a closed connection had) and sends its text;
//   5. addresses in turn: for --cycle seconds, connections from 127.0.0.10
//      to 127.0.0.254 in turn, a fresh connection for each 4000-character
//      text and malformed message; prints the log's growth in that time.
// A peer's flood is over when the program has answered the date request
// sent after it. Then the program is ended with SIGTERM, its boxes still
// open, and the time the shutdown took is printed, with how many lines the
// boxes left then (about one a text they hold) and whether the honest
// workstation's text is among them. With --verbose the program runs at the
// verbose event level ("-e:v"), where every text writes event 2.
//
// With --named N only this runs, the program given --places places (N + 1
// by default): N peers and an honest workstation name themselves as the
// workstation program does, the workstation and every other peer from
// 127.0.0.7, the other peers each from an address of its own (127.0.1.1
// on); each fills its box with one 4000-character text. A minute later,
// for 4 minutes, every peer sends distinct 4000-character texts past its
// full box as fast as the program takes them, while the honest workstation
// sends 5 texts of 4000 characters in 2 minutes, then 20 in the third;
// then its link breaks, and another workstation connects from its address,
// names itself, fills its box and sends 5 more. Prints the log's growth
// minute by minute and the resident memory, ends the program with SIGTERM
// and says how many of the 30 honest texts the log holds, and how long
// after it was sent each one reached the log. With --own every peer comes
// from the workstation's address; with --short the flood lasts 2 minutes,
// the workstation sends 5 texts of 400 characters 7 s apart from its 5th
// second, and the log is looked at 75 s after the flood and at the end.
//
// With BENCH_KEEP set, the temporary home (the program's log and output) is
// kept.
#include "server/protocol.h"
#include "support/loopback_program.h"
#include "bench_support.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::rssMb;

QByteArray frame(const char* tag, const QByteArray& payload) { return tag + payload + protocol::kEndTag; }

QByteArray alive() { return frame(protocol::in::WorkstationState, "2"); }

// A connection from `source` to the program on 127.0.0.1; -1 when it could
// not be made.
int connectFrom(const char* source, quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// One workstation as raw bytes from a loopback address of its own, its
// input read all the time by a thread, so that the program never waits on it.
// It reports its state every 5 s, as a workstation does, between its sends.
class Peer {
public:
    Peer(const char* source, quint16 port) : fd_(connectFrom(source, port)), connected_(fd_ >= 0) {
        if (connected_) {
            reader_ = std::thread([this] { read(); });
            reporter_ = std::thread([this] { report(); });
        }
    }
    ~Peer() {
        {
            std::lock_guard lock(sending_);
            stop_ = true;
        }
        stopped_.notify_all();
        if (reporter_.joinable()) reporter_.join();
        ::shutdown(fd_, SHUT_RDWR);
        if (reader_.joinable()) reader_.join();
        if (connected_) ::close(fd_);
    }
    bool connected() const { return connected_; }
    // Whole: the state report never comes between the bytes of a message.
    bool send(const QByteArray& bytes) {
        std::lock_guard lock(sending_);
        qsizetype at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += n;
        }
        return true;
    }
    // Asks for the date and waits for the answer: everything sent before has
    // been handled. What follows a failed message waits for the next input,
    // so the question is asked again every `askEveryMs` (each input lets
    // the program go on to the next failure).
    bool handled(int askEveryMs = 100) {
        const qsizetype from = receivedSize();
        QElapsedTimer t, asked;
        t.start();
        while (t.elapsed() < 900000) {
            if ((!asked.isValid() || asked.elapsed() >= askEveryMs)) {
                if (!send(frame(protocol::in::ServerDate, {}))) return false;
                asked.start();
            }
            {
                std::lock_guard lock(mutex_);
                if (received_.indexOf(protocol::out::ServerDate, from) >= 0) return true;
            }
            if (closed_) return false;
            QThread::msleep(std::min(askEveryMs, 20));
        }
        return false;
    }
    bool closed() const { return closed_; }

private:
    qsizetype receivedSize() {
        std::lock_guard lock(mutex_);
        return received_.size();
    }
    void read() {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            std::lock_guard lock(mutex_);
            received_.append(buffer, n);
            // Only what follows the push matters: the date's answer.
            if (received_.size() > (1 << 20)) received_.remove(0, received_.size() - 4096);
        }
        closed_ = true;
    }
    void report() {
        std::unique_lock lock(sending_);
        while (!stopped_.wait_for(lock, std::chrono::seconds(5), [this] { return stop_; })) {
            const QByteArray bytes = alive();
            if (::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != bytes.size()) break;
        }
    }

    int fd_ = -1;
    bool connected_ = false;
    std::atomic<bool> closed_{false};
    std::thread reader_;
    std::mutex mutex_;
    QByteArray received_;
    std::mutex sending_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread reporter_;
};

// A connection from `source` that sends `bytes` and is left to the caller:
// -1 when it could not be made.
int connectAndSend(const char* source, quint16 port, const QByteArray& bytes) {
    const int fd = connectFrom(source, port);
    if (fd < 0 || ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size()) return fd;
    ::close(fd);
    return -1;
}

// Waits (at most 5 s) until the program's push has come, as a workstation
// does before it says more: the program has taken the connection.
bool pushCame(int fd) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    char buffer[65536];
    while (t.elapsed() < 5000) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        got.append(buffer, n);
        if (got.contains(protocol::out::KorvexConstants)) return true;
    }
    return false;
}

// Takes what the program sent (its push) and closes: a connection closed
// with unread input is reset, and the reset may take the text with it
// before the program has read it.
void drainAndClose(int fd) {
    char sink[65536];
    while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    ::close(fd);
}

QByteArray textOf(const QByteArray& head, int size) { return head + QByteArray(size - head.size(), 'x'); }
QByteArray text400(const QByteArray& head) { return textOf(head, 400); }

// Sends `count` frames made by `make`, a thousand to a write.
bool flood(Peer& peer, int count, const std::function<QByteArray(int)>& make) {
    QByteArray batch;
    for (int i = 0; i < count; ++i) {
        batch += make(i);
        if ((i + 1) % 1000 == 0 || i + 1 == count) {
            if (!peer.send(batch)) return false;
            batch.clear();
        }
    }
    return true;
}

// A workstation program's names: its workstation name, its computer name
// and an adapter address of its own (`n`).
QByteArray names(const QByteArray& name, int n) {
    const QByteArray& t = protocol::kSeparator;
    return frame(protocol::in::WorkstationName, name) +
           frame(protocol::in::ComputerName, "PC-" + name + t + "user" + t + "0" + t + "02000000" +
                                                 QByteArray::number(n, 16).rightJustified(4, '0').toUpper());
}

// --named: `count` named peers flood texts past their full boxes beside an
// honest workstation of their address (the head of the file says how).
// What the honest workstation sends while the named peers flood, and where
// the peers come from.
struct NamedFloodPlan {
    bool own = false;    // every peer from the workstation's address
    bool short_ = false;  // 5 texts of 400 characters 7 s apart, then 75 s after the flood
};

template <class MakePeer, class LogSize, class LogText, class End>
int namedFlood(int count, const NamedFloodPlan& plan, qint64 pid, const MakePeer& peer, const LogSize& logSize,
               const LogText& logText, const End& end) {
    const char* address = "127.0.0.7";
    // A workstation of `address`, named and its box filled with one text;
    // a connection that finds every place held is closed, and it tries again.
    const auto namedPeer = [&](const char* from, const QByteArray& name, int n) {
        for (int attempt = 0;; ++attempt) {
            auto made = peer(from);
            if (made->connected() &&
                made->send(names(name, n) + frame(protocol::in::MessageSend, textOf(name + " fills its box ", 4000))) &&
                made->handled())
                return made;
            if (attempt == 20) return std::unique_ptr<Peer>();
            QThread::msleep(500);
        }
    };
    std::vector<std::unique_ptr<Peer>> flooders;
    for (int i = 1; i <= count; ++i) {
        const QByteArray own = "127.0.1." + QByteArray::number(i / 2);
        auto made = namedPeer(i % 2 || plan.own ? address : own.constData(), "FLOOD-" + QByteArray::number(i), i);
        if (!made) {
            std::printf("peer %d was not served\n", i);
            return 2;
        }
        flooders.push_back(std::move(made));
    }
    auto honest = namedPeer(address, "HONEST", 0xffff);
    if (!honest) {
        std::printf("the honest workstation was not served\n");
        return 2;
    }
    std::printf("%d named peers (%s from %s%s) and an honest workstation from %s, named, each box filled; a "
                "minute's wait\n",
                count, plan.own ? "all" : "every other one", address, plan.own ? "" : ", the rest from 127.0.1.1 on",
                address);
    QThread::sleep(62);
    const double rss0 = rssMb(pid);
    QElapsedTimer t;
    t.start();
    const int kMinutes = plan.short_ ? 2 : 4;
    std::atomic<qint64> sent{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < count; ++i)
        senders.emplace_back([&, i] {
            const QByteArray head = "FLOOD-" + QByteArray::number(i + 1) + " text ";
            for (int k = 0; t.elapsed() < kMinutes * 60000; k += 4) {
                QByteArray batch;
                for (int j = k; j < k + 4; ++j)
                    batch += frame(protocol::in::MessageSend, textOf(head + QByteArray::number(j) + ' ', 4000));
                if (!flooders[i]->send(batch)) return;
                sent += 4;
            }
        });
    QList<QByteArray> honestTexts;
    std::vector<qint64> sentAt, loggedAt;  // ms into the flood; -1: not in the log yet
    QString seen;                          // the log's lines since the flood began, as far as they name an honest text
    const auto look = [&] {
        for (const QString& line : logText())
            if (line.contains(QLatin1String(" please come "))) seen += line;
        for (size_t i = 0; i < honestTexts.size(); ++i)
            if (loggedAt[i] < 0 && seen.contains(QString::fromLatin1(honestTexts[qsizetype(i)].left(40))))
                loggedAt[i] = t.elapsed();
    };
    const auto say = [&](Peer& from, const QByteArray& who) {
        const QByteArray head = who + " text " + QByteArray::number(honestTexts.size() + 1) + " please come ";
        honestTexts << textOf(head, plan.short_ ? 400 : 4000);
        sentAt.push_back(t.elapsed());
        loggedAt.push_back(-1);
        from.send(frame(protocol::in::MessageSend, honestTexts.back()));
    };
    // The log's growth minute by minute, watched beside the honest sends.
    std::vector<qint64> minuteEnds{logSize()};
    const auto waitUntil = [&](qint64 ms) {
        while (t.elapsed() < ms) {
            if (t.elapsed() >= qint64(minuteEnds.size()) * 60000) minuteEnds.push_back(logSize());
            look();
            QThread::msleep(5);
        }
    };
    const auto delays = [&] {
        for (size_t i = 0; i < honestTexts.size(); ++i)
            std::printf("  text %zu sent at %.1f s: %s\n", i + 1, sentAt[i] / 1000.0,
                        loggedAt[i] < 0 ? "not in the log"
                                        : qPrintable(QStringLiteral("in the log %1 s later")
                                                         .arg((loggedAt[i] - sentAt[i]) / 1000.0, 0, 'f', 1)));
    };
    if (plan.short_) {
        for (int i = 0; i < 5; ++i) {
            waitUntil(5000 + i * 7000);
            say(*honest, "HONEST");
        }
        waitUntil(kMinutes * 60000);
        minuteEnds.push_back(logSize());
        for (std::thread& s : senders) s.join();
        waitUntil(kMinutes * 60000 + 75000);
        std::printf("%d minutes of %d named peers sending distinct 4000-character texts past their full boxes (%lld "
                    "sent); the honest workstation's 5 texts of 400 characters, 7 s apart, 75 s after the flood:\n",
                    kMinutes, count, qint64(sent));
        delays();
        for (size_t m = 1; m < minuteEnds.size(); ++m)
            std::printf("  minute %zu: log +%.3f MiB\n", m, (minuteEnds[m] - minuteEnds[m - 1]) / 1048576.0);
        const bool handled = honest->handled();
        const auto [ended, lines] = end();
        int reached = 0;
        for (const QByteArray& text : honestTexts)
            reached += std::any_of(lines.cbegin(), lines.cend(),
                                   [&](const QString& line) { return line.contains(QString::fromLatin1(text)); });
        std::printf("the honest texts in the log at the orderly end: %d of 5\n", reached);
        return handled && ended && reached == 5 ? 0 : 1;
    }
    // 5 texts in 2 minutes, then 20 in the third.
    for (int i = 0; i < 25; ++i) {
        waitUntil(i < 5 ? 5000 + i * 24000 : 120000 + (i - 5) * 3000);
        say(*honest, "HONEST");
    }
    // Its link breaks; another workstation connects mid-flood and sends 5.
    waitUntil(182000);
    honest.reset();
    waitUntil(184000);
    auto late = namedPeer(address, "LATE", 0xfffe);
    if (!late) {
        std::printf("the workstation that connected mid-flood was not served\n");
        return 2;
    }
    const qint64 lateAt = t.elapsed();
    for (int i = 0; i < 5; ++i) {
        waitUntil(std::max(lateAt, qint64(190000)) + i * 10000);
        say(*late, "LATE");
    }
    waitUntil(kMinutes * 60000);
    minuteEnds.push_back(logSize());
    const double rss1 = rssMb(pid);
    for (std::thread& s : senders) s.join();
    std::printf("%d minutes of %d named peers sending distinct 4000-character texts past their full boxes (%lld sent), "
                "the workstation that connected mid-flood named at %.1f s; RSS %.1f -> %.1f MiB\n",
                kMinutes, count, qint64(sent), lateAt / 1000.0, rss0, rss1);
    delays();
    for (size_t m = 1; m < minuteEnds.size(); ++m)
        std::printf("  minute %zu: log +%.3f MiB (%.3f MB)\n", m, (minuteEnds[m] - minuteEnds[m - 1]) / 1048576.0,
                    (minuteEnds[m] - minuteEnds[m - 1]) / 1e6);
    const bool handled = late->handled();
    const auto [ended, lines] = end();
    int reached = 0;
    for (const QByteArray& text : honestTexts)
        reached += std::any_of(lines.cbegin(), lines.cend(),
                               [&](const QString& line) { return line.contains(QString::fromLatin1(text)); });
    const auto named = std::count_if(lines.cbegin(), lines.cend(), [](const QString& line) {
        return line.contains(QStringLiteral("texts of workstations' boxes left out"));
    });
    std::printf("the honest texts in the log: %d of %lld (5 in 2 minutes, 20 in one, 5 of the one connected "
                "mid-flood); minute lines naming the texts left out: %lld\n",
                reached, qint64(honestTexts.size()), qint64(named));
    return handled && ended && reached == honestTexts.size() ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("A workstation's texts and failures: memory and log of the running program"));
    p.addHelpOption();
    const QCommandLineOption repeats(QStringLiteral("repeats"), QStringLiteral("Repeats of one text."), QStringLiteral("n"), QStringLiteral("300000"));
    const QCommandLineOption distinct(QStringLiteral("distinct"), QStringLiteral("Distinct texts past a full box."), QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption malformed(QStringLiteral("malformed"), QStringLiteral("Malformed messages, one a millisecond."), QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption connections(QStringLiteral("connections"), QStringLiteral("Connections from one address, one text each."), QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption cycle(QStringLiteral("cycle"), QStringLiteral("Seconds of connections from addresses in turn."), QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Run the program at the verbose event level."));
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("The program to start."), QStringLiteral("file"));
    const QCommandLineOption named(QStringLiteral("named"), QStringLiteral("Only: named peers flooding texts, beside an honest workstation."), QStringLiteral("n"));
    const QCommandLineOption places(QStringLiteral("places"), QStringLiteral("The program's workstation places (with --named)."), QStringLiteral("n"));
    const QCommandLineOption ownAddress(QStringLiteral("own"), QStringLiteral("With --named: every peer from the honest workstation's address."));
    const QCommandLineOption shortTexts(QStringLiteral("short"), QStringLiteral("With --named: 2 minutes of flood; the honest workstation sends 5 texts of 400 characters 7 s apart."));
    p.addOptions({repeats, distinct, malformed, connections, cycle, verbose, program, named, places, ownAddress, shortTexts});
    p.process(app);

    QTemporaryDir home;
    home.setAutoRemove(!qEnvironmentVariableIsSet("BENCH_KEEP"));
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("HOME", (home.path() + QStringLiteral("/home")).toLocal8Bit());
    QDir().mkpath(home.path() + QStringLiteral("/home/Desktop"));
    const quint16 port = freeLoopbackPort();
    const int nNamed = p.value(named).toInt();
    keepTheProgramOnLoopback(port, nNamed > 0 ? (p.isSet(places) ? p.value(places).toInt() : nNamed + 1) : 0);

    QProcess server;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    if (!e.contains(QStringLiteral("QT_QPA_PLATFORM"))) e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    server.setProcessEnvironment(e);
    server.setStandardOutputFile(home.path() + QStringLiteral("/program.out"));
    server.setStandardErrorFile(home.path() + QStringLiteral("/program.out"), QIODevice::Append);
    QStringList args{QStringLiteral("-m")};
    if (p.isSet(verbose)) args << QStringLiteral("-e:v");
    server.start(p.isSet(program) ? p.value(program) : QCoreApplication::applicationDirPath() + QStringLiteral("/../rorizarur"),
                 args);
    if (!server.waitForStarted()) {
        std::printf("cannot start the program\n");
        return 2;
    }
    const qint64 pid = server.processId();
    const auto peer = [&](const char* source) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            auto made = std::make_unique<Peer>(source, port);
            if (made->connected() || t.elapsed() > 60000) return made;
            QThread::msleep(200);
        }
    };
    QFileInfo logFile;
    const auto logSize = [&] {
        if (!logFile.exists()) {
            QDirIterator it(home.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
            if (it.hasNext()) logFile.setFile(it.next());
        }
        logFile.refresh();
        return logFile.exists() ? logFile.size() : 0;
    };
    const auto mb = [](qint64 bytes) { return bytes / 1048576.0; };
    // Ends the program with SIGTERM, its boxes open; the log's lines then.
    const auto end = [&] {
        const qint64 before = logSize();
        QElapsedTimer t;
        t.start();
        server.terminate();
        const bool ended = server.waitForFinished(600000);
        std::printf("shutdown with the boxes open: %.1f s%s, log +%.3f MiB, log in all %.3f MiB\n", t.elapsed() / 1000.0,
                    ended ? "" : " (not ended)", mb(logSize() - before), mb(logSize()));
        if (!ended) server.kill();
        QStringList lines;
        QFile log(logFile.filePath());
        if (log.open(QIODevice::ReadOnly))
            while (!log.atEnd()) lines << QString::fromUtf8(log.readLine()).trimmed();
        return std::make_pair(ended, lines);
    };
    // The log's lines written since the last call.
    qint64 readTo = 0;
    const auto logText = [&] {
        QStringList lines;
        logSize();
        QFile log(logFile.filePath());
        if (!logFile.exists() || !log.open(QIODevice::ReadOnly) || !log.seek(readTo)) return lines;
        while (!log.atEnd()) {
            const QByteArray line = log.readLine();
            if (!line.endsWith('\n')) break;
            readTo += line.size();
            lines << QString::fromUtf8(line);
        }
        return lines;
    };
    if (nNamed > 0)
        return namedFlood(nNamed, NamedFloodPlan{p.isSet(ownAddress), p.isSet(shortTexts)}, pid, peer, logSize, logText,
                          end);

    auto a = peer("127.0.0.2");
    if (!a->connected()) {
        std::printf("the program does not listen on %u\n", port);
        return 2;
    }
    QThread::sleep(5);  // the start-up settles
    std::printf("program %lld on 127.0.0.1:%u%s\n", pid, port, p.isSet(verbose) ? ", verbose event level" : "");

    // 1. Repeats of one text while its box and the waiting box are open.
    a->send(frame(protocol::in::MessageSend, "the box on screen"));
    a->handled();
    QThread::sleep(1);
    const int nRepeats = p.value(repeats).toInt();
    const QByteArray repeated = text400("one text sent again and again ");
    double rss0 = rssMb(pid);
    qint64 log0 = logSize();
    QElapsedTimer t;
    t.start();
    const bool ok1 = flood(*a, nRepeats, [&](int) { return frame(protocol::in::MessageSend, repeated); }) && a->handled();
    QThread::sleep(1);
    std::printf("%d repeats of a 400-character text: %.1f s, RSS %.1f -> %.1f MiB (+%.1f MiB), log +%.3f MiB%s\n", nRepeats,
                t.elapsed() / 1000.0, rss0, rssMb(pid), rssMb(pid) - rss0, mb(logSize() - log0), ok1 ? "" : " (FAILED)");

    // 2. Distinct texts past a full box.
    auto b = peer("127.0.0.3");
    const int nDistinct = p.value(distinct).toInt();
    log0 = logSize();
    rss0 = rssMb(pid);
    t.restart();
    const bool ok2 = flood(*b, nDistinct, [&](int i) {
        return frame(protocol::in::MessageSend, text400("text " + QByteArray::number(i) + ' '));
    }) && b->handled();
    std::printf("%d distinct texts past a full box: %.1f s, log +%.3f MiB, RSS %+.1f MiB%s\n", nDistinct,
                t.elapsed() / 1000.0, mb(logSize() - log0), rssMb(pid) - rss0, ok2 ? "" : " (FAILED)");

    // 3. Malformed messages, one a millisecond.
    auto c = peer("127.0.0.4");
    const int nMalformed = p.value(malformed).toInt();
    log0 = logSize();
    t.restart();
    bool ok3 = true;
    const QByteArray malformedThenAlive = frame(protocol::in::WorkstationState, "x") + alive();
    for (int i = 0; i < nMalformed && ok3; ++i) {
        ok3 = c->send(malformedThenAlive);
        QThread::usleep(1000);
    }
    // A program that fell behind holds one failure for each input to come.
    ok3 = ok3 && c->handled(1);
    std::printf("%d malformed messages: %.1f s, log +%.3f MiB, peer %s%s\n", nMalformed, t.elapsed() / 1000.0,
                mb(logSize() - log0), c->closed() ? "disconnected" : "still connected", ok3 ? "" : " (FAILED)");

    // 4. Connections from one address, one text each, the last 8 kept open.
    const int nConnections = p.value(connections).toInt();
    log0 = logSize();
    rss0 = rssMb(pid);
    t.restart();
    std::deque<int> open;
    int made = 0;
    for (int i = 0; i < nConnections; ++i) {
        const int fd = connectAndSend("127.0.0.5", port,
                                      frame(protocol::in::MessageSend, textOf("connection " + QByteArray::number(i) + ' ', 4000)));
        if (fd < 0 || !pushCame(fd)) {
            if (fd >= 0) ::close(fd);
            continue;
        }
        ++made;
        open.push_back(fd);
        if (open.size() > 8) {
            drainAndClose(open.front());
            open.pop_front();
        }
    }
    const bool ok4 = a->handled();
    QThread::sleep(2);
    std::printf("%d connections from one address, one 4000-character text each (%d made): %.1f s, RSS %.1f -> %.1f MiB "
                "(%+.1f MiB), log +%.3f MiB%s\n",
                nConnections, made, t.elapsed() / 1000.0, rss0, rssMb(pid), rssMb(pid) - rss0, mb(logSize() - log0),
                ok4 ? "" : " (FAILED)");
    for (const int fd : open) drainAndClose(fd);
    open.clear();
    QThread::sleep(1);
    const QByteArray honestText = "please come to workstation HONEST";
    auto honest = peer("127.0.0.6");
    const bool okHonest = honest->send(frame(protocol::in::MessageSend, honestText)) && honest->handled();

    // 5. Addresses in turn, a fresh connection for each text and failure.
    const int cycleSeconds = p.value(cycle).toInt();
    log0 = logSize();
    rss0 = rssMb(pid);
    t.restart();
    int sent = 0;
    for (int i = 0; t.elapsed() < cycleSeconds * 1000LL; ++i) {
        const QByteArray source = "127.0.0." + QByteArray::number(10 + i % 245);
        const QByteArray bytes = i % 2 ? frame(protocol::in::WorkstationState, "x")
                                       : frame(protocol::in::MessageSend, textOf("cycle " + QByteArray::number(i) + ' ', 4000));
        const int fd = connectAndSend(source.constData(), port, bytes);
        if (fd < 0) continue;
        ++sent;
        drainAndClose(fd);
    }
    const qint64 cycleLog = logSize() - log0;
    std::printf("%d s of connections from 127.0.0.10-254 in turn, a text or a malformed message each (%d made): "
                "log +%.3f MiB, RSS %+.1f MiB\n",
                cycleSeconds, sent, mb(cycleLog), rssMb(pid) - rss0);

    // The end of the run with the boxes open.
    const auto [ended, lines] = end();
    // The lines of the boxes the shutdown found: about one a text they hold.
    int boxLines = 0;
    bool honestShown = false;
    const QRegularExpression boxLine(QStringLiteral(" - modMessageManager: box \\d+ of Key: \\d+(?: \\([^)]*\\))? (not shown during the "
                                                    "shutdown|open when the shutdown began): (.*)$"));
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = boxLine.match(line);
        if (!m.hasMatch()) continue;
        ++boxLines;
        if (m.captured(2) == QString::fromLatin1(honestText)) honestShown = true;
    }
    std::printf("boxes left at the shutdown: %d lines; the honest workstation's text %s\n", boxLines,
                honestShown ? "in a box of its own" : "NOT in a box of its own");
    return ok1 && ok2 && ok3 && ok4 && okHonest && ended ? 0 : 1;
}
