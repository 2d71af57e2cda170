// The helpers that reach outside the program: shell folders, documents and
// web addresses, the default printer, the single-instance check and the
// quit-password prompt.
#include "core/app_error.h"
#include "core/helpers.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "platform/default_printer.h"
#include "platform/owner_only.h"
#include "platform/process_end.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QUrl>

#include <cstdlib>
#include <memory>

namespace {
apphooks::UrlOpener& urlOpener() {
    static apphooks::UrlOpener opener;
    return opener;
}
std::function<void()>& processEnder() {
    static std::function<void()> ender;
    return ender;
}
std::function<void(QWidget*)>& quitPasswordDialog() {
    static std::function<void(QWidget*)> dialog;
    return dialog;
}

bool openUrl(const QUrl& url) { return urlOpener() ? urlOpener()(url) : QDesktopServices::openUrl(url); }

// Outside input quoted in a log line stays on that line.
QString quoted(const QString& text) {
    QString out = text.left(200);
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'?';
    return out;
}

// The lock that marks this process as the running server, held until the
// process ends; a lock left by a dead process is taken over.
struct InstanceLock {
    QString path;
    std::unique_ptr<QLockFile> file;
};
InstanceLock& instanceLock() {
    static InstanceLock lock;
    return lock;
}
}  // namespace

namespace apphooks {
void setUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }
void setProcessEnder(std::function<void()> ender) { processEnder() = std::move(ender); }
void setQuitPasswordDialog(std::function<void(QWidget*)> dialog) { quitPasswordDialog() = std::move(dialog); }
}  // namespace apphooks

namespace modGlobalFunctions {
int funStartDoc(const QString& path) {
    return guardRaise(QStringLiteral("modGlobalFunctions.funStartDoc"), [&] {
        constexpr int kFileNotFound = 2, kNoAssociation = 31, kOpened = 42;
        const QFileInfo file(path);
        if (path.isEmpty() || !file.exists()) return kFileNotFound;
        return openUrl(QUrl::fromLocalFile(file.absoluteFilePath())) ? kOpened : kNoAssociation;
    });
}
}  // namespace modGlobalFunctions

namespace modWebAccess {
// Addresses come from the workstations' URL reports: only web pages are
// opened, never a local file, a program or another scheme.
bool funIsWebAddress(const QString& address) {
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void subGotoWeb(const QString& address) {
    guardRaise(QStringLiteral("modWebAccess.subGotoWebError"), [&] {
        if (!funIsWebAddress(address))
            throw AppError(5, QStringLiteral("Only http and https addresses are opened: %1").arg(quoted(address)));
        const QUrl url = QUrl::fromUserInput(address.trimmed());
        if (!openUrl(url)) throw AppError(5, QStringLiteral("No program opened the address: %1").arg(quoted(address)));
    });
}
}  // namespace modWebAccess

namespace modFunctions {
QString funGetDefaultPrinterName() { return printerlayer::defaultPrinterName(); }

void subCheckForRunningServer() {
    guardRaise(QStringLiteral("modFunctions.subCheckForRunningServerError"), [] {
        const QString folder = strDataFolder.isEmpty()
                                   ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + resources::registryName()
                                   : strDataFolder;
        platform::makeOwnerOnlyPath(folder);
        const QString path = folder + u'/' + appinfo::programName() + QStringLiteral(".lock");
        InstanceLock& lock = instanceLock();
        if (lock.file && lock.path == path && lock.file->isLocked()) return;
        lock.path = path;
        lock.file = std::make_unique<QLockFile>(path);
        lock.file->setStaleLockTime(0);  // a running server holds it for days: only a dead holder makes it stale
        if (lock.file->tryLock(0)) return;
        const QLockFile::LockError error = lock.file->error();
        lock.file.reset();
        if (error != QLockFile::LockFailedError)
            throw AppError(75, QStringLiteral("Path/File access error: %1").arg(path));
        modMessageManager::funMsg(38, QString(), QString(), QString());
        if (processEnder())
            processEnder()();
        else
            platform::endProcess(0);  // at once, without any clean-up
    });
}

void subQuitPassword(QWidget* owner) {
    guardRaise(QStringLiteral("modFunctions.subQuitPasswordError"), [&] {
        if (quitPasswordDialog()) quitPasswordDialog()(owner);
    });
}
}  // namespace modFunctions

namespace modSpecialFolders {
QString funGetSpecialFolderPath(int folder) {
    switch (folder) {
    case CSIDL_COMMON_APPDATA: return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case CSIDL_DESKTOP: return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case CSIDL_WINDOWS: {
        // The folder the system's own pictures are in: the start folder for
        // choosing a desktop background.
        const QString backgrounds = QStringLiteral("/usr/share/backgrounds");
        return QFileInfo(backgrounds).isDir() ? backgrounds : QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    }
    default: return {};
    }
}
}  // namespace modSpecialFolders

namespace modConstDef {
void subInitCommonControls() {}
void subNoOp() {}
}  // namespace modConstDef
