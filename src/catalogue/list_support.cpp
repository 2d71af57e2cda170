/*
 * Turns day numbers (whole days counted from 30 December 1899, with the time of day as the
 * fraction) into the locale's date and time texts. It also wraps the resource-text, credit and
 * money formatting that the lists use. BusyPointer shows the busy cursor for as long as an
 * instance lives.
 */
#include "catalogue/list_support.h"

#include "core/constants.h"
#include "core/conversions.h"
#include "core/date_texts.h"
#include "core/resources.h"
#include "core/settings.h"

#include <QApplication>
#include <QLocale>
#include <QTime>
#include <cmath>

namespace catalogue {

namespace {
const QDate kDayZero(1899, 12, 30);
}  // namespace

BusyPointer::BusyPointer() {
    // Only a GUI application has an override cursor; each set here is undone by the destructor's
    // restore.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setOverrideCursor(Qt::BusyCursor);
}
BusyPointer::~BusyPointer() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
}

QDate dayDate(double day) {
    if (!std::isfinite(day)) return {};
    // Truncation goes toward zero, so day -1.25 gives 29 December 1899, while 2.9999999999 rounds
    // to a full day and gives 2 January 1900.
    const double whole = std::trunc(day);
    QDate date = kDayZero.addDays(static_cast<qint64>(whole));
    // A time of day that rounds to midnight belongs to the next day.
    if (std::llround(std::fabs(day - whole) * 86400000.0) >= 86400000) date = date.addDays(day >= 0 ? 1 : -1);
    return date;
}

QString shortDate(double day) { return QLocale().toString(dayDate(day), QLocale::ShortFormat); }
QString longDate(double day) { return QLocale().toString(dayDate(day), QLocale::LongFormat); }
QString longTime(double day) {
    if (!std::isfinite(day)) return {};
    const double frac = std::fabs(day - std::trunc(day));
    // The modulo turns a fraction that rounds to a full day into midnight, matching dayDate's move
    // to the next day; negative days use the fraction's absolute value.
    const qint64 ms = std::llround(frac * 86400000.0) % 86400000;
    return datetexts::longTime(QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}
QString longDateTime(double day) { return u' ' + longDate(day) + u' ' + longTime(day); }

QString res(qint32 number, const QString& insert1, const QString& insert2, const QString& insert3) {
    return modFunctions::funLoadResString(number, insert1, insert2, insert3);
}

QString creditText(bool unlimited, double credit, qint16 mode) {
    return unlimited ? res(11000) : modGlobalFunctions::funFormatTime(credit, mode);
}

QString moneyText(float amount, const QString& symbol) {
    return modGlobalFunctions::funFormatAmount(amount, strMonetaryFormat, conConstRecord, symbol);
}

}  // namespace catalogue
