// Floods on the workstation link.
//
//   bench_link_flood [frames] [names] [connects] [resumes] [adapters] [stays] [--rate 600] [--sources 1] [--own]
//                    [--holding 0] [--rounds 10] [--waiting 30] [--adapters 300] [--overlap 0] [--stay 330]
//                    [--program FILE]
//
// frames: one peer floods the link with tiny frames (state reports, as fast
// as the connection takes them) while 20 other workstations each ask the
// server for its date every 100 ms. Prints the median and the 95th
// percentile of the others' round trip (request written until the answer
// read) without and with the flood, and how many frames a second the flood
// got through. The others live in a thread of their own, the flooding peer
// in another (a plain socket loop), so that the server's thread does only
// the server's work.
//
// names: the same others, with 150 places of which 149 are known
// workstations, while one peer floods the link with state reports, then with
// its name report (workstation name and computer name) repeated as it
// stands, then with name reports that name it anew each time. Prints the
// others' round trip during each and the ratio of the name floods' medians
// to the state flood's. Goal: the repeated names under 2x.
//
// connects: the running program (build/rorizarur, or --program, started
// fresh in a temporary home on 127.0.0.1) with five places, held by five
// named workstations; one process connects and closes at once, --rate times
// a second, from --sources loopback addresses (127.0.0.9 on), or with --own
// from the address of the workstation whose link breaks (--rate 0: none);
// with --holding N a peer of 127.0.0.8 keeps N connections open that never
// name themselves, one anew as soon as one is closed. One workstation
// then breaks its link (closes and resets in turn) and connects again at
// once, --rounds times: prints how many were taken at their first attempt,
// how long the others waited (a refused one tries again every second, as the
// workstation program does), and the program's CPU during the flood.
//
// resumes: the running program with --waiting + 1 places; a named
// workstation connected, then --waiting connections (30 by default, at most
// 149) from addresses of their own (127.0.2.1 on) that never name
// themselves, each sending 4 resumes of a megabyte (the most a message may
// take; the field read by none filled) and then a date request. Prints the
// program's resident memory before and its highest while the resumes wait
// for the name (10 s), sampled every 50 ms. Goal with 30: under +64 MB.
//
// adapters: the running program with 150 places, 140 of them known
// workstations switched off (35 last connected 31 to 32 days ago, the others
// within the past five days); one process connects --adapters times (300)
// from 127.0.0.5, each connection naming an adapter of its own and closing
// 30 ms later (with --overlap N, once the next N connections have named
// themselves, so that each report finds the last N connections' entries
// still connected, as a program that reads the closes late does);
// the program is restarted and the flood comes again; then a new
// workstation connects from 127.0.0.21 and stays. Prints after each how many of the 140
// and of the flood's adapters the stored list ("Mac Addresses") holds, and
// whether the newcomer is in it. Goal: the 140 all kept, the newcomer in.
//
// stays: the running program with 140 places, all of them known workstations
// switched off (last connected within the past six days); 100 workstations
// of their own addresses (127.0.0.21 on), each naming a new adapter, connect
// and stay --stay seconds (330), reporting their state every second, and
// leave. Prints how many of the 140 the stored list holds while they stay
// and after. Goal: the 140 all kept.
// Without an argument the first three run.

#include "core/clock.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/workstation.h"
#include "platform/registry_store.h"
#include "server/known_workstations.h"
#include "server/protocol.h"
#include "server/traffic_boxes.h"
#include "server/workstation_server.h"
#include "support/loopback_program.h"
#include "support/temp_env.h"
#include "bench_support.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::median;
using bench::onFarm;
using bench::pump;
using bench::rssMb;

constexpr int kOthers = 20;

// The other workstations: connected, each sending a date request every
// 100 ms (spread over the period) and timing the answer.
class Others : public QObject {
public:
    std::atomic<int> connected{0};

    void connectAll(quint16 port) {
        clients.resize(kOthers);
        for (int i = 0; i < kOthers; ++i) {
            Client& c = clients[i];
            c.socket = new QTcpSocket(this);
            connect(c.socket, &QTcpSocket::connected, this, [this] { ++connected; });
            connect(c.socket, &QTcpSocket::readyRead, this, [this, i] { onData(clients[i]); });
            c.socket->connectToHost(QHostAddress::LocalHost, port);
        }
    }
    void startProbes() {
        for (int i = 0; i < kOthers; ++i) {
            auto* timer = new QTimer(this);
            timers.push_back(timer);
            connect(timer, &QTimer::timeout, this, [this, i] { probe(clients[i]); });
            QTimer::singleShot(i * 100 / kOthers, timer, [timer] { timer->start(100); });
        }
    }
    std::vector<double> take() {
        std::lock_guard lock(mutex);
        std::vector<double> out;
        out.swap(samples);
        return out;
    }
    void closeAll() {
        for (auto* t : timers) delete t;
        timers.clear();
        for (auto& c : clients) delete c.socket;
        clients.clear();
    }

private:
    struct Client {
        QTcpSocket* socket = nullptr;
        QByteArray buffer;
        QElapsedTimer sent;
        bool waiting = false;
    };
    void probe(Client& c) {
        if (c.waiting) return;  // the previous answer is still out
        c.waiting = true;
        c.sent.start();
        c.socket->write(protocol::encode(protocol::in::ServerDate));
    }
    void onData(Client& c) {
        c.buffer += c.socket->readAll();
        protocol::Frame frame;
        while (protocol::takeFrame(c.buffer, frame)) {
            if (frame.tag != protocol::out::ServerDate || !c.waiting) continue;
            c.waiting = false;
            std::lock_guard lock(mutex);
            samples.push_back(c.sent.nsecsElapsed() / 1e6);
        }
    }
    std::vector<Client> clients;
    std::vector<QTimer*> timers;
    std::mutex mutex;
    std::vector<double> samples;
};

// The flooding peer: a plain socket that writes a pattern of frames (state
// reports, or name reports) over and over, as fast as the connection takes
// them, and throws away what it receives.
class Flood {
public:
    std::atomic<bool> stop{false};
    std::atomic<qint64> written{0};

    explicit Flood(const QByteArray& pattern)
        : chunk_(pattern.repeated(std::max<qsizetype>(1, 64 * 1024 / pattern.size()))), patternSize_(pattern.size()) {}
    bool start(quint16 port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        thread_ = std::thread([this] { run(); });
        return true;
    }
    void finish() {
        stop = true;
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    // Whole patterns a second taken since `before` (bytes written then).
    double patternsPerSecond(qint64 before, double seconds) const {
        return double(written - before) / double(patternSize_) / seconds;
    }

private:
    void run() {
        qsizetype at = 0;
        char sink[65536];
        while (!stop) {
            pollfd p{fd_, POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            if (p.revents & POLLIN) {
                if (::recv(fd_, sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
            }
            if (p.revents & POLLOUT) {
                const ssize_t n = ::send(fd_, chunk_.constData() + at, chunk_.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n < 0) continue;
                written += n;
                at = (at + n) % chunk_.size();
            }
        }
    }
    QByteArray chunk_;
    qsizetype patternSize_;
    int fd_ = -1;
    std::thread thread_;
};

QByteArray stateReport() { return protocol::encode(protocol::in::WorkstationState, {QStringLiteral("2")}); }

constexpr int kPeriodMs = 5000;

// The others connected and asking for the date; the server's listening port.
struct OthersRunning {
    WorkstationServer server;
    QThread thread;
    Others others;
    bool start() {
        if (!bench::listenOnLoopback(server)) return false;
        others.moveToThread(&thread);
        thread.start();
        onFarm(others, [&] { others.connectAll(server.listeningPort()); });
        pump([&] { return colWorkstations.count() >= kOthers; });
        onFarm(others, [&] { others.startProbes(); });
        pump([] { return false; }, 1000);
        return true;
    }
    // The others' round trips over one period.
    std::vector<double> period() {
        others.take();
        pump([] { return false; }, kPeriodMs);
        return others.take();
    }
    ~OthersRunning() {
        onFarm(others, [&] { others.closeAll(); });
        thread.quit();
        thread.wait();
        trafficboxes::clear();
    }
};

struct Flooded {
    std::vector<double> roundTrips;
    double patternsPerSecond = 0;
};
// The others' round trips while a peer floods the link with the pattern.
std::optional<Flooded> during(OthersRunning& run, const QByteArray& pattern) {
    Flood flood(pattern);
    if (!flood.start(run.server.listeningPort())) {
        std::fprintf(stderr, "the flooding peer cannot connect\n");
        return std::nullopt;
    }
    pump([] { return false; }, 1000);
    run.others.take();
    const qint64 before = flood.written;
    Flooded result;
    result.roundTrips = run.period();
    result.patternsPerSecond = flood.patternsPerSecond(before, kPeriodMs / 1000.0);
    flood.finish();
    pump([] { return false; }, 500);  // its close handled
    return result;
}

void printRoundTrips(const char* what, const std::vector<double>& v, const char* goal = "") {
    std::printf("others' round trip %-34s median %8.3f ms   95%% %8.3f ms   (%zu probes)%s\n", what, median(v),
                bench::percentile(v, 95), v.size(), goal);
}

}  // namespace

namespace {
int floodOfFrames() {
    TempEnv env;
    bench::linkWithoutDatabase(kOthers + 1);
    OthersRunning run;
    if (!run.start()) return 1;
    const std::vector<double> quiet = run.period();
    const auto flooded = during(run, stateReport());
    if (!flooded) return 1;
    printRoundTrips("without the flood:", quiet);
    printRoundTrips("during the flood:", flooded->roundTrips, "   (goal median < 50 ms)");
    std::printf("flood taken by the server: %.0f frames/s of %lld bytes\n", flooded->patternsPerSecond,
                static_cast<long long>(stateReport().size()));
    return 0;
}

// ---------------------------------------------------------------- names

// A peer that names itself over and over, beside a peer that reports its
// state as fast: 150 places, 149 of them known workstations. The peer's
// report is the pair a workstation program sends (workstation name, then
// computer name with its adapter address); repeated as it stands, or naming
// the peer anew each time, at either end of the list in turn.
int floodOfNames() {
    constexpr int kPlaces = 150;
    TempEnv env;
    bench::linkWithoutDatabase(kPlaces);
    for (int i = 1; i < kPlaces; ++i)
        modFunctions::subUpdateWksnList(QStringLiteral("0200000001%1").arg(i, 2, 16, QLatin1Char('0')),
                                        QStringLiteral("PC-%1").arg(i, 3, 10, QLatin1Char('0')), 45000 + i, false, false);
    const auto names = [](const QString& workstation) {
        using namespace protocol::in;
        return protocol::encode(WorkstationName, {workstation}) +
               protocol::encode(ComputerName, {QStringLiteral("peer"), QStringLiteral("customer"), QStringLiteral("0"),
                                               QStringLiteral("020000000200")});
    };
    QByteArray renames;
    for (int i = 0; i < 64; ++i)
        renames += names((i % 2 ? QStringLiteral("ZZ-%1") : QStringLiteral("AA-%1")).arg(i, 2, 10, QLatin1Char('0')));

    OthersRunning run;
    if (!run.start()) return 1;
    const std::vector<double> quiet = run.period();
    const auto states = during(run, stateReport());
    const auto repeats = during(run, names(QStringLiteral("PEER")));
    const auto renamed = during(run, renames);
    if (!states || !repeats || !renamed) return 1;
    const double base = median(states->roundTrips);
    printRoundTrips("without a flood:", quiet);
    printRoundTrips("during a flood of state reports:", states->roundTrips);
    printRoundTrips("during a flood of the same names:", repeats->roundTrips);
    printRoundTrips("during a flood of new names:", renamed->roundTrips);
    std::printf("same names beside state reports: ratio %.2f of the medians (goal < 2)\n",
                base > 0 ? median(repeats->roundTrips) / base : 0.0);
    std::printf("new names beside state reports:  ratio %.2f of the medians\n",
                base > 0 ? median(renamed->roundTrips) / base : 0.0);
    std::printf("taken by the server: %.0f state reports/s, %.0f name reports/s, %.0f renames/s\n",
                states->patternsPerSecond, repeats->patternsPerSecond, renamed->patternsPerSecond * 64);
    std::printf("known workstations at the end: %d of %d places\n", colKnownWorkstations.count(), kPlaces);
    return 0;
}

// ---------------------------------------------------------------- connects

sockaddr_in loopback(const char* address, quint16 port = 0) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

// One workstation program as raw bytes, from an address of its own as on a
// LAN (127.0.0.2x): it names itself as soon as it is connected, reports its
// state every second and reads all it is sent, in a thread of its own. Taken
// once its push has come; refused when the program closes it first.
class Station {
public:
    static constexpr int kNamesAfterMs = 5;
    Station(int number, quint16 port) : n_(number) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const QByteArray address = "127.0.0." + QByteArray::number(20 + number);
        const sockaddr_in from = loopback(address.constData());
        const sockaddr_in to = loopback("127.0.0.1", port);
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            cannotConnect_ = closed_ = true;
            return;
        }
        thread_ = std::thread([this] { run(); });
    }
    // The system gave the connection no local port, or the program did not listen.
    bool cannotConnect() const { return cannotConnect_; }
    ~Station() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    // Ends the link without a word: a close (FIN) or, with reset, a reset
    // (RST) as a broken link looks to the other side.
    void breakLink(bool reset) {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (reset) {
            const linger none{1, 0};
            ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &none, sizeof none);
        }
        ::close(fd_);
        fd_ = -1;
    }
    // Waits until the push came (true) or the program closed the link (false).
    bool taken(int timeoutMs = 10000) const {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (pushed_) return true;
            if (closed_) return false;
            QThread::msleep(1);
        }
        return pushed_;
    }

private:
    static QByteArray state() { return protocol::encode(protocol::in::WorkstationState, {QStringLiteral("2")}); }
    void send(const QByteArray& bytes) { ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL); }
    void run() {
        // A workstation program names itself as soon as its link is up, a
        // moment after the server took the connection (its own event loop,
        // the way over the LAN).
        QThread::msleep(kNamesAfterMs);
        const QString name = QStringLiteral("SIM-%1").arg(n_);
        using namespace protocol::in;
        send(protocol::encode(AppVersion, {QString::number(protocol::kMinWorkstationVersion)}) +
             protocol::encode(WorkstationName, {name}) +
             protocol::encode(ComputerName, {name.toLower(), QStringLiteral("customer"), QStringLiteral("1"),
                                             QStringLiteral("02000000%1").arg(n_, 4, 10, QLatin1Char('0'))}) +
             state());
        QByteArray seen;
        char sink[65536];
        auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                const ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
                if (n <= 0) {
                    closed_ = true;
                    return;
                }
                if (!pushed_) {
                    seen.append(sink, n);
                    pushed_ = seen.contains(protocol::out::KorvexConstants);
                }
            }
            if (std::chrono::steady_clock::now() >= next) {
                send(state());
                next += std::chrono::seconds(1);
            }
        }
    }
    int n_;
    int fd_ = -1;
    bool cannotConnect_ = false;
    std::atomic<bool> stop_{false}, pushed_{false}, closed_{false};
    std::thread thread_;
};

// Connects and closes (every other connection with a reset), 60 at a time,
// `rate` times a second in all, from the addresses 127.0.0.<first> on, one
// after the other.
class ConnectFlood {
public:
    ConnectFlood(quint16 port, int rate, int first, int sources)
        : thread_([=, this] { run(port, rate, first, sources); }) {}
    ~ConnectFlood() {
        stop_ = true;
        thread_.join();
    }
    int made() const { return made_; }

private:
    void run(quint16 port, int rate, int first, int sources) {
        constexpr int kBurst = 60;
        const sockaddr_in to = loopback("127.0.0.1", port);
        const auto gap = std::chrono::nanoseconds(1000000000LL * kBurst / std::max(1, rate));
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; !stop_;) {
            int open[kBurst];
            for (int& fd : open) {
                const QByteArray from = "127.0.0." + QByteArray::number(first + i++ % sources);
                const sockaddr_in local = loopback(from.constData());
                fd = ::socket(AF_INET, SOCK_STREAM, 0);
                if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
                    ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
                    ++made_;
            }
            for (int k = 0; k < kBurst; ++k) {
                if (open[k] < 0) continue;
                if (k % 2) {  // every other one ends with a reset
                    const linger none{1, 0};
                    ::setsockopt(open[k], SOL_SOCKET, SO_LINGER, &none, sizeof none);
                }
                ::close(open[k]);
            }
            next += gap;
            std::this_thread::sleep_until(next);
        }
    }
    std::atomic<bool> stop_{false};
    std::atomic<int> made_{0};
    std::thread thread_;  // last: starts once the rest is set up
};

// Keeps `count` connections from `from` open that say nothing, one anew as
// soon as the program closes one.
class NamelessPeer {
public:
    NamelessPeer(quint16 port, int count, const char* from)
        : thread_([=, this] { run(port, count, from); }) {}
    ~NamelessPeer() {
        stop_ = true;
        thread_.join();
    }

private:
    static int open(const sockaddr_in& local, const sockaddr_in& to) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd >= 0 && (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
                        ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    void run(quint16 port, int count, const char* from) {
        const sockaddr_in to = loopback("127.0.0.1", port);
        const sockaddr_in local = loopback(from);
        std::vector<pollfd> held(size_t(count), pollfd{-1, POLLIN, 0});
        char sink[4096];
        while (!stop_) {
            for (pollfd& p : held)
                if (p.fd < 0) p.fd = open(local, to);
            if (::poll(held.data(), held.size(), 20) <= 0) continue;
            for (pollfd& p : held) {
                if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                if (::recv(p.fd, sink, sizeof sink, 0) <= 0) {
                    ::close(p.fd);
                    p.fd = -1;
                }
            }
        }
        for (const pollfd& p : held)
            if (p.fd >= 0) ::close(p.fd);
    }
    std::atomic<bool> stop_{false};
    std::thread thread_;  // last: starts once the rest is set up
};

// The program's CPU time so far, in seconds.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (f.value(11).toDouble() + f.value(12).toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

// The real program, fresh in a temporary home, listening on 127.0.0.1 with
// `places` workstation places; ended with SIGTERM when it goes.
class RunningProgram {
public:
    // `settings` writes what the program is to find beside the places.
    RunningProgram(int places, const QString& programFile, const std::function<void()>& settings = {})
        : file_(programFile) {
        qputenv("XDG_DATA_HOME", (home_.path() + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home_.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("HOME", (home_.path() + QStringLiteral("/home")).toLocal8Bit());
        QDir().mkpath(home_.path() + QStringLiteral("/home/Desktop"));
        platform::RegistryStore::resetAll();
        port = freeLoopbackPort();
        keepTheProgramOnLoopback(port, places);
        if (settings) settings();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program_.setProcessEnvironment(e);
        program_.setStandardOutputFile(home_.path() + QStringLiteral("/program.out"));
        program_.setStandardErrorFile(home_.path() + QStringLiteral("/program.out"), QIODevice::Append);
        start();
    }
    // Starts it (again, in the same home).
    void start() {
        program_.start(file_, {QStringLiteral("-m")});
        if (program_.waitForStarted()) pid = program_.processId();
        else std::fprintf(stderr, "cannot start %s\n", qPrintable(file_));
    }
    ~RunningProgram() { end(); }
    void end() {
        if (program_.state() == QProcess::NotRunning) return;
        program_.terminate();
        if (!program_.waitForFinished(60000)) program_.kill();
    }
    quint16 port = 0;
    qint64 pid = 0;  // 0: it did not start

private:
    QString file_;
    QTemporaryDir home_;
    QProcess program_;
};

int floodOfConnects(int rate, int sources, bool own, int holding, int rounds, int warmSeconds,
                    const QString& programFile) {
    constexpr int kPlaces = 5;
    RunningProgram program(kPlaces, programFile);
    if (!program.pid) return 2;
    const qint64 pid = program.pid;
    const quint16 port = program.port;
    const auto end = [&] { program.end(); };
    std::vector<std::unique_ptr<Station>> stations;
    QElapsedTimer t;
    t.start();
    for (int n = 1; n <= kPlaces; ++n) {
        for (;;) {
            auto s = std::make_unique<Station>(n, port);
            if (s->taken()) {
                stations.push_back(std::move(s));
                break;
            }
            if (t.elapsed() > 60000) {
                std::fprintf(stderr, "the program takes no workstation on %u\n", port);
                end();
                return 2;
            }
            QThread::msleep(200);
        }
    }
    QThread::sleep(2);  // the start-up settles

    // The station numbered n connects from 127.0.0.(20 + n).
    std::optional<ConnectFlood> flood;
    if (rate > 0) flood.emplace(port, rate, own ? 20 + kPlaces : 9, own ? 1 : sources);
    std::optional<NamelessPeer> nameless;
    if (holding > 0) nameless.emplace(port, holding, "127.0.0.8");
    const auto made = [&] { return flood ? flood->made() : 0; };
    QThread::sleep(static_cast<unsigned>(warmSeconds));
    const int madeBefore = made();
    const double cpuBefore = cpuSeconds(pid);
    QElapsedTimer during;
    during.start();
    int taken = 0;
    std::vector<double> waited;  // ms from the break to the push, taken or not at first
    for (int round = 0; round < rounds; ++round) {
        const bool reset = round % 2 == 1;
        stations.back()->breakLink(reset);
        QElapsedTimer since;
        since.start();
        auto again = std::make_unique<Station>(kPlaces, port);
        const bool atOnce = again->taken();
        const bool couldNotConnect = again->cannotConnect();
        const double refusedMs = since.elapsed();
        bool in = atOnce;
        while (!in && since.elapsed() < 30000) {
            QThread::sleep(1);
            again = std::make_unique<Station>(kPlaces, port);
            in = again->taken();
        }
        taken += atOnce;
        waited.push_back(in ? double(since.elapsed()) : 30000.0);
        std::printf("  round %2d (%s): %s%s after %.0f ms\n", round + 1, reset ? "reset" : "close",
                    atOnce ? "taken at the first attempt" : couldNotConnect ? "could not connect" : "refused",
                    atOnce ? "" : in ? ", taken later" : " for 30 s", atOnce ? double(since.elapsed()) : refusedMs);
        stations.back() = std::move(again);
        QThread::msleep(500);
    }
    const double seconds = during.elapsed() / 1000.0;
    const double cpu = cpuSeconds(pid) - cpuBefore;
    const double floodRate = (made() - madeBefore) / seconds;
    std::printf("connect flood from %s at %.0f connections/s, %d nameless connections held: the workstation taken "
                "at its first attempt %d of %d (goal: all), median wait %.0f ms, longest %.0f ms; program CPU %.0f %% "
                "of a core\n",
                own ? "the workstation's own address"
                    : qPrintable(QStringLiteral("%1 address%2").arg(sources).arg(sources == 1 ? "" : "es")),
                floodRate, holding, taken, rounds, median(waited),
                *std::max_element(waited.begin(), waited.end()), 100 * cpu / seconds);
    stations.clear();
    end();
    return taken == rounds ? 0 : 1;
}

// ---------------------------------------------------------------- resumes

int resumesWaitingForTheName(int connections, const QString& programFile) {
    RunningProgram program(connections + 1, programFile);
    if (!program.pid) return 2;
    const qint64 pid = program.pid;
    const quint16 port = program.port;
    const auto end = [&] { program.end(); };
    QElapsedTimer t;
    t.start();
    std::unique_ptr<Station> named;
    while (!named || !named->taken()) {
        if (t.elapsed() > 60000) {
            std::fprintf(stderr, "the program takes no workstation on %u\n", port);
            end();
            return 2;
        }
        named = std::make_unique<Station>(1, port);
        QThread::msleep(200);
    }
    QThread::sleep(3);  // the start-up settles
    const double before = rssMb(pid);

    // A megabyte a resume, up to what a message may take.
    const QByteArray head = "6#1#1#2#";
    const QByteArray one = protocol::in::SessionResume + head +
                           QByteArray(WorkstationServer::kMaxPendingBytes - 1024 - head.size(), 'x') + protocol::kEndTag;
    const QByteArray asked = protocol::encode(protocol::in::ServerDate, {});
    std::atomic<double> highest{before};
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling) {
            highest = std::max<double>(highest, rssMb(pid));
            QThread::msleep(50);
        }
    });
    std::vector<int> open;
    for (int i = 0; i < connections; ++i) {
        const QByteArray from = "127.0.2." + QByteArray::number(i + 1);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in local = loopback(from.constData()), to = loopback("127.0.0.1", port);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            if (fd >= 0) ::close(fd);
            continue;
        }
        open.push_back(fd);
    }
    // Each sends its four and asks the date, all at once, each reading what
    // comes back.
    QElapsedTimer sent;
    sent.start();
    std::vector<std::thread> senders;
    std::atomic<int> replies{0};
    for (int fd : open)
        senders.emplace_back([&, fd] {
            for (int k = 0; k < 4; ++k)
                for (qsizetype at = 0; at < one.size();) {
                    const ssize_t n = ::send(fd, one.constData() + at, size_t(one.size() - at), MSG_NOSIGNAL);
                    if (n <= 0) return;
                    at += n;
                }
            ::send(fd, asked.constData(), size_t(asked.size()), MSG_NOSIGNAL);
            QByteArray got;
            char buffer[65536];
            while (sent.elapsed() < 60000) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0) continue;
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) return;
                got.append(buffer, n);
                if (got.contains(protocol::out::ServerDate)) {
                    ++replies;
                    return;
                }
            }
        });
    for (std::thread& s : senders) s.join();
    const double handledAfter = sent.elapsed() / 1000.0;
    QThread::msleep(2000);  // still within the wait for the name
    sampling = false;
    sampler.join();
    std::printf("%d connections that never name themselves, 4 resumes of %.2f MB each (%d handled in %.1f s): "
                "RSS %.1f MiB before, at most %.1f MiB while they wait (+%.1f MiB; goal with 30: under +64 MB)\n",
                int(open.size()), one.size() / 1e6, int(replies), handledAfter, before, double(highest),
                double(highest) - before);
    for (int fd : open) ::close(fd);
    end();
    return replies == connections ? 0 : 1;
}

// ---------------------------------------------------------------- adapters

// The addresses the stored list holds, as the program last saved it.
QStringList storedAddresses() {
    platform::RegistryStore::resetAll();
    const QStringList f = modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("Workstations"),
                                                              QStringLiteral("Mac Addresses"), QString())
                              .toString()
                              .split(u'#');
    QStringList macs;
    for (qsizetype i = 0; i + 2 < f.size(); i += 3) macs << f.at(i);
    return macs;
}

// The café's workstations PC-001… (adapters 0C0000000001…), switched off,
// as the program is to find them: the n-th last connected `daysAgo(n)` ago.
void storeCafe(int known, const std::function<double(int)>& daysAgo) {
    QStringList stored;
    const double now = appclock::nowDay();
    for (int n = 1; n <= known; ++n)
        stored << QStringLiteral("0C000000%1").arg(n, 4, 10, QLatin1Char('0'))
               << QStringLiteral("PC-%1").arg(n, 3, 10, QLatin1Char('0')) << QString::number(now - daysAgo(n), 'f', 6);
    modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("Workstations"),
                                        QStringLiteral("Mac Addresses"), stored.join(u'#'));
    // The newcomers' lock-down fails here: no box waits for an answer.
    modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("Workstations"),
                                        QStringLiteral("Warn on no access"), QStringLiteral("1"), modINIFileFunctions::REG_DWORD);
}

int floodOfAdapters(int adapters, int overlap, const QString& programFile) {
    constexpr int kPlaces = 150, kKnown = 140;
    RunningProgram program(kPlaces, programFile,
                           [] { storeCafe(kKnown, [](int n) { return n / 24.0 + (n <= 35 ? 31 : 0); }); });
    if (!program.pid) return 2;
    const auto counts = [&](const char* when) {
        QThread::msleep(1500);  // the list is saved within half a second
        const QStringList macs = storedAddresses();
        int cafe = 0, flood = 0, unseen = 0;
        for (const QString& mac : macs) {
            cafe += mac.startsWith(QLatin1String("0C"));
            unseen += mac.startsWith(QLatin1String("0C")) && mac.right(4).toInt() <= 35;
            flood += mac.startsWith(QLatin1String("0A"));
        }
        std::printf("%s: %d of the %d known workstations kept (%d of the 35 unseen 31 days), %d of the flood's "
                    "adapters, %d entries\n",
                    when, cafe, kKnown, unseen, flood, int(macs.size()));
        return std::pair{cafe, macs};
    };
    // Until the program listens (its start-up takes seconds under load),
    // then a moment for it to settle.
    const auto started = [&] {
        QElapsedTimer t;
        t.start();
        while (!listensOn(program.pid, program.port) && t.elapsed() < 120000) QThread::msleep(100);
        QThread::sleep(1);
    };
    started();
    int next = 0, connected = 0;
    std::deque<int> open;
    const auto flood = [&] {
        QElapsedTimer t;
        t.start();
        const sockaddr_in from = loopback("127.0.0.5"), to = loopback("127.0.0.1", program.port);
        for (int i = 0; i < adapters; ++i, ++next) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0) continue;
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
                ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
                ++connected;
                using namespace protocol::in;
                const QString name = QStringLiteral("ATK-%1").arg(next);
                const QByteArray names =
                    protocol::encode(AppVersion, {QString::number(protocol::kMinWorkstationVersion)}) +
                    protocol::encode(WorkstationName, {name}) +
                    protocol::encode(ComputerName, {name.toLower(), QStringLiteral("u"), QStringLiteral("0"),
                                                    QStringLiteral("0A00%1").arg(next, 8, 10, QLatin1Char('0'))});
                ::send(fd, names.constData(), size_t(names.size()), MSG_NOSIGNAL);
                QThread::msleep(30);
            }
            // With --overlap N the connection closes once the next N have
            // named themselves: its close comes after their reports.
            open.push_back(fd);
            while (int(open.size()) > overlap) {
                ::close(open.front());
                open.pop_front();
            }
        }
        for (; !open.empty(); open.pop_front()) ::close(open.front());
        return t.elapsed() / 1000.0;
    };
    const QString closing = overlap ? QStringLiteral("once the next %1 had named themselves").arg(overlap)
                                    : QStringLiteral("after 30 ms");
    const double first = flood();
    std::printf("%d connections from 127.0.0.5 (%d made), each naming a new adapter and closing %s, in %.1f s\n",
                adapters, std::exchange(connected, 0), qPrintable(closing), first);
    const int kept = counts("after the flood").first;
    program.end();
    program.start();
    started();
    const double second = flood();
    std::printf("restarted; the flood again (%d made) in %.1f s\n", connected, second);
    const int keptAfterRestart = counts("after the restart and the flood").first;
    Station newcomer(1, program.port);  // 127.0.0.21, adapter 020000000001
    const bool taken = newcomer.taken();
    const auto [keptAtTheEnd, macs] = counts("after a new workstation connected");
    const bool placed = macs.contains(QStringLiteral("020000000001"));
    std::printf("the new workstation %s, %s\n", taken ? "taken" : "not taken",
                placed ? "in the list at once" : "not in the list");
    program.end();
    return kept == kKnown && keptAfterRestart == kKnown && keptAtTheEnd == kKnown && placed ? 0 : 1;
}

// ---------------------------------------------------------------- stays

int newcomersThatStay(int staySeconds, const QString& programFile) {
    constexpr int kPlaces = 140, kStaying = 100;
    RunningProgram program(kPlaces, programFile, [] { storeCafe(kPlaces, [](int n) { return n / 24.0; }); });
    if (!program.pid) return 2;
    QElapsedTimer t;
    t.start();
    while (!listensOn(program.pid, program.port) && t.elapsed() < 120000) QThread::msleep(100);
    QThread::sleep(1);
    const auto kept = [&](const char* when) {
        QThread::msleep(1500);  // the list is saved within half a second
        int cafe = 0, newcomers = 0;
        for (const QString& mac : storedAddresses()) {
            cafe += mac.startsWith(QLatin1String("0C"));
            newcomers += mac.startsWith(QLatin1String("02"));
        }
        std::printf("%s: %d of the %d known workstations kept, %d of the newcomers' adapters\n", when, cafe, kPlaces,
                    newcomers);
        return cafe;
    };
    int taken = 0;
    {
        std::vector<std::unique_ptr<Station>> staying;
        for (int n = 1; n <= kStaying; ++n) staying.push_back(std::make_unique<Station>(n, program.port));
        for (const auto& s : staying) taken += s->taken();
        std::printf("%d workstations of their own addresses, each naming a new adapter, connected (%d taken); they "
                    "stay %d s\n",
                    kStaying, taken, staySeconds);
        kept("once they connected");
        QThread::sleep(staySeconds);
        kept("as they leave");
    }
    const int atTheEnd = kept("after they left");
    program.end();
    return atTheEnd == kPlaces ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Floods of frames and of connections on the workstation link"));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("steps"), QStringLiteral("frames, names, connects, resumes, adapters, stays (default: the first three)"));
    const QCommandLineOption rate(QStringLiteral("rate"), QStringLiteral("Connections a second of the connect flood."), QStringLiteral("n"), QStringLiteral("600"));
    const QCommandLineOption sources(QStringLiteral("sources"), QStringLiteral("Addresses the connect flood comes from."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption own(QStringLiteral("own"), QStringLiteral("The connect flood comes from the address of the workstation whose link breaks."));
    const QCommandLineOption holding(QStringLiteral("holding"), QStringLiteral("Nameless connections a peer keeps open."), QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Broken links of the connect flood."), QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption warm(QStringLiteral("warm"), QStringLiteral("Seconds of connect flood before the first broken link."), QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("The program to start."), QStringLiteral("file"));
    const QCommandLineOption waiting(QStringLiteral("waiting"), QStringLiteral("Connections whose resumes wait for a name."), QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption adapters(QStringLiteral("adapters"), QStringLiteral("Connections of the adapter flood."), QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption stay(QStringLiteral("stay"), QStringLiteral("Seconds the newcomers stay."), QStringLiteral("s"), QStringLiteral("330"));
    const QCommandLineOption overlap(QStringLiteral("overlap"), QStringLiteral("Each connection of the adapter flood closes once the next n have named themselves."), QStringLiteral("n"), QStringLiteral("0"));
    p.addOptions({rate, sources, own, holding, rounds, warm, program, waiting, adapters, overlap, stay});
    p.process(app);
    QStringList steps = p.positionalArguments();
    if (steps.isEmpty()) steps = {QStringLiteral("frames"), QStringLiteral("names"), QStringLiteral("connects")};
    const QString programFile = p.isSet(program) ? p.value(program)
                                                 : QCoreApplication::applicationDirPath() + QStringLiteral("/../rorizarur");
    int result = 0;
    if (steps.contains(QLatin1String("frames"))) result = std::max(result, floodOfFrames());
    if (steps.contains(QLatin1String("names"))) result = std::max(result, floodOfNames());
    if (steps.contains(QLatin1String("connects")))
        result = std::max(result, floodOfConnects(
                                      std::max(0, p.value(rate).toInt()), std::clamp(p.value(sources).toInt(), 1, 200),
                                      p.isSet(own), std::clamp(p.value(holding).toInt(), 0, 100),
                                      std::max(1, p.value(rounds).toInt()), std::max(0, p.value(warm).toInt()),
                                      programFile));
    if (steps.contains(QLatin1String("resumes")))
        result = std::max(result, resumesWaitingForTheName(std::clamp(p.value(waiting).toInt(), 1, 149), programFile));
    if (steps.contains(QLatin1String("adapters")))
        result = std::max(result, floodOfAdapters(std::max(1, p.value(adapters).toInt()), std::clamp(p.value(overlap).toInt(), 0, 100), programFile));
    if (steps.contains(QLatin1String("stays")))
        result = std::max(result, newcomersThatStay(std::max(60, p.value(stay).toInt()), programFile));
    return result;
}
