/*
 * Turns stored setting values into integers. A numeric variant is taken as it is, while a text is
 * parsed first with "." and then in the user's locale. The resulting double is rounded and
 * range-checked for 32 or 16 bits, raising AppError 13 for a non-number and 6 for overflow.
 */
#include "core/setting_values.h"

#include "core/app_error.h"

#include <QLocale>
#include <cmath>

namespace settingvalues {

std::optional<double> parseNumber(const QString& text) {
    bool ok = false;
    double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok) value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

qint32 roundToInt32(double value) {
    // Under the default mode, 2.5 rounds to 2 and 3.5 to 4.
    const double rounded = std::nearbyint(value);  // the default rounding mode: halves to even
    // The negated test also rejects NaN, which a Double variant can carry past parseNumber.
    if (!(rounded <= 2147483647.0 && rounded >= -2147483648.0)) throw AppError(6, QStringLiteral("Overflow"));
    return static_cast<qint32>(rounded);
}

namespace {
double numberOf(const QVariant& stored) {
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Double:
    case QMetaType::Float:
        return stored.toDouble();
    default:
        break;
    }
    if (const auto number = parseNumber(stored.toString())) return *number;
    throw AppError(13, QStringLiteral("Type mismatch: \"%1\" is not a number").arg(stored.toString()));
}
}  // namespace

qint32 toInt32(const QVariant& stored) { return roundToInt32(numberOf(stored)); }

qint16 toInt16(const QVariant& stored) {
    const qint32 value = toInt32(stored);
    // The 32-bit rounding comes first: 32767.5 rounds to 32768 and overflows here.
    if (value > 32767 || value < -32768) throw AppError(6, QStringLiteral("Overflow"));
    return static_cast<qint16>(value);
}

}  // namespace settingvalues
