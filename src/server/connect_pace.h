#pragma once
// How often each remote address has connected lately. Every connection
// request counts, refused ones too; each one counts half as much after
// kHalfLifeMs, so a workstation that connects again after a broken link
// stands near 1 and a peer that connects over and over in the hundreds. The
// connection limit uses it to tell which connection that has not named
// itself gives way to a newcomer.

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QtGlobal>

class ConnectPace {
public:
    static constexpr qint64 kHalfLifeMs = 30 * 1000;
    // The most addresses kept; a café's stay well under it. When a new one
    // finds it full, those whose count has fallen below a half are
    // forgotten, and when that leaves more than half of it, those that
    // connected least too, down to half: a peer that takes address after
    // address costs a look at the kept ones once every kKeptAddresses / 2
    // addresses, not at each connection, and the addresses that connect most
    // (its own flood's, a workstation's that reconnects) stay counted.
    static constexpr qsizetype kKeptAddresses = 1024;

    // One more connection request from the address; returns its count now.
    double note(const QHostAddress& address);
    // The address's count now, or as of `atMs` (monotonic; 0 when it has
    // not connected lately). Counts compared are taken at one instant: each
    // falls a little every millisecond.
    double of(const QHostAddress& address) const;
    double of(const QHostAddress& address, qint64 atMs) const;

private:
    struct Entry {
        double count = 0;
        qint64 atMs = 0;  // monotonic time the count was last brought up to date
    };
    static QString key(const QHostAddress& address);
    static double decayed(const Entry& entry, qint64 nowMs);
    void makeRoom(qint64 nowMs);

    QHash<QString, Entry> entries_;
};
