// Amounts as the options pages and the goods editor show them for editing.
#include "options/options_model.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(LocaleNumber, AmountsShowAsPlainDecimalsThatReadBack) {
    const struct {
        float value;
        const char* shown;
    } cases[] = {{10, "10"}, {0, "0"}, {1.5f, "1.5"}, {0.75f, "0.75"}, {0.1f, "0.1"}, {1234.5f, "1234.5"},
                 {100000, "100000"}, {-20, "-20"}, {0.0005f, "0.0005"}};
    for (const auto& c : cases) EXPECT_EQ(optionsmodel::localeNumberText(c.value), QLatin1String(c.shown)) << c.shown;
    // Beyond the amounts of a café the exponent form still reads back.
    double back = 0;
    ASSERT_TRUE(optionsmodel::readLocaleNumber(optionsmodel::localeNumberText(3e20f), &back));
    EXPECT_FLOAT_EQ(float(back), 3e20f);

    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(optionsmodel::localeNumberText(12.25f), QStringLiteral("12,25"));
    QLocale::setDefault(QLocale::c());
}

// Amounts typed with the locale's own marks: its group separator is never
// taken for a decimal mark, and what the locale cannot read is refused.
TEST(LocaleNumber, TypedAmountsReadWithTheLocalesDecimalMarkAndGroupSeparator) {
    const char* const texts[] = {"5.000", "5,000", "5,5", "1 234", "1.234,5"};
    const struct {
        QLocale locale;
        const char* read[5];  // per text: the number, or "-" when refused
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), {"5", "5000", "-", "-", "-"}},
        {QLocale(QLocale::Thai, QLocale::Thailand), {"5", "5000", "-", "-", "-"}},
        {QLocale(QLocale::German, QLocale::Germany), {"5000", "5", "5.5", "-", "1234.5"}},
        {QLocale(QLocale::Indonesian, QLocale::Indonesia), {"5000", "5", "5.5", "-", "1234.5"}},
        {QLocale(QLocale::French, QLocale::France), {"-", "5", "5.5", "1234", "-"}},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        for (int i = 0; i < 5; ++i) {
            double value = 0;
            const bool read = optionsmodel::readLocaleNumber(QString::fromLatin1(texts[i]), &value);
            const std::string got = read ? QString::number(value).toStdString() : "-";
            EXPECT_EQ(got, c.read[i]) << c.locale.name().toStdString() << " \"" << texts[i] << '"';
        }
    }
    QLocale::setDefault(QLocale::c());
}
