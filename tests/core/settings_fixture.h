#pragma once
// A temporary environment for the settings tests: both hives empty, the
// constants record at its defaults, the locale fixed, and direct access to
// the stored values as they stand in the hives.

#include "core/constants.h"
#include "core/resources.h"
#include "platform/registry_store.h"
#include "support/temp_env.h"

#include <QLocale>
#include <ostream>

// The settings' section of the program's general values.
inline const QString kGeneral = QStringLiteral("General");

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

struct SettingsEnv : TempEnv {
    explicit SettingsEnv(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates)) {
        conConstRecord = clsConstRecord{};
        QLocale::setDefault(locale);
    }
    ~SettingsEnv() {
        conConstRecord = clsConstRecord{};
        QLocale::setDefault(QLocale::system());
    }

    static QString key() { return resources::registryName(); }
    static platform::RegistryStore& store() { return platform::RegistryStore::forApp(key()); }

    static void put(const QString& section, const QString& name, const platform::RegValue& value,
                    platform::RegRoot root = platform::RegRoot::LocalMachine) {
        if (!store().setValue(root, section, name, value)) throw std::runtime_error("hive not writable");
    }
    // The stored value as text ("dword:N" for a number), "<absent>" when there is none.
    static QString stored(const QString& section, const QString& name,
                          platform::RegRoot root = platform::RegRoot::LocalMachine) {
        const auto v = store().value(root, section, name);
        if (!v) return QStringLiteral("<absent>");
        if (const auto* n = std::get_if<qint32>(&*v)) return QStringLiteral("dword:%1").arg(*n);
        return std::get<QString>(*v);
    }
};
