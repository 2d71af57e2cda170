// The locale's "Long Time" and "General Date" texts: hours, minutes and
// seconds as the locale writes them, never a time-zone name.
#include "core/date_texts.h"

#include <gtest/gtest.h>

namespace {
// Sets the default locale for one test and puts the previous one back.
struct DefaultLocale {
    explicit DefaultLocale(const QLocale& l) { QLocale::setDefault(l); }
    ~DefaultLocale() { QLocale::setDefault(saved); }
    QLocale saved;
};
}  // namespace

TEST(LongTime, HoursMinutesAndSecondsWithoutTheTimeZone) {
    struct Case {
        const char* locale;
        QString expected;
    };
    const Case cases[] = {
        {"C", QStringLiteral("19:06:21")},
        {"en_US", QStringLiteral("7:06:21 PM")},
        {"th_TH", QStringLiteral("19 นาฬิกา 06 นาที 21 วินาที")},
        {"es_ES", QStringLiteral("19:06:21")},        // the zone in brackets
        {"sq_AL", QStringLiteral("7:06:21 E PASDITES")},  // a comma before the zone
        {"zh_CN", QStringLiteral("19:06:21")},        // the zone in front
        {"fr_CA", QStringLiteral("19 h 06 min 21 s")},  // quoted words stay
        {"bg_BG", QStringLiteral("19:06:21 ч.")},
    };
    for (const Case& c : cases) {
        const QLocale locale{QString::fromLatin1(c.locale)};
        DefaultLocale with(locale);
        EXPECT_EQ(datetexts::longTime(QTime(19, 6, 21)), c.expected) << c.locale;
        EXPECT_EQ(locale.toString(QTime(19, 6, 21), datetexts::longTimeFormat(locale)), c.expected) << c.locale;
    }
}

TEST(GeneralDate, TheShortDateThenTheLongTimeUnlessItIsMidnight) {
    DefaultLocale with(QLocale(QStringLiteral("en_US")));
    const QDate day(2026, 12, 12);
    const QString date = QLocale().toString(day, QLocale::ShortFormat);
    EXPECT_EQ(datetexts::generalDate(QDateTime(day, QTime(19, 6, 21))), date + QStringLiteral(" 7:06:21 PM"));
    EXPECT_EQ(datetexts::generalDate(QDateTime(day, QTime(0, 0))), date);
    // The zero instant (an account never created at a date) shows no 1899 date.
    EXPECT_EQ(datetexts::generalDate(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), QStringLiteral("12:00:00 AM"));
}

// A long run of texts makes each day's date once: the text still follows the
// day and the locale from one call to the next.
TEST(GeneralDate, FollowsTheDayAndTheLocaleFromOneTextToTheNext) {
    const QDate a(2026, 12, 12), b(2026, 12, 13);
    for (const char* name : {"en_US", "de_DE", "en_US"}) {
        const QLocale locale{QString::fromLatin1(name)};
        DefaultLocale with(locale);
        for (const QDate& day : {a, b, a}) {
            const QString date = locale.toString(day, QLocale::ShortFormat);
            EXPECT_EQ(datetexts::generalDate(day, QTime(0, 0)), date) << name;
            EXPECT_EQ(datetexts::generalDate(QDateTime(day, QTime(19, 6, 21))),
                      date + u' ' + locale.toString(QTime(19, 6, 21), datetexts::longTimeFormat(locale)))
                << name;
        }
    }
}
