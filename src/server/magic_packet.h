#pragma once
// Wake-on-LAN: checks an adapter address, builds the magic packet (six bytes
// 0xFF, then the six address bytes sixteen times) and sends it as one UDP
// datagram. A caller creates the object, gives it the socket and the address,
// calls WakeUp and drops it.

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QString>

class QObject;
class QUdpSocket;

class clsMagicPacket {
public:
    // Errors of the setters lie above the base of errors defined by an object
    // (0x80040000), as the console logs them.
    static constexpr qint32 kObjectErrorBase = static_cast<qint32>(0x80040000u);
    static constexpr qint32 kErrInvalidNicAddress = kObjectErrorBase + 2001;
    static constexpr qint32 kErrInvalidSubnetAddress = kObjectErrorBase + 2002;
    static constexpr qint32 kErrInvalidSubnetMask = kObjectErrorBase + 2003;
    static constexpr qint32 kErrNotASocket = kObjectErrorBase + 2004;
    static constexpr qint32 kErrNoSocket = kObjectErrorBase + 2005;

    // The usual "discard" port of Wake-on-LAN senders; network cards listen on
    // any port, so the choice only has to get through the local network.
    static constexpr quint16 kWakeOnLanPort = 9;
    static constexpr int kPacketSize = 102;

    // The environment switch that keeps Wake-on-LAN on this machine: with a
    // port number in it, every packet goes to 127.0.0.1 at that port instead
    // of the broadcast address (trial runs and tests read them there).
    static constexpr char kLoopbackSwitch[] = "RORIZARUR_WOL_LOOPBACK_PORT";
    // The switch's port, 0 when it is not set to a valid port.
    static quint16 loopbackPort();

    virtual ~clsMagicPacket() = default;

    // The socket that sends the datagram: a QUdpSocket, nothing else.
    void WinsockControl(QObject* control);

    void IPSubnetAddress(const QString& address);
    QString IPSubnetAddress() const { return subnetAddress_; }
    void IPSubnetMask(const QString& mask);
    QString IPSubnetMask() const { return subnetMask_; }
    void NICAddress(const QString& address);
    QString NICAddress() const { return nicAddress_; }

    // Sends the packet for the stored address. Never raises: a missing address
    // or socket, or a failed send, ends it with nothing reported.
    void WakeUp();

    // Twelve upper-case hexadecimal digits taken from the text in order (every
    // other character dropped), or an empty text when not exactly twelve remain.
    static QString ValidateNICAddress(const QString& address);

protected:
    // Where the datagram for the computed broadcast address goes. Tests
    // override it to read the datagram back on the loopback interface.
    virtual QHostAddress destinationHost(const QString& broadcastAddress) const;
    virtual quint16 destinationPort() const;

private:
    void SendMagicPacketTo(const QString& subnetAddress, const QString& subnetMask, const QString& nicAddress);
    static QString funValidateIPAddress(const QString& address);
    static QByteArray subNICAddressToBytes(const QString& nicAddress);
    static QString funGetBroadcastAddress(const QString& subnetAddress, const QString& subnetMask);

    QPointer<QUdpSocket> socket_;
    QString nicAddress_;
    QString subnetAddress_;
    QString subnetMask_;
};
