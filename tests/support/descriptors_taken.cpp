/*
 * Uses up the process's file descriptors for a test: the soft limit drops to the open count plus
 * 16, then dup() runs until it fails. The destructor closes them and restores the saved limit.
 */
#include "support/descriptors_taken.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

DescriptorsTaken::DescriptorsTaken() {
    if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
    rlimit low = saved_;
    low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, QDir(QStringLiteral("/proc/self/fd")).count() + 16);
    lowered_ = ::setrlimit(RLIMIT_NOFILE, &low) == 0;
    if (lowered_) takeMore();
}

DescriptorsTaken::~DescriptorsTaken() { giveBack(); }

void DescriptorsTaken::takeMore() {
    int fd;
    while ((fd = ::dup(0)) >= 0) taken_.push_back(fd);
    exhausted_ = errno == EMFILE;
}

void DescriptorsTaken::giveBack() {
    for (const int fd : taken_) ::close(fd);
    taken_.clear();
    exhausted_ = false;
    if (lowered_) ::setrlimit(RLIMIT_NOFILE, &saved_);
    lowered_ = false;
}
