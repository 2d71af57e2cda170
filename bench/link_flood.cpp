// One peer floods the link with tiny frames (state reports, as fast as the
// connection takes them) while 20 other workstations each ask the server
// for its date every 100 ms. Prints the median and the 95th percentile of
// the others' round trip (request written until the answer read) without
// and with the flood, and how many frames a second the flood got through.
//
// The others live in a thread of their own, the flooding peer in another
// (a plain socket loop), so that the server's thread does only the server's
// work.

#include "core/workstation.h"
#include "server/protocol.h"
#include "server/traffic_boxes.h"
#include "server/workstation_server.h"
#include "support/temp_env.h"
#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <mutex>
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

// The flooding peer: a plain socket that writes state reports as fast as the
// connection takes them and throws away what it receives.
class Flood {
public:
    std::atomic<bool> stop{false};
    std::atomic<qint64> written{0};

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
    static qsizetype frameSize() { return frame().size(); }

private:
    static QByteArray frame() { return protocol::encode(protocol::in::WorkstationState, {QStringLiteral("2")}); }
    void run() {
        const QByteArray chunk = frame().repeated(64 * 1024 / frame().size());
        qsizetype at = 0;
        char sink[65536];
        while (!stop) {
            pollfd p{fd_, POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            if (p.revents & POLLIN) {
                if (::recv(fd_, sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
            }
            if (p.revents & POLLOUT) {
                const ssize_t n = ::send(fd_, chunk.constData() + at, chunk.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n < 0) continue;
                written += n;
                at = (at + n) % chunk.size();
            }
        }
    }
    int fd_ = -1;
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TempEnv env;
    bench::linkWithoutDatabase(kOthers + 1);

    WorkstationServer server;
    if (!bench::listenOnLoopback(server)) return 1;

    QThread othersThread;
    Others others;
    others.moveToThread(&othersThread);
    othersThread.start();
    onFarm(others, [&] { others.connectAll(server.listeningPort()); });
    pump([&] { return colWorkstations.count() == kOthers; });
    onFarm(others, [&] { others.startProbes(); });

    constexpr int kPeriodMs = 5000;
    pump([] { return false; }, 1000);
    others.take();
    pump([] { return false; }, kPeriodMs);
    const std::vector<double> quiet = others.take();

    Flood flood;
    if (!flood.start(server.listeningPort())) {
        std::fprintf(stderr, "the flooding peer cannot connect\n");
        return 1;
    }
    pump([] { return false; }, 1000);
    others.take();
    const qint64 before = flood.written;
    pump([] { return false; }, kPeriodMs);
    const std::vector<double> flooded = others.take();
    const double framesPerSecond = double(flood.written - before) / Flood::frameSize() / (kPeriodMs / 1000.0);
    flood.finish();

    std::printf("others' round trip without the flood: median %8.3f ms   95%% %8.3f ms   (%zu probes)\n",
                median(quiet), bench::percentile(quiet, 95), quiet.size());
    std::printf("others' round trip during the flood:  median %8.3f ms   95%% %8.3f ms   (%zu probes)   "
                "(goal median < 50 ms)\n",
                median(flooded), bench::percentile(flooded, 95), flooded.size());
    std::printf("flood taken by the server: %.0f frames/s of %lld bytes\n", framesPerSecond,
                static_cast<long long>(Flood::frameSize()));

    onFarm(others, [&] { others.closeAll(); });
    othersThread.quit();
    othersThread.wait();
    trafficboxes::clear();
    return 0;
}
