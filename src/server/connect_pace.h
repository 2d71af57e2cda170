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

    // One more connection request from the address; returns its count now.
    double note(const QHostAddress& address);
    // The address's count now (0 when it has not connected lately).
    double of(const QHostAddress& address) const;

private:
    struct Entry {
        double count = 0;
        qint64 atMs = 0;  // monotonic time the count was last brought up to date
    };
    static QString key(const QHostAddress& address);
    static double decayed(const Entry& entry, qint64 nowMs);
    void forgetQuietAddresses(qint64 nowMs);

    QHash<QString, Entry> entries_;
};
