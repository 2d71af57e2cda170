#pragma once
// A remote registry for tests: machines by computer name, each with the
// sub-keys of its HKEY_USERS (user hives) in enumeration order. Connection
// results can be scripted (1726, 5, …); every write and every open handle is
// recorded. Installs itself as the backend while it lives.

#include "platform/remote_registry.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <map>
#include <optional>

class FakeRemoteRegistry final : public platform::RemoteRegistry {
public:
    struct Hive {
        QString name;                           // e.g. a security identifier
        std::optional<QString> logonUserName;   // "Logon User Name" under …\Explorer
        qint32 explorerOpenError = 0;           // e.g. 5 to deny access to …\Explorer
        bool hasExplorerKey = true;
    };
    struct Machine {
        QList<qint32> connectResults;  // results of the next connection attempts; success after them
        qint32 openRootError = 0;
        QList<Hive> hives;
        int connectAttempts = 0;
        QSet<QString> keys;            // lower-cased paths of existing keys below HKEY_USERS
        QHash<QString, platform::RemoteRegValue> values;  // lower-cased "path|name"
    };
    struct Write {
        QString machine;  // "\\" and the computer name in lower case
        QString key;      // path below HKEY_USERS
        QString name;
        platform::RemoteRegValue value;
    };

    FakeRemoteRegistry();
    ~FakeRemoteRegistry() override;

    // The machine of a computer name (without the leading "\\"); created empty.
    Machine& machine(const QString& computerName);
    void addHive(const QString& computerName, const Hive& hive);
    std::optional<platform::RemoteRegValue> value(const QString& computerName, const QString& key,
                                                  const QString& name) const;
    int openHandles() const { return static_cast<int>(handles_.size()); }

    QList<Write> writes;

    qint32 connectUsers(const QString& machineName, platform::RegHandle& root) override;
    qint32 openKey(platform::RegHandle parent, const QString& subKey, platform::RegAccess access,
                   platform::RegHandle& key) override;
    qint32 enumKey(platform::RegHandle key, qint32 index, QString& name) override;
    qint32 queryText(platform::RegHandle key, const QString& valueName, QString& text) override;
    qint32 createKey(platform::RegHandle parent, const QString& subKey, platform::RegHandle& key) override;
    qint32 setValue(platform::RegHandle key, const QString& valueName, const platform::RemoteRegValue& value) override;
    qint32 closeKey(platform::RegHandle key) override;

    static QString explorerPath(const QString& hive);

private:
    struct Open {
        QString machine;  // lower-cased computer name
        QString path;     // below HKEY_USERS, as given
    };
    const Open* open(platform::RegHandle key) const;
    platform::RegHandle handOut(const QString& machine, const QString& path);
    static QString join(const QString& parent, const QString& sub);

    QHash<QString, Machine> machines_;  // by lower-cased computer name
    std::map<platform::RegHandle, Open> handles_;
    platform::RegHandle next_ = 100;
};
