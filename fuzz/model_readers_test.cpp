// The model's own readers against the documented reading of what a
// workstation sends: a fault here would make the model agree with a wrong
// server, or accuse a right one.
#include "model_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace fuzzlink::readers {
namespace {

// What a reader gives for a text: a value, or none when the message is
// malformed.
template <typename F>
std::optional<double> read(F f, const char* text) {
    // The reader's value widens to double so that int16, int32 and day share one case type; a
    // Malformed throw becomes none, standing for the server's stop on that message.
    try {
        return static_cast<double>(f(QString::fromUtf8(text)));
    } catch (const Malformed&) {
        return std::nullopt;
    }
}

// Each text goes through three readers: "2147483648" is still numeric although neither width holds
// it, while "1e400" reads as an infinity, so it is not numeric and is out of range for both.
TEST(ModelReaders, WholeNumbers) {
    const std::optional<double> none;
    struct Case {
        const char* text;
        std::optional<double> as16, as32;
        bool number;
    } cases[] = {
        {"12", 12, 12, true},
        {" -7 ", -7, -7, true},
        {"+3", 3, 3, true},
        {"2.5", 2, 2, true},  // half to even
        {"3.5", 4, 4, true},
        {"-2.5", -2, -2, true},
        {"1e2", 100, 100, true},
        {"12,345", 12345, 12345, true},
        {"32767", 32767, 32767, true},
        {"32768", none, 32768, true},
        {"-32768", -32768, -32768, true},
        {"2147483648", none, none, true},
        {"", none, none, false},
        {"abc", none, none, false},
        {"12abc", none, none, false},
        {"1,5", none, none, false},
        {"1,0000", none, none, false},
        {",100", none, none, false},
        {"inf", none, none, false},
        {"1e400", none, none, false},
    };
    // "1,5" and "1,0000" fail because a group needs exactly three digits after its comma, and
    // ",100" fails because a group needs one to three digits before it.
    for (const Case& c : cases) {
        EXPECT_EQ(read(int16, c.text), c.as16) << c.text;
        EXPECT_EQ(read(int32, c.text), c.as32) << c.text;
        EXPECT_EQ(numeric(QString::fromUtf8(c.text)), c.number) << c.text;
    }
}

// The calendar's upper bound is exclusive, so 2958466 is malformed and -657434 is kept; "1.#INF"
// is neither a number nor an infinity word, so it reads as 0, and "1e-400" underflows to 0.
TEST(ModelReaders, DayNumbersOutsideTheCalendarAreMalformedAndNoNumberIsZero) {
    const std::optional<double> none;
    struct Case {
        const char* text;
        std::optional<double> day;
    } cases[] = {
        {"0.5", 0.5},       {"45001.52", 45001.52}, {"", 0},          {"abc", 0},        {"1.#INF", 0},
        {"2958465.9", 2958465.9}, {"2958466", none}, {"3000000", none}, {"-657434", -657434}, {"-657435", none},
        {"1e400", none},    {"-1e400", none},       {"inf", none},    {"-Infinity", none}, {"NaN", none},
        {"1e-400", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(read(day, c.text), c.day) << c.text;
}

// The buffer holds two whole messages and the start of a third. "short" is under 20 bytes, so it
// is all tag and its payload is empty.
TEST(ModelReaders, FramesAndFields) {
    const QByteArray end = "%$&######MessageEnd#";
    const QString sep = QStringLiteral("%$&####PayloadToken#");
    QByteArray buffer = "%$&######AppVersion#1009300" + end + "short" + end + "%$&#####Session";
    QByteArray tag, payload;
    ASSERT_TRUE(takeMessage(buffer, tag, payload));
    EXPECT_EQ(tag, "%$&######AppVersion#");
    EXPECT_EQ(payload, "1009300");
    ASSERT_TRUE(takeMessage(buffer, tag, payload));
    EXPECT_EQ(tag, "short");
    EXPECT_EQ(payload, "");
    // With no end tag left, the buffer is left as it is, so the next bytes can complete the
    // message.
    EXPECT_FALSE(takeMessage(buffer, tag, payload));
    EXPECT_EQ(buffer, "%$&#####Session");  // waits for the rest

    EXPECT_EQ(fields(QString()), QStringList());
    // The empty field between two separators is kept; the trailing separator adds none.
    EXPECT_EQ(fields("a" + sep + sep + "b" + sep), (QStringList{"a", "", "b"}));

    EXPECT_EQ(resumeFields(QString()), QStringList());
    EXPECT_EQ(resumeFields(QStringLiteral("1#1#5##x#")), (QStringList{"1", "1", "5", "", "x"}));
    // Thirteen fields are written, but cutting stops after field 10.
    const QStringList many = resumeFields(QStringLiteral("0#1#2#3#4#5#6#7#8#9#10#11#12"));
    EXPECT_EQ(many.size(), 11);
    // A field longer than any a workstation writes is cut so that it reads
    // as nothing: a number padded past the width is no number.
    const QStringList cut = resumeFields(QStringLiteral("1#0#") + QString(70, u'7'));
    // Seventy digits become the first 64 and "…", 65 characters in all.
    EXPECT_EQ(cut.at(2).size(), 65);
    EXPECT_FALSE(numeric(cut.at(2)));
}

// A 16-character name such as WorkstationState gets no "#" padding.
TEST(ModelReaders, TagsAreTheNameRightAlignedInTwentyBytes) {
    EXPECT_EQ(tag("RemainingTime"), "%$&###RemainingTime#");
    EXPECT_EQ(tag("WorkstationState"), "%$&WorkstationState#");
    EXPECT_EQ(tag("UserID"), "%$&##########UserID#");
    EXPECT_EQ(tag("SessionClose").size(), 20);
}

// Windows-874: ASCII as it is, the Thai block from 0xA1, the signs from
// 0x80, and "?" for a byte it leaves undefined.
TEST(ModelReaders, TextIsReadInTheWorkstationsCodePage) {
    EXPECT_EQ(text("sim-01 #%"), QStringLiteral("sim-01 #%"));
    EXPECT_EQ(text("\xa1\xd2\xc3"), QStringLiteral("การ"));
    EXPECT_EQ(text("\xda\xdf\xf0\xfb"), QString::fromUtf16(u"\u0e3a\u0e3f\u0e50\u0e5b"));
    EXPECT_EQ(text("\x80\x85\x91\x92\x93\x94\x95\x96\x97\xa0"),
              QString::fromUtf16(u"\u20ac\u2026\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u00a0"));
    // 0x81, 0x8F, 0x98 and 0x9F are zero entries in the table, and 0xDB to 0xDE and 0xFC to 0xFF
    // fall outside both Thai runs, so each byte reads as "?".
    EXPECT_EQ(text("a\x81\x8f\x98\x9f\xdb\xde\xfc\xff" "b"), QStringLiteral("a????????b"));
    // A NUL byte stays a NUL character; the view needs its explicit length of 3.
    EXPECT_EQ(text(QByteArrayView("a\0b", 3)), QString::fromUtf16(u"a\0b", 3));
}

// The limit counts characters, not bytes: sixty Thai letters keep fifty.
TEST(ModelReaders, NamesKeepTheirFirstFiftyCharacters) {
    EXPECT_EQ(name(QStringLiteral("sim-01")), QStringLiteral("sim-01"));
    const QString thai(60, QChar(0x0E01));
    EXPECT_EQ(name(thai), QString(50, QChar(0x0E01)));
    EXPECT_EQ(name(QString(50, u'x') + QStringLiteral("-01")), QString(50, u'x'));
}

TEST(ModelReaders, AmountsDue) {
    const std::optional<float> none;
    struct Case {
        const char* text;
        std::optional<float> amount;
    } cases[] = {
        {"6.50", 6.5f},     {"6,50", 6.5f},      {" 7.5 ", 7.5f},  {"0", 0.0f},          {"-0", 0.0f},
        {"1e3", 1000.0f},   {"10000000", 1e7f},  {".5", 0.5f},     {"1,000.50", none},   {"1.000,50", none},
        {"1,000", 1.0f},    {"-1", none},        {"3e38", none},   {"10000000.5", none}, {"inf", none},
        {"nan", none},      {"", none},          {"abc", none},    {"1 000", none},      {"0x10", none},
    };
    for (const Case& c : cases) EXPECT_EQ(amount(QString::fromUtf8(c.text)), c.amount) << c.text;
    // A zero result is returned as a plain 0.0, so "-0" carries no sign bit.
    EXPECT_FALSE(std::signbit(*amount(QStringLiteral("-0"))));
}

TEST(ModelReaders, AdapterAddresses) {
    for (const char* good : {"001122AABBCC", "001122aaBBcc", "00:11:22:aa:BB:cc", "00-11-22-AA-BB-CC"})
        EXPECT_EQ(adapterAddress(QString::fromUtf8(good)), QStringLiteral("001122AABBCC")) << good;
    // " 001122334455" is 13 characters because it is not trimmed, and "00:11-22…" fails because
    // the separator is fixed by the third character.
    for (const char* bad : {"", "0011223344", "00112233445566", "00:11-22:33:44:55", "00:11:22:33:44:5G",
                            " 001122334455", "0011.2233.4455"})
        EXPECT_TRUE(adapterAddress(QString::fromUtf8(bad)).isEmpty()) << bad;
}

}  // namespace
}  // namespace fuzzlink::readers
