/*
 * Drives one loopback client socket against the server under test. readyRead appends every byte to
 * received_, and sends write and flush at once. Each wait polls its condition while running the
 * event loop in slices of about 10 ms, so the in-process server keeps serving meanwhile.
 */
#include "support/fake_workstation.h"

#include "server/protocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>
#include <sys/socket.h>

FakeWorkstation::FakeWorkstation(quint16 serverPort, QObject* parent) : QObject(parent), port_(serverPort) {
    connect(&socket_, &QTcpSocket::readyRead, this, [this] { received_ += socket_.readAll(); });
}

bool FakeWorkstation::connectToServer(int timeoutMs) {
    socket_.connectToHost(QHostAddress::LocalHost, port_);
    return waitUntil([this] { return isConnected(); }, timeoutMs);
}

// flush hands the bytes to the system now rather than on a later event loop pass.
void FakeWorkstation::sendRaw(const QByteArray& bytes) {
    socket_.write(bytes);
    socket_.flush();
}

void FakeWorkstation::send(QByteArrayView tag, const QStringList& fields) { sendRaw(protocol::encode(tag, fields)); }

void FakeWorkstation::close() { socket_.abort(); }

void FakeWorkstation::reset() {
    // No linger time: the close sends a reset.
    const linger none{1, 0};
    ::setsockopt(static_cast<int>(socket_.socketDescriptor()), SOL_SOCKET, SO_LINGER, &none, sizeof none);
    socket_.abort();
}

int FakeWorkstation::count(QByteArrayView bytes) const { return static_cast<int>(received_.count(bytes)); }

// The condition is checked before each slice, so one already true returns at once even with
// timeoutMs 0. It gives up only after more than timeoutMs has passed.
bool FakeWorkstation::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

bool FakeWorkstation::waitForReceived(QByteArrayView bytes, int timeoutMs) {
    return waitUntil([&] { return received_.contains(bytes); }, timeoutMs);
}

bool FakeWorkstation::waitForDisconnected(int timeoutMs) {
    return waitUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

// Runs for the whole time, with no early exit.
void FakeWorkstation::settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}
