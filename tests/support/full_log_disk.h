#pragma once
// The log file on a small disk of a test's own (SmallDisk), filled until no
// line fits; the log's path is given back when it goes. Skips as SmallDisk
// does:
//
//   FullLogDisk disk(env.root() + "/disk");
//   if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();

#include "support/small_disk.h"

#include <QString>

class FullLogDisk {
public:
    explicit FullLogDisk(const QString& folder);
    ~FullLogDisk();
    FullLogDisk(const FullLogDisk&) = delete;
    FullLogDisk& operator=(const FullLogDisk&) = delete;

    bool mounted() const { return disk_.mounted(); }
    QString why() const { return disk_.why(); }

private:
    SmallDisk disk_;
    QString savedPath_;
};
