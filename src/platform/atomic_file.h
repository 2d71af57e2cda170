#pragma once
// Files written whole or not at all. The bytes go into a temporary file
// beside the target, readable by its owner only from its first byte; commit()
// flushes it to the disk and only then renames it over the target (and
// flushes the folder, so that the rename itself survives a power cut). A
// failure, or an object destroyed before its commit, removes the temporary
// file and leaves the target as it was: a reader never sees a cut file, a
// killed program never leaves one, and an earlier file of that name stays
// until the new one is whole.
//
// The settings hives and every file the program writes for the operator go
// through it: the journal exports, the number lists and card sheets of a
// batch of cards, the default card template.

#include "platform/error.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

// A write that failed because the disk holding the file is full (or the
// owner's quota is spent): error 61, "Disk full", with the file's path.
struct DiskFullError : AppError {
    explicit DiskFullError(const QString& path, const QString& reason);
    QString path;
};

class AtomicFile {
public:
    explicit AtomicFile(QString path);
    ~AtomicFile();  // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file. Refuses, as writing in place would, a
    // target that is a folder or a file its owner may not write.
    bool open();
    bool write(const QByteArray& bytes);
    // Flushes to the disk, renames over the target, flushes the folder.
    bool commit();
    // Several files at once: each flushed to the disk, then the renames,
    // then each folder flushed once. On a failure before the renames none
    // is renamed and every temporary file is removed.
    static bool commitAll(const QList<AtomicFile*>& files);
    void discard();

    const QString& path() const { return path_; }
    // The reason of the last failure: errno (0 when none) and a sentence
    // naming the step and the path.
    int error() const { return error_; }
    QString errorString() const { return errorString_; }
    bool diskFull() const;
    // Throws the failure: DiskFullError for a full disk, else error 75
    // ("Path/File access error").
    [[noreturn]] void raise() const;

    // The whole file in one call; the reason of a failure in `error`.
    static bool replace(const QString& path, const QByteArray& bytes, QString* error = nullptr);

private:
    bool fail(const char* step, int error);
    bool renameIntoPlace();

    QString path_;
    QByteArray temporary_;
    int fd_ = -1;
    int error_ = 0;
    QString errorString_;
};

}  // namespace platform
