// How often each address has connected lately, as the connection limit reads
// it, and what it keeps of a peer that takes address after address.
#include "core/clock.h"
#include "server/connect_pace.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

namespace {
QHostAddress nth(int i) { return QHostAddress(QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256)); }
}  // namespace

TEST(ConnectPace, CountsEachAddressAndHalvesItsCountEveryHalfLife) {
    appclock::freezeMonotonic(1000000);
    const auto restore = qScopeGuard([] { appclock::reset(); });
    ConnectPace pace;
    const QHostAddress a(QStringLiteral("192.168.1.7")), b(QStringLiteral("192.168.1.8"));
    EXPECT_EQ(pace.of(a), 0);
    for (int i = 0; i < 8; ++i) pace.note(a);
    EXPECT_DOUBLE_EQ(pace.note(QHostAddress(QStringLiteral("::ffff:192.168.1.7"))), 9);  // the same address
    EXPECT_DOUBLE_EQ(pace.note(b), 1);
    appclock::advance(ConnectPace::kHalfLifeMs);
    EXPECT_DOUBLE_EQ(pace.of(a), 4.5);
    EXPECT_DOUBLE_EQ(pace.note(a), 5.5);
}

// A peer that connects from one new address after another keeps none of its
// addresses counted for long, and the program's look at them costs nothing
// per connection: at most kKeptAddresses are kept, those that connected
// least giving way. An address that connects often (the flood's own) and a
// workstation's that connected twice stay counted.
TEST(ConnectPace, KeepsABoundedNumberOfAddressesAndThoseThatConnectMost) {
    appclock::freezeMonotonic(1000000);
    const auto restore = qScopeGuard([] { appclock::reset(); });
    ConnectPace pace;
    const QHostAddress workstation(QStringLiteral("192.168.1.7")), flood(QStringLiteral("192.168.1.9"));
    pace.note(workstation);
    pace.note(workstation);
    constexpr int kAddresses = 20000;
    for (int i = 0; i < kAddresses; ++i) {
        pace.note(nth(i));
        if (i % 200 == 0) pace.note(flood);
    }
    int counted = 0;
    for (int i = 0; i < kAddresses; ++i) counted += pace.of(nth(i)) > 0;
    EXPECT_LE(counted, ConnectPace::kKeptAddresses);
    EXPECT_GT(counted, 0);
    EXPECT_DOUBLE_EQ(pace.of(flood), kAddresses / 200);
    EXPECT_DOUBLE_EQ(pace.of(workstation), 2);
}
