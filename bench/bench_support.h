#pragma once
// What the load benchmarks share: medians, pumping the event loop until a
// condition holds, running work on the thread of the simulated workstations,
// and one result line beside its baseline.

#include "core/constants.h"
#include "core/settings.h"
#include "database/journal.h"
#include "server/server_hooks.h"
#include "server/workstation_server.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The value below which `percent` of the samples lie.
inline double percentile(std::vector<double> v, int percent) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * percent / 100)];
}

// The resident memory of process `pid` (VmRSS), in MiB; 0 when unknown.
inline double rssMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.simplified().split(' ').value(1).toDouble() / 1024;
    return 0;
}

inline void pump(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs f on the thread that owns the workstation farm and waits for it.
template <class Farm, class F>
void onFarm(Farm& farm, F f) {
    QMetaObject::invokeMethod(&farm, f, Qt::BlockingQueuedConnection);
}

// The link without a database, for `places` workstations: events go
// nowhere and the push offers no post-paid tariffs.
inline void linkWithoutDatabase(int places) {
    lngWorkstationCount = places;
    conConstRecord.srvMaxNumWksns = places;
    strInterfaceLanguage = QStringLiteral("rorizarur_en");
    blnDBOpen = false;
    serverHooks().addEvent = [](qint32, qint32, qint32, const QString&, qint32, const QString&, qint32) {};
    serverHooks().postPaidTariffs = [](qint16) { return QVector<PostPaidTariff>{}; };
}

// Listens on a free loopback port, without discovery.
inline bool listenOnLoopback(WorkstationServer& server) {
    server.setEndpoints({QHostAddress(QHostAddress::LocalHost), quint16(0), quint16(0)});
    server.subInitServer();
    if (server.isListening()) return true;
    std::fprintf(stderr, "server does not listen\n");
    return false;
}

inline void print(const char* what, double measured, double baseline, const char* goal) {
    std::printf("%-52s %9.3f ms   baseline %9.3f ms   ratio %6.2f   (goal %s)\n", what, measured, baseline,
                baseline > 0 ? measured / baseline : 0.0, goal);
}

// The state timer's stand-in: how late a 500 ms timer fires while the work
// runs. Where a stall falls against the timer's ticks is chance, so the
// longest stall of the event loop is measured too (a 2 ms timer): no stall
// over 100 ms is what keeps the timer within 100 ms whatever its phase.
struct LatenessProbe {
    QTimer timer, fine;
    QElapsedTimer clock;
    qint64 last = 0, worst = 0, lastTurn = 0, stall = 0;
    LatenessProbe() {
        timer.setInterval(500);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last - 500);
            last = now;
        });
        fine.setInterval(2);
        fine.setTimerType(Qt::PreciseTimer);
        QObject::connect(&fine, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            stall = std::max(stall, now - lastTurn);
            lastTurn = now;
        });
    }
    void start() {
        worst = stall = 0;
        clock.start();
        last = lastTurn = 0;
        timer.start();
        fine.start();
    }
    qint64 stop() {
        timer.stop();
        fine.stop();
        // The time since the last tick counts too: a run that never let it fire.
        stall = std::max(stall, clock.elapsed() - lastTurn);
        return std::max(worst, clock.elapsed() - last - 500);
    }
};

}  // namespace bench
