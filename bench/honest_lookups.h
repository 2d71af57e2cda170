#pragma once
// Honest look-ups timed from outside the program: workstations of the café,
// each named and at an address of its own, that look their valid card up
// once a minute (or every `periodS` seconds), a third of them each time
// after one or two mistyped numbers (each typed again as its refusal
// comes). What is timed is the wall time from the write of the valid card's
// enquiry to its answer: the wait of a customer at the counter's program
// under whatever else it does.

#include "server/protocol.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

namespace bench {

class HonestLookups {
public:
    // `count` workstations from 127.0.3.1 on, the cards `firstCard` on.
    HonestLookups(int count, quint16 port, qint32 firstCard, int periodS = 60) {
        clock_.start();
        for (int i = 0; i < count; ++i)
            stations_.push_back(std::make_unique<Station>(*this, i, port, firstCard + i, std::max(1, periodS) * 1000));
    }
    ~HonestLookups() { stop(); }
    void stop() {
        for (auto& s : stations_) {
            s->reports.stop();
            s->asks.stop();
            s->socket.abort();
        }
    }

    // The answer times (ms) of the valid cards since the last take.
    std::vector<double> take() { return std::exchange(minute_, {}); }
    const std::vector<double>& all() const { return all_; }
    int refusedValid() const { return refusedValid_; }

private:
    // Each reports its state once a second and asks once a period, each at
    // a moment of its own, as workstations of their own do: asked together,
    // every enquiry came with the others' reports and waited behind them.
    struct Station {
        Station(HonestLookups& owner, int index, quint16 port, qint32 card, int periodMs) : card(card) {
            const QString name = QStringLiteral("HONEST-%1").arg(index + 1);
            names = protocol::encode(protocol::in::WorkstationName, {name}) +
                    protocol::encode(protocol::in::ComputerName,
                                     {name.toLower(), QStringLiteral("user"), QStringLiteral("0"),
                                      QStringLiteral("03%1").arg(index + 1, 10, 16, QLatin1Char('0'))}) +
                    protocol::encode(protocol::in::WorkstationState, {QStringLiteral("2")}) +
                    protocol::encode(protocol::in::SessionType, {QStringLiteral("2")});
            socket.bind(QHostAddress(QStringLiteral("127.0.3.%1").arg(index + 1)));
            QObject::connect(&socket, &QTcpSocket::connected, [this] { socket.write(names); });
            QObject::connect(&socket, &QTcpSocket::readyRead, [this, &owner] { owner.read(*this); });
            socket.connectToHost(QHostAddress::LocalHost, port);
            QRandomGenerator* draw = QRandomGenerator::global();
            QObject::connect(&reports, &QTimer::timeout, [this] {
                if (socket.state() == QAbstractSocket::ConnectedState)
                    socket.write(protocol::encode(protocol::in::WorkstationState, {QStringLiteral("2")}));
            });
            QObject::connect(&asks, &QTimer::timeout, [this, &owner] { owner.customer(*this); });
            for (QTimer* t : {&reports, &asks}) t->setTimerType(Qt::PreciseTimer);
            QTimer::singleShot(static_cast<int>(draw->bounded(1000)), &reports, [this] { reports.start(1000); });
            QTimer::singleShot(static_cast<int>(draw->bounded(periodMs)), &asks, [this, &owner, periodMs] {
                asks.start(periodMs);
                owner.customer(*this);
            });
        }
        QTcpSocket socket;
        QTimer reports, asks;
        QByteArray names;
        QByteArray buffer;
        qint32 card;
        int wrongLeft = 0;   // mistyped numbers still to send this time
        qint64 sentAt = -1;  // the valid card's enquiry, while it waits
        bool waiting = false;
    };

    // A customer types his number: one time in three after one or two
    // mistyped ones.
    void customer(Station& s) {
        if (s.socket.state() != QAbstractSocket::ConnectedState || s.waiting) return;
        QRandomGenerator* draw = QRandomGenerator::global();
        s.wrongLeft = draw->bounded(3) == 0 ? 1 + static_cast<int>(draw->bounded(2)) : 0;
        ask(s);
    }

    void ask(Station& s) {
        s.waiting = true;
        if (s.wrongLeft > 0) {
            --s.wrongLeft;
            // A number no card has.
            s.socket.write(protocol::encode(protocol::in::CheckCardBalance,
                                            {QString::number(10000 + QRandomGenerator::global()->bounded(60000))}));
            return;
        }
        s.sentAt = clock_.nsecsElapsed();
        s.socket.write(protocol::encode(protocol::in::CheckCardBalance, {QString::number(s.card)}));
        s.socket.flush();
    }

    void read(Station& s) {
        const qint64 at = clock_.nsecsElapsed();
        s.buffer += s.socket.readAll();
        for (;;) {
            const qsizetype end = s.buffer.indexOf(protocol::kEndTag);
            if (end < 0) break;
            const bool ok = s.buffer.startsWith(protocol::out::SessionOK);
            const bool answer = ok || s.buffer.startsWith(protocol::out::SessionNOK);
            s.buffer.remove(0, end + qsizetype(sizeof(protocol::kEndTag) - 1));
            if (!answer || !s.waiting) continue;
            s.waiting = false;
            if (s.sentAt < 0) {
                ask(s);  // typed again at once
                continue;
            }
            const double ms = double(at - s.sentAt) / 1e6;
            s.sentAt = -1;
            if (!ok) ++refusedValid_;
            minute_.push_back(ms);
            all_.push_back(ms);
        }
    }

    QElapsedTimer clock_;
    std::vector<std::unique_ptr<Station>> stations_;
    std::vector<double> minute_, all_;
    int refusedValid_ = 0;
};

}  // namespace bench
