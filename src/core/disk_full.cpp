#include "core/disk_full.h"

#include "core/app_error.h"
#include "core/log_writer.h"
#include "core/messages.h"
#include "core/resources.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTimer>
#include <utility>

namespace diskfull {

namespace {
constexpr int kLookEveryMs = 2000;

QString fullFolder;  // the folder whose disk is noted full; empty: none
QTimer* looker = nullptr;
bool boxDue = false;  // the note's box waits for the event loop

void showBox(const QString& folder) {
    guardLog(QStringLiteral("diskfull.reportError"),
             [&] { modMessageManager::funMsg(1, modFunctions::funLoadResString(11038, folder)); });
}
}  // namespace

void report(const QString& path) {
    if (!fullFolder.isEmpty()) return;
    const QFileInfo file(path);
    fullFolder = file.isDir() ? file.absoluteFilePath() : file.absolutePath();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        showBox(fullFolder);
        return;
    }
    if (!looker) {
        looker = new QTimer(app);
        looker->setInterval(kLookEveryMs);
        QObject::connect(looker, &QTimer::timeout, [] { checkRoom(); });
    }
    looker->start();
    // The write failed deep inside some work (a transaction, a walk over the
    // workstations): the box waits until the event loop is reached again.
    boxDue = true;
    QTimer::singleShot(0, app, [folder = fullFolder] {
        if (std::exchange(boxDue, false)) showBox(folder);
    });
}

bool tellOperator() {
    if (fullFolder.isEmpty()) return false;
    boxDue = false;
    showBox(fullFolder);
    return true;
}

void checkRoom() {
    if (fullFolder.isEmpty()) return;
    const QStorageInfo disk(fullFolder);
    if (!disk.isValid() || disk.bytesAvailable() < kRoomBytes) return;
    reset();
}

bool noted() { return !fullFolder.isEmpty(); }

void reset() {
    fullFolder.clear();
    boxDue = false;
    if (looker) looker->stop();
}

WorkWatch::WorkWatch() : all_(platform::noSpaceCount()), log_(logwriter::noSpaceCount()) {}

bool WorkWatch::ranOutOfRoom() const { return platform::noSpaceCount() - all_ > logwriter::noSpaceCount() - log_; }

}  // namespace diskfull
