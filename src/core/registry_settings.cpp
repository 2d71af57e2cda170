#include "core/registry_settings.h"

#include "core/app_error.h"
#include "core/logger.h"
#include "core/setting_values.h"
#include "platform/registry_store.h"

#include <QCoreApplication>
#include <QTimer>
#include <set>
#include <utility>

using platform::RegRoot;
using platform::RegistryStore;

namespace {
// The failure text names the value written; a password (stored scrambled,
// which any holder of the registry name can undo) is not put into the log.
QString shownValue(const QString& name, const QString& value) {
    return name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ? QStringLiteral("********")
                                                                            : modGlobalFunctions::funLogText(value);
}

QString failureText(const QString& procedure, const QString& section, const QString& name, const QString& value) {
    return procedure + QStringLiteral(": Headding: ") + section + QStringLiteral(" - Key: ") + name +
           QStringLiteral(" - Value: ") + shownValue(name, value);
}

// Unlike the registry calls this store stands in for, a write that does not
// reach the disk is reported: the caller must not believe a setting saved
// that is not.
[[noreturn]] void notWritten(const RegistryStore& store, RegRoot root) {
    throw AppError(1021, QStringLiteral("The settings file %1 could not be written (%2)")
                             .arg(store.hivePath(root), store.lastError()));
}

void setValue(RegRoot root, const QString& procedure, const QString& appKey, const QString& section,
              const QString& name, const QString& value, qint32 typeCode) {
    guardRaise(failureText(procedure, section, name, value), [&] {
        platform::RegValue stored;
        if (typeCode == modINIFileFunctions::REG_SZ) {
            stored = value;
        } else {
            // A text that is no number stores 0.
            const auto number = settingvalues::parseNumber(value);
            stored = number ? settingvalues::roundToInt32(*number) : qint32(0);
        }
        RegistryStore& store = RegistryStore::forApp(appKey);
        if (!store.setValue(root, section, name, stored)) notWritten(store, root);
    });
}

QVariant getValue(RegRoot root, const QString& procedure, const QString& appKey, const QString& section,
                  const QString& name, const QVariant& defaultValue, qint32 typeCode) {
    return guardRaise(procedure, [&]() -> QVariant {
        const auto v = RegistryStore::forApp(appKey).value(root, section, name);
        if (!v) return defaultValue;
        if (typeCode == modINIFileFunctions::REG_SZ) {
            // An empty text cannot be told from an absent one.
            if (const auto* text = std::get_if<QString>(&*v)) return text->isEmpty() ? defaultValue : QVariant(*text);
            return QVariant(QString::number(std::get<qint32>(*v)));
        }
        if (const auto* n = std::get_if<qint32>(&*v)) return QVariant(*n);
        return defaultValue;
    });
}
}  // namespace

namespace modINIFileFunctions {
void SetRegSettings(const QString& appKey, const QString& section, const QString& name, const QString& value,
                    qint32 typeCode, qint32) {
    setValue(RegRoot::LocalMachine, QStringLiteral("modINIFileFunctions.SetRegSettingsError"), appKey, section, name,
             value, typeCode);
}
void SetRegUserSettings(const QString& appKey, const QString& section, const QString& name, const QString& value,
                        qint32 typeCode, qint32) {
    setValue(RegRoot::CurrentUser, QStringLiteral("modINIFileFunctions.SetRegUserSettingsError"), appKey, section,
             name, value, typeCode);
}
QVariant GetRegSettings(const QString& appKey, const QString& section, const QString& name,
                        const QVariant& defaultValue, qint32 typeCode) {
    return getValue(RegRoot::LocalMachine, QStringLiteral("modINIFileFunctions.GetRegSettingsError"), appKey, section,
                    name, defaultValue, typeCode);
}
QVariant GetRegUserSettings(const QString& appKey, const QString& section, const QString& name,
                            const QVariant& defaultValue, qint32 typeCode) {
    return getValue(RegRoot::CurrentUser, QStringLiteral("modINIFileFunctions.GetRegUserSettingsError"), appKey,
                    section, name, defaultValue, typeCode);
}
}  // namespace modINIFileFunctions

namespace regsettings {
namespace {
// The stores holding values back, by application key.
std::set<QString>& holding() {
    static std::set<QString> keys;
    return keys;
}

QTimer& soonTimer();

// A save that failed (a full disk) is tried again every kSoonMs until it
// goes through: a crash must not lose more than that. The first failure of
// a run is logged, and the last save (`final`, the shutdown's) whatever
// came before it: what it cannot write is lost; the full disk's box is the
// store's own note.
void writeHeldBack(bool final = false) {
    static bool failing = false;
    const std::set<QString> keys = std::exchange(holding(), {});
    bool failed = false;
    for (const QString& appKey : keys) {
        RegistryStore& store = RegistryStore::forApp(appKey);
        guardLog(QStringLiteral("regsettings.flushError"), [&] {
            if (store.flushDeferred()) return;
            failed = true;
            if (!failing || final) notWritten(store, RegRoot::LocalMachine);
        });
        if (store.hasDeferred()) holding().insert(appKey);
    }
    failing = failed;
    if (!holding().empty() && QCoreApplication::instance()) soonTimer().start();
}

QTimer& soonTimer() {
    static QTimer* timer = [] {
        auto* t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        t->setInterval(kSoonMs);
        QObject::connect(t, &QTimer::timeout, [] { writeHeldBack(); });
        return t;
    }();
    return *timer;
}
}  // namespace

void setSoon(const QString& appKey, const QString& section, const QString& name, const QString& value) {
    // Without an event loop there is no later: written at once.
    if (!QCoreApplication::instance()) return modINIFileFunctions::SetRegSettings(appKey, section, name, value);
    guardRaise(failureText(QStringLiteral("modINIFileFunctions.SetRegSettingsError"), section, name, value), [&] {
        RegistryStore& store = RegistryStore::forApp(appKey);
        if (!store.setValueDeferred(RegRoot::LocalMachine, section, name, value))
            notWritten(store, RegRoot::LocalMachine);
        if (!store.hasDeferred()) return;  // unchanged
        holding().insert(appKey);
        if (!soonTimer().isActive()) soonTimer().start();
    });
}

namespace {
std::function<void()>& beforeFlush() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void flush() {
    if (beforeFlush()) beforeFlush()();
    if (holding().empty()) return;
    if (QCoreApplication::instance()) soonTimer().stop();
    writeHeldBack(true);
}

void setBeforeFlush(std::function<void()> hook) { beforeFlush() = std::move(hook); }
}  // namespace regsettings
