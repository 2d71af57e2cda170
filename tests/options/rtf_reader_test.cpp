// The rich-text reader of the message previews.
#include "core/app_error.h"
#include "options/rtf_reader.h"
#include "support/temp_home.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

namespace {
// Finds the first occurrence of text and returns the format of its first character.
// QTextCursor::charFormat gives the format of the character before the position, so the cursor is
// placed one past the match start. A missing text is reported with the text itself, and a format
// is still returned.
QTextCharFormat formatAt(QTextDocument& doc, const QString& text) {
    const QTextCursor found = doc.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor c(&doc);
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}
}  // namespace

TEST(RtfReader, FormattingParagraphsAndCharacters) {
    QTextDocument doc;
    rtf::load("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Courier New;}}"
              "{\\colortbl ;\\red255\\green0\\blue0;}"
              "{\\*\\generator Something 5.1;}\\pard\\qc\\f0\\fs40 Welcome\\par"
              "\\pard\\b bold\\b0  \\i italic\\i0  \\ul under\\ulnone  \\cf1 red\\cf0  \\f1 mono\\f0\\par "
              "caf\\'e9 \\u3585?x\\tab y\\line z \\{braces\\}}",
              doc);
    // Each \par and each \line show here as "\n". The "?" after the Unicode escape is its one
    // fallback character and is skipped, so "x" follows directly.
    EXPECT_EQ(doc.toPlainText().toStdU16String(),
              (QStringLiteral("Welcome\nbold italic under red mono\ncafé ก") + QStringLiteral("x\ty\n") +
                  QStringLiteral("z {braces}")).toStdU16String());
    EXPECT_EQ(doc.begin().blockFormat().alignment(), Qt::AlignHCenter);
    // The \pard of the second paragraph resets the centring set by \qc, so it falls back to left.
    EXPECT_EQ(doc.begin().next().blockFormat().alignment(), Qt::AlignLeft);
    // \fs counts half-points, so \fs40 gives 20.0 points.
    EXPECT_DOUBLE_EQ(formatAt(doc, QStringLiteral("Welcome")).fontPointSize(), 20.0);
    EXPECT_EQ(formatAt(doc, QStringLiteral("bold")).fontWeight(), QFont::Bold);
    // \b0 ends bold before "italic", so the weight is back to normal.
    EXPECT_EQ(formatAt(doc, QStringLiteral("italic")).fontWeight(), QFont::Normal);
    EXPECT_TRUE(formatAt(doc, QStringLiteral("italic")).fontItalic());
    EXPECT_TRUE(formatAt(doc, QStringLiteral("under")).fontUnderline());
    // Entry 0 of the colour table is the empty one before the first ";", so \cf1 picks the red
    // entry.
    EXPECT_EQ(formatAt(doc, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatAt(doc, QStringLiteral("mono")).fontFamilies().toStringList(), QStringList{QStringLiteral("Courier New")});
    // The font table, colour table and \* destinations add no text to the document.
    EXPECT_FALSE(doc.toPlainText().contains(QStringLiteral("Something")));
    EXPECT_FALSE(doc.toPlainText().contains(QStringLiteral("Arial")));
}

TEST(RtfReader, ThaiInTheCodePageOfTheFileOrOfItsFont) {
    QTextDocument doc;
    // The hex escapes are read in the code page named by \ansicpg.
    rtf::load("{\\rtf1\\ansi\\ansicpg874 \\'ca\\'c7\\'d1\\'ca\\'b4\\'d5}", doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("สวัสดี"));
    // Here the file names another code page, but the \fcharset of font 1 decides how text in that
    // font is read.
    rtf::load("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f1\\fcharset222 Tahoma;}}\\f1 \\'ca\\'c7\\'d1\\'ca\\'b4\\'d5}", doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("สวัสดี"));
}

TEST(RtfReader, OtherFilesAreShownAsPlainText) {
    QTextDocument doc;
    // Input that does not open as RTF is kept as literal text, markup and line break included.
    rtf::load("plain <b>text</b>\nไทย", doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("plain <b>text</b>\nไทย"));
    rtf::load("\xca\xc7\xd1\xca\xb4\xd5", doc);  // the workstations' code page
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("สวัสดี"));
}

TEST(RtfReader, HostileInputEndsWithoutHarm) {
    QTextDocument doc;
    QByteArray deep = "{\\rtf1 ";
    // 100000 nested groups, never closed: the reader must neither exhaust the stack nor lose the
    // innermost text.
    for (int i = 0; i < 100000; ++i) deep += "{\\b ";
    deep += "deep";
    rtf::load(deep, doc);
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("deep")));
    rtf::load("{\\rtf1 \\'zz\\'4\\u-10000000000000?\\fs999999999999 x\\ucx \\", doc);
    // The fixed seed makes every run use the same inputs, so a failing input comes back each time.
    QRandomGenerator random(7);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes = "{\\rtf1 ";
        for (int i = 0; i < 400; ++i) {
            static const char alphabet[] = "{}\\'*abuf0123456789 -;?\x80\xff";
            // sizeof includes the terminating NUL, so one is subtracted to keep it out of the
            // draws.
            bytes += alphabet[random.bounded(int(sizeof alphabet - 1))];
        }
        rtf::load(bytes, doc);
    }
    // Reaching here without a crash or a hang is the whole check.
    SUCCEED();
}

TEST(RtfReader, FilesThatAreMissingUnreadableOrTooLargeAreRefused) {
    TempHome home;
    QTextDocument doc;
    // Gives the number of the AppError that loadFile throws, or 0 when it loads.
    const auto number = [&](const QString& path) {
        try {
            rtf::loadFile(path, doc);
        } catch (const AppError& e) {
            return e.number;
        }
        return 0;
    };
    EXPECT_EQ(number(home.dir.path() + QStringLiteral("/none.rtf")), 53);
    // An empty path and a directory are refused with the same number as a missing file.
    EXPECT_EQ(number(QString()), 53);
    EXPECT_EQ(number(home.dir.path()), 53);
    const QString big = home.dir.path() + QStringLiteral("/big.rtf");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize extends the file with zeros to one byte over the limit, without writing the bytes
        // one by one.
        f.resize(rtf::kMaxFileBytes + 1);
    }
    EXPECT_EQ(number(big), 7);
    const QString small = home.dir.path() + QStringLiteral("/small.rtf");
    {
        QFile f(small);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1 ok}");
    }
    EXPECT_EQ(number(small), 0);
    // A successful load replaces whatever the document held before.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("ok"));
}
