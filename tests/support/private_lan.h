#pragma once
// Two private network namespaces joined by a veth pair: a LAN of two
// computers, side A (the counter computer) and side B (a workstation), for
// tests that send broadcasts. Nothing sent there reaches the machine's own
// networks. Made with `ip` as root; a test skips where they cannot be made.
// The calling thread moves between the sides: sockets keep the namespace in
// which they were made.

#include <QString>
#include <QStringList>

class QProcess;

class PrivateLan {
public:
    static constexpr const char* kServerAddress = "10.77.0.1";
    static constexpr const char* kWorkstationAddress = "10.77.0.2";
    static constexpr const char* kSubnetBroadcast = "10.77.0.255";
    // MAC address of side A's adapter, as the adapter queries write it.
    static constexpr const char* kServerMac = "020000007701";

    PrivateLan();
    // Back to the thread's own namespace; both sides are removed.
    ~PrivateLan();
    PrivateLan(const PrivateLan&) = delete;
    PrivateLan& operator=(const PrivateLan&) = delete;

    // Empty when the LAN is ready, else why it could not be made.
    const QString& failure() const { return failure_; }

    bool enterServerSide() { return enter(a_); }
    bool enterWorkstationSide() { return enter(b_); }
    bool leave();

    // Starts a program on side B, or on side A.
    void startOnWorkstationSide(QProcess& process, const QString& program, const QStringList& arguments) const;
    void startOnServerSide(QProcess& process, const QString& program, const QStringList& arguments) const;

private:
    bool enter(const QString& side);
    void startOn(const QString& side, QProcess& process, const QString& program, const QStringList& arguments) const;
    bool ip(const QStringList& arguments);

    QString ipProgram_;
    QString a_, b_;
    int home_ = -1;  // the thread's own namespace
    QString failure_;
};
