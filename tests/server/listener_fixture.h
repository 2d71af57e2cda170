#pragma once
// A running link whose tests fill the café's places: named workstations,
// connections held beyond the places and the log's lines about them.
#include "support/link_fixture.h"

#include "core/clock.h"
#include "core/logger.h"
#include "core/settings.h"
#include "core/workstation.h"

#include <algorithm>
#include <vector>

// The names a workstation PC-n sends as soon as it is connected, with its
// adapter 02000000nnnn.
inline QByteArray names(int n) {
    const QString name = QStringLiteral("PC-%1").arg(n);
    return protocol::encode(protocol::in::WorkstationName, {name}) +
           protocol::encode(protocol::in::ComputerName, {name.toLower(), QStringLiteral("u"), QStringLiteral("1"),
                                                        QStringLiteral("02000000%1").arg(n, 4, 10, QLatin1Char('0'))});
}

class Listener : public LinkTest {
protected:
    // A workstation that has connected and named itself (PC-n).
    std::unique_ptr<FakeWorkstation> namedWorkstation(int n) {
        auto w = connectWorkstation();
        if (w) sendAndWait(*w, names(n));
        return w;
    }
    // A café of `places` places held by the named workstations PC-1 to
    // PC-<places>, the program's clock frozen.
    std::vector<std::unique_ptr<FakeWorkstation>> fullCafe(int places) {
        lngWorkstationCount = places;
        appclock::freezeMonotonic(1000000);
        std::vector<std::unique_ptr<FakeWorkstation>> held;
        for (int n = 1; n <= places; ++n) held.push_back(namedWorkstation(n));
        return held;
    }
    // Connects w; true when the server takes it (its push comes), false when
    // it closes it unanswered or holds it beyond the places. A connection
    // still being made is neither: on a busy machine it may not be up after
    // the first turn of the event loop. The answer may take seconds there:
    // behind a flood's queued connections the sanitized server under a full
    // machine's load took w after 6 to 9 s.
    bool taken(FakeWorkstation& w) {
        w.connectToServer(0);  // the wait below runs the event loop
        FakeWorkstation::waitUntil([&] {
            return w.received().contains(protocol::out::KorvexConstants) ||
                   w.socket().state() == QAbstractSocket::UnconnectedState ||
                   server->holdsBeyondPlaces(w.socket().localPort());
        }, 60000);
        return w.isConnected() && w.received().contains(protocol::out::KorvexConstants);
    }
    // The log's lines about connections held beyond the places.
    QStringList beyondLines() const {
        return env.logText().split(QLatin1Char('\n')).filter(QStringLiteral("frmMain.wskServ_ConnectionRequest: "));
    }
    QString lastBeyondLine() const {
        const QStringList lines = beyondLines();
        return lines.isEmpty() ? QString() : lines.last();
    }
    // Whether the server holds a place for w's connection.
    static bool holdsPlace(FakeWorkstation& w) {
        return std::any_of(colWorkstations.begin(), colWorkstations.end(), [&](const auto& e) {
            return e.item->Cnx && e.item->Cnx->peerPort() == w.socket().localPort();
        });
    }
};
