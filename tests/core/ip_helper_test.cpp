/*
 * Checks modIPHelper against this computer's own network interfaces and against a list built by
 * hand. The first test requires funGetIPAdapters to list as many adapters as QNetworkInterface,
 * with upper-case hex MACs and IPv4 addresses only, and at least one loopback adapter holding
 * 127.0.0.1. It also requires funGetIPfromMac to agree with firstIPForMac on that real list. The
 * second test fixes how firstIPForMac chooses: by exact text match, passing over matches without
 * addresses.
 */
#include "core/ip_helper.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// Only the MAC and the addresses are set; every other field keeps its default.
IPAdapterInfo adapter(const char* mac, QStringList ips) {
    IPAdapterInfo a;
    a.MacAddress = QString::fromLatin1(mac);
    a.IPAddresses = std::move(ips);
    return a;
}
}  // namespace

TEST(IPHelper, ListsThisComputersAdaptersWithMacAndIPv4Addresses) {
    const QVector<IPAdapterInfo> list = modIPHelper::funGetIPAdapters();
    ASSERT_EQ(list.size(), QNetworkInterface::allInterfaces().size());

    // Zero to eight upper-case byte pairs with no separators, so an empty MAC also passes;
    // "000C29ABCDEF" is six pairs.
    const QRegularExpression hex(QStringLiteral("^([0-9A-F]{2}){0,8}$"));
    bool sawLoopback = false;
    for (const IPAdapterInfo& a : list) {
        EXPECT_TRUE(hex.match(a.MacAddress).hasMatch()) << a.MacAddress.toStdString();
        if (a.Type == 6) {
            EXPECT_EQ(a.TypeText, QStringLiteral("Ethernet adapter"));
            EXPECT_EQ(a.MacAddress.size(), 12);
        }
        for (const QString& ip : a.IPAddresses) EXPECT_FALSE(ip.contains(u':')) << ip.toStdString();
        if (a.Type == 24) {
            sawLoopback = true;
            EXPECT_EQ(a.TypeText, QStringLiteral("Loopback adapter"));
            EXPECT_TRUE(a.IPAddresses.contains(QStringLiteral("127.0.0.1")));
        }
    }
    EXPECT_TRUE(sawLoopback);

    // The look-up by address on the real list; the text must be written exactly as listed.
    for (const IPAdapterInfo& a : list) {
        // Only adapters with both a MAC and an address are checked, because the second expectation
        // needs a non-empty result.
        if (a.IPAddresses.isEmpty() || a.MacAddress.isEmpty()) continue;
        EXPECT_EQ(modIPHelper::funGetIPfromMac(a.MacAddress), modIPHelper::firstIPForMac(list, a.MacAddress));
        EXPECT_FALSE(modIPHelper::funGetIPfromMac(a.MacAddress).isEmpty());
    }
}

TEST(IPHelper, FirstAddressOfTheFirstMatchingAdapterWithAnAddress) {
    const QVector<IPAdapterInfo> list = {
        adapter("000C29ABCDEF", {}),
        adapter("000C29ABCDEF", {QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.8")}),
        adapter("000C29ABCDEF", {QStringLiteral("10.0.0.9")}),
        adapter("AABBCCDDEEFF", {QStringLiteral("192.168.1.5")}),
        adapter("", {QStringLiteral("100.64.0.1")}),  // a tunnel: no hardware address
    };
    const struct { const char* mac; const char* ip; } cases[] = {
        {"000C29ABCDEF", "10.0.0.7"},   // the first adapter has no address; the second's first one wins
        {"AABBCCDDEEFF", "192.168.1.5"},
        {"aabbccddeeff", ""},           // lower case finds nothing
        {"AA-BB-CC-DD-EE-FF", ""},      // nor do separators
        {"", ""},                       // no "Mac address" setting: no adapter, not the tunnel
    };
    for (const auto& c : cases)
        EXPECT_EQ(modIPHelper::firstIPForMac(list, QString::fromLatin1(c.mac)), QString::fromLatin1(c.ip)) << c.mac;
    // An empty list gives an empty string.
    EXPECT_EQ(modIPHelper::firstIPForMac({}, QStringLiteral("000C29ABCDEF")), QString());
}
