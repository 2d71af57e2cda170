/*
 * Serves the remote-registry calls from in-memory machines that tests fill through machine() and
 * addHive(). Machine names, key paths and value names are compared lower-cased, and each value is
 * stored under "path|name". connectUsers hands out the root handle. The other calls take a handle
 * from it or from openKey/createKey, and act on the machine and path recorded for that handle
 * until closeKey drops it.
 */
#include "support/fake_remote_registry.h"

using namespace platform;

FakeRemoteRegistry::FakeRemoteRegistry() { setRemoteRegistry(this); }
FakeRemoteRegistry::~FakeRemoteRegistry() { setRemoteRegistry(nullptr); }

QString FakeRemoteRegistry::explorerPath(const QString& hive) {
    return hive + QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer");
}

// operator[] creates an empty Machine on first use, and "PC1" and "pc1" are the same one.
FakeRemoteRegistry::Machine& FakeRemoteRegistry::machine(const QString& computerName) {
    return machines_[computerName.toLower()];
}

// The hive's root key always exists. Its …\Explorer key exists only with hasExplorerKey, and the
// logon user name is stored where queryText looks for it.
void FakeRemoteRegistry::addHive(const QString& computerName, const Hive& hive) {
    Machine& m = machine(computerName);
    m.hives << hive;
    m.keys << hive.name.toLower();
    if (hive.hasExplorerKey) {
        m.keys << explorerPath(hive.name).toLower();
        if (hive.logonUserName)
            m.values.insert(explorerPath(hive.name).toLower() + u'|' + QStringLiteral("logon user name"),
                            *hive.logonUserName);
    }
}

std::optional<RemoteRegValue> FakeRemoteRegistry::value(const QString& computerName, const QString& key,
                                                        const QString& name) const {
    const auto m = machines_.constFind(computerName.toLower());
    if (m == machines_.constEnd()) return std::nullopt;
    const auto v = m->values.constFind(key.toLower() + u'|' + name.toLower());
    if (v == m->values.constEnd()) return std::nullopt;
    return *v;
}

const FakeRemoteRegistry::Open* FakeRemoteRegistry::open(RegHandle key) const {
    const auto it = handles_.find(key);
    return it == handles_.end() ? nullptr : &it->second;
}

RegHandle FakeRemoteRegistry::handOut(const QString& machine, const QString& path) {
    const RegHandle h = next_++;
    handles_[h] = Open{machine, path};
    return h;
}

QString FakeRemoteRegistry::join(const QString& parent, const QString& sub) {
    if (parent.isEmpty()) return sub;
    if (sub.isEmpty()) return parent;
    return parent + u'\\' + sub;
}

// Scripted results are used up one per attempt, and a scripted kSuccess or an empty script opens
// the root (empty path). With connectResults {r, kSuccess} and r nonzero, the first call returns r
// and every later call succeeds.
qint32 FakeRemoteRegistry::connectUsers(const QString& machineName, RegHandle& root) {
    root = 0;
    if (!machineName.startsWith(QStringLiteral("\\\\"))) return regerror::kBadNetPath;
    const QString name = machineName.mid(2).toLower();
    auto m = machines_.find(name);
    if (m == machines_.end()) return regerror::kBadNetPath;
    ++m->connectAttempts;
    if (!m->connectResults.isEmpty()) {
        const qint32 result = m->connectResults.takeFirst();
        if (result != regerror::kSuccess) return result;
    }
    root = handOut(name, QString());
    return regerror::kSuccess;
}

// Access is ignored. The root (empty path) fails only with openRootError. Any other path checks a
// hive's explorerOpenError before checking whether the key exists, so a denied Explorer key fails
// even when it exists.
qint32 FakeRemoteRegistry::openKey(RegHandle parent, const QString& subKey, RegAccess, RegHandle& key) {
    key = 0;
    const Open* p = open(parent);
    if (!p) return 6;  // invalid handle
    const Machine& m = machines_[p->machine];
    const QString path = join(p->path, subKey);
    if (path.isEmpty()) {
        if (m.openRootError) return m.openRootError;
    } else {
        for (const Hive& hive : m.hives) {
            if (hive.explorerOpenError && path.compare(explorerPath(hive.name), Qt::CaseInsensitive) == 0)
                return hive.explorerOpenError;
        }
        if (!m.keys.contains(path.toLower())) return regerror::kFileNotFound;
    }
    key = handOut(p->machine, path);
    return regerror::kSuccess;
}

// Only a root handle lists anything: index i names the i-th hive added. Any other handle, or an
// index out of range, gives kNoMoreItems.
qint32 FakeRemoteRegistry::enumKey(RegHandle key, qint32 index, QString& name) {
    const Open* p = open(key);
    if (!p) return 6;
    if (!p->path.isEmpty()) return regerror::kNoMoreItems;  // only the root is enumerated
    const Machine& m = machines_[p->machine];
    if (index < 0 || index >= m.hives.size()) return regerror::kNoMoreItems;
    name = m.hives[index].name;
    return regerror::kSuccess;
}

qint32 FakeRemoteRegistry::queryText(RegHandle key, const QString& valueName, QString& text) {
    const Open* p = open(key);
    if (!p) return 6;
    const Machine& m = machines_[p->machine];
    const auto v = m.values.constFind(p->path.toLower() + u'|' + valueName.toLower());
    if (v == m.values.constEnd() || !std::holds_alternative<QString>(*v)) return regerror::kFileNotFound;
    text = std::get<QString>(*v);
    return regerror::kSuccess;
}

// Adds each ancestor too: "A\B" adds "a" and "a\b", so openKey then finds both. It never fails on
// a valid parent.
qint32 FakeRemoteRegistry::createKey(RegHandle parent, const QString& subKey, RegHandle& key) {
    key = 0;
    const Open* p = open(parent);
    if (!p) return 6;
    const QString path = join(p->path, subKey);
    Machine& m = machines_[p->machine];
    QString partial;
    for (const QString& part : path.split(u'\\', Qt::SkipEmptyParts)) {
        partial = join(partial, part);
        m.keys << partial.toLower();
    }
    key = handOut(p->machine, path);
    return regerror::kSuccess;
}

// The value is stored even on a key that openKey would not find.
qint32 FakeRemoteRegistry::setValue(RegHandle key, const QString& valueName, const RemoteRegValue& value) {
    const Open* p = open(key);
    if (!p) return 6;
    machines_[p->machine].values.insert(p->path.toLower() + u'|' + valueName.toLower(), value);
    writes << Write{QStringLiteral("\\\\") + p->machine, p->path, valueName, value};
    return regerror::kSuccess;
}

// A closed handle is gone, so closing it again returns 6.
qint32 FakeRemoteRegistry::closeKey(RegHandle key) {
    return handles_.erase(key) ? regerror::kSuccess : 6;
}
