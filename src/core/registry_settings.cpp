#include "core/registry_settings.h"

#include "core/app_error.h"
#include "platform/registry_store.h"

#include <QLocale>
#include <cmath>

using platform::RegRoot;
using platform::RegistryStore;

namespace {
void setValue(RegRoot root, const QString& procedure, const QString& appKey, const QString& section,
              const QString& name, const QString& value, qint32 typeCode) {
    guardRaise(procedure + QStringLiteral(": Headding: ") + section + QStringLiteral(" - Key: ") + name +
                   QStringLiteral(" - Value: ") + value,
               [&] {
                   platform::RegValue stored;
                   if (typeCode == modINIFileFunctions::REG_SZ) {
                       stored = value;
                   } else {
                       bool ok = false;
                       const double number = value.trimmed().toDouble(&ok);
                       qint32 integer = 0;
                       if (ok) {
                           const double rounded = std::nearbyint(number);  // halves to even
                           if (rounded > 2147483647.0 || rounded < -2147483648.0)
                               throw AppError(6, QStringLiteral("Overflow"));
                           integer = static_cast<qint32>(rounded);
                       }
                       stored = integer;
                   }
                   if (!RegistryStore::forApp(appKey).setValue(root, section, name, stored))
                       throw AppError(1021, QStringLiteral("The settings file %1 could not be written")
                                                .arg(RegistryStore::forApp(appKey).hivePath(root)));
               });
}

QVariant getValue(RegRoot root, const QString& procedure, const QString& appKey, const QString& section,
                  const QString& name, const QVariant& defaultValue, qint32 typeCode) {
    return guardRaise(procedure, [&]() -> QVariant {
        const auto v = RegistryStore::forApp(appKey).value(root, section, name);
        if (!v) return defaultValue;
        if (typeCode == modINIFileFunctions::REG_SZ) {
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
