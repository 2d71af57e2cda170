/*
 * Checks how numbers, durations and amounts are turned into text and back, each under both the C
 * locale and a comma locale via LocaleScope. Stored numbers must use a point, no grouping and
 * exponent form for large or tiny values, and must read back exactly. Reading turns non-numbers
 * and values outside the calendar range into 0. Durations are given in days and formatted per
 * mode. Amounts follow a digit pattern with a currency-symbol placeholder that is added to the
 * caller's format when it is missing.
 */
#include "core/app_error.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "support/temp_env.h"
#include "support/day_units.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace modGlobalFunctions;

namespace {
// Runs a test under another default locale and restores the previous one.
struct LocaleScope {
    // saved is built from QLocale() before the body runs, so it holds the default locale in force
    // before setDefault replaces it.
    explicit LocaleScope(const QLocale& l) : saved(QLocale()) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(saved); }
    QLocale saved;
};
// German writes a comma as the decimal separator, so any output that follows the default locale
// would differ from the C-locale results.
const QLocale kCommaLocale(QLocale::German, QLocale::Germany);
}  // namespace

TEST(StoredNumbers, WriteWithAPointAndNoGroupingWhateverTheLocale) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {0.5, "0.5"}, {-0.25, "-0.25"}, {0, "0"}, {1000000, "1000000"}, {123456789012.0, "123456789012"},
        {0.0001, "0.0001"}, {1.5e-5, "1.5E-05"}, {1e20, "1E+20"}, {45292.5, "45292.5"},
    };
    // The same expected texts hold under both locales, so the written form must not depend on the
    // default locale.
    for (const QLocale& locale : {QLocale::c(), kCommaLocale}) {
        LocaleScope scope(locale);
        for (const Case& c : cases) EXPECT_EQ(funDblToStr(c.value), QLatin1String(c.text)) << c.value;
        EXPECT_EQ(funSngToStr(0.1f), QStringLiteral("0.1"));
        EXPECT_EQ(funSngToStr(1234567.0f), QStringLiteral("1234567"));
        // 1234567 stays plain while 1e7 switches to exponent form with a signed two-digit
        // exponent.
        EXPECT_EQ(funSngToStr(1.0e7f), QStringLiteral("1E+07"));
        // A point is still read as the decimal separator under the comma locale.
        EXPECT_EQ(funStrToDbl(QStringLiteral("0.5")), 0.5);
    }
}

TEST(StoredNumbers, ReadBackToTheSameValue) {
    LocaleScope scope(kCommaLocale);
    // The list includes the calendar limits -657434 and 2958465.999988426, and values with no
    // short decimal form. Each must survive a write and read unchanged.
    for (double v : {1.0 / 3, 0.1 + 0.2, 5.0 / 1440, 45292.503472222219, -657434.0, 2958465.999988426, 1e-7})
        EXPECT_EQ(funStrToDbl(funDblToStr(v)), v) << funDblToStr(v).toStdString();
    for (float v : {0.1f, 1.0f / 3, 3.4e38f, 1.2e-30f, -7.25f})
        EXPECT_EQ(funStrToSng(funSngToStr(v)), v) << funSngToStr(v).toStdString();
    // A NaN writes as a null QString, not as a number text.
    EXPECT_EQ(funDblToStr(std::numeric_limits<double>::quiet_NaN()), QString());
}

// -657435 and 3000000 fall outside the range and give 0, while -657434 and 2958465.5 are kept.
// Surrounding blanks are ignored, and nan or inf read as 0.
TEST(StoredNumbers, ReadingRejectsNonNumbersAndValuesOutsideTheCalendar) {
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"", 0}, {"abc", 0}, {"3000000", 0}, {"nan", 0}, {"inf", 0}, {"-657435", 0},
        {"-657434", -657434}, {"2958465.5", 2958465.5}, {" 2.25 ", 2.25}, {"1.5E-05", 1.5e-5},
    };
    for (const QLocale& locale : {QLocale::c(), kCommaLocale}) {
        LocaleScope scope(locale);
        for (const Case& c : cases) EXPECT_EQ(funStrToDbl(QLatin1String(c.text)), c.value) << c.text;
        EXPECT_EQ(funStrToSng(QStringLiteral("x")), 0.0f);
        // 1e40 exceeds the float maximum of about 3.4e38, so the single reader gives 0.
        EXPECT_EQ(funStrToSng(QStringLiteral("1e40")), 0.0f);  // beyond a single
    }
    // A text typed the locale's way still reads as the operator meant it.
    LocaleScope scope(kCommaLocale);
    // The locale's own comma is accepted as a decimal separator as well.
    EXPECT_EQ(funStrToDbl(QStringLiteral("1,5")), 1.5);
}

TEST(Durations, TimeToHoursUsesWholeHoursMinutesAndSeconds) {
    // kSecond is one second in days. 3600 + 1800 + 36 = 5436 s, and 5436 / 3600 = 1.51 h.
    const double d = (3600 + 30 * 60 + 36) * kSecond;  // 1 h 30 min 36 s
    EXPECT_FLOAT_EQ(funTimeToHours(d), 1.51f);
    // The sign is dropped.
    EXPECT_FLOAT_EQ(funTimeToHours(-d), 1.51f);
    // The argument is in days: 1.5 days gives 36 hours.
    EXPECT_FLOAT_EQ(funTimeToHours(1.5), 36.0f);
    // A fraction of a second short of two hours is two hours, not one.
    EXPECT_FLOAT_EQ(funTimeToHours(2.0 / 24 - 0.2 * kSecond), 2.0f);
}

TEST(Durations, EveryFormatMode) {
    TempEnv env;
    const double h2m5s7 = (2 * 3600 + 5 * 60 + 7) * kSecond;
    struct Case { double day; qint16 mode; const char* text; };
    const Case cases[] = {
        {h2m5s7, 1, "2h 5min"}, {h2m5s7, 2, "2h 5min 7sec"}, {h2m5s7, 3, "2h 5min 7sec"},
        {h2m5s7, 4, "125"}, {h2m5s7, 5, "2h 5min 7sec"}, {h2m5s7, 0, "02:05:07"}, {h2m5s7, 9, "02:05:07"},
        {2.0 / 24, 3, "2h"}, {2.0 / 24, 5, "2h"}, {2.0 / 24, 2, "2h 0min 0sec"},
        {(7200 + 7) * kSecond, 3, "2h 0min 7sec"}, {(7200 + 7) * kSecond, 5, "2h 7sec"},
        {307 * kSecond, 5, " 5min 7sec"}, {307 * kSecond, 1, "0h 5min"},
        {0, 5, ""}, {0, 0, "00:00:00"}, {1.5, 0, "36:00:00"}, {125.0 / 24, 0, "125:00:00"},
        {-1.5, 0, "36:00:00"}, {-(9 * 3600 + 61) * kSecond, 0, "09:01:01"}, {10.0 / 24, 0, "10:00:00"},
        {(10000 * 3600 + 59 * 60 + 9) * kSecond, 0, "10000:59:09"},
        {1e14, 0, "2400000000000000:00:00"},  // the longest hours the duration allows
        {-0.0625, 1, "-1h 30min"}, {-0.0625, 4, "-90"}, {-307 * kSecond, 5, " -5min 7sec"},
        {2.0 / 24 - 0.2 * kSecond, 0, "02:00:00"},
    };
    // Mode 4 gives total minutes (2 h 5 min is 125). Mode 0 and the unlisted mode 9 give hh:mm:ss
    // with hours unbounded. Mode 5 leaves out zero parts and starts with a blank when there are no
    // hours.
    for (const Case& c : cases) EXPECT_EQ(funFormatTime(c.day, c.mode), QString::fromUtf8(c.text)) << c.day << " mode " << c.mode;
}

TEST(Durations, AnOverflowingDurationIsRaised) {
    TempEnv env;
    // A value far beyond the largest allowed duration throws AppError and writes a log line naming
    // the function.
    EXPECT_THROW(funFormatTime(1e300), AppError);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modGlobalFunctions.funFormatTimeError: #6")));
    // For the same value, hours conversion returns 0 instead of throwing.
    EXPECT_EQ(funTimeToHours(1e300), 0.0f);
}

TEST(Amounts, DefaultFormatWithAndWithoutSymbol) {
    const clsConstRecord constants;
    const QString defaultFormat = QStringLiteral("# ### ##0.#0 </currSymbol>");
    struct Case { float amount; const char* symbol; const char* text; };
    const Case cases[] = {
        {1234.5f, "฿", "1 234.50 ฿"}, {5, "฿", "5.00 ฿"}, {1234.5f, "", "1 234.50"}, {5, "", "5.00"},
        {0, "", "0.00"}, {12345678, "", "12 345 678.00"}, {1234567.5f, "", "1 234 567.50"},
        {-1234.5f, "", "-1 234.50"}, {-0.001f, "", "0.00"}, {0.995f, "", "1.00"}, {2.675f, "", "2.68"},
    };
    for (const Case& c : cases) {
        QString format = defaultFormat;
        // Rounding is to two places: 0.995 gives 1.00 and 2.675f gives 2.68. -0.001 rounds to 0.00
        // with no minus sign.
        EXPECT_EQ(funFormatAmount(c.amount, format, constants, QString::fromUtf8(c.symbol)), QString::fromUtf8(c.text)) << c.amount;
        // When the placeholder is already present, the format passed by reference is left
        // unchanged.
        EXPECT_EQ(format, defaultFormat);
    }
}

TEST(Amounts, PatternElements) {
    const clsConstRecord constants;
    struct Case { float amount; const char* format; const char* text; };
    const Case cases[] = {
        {1.5f, "0.0#", "1.5"}, {1.25f, "0.0#", "1.25"}, {1, "0.0#", "1.0"}, {5, "0 \"USD 0#.\"", "5 USD 0#."},
        {7, "000", "007"}, {0.5f, "#.00", ".50"}, {-0.5f, "#.00", "-.50"}, {3.5f, "0", "4"},
    };
    for (const Case& c : cases) {
        QString format = QString::fromUtf8(c.format);
        // "0.0#" makes the second decimal optional. Quoted text is copied literally. "000" pads
        // with zeros. "#.00" drops the leading zero. 3.5 under "0" rounds up to 4.
        EXPECT_EQ(funFormatAmount(c.amount, format, constants, QString()), QString::fromUtf8(c.text)) << c.format;
    }
}

TEST(Amounts, PlaceholderHandling) {
    const clsConstRecord constants;
    // A format without the placeholder gets it, after a blank, in the caller's variable.
    QString format = QStringLiteral("0.00");
    EXPECT_EQ(funFormatAmount(5, format, constants, QStringLiteral("฿")), QStringLiteral("5.00 ฿"));
    // The caller's format variable now holds the added placeholder, so later calls reuse it.
    EXPECT_EQ(format, QStringLiteral("0.00 </currSymbol>"));
    // The symbol is written as it stands, whatever characters it holds.
    EXPECT_EQ(funFormatAmount(5, format, constants, QStringLiteral("0\"#.")), QStringLiteral("5.00 0\"#."));
    // Without a symbol the placeholder never shows, wherever it stands.
    QString front = QStringLiteral("</currSymbol> # ##0.00");
    EXPECT_EQ(funFormatAmount(1234.5f, front, constants, QString()), QStringLiteral("1 234.50"));
    // With a symbol, the placeholder at the front is replaced and its following blank is kept.
    EXPECT_EQ(funFormatAmount(1234.5f, front, constants, QStringLiteral("$")), QStringLiteral("$ 1 234.50"));
}

TEST(Amounts, UseTheLocaleDecimalSeparator) {
    LocaleScope scope(kCommaLocale);
    const clsConstRecord constants;
    QString format = QStringLiteral("# ### ##0.#0 </currSymbol>");
    // Only the decimal separator follows the locale; group separators stay blanks from the
    // pattern.
    EXPECT_EQ(funFormatAmount(1234.5f, format, constants, QString()), QStringLiteral("1 234,50"));
    EXPECT_EQ(funGetDecimalSeparator(), QStringLiteral(","));
    EXPECT_EQ(funGetCurrencySymbol(), QStringLiteral("€"));
}
