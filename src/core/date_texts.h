#pragma once
// The locale's date and time texts by the names the windows give them.
// "Long Time" is hours, minutes and seconds in the locale's long form, without
// the time zone the long form carries: day numbers are local wall-clock times
// and a zone name beside them would only mislead. "General Date" is the short
// date, then the long time unless the instant is midnight; on day zero of the
// day numbers (30 December 1899, "no date") the long time alone.

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace datetexts {
// The locale's long time format with its time-zone field and what only framed
// that field (brackets, a separator at either end) taken out.
QString longTimeFormat(const QLocale& locale = QLocale());
QString longTime(const QTime& time);
QString generalDate(const QDateTime& local);
QString generalDate(const QDate& date, const QTime& time);
}  // namespace datetexts
