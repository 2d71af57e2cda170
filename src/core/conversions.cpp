#include "core/conversions.h"

#include "core/app_error.h"
#include "core/constants.h"

#include <QLocale>
#include <cmath>

namespace modGlobalFunctions {

QString funDblToStr(double value) {
    return QString::number(value, 'g', 15);
}

double funStrToDbl(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || v < -657434.0 || v >= 2958466.0) return 0;
    return v;
}

QString funSngToStr(float value) { return QString::number(value, 'g', 7); }

float funStrToSng(const QString& text) {
    bool ok = false;
    const float v = QLocale::c().toFloat(text.trimmed(), &ok);
    return ok ? v : 0.0f;
}

float funTimeToHours(double day) {
    const double a = std::fabs(day);
    const double hours = std::floor(static_cast<float>(a * 24));
    const qint64 secs = std::llround((a - std::floor(a)) * 86400.0) % 86400;
    return static_cast<float>(hours + ((secs / 60) % 60) / 60.0 + (secs % 60) / 3600.0);
}

QString funFormatTime(double day, qint16 mode) {
    return guardRaise(QStringLiteral("modGlobalFunctions.funFormatTimeError"), [&] {
        const double a = std::fabs(day);
        const qint64 hours = static_cast<qint64>(std::floor(static_cast<float>(a * 24)));
        const qint64 secs = std::llround((a - std::floor(a)) * 86400.0) % 86400;
        const qint64 m = (secs / 60) % 60, s = secs % 60;
        Q_UNUSED(mode);
        return QStringLiteral("%1:%2:%3").arg(hours, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    });
}

QString funGetDecimalSeparator() { return QLocale().decimalPoint(); }
QString funGetCurrencySymbol() { return QLocale().currencySymbol(); }

QString funFormatAmount(float amount, QString& strFormat, const clsConstRecord& constants, const QString& symbol) {
    Q_UNUSED(strFormat);
    Q_UNUSED(constants);
    const QString text = QString::number(amount, 'f', 2);
    return symbol.isEmpty() ? text : text + u' ' + symbol;
}

}  // namespace modGlobalFunctions
