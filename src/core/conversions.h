#pragma once
// Numbers, day numbers, durations and amounts to and from text. Stored and
// transmitted numbers always use "." as decimal separator.

#include <QString>

struct clsConstRecord;

namespace modGlobalFunctions {
QString funDblToStr(double value);
double funStrToDbl(const QString& text);   // 0 for non-numbers and out-of-calendar values
QString funSngToStr(float value);
float funStrToSng(const QString& text);
float funTimeToHours(double day);
QString funFormatTime(double day, qint16 mode = 0);
QString funGetDecimalSeparator();
QString funGetCurrencySymbol();
// strFormat is the caller's variable: the placeholder may be appended to it.
QString funFormatAmount(float amount, QString& strFormat, const clsConstRecord& constants, const QString& symbol);
}  // namespace modGlobalFunctions
