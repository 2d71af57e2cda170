#include "core/logger.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/date_texts.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "platform/no_space.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <functional>
#include <optional>
#include <unistd.h>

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

// One entry is one line. Texts of the workstations (messages, names, parts of
// a payload) reach the log, and a line break inside them would let them write
// entries of their own: breaks are written as \r and \n, other control
// characters but the tab as "?".
QString oneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\r') out += QStringLiteral("\\r");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F) out += u'?';
        else out += c;
    }
    return out;
}

// The failure box's texts come through the normal lookup (a language pack may
// change them); should that lookup fail, the program's own table still has them.
QString boxText(qint32 number) {
    const QString text = guardLog(QStringLiteral("modGlobalFunctions.subWriteLogError"),
                                  [&] { return modFunctions::funLoadResString(number); });
    if (!text.isEmpty()) return text;
    const QString* own = resources::builtinText(number);
    return own ? *own : QString();
}

// The file is empty or its last byte ends a line. Read where it stands,
// without moving the position the entry is appended at; a file that cannot
// be read back counts as ending a line.
bool endsWithLineEnd(QFile& file) {
    const qint64 size = file.size();
    if (size <= 0 || !file.isReadable()) return true;
    char last = '\n';
    return ::pread(file.handle(), &last, 1, size - 1) != 1 || last == '\n';
}

void reportUnwritable(const QString& target) {
    // Timers keep logging while a modal box is open; one box per line would
    // nest without bound. The box comes up once per path and run.
    static QSet<QString> reported;
    if (reported.contains(target)) return;
    reported.insert(target);
    modMessageManager::MessageBoxSpec box;
    box.number = -1;  // the log writer's own box, outside the catalogue
    box.text = boxText(10004) + QStringLiteral("\r\n") + target;
    box.title = boxText(10000);
    box.buttons = modMessageManager::Buttons::OK;
    box.icon = modMessageManager::Icon::Critical;
    // A line is written from anywhere: inside a database transaction, in the
    // middle of a walk over the workstations. A modal box there would let
    // timer and socket handlers run inside that work, so the box waits until
    // the event loop is reached again.
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [box] { modMessageManager::present(box); });
    else
        modMessageManager::present(box);
}

void writeEntry(const QString& text, const QString& path) {
    QString target = path;
    if (target.isEmpty()) target = strLogFilePath;
    if (target.isEmpty()) target = appinfo::programFolder() + u'/' + appinfo::programName() + QStringLiteral(".log");

    QString out;
    if (!QFileInfo::exists(target)) {
        out += appinfo::programName() + QStringLiteral(" Log file.\r\n");
        out += QStringLiteral("Creation date: ") + datetexts::generalDate(appclock::now()) +
               QStringLiteral("\r\n\r\n");
    }
    if (!text.isEmpty())
        out += appinfo::programName() + u' ' + appinfo::programVersion() + u' ' + modGlobalFunctions::funGetTimeStamp() +
               QStringLiteral(" - ") + oneLine(text);
    out += QStringLiteral("\r\n");

    // The file is UTF-8: Linux has no system ANSI code page, and the lines
    // carry Thai texts and workstation names that a single-byte code page
    // could not always hold.
    QByteArray bytes = out.toUtf8();
    // Readable by the owner only, as the hives and the database: the lines
    // name customers, workstations and failures.
    QFile file(target);
    const bool opened =
        file.open(QIODevice::ReadWrite | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A line that a full disk (or a crash) cut has no line end: this entry
    // starts on a line of its own rather than being joined onto it.
    if (opened && !endsWithLineEnd(file)) bytes.prepend("\r\n");
    if (opened && file.write(bytes) == bytes.size() && file.flush()) {
        file.close();
        return;
    }
    const int cause = errno;
    file.close();
    // A full disk is told once for every write it refuses, this one included,
    // rather than as a fault of the log file.
    if (platform::isNoSpaceError(cause)) {
        platform::noteNoSpace(target);
        return;
    }
    reportUnwritable(target);
}
}  // namespace

namespace logbudget {
namespace {
struct Window {
    qint64 start = 0;    // monotonic instant of the first line in it
    int written = 0;
    qint64 bytes = 0;    // of the lines written
    qint64 leftOut = 0;
    quint64 serial = 0;  // tells a window's end timer from a later window's
};
QHash<QString, Window> windows;  // one per source that wrote in its minute
std::optional<Window> all;       // of every source together
quint64 lastSerial = 0;
const Scope* innermost = nullptr;

int loopLevel() {
    const QThread* thread = QThread::currentThread();
    return thread ? thread->loopLevel() : 0;
}

// The source's minute is over: the line on what it had left out, if any.
void settle(const QString& source) {
    const auto it = windows.constFind(source);
    if (it == windows.cend()) return;
    const qint64 leftOut = it->leftOut;
    windows.erase(it);
    if (leftOut == 0) return;
    writeEntry(QStringLiteral("modGlobalFunctions.subWriteLog: %1 lines caused by %2 left out (more than %3 lines or "
                              "%4 KiB in a minute)")
                   .arg(QString::number(leftOut), source, QString::number(kLinesPerMinute),
                        QString::number(kSourceBytesPerMinute / 1024)),
               QString());
}

// The minute of all sources is over: the line on what they had left out.
void settleAll() {
    if (!all) return;
    const qint64 leftOut = all->leftOut;
    all.reset();
    if (leftOut == 0) return;
    writeEntry(QStringLiteral("modGlobalFunctions.subWriteLog: %1 lines caused by workstations left out (more than %2 "
                              "KiB of theirs in a minute)")
                   .arg(QString::number(leftOut), QString::number(kAllBytesPerMinute / 1024)),
               QString());
}

// A window opened now; its end comes when the minute is over, also when
// nothing more is written by then.
Window opened(qint64 now, const std::function<void(quint64 serial)>& atEnd) {
    const Window w{now, 0, 0, 0, ++lastSerial};
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(kWindowMs, app, [atEnd, serial = w.serial] { atEnd(serial); });
    return w;
}
}  // namespace

Scope::Scope(QString source) : source_(std::move(source)), level_(loopLevel()), outer_(innermost) { innermost = this; }

Scope::~Scope() { innermost = outer_; }

QString current() { return innermost && innermost->level_ == loopLevel() ? innermost->source_ : QString(); }

namespace {
// Counts a line of `text` against the source of the scope that stands and
// against all sources; false when either share of this minute is spent.
bool admitted(const QString& text) {
    const QString source = current();
    if (source.isEmpty()) return true;
    const qint64 bytes = text.toUtf8().size();
    const qint64 now = appclock::monotonicMs();
    auto it = windows.find(source);
    if (it != windows.end() && now - it->start >= kWindowMs) {
        settle(source);
        it = windows.end();
    }
    if (all && now - all->start >= kWindowMs) settleAll();
    if (it != windows.end() && (it->written >= kLinesPerMinute || it->bytes >= kSourceBytesPerMinute)) {
        ++it->leftOut;
        return false;
    }
    // Past the share of all, a line opens no window of its source: a peer
    // that takes address after address costs a count, not a window each.
    if (all && all->bytes >= kAllBytesPerMinute) {
        ++all->leftOut;
        return false;
    }
    if (!all)
        all = opened(now, [](quint64 serial) {
            if (all && all->serial == serial) settleAll();
        });
    if (it == windows.end())
        it = windows.insert(source, opened(now, [source](quint64 serial) {
                                const auto w = windows.constFind(source);
                                if (w != windows.cend() && w->serial == serial) settle(source);
                            }));
    ++it->written;
    it->bytes += bytes;
    all->bytes += bytes;
    return true;
}
}  // namespace

void flush() {
    for (const QString& source : windows.keys()) settle(source);
    settleAll();
}

void reset() {
    windows.clear();
    all.reset();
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

void subWriteLog(const QString& text, const QString& path) {
    if (!logbudget::admitted(text)) return;
    writeEntry(text, path);
}

}  // namespace modGlobalFunctions

