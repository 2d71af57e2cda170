#include "journals/cell_formats.h"

#include "core/clock.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/date_texts.h"
#include "core/settings.h"

#include <QLocale>
#include <cfenv>
#include <cmath>

namespace journals {

double roundHalfEven(double value) {
    // nearbyint follows the rounding mode, which is to-nearest-even unless changed.
    if (std::fegetround() != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    return std::nearbyint(value);
}

namespace {
// Quotients of day numbers carry a little binary noise (25 h / 8 h is not
// exactly 3.125 in day numbers): cleaned to a millionth before the rounding,
// so that an exact half in hours is a half here too.
double cleaned(double value) { return std::round(value * 1e6) / 1e6; }
}  // namespace

double share(double part, double whole) { return roundHalfEven(cleaned(part / whole * 100.0)); }

QString longTime(const QTime& time) { return datetexts::longTime(time); }

QString shortDate(double day) { return QLocale().toString(dayNumberParts(day).date, QLocale::ShortFormat); }

QString generalDate(double day) {
    const DayNumberParts parts = dayNumberParts(day);
    return datetexts::generalDate(parts.date, parts.time);
}

QString formatValue(double value, CellFormat format) {
    switch (format) {
    case CellFormat::Integer: return QString::number(static_cast<qint64>(roundHalfEven(value)));
    case CellFormat::Duration: return modGlobalFunctions::funFormatTime(value);
    case CellFormat::ShortDate: return shortDate(value);
    case CellFormat::DateTime: return generalDate(value);
    case CellFormat::Amount: {
        QString pattern = strMonetaryFormat;
        return modGlobalFunctions::funFormatAmountPrecise(value, pattern, conConstRecord, QString());
    }
    case CellFormat::Rate: {
        const qint64 hundredths = static_cast<qint64>(roundHalfEven(cleaned(value * 100.0)));
        const qint64 whole = std::llabs(hundredths) / 100, cents = std::llabs(hundredths) % 100;
        return (hundredths < 0 ? QStringLiteral("-") : QString()) + QString::number(whole) + QLocale().decimalPoint() +
               QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
    }
    case CellFormat::Text: break;
    }
    return modGlobalFunctions::funDblToStr(value);
}

}  // namespace journals
