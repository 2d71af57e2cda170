#include "core/log_reserves.h"

#include "core/clock.h"
#include "core/log_writer.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <optional>

namespace logbudget {
namespace {
constexpr qint64 W = kWindowMs;
constexpr qint64 kPoolMostInAMinute = 2 * kPoolBytesPerMinute;

// A text that waits for its connection's share: as the file will take it,
// and the bytes its line takes there.
struct Owed {
    QByteArray text;  // UTF-8
    qint64 bytes;
};

// One connection's reserve. Its level is in bytes times kWindowMs, so that
// a share of s bytes a minute adds s to it each millisecond: whole bytes,
// whatever the lines' lengths, carried from one line to the next.
struct Reserve {
    bool held = true;     // its connection holds a place: its share fills
    qint64 level = 0;
    qint64 mark = 0;      // `filled` when its level was last brought up
    qint64 closedAt = 0;  // monotonic, once it is no longer held
    std::deque<Owed> owed;
    qint64 owedBytes = 0;
    bool listed = false;  // in `owing` (its texts may have been written since)
    Source source;        // of its latest line: the address's and the share's, and who it is
};

// The pool in its minute: what the reserves drew, and the texts left out,
// by whose they were.
struct Pool {
    qint64 start = 0;
    qint64 bytes = 0;
    quint64 serial = 0;
    qint64 leftOut = 0;
    LeftOutBy by;
};

QHash<quint64, Reserve> byConnection;
int held = 0;
// What one share has filled since the start, in the reserves' unit, and
// the rate it fills at now (bytes a minute).
qint64 filled = 0;
qint64 filledAt = -1;
qint64 rate = 0;
std::optional<Pool> pool;
quint64 lastSerial = 0;
std::deque<quint64> owing;   // the connections that owe texts, in the order they began to
qint64 closedOwedBytes = 0;  // of the connections no longer held
std::deque<std::pair<qint64, quint64>> closedInTurn;  // when each reserve kept past its close was closed
bool tickArmed = false;

qint64 shareNow() {
    const qint64 among = std::max<qint64>({1, lngWorkstationCount, held});
    return std::min(kReserveBytesPerMinute, kPoolBytesPerMinute / among);
}

// `filled` brought up to `now` at the rate it had, then the rate of now
// (the places or the connections held may have changed).
void fillTo(qint64 now) {
    if (filledAt >= 0 && now > filledAt) filled += rate * (now - filledAt);
    filledAt = now;
    rate = shareNow();
}

// A held reserve takes what its share filled since it was last brought up,
// up to a minute's share, or the text it owes first when that is longer.
void bringUp(Reserve& r) {
    if (!r.held) return;
    const qint64 cap = std::max(rate, r.owed.empty() ? qint64(0) : r.owed.front().bytes) * W;
    r.level = std::min(r.level + (filled - r.mark), cap);
    r.mark = filled;
}

QString whoseText(const Reserve& r) { return r.source.who.isEmpty() ? r.source.address : r.source.who; }

void settlePool();
void turn(qint64 now, bool timerCame);

Pool& poolNow(qint64 now) {
    if (!pool) {
        pool = Pool{now, 0, ++lastSerial, 0, {}};
        if (QCoreApplication* app = QCoreApplication::instance())
            QTimer::singleShot(W, Qt::PreciseTimer, app, [serial = pool->serial] {
                if (pool && pool->serial == serial) turn(appclock::monotonicMs(), true);
            });
    }
    return *pool;
}

void leaveOut(const Reserve& r, qint64 now) {
    Pool& p = poolNow(now);
    ++p.leftOut;
    p.by.add(whoseText(r));
}

// Draws `bytes` on the reserve: false when it has not filled that far. The
// reserves fill together at the pool's rate, each at its share, so that
// what one draws is never another's: a connection that sends a text now
// and then within its share has it written as it comes, whatever the
// others flood. The pool's minute counts what they drew, and holds at most
// what they can hold and fill in it, two minutes' pool; it once held one,
// and a flood's reserves, each drawing the minute's share it had carried
// into the minute and the share it filled during it, spent it before a
// workstation that sends little had drawn its own (that text then waited
// 30 to 80 s for the next minute of the pool). The bound binds only texts
// longer than a share (a reserve fills up to the text it owes first).
bool drawn(Reserve& r, qint64 bytes, qint64 now) {
    bringUp(r);
    if (r.level < bytes * W) return false;
    if (pool && pool->bytes + bytes > kPoolMostInAMinute) return false;
    r.level -= bytes * W;
    poolNow(now).bytes += bytes;
    return true;
}

bool taken(Reserve& r, qint64 bytes, qint64 now) {
    return drawn(r, bytes, now) || takenBySharesQuietly(r.source, bytes);
}

void popOwed(Reserve& r) {
    r.owedBytes -= r.owed.front().bytes;
    if (!r.held) closedOwedBytes -= r.owed.front().bytes;
    r.owed.pop_front();
}

// Writes what the connection owes, oldest first, as far as its shares take it.
void payOff(Reserve& r, qint64 now) {
    while (!r.owed.empty() && taken(r, r.owed.front().bytes, now)) {
        logwriter::write(QString::fromUtf8(r.owed.front().text), QString());
        popOwed(r);
    }
}

// A reserve no longer held that owes nothing goes once it can draw no line
// more, or a minute after its connection closed: a box of that connection
// folded later draws on what it had left.
bool spentAndGone(const Reserve& r, qint64 now) {
    static const qint64 shortest = logwriter::entrySize(QString());
    return !r.held && r.owed.empty() && (r.level < shortest * W || now - r.closedAt >= W);
}

// The reserves kept past their close that are done by now go.
void sweep(qint64 now) {
    while (!closedInTurn.empty() && now - closedInTurn.front().first >= W) {
        const auto it = byConnection.find(closedInTurn.front().second);
        if (it != byConnection.end() && spentAndGone(*it, now)) byConnection.erase(it);
        closedInTurn.pop_front();
    }
}

void arm();

// Every connection's texts as far as their shares take them, in the order
// they began to owe; the reserves of closed connections that are done go.
void payAll(qint64 now) {
    std::deque<quint64> still;
    for (const quint64 id : owing) {
        const auto it = byConnection.find(id);
        if (it == byConnection.end()) continue;
        payOff(*it, now);
        it->listed = !it->owed.empty();
        if (it->listed) still.push_back(id);
        else if (spentAndGone(*it, now)) byConnection.erase(it);
    }
    owing.swap(still);
    if (!owing.empty()) arm();
}

// What waits is looked at again each second: a share fills, the pool's
// minute turns, the address's and the workstations' share have room again.
void arm() {
    QCoreApplication* app = QCoreApplication::instance();
    if (tickArmed || !app) return;
    tickArmed = true;
    QTimer::singleShot(1000, app, [] {
        tickArmed = false;
        writeOwed();
    });
}

// The pool's minute is over (its time has passed, or its timer came): its
// line, then what waits is written before any line of the next minute.
void turn(qint64 now, bool timerCame) {
    fillTo(now);
    sweep(now);
    if (pool && (timerCame || now - pool->start >= W)) {
        settlePool();
        payAll(now);
    }
}

void settlePool() {
    if (!pool) return;
    const Pool ended = std::move(*pool);
    pool.reset();
    if (ended.leftOut == 0) return;
    logwriter::write(QStringLiteral("modGlobalFunctions.subWriteLog: %1 texts of workstations' boxes left out (more "
                                    "than %2 KiB of a connection's, or %3 KiB of closed connections', waiting for the "
                                    "log)")
                             .arg(QString::number(ended.leftOut), QString::number(kOwedBytesPerConnection / 1024),
                                  QString::number(kClosedOwedBytes / 1024)) +
                         ended.by.most(QStringLiteral("connections")),
                     QString());
}

// The text waits for its connection's share, within the bounds: past them
// it is left out and counted.
void owe(quint64 id, Reserve& r, const QString& text, qint64 bytes, qint64 now) {
    if (r.owedBytes + bytes > kOwedBytesPerConnection || (!r.held && closedOwedBytes + bytes > kClosedOwedBytes))
        return leaveOut(r, now);
    if (!r.listed) owing.push_back(id);
    r.listed = true;
    QByteArray kept = text.toUtf8();
    kept.squeeze();  // the conversion keeps room for three bytes a character
    r.owed.push_back(Owed{std::move(kept), bytes});
    r.owedBytes += bytes;
    if (!r.held) closedOwedBytes += bytes;
    arm();
}
}  // namespace

qint64 reserveShare() { return shareNow(); }

void openShare(quint64 connection) {
    if (connection == 0 || byConnection.contains(connection)) return;
    fillTo(appclock::monotonicMs());
    Reserve r;
    r.mark = filled;
    byConnection.insert(connection, r);
    ++held;
    rate = shareNow();
}

void closeShare(quint64 connection) {
    const auto it = byConnection.find(connection);
    if (it == byConnection.end() || !it->held) return;
    const qint64 now = appclock::monotonicMs();
    fillTo(now);
    bringUp(*it);
    it->held = false;
    it->closedAt = now;
    --held;
    rate = shareNow();
    // What it owes is now of the closed connections': within their bound,
    // its latest texts left out past it.
    while (!it->owed.empty() && closedOwedBytes + it->owedBytes > kClosedOwedBytes) {
        it->owedBytes -= it->owed.back().bytes;
        it->owed.pop_back();
        leaveOut(*it, now);
    }
    closedOwedBytes += it->owedBytes;
    if (spentAndGone(*it, now)) byConnection.erase(it);
    else closedInTurn.emplace_back(now, connection);
    sweep(now);
}

void writeOwed() {
    const qint64 now = appclock::monotonicMs();
    turn(now, false);
    payAll(now);
}

int owedTexts() {
    int n = 0;
    for (const Reserve& r : std::as_const(byConnection)) n += int(r.owed.size());
    return n;
}

namespace reserves {

bool admit(const Source& source, const QString& text, qint64 bytes) {
    const qint64 now = appclock::monotonicMs();
    turn(now, false);
    auto it = byConnection.find(source.reserve);
    if (it == byConnection.end()) {
        // Its connection has closed and its reserve is gone: what it sends
        // (its box folded later) waits with the closed connections'.
        Reserve closed;
        closed.held = false;
        closed.closedAt = now;
        it = byConnection.insert(source.reserve, closed);
        closedInTurn.emplace_back(now, source.reserve);
    }
    it->source = Source{source.address, source.named, 0, source.who};
    payOff(*it, now);
    if (it->owed.empty() && taken(*it, bytes, now)) return true;
    owe(source.reserve, *it, text, bytes, now);
    return false;
}

void flush() {
    const qint64 now = appclock::monotonicMs();
    turn(now, false);
    for (const quint64 id : owing) {
        const auto it = byConnection.find(id);
        if (it == byConnection.end()) continue;
        while (!it->owed.empty()) {
            logwriter::write(QString::fromUtf8(it->owed.front().text), QString());
            popOwed(*it);
        }
        it->listed = false;
    }
    owing.clear();
    settlePool();
}

void reset() {
    byConnection.clear();
    held = 0;
    filled = 0;
    filledAt = -1;
    rate = 0;
    pool.reset();
    owing.clear();
    closedOwedBytes = 0;
    closedInTurn.clear();
}
}  // namespace reserves
}  // namespace logbudget
