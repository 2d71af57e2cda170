#pragma once
// A small file system of the test's own (tmpfs) mounted on a folder, which the
// test fills up: writes there then fail with "No space left on device", as
// on a full disk. Mounting needs root; a test skips where it cannot be made.

#include <QString>

class FullDisk {
public:
    // Mounts a file system of `kilobytes` and 64 files on the folder (made
    // when missing).
    explicit FullDisk(const QString& folder, int kilobytes = 64);
    ~FullDisk();  // unmounts
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Empty when mounted, else why it could not be.
    const QString& failure() const { return failure_; }
    // Takes all the space that is left, or gives it back.
    void fill();
    void release();
    // Takes every file entry that is left (in a folder "inodes"): no file
    // can be created there any more.
    void fillEntries();

private:
    QString folder_, filler_;
    QString failure_;
};
