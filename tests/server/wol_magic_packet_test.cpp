/*
 * Tests for clsMagicPacket: how it validates and normalises adapter and dotted addresses, the
 * errors its setters raise, and how WakeUp sends the wake-up packet. LoopbackMagicPacket overrides
 * the two destination hooks, so the packet goes to a local Receiver socket. It also records which
 * broadcast address clsMagicPacket worked out. expectedPacket builds the bytes a correct send must
 * produce. Each send test sets the socket through WinsockControl and the adapter address through
 * NICAddress before calling WakeUp, and the subnet address and mask only when the broadcast
 * address is under test.
 */
#include "core/app_error.h"
#include "server/magic_packet.h"

#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

// Sends to a loopback receiver instead of the broadcast address, and records
// the broadcast address the packet was meant for.
class LoopbackMagicPacket : public clsMagicPacket {
public:
    // port is the Receiver's bound port, so every packet lands on the loopback socket.
    explicit LoopbackMagicPacket(quint16 port) : port(port) {}
    // Mutable because destinationHost is const; each WakeUp that reaches the point of choosing a
    // destination adds one entry, so an empty list shows WakeUp stopped before sending.
    mutable QStringList broadcasts;
    quint16 port;
    // When set, destinationHost returns a null address so the send itself fails, letting a test
    // check that WakeUp swallows that failure.
    bool nullDestination = false;

protected:
    QHostAddress destinationHost(const QString& broadcastAddress) const override {
        broadcasts << broadcastAddress;
        return nullDestination ? QHostAddress() : QHostAddress(QHostAddress::LocalHost);
    }
    quint16 destinationPort() const override { return port; }
};

struct Receiver {
    // Port 0 lets the system pick a free port, which the tests read back through localPort().
    Receiver() { EXPECT_TRUE(socket.bind(QHostAddress(QHostAddress::LocalHost), 0)); }
    QByteArray next() {
        // Waits at most 3 seconds and returns an empty array on timeout, so a missing packet fails
        // the comparison instead of hanging the test.
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(3000)) return {};
        return socket.receiveDatagram().data();
    }
    QUdpSocket socket;
};

// Six 0xFF bytes followed by sixteen copies of the 6-byte address: 6 + 16 × 6 = 102 bytes, the
// size the send tests check.
QByteArray expectedPacket(const QByteArray& address) {
    QByteArray p(6, char(0xFF));
    for (int i = 0; i < 16; ++i) p += address;
    return p;
}

template <class F>
AppError raised(F&& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return AppError(0, {});
}

}  // namespace

// The result is twelve upper-case hex digits, or empty when any other count remains once
// separators and non-hex characters are gone; "zz00-0C-29-AB-CD-EFxy" keeps exactly 12 digits, so
// it passes.
TEST(MagicPacketAddress, ValidatesAndNormalisesAdapterAddresses) {
    const struct { const char* in; const char* out; } cases[] = {
        {"00-0c-29-ab-cd-ef", "000C29ABCDEF"},
        {"000C29ABCDEF", "000C29ABCDEF"},
        {"  00:0C:29:AB:CD:EF  ", "000C29ABCDEF"},
        {"00 0c 29 ab cd ef", "000C29ABCDEF"},
        {"zz00-0C-29-AB-CD-EFxy", "000C29ABCDEF"},  // letters outside A-F are dropped before counting
        {"00-0C-29-AB-CD-E", ""},                   // 11 digits
        {"00-0C-29-AB-CD-EF-1", ""},                // 13 digits
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(clsMagicPacket::ValidateNICAddress(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(MagicPacketAddress, SettersRaiseTheirErrorsAndKeepTheEmptyText) {
    clsMagicPacket p;
    p.NICAddress(QStringLiteral("00-0c-29-ab-cd-ef"));
    EXPECT_EQ(p.NICAddress(), QStringLiteral("000C29ABCDEF"));

    AppError e = raised([&] { p.NICAddress(QStringLiteral("00-0C-29-AB-CD")); });
    EXPECT_EQ(e.number, static_cast<qint32>(0x800407D1u));
    EXPECT_EQ(e.source, QStringLiteral("CMagicPacket.NicAddress(Let)"));
    EXPECT_EQ(e.description, QStringLiteral("Invalid Nic Address"));
    // A rejected address also clears the stored value, so an earlier valid address does not
    // survive a failed set.
    EXPECT_EQ(p.NICAddress(), QString());

    e = raised([&] { p.IPSubnetAddress(QStringLiteral("1.2.3")); });
    EXPECT_EQ(e.number, static_cast<qint32>(0x800407D2u));
    EXPECT_EQ(e.source, QStringLiteral("CMagicPacket.IPSubnetAddress(LET)"));
    EXPECT_EQ(e.description, QStringLiteral("Invalid IP Subnet Address"));

    e = raised([&] { p.IPSubnetMask(QStringLiteral("255.255.256.0")); });
    EXPECT_EQ(e.number, static_cast<qint32>(0x800407D3u));
    EXPECT_EQ(e.source, QStringLiteral("CMagicPacket.IPSubnetMask(LET)"));
    EXPECT_EQ(e.description, QStringLiteral("Invalid IP Subnet Address"));

    // A null socket and a socket of the wrong kind (TCP instead of UDP) raise different error
    // numbers.
    e = raised([&] { p.WinsockControl(nullptr); });
    EXPECT_EQ(e.number, static_cast<qint32>(0x800407D5u));
    EXPECT_EQ(e.source, QStringLiteral("CMagicPacket.WinsockControl(LET)"));
    EXPECT_EQ(e.description, QStringLiteral("An attempt was made to set the WinsockControl property to an uninitialized control"));

    QTcpSocket tcp;
    e = raised([&] { p.WinsockControl(&tcp); });
    EXPECT_EQ(e.number, static_cast<qint32>(0x800407D4u));
    EXPECT_EQ(e.description, QStringLiteral("An attempt was made to set the WinsockControl property to a non-winsock control"));
}

TEST(MagicPacketAddress, NormalisesDottedAddresses) {
    const struct { const char* in; const char* out; } cases[] = {
        {"192.168.001.020", "192.168.1.20"},
        {"007.0.0.0000255", "7.0.0.255"},
        {" 10.x1.2.3 ", "10.1.2.3"},  // only digits and dots are kept
        {"256.1.1.1", ""},
        {"1..2.3", ""},
        {"1.2.3", ""},
        {"1.2.3.4.5", ""},
        {"99999999999.1.1.1", ""},
    };
    // The setter may throw for the bad cases, so the error is ignored and the getter shows what
    // was kept: each octet without leading zeros, or empty for a wrong octet count, an empty octet
    // or a value above 255.
    for (const auto& c : cases) {
        clsMagicPacket p;
        try {
            p.IPSubnetAddress(QString::fromUtf8(c.in));
        } catch (const AppError&) {
        }
        EXPECT_EQ(p.IPSubnetAddress(), QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(MagicPacketSend, SendsTheMagicPacketAsOneDatagramAndClosesTheSocket) {
    Receiver rx;
    QUdpSocket sender;
    LoopbackMagicPacket p(rx.socket.localPort());
    p.WinsockControl(&sender);
    p.NICAddress(QStringLiteral("00-0C-29-AB-CD-EF"));
    p.WakeUp();

    const QByteArray got = rx.next();
    EXPECT_EQ(got.size(), 102);
    EXPECT_EQ(got, expectedPacket(QByteArray::fromHex("000C29ABCDEF")));
    EXPECT_EQ(p.broadcasts, QStringList{QStringLiteral("255.255.255.255")});
    // The socket is back in UnconnectedState after the send, which is what lets the second packet
    // below reuse it.
    EXPECT_EQ(sender.state(), QAbstractSocket::UnconnectedState);

    // The boot dialog wakes several workstations through the same socket.
    LoopbackMagicPacket second(rx.socket.localPort());
    second.WinsockControl(&sender);
    second.NICAddress(QStringLiteral("ff:ee:dd:cc:bb:aa"));
    second.WakeUp();
    EXPECT_EQ(rx.next(), expectedPacket(QByteArray::fromHex("FFEEDDCCBBAA")));
}

TEST(MagicPacketSend, BroadcastAddressFollowsSubnetAddressAndMask) {
    const struct { const char* address; const char* mask; const char* broadcast; } cases[] = {
        {"192.168.1.20", "255.255.255.0", "192.168.1.255"},
        {"10.1.2.3", "255.0.0.0", "10.255.255.255"},
        {"172.16.5.9", "255.255.240.0", "172.16.15.255"},
        {"192.168.1.20", "", "255.255.255.255"},        // mask missing
        {"", "255.255.255.0", "255.255.255.255"},       // address missing
        {"192.168.1.20", "255.255.300.0", "255.255.255.255"},  // mask invalid
    };
    Receiver rx;
    QUdpSocket sender;
    for (const auto& c : cases) {
        LoopbackMagicPacket p(rx.socket.localPort());
        p.WinsockControl(&sender);
        p.NICAddress(QStringLiteral("000C29ABCDEF"));
        // A rejected mask throws here and leaves the mask unset; WakeUp must then still send with
        // the fallback broadcast.
        try {
            if (*c.address) p.IPSubnetAddress(QString::fromUtf8(c.address));
            if (*c.mask) p.IPSubnetMask(QString::fromUtf8(c.mask));
        } catch (const AppError&) {
        }
        p.WakeUp();
        EXPECT_EQ(p.broadcasts, QStringList{QString::fromUtf8(c.broadcast)}) << c.address << " / " << c.mask;
        EXPECT_EQ(rx.next().size(), 102);
    }
}

// WakeUp never throws. Without an address, with a rejected address, without a socket, or with a
// socket deleted after it was set, it stops before choosing a destination. When the send itself
// fails, it returns quietly.
TEST(MagicPacketSend, WakeUpGivesUpSilently) {
    Receiver rx;
    QUdpSocket sender;

    LoopbackMagicPacket noAddress(rx.socket.localPort());
    noAddress.WinsockControl(&sender);
    EXPECT_NO_THROW(noAddress.WakeUp());

    LoopbackMagicPacket badAddress(rx.socket.localPort());
    badAddress.WinsockControl(&sender);
    try {
        badAddress.NICAddress(QStringLiteral("00-0C"));
    } catch (const AppError&) {
    }
    EXPECT_NO_THROW(badAddress.WakeUp());

    LoopbackMagicPacket noSocket(rx.socket.localPort());
    noSocket.NICAddress(QStringLiteral("000C29ABCDEF"));
    EXPECT_NO_THROW(noSocket.WakeUp());

    auto gone = std::make_unique<QUdpSocket>();
    LoopbackMagicPacket socketGone(rx.socket.localPort());
    socketGone.WinsockControl(gone.get());
    socketGone.NICAddress(QStringLiteral("000C29ABCDEF"));
    // The socket is destroyed after being handed over; WakeUp is expected to notice and send
    // nothing.
    gone.reset();
    EXPECT_NO_THROW(socketGone.WakeUp());

    EXPECT_TRUE(noAddress.broadcasts.isEmpty() && badAddress.broadcasts.isEmpty() && noSocket.broadcasts.isEmpty() &&
                socketGone.broadcasts.isEmpty());
    // A short wait with nothing arriving confirms that none of the four cases above sent a
    // datagram.
    EXPECT_FALSE(rx.socket.waitForReadyRead(200));

    LoopbackMagicPacket sendFails(rx.socket.localPort());
    sendFails.nullDestination = true;
    sendFails.WinsockControl(&sender);
    sendFails.NICAddress(QStringLiteral("000C29ABCDEF"));
    EXPECT_NO_THROW(sendFails.WakeUp());
    // Here WakeUp got as far as choosing a destination, so exactly one broadcast was recorded, but
    // the null host means nothing arrives.
    EXPECT_EQ(sendFails.broadcasts.size(), 1);
    EXPECT_FALSE(rx.socket.waitForReadyRead(100));
}
