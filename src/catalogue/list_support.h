#pragma once
// What the list procedures share: the busy pointer, the texts of dates and
// credits, and the resource texts they read.

#include <QDate>
#include <QString>

namespace catalogue {

// The arrow-and-hourglass pointer while it lives.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// The date of a day number.
QDate dayDate(double day);
// The "Short Date", "Long Date" and "Long Time" texts of a day number.
QString shortDate(double day);
QString longDate(double day);
QString longTime(double day);
// A blank, the long date, a blank and the long time.
QString longDateTime(double day);

QString res(qint32 number, const QString& insert1 = {}, const QString& insert2 = {}, const QString& insert3 = {});
// A credit as the lists show it: "unlimited" or the time in the given mode.
QString creditText(bool unlimited, double credit, qint16 mode = 0);
// The money text of an amount with the monetary format and the given symbol.
QString moneyText(float amount, const QString& symbol);

}  // namespace catalogue
