#include "core/conversions.h"

#include "core/app_error.h"
#include "core/constants.h"
#include "core/resources.h"

#include <QLocale>
#include <QVector>
#include <cmath>

namespace {

// A finite number as its significant decimal digits: value = 0.digits x 10^point,
// that is, `point` digits stand before the decimal point.
struct Decimal {
    bool negative = false;
    QString digits;  // no leading or trailing zeros; empty for zero
    int point = 0;
};

// Parses the output of QString::number(v, 'e', ...), "d.ddde+XX".
Decimal fromExponentText(const QString& text) {
    Decimal d;
    QString s = text;
    if (s.startsWith(u'-')) { d.negative = true; s.remove(0, 1); }
    const int e = s.indexOf(u'e');
    QString mantissa = s.left(e);
    mantissa.remove(u'.');
    const int exponent = s.mid(e + 1).toInt();
    int lead = 0;
    while (lead < mantissa.size() && mantissa[lead] == u'0') ++lead;
    mantissa.remove(0, lead);
    while (mantissa.endsWith(u'0')) mantissa.chop(1);
    d.digits = mantissa;
    d.point = mantissa.isEmpty() ? 0 : exponent + 1 - lead;
    if (mantissa.isEmpty()) d.negative = false;
    return d;
}

// The shortest digits that read back to the same double.
Decimal shortestOf(double v) { return fromExponentText(QString::number(v, 'e', QLocale::FloatingPointShortest)); }

// The shortest digits that read back to the same single.
Decimal shortestOf(float v) {
    for (int precision = 0; precision < 9; ++precision) {
        const QString text = QString::number(static_cast<double>(v), 'e', precision);
        if (QLocale::c().toFloat(text) == v) return fromExponentText(text);
    }
    return fromExponentText(QString::number(static_cast<double>(v), 'e', 8));
}

// Fixed notation while the leading digit's exponent lies in [-4, fixedLimit),
// else the exponent form "1.5E-05" (at least two exponent digits).
QString storedText(const Decimal& d, int fixedLimit) {
    if (d.digits.isEmpty()) return QStringLiteral("0");
    const QString sign = d.negative ? QStringLiteral("-") : QString();
    const int exponent = d.point - 1;
    if (exponent < -4 || exponent >= fixedLimit) {
        QString mantissa = d.digits.left(1);
        if (d.digits.size() > 1) mantissa += u'.' + d.digits.mid(1);
        return sign + mantissa + u'E' + (exponent < 0 ? u'-' : u'+') +
               QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    }
    if (d.point <= 0) return sign + QStringLiteral("0.") + QString(-d.point, u'0') + d.digits;
    if (d.point >= d.digits.size()) return sign + d.digits + QString(d.point - d.digits.size(), u'0');
    return sign + d.digits.left(d.point) + u'.' + d.digits.mid(d.point);
}

// Rounds half away from zero to `places` fraction digits.
Decimal rounded(Decimal d, int places) {
    const int keep = d.point + places;  // digits that stay
    if (keep >= d.digits.size()) return d;
    if (keep < 0) return {};
    const bool up = d.digits[keep] >= u'5';
    d.digits.truncate(keep);
    if (up) {
        int i = d.digits.size() - 1;
        while (i >= 0 && d.digits[i] == u'9') d.digits[i--] = u'0';
        if (i >= 0) {
            d.digits[i] = QChar(d.digits[i].unicode() + 1);
        } else {
            d.digits.prepend(u'1');
            ++d.point;
        }
    }
    while (d.digits.endsWith(u'0')) d.digits.chop(1);
    if (d.digits.isEmpty()) return {};
    return d;
}

// The stored text readers: "." is the decimal separator whatever the locale.
// A text that is not in that form (typed under a locale that writes "1,5")
// is read with the locale's rules, after its "." became the locale's
// separator, as the stored form was always read.
bool parseNumber(const QString& text, double& value) {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    value = c.toDouble(text.trimmed(), &ok);
    if (ok) return true;
    const QLocale locale;
    QString localised = text.trimmed();
    localised.replace(u'.', locale.decimalPoint());
    value = locale.toDouble(localised, &ok);
    return ok;
}

struct Duration {
    bool negative = false;
    qint64 hours = 0;
    int minutes = 0;
    int seconds = 0;
};

// Hours, minutes and seconds all come from one count of whole seconds, so a
// duration a fraction of a second short of an hour is that hour, not one hour
// less with the minutes and seconds rounded up to zero.
Duration durationOf(double day) {
    const double seconds = std::fabs(day) * 86400.0;
    if (!std::isfinite(seconds) || seconds > 9.0e18) throw AppError(6, QStringLiteral("Overflow"));
    const qint64 total = std::llround(seconds);
    return {day < 0 && total > 0, total / 3600, static_cast<int>(total / 60 % 60), static_cast<int>(total % 60)};
}

// "Hh:Nn:Ss", the whole hours with at least two digits. Written digit by
// digit: every tile's remaining time goes through here twice a second.
QString clockText(const Duration& d) {
    QChar text[24];
    int at = 24;
    for (int v : {d.seconds, d.minutes}) {
        text[--at] = QChar(u'0' + v % 10);
        text[--at] = QChar(u'0' + v / 10);
        text[--at] = u':';
    }
    qint64 h = d.hours;
    do {
        text[--at] = QChar(u'0' + static_cast<int>(h % 10));
        h /= 10;
    } while (h > 0);
    if (d.hours < 10) text[--at] = u'0';
    return QString(text + at, 24 - at);
}

// --- number patterns of the money format ---

enum class Place { Zero, Hash, Point, Literal };
struct PatternToken {
    Place kind;
    QString text;  // for literals
};

// "0" a digit or zero, "#" a digit or nothing, the first "." the decimal
// point, text in double quotes and every other character literal.
void tokenize(const QString& pattern, QVector<PatternToken>& tokens, bool& pointSeen) {
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'"') {
            const qsizetype end = pattern.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            tokens.append({Place::Literal, pattern.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == u'0') {
            tokens.append({Place::Zero, {}});
        } else if (c == u'#') {
            tokens.append({Place::Hash, {}});
        } else if (c == u'.' && !pointSeen) {
            pointSeen = true;
            tokens.append({Place::Point, {}});
        } else {
            tokens.append({Place::Literal, QString(c)});
        }
    }
}

bool isDigitPlace(const PatternToken& t) { return t.kind == Place::Zero || t.kind == Place::Hash; }

QString applyPattern(const Decimal& value, const QVector<PatternToken>& tokens) {
    qsizetype pointAt = tokens.size();
    for (qsizetype i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == Place::Point) { pointAt = i; break; }
    int intPlaces = 0, fracPlaces = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i)
        if (isDigitPlace(tokens[i])) ++(i < pointAt ? intPlaces : fracPlaces);

    const Decimal d = rounded(value, fracPlaces);
    const QString intDigits = d.point > 0 ? (d.digits.left(d.point) + QString(std::max<qsizetype>(0, d.point - d.digits.size()), u'0')) : QString();
    QString fracDigits = d.point < 0 ? QString(-d.point, u'0') + d.digits : d.digits.mid(d.point);
    fracDigits = fracDigits.leftJustified(fracPlaces, u'0', true);

    // Fraction places after the last "0" place drop their trailing zeros.
    int lastZero = -1;
    for (qsizetype i = pointAt, j = 0; i < tokens.size(); ++i) {
        if (!isDigitPlace(tokens[i])) continue;
        if (tokens[i].kind == Place::Zero) lastZero = static_cast<int>(j);
        ++j;
    }
    int fracShown = fracPlaces;
    while (fracShown > lastZero + 1 && fracDigits[fracShown - 1] == u'0') --fracShown;

    QString out;
    qsizetype numberStart = -1;
    auto writeNumber = [&](const QString& s) {
        if (s.isEmpty()) return;
        if (numberStart < 0) numberStart = out.size();
        out += s;
    };
    const qsizetype surplus = intDigits.size() - intPlaces;  // digits beyond the places
    int intPlace = 0, fracPlace = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const PatternToken& t = tokens[i];
        if (t.kind == Place::Literal) {
            out += t.text;
        } else if (t.kind == Place::Point) {
            if (intPlaces == 0) writeNumber(intDigits);
            writeNumber(QLocale().decimalPoint());
        } else if (i < pointAt) {
            const qsizetype index = surplus + intPlace;
            if (intPlace == 0 && surplus > 0)
                writeNumber(intDigits.left(surplus + 1));
            else if (index >= 0)
                writeNumber(QString(intDigits[index]));
            else if (t.kind == Place::Zero)
                writeNumber(QStringLiteral("0"));
            ++intPlace;
        } else {
            if (fracPlace < fracShown) writeNumber(QString(fracDigits[fracPlace]));
            ++fracPlace;
        }
    }
    if (intPlaces == 0 && pointAt == tokens.size()) writeNumber(intDigits.isEmpty() ? QStringLiteral("0") : intDigits);
    if (d.negative && !d.digits.isEmpty()) out.insert(numberStart < 0 ? 0 : numberStart, u'-');
    return out;
}

}  // namespace

namespace modGlobalFunctions {

QString funDblToStr(double value) {
    if (!std::isfinite(value)) return {};
    return storedText(shortestOf(value), 15);
}

double funStrToDbl(const QString& text) {
    double v = 0;
    // The calendar's day numbers: year 100 to the last instant of year 9999.
    if (!parseNumber(text, v) || !(v >= -657434.0 && v < 2958466.0)) return 0;
    return v;
}

QString funSngToStr(float value) {
    if (!std::isfinite(value)) return {};
    return storedText(shortestOf(value), 7);
}

float funStrToSng(const QString& text) {
    double v = 0;
    if (!parseNumber(text, v)) return 0.0f;
    const float f = static_cast<float>(v);
    return std::isfinite(f) ? f : 0.0f;
}

float funTimeToHours(double day) {
    const double seconds = std::fabs(day) * 86400.0;
    if (!std::isfinite(seconds) || seconds > 9.0e18) return 0.0f;
    const Duration d = durationOf(day);
    return static_cast<float>(d.hours + d.minutes / 60.0 + d.seconds / 3600.0);
}

QString funFormatTime(double day, qint16 mode) {
    return guardRaise(QStringLiteral("modGlobalFunctions.funFormatTimeError"), [&] {
        const Duration d = durationOf(day);
        if (mode < 1 || mode > 5)
            return clockText(d);
        if (mode == 4) {
            const qint64 minutes = d.hours * 60 + d.minutes;
            return QString::number(d.negative ? -minutes : minutes);
        }
        const QString h = modFunctions::funLoadResString(10001);
        const QString min = modFunctions::funLoadResString(10002);
        const QString sec = modFunctions::funLoadResString(10003);
        QString text;
        switch (mode) {
        case 1:
            text = QString::number(d.hours) + h + u' ' + QString::number(d.minutes) + min;
            break;
        case 2:
            text = QString::number(d.hours) + h + u' ' + QString::number(d.minutes) + min + u' ' +
                   QString::number(d.seconds) + sec;
            break;
        case 3:
            text = QString::number(d.hours) + h;
            if (d.minutes || d.seconds) text += u' ' + QString::number(d.minutes) + min;
            if (d.seconds) text += u' ' + QString::number(d.seconds) + sec;
            break;
        case 5:  // a text without hours begins with the blank
            if (d.hours) text = QString::number(d.hours) + h;
            if (d.minutes) text += u' ' + QString::number(d.minutes) + min;
            if (d.seconds) text += u' ' + QString::number(d.seconds) + sec;
            break;
        }
        // A negative duration is its absolute value with a minus sign before
        // the first number.
        if (d.negative) {
            qsizetype at = 0;
            while (at < text.size() && text[at] == u' ') ++at;
            text.insert(at, u'-');
        }
        return text;
    });
}

QString funGetDecimalSeparator() { return QLocale().decimalPoint(); }
QString funGetCurrencySymbol() { return QLocale().currencySymbol(); }

namespace {
QString formatAmount(const Decimal& amount, QString& strFormat, const clsConstRecord& constants, const QString& symbol) {
    const QString& placeholder = constants.genCurrencySymb;
    QVector<PatternToken> tokens;
    bool pointSeen = false;
    if (placeholder.isEmpty()) {
        tokenize(strFormat.trimmed(), tokens, pointSeen);
    } else if (!symbol.isEmpty()) {
        if (!strFormat.contains(placeholder)) strFormat += u' ' + placeholder;
        // The symbol is literal text whatever characters it holds.
        const QStringList parts = strFormat.split(placeholder);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) tokens.append({Place::Literal, symbol});
            tokenize(parts[i], tokens, pointSeen);
        }
    } else {
        QString pattern = strFormat;
        pattern.remove(placeholder);
        tokenize(pattern.trimmed(), tokens, pointSeen);
    }
    QString text = applyPattern(amount, tokens).trimmed();
    while (text.contains(QStringLiteral("  "))) text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text;
}
}  // namespace

QString funFormatAmount(float amount, QString& strFormat, const clsConstRecord& constants, const QString& symbol) {
    if (!std::isfinite(amount)) return {};
    return formatAmount(shortestOf(amount), strFormat, constants, symbol);
}

QString funFormatAmountPrecise(double amount, QString& strFormat, const clsConstRecord& constants, const QString& symbol) {
    if (!std::isfinite(amount)) return {};
    return formatAmount(shortestOf(amount), strFormat, constants, symbol);
}

}  // namespace modGlobalFunctions
