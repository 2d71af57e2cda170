/*
 * Mounts a tmpfs of the given size with 64 inodes on the folder, and uses up its space or its
 * inodes on request. Only a successful mount is unmounted.
 */
#include "support/full_disk.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

FullDisk::FullDisk(const QString& folder, int kilobytes)
    : folder_(folder), filler_(folder + QStringLiteral("/filler")) {
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,nr_inodes=64,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
        failure_ = QStringLiteral("cannot mount a tmpfs here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
}

FullDisk::~FullDisk() {
    if (failure_.isEmpty()) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

// Writes blocks first, then single bytes to take what a short block leaves. Unbuffered, each write
// reaches the file system at once.
void FullDisk::fill() {
    QFile filler(filler_);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    const QByteArray byte(1, 'x');
    while (filler.write(byte) == 1) {
    }
}

void FullDisk::release() { QFile::remove(filler_); }

// Stops at the first entry that cannot be created.
void FullDisk::fillEntries() {
    const QString entries = folder_ + QStringLiteral("/inodes");
    QDir().mkdir(entries);
    for (int i = 0; i < 1000; ++i) {
        QFile entry(entries + u'/' + QString::number(i));
        if (!entry.open(QIODevice::WriteOnly)) break;
    }
}
