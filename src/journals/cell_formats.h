#pragma once
// How the journals show their values: durations, dates, amounts, shares and
// rates, each as the operator reads it on screen and in an export.

#include <QString>
#include <QTime>

namespace journals {

enum class CellFormat {
    Text,      // numbers in decimal, as they are
    Integer,   // a whole number
    Duration,  // hours (at least two digits, not wrapped at 24):minutes:seconds
    ShortDate, // the locale's short date
    DateTime,  // the locale's short date and long time ("General Date": no time at midnight)
    Amount,    // the "Monetary format" without the currency symbol
    Rate,      // two decimals with the locale's separator, halves to the even neighbour
};

QString formatValue(double value, CellFormat format);

QString shortDate(double day);
QString generalDate(double day);
// The locale's long time form, without a time zone (times are wall-clock times).
QString longTime(const QTime& time);
// value x 100 rounded to a whole number, halves to the even neighbour.
double share(double part, double whole);
// A whole number rounded from value, halves to the even neighbour.
double roundHalfEven(double value);

}  // namespace journals
