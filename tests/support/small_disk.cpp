/*
 * Mounts a tmpfs with a byte limit and 64 inodes on a folder, so a test can run the disk out of
 * bytes or file entries. makeRoom deletes the single filler file to free the bytes again. The
 * destructor detaches the mount only when mounting succeeded.
 */
#include "support/small_disk.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

SmallDisk::SmallDisk(const QString& folder, const char* size) : folder_(folder) {
    QDir().mkpath(folder);
    // nr_inodes caps the number of files and folders. mode=0700 sets the permissions of the
    // mount's root.
    const QByteArray options = QByteArray("size=") + size + ",nr_inodes=64,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0)
        mounted_ = true;
    else
        why_ = QStringLiteral("cannot mount a tmpfs here: ") + QString::fromLocal8Bit(std::strerror(errno));
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH unmounts lazily, so files still open at this point do not keep the mount busy.
    if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

void SmallDisk::fill() {
    QFile filler(folder_ + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, 'x');
    // Whole blocks are written until one write falls short. The unbuffered open makes each write
    // reach the filesystem at once.
    while (filler.write(block) == block.size()) {
    }
    // The last few bytes of the last block.
    while (filler.write("x", 1) == 1) {
    }
}

void SmallDisk::makeRoom() { QFile::remove(folder_ + QStringLiteral("/filler")); }

void SmallDisk::fillEntries() {
    const QString entries = folder_ + QStringLiteral("/inodes");
    QDir().mkdir(entries);
    for (int i = 0; i < 1000; ++i) {
        QFile entry(entries + u'/' + QString::number(i));
        // The loop stops at the first create that fails, which happens once the 64 entries run
        // out, well before 1000.
        if (!entry.open(QIODevice::WriteOnly)) break;
    }
}
