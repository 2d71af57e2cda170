/*
 * Wakes a workstation over the network. The setters check and store a socket, a subnet address, a
 * mask and an adapter address. WakeUp turns them into one magic packet of 102 bytes.
 * SendMagicPacketTo works out the broadcast address, sends the packet as a single UDP datagram and
 * closes the socket after each send. The environment switch, or overrides of destinationHost and
 * destinationPort, can send the packet to the loopback interface instead. The setters raise
 * AppError on bad input, while WakeUp swallows every failure.
 */
#include "server/magic_packet.h"

#include "core/app_error.h"

#include <QUdpSocket>

namespace {
const QString kSetterPrefix = QStringLiteral("An attempt was made to set the WinsockControl property ");
}

// The socket is kept in a QPointer, so if the socket object is destroyed, socket_ becomes null and
// WakeUp returns without sending.
void clsMagicPacket::WinsockControl(QObject* control) {
    const QString source = QStringLiteral("CMagicPacket.WinsockControl(LET)");
    if (!control) throw AppError(kErrNoSocket, kSetterPrefix + QStringLiteral("to an uninitialized control"), source);
    auto* socket = qobject_cast<QUdpSocket*>(control);
    if (!socket) throw AppError(kErrNotASocket, kSetterPrefix + QStringLiteral("to a non-winsock control"), source);
    socket_ = socket;
}

void clsMagicPacket::IPSubnetAddress(const QString& address) {
    subnetAddress_ = funValidateIPAddress(address);
    if (subnetAddress_.isEmpty())
        throw AppError(kErrInvalidSubnetAddress, QStringLiteral("Invalid IP Subnet Address"),
                       QStringLiteral("CMagicPacket.IPSubnetAddress(LET)"));
}

void clsMagicPacket::IPSubnetMask(const QString& mask) {
    subnetMask_ = funValidateIPAddress(mask);
    if (subnetMask_.isEmpty())
        throw AppError(kErrInvalidSubnetMask, QStringLiteral("Invalid IP Subnet Address"),
                       QStringLiteral("CMagicPacket.IPSubnetMask(LET)"));
}

void clsMagicPacket::NICAddress(const QString& address) {
    nicAddress_ = ValidateNICAddress(address);
    if (nicAddress_.isEmpty())
        throw AppError(kErrInvalidNicAddress, QStringLiteral("Invalid Nic Address"),
                       QStringLiteral("CMagicPacket.NicAddress(Let)"));
}

void clsMagicPacket::WakeUp() {
    // The callers have nothing to do with a failed wake-up (the workstation
    // simply stays off), so every failure ends here without a report.
    try {
        // The address is checked again, so one that was never set stops here. An empty subnet
        // address or mask is still allowed and leads to the all-ones broadcast.
        const QString nic = ValidateNICAddress(nicAddress_);
        if (nic.isEmpty() || !socket_) return;
        SendMagicPacketTo(subnetAddress_, subnetMask_, nic);
    } catch (...) {
    }
}

QString clsMagicPacket::ValidateNICAddress(const QString& address) {
    QString digits;
    for (const QChar c : address.trimmed().toUpper()) {
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) digits += c;
    }
    // For example, "00-11-22-aa-bb-cc" gives "001122AABBCC", while "0011.22" keeps only six digits
    // and gives empty text.
    return digits.size() == 12 ? digits : QString();
}

quint16 clsMagicPacket::loopbackPort() {
    bool ok = false;
    const int port = qEnvironmentVariableIntValue(kLoopbackSwitch, &ok);
    // An unset or non-numeric value, zero, a negative number or anything above 65535 gives 0,
    // which sends packets to the broadcast address.
    return ok && port > 0 && port <= 65535 ? static_cast<quint16>(port) : 0;
}

QHostAddress clsMagicPacket::destinationHost(const QString& broadcastAddress) const {
    if (loopbackPort() != 0) return QHostAddress(QHostAddress::LocalHost);
    return QHostAddress(broadcastAddress);
}

quint16 clsMagicPacket::destinationPort() const {
    const quint16 port = loopbackPort();
    return port != 0 ? port : kWakeOnLanPort;
}

void clsMagicPacket::SendMagicPacketTo(const QString& subnetAddress, const QString& subnetMask,
                                       const QString& nicAddress) {
    try {
        const QByteArray address = subNICAddressToBytes(nicAddress);
        const QString broadcast = funGetBroadcastAddress(subnetAddress, subnetMask);
        // Six 0xFF bytes are followed by sixteen copies of the six address bytes: 6 + 16 × 6 = 102
        // bytes, the same as kPacketSize.
        QByteArray packet(6, char(0xFF));
        packet.reserve(kPacketSize);
        for (int i = 0; i < 16; ++i) packet += address;
        const qint64 sent = socket_->writeDatagram(packet, destinationHost(broadcast), destinationPort());
        // The error text is read before close, so it can go into the raised error.
        const QString socketError = socket_->errorString();
        socket_->close();
        // A failed or short write (writeDatagram returns -1 on failure) is raised, and the catch
        // below adds this method's name to the error's source.
        if (sent != packet.size()) throw AppError(10065, socketError, QStringLiteral("QUdpSocket"));
    } catch (const AppError& e) {
        throw AppError(e.number, e.description,
                       e.source + QStringLiteral(" <Raised From CMagicPacket.SendMagicPacketTo()>"));
    }
}

QString clsMagicPacket::funValidateIPAddress(const QString& address) {
    QString kept;
    for (const QChar c : address) {
        if ((c >= u'0' && c <= u'9') || c == u'.') kept += c;
    }
    const QStringList parts = kept.split(u'.');
    if (parts.size() != 4) return {};
    QStringList normalised;
    for (const QString& part : parts) {
        if (part.isEmpty()) return {};
        // Leading zeros may make a long part that still means a byte ("0007").
        qsizetype first = 0;
        while (first < part.size() - 1 && part[first] == u'0') ++first;
        const QString significant = part.mid(first);
        // More than three significant digits can never be a byte, and this check also keeps toInt
        // away from overflow.
        if (significant.size() > 3) return {};
        const int value = significant.toInt();
        if (value > 255) return {};
        normalised << QString::number(value);
    }
    return normalised.join(u'.');
}

QByteArray clsMagicPacket::subNICAddressToBytes(const QString& nicAddress) {
    QByteArray bytes;
    // Each pair of hex digits makes one byte: "001122AABBCC" gives 00 11 22 AA BB CC. A single
    // digit left over at the end is ignored.
    for (int i = 0; i + 1 < nicAddress.size(); i += 2)
        bytes += static_cast<char>(nicAddress.mid(i, 2).toUInt(nullptr, 16));
    return bytes;
}

QString clsMagicPacket::funGetBroadcastAddress(const QString& subnetAddress, const QString& subnetMask) {
    const QString address = funValidateIPAddress(subnetAddress);
    const QString mask = funValidateIPAddress(subnetMask);
    // If either part is invalid or never set, the datagram goes to the limited broadcast address.
    if (address.isEmpty() || mask.isEmpty()) return QStringLiteral("255.255.255.255");
    const QStringList a = address.split(u'.'), m = mask.split(u'.');
    QStringList result;
    for (int i = 0; i < 4; ++i) result << QString::number((~m[i].toUInt() & 0xFF) | (a[i].toUInt() & 0xFF));
    return result.join(u'.');
}
