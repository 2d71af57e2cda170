// Number lists and card sheets: pages, tags, encodings and file names.
#include "dialogs/card_output.h"

#include "core/clock.h"
#include "core/codepage.h"
#include "core/constants.h"
#include "support/small_disk.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dialogs;

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}
// 15:04:05 on 2 March 2024.
double startInstant() { return toDayNumber(QDateTime(QDate(2024, 3, 2), QTime(15, 4, 5))); }
}  // namespace

class CardOutputTest : public ::testing::Test {
protected:
    CardOutputJob job(qint32 quantity, bool sheets) {
        CardOutputJob s;
        s.start = startInstant();
        s.quantity = quantity;
        s.modeWord = QStringLiteral("ready");
        s.credit = 1.5 / 24;
        s.creditText = QStringLiteral("1h 30min");
        s.priceText = QStringLiteral("25.00 ฿");
        s.caption = QStringLiteral("Ninety");
        s.sheets = sheets;
        s.listFolder = dir.path();
        s.templatePath = dir.filePath(QStringLiteral("card.html"));
        return s;
    }
    // A page with `tags` number tags and every other tag twice.
    void writeTemplate(int tags) {
        QByteArray t = "<t></crdPageTitle>|</crdPageTitle></t>\r\n<h></crdPageHeader></h></crdPageHeader>\r\n";
        for (int i = 0; i < tags; ++i) t += "[</crdNumber> </crdCredit> </crdPrice> </crdLabel>]\r\n";
        t += "<f></crdPageFooter></f>\r\n";
        write(dir.filePath(QStringLiteral("card.html")), t);
    }
    TempEnv env;
    QTemporaryDir dir;
};

// 25 cards on a template of 10 number tags: pages _01-03 to _03-03, the last
// with 5 numbers and 5 tags left; title, header and footer once a page.
TEST_F(CardOutputTest, SheetsOfTenForTwentyFiveCards) {
    writeTemplate(10);
    auto out = CardOutput::begin(job(25, true));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->cardsPerPage(), 10);
    for (int i = 0; i < 25; ++i) out->add(100000 + i);
    out->end();
    const QString stem = dir.filePath(QStringLiteral("240302-150405_card_numbers_"));
    EXPECT_EQ(out->pages(), (QStringList{stem + QStringLiteral("01-03.html"), stem + QStringLiteral("02-03.html"),
                                         stem + QStringLiteral("03-03.html")}));
    const QString last = QString::fromUtf8(readAll(out->pages().last()));
    EXPECT_EQ(CardOutput::tagCount(last, QStringLiteral("</crdNumber>")), 5);
    EXPECT_TRUE(last.contains(QStringLiteral("[100024 1h 30min 25.00 ฿ Ninety]")));
    EXPECT_TRUE(last.contains(QStringLiteral("<t>การสร้างคูปอง - 2024.03.02-15:04:05|</crdPageTitle></t>")));
    EXPECT_TRUE(last.contains(QStringLiteral(
        "<h>RorizArur - วันสร้าง: 2024.03.02-15:04:05 - จำนวน: 25 ready - จำนวนเวลา: 1h 30min - ราคา: 25.00 ฿ - Page 3 of 3</h>"
        "</crdPageHeader>")));
    EXPECT_TRUE(last.contains(QStringLiteral("Page 3 of 3</f>")));
    EXPECT_EQ(out->openPath(), dir.path() + u'/');
}

TEST_F(CardOutputTest, TwentyCardsMakeTwoFullPagesAndNoThird) {
    writeTemplate(10);
    auto out = CardOutput::begin(job(20, true));
    for (int i = 0; i < 20; ++i) out->add(200000 + i);
    out->end();
    ASSERT_EQ(out->pages().size(), 2);
    EXPECT_TRUE(out->pages().last().endsWith(QStringLiteral("_02-02.html")));
}

// A batch of the same second from the same template writes beside the pages
// of the first, never over them.
TEST_F(CardOutputTest, AnExistingPageIsNeverOverwritten) {
    writeTemplate(2);
    auto first = CardOutput::begin(job(2, true));
    first->add(111111);
    first->add(111112);
    first->end();
    auto second = CardOutput::begin(job(2, true));
    second->add(222221);
    second->add(222222);
    second->end();
    EXPECT_TRUE(readAll(first->pages().first()).contains("111111"));
    EXPECT_TRUE(second->pages().first().endsWith(QStringLiteral("_01-01_2.html")));
    EXPECT_TRUE(readAll(second->pages().first()).contains("222221"));
}

TEST_F(CardOutputTest, ATemplateNotInUtf8IsWrittenInTheWorkstationsCodePage) {
    const QString thai = QStringLiteral("คูปอง");
    write(dir.filePath(QStringLiteral("card.html")), codepage::fromUnicode(thai + QStringLiteral(" </crdNumber> </crdLabel>")));
    CardOutputJob s = job(1, true);
    s.caption = QStringLiteral("ชั่วโมง");
    auto out = CardOutput::begin(s);
    ASSERT_TRUE(out);
    out->add(123456);
    out->end();
    EXPECT_EQ(readAll(out->pages().first()), codepage::fromUnicode(thai + QStringLiteral(" 123456 ชั่วโมง")));
}

TEST_F(CardOutputTest, ATemplateWithoutTheNumberTagOrAnEmptyTagWritesNothing) {
    write(dir.filePath(QStringLiteral("card.html")), "</CRDNUMBER> </crdLabel>");
    EXPECT_EQ(CardOutput::begin(job(5, true)), nullptr);
    writeTemplate(3);
    const QString tag = conConstRecord.srvCrdGenId;
    conConstRecord.srvCrdGenId.clear();
    EXPECT_EQ(CardOutput::begin(job(5, true)), nullptr);
    conConstRecord.srvCrdGenId = tag;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// The list: a header with the credit as a time of day, the numbers, the end
// line, CR LF; a second batch of the same second appends to it.
TEST_F(CardOutputTest, NumberListIsAppendedWithHeaderAndEndLine) {
    for (int batch = 0; batch < 2; ++batch) {
        auto out = CardOutput::begin(job(2, false));
        out->add(300001 + batch);
        out->add(300011 + batch);
        out->end();
        EXPECT_EQ(out->openPath(), dir.filePath(QStringLiteral("240302-150405_card_numbers.txt")));
    }
    const QStringList lines = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("240302-150405_card_numbers.txt"))))
                                  .split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("RorizArur - วันสร้าง: 2024.03.02-15:04:05 - จำนวน: 2 ready - จำนวนเวลา: ")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("1:30:00")) || lines[0].contains(QStringLiteral("01:30:00")));
    EXPECT_EQ(lines.mid(1, 3), (QStringList{QStringLiteral("300001"), QStringLiteral("300011"),
                                            QStringLiteral("End of RorizArur Card generation")}));
    EXPECT_EQ(lines[7], QStringLiteral("End of RorizArur Card generation"));
    EXPECT_TRUE(lines[8].isEmpty());
}

// A save before the end writes the page being filled, or the list without
// its end line; numbers forgotten (not stored after all) leave the files
// again, a page that only they were on included.
TEST_F(CardOutputTest, SavesWriteThePageBeingFilledAndForgottenNumbersLeaveTheFiles) {
    writeTemplate(10);
    auto sheets = CardOutput::begin(job(25, true));
    for (int i = 0; i < 13; ++i) sheets->add(400000 + i);
    sheets->save();
    ASSERT_EQ(sheets->pages().size(), 2);
    EXPECT_TRUE(readAll(sheets->pages().last()).contains("400012"));
    const QString second = sheets->pages().last();
    sheets->forget(4);
    sheets->save();
    EXPECT_EQ(sheets->pages().size(), 1);
    EXPECT_FALSE(QFile::exists(second));
    const QString first = QString::fromUtf8(readAll(sheets->pages().first()));
    EXPECT_TRUE(first.contains(QStringLiteral("400008")));
    EXPECT_FALSE(first.contains(QStringLiteral("400009")));
    EXPECT_EQ(CardOutput::tagCount(first, QStringLiteral("</crdNumber>")), 1);

    auto list = CardOutput::begin(job(25, false));
    list->add(500001);
    list->add(500002);
    list->save();
    EXPECT_TRUE(readAll(list->openPath()).endsWith("500001\r\n500002\r\n"));
    list->forget(1);
    list->save();
    const QByteArray text = readAll(list->openPath());
    EXPECT_TRUE(text.endsWith("\r\n500001\r\n"));
    EXPECT_FALSE(text.contains("End of"));
}

TEST_F(CardOutputTest, TheDefaultTemplateCarriesTheSevenTagsAndIsCopiedWhenMissing) {
    const QString text = QString::fromUtf8(defaultCardTemplate());
    for (const QString& tag : {conConstRecord.srvCrdGenId, conConstRecord.srvCrdGenCredit, conConstRecord.srvCrdGenPrice,
                               conConstRecord.srvCrdGenLabel, conConstRecord.srvCrdGenTitle, conConstRecord.srvCrdGenHeader,
                               conConstRecord.srvCrdGenFooter})
        EXPECT_TRUE(text.contains(tag)) << tag.toStdString();
    EXPECT_EQ(CardOutput::tagCount(text, conConstRecord.srvCrdGenId), 10);
    const QString path = ensureDefaultCardTemplate();
    EXPECT_EQ(path, env.dataFolder() + QStringLiteral("/Generated cards/card_template.html"));
    EXPECT_EQ(readAll(path), defaultCardTemplate());
    write(path, "mine </crdNumber>");
    ensureDefaultCardTemplate();
    EXPECT_EQ(readAll(path), QByteArray("mine </crdNumber>"));
}

// A value goes into a page as text: escaped for an HTML template, and never
// read again as a tag, so a caption holding the number tag makes no second
// number and one holding the credit tag gets no credit.
TEST_F(CardOutputTest, ValuesNeitherAddMarkupNorTags) {
    const QString caption = QStringLiteral("<script>alert('x')</script> & \"q\" </crdNumber></crdCredit></crdPrice>");
    const QString escaped = QStringLiteral(
        "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot; &lt;/crdNumber&gt;&lt;/crdCredit&gt;&lt;/crdPrice&gt;");
    struct Case {
        const char* file;
        QString shown;
    };
    const Case cases[] = {{"card.html", escaped}, {"card.HTM", escaped}, {"card.txt", caption}};
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        write(path, "[</crdNumber>|</crdLabel>|</crdPrice>]");
        CardOutputJob s = job(2, true);
        s.templatePath = path;
        s.caption = caption;
        s.priceText = QStringLiteral("<b>25</b>");
        const QString price = path.endsWith(QStringLiteral("txt")) ? s.priceText : QStringLiteral("&lt;b&gt;25&lt;/b&gt;");
        auto out = CardOutput::begin(s);
        ASSERT_TRUE(out) << c.file;
        EXPECT_EQ(out->cardsPerPage(), 1) << c.file;
        out->add(100001);
        out->add(100002);
        out->end();
        ASSERT_EQ(out->pages().size(), 2) << c.file;
        for (int page = 0; page < 2; ++page)
            EXPECT_EQ(QString::fromUtf8(readAll(out->pages()[page])),
                      QStringLiteral("[%1|%2|%3]").arg(100001 + page).arg(c.shown, price))
                << c.file;
        for (const QString& p : out->pages()) QFile::remove(p);
    }
}

// Number lists, card sheets and the default template are readable by their
// owner only, as every other file the program writes.
TEST_F(CardOutputTest, EveryFileIsReadableByItsOwnerOnly) {
    writeTemplate(1);
    auto sheets = CardOutput::begin(job(1, true));
    sheets->add(100001);
    sheets->end();
    auto list = CardOutput::begin(job(1, false));
    list->add(100002);
    list->end();
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    for (const QString& path : {sheets->pages().first(), list->openPath(), ensureDefaultCardTemplate()}) {
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).permissions() & others, QFileDevice::Permissions()) << path.toStdString();
    }
}

// A default template that a full disk left cut (or empty) has no number tag:
// it counts as missing and is written again once there is room; a full disk
// itself leaves no file behind.
TEST_F(CardOutputTest, TheDefaultTemplateWithoutANumberTagIsWrittenAgain) {
    const QString folder = env.dataFolder() + QStringLiteral("/Generated cards");
    const QString path = folder + QStringLiteral("/card_template.html");
    QDir().mkpath(folder);
    write(path, defaultCardTemplate().left(200));
    EXPECT_EQ(ensureDefaultCardTemplate(), path);
    EXPECT_EQ(readAll(path), defaultCardTemplate());
    QFile::remove(path);

    SmallDisk disk(folder, "64k");
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    disk.fill();
    EXPECT_EQ(ensureDefaultCardTemplate(), path);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("filler")});
    disk.makeRoom();
    ensureDefaultCardTemplate();
    EXPECT_EQ(readAll(path), defaultCardTemplate());
}
