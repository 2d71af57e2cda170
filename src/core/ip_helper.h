#pragma once
// The computer's network adapters.

#include <QHostAddress>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>
#include <QVector>

struct IPAdapterInfo {
    QString Name;
    QString TypeText;      // "Ethernet adapter", …
    qint32 Type = 0;       // 6 Ethernet, 9 Token Ring, 15 FDDI, 23 PPP, 24 loopback, 28 serial-line IP
    QString Description;
    QString MacAddress;    // upper-case hexadecimal, two digits a byte, no separators
    QStringList IPAddresses;  // dotted IPv4 texts
};

namespace modIPHelper {
// The adapters in the platform's order, queried afresh at every call.
QVector<IPAdapterInfo> funGetIPAdapters();
// First IPv4 address of the first adapter whose MAC text equals macAddress
// exactly and that has an address; empty when there is none, and for an
// empty text.
QString funGetIPfromMac(const QString& macAddress);

// An IPv4 peer as a socket on the any-address reports it (::ffff:a.b.c.d)
// as plain IPv4, so that one workstation is known by one address.
QHostAddress plainAddress(const QHostAddress& address);

// The two steps behind them, on their own.
IPAdapterInfo adapterInfo(const QNetworkInterface& adapter);
QString firstIPForMac(const QVector<IPAdapterInfo>& adapters, const QString& macAddress);
}  // namespace modIPHelper
