#include "core/logger.h"

#include "core/clock.h"
#include "core/log_writer.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QHash>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

// The trace goes to a logging category that is off unless switched on with
// QT_LOGGING_RULES="rorizarur.trace.debug=true": no visible effect otherwise.
Q_LOGGING_CATEGORY(lcTrace, "rorizarur.trace", QtWarningMsg)

namespace appinfo {
// Tests and tools are other executables; the log, the packs and the language
// code still carry the program's own name.
QString programName() { return QStringLiteral(RORIZARUR_PROGRAM_NAME); }
QString programVersion() {
    return QStringLiteral("%1.%2.%3").arg(RORIZARUR_VERSION_MAJOR).arg(RORIZARUR_VERSION_MINOR).arg(RORIZARUR_VERSION_PATCH);
}
QString programFolder() {
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QStringLiteral(".");
}
}  // namespace appinfo

namespace {
QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
}  // namespace

namespace logbudget {
size_t qHash(const Source& s, size_t seed = 0) { return ::qHash(s.address, seed) ^ size_t(s.named) ^ size_t(s.reserve); }

namespace {
struct Window {
    qint64 start = 0;    // monotonic instant of the first line in it
    int written = 0;
    qint64 bytes = 0;    // of the lines written
    qint64 leftOut = 0;
    quint64 serial = 0;  // tells a window's end timer from a later window's
};
// A share of all sources of one kind: what it left out, by address.
struct Share : Window {
    QHash<QString, qint64> leftOutOf;  // at most kCountedApart addresses
    qint64 leftOutElsewhere = 0;       // of addresses past those
};
QHash<Source, Window> windows;  // one per source (address, named) that wrote in its minute
// The reserves' pool in its minute: what all drew, and each connection.
struct Pool {
    qint64 start = 0;
    qint64 bytes = 0;
    QHash<quint64, qint64> drawnBy;
};
std::optional<Pool> pool;
std::optional<Share> shares[2];  // of the sources that had not named themselves, and of those that had
quint64 lastSerial = 0;
const Scope* innermost = nullptr;

int loopLevel() {
    const QThread* thread = QThread::currentThread();
    return thread ? thread->loopLevel() : 0;
}

void writeOwn(const QString& text) { logwriter::write(text, QString()); }

// A source as the minute lines name it.
QString whose(const Source& source) {
    return source.named ? source.address : QStringLiteral("unnamed connections from ") + source.address;
}

// The source's minute is over: the line on what it had left out, if any.
void settle(const Source& source) {
    const auto it = windows.constFind(source);
    if (it == windows.cend()) return;
    const qint64 leftOut = it->leftOut;
    windows.erase(it);
    if (leftOut == 0) return;
    writeOwn(QStringLiteral("modGlobalFunctions.subWriteLog: %1 lines caused by %2 left out (more than %3 lines or %4 "
                            "KiB in a minute)")
                 .arg(QString::number(leftOut), whose(source), QString::number(kLinesPerMinute),
                      QString::number(kSourceBytesPerMinute / 1024)));
}

// Who lost most to a share: the first few addresses with their counts, and
// the rest together.
QString mostLeftOut(const Share& share) {
    QList<std::pair<qint64, QString>> ranked;
    ranked.reserve(share.leftOutOf.size());
    for (auto it = share.leftOutOf.cbegin(); it != share.leftOutOf.cend(); ++it) ranked.append({it.value(), it.key()});
    const qsizetype named = std::min<qsizetype>(kNamedInMinuteLine, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + named, ranked.end(),
                      [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    QStringList parts;
    for (qsizetype i = 0; i < named; ++i)
        parts << QStringLiteral("%1 (%2)").arg(ranked[i].second, QString::number(ranked[i].first));
    qint64 rest = share.leftOutElsewhere;
    for (qsizetype i = named; i < ranked.size(); ++i) rest += ranked[i].first;
    const qsizetype others = ranked.size() - named;
    QString text = QStringLiteral("; most by ") + parts.join(QStringLiteral(", "));
    if (share.leftOutElsewhere > 0)
        text += QStringLiteral(", and %1 by more than %2 other addresses").arg(rest).arg(others);
    else if (others > 0)
        text += QStringLiteral(", and %1 by %2 other addresses").arg(rest).arg(others);
    return text;
}

// The minute of a share is over: the line on what it had left out.
void settleShare(bool named) {
    std::optional<Share>& share = shares[named];
    if (!share) return;
    const Share ended = std::move(*share);
    share.reset();
    if (ended.leftOut == 0) return;
    writeOwn(QStringLiteral("modGlobalFunctions.subWriteLog: %1 lines caused by %2 left out (more than %3 KiB of theirs "
                            "in a minute)")
                 .arg(QString::number(ended.leftOut),
                      named ? QStringLiteral("workstations") : QStringLiteral("unnamed connections"),
                      QString::number(kAllBytesPerMinute / 1024)) +
             mostLeftOut(ended));
}

// A window opened now; its end comes when the minute is over, also when
// nothing more is written by then.
template <class W>
W opened(qint64 now, std::function<void(quint64 serial)> atEnd) {
    W w;
    w.start = now;
    w.serial = ++lastSerial;
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(kWindowMs, app, [atEnd = std::move(atEnd), serial = w.serial] { atEnd(serial); });
    return w;
}

void countLeftOut(Share& share, const QString& address) {
    ++share.leftOut;
    const auto it = share.leftOutOf.find(address);
    if (it != share.leftOutOf.end()) ++*it;
    else if (share.leftOutOf.size() < kCountedApart) share.leftOutOf.insert(address, 1);
    else ++share.leftOutElsewhere;
}

// Draws `bytes` on the connection's reserve; false when the line does not
// fit in what is left of its share this minute (none past it: the shares
// of the places add up to the pool), or of the pool.
bool drawn(quint64 connection, qint64 bytes, qint64 now) {
    if (pool && now - pool->start >= kWindowMs) pool.reset();
    if (!pool) pool = Pool{now, 0, {}};
    const qint64 mine = pool->drawnBy.value(connection);
    if (mine + bytes > reserveShare() || pool->bytes + bytes > kPoolBytesPerMinute) return false;
    pool->drawnBy.insert(connection, mine + bytes);
    pool->bytes += bytes;
    return true;
}

// The source has written its lines or its bytes of the minute.
bool spent(const Window& w) { return w.written >= kLinesPerMinute || w.bytes >= kSourceBytesPerMinute; }

// Counts a line of `source` against its reserve, then its address and the
// share of its kind; false when they are spent this minute. `whatever`: the
// line is written all the same (a group's first line was), and only
// counted.
bool counted(const Source& source, qint64 bytes, bool whatever) {
    const qint64 now = appclock::monotonicMs();
    if (source.reserve != 0 && drawn(source.reserve, bytes, now)) return true;
    const Source of{source.address, source.named};
    auto it = windows.find(of);
    if (it != windows.end() && now - it->start >= kWindowMs) {
        settle(of);
        it = windows.end();
    }
    std::optional<Share>& share = shares[of.named];
    if (share && now - share->start >= kWindowMs) settleShare(of.named);
    if (!whatever && it != windows.end() && spent(*it)) {
        ++it->leftOut;
        return false;
    }
    // Past the share, a line opens no window of its source: a peer that
    // takes address after address costs a count, not a window each.
    if (!whatever && share && share->bytes >= kAllBytesPerMinute) {
        countLeftOut(*share, of.address);
        return false;
    }
    if (!share)
        share = opened<Share>(now, [named = of.named](quint64 serial) {
            if (shares[named] && shares[named]->serial == serial) settleShare(named);
        });
    if (it == windows.end())
        it = windows.insert(of, opened<Window>(now, [of](quint64 serial) {
                                const auto w = windows.constFind(of);
                                if (w != windows.cend() && w->serial == serial) settle(of);
                            }));
    ++it->written;
    it->bytes += bytes;
    share->bytes += bytes;
    return true;
}

// The lines a group refuses are left out as its first was: of their
// source's minute when the source had spent its own, else of the share's.
// A source that wrote a line within its minute before the share ran out
// has spent nothing of its own, and its minute line would say it had.
void leftOutOfGroup(const Source& source) {
    const auto it = windows.find(Source{source.address, source.named});
    if (it != windows.end() && spent(*it)) ++it->leftOut;
    else if (shares[source.named]) countLeftOut(*shares[source.named], source.address);
}
}  // namespace

qint64 reserveShare() {
    return std::min(kReserveBytesPerMinute, kPoolBytesPerMinute / std::max<qint64>(1, lngWorkstationCount));
}

Scope::Scope(Source source) : source_(std::move(source)), level_(loopLevel()), outer_(innermost) { innermost = this; }

Scope::~Scope() { innermost = outer_; }

const Scope* Scope::standing() { return innermost && innermost->level_ == loopLevel() ? innermost : nullptr; }

Source current() {
    const Scope* scope = Scope::standing();
    return scope ? scope->source_ : Source{};
}

Group::Group() : scope_(Scope::standing()), uncaught_(std::uncaught_exceptions()) {
    if (!scope_ || scope_->grouped_) return;
    began_ = true;
    scope_->grouped_ = true;
    scope_->groupAdmitted_.reset();
}

Group::~Group() {
    if (!began_ || std::uncaught_exceptions() > uncaught_) return;
    scope_->grouped_ = false;
    scope_->groupAdmitted_.reset();
}

bool admitted(const QString& text) {
    const Scope* scope = Scope::standing();
    if (!scope || scope->source_.address.isEmpty()) return true;
    const qint64 bytes = logwriter::entrySize(text);
    if (!scope->grouped_) return counted(scope->source_, bytes, false);
    if (!scope->groupAdmitted_) return *(scope->groupAdmitted_ = counted(scope->source_, bytes, false));
    if (*scope->groupAdmitted_) return counted(scope->source_, bytes, true);
    leftOutOfGroup(scope->source_);
    return false;
}

void flush() {
    for (const Source& source : windows.keys()) settle(source);
    settleShare(false);
    settleShare(true);
}

void reset() {
    windows.clear();
    pool.reset();
    shares[0].reset();
    shares[1].reset();
}
}  // namespace logbudget

namespace modGlobalFunctions {

QString funGetTimeStamp() {
    const QDateTime t = appclock::nowUtc();
    const QDate d = t.date();
    const QTime h = t.time();
    return twoDigits(d.year() % 100) + twoDigits(d.month()) + twoDigits(d.day()) + u'.' + twoDigits(h.hour()) +
           twoDigits(h.minute()) + twoDigits(h.second()) + u'.' + QStringLiteral("%1").arg(h.msec(), 3, 10, QLatin1Char('0'));
}

QString funLogText(const QString& outside) {
    if (outside.size() <= kLogTextLimit) return outside;
    return outside.left(kLogTextLimit) + QStringLiteral("… (%1 characters)").arg(outside.size());
}

void subDebugTrace(const QString& text) {
    qCDebug(lcTrace).noquote() << appinfo::programName() + u' ' + funGetTimeStamp() + QStringLiteral(" - ") + text;
}

bool subWriteLog(const QString& text, const QString& path) {
    return logbudget::admitted(text) && logwriter::write(text, path);
}

bool subWriteOwnLog(const QString& text) { return logwriter::write(text, QString()); }

}  // namespace modGlobalFunctions

