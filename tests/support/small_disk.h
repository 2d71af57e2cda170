#pragma once
// A small disk of a test's own: a tmpfs of 64 file entries mounted on a
// folder (which needs the right to mount; a test skips when mounted() is
// false), that fill() fills to the last byte and makeRoom() empties again.
// Unmounted by the destructor.
//
//   SmallDisk disk(env.root() + "/disk");
//   if (!disk.mounted()) GTEST_SKIP() << disk.why();

#include <QString>

class SmallDisk {
public:
    explicit SmallDisk(const QString& folder, const char* size = "2m");
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString why() const { return why_; }
    QString folder() const { return folder_; }

    void fill();         // a filler file takes every free byte
    void makeRoom();     // the filler is removed
    void fillEntries();  // every file entry left is taken: no file can be created

private:
    QString folder_, why_;
    bool mounted_ = false;
};
