#pragma once
// The computer's network adapters.

#include <QString>
#include <QStringList>
#include <QVector>

struct IPAdapterInfo {
    QString Name;
    QString TypeText;      // "Ethernet adapter", …
    qint32 Type = 0;       // 6 Ethernet, 9 Token Ring, 15 FDDI, 23 PPP, 24 loopback, 28 serial-line IP
    QString Description;
    QString MacAddress;    // twelve upper-case hexadecimal digits, no separators
    QStringList IPAddresses;  // dotted IPv4 texts
};

namespace modIPHelper {
QVector<IPAdapterInfo> funGetIPAdapters();
// First IPv4 address of the first adapter whose MAC text equals macAddress.
QString funGetIPfromMac(const QString& macAddress);
}  // namespace modIPHelper
