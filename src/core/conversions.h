#pragma once
// Numbers, day numbers, durations and amounts to and from text. Stored and
// transmitted numbers always use "." as decimal separator; texts shown to the
// operator (amounts) use the locale's.

#include <QString>

struct clsConstRecord;

namespace modGlobalFunctions {
// The shortest text that reads back to the same value ("0.5", "1.5E-05"),
// never with group separators; an empty text for NaN and infinities.
QString funDblToStr(double value);
// 0 for non-numbers, the empty text and values outside the calendar's day
// numbers (year 100 to year 9999).
double funStrToDbl(const QString& text);
QString funSngToStr(float value);
float funStrToSng(const QString& text);  // 0 for non-numbers
float funTimeToHours(double day);
// Modes 1 to 5 as the callers name them; any other mode gives HH:mm:ss with
// the hours not wrapped at 24.
QString funFormatTime(double day, qint16 mode = 0);
QString funGetDecimalSeparator();
QString funGetCurrencySymbol();
// strFormat is the caller's variable: the placeholder may be appended to it.
QString funFormatAmount(float amount, QString& strFormat, const clsConstRecord& constants, const QString& symbol);
// The same for an amount held in double precision (a sum of many amounts,
// which single precision would round to the nearest few units).
QString funFormatAmountPrecise(double amount, QString& strFormat, const clsConstRecord& constants, const QString& symbol);
}  // namespace modGlobalFunctions
