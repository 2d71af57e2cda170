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
