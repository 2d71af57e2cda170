#pragma once
// Our stand-in for the two registry roots: a machine hive (machine.reg in the
// data folder) and a user hive (user.reg in the configuration folder), both
// text files in the layout of a registry export:
//
//   [Workstations\Locks]
//   "No Close"=dword:00000001
//   "Log file path"="text"
//
// Section and value names compare without case; values round-trip exactly;
// every save is atomic (a whole new file, flushed to the disk, then renamed
// over the old one; on any failure the old file stays) and leaves the file
// readable by its owner only. A file that cannot be opened is never written;
// one that holds what cannot be read (a line that is no section and no
// value, bytes that are no UTF-8) is damaged: it is read as far as it goes,
// and before a save writes over it, it is kept as it stands beside it under
// the name damagedCopyPath() gives (one copy, of the file found damaged
// last; the save fails, and the file stays, when it cannot be kept).

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace platform {

enum class RegRoot { LocalMachine, CurrentUser };
using RegValue = std::variant<QString, qint32>;

class RegistryStore {
public:
    // The store of one application key (the registry name): the machine hive
    // lives in <GenericDataLocation>/<appKey>/machine.reg and the user hive
    // in <GenericConfigLocation>/<appKey>/user.reg.
    static RegistryStore& forApp(const QString& appKey);
    // Forget cached hives (tests move XDG_* between cases).
    static void resetAll();
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    QString hivePath(RegRoot root) const;
    // Where a damaged hive file is kept: its path followed by ".damaged".
    static QString damagedCopyPath(const QString& hivePath);
    // The kept copy's path when the hive file was found damaged in this run;
    // empty when it was not.
    QString damagedCopy(RegRoot root) const;
    // A damaged hive file that a save could not keep (and so did not write
    // over): the file, the copy that could not be made and why.
    struct UnkeptCopy {
        QString file;
        QString copy;
        QString reason;
    };
    // The last such failure of the hive in this run; none once a save of it
    // has gone through.
    std::optional<UnkeptCopy> unkeptCopy(RegRoot root) const;
    // Why the last write that returned false failed.
    QString lastError() const;

    bool keyExists(RegRoot root, const QString& section) const;
    bool createKey(RegRoot root, const QString& section);  // creates the parents too
    std::optional<RegValue> value(RegRoot root, const QString& section, const QString& name) const;
    // False when the hive could not be written (nothing changes in memory then).
    bool setValue(RegRoot root, const QString& section, const QString& name, const RegValue& value);
    bool deleteValue(RegRoot root, const QString& section, const QString& name);
    QStringList valueNames(RegRoot root, const QString& section) const;
    QStringList subKeys(RegRoot root, const QString& section) const;

    // As setValue, but the hive file is written later, many such values in
    // one save: by the next write of that hive that reaches the disk, or by
    // flushDeferred(). Reads see the value at once. For values rewritten so
    // often that a save each would hold the program up, and whose last
    // changes a crash may lose; every save stays atomic. False when the
    // value cannot be kept (a hive file that exists but cannot be read).
    bool setValueDeferred(RegRoot root, const QString& section, const QString& name, const RegValue& value);
    // Writes each hive that holds deferred values; false when one could not
    // be written (its values stay deferred; lastError() says why).
    bool flushDeferred();
    bool hasDeferred() const;

    // Many values in one write: while a batch is open the writes change the
    // hives in memory only; commit() writes each hive they changed once,
    // atomically. A batch that ends without commit() puts the hives it
    // changed back as they were when it began; a hive its commit cannot
    // write stays as it was, in memory and on the disk. A batch opened
    // inside another is part of the outer one.
    class Batch {
    public:
        explicit Batch(RegistryStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        bool commit();  // false when a hive could not be written (lastError() says why)

    private:
        RegistryStore& store_;
        bool open_ = true;
    };

private:
    explicit RegistryStore(QString appKey);
    struct Impl;
    Impl* d;
};

}  // namespace platform
