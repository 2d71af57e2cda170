#pragma once
// A workstation program stand-in for tests: connects to the server over
// loopback, sends raw bytes or framed messages, and records every byte it
// receives. Waiting runs the event loop, so the server in the same process
// keeps working meanwhile.

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <functional>

class FakeWorkstation : public QObject {
public:
    explicit FakeWorkstation(quint16 serverPort, QObject* parent = nullptr);

    bool connectToServer(int timeoutMs = 5000);
    void sendRaw(const QByteArray& bytes);
    // One framed message (fields joined by the separator, end tag).
    void send(QByteArrayView tag, const QStringList& fields = {});
    // Both end the connection at once without running the event loop:
    // close() as the workstation program does (FIN), reset() as a broken
    // link looks to the server (RST).
    void close();
    void reset();

    bool isConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    const QByteArray& received() const { return received_; }
    void clearReceived() { received_.clear(); }
    // Number of times `bytes` occurs in what was received.
    int count(QByteArrayView bytes) const;

    // Run the event loop until the condition holds or the time is up.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
    bool waitForReceived(QByteArrayView bytes, int timeoutMs = 5000);
    bool waitForDisconnected(int timeoutMs = 5000);
    // Runs the event loop for a while (for "nothing happens" checks).
    static void settle(int ms = 100);

    QTcpSocket& socket() { return socket_; }

private:
    quint16 port_;
    QTcpSocket socket_;
    QByteArray received_;
};
