#include "platform/remote_registry.h"

#include "platform/platform_hooks.h"

namespace platform {

namespace {
// Linux has no client for the Windows remote registry service, so a counter
// computer running this program cannot change a workstation's policies. The
// first attempt says so in the log, the program's own line whichever
// workstation's report led to it; it counts as said once the log has it.
// The callers show their own warning.
class UnreachableRemoteRegistry final : public RemoteRegistry {
public:
    qint32 connectUsers(const QString&, RegHandle& root) override {
        root = 0;
        if (!said) {
            said = platformHooks().writeLog(QStringLiteral(
                "Remote registry: this counter computer cannot reach the registry of a Windows workstation; "
                "the lock-down of workstations needs a Windows counter computer."));
        }
        return regerror::kNotSupported;
    }
    qint32 openKey(RegHandle, const QString&, RegAccess, RegHandle& key) override { key = 0; return regerror::kNotSupported; }
    qint32 enumKey(RegHandle, qint32, QString&) override { return regerror::kNotSupported; }
    qint32 queryText(RegHandle, const QString&, QString&) override { return regerror::kNotSupported; }
    qint32 createKey(RegHandle, const QString&, RegHandle& key) override { key = 0; return regerror::kNotSupported; }
    qint32 setValue(RegHandle, const QString&, const RemoteRegValue&) override { return regerror::kNotSupported; }
    qint32 closeKey(RegHandle) override { return regerror::kNotSupported; }

    bool said = false;
};

RemoteRegistry* installed = nullptr;

UnreachableRemoteRegistry& platformBackend() {
    static UnreachableRemoteRegistry backend;
    return backend;
}
}  // namespace

RemoteRegistry& remoteRegistry() { return installed ? *installed : platformBackend(); }

void forgetRemoteRegistryNotice() { platformBackend().said = false; }

void setRemoteRegistry(RemoteRegistry* backend) { installed = backend; }

}  // namespace platform
