// The program's own string table and the reading of texts with their markers.

#include "core/app_error.h"
#include "core/resources.h"
#include "resources/string_table.h"
#include "support/temp_env.h"

#include <QHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// Numbers the program's table may hold: 0, 1 and 10000 to 11030 without
// 10009, 10046 to 10100, 10102 and 10104; after them, the program's own
// additions 11031 to 11049, 11100 to 11119 (names a screen reader says),
// 11120 (a workstation told to close), 11121 (the workstation a question
// on its session names), 11125 to 11129 (a command given to a workstation
// coming back on a new connection: carried, refused, to one or to many; a
// sale carried), 11130 and 11131 (a sale handed to a session: the
// deletion's question, a workstation that never named its computer), 11140
// (a print button's tip without a printer), 11150 (the question before
// deleting an operator, naming him), 11190 to 11199 (the status bar's
// notices of a command carried for a workstation coming back).
bool numberMayExist(qint32 n) {
    if (n == 0 || n == 1) return true;
    if (n < 10000 || (n > 11049 && n < 11100) || (n > 11121 && n < 11125) ||
        (n > 11131 && n < 11140) || (n > 11140 && n < 11150) || (n > 11150 && n < 11190) || n > 11199)
        return false;
    return n != 10009 && !(n >= 10046 && n <= 10100) && n != 10102 && n != 10104;
}
}  // namespace

TEST(StringTable, EveryNumberAppearsOnceAndOnlyWhereTheTableHasRoom) {
    QHash<qint32, int> seen;
    for (int i = 0; i < resources::stringTableSize(); ++i) {
        const StringEntry& e = resources::stringTable()[i];
        EXPECT_EQ(++seen[e.number], 1) << "text " << e.number << " is defined more than once";
        EXPECT_TRUE(numberMayExist(e.number)) << "text " << e.number << " is outside the table's numbers";
    }
}

// The product is named as the program's title names it; no text carries
// the name of another product.
TEST(StringTable, TextsThatNameTheProductUseTheProgramTitle) {
    TempEnv env;
    const QString title = modFunctions::funLoadResString(10000);
    for (int i = 0; i < resources::stringTableSize(); ++i) {
        const StringEntry& e = resources::stringTable()[i];
        EXPECT_FALSE(QString::fromUtf8(e.text).contains(QLatin1String("Zemlo"), Qt::CaseInsensitive)) << e.number;
    }
    for (const qint32 n : {10277, 10689, 10691, 10972})
        EXPECT_TRUE(modFunctions::funLoadResString(n).contains(title)) << n;
}

// A text that carries a count reads right for one as for many: the table has
// one text a number, so no noun in the plural may follow the count ("1
// times").
TEST(StringTable, CountsReadRightForOneAsForMany) {
    TempEnv env;
    for (const qint32 number : {11041, 11043, 11046})
        for (const char* count : {"1", "1001"}) {
            const QString text = modFunctions::funLoadResString(number, QString::fromLatin1(count),
                                                                QStringLiteral("127.0.0.9"));
            const QRegularExpression pluralAfterCount(QStringLiteral("\\b%1 \\w+s\\b").arg(QLatin1String(count)));
            EXPECT_FALSE(text.contains(pluralAfterCount)) << number << ": " << text.toStdString();
        }
}

// The program's own texts, shown in Thai windows, boxes and pages among Thai
// texts, are written in Thai as those are (the deletion's box, 11044, is
// another's): the history window's only English box and the start's database
// boxes were English. The options' refusal of a large file (11040) shows in
// the English options dialog beside its English refusal of a value (10648):
// English as they are. Their markers stay, each once.
TEST(StringTable, TheProgramsOwnTextsAreInTheLanguageOfTheWindowsTheyShowIn) {
    TempEnv env;
    const QRegularExpression thai(QStringLiteral("[\\x{0E01}-\\x{0E5B}]"));
    for (qint32 number = 11031; number <= 11049; ++number) {
        if (number == 11044) continue;
        const QString text = modFunctions::funLoadResString(number, QStringLiteral("<1>"), QStringLiteral("<2>"),
                                                            QStringLiteral("<3>"));
        EXPECT_EQ(text.contains(thai), number != 11040) << number << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("</res"))) << number;
        EXPECT_LE(text.count(QStringLiteral("<1>")), 1) << number;
        EXPECT_TRUE(text.contains(QStringLiteral("<1>"))) << number;
    }
}

TEST(StringTable, RegistryNameIsElevenLettersAndDigits) {
    const QString name = resources::registryName();
    EXPECT_EQ(name, QStringLiteral("RorizArurSv"));
    EXPECT_EQ(name.size(), 11);
    for (QChar c : name) EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << name.toStdString();
}

TEST(LoadResString, ReplacesMarkersInOrder) {
    TempEnv env;
    struct Case {
        const char* what;
        qint32 number;
        QString insert1, insert2;
        QString expected;
    };
    const Case cases[] = {
        {"two inserts and a line break", 10820, "100", "2h",
         QStringLiteral("จ่ายครบ 100\r\nได้เวลาเพิ่ม 2h  เรียบร้อย")},
        {"an empty insert disappears", 10815, "", "",
         QStringLiteral("คุณต้องการให้-หมายเลขสมาชิก-นี้อยู่ในสถานะ ห้ามใช้งาน ?")},
        {"insert 1 may carry insert 2's marker", 10820, "</resInsert2>!", "B",
         QStringLiteral("จ่ายครบ B!\r\nได้เวลาเพิ่ม B  เรียบร้อย")},
        {"a line-break marker inside an insert stays", 10815, "a</resNewLine>b", "",
         QStringLiteral("คุณต้องการให้-หมายเลขสมาชิก-นี้อยู่ในสถานะ ห้ามใช้งาน a</resNewLine>b?")},
        {"a text without markers", 10000, "x", "y", QStringLiteral("RorizArur -Derava & Dovera")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modFunctions::funLoadResString(c.number, c.insert1, c.insert2), c.expected) << c.what;
}

TEST(LoadResString, UnknownNumbersRaise4646AndAreLogged) {
    TempEnv env;
    for (qint32 number : {10009, 10046, 10100, 10102, 10104, 11099, 2, -1}) {
        try {
            modFunctions::funLoadResString(number);
            ADD_FAILURE() << number << " gave a text";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number, 4646) << number;
            EXPECT_EQ(e.source, QStringLiteral("modFunctions.funLoadResStringError")) << number;
        }
    }
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctions.funLoadResStringError: #326")));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}
