// What one workstation's texts and failures cost the running program: its
// memory and its log file, measured from outside.
//
//   bench_link_boxes_log [--repeats 300000] [--distinct 100000] [--malformed 10000] [--verbose] [--program FILE]
//
// Starts a fresh program (build/rorizarur, or --program) in a temporary home
// on the offscreen platform, listening on 127.0.0.1 on a free port, with no
// one at the counter: a box that opens stays open. Three peers, each from a
// loopback address of its own, then:
//   1. repeats: one text opens a box, then one 400-character text is sent
//      --repeats times (the first opens the waiting box, the rest repeat it);
//      prints the resident memory (VmRSS) before and after, and the log's
//      growth;
//   2. distinct texts: --distinct texts of 400 characters, each different,
//      past that peer's full waiting box; prints the log's growth;
//   3. malformed messages: --malformed state reports that are no number, one
//      a millisecond (each fails, the peer stays connected); prints the log's
//      growth.
// A peer's flood is over when the program has answered the date request
// sent after it. Then the program is ended with SIGTERM, its boxes still
// open, and the time the shutdown took is printed. With --verbose the
// program runs at the verbose event level ("-e:v"), where every text writes
// event 2.
#include "server/protocol.h"
#include "support/loopback_program.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray frame(const char* tag, const QByteArray& payload) { return tag + payload + protocol::kEndTag; }

// One workstation as raw bytes from a loopback address of its own, its
// input read all the time by a thread, so that the program never waits on it.
class Peer {
public:
    Peer(const char* source, quint16 port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                     ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        if (connected_) reader_ = std::thread([this] { read(); });
    }
    ~Peer() {
        ::shutdown(fd_, SHUT_RDWR);
        if (reader_.joinable()) reader_.join();
        ::close(fd_);
    }
    bool connected() const { return connected_; }
    bool send(const QByteArray& bytes) {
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
    // so the question is asked again every 100 ms.
    bool handled(int timeoutMs = 900000) {
        const qsizetype from = receivedSize();
        QElapsedTimer t;
        t.start();
        for (int round = 0; t.elapsed() < timeoutMs; ++round) {
            if (round % 5 == 0 && !send(frame(protocol::in::ServerDate, {}))) return false;
            {
                std::lock_guard lock(mutex_);
                if (received_.indexOf(protocol::out::ServerDate, from) >= 0) return true;
            }
            if (closed_) return false;
            QThread::msleep(20);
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

    int fd_ = -1;
    bool connected_ = false;
    std::atomic<bool> closed_{false};
    std::thread reader_;
    std::mutex mutex_;
    QByteArray received_;
};

double rssMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.simplified().split(' ').value(1).toDouble() / 1024;
    return 0;
}

QByteArray text400(const QByteArray& head) { return head + QByteArray(400 - head.size(), 'x'); }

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

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("A workstation's texts and failures: memory and log of the running program"));
    p.addHelpOption();
    const QCommandLineOption repeats(QStringLiteral("repeats"), QStringLiteral("Repeats of one text."), QStringLiteral("n"), QStringLiteral("300000"));
    const QCommandLineOption distinct(QStringLiteral("distinct"), QStringLiteral("Distinct texts past a full box."), QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption malformed(QStringLiteral("malformed"), QStringLiteral("Malformed messages, one a millisecond."), QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Run the program at the verbose event level."));
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("The program to start."), QStringLiteral("file"));
    p.addOptions({repeats, distinct, malformed, verbose, program});
    p.process(app);

    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("HOME", (home.path() + QStringLiteral("/home")).toLocal8Bit());
    QDir().mkpath(home.path() + QStringLiteral("/home/Desktop"));
    const quint16 port = freeLoopbackPort();
    keepTheProgramOnLoopback(port);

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
    std::printf("%d repeats of a 400-character text: %.1f s, RSS %.1f -> %.1f MB (+%.1f MB), log +%.3f MB%s\n", nRepeats,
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
    std::printf("%d distinct texts past a full box: %.1f s, log +%.3f MB, RSS %+.1f MB%s\n", nDistinct,
                t.elapsed() / 1000.0, mb(logSize() - log0), rssMb(pid) - rss0, ok2 ? "" : " (FAILED)");

    // 3. Malformed messages, one a millisecond.
    auto c = peer("127.0.0.4");
    const int nMalformed = p.value(malformed).toInt();
    log0 = logSize();
    t.restart();
    bool ok3 = true;
    for (int i = 0; i < nMalformed && ok3; ++i) {
        ok3 = c->send(frame(protocol::in::WorkstationState, "x"));
        QThread::usleep(1000);
    }
    ok3 = ok3 && c->handled();
    std::printf("%d malformed messages: %.1f s, log +%.3f MB, peer %s%s\n", nMalformed, t.elapsed() / 1000.0,
                mb(logSize() - log0), c->closed() ? "disconnected" : "still connected", ok3 ? "" : " (FAILED)");

    // The end of the run with the boxes open.
    log0 = logSize();
    t.restart();
    server.terminate();
    const bool ended = server.waitForFinished(600000);
    std::printf("shutdown with the boxes open: %.1f s%s, log +%.3f MB, log in all %.3f MB\n", t.elapsed() / 1000.0,
                ended ? "" : " (not ended)", mb(logSize() - log0), mb(logSize()));
    if (!ended) server.kill();
    return ok1 && ok2 && ok3 && ended ? 0 : 1;
}
