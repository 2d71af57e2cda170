#include "platform/registry_store.h"

#include "platform/atomic_file.h"
#include "platform/no_space.h"
#include "platform/owner_only.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace platform {

namespace {

QString norm(const QString& name) { return name.toCaseFolded(); }

// One value as stored: the original spelling of its name and the value.
struct Entry {
    QString name;
    RegValue value;
};

struct Section {
    QString name;                      // original spelling
    std::map<QString, Entry> values;   // by folded name
    std::vector<QString> order;        // folded names in insertion order
};

struct Hive {
    QString path;
    bool loaded = false;
    // A hive file that exists but cannot be read is never written: a save
    // would replace every value in it by the few set in this run.
    bool unreadable = false;
    // The file held what the loader had to leave out (a line that is no
    // section and no value, bytes that are no UTF-8): before it is written
    // over, it is kept as it stands (keepDamaged).
    bool damaged = false;
    std::map<QString, Section> sections;  // by folded name
    std::vector<QString> order;
};

QString escape(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u'"') out += QStringLiteral("\\\"");
        else if (c.unicode() < 0x20) out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else out += c;
    }
    return out;
}

// Reads a quoted text starting after the opening quote at pos; pos ends after
// the closing quote. Returns false on a malformed text.
bool unescape(const QString& line, int& pos, QString& out) {
    out.clear();
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == u'"') return true;
        if (c != u'\\') { out += c; continue; }
        if (pos >= line.size()) return false;
        const QChar e = line[pos++];
        if (e == u'x') {
            if (pos + 2 > line.size()) return false;
            bool ok = false;
            const ushort code = line.mid(pos, 2).toUShort(&ok, 16);
            if (!ok) return false;
            out += QChar(code);
            pos += 2;
        } else {
            out += e;
        }
    }
    return false;
}

// One line of a hive into it: a section, which the values after it go into,
// or a value. False for a line that is neither.
bool parseLine(Hive& hive, Section*& current, const QString& line) {
    if (line.startsWith(u'[') && line.endsWith(u']')) {
        const QString name = line.mid(1, line.size() - 2);
        auto [it, inserted] = hive.sections.try_emplace(norm(name));
        if (inserted) { it->second.name = name; hive.order.push_back(norm(name)); }
        current = &it->second;
        return true;
    }
    if (!current || !line.startsWith(u'"')) return false;
    int pos = 1;
    QString name;
    if (!unescape(line, pos, name) || pos >= line.size() || line[pos] != u'=') return false;
    ++pos;
    RegValue value;
    if (line.mid(pos).startsWith(QLatin1String("dword:"))) {
        bool ok = false;
        const quint32 v = line.mid(pos + 6).toUInt(&ok, 16);
        if (!ok) return false;
        value = static_cast<qint32>(v);
    } else if (pos < line.size() && line[pos] == u'"') {
        ++pos;
        QString text;
        if (!unescape(line, pos, text)) return false;
        value = text;
    } else {
        return false;
    }
    const QString key = norm(name);
    if (!current->values.count(key)) current->order.push_back(key);
    current->values[key] = Entry{name, value};
    return true;
}

void loadHive(Hive& hive) {
    hive.loaded = true;
    hive.unreadable = false;
    hive.damaged = false;
    hive.sections.clear();
    hive.order.clear();
    QFile file(hive.path);
    if (!file.open(QIODevice::ReadOnly)) {
        hive.unreadable = file.exists();
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        hive.unreadable = true;
        return;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    hive.damaged = utf8.hasError();
    Section* current = nullptr;
    for (const QString& line : text.split(u'\n')) {
        const QString bare = line.endsWith(u'\r') ? line.chopped(1) : line;
        if (!parseLine(hive, current, bare) && !bare.trimmed().isEmpty()) hive.damaged = true;
    }
}

// What a damaged hive file holds is kept beside it, as it stands, before a
// save writes over it: what the loader had to leave out (the database key
// among it, perhaps) can still be taken from it by hand. One copy, of the
// file found damaged last.
using Unkept = std::optional<RegistryStore::UnkeptCopy>;

bool keepDamaged(const Hive& hive, QString& error, Unkept& unkept) {
    QFile file(hive.path);
    if (!file.exists()) return true;
    const QString copyPath = RegistryStore::damagedCopyPath(hive.path);
    const auto notKept = [&](const QString& reason) {
        unkept = RegistryStore::UnkeptCopy{hive.path, copyPath, reason};
        return false;
    };
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("the damaged file %1 cannot be read to be kept; it is not overwritten").arg(hive.path);
        return notKept(file.errorString());
    }
    const QByteArray bytes = file.readAll();
    AtomicFile copy(copyPath);
    if (file.error() == QFileDevice::NoError && copy.open() && copy.write(bytes) && copy.commit()) return true;
    error = copy.error() ? copy.errorString() : file.errorString();
    error += QStringLiteral("; the damaged file %1 is not overwritten").arg(hive.path);
    if (copy.diskFull()) noteNoSpace(copy.path());
    return notKept(copy.error() ? QString::fromLocal8Bit(std::strerror(copy.error())) : file.errorString());
}

// `unkept` says why a damaged file could not be kept, and is cleared by a
// save that goes through.
bool saveHive(Hive& hive, QString& error, Unkept& unkept) {
    if (hive.unreadable) {
        error = QStringLiteral("the file %1 exists but cannot be read; it is not overwritten").arg(hive.path);
        return false;
    }
    if (!makeOwnerOnlyPath(QFileInfo(hive.path).absolutePath())) {
        error = QStringLiteral("cannot create the folder of %1").arg(hive.path);
        return false;
    }
    if (hive.damaged && !keepDamaged(hive, error, unkept)) return false;
    QString text;
    for (const QString& sk : hive.order) {
        const Section& s = hive.sections.at(sk);
        text += u'[' + s.name + QStringLiteral("]\n");
        for (const QString& vk : s.order) {
            const Entry& e = s.values.at(vk);
            text += u'"' + escape(e.name) + QStringLiteral("\"=");
            if (const auto* n = std::get_if<qint32>(&e.value))
                text += QStringLiteral("dword:%1\n").arg(static_cast<quint32>(*n), 8, 16, QLatin1Char('0'));
            else
                text += u'"' + escape(std::get<QString>(e.value)) + QStringLiteral("\"\n");
        }
        text += u'\n';
    }
    // Whole or not at all, owner only: on a full or failing disk the old file
    // stays as it was (it holds the database key).
    AtomicFile file(hive.path);
    if (file.open() && file.write(text.toUtf8()) && file.commit()) {
        hive.damaged = false;
        unkept.reset();
        return true;
    }
    error = file.errorString();
    if (file.diskFull()) noteNoSpace(hive.path);
    return false;
}

std::map<QString, std::unique_ptr<RegistryStore>>& stores() {
    static std::map<QString, std::unique_ptr<RegistryStore>> s;
    return s;
}

}  // namespace

struct RegistryStore::Impl {
    QString appKey;
    Hive hives[2];

    Hive& hive(RegRoot root) {
        Hive& h = hives[root == RegRoot::LocalMachine ? 0 : 1];
        if (h.path.isEmpty()) {
            h.path = root == RegRoot::LocalMachine
                ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + appKey + QStringLiteral("/machine.reg")
                : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + appKey + QStringLiteral("/user.reg");
        }
        // Another program (an editor, a test) may have changed the file, or
        // the owner may have made an unreadable one readable again.
        if (!h.loaded || h.unreadable || fileStamp(h.path) != stamps[root == RegRoot::LocalMachine ? 0 : 1]) {
            loadHive(h);
            stamps[root == RegRoot::LocalMachine ? 0 : 1] = fileStamp(h.path);
            foundDamaged[root == RegRoot::LocalMachine ? 0 : 1] |= h.damaged;
            // What was held back goes with the file it would have been written over.
            deferred[root == RegRoot::LocalMachine ? 0 : 1] = false;
        }
        return h;
    }
    void stamp(RegRoot root) { stamps[root == RegRoot::LocalMachine ? 0 : 1] = fileStamp(hive(root).path); }

    static QString fileStamp(const QString& path) {
        const QFileInfo info(path);
        if (!info.exists()) return {};
        return QString::number(info.lastModified().toMSecsSinceEpoch()) + u'/' + QString::number(info.size());
    }
    QString stamps[2];
    bool foundDamaged[2] = {false, false};  // in this run
    Unkept unkept[2];
    QString lastError;

    // The open batch: its depth, and each hive as it was before the batch
    // changed it.
    int batchDepth = 0;
    std::optional<Hive> beforeBatch[2];
    // Writes under way through setValueDeferred, and the hives that hold
    // values not written yet.
    int deferring = 0;
    bool deferred[2] = {false, false};

    // Writes the hive's file; what it held back goes with it.
    bool save(RegRoot root) {
        const int i = root == RegRoot::LocalMachine ? 0 : 1;
        if (!saveHive(hives[i], lastError, unkept[i])) return false;
        stamp(root);
        deferred[i] = false;
        return true;
    }

    // Writes the changed hive (or keeps it for the batch's commit, or for a
    // later save); on a failure `before` is put back and false returned.
    bool persist(RegRoot root, Hive& h, const Hive& before) {
        const int i = root == RegRoot::LocalMachine ? 0 : 1;
        if (batchDepth > 0 || deferring > 0) {
            if (h.unreadable) {
                // Refused now, as the write would be.
                lastError = QStringLiteral("the file %1 exists but cannot be read; it is not overwritten").arg(h.path);
                h = before;
                return false;
            }
            if (batchDepth > 0) {
                if (!beforeBatch[i]) beforeBatch[i] = before;
            } else {
                deferred[i] = true;
            }
            return true;
        }
        if (!save(root)) {
            h = before;
            return false;
        }
        return true;
    }
};

RegistryStore::RegistryStore(QString appKey) : d(new Impl) { d->appKey = std::move(appKey); }

RegistryStore::~RegistryStore() { delete d; }

RegistryStore& RegistryStore::forApp(const QString& appKey) {
    auto& s = stores();
    auto it = s.find(appKey);
    if (it == s.end()) it = s.emplace(appKey, std::unique_ptr<RegistryStore>(new RegistryStore(appKey))).first;
    return *it->second;
}

void RegistryStore::resetAll() { stores().clear(); }

QString RegistryStore::hivePath(RegRoot root) const { return d->hive(root).path; }

QString RegistryStore::lastError() const { return d->lastError; }

QString RegistryStore::damagedCopyPath(const QString& hivePath) { return hivePath + QStringLiteral(".damaged"); }

std::optional<RegistryStore::UnkeptCopy> RegistryStore::unkeptCopy(RegRoot root) const {
    return d->unkept[root == RegRoot::LocalMachine ? 0 : 1];
}

QString RegistryStore::damagedCopy(RegRoot root) const {
    const Hive& h = d->hive(root);
    return d->foundDamaged[root == RegRoot::LocalMachine ? 0 : 1] ? damagedCopyPath(h.path) : QString();
}

bool RegistryStore::keyExists(RegRoot root, const QString& section) const {
    return d->hive(root).sections.count(norm(section)) > 0;
}

bool RegistryStore::createKey(RegRoot root, const QString& section) {
    Hive& h = d->hive(root);
    Hive backup = h;
    bool changed = false;
    const QStringList parts = section.split(u'\\', Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path = path.isEmpty() ? part : path + u'\\' + part;
        auto [it, inserted] = h.sections.try_emplace(norm(path));
        if (inserted) { it->second.name = path; h.order.push_back(norm(path)); changed = true; }
    }
    if (!changed) return true;
    return d->persist(root, h, backup);
}

std::optional<RegValue> RegistryStore::value(RegRoot root, const QString& section, const QString& name) const {
    const Hive& h = d->hive(root);
    auto s = h.sections.find(norm(section));
    if (s == h.sections.end()) return std::nullopt;
    auto v = s->second.values.find(norm(name));
    if (v == s->second.values.end()) return std::nullopt;
    return v->second.value;
}

bool RegistryStore::setValue(RegRoot root, const QString& section, const QString& name, const RegValue& value) {
    if (!createKey(root, section)) return false;
    Hive& h = d->hive(root);
    Hive backup = h;
    Section& s = h.sections.at(norm(section));
    const QString key = norm(name);
    auto it = s.values.find(key);
    if (it == s.values.end()) {
        s.order.push_back(key);
        s.values[key] = Entry{name, value};
    } else {
        if (it->second.value == value) return true;
        it->second.value = value;
    }
    return d->persist(root, h, backup);
}

bool RegistryStore::setValueDeferred(RegRoot root, const QString& section, const QString& name, const RegValue& value) {
    ++d->deferring;
    const bool kept = setValue(root, section, name, value);
    --d->deferring;
    return kept;
}

bool RegistryStore::flushDeferred() {
    bool ok = true;
    for (const RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
        d->hive(root);  // a file changed meanwhile is read again, and nothing is held back any more
        if (d->deferred[root == RegRoot::LocalMachine ? 0 : 1] && d->batchDepth == 0) ok = d->save(root) && ok;
    }
    return ok;
}

bool RegistryStore::hasDeferred() const { return d->deferred[0] || d->deferred[1]; }

bool RegistryStore::deleteValue(RegRoot root, const QString& section, const QString& name) {
    Hive& h = d->hive(root);
    auto s = h.sections.find(norm(section));
    if (s == h.sections.end()) return true;
    const QString key = norm(name);
    if (!s->second.values.count(key)) return true;
    Hive backup = h;
    s->second.values.erase(key);
    std::erase(s->second.order, key);
    return d->persist(root, h, backup);
}

RegistryStore::Batch::Batch(RegistryStore& store) : store_(store) { ++store_.d->batchDepth; }

RegistryStore::Batch::~Batch() {
    if (open_) {
        open_ = false;
        Impl& d = *store_.d;
        if (--d.batchDepth > 0) return;
        // Not committed: the hives go back to their state before the batch.
        for (int i = 0; i < 2; ++i) {
            if (!d.beforeBatch[i]) continue;
            d.hives[i] = std::move(*d.beforeBatch[i]);
            d.beforeBatch[i].reset();
        }
    }
}

bool RegistryStore::Batch::commit() {
    if (!open_) return true;
    open_ = false;
    Impl& d = *store_.d;
    if (--d.batchDepth > 0) return true;
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        if (!d.beforeBatch[i]) continue;
        const RegRoot root = i == 0 ? RegRoot::LocalMachine : RegRoot::CurrentUser;
        if (!ok || !d.save(root)) {
            // The file keeps what it held; so does memory.
            ok = false;
            d.hives[i] = std::move(*d.beforeBatch[i]);
        }
        d.beforeBatch[i].reset();
    }
    return ok;
}

QStringList RegistryStore::valueNames(RegRoot root, const QString& section) const {
    QStringList names;
    const Hive& h = d->hive(root);
    auto s = h.sections.find(norm(section));
    if (s == h.sections.end()) return names;
    for (const QString& k : s->second.order) names << s->second.values.at(k).name;
    return names;
}

QStringList RegistryStore::subKeys(RegRoot root, const QString& section) const {
    QStringList names;
    const Hive& h = d->hive(root);
    const QString prefix = norm(section) + u'\\';
    for (const QString& k : h.order) {
        if (!k.startsWith(prefix)) continue;
        const QString rest = h.sections.at(k).name.mid(prefix.size());
        if (!rest.contains(u'\\')) names << rest;
    }
    return names;
}

}  // namespace platform
