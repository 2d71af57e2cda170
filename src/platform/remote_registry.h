#pragma once
// The registry of another computer, reached over the network: the operations
// the workstation lock-down needs, with the system error codes of the calls
// (0 = success). Keys are handles; every handle that a call hands out is
// closed with closeKey.
//
// On Windows this is the remote registry service. This program runs on Linux,
// where no such service can be reached: the backend in use fails every call
// with kNotSupported. Tests install a fake.

#include <QByteArray>
#include <QString>
#include <variant>

namespace platform {

using RegHandle = quintptr;  // 0 = no key

// Text (REG_SZ), a 32-bit number (REG_DWORD) or raw bytes (REG_BINARY).
using RemoteRegValue = std::variant<QString, quint32, QByteArray>;

enum class RegAccess { Read, AllAccess };

namespace regerror {
inline constexpr qint32 kSuccess = 0;
inline constexpr qint32 kFileNotFound = 2;
inline constexpr qint32 kAccessDenied = 5;
inline constexpr qint32 kNotSupported = 50;    // this computer cannot reach remote registries at all
inline constexpr qint32 kBadNetPath = 53;
inline constexpr qint32 kNoMoreItems = 259;
inline constexpr qint32 kRpcCallFailed = 1726;
}  // namespace regerror

class RemoteRegistry {
public:
    virtual ~RemoteRegistry() = default;
    // Connects to HKEY_USERS of machineName ("\\" and the computer name);
    // root is the handle of that remote root.
    virtual qint32 connectUsers(const QString& machineName, RegHandle& root) = 0;
    // Opens an existing key below parent; an empty subKey opens parent itself.
    virtual qint32 openKey(RegHandle parent, const QString& subKey, RegAccess access, RegHandle& key) = 0;
    // Name of the sub-key at index, or kNoMoreItems past the last one.
    virtual qint32 enumKey(RegHandle key, qint32 index, QString& name) = 0;
    // A text value, without its terminating zero.
    virtual qint32 queryText(RegHandle key, const QString& valueName, QString& text) = 0;
    // Creates the key (and its parents), or opens it when it exists; non-volatile, all access.
    virtual qint32 createKey(RegHandle parent, const QString& subKey, RegHandle& key) = 0;
    virtual qint32 setValue(RegHandle key, const QString& valueName, const RemoteRegValue& value) = 0;
    virtual qint32 closeKey(RegHandle key) = 0;
};

// The backend in use: the installed one, else the platform's own.
RemoteRegistry& remoteRegistry();
// Installs a backend (tests); nullptr restores the platform's own.
void setRemoteRegistry(RemoteRegistry* backend);
// The program's own backend logs once per run that it cannot reach a
// workstation; this forgets that it did (a new run, in tests).
void forgetRemoteRegistryNotice();

}  // namespace platform
