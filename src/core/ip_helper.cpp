#include "core/ip_helper.h"

#include "core/app_error.h"

namespace {
// Qt reports no Token Ring kind, so "Token Ring adapter" (9) never comes up.
struct AdapterType {
    qint32 number;  // the interface-type numbers of the adapter query callers know
    const char* text;
};

AdapterType adapterType(QNetworkInterface::InterfaceType type) {
    switch (type) {
    case QNetworkInterface::Ethernet: return {6, "Ethernet adapter"};
    case QNetworkInterface::Fddi: return {15, "FDDI adapter"};
    case QNetworkInterface::Ppp: return {23, "PPP adapter"};
    case QNetworkInterface::Loopback: return {24, "Loopback adapter"};
    case QNetworkInterface::Slip: return {28, "Slip adapter"};
    case QNetworkInterface::Wifi: return {71, "Other adapter"};
    case QNetworkInterface::Virtual: return {131, "Other adapter"};
    case QNetworkInterface::Ieee1394: return {144, "Other adapter"};
    default: return {1, "Other adapter"};
    }
}

// At most 8 bytes, as the adapter query reports them.
constexpr int kMaxMacDigits = 16;
}  // namespace

namespace modIPHelper {

IPAdapterInfo adapterInfo(const QNetworkInterface& adapter) {
    IPAdapterInfo info;
    info.Name = adapter.name();
    const AdapterType type = adapterType(adapter.type());
    info.Type = type.number;
    info.TypeText = QString::fromLatin1(type.text);
    info.Description = adapter.humanReadableName();
    info.MacAddress = adapter.hardwareAddress().remove(u':').toUpper().left(kMaxMacDigits);
    for (const QNetworkAddressEntry& entry : adapter.addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) info.IPAddresses << entry.ip().toString();
    }
    return info;
}

QString firstIPForMac(const QVector<IPAdapterInfo>& adapters, const QString& macAddress) {
    // Tunnels and other point-to-point interfaces of this platform have no
    // hardware address: an empty "Mac address" setting must not pick one of
    // them as the server's address.
    if (macAddress.isEmpty()) return {};
    for (const IPAdapterInfo& adapter : adapters) {
        if (adapter.MacAddress == macAddress && !adapter.IPAddresses.isEmpty()) return adapter.IPAddresses.first();
    }
    return {};
}

QVector<IPAdapterInfo> funGetIPAdapters() {
    return guardRaise(QStringLiteral("modIPHelper.funGetIPAdaptersError"), [] {
        QVector<IPAdapterInfo> list;
        for (const QNetworkInterface& adapter : QNetworkInterface::allInterfaces()) list << adapterInfo(adapter);
        return list;
    });
}

QString funGetIPfromMac(const QString& macAddress) {
    return guardRaise(QStringLiteral("modIPHelper.funGetIPfromMacError"),
                      [&] { return firstIPForMac(funGetIPAdapters(), macAddress); });
}

QHostAddress plainAddress(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

}  // namespace modIPHelper
