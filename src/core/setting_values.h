#pragma once
// Numbers in stored settings. A stored number is either a 32-bit registry
// number or a text; a text counts as a number when it reads as one with "."
// (how this program writes them) or in the user's locale (how a person may
// have typed it). Integers round halves to the even neighbour.

#include <QString>
#include <QVariant>
#include <optional>

namespace settingvalues {
// The number a text stands for, or nothing when it is no finite number.
std::optional<double> parseNumber(const QString& text);
// Nearest integer, halves to even; AppError 6 "Overflow" beyond 32 bits.
qint32 roundToInt32(double value);
// A stored value (number or text) as an integer of the setting's width:
// AppError 13 "Type mismatch" for a text that is no number, 6 "Overflow"
// for a number that does not fit.
qint32 toInt32(const QVariant& stored);
qint16 toInt16(const QVariant& stored);
}  // namespace settingvalues
