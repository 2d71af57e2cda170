// The count of the places the connections hold, as a full café makes it for
// every connection that comes (a flood's too): 150 places held by named
// connections, each from an address of its own, none shared, then 20 of
// them shared by a workstation back from a broken link. Prints the median
// time of one count over 21 batches of 10,000, and what the four counts a
// newcomer to a full café costs come to under a flood of 2,000 connections a
// second. Goal: under 10 µs a count (under 8 % of a core at 2,000 a second).
//
//   build/bench/bench_link_places

#include "core/settings.h"
#include "core/workstation.h"
#include "server/places_held.h"
#include "bench_support.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {

std::shared_ptr<clsWorkstation> connection(int key, int workstation) {
    auto w = std::make_shared<clsWorkstation>();
    w->Key = QStringLiteral("Key: %1").arg(key);
    w->PeerAddress = QStringLiteral("192.168.%1.%2").arg(workstation / 200).arg(workstation % 200 + 1);
    w->ComputerMacAddress = QStringLiteral("02000000%1").arg(workstation, 4, 10, QLatin1Char('0'));
    return w;
}

double microsecondsACount() {
    std::vector<double> batches;
    for (int batch = 0; batch < 21; ++batch) {
        QElapsedTimer t;
        t.start();
        int free = 0;
        for (int i = 0; i < 10000; ++i) free += places::anyFree();
        batches.push_back(double(t.nsecsElapsed()) / 10000 / 1000);
        if (free != 0) std::printf("(a place was free)\n");
    }
    return bench::median(batches);
}

}  // namespace

int main() {
    lngWorkstationCount = 150;
    colWorkstations.clear();
    for (int n = 1; n <= 150; ++n) colWorkstations.add(QStringLiteral("Key: %1").arg(n), connection(n, n));
    const double none = microsecondsACount();
    for (int n = 1; n <= 20; ++n) colWorkstations.add(QStringLiteral("Key: %1").arg(150 + n), connection(150 + n, 7 * n));
    const double shared = microsecondsACount();
    for (const auto& [what, us] : {std::pair{"150 places held, none shared", none}, std::pair{"the same, 20 shared", shared}})
        std::printf("%s: %.2f µs a count, %.1f %% of a core at 2,000 connections a second (goal: under 10 µs)\n", what,
                    us, 4 * us * 2000 / 1e6 * 100);
    colWorkstations.clear();
    return none < 10 && shared < 10 ? 0 : 1;
}
