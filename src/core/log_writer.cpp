#include "core/log_writer.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/date_texts.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "platform/no_space.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace logwriter {
namespace {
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

QString targetOf(const QString& path) {
    if (!path.isEmpty()) return path;
    if (!strLogFilePath.isEmpty()) return strLogFilePath;
    return appinfo::programFolder() + u'/' + appinfo::programName() + QStringLiteral(".log");
}

QByteArray header() {
    return (appinfo::programName() + QStringLiteral(" Log file.\r\n") + QStringLiteral("Creation date: ") +
            datetexts::generalDate(appclock::now()) + QStringLiteral("\r\n\r\n"))
        .toUtf8();
}

// The file is UTF-8: Linux has no system ANSI code page, and the lines carry
// Thai texts and workstation names that a single-byte code page could not
// always hold.
QByteArray entry(const QString& text) {
    QString out;
    if (!text.isEmpty())
        out = appinfo::programName() + u' ' + appinfo::programVersion() + u' ' + modGlobalFunctions::funGetTimeStamp() +
              QStringLiteral(" - ") + oneLine(text);
    out += QStringLiteral("\r\n");
    return out.toUtf8();
}

bool noDescriptor(int cause) { return cause == EMFILE || cause == ENFILE; }

// The file open between lines: one open for the run, not one a line, so
// that a line is written also while the program's descriptors run out.
struct OpenFile {
    QString path;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    bool lineOpen = false;  // its last byte ends no line (a write a full disk cut)
};
OpenFile file;

void closeFile() {
    if (file.fd >= 0) ::close(file.fd);
    file = OpenFile{};
}

// Whether the file's last byte ends a line: read where it stands, without
// moving the position the entry is appended at. A file that cannot be read
// back counts as ending a line.
bool endsLine(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) return true;
    char last = '\n';
    return ::pread(fd, &last, 1, st.st_size - 1) != 1 || last == '\n';
}

// The file at the path is still the one open: not deleted, moved away or
// replaced since, and the path setting unchanged.
bool stillOpen(const QString& target) {
    if (file.fd < 0 || file.path != target) return false;
    struct stat st {};
    return ::stat(QFile::encodeName(target).constData(), &st) == 0 && st.st_dev == file.device &&
           st.st_ino == file.inode;
}

enum class Put { Written, NoDescriptor, Failed };

quint64 noSpaceNotes = 0;

void noteNoSpace(const QString& target) {
    ++noSpaceNotes;
    platform::noteNoSpace(target);
}

// Opens the file (created readable by the owner only, as the hives and the
// database: the lines name customers, workstations and failures); `fresh`
// when no file was there. Sets errno on failure.
bool openFile(const QString& target, bool& fresh) {
    closeFile();
    const QByteArray name = QFile::encodeName(target);
    struct stat st {};
    fresh = ::stat(name.constData(), &st) != 0;
    int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && !noDescriptor(errno)) fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::fstat(fd, &st) != 0) {
        const int cause = errno;
        ::close(fd);
        errno = cause;
        return false;
    }
    file = OpenFile{target, fd, st.st_dev, st.st_ino, !endsLine(fd)};
    return true;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Appends entries to the file at the target, opening it first when needed.
Put put(const QString& target, QByteArray bytes) {
    if (!stillOpen(target)) {
        bool fresh = false;
        if (!openFile(target, fresh)) {
            const int cause = errno;
            if (noDescriptor(cause)) return Put::NoDescriptor;
            if (platform::isNoSpaceError(cause)) noteNoSpace(target);
            else reportUnwritable(target);
            return Put::Failed;
        }
        if (fresh) bytes.prepend(header());
    }
    // A line that a full disk (or a crash) cut has no line end: this entry
    // starts on a line of its own rather than being joined onto it.
    if (file.lineOpen) bytes.prepend("\r\n");
    if (writeAll(file.fd, bytes)) {
        file.lineOpen = false;
        return Put::Written;
    }
    const int cause = errno;
    file.lineOpen = !endsLine(file.fd);
    // A full disk is told once for every write it refuses, this one included,
    // rather than as a fault of the log file; the file stays open for when
    // there is room again.
    if (platform::isNoSpaceError(cause)) {
        noteNoSpace(target);
        return Put::Failed;
    }
    closeFile();
    reportUnwritable(target);
    return Put::Failed;
}

// Lines that found no descriptor free to open the file with, in order.
struct Waiting {
    QString target;
    QByteArray bytes;
};
std::deque<Waiting> waitingLines;
qint64 waitingBytes = 0;
qint64 lostWaiting = 0;  // past kWaitingBytes
QTimer* retry = nullptr;

constexpr qint64 kWaitingBytes = 1024 * 1024;
constexpr int kRetryMs = 100;

// Writes what waits, in order; false while the descriptors are still short.
bool drain() {
    while (!waitingLines.empty()) {
        Waiting& w = waitingLines.front();
        if (put(w.target, w.bytes) == Put::NoDescriptor) return false;
        waitingBytes -= w.bytes.size();
        const QString target = w.target;
        waitingLines.pop_front();
        if (waitingLines.empty() && lostWaiting > 0)
            put(target, entry(QStringLiteral("modGlobalFunctions.subWriteLog: %1 lines lost while no file descriptor was "
                                             "free to open the log with (more than %2 KiB waited)")
                                  .arg(std::exchange(lostWaiting, 0))
                                  .arg(kWaitingBytes / 1024)));
    }
    return true;
}

// Looked at again shortly, not at every line: the descriptors come free as
// connections close, and nothing else need happen for the lines to be written.
void retryLater() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (!retry) {
        retry = new QTimer(app);
        retry->setSingleShot(true);
        retry->setInterval(kRetryMs);
        QObject::connect(retry, &QTimer::timeout, [] {
            if (!drain()) retry->start();
        });
    }
    if (!retry->isActive()) retry->start();
}
}  // namespace

bool write(const QString& text, const QString& path) {
    const QString target = targetOf(path);
    QByteArray bytes = entry(text);
    if (drain()) {
        const Put put = logwriter::put(target, bytes);
        if (put != Put::NoDescriptor) return put == Put::Written;
    }
    if (waitingBytes + bytes.size() > kWaitingBytes) {
        ++lostWaiting;
        return false;
    }
    waitingBytes += bytes.size();
    waitingLines.push_back(Waiting{target, std::move(bytes)});
    retryLater();
    return true;
}

qint64 entrySize(const QString& text) { return entry(text).size(); }

quint64 noSpaceCount() { return noSpaceNotes; }

void flush() { drain(); }

int waiting() { return static_cast<int>(waitingLines.size()); }

void close() {
    closeFile();
    waitingLines.clear();
    waitingBytes = 0;
    lostWaiting = 0;
}
}  // namespace logwriter
