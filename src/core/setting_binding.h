#pragma once
// A setting bound to its global: where it is stored (root, section, value
// name, type code), its default, and how the stored form converts to the
// global's type and back. The settings, the constants and the user settings
// are lists of bindings in their order of loading; loading and saving walk
// the list. Derived values hang on a binding as a step run after it loads,
// and a binding without a value is a step of its own in that order.

#include "core/registry_settings.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <variant>
#include <vector>

namespace settingstore {

enum class Root { Machine, User };

enum class Kind {
    Step,      // no value: only the after-load step runs
    Int16,     // decimal text (code 1) or number (code 4)
    Int32,
    Flag,      // true when the stored number is 1; written as 1 or 0
    Text,
    Single,    // single-precision text with "."
    Day,       // day-number text
    List,      // texts joined with a delimiter
    Password,  // scrambled with the registry name, held plain
    Minutes,   // a duration held as a day number, stored as whole minutes
};

using Target = std::variant<std::monostate, qint16*, qint32*, bool*, QString*, float*, double*, QStringList*>;

struct Binding {
    Root root = Root::Machine;
    QString section;
    QString name;
    qint32 code = modINIFileFunctions::REG_SZ;
    Kind kind = Kind::Step;
    Target target;
    QString delimiter;                       // Kind::List
    std::function<QVariant()> defaultValue;  // stored form; computed when the value is read
    std::function<void()> afterLoad;
    bool saved = true;

    Binding& then(std::function<void()> step) { afterLoad = std::move(step); return *this; }
    Binding& notSaved() { saved = false; return *this; }
    Binding& inUserRoot() { root = Root::User; return *this; }
    Binding& withDefault(std::function<QVariant()> computed) { defaultValue = std::move(computed); return *this; }
};

// Builders; `code` is REG_SZ (1) or REG_DWORD (4).
Binding intValue(const QString& section, const QString& name, qint32 code, qint16& global, qint32 byDefault);
Binding intValue(const QString& section, const QString& name, qint32 code, qint32& global, qint32 byDefault);
Binding flagValue(const QString& section, const QString& name, bool& global, qint32 byDefault);
Binding textValue(const QString& section, const QString& name, QString& global, const QString& byDefault = {});
Binding singleValue(const QString& section, const QString& name, float& global, float byDefault);
Binding dayValue(const QString& section, const QString& name, double& global, double byDefault);
Binding listValue(const QString& section, const QString& name, QStringList& global, const QString& delimiter,
                  const QString& byDefault = {});
Binding passwordValue(const QString& section, const QString& name, QString& global);
Binding minutesValue(const QString& section, const QString& name, double& global, qint16 byDefaultMinutes);
Binding step(std::function<void()> action);

// Reads every binding in order into its global, running the steps; the
// first value that does not convert ends the load with an AppError.
void load(const QString& appKey, const std::vector<Binding>& bindings);
// Writes every saved binding from its global.
void save(const QString& appKey, const std::vector<Binding>& bindings);
// The global's value in its stored form (the text handed to the store).
QString storedText(const QString& appKey, const Binding& binding);

}  // namespace settingstore
