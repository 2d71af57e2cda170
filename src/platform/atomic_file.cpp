/*
 * Replaces files so that a reader sees either the old content or the whole new one. open creates a
 * temporary file beside the target with mkstemp and write appends to it. commit then flushes it to
 * disk, closes it, renames it over the target and syncs the folder. Calls go open, write as often
 * as needed, then commit. Any failing step records errno and a message, discards the temporary and
 * returns false, and raise turns the recorded error into an exception.
 */
#include "platform/atomic_file.h"

#include "platform/no_space.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {
QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The rename reaches the disk with the folder's entry.
void flushFolder(const QString& folder) {
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}
}  // namespace

DiskFullError::DiskFullError(const QString& path, const QString& reason)
    : AppError(61, QStringLiteral("Disk full: %1").arg(reason)), path(path) {}

AtomicFile::AtomicFile(QString path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() { discard(); }

// Every failure path ends here, so afterwards the object holds no descriptor and no temporary
// file, and a later write or commit fails with the recorded error.
bool AtomicFile::fail(const char* step, int error) {
    error_ = error;
    errorString_ = QStringLiteral("%1 %2: %3").arg(QLatin1String(step), path_, reasonOf(error));
    discard();
    return false;
}

bool AtomicFile::open() {
    discard();
    error_ = 0;
    errorString_.clear();
    // A rename would replace what writing in place refuses.
    const QFileInfo target(path_);
    if (target.isDir()) return fail("cannot write", EISDIR);
    if (target.exists() && !target.isWritable()) return fail("cannot write", EACCES);
    // mkstemp replaces the six X characters in place, so temporary_ ends up holding the real name
    // that renameIntoPlace and discard use.
    temporary_ = QFile::encodeName(path_) + ".XXXXXX";
    // mkstemp creates the file 0600: owner only from the first byte.
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) {
        temporary_.clear();
        return fail("cannot create a temporary file beside", errno);
    }
    return true;
}

bool AtomicFile::write(const QByteArray& bytes) {
    // After an earlier failure the recorded error stands; without one, the file was never opened.
    if (fd_ < 0) return error_ ? false : fail("cannot write", EBADF);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        // A short write is continued from where it stopped, EINTR is retried, and a write of zero
        // bytes counts as a full disk.
        if (n <= 0) return fail("cannot write", n == 0 ? ENOSPC : errno);
        done += n;
    }
    return true;
}

bool AtomicFile::commit() { return commitAll({this}); }

bool AtomicFile::commitAll(const QList<AtomicFile*>& files) {
    const auto failAll = [&](AtomicFile* failed, const char* step, int error) {
        failed->fail(step, error);
        for (AtomicFile* f : files) f->discard();
        return false;
    };
    // Nothing is synced unless every file is still open.
    for (AtomicFile* f : files)
        if (f->fd_ < 0) return failAll(f, "cannot write", f->error_ ? f->error_ : EBADF);
    // Every file is flushed and closed before any rename, so a failure here leaves all targets as
    // they were.
    for (AtomicFile* f : files) {
        if (::fdatasync(f->fd_) != 0) return failAll(f, "cannot flush to the disk", errno);
        const int fd = std::exchange(f->fd_, -1);
        if (::close(fd) != 0) return failAll(f, "cannot close", errno);
    }
    // Each folder is synced once, after all the renames.
    QSet<QString> folders;
    for (AtomicFile* f : files) {
        if (!f->renameIntoPlace()) {
            for (AtomicFile* other : files) other->discard();
            return false;
        }
        folders.insert(QFileInfo(f->path_).absolutePath());
    }
    for (const QString& folder : folders) flushFolder(folder);
    return true;
}

bool AtomicFile::renameIntoPlace() {
    if (::rename(temporary_.constData(), QFile::encodeName(path_).constData()) != 0)
        return fail("cannot rename the temporary file over", errno);
    temporary_.clear();
    return true;
}

void AtomicFile::discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    // Removes the temporary only while it has not been renamed; renameIntoPlace empties
    // temporary_, so the destructor leaves a committed file alone.
    if (!temporary_.isEmpty()) ::unlink(std::exchange(temporary_, {}).constData());
}

bool AtomicFile::diskFull() const { return isNoSpaceError(error_); }

// Always throws: DiskFullError when the recorded errno means no space, else AppError 75 with the
// failing step's message.
void AtomicFile::raise() const {
    if (diskFull()) throw DiskFullError(path_, errorString_);
    throw AppError(75, QStringLiteral("Path/File access error: %1").arg(errorString_));
}

bool AtomicFile::replace(const QString& path, const QByteArray& bytes, QString* error) {
    AtomicFile file(path);
    // Stops at the first failing step, and that step's message is passed back through error when
    // one is given.
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error) *error = file.errorString();
    return ok;
}

}  // namespace platform
