/*
 * Builds bindings that tie a registry value to a global, and moves values both ways. load reads
 * each binding from the hive its root names, converts the stored form by its kind and writes it
 * through the target pointer, then runs its after-load step. save turns each saved global back
 * into text with storedText and hands it to the setter of its hive. The kind a builder sets
 * decides which pointer the target variant holds, and every std::get below relies on that pairing.
 */
#include "core/setting_binding.h"

#include "core/conversions.h"
#include "core/helpers.h"
#include "core/scrambler.h"
#include "core/setting_values.h"

#include <cmath>

namespace settingstore {

namespace {
Binding make(const QString& section, const QString& name, qint32 code, Kind kind, Target target, QVariant byDefault) {
    Binding b;
    b.section = section;
    b.name = name;
    b.code = code;
    b.kind = kind;
    b.target = target;
    // The default is captured by copy and returned as the stored form whenever the value is read;
    // withDefault can later replace it with one computed at read time.
    b.defaultValue = [byDefault] { return byDefault; };
    return b;
}

QVariant read(const QString& appKey, const Binding& b) {
    // A binding made by step() has no default function, so an empty text stands in.
    const QVariant byDefault = b.defaultValue ? b.defaultValue() : QVariant(QString());
    return b.root == Root::Machine
        ? modINIFileFunctions::GetRegSettings(appKey, b.section, b.name, byDefault, b.code)
        : modINIFileFunctions::GetRegUserSettings(appKey, b.section, b.name, byDefault, b.code);
}

void assign(const QString& appKey, const Binding& b, const QVariant& stored) {
    using namespace modGlobalFunctions;
    switch (b.kind) {
    case Kind::Step: break;
    // The integer conversions throw AppError 6 or 13. The exception leaves assign and ends load,
    // so the bindings after this one keep their former values.
    case Kind::Int16: *std::get<qint16*>(b.target) = settingvalues::toInt16(stored); break;
    case Kind::Int32: *std::get<qint32*>(b.target) = settingvalues::toInt32(stored); break;
    // Only a value that rounds to 1 sets the flag: "1.4" gives true, "2" gives false.
    case Kind::Flag: *std::get<bool*>(b.target) = settingvalues::toInt32(stored) == 1; break;
    case Kind::Text: *std::get<QString*>(b.target) = stored.toString(); break;
    case Kind::Single: *std::get<float*>(b.target) = funStrToSng(stored.toString()); break;
    case Kind::Day: *std::get<double*>(b.target) = funStrToDbl(stored.toString()); break;
    case Kind::List: *std::get<QStringList*>(b.target) = funSplitString(stored.toString(), b.delimiter); break;
    // The registry name used as key must be the same one that storedText scrambled with, or the
    // password comes back as different bytes.
    case Kind::Password:
        *std::get<QString*>(b.target) = scrambler::unscramblePassword(stored.toString(), appKey);
        break;
    // Stored minutes become a fraction of a day: 90 / 1440 = 0.0625.
    case Kind::Minutes: *std::get<double*>(b.target) = settingvalues::toInt16(stored) / 1440.0; break;
    }
}

// Whole minutes of a duration (whole hours × 60 + the minutes of the hour),
// the seconds dropped.
qint64 wholeMinutes(double day) { return std::llround(std::fabs(day) * 86400.0) / 60; }
}  // namespace

Binding intValue(const QString& section, const QString& name, qint32 code, qint16& global, qint32 byDefault) {
    return make(section, name, code, Kind::Int16, &global, byDefault);
}
Binding intValue(const QString& section, const QString& name, qint32 code, qint32& global, qint32 byDefault) {
    return make(section, name, code, Kind::Int32, &global, byDefault);
}
Binding flagValue(const QString& section, const QString& name, bool& global, qint32 byDefault) {
    return make(section, name, modINIFileFunctions::REG_DWORD, Kind::Flag, &global, byDefault);
}
Binding textValue(const QString& section, const QString& name, QString& global, const QString& byDefault) {
    return make(section, name, modINIFileFunctions::REG_SZ, Kind::Text, &global, byDefault);
}
Binding singleValue(const QString& section, const QString& name, float& global, float byDefault) {
    // Single and day defaults are kept as text, so a default and a stored value go through the
    // same text conversion.
    return make(section, name, modINIFileFunctions::REG_SZ, Kind::Single, &global,
                modGlobalFunctions::funSngToStr(byDefault));
}
Binding dayValue(const QString& section, const QString& name, double& global, double byDefault) {
    return make(section, name, modINIFileFunctions::REG_SZ, Kind::Day, &global,
                modGlobalFunctions::funDblToStr(byDefault));
}
Binding listValue(const QString& section, const QString& name, QStringList& global, const QString& delimiter,
                  const QString& byDefault) {
    Binding b = make(section, name, modINIFileFunctions::REG_SZ, Kind::List, &global, byDefault);
    b.delimiter = delimiter;
    return b;
}
Binding passwordValue(const QString& section, const QString& name, QString& global) {
    return make(section, name, modINIFileFunctions::REG_SZ, Kind::Password, &global, QString());
}
Binding minutesValue(const QString& section, const QString& name, double& global, qint16 byDefaultMinutes) {
    // The default minutes stay a number and pass through toInt16 and the division by 1440 like a
    // stored value.
    return make(section, name, modINIFileFunctions::REG_SZ, Kind::Minutes, &global, byDefaultMinutes);
}
Binding step(std::function<void()> action) {
    Binding b;
    b.afterLoad = std::move(action);
    b.saved = false;
    return b;
}

QString storedText(const QString& appKey, const Binding& b) {
    using namespace modGlobalFunctions;
    switch (b.kind) {
    case Kind::Step: return {};
    case Kind::Int16: return QString::number(*std::get<qint16*>(b.target));
    case Kind::Int32: return QString::number(*std::get<qint32*>(b.target));
    case Kind::Flag: return *std::get<bool*>(b.target) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Text: return *std::get<QString*>(b.target);
    case Kind::Single: return funSngToStr(*std::get<float*>(b.target));
    case Kind::Day: return funDblToStr(*std::get<double*>(b.target));
    case Kind::List: return funJoinArray(*std::get<QStringList*>(b.target), b.delimiter);
    case Kind::Password: return scrambler::scramblePassword(*std::get<QString*>(b.target), appKey);
    // wholeMinutes drops the sign and the seconds: 0.0625 day is 5400 seconds, so "90" is stored;
    // 119 seconds give "1".
    case Kind::Minutes: return QString::number(wholeMinutes(*std::get<double*>(b.target)));
    }
    // Reached only for a Kind value outside the enumerators.
    return {};
}

void load(const QString& appKey, const std::vector<Binding>& bindings) {
    for (const Binding& b : bindings) {
        // The step runs after the value is assigned, so it sees this global and every global
        // loaded before it.
        if (b.kind != Kind::Step) assign(appKey, b, read(appKey, b));
        if (b.afterLoad) b.afterLoad();
    }
}

void save(const QString& appKey, const std::vector<Binding>& bindings) {
    for (const Binding& b : bindings) {
        if (!b.saved || b.kind == Kind::Step) continue;
        // A write that cannot be stored raises from the setter (error 4646) and stops the loop, so
        // the bindings after it are not written.
        const QString text = storedText(appKey, b);
        if (b.root == Root::Machine)
            modINIFileFunctions::SetRegSettings(appKey, b.section, b.name, text, b.code);
        else
            modINIFileFunctions::SetRegUserSettings(appKey, b.section, b.name, text, b.code);
    }
}

}  // namespace settingstore
