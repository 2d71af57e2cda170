// The numbered message boxes: composition, buttons, icons, flags and results.

#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/message_catalogue.h"
#include "core/messages.h"
#include "core/settings.h"
#include "support/tab_walk.h"
#include "support/temp_env.h"

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace modMessageManager;

namespace {
const QString kTitle = QStringLiteral("RorizArur -Derava & Dovera");

// Fixes the clock and four globals the messages read, then puts the globals back afterwards.
class Catalogue : public ::testing::Test {
protected:
    Catalogue()
        : port(lngServerPort), crdDelta(intCrdPurgeDelta), cliDelta(intCliPurgeDelta), days(intDaysInMonth) {
        // Now is 15 March 2024. Rows 39 and 84 expect 14 February and 15 January. These are 30 and
        // 60 days back, which fits each delta times intDaysInMonth.
        appclock::setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
        // Row 16's text must show this port.
        lngServerPort = 5123;
        intCrdPurgeDelta = 1;
        intCliPurgeDelta = 2;
        intDaysInMonth = 30;
    }
    ~Catalogue() override {
        lngServerPort = port;
        intCrdPurgeDelta = crdDelta;
        intCliPurgeDelta = cliDelta;
        intDaysInMonth = days;
    }
    // Gives the test a recording presenter and its log text.
    TempEnv env;
    qint32 port;
    qint16 crdDelta, cliDelta, days;
};

// Uses the default locale's short format, so the expected dates follow the machine's locale.
QString shortDate(const QDate& d) { return QLocale().toString(d, QLocale::ShortFormat); }
}  // namespace

// Each row passes number, text, title and fourth argument to funMsg and checks the one box the
// recording presenter received. Row 0 keeps "</resNewLine>" as it was given. Row 7 is given text
// and a fourth argument but is still expected to come out empty with no icon. Row 44 is tried with
// a source and with an empty one. Row 87 keeps its "</crdNumber>" placeholder. Rows 91 and 94
// default to the second button.
TEST_F(Catalogue, ComposesTextButtonsIconAndFlags) {
    struct Case {
        qint32 number;
        QVariant text;
        QString title, fourth;
        QString expectedText, expectedTitle;
        Buttons buttons;
        Icon icon;
        int defaultButton;
        bool systemModal, foreground;
    };
    // Read once before the table, because both row-44 cases end their expected text with this
    // path.
    const QString log = strLogFilePath;
    const Case cases[] = {
        {0, "a</resNewLine>b", "Chat", "", "a</resNewLine>b", kTitle + " - Chat", Buttons::OK, Icon::Information, 1,
         false, false},
        {1, {}, "", "", "", kTitle, Buttons::OK, Icon::Critical, 1, false, false},
        {7, "ignored", "", "ignored", "", kTitle, Buttons::OK, Icon::None, 1, false, false},
        {16, {}, "", "",
         "Another programme is using port number 5123.\r\nThis error can occur when " + kTitle +
             QStringLiteral(" ใช้งานอยู่ในขณะนี้. คุณต้องการปิด?"),
         kTitle, Buttons::YesNo, Icon::Critical, 1, true, true},
        {21, "disk full", "", "",
         QStringLiteral("An error has occurred while opening the database\r\ndisk full\r\nต้องการชัทดาว์น") + kTitle + "?",
         kTitle, Buttons::YesNo, Icon::Critical, 1, true, true},
        {37, 3, "", "",
         QStringLiteral("มีอยู่3 เครื่องลูกข่ายที่ติดต่อเครื่องแม่ข่ายอยู่.\r\n\r\nคุณแน่ใจว่าต้องการปิด  ") + kTitle + "?", kTitle,
         Buttons::YesNo, Icon::Question, 1, false, false},
        {39, {}, "", "",
         QStringLiteral("คุณต้องการลบคูปองที่หมดอายุ?\r\n\r\nWARNING! คูปองที่ไกล้หมดอายุคือ\r\nก่อน") +
             shortDate(QDate(2024, 2, 14)) + QStringLiteral(" จะถูกลบ."),
         kTitle, Buttons::YesNo, Icon::Warning, 1, false, false},
        {44, "frmMain.Form_LoadError", "", "",
         QStringLiteral("An error has occurred in: frmMain.Form_LoadError\r\nกรุณากรอกข้อมูล  and include the file: \r\n") + log,
         kTitle, Buttons::OK, Icon::Critical, 1, true, true},
        {44, "", "", "", QStringLiteral("An error has occurred!\r\nกรุณากรอกข้อมูล  and include the file: \r\n") + log,
         kTitle, Buttons::OK, Icon::Critical, 1, true, true},
        {45, {}, "", "",
         QStringLiteral("An error has occurred while opening the database\r\nฐานข้อมูลไม่เข้ากับเวอร์ชั่น") + kTitle +
             QStringLiteral("\r\nต้องการชัทดาว์น") + kTitle + "?",
         kTitle, Buttons::YesNo, Icon::Critical, 1, true, true},
        {84, {}, "", "",
         QStringLiteral("คุณต้องการลบลูกค้าประเภทสมาชิกที่หมดอายุ การใช้งาน?\r\n\r\nWARNING! Any client who's expiry date is before ") +
             shortDate(QDate(2024, 1, 15)),
         kTitle, Buttons::YesNo, Icon::Warning, 1, false, false},
        {87, {}, "", "", QStringLiteral("เลือก ต้นแบบ ของคูปองจะสร้าง ผิดพลาด . แน่ใจว่ามีไฟล์นี้อยู่, '</crdNumber>'."),
         kTitle, Buttons::OK, Icon::Warning, 1, false, false},
        {91, "PC-07", "Session", "",
         "A customer wishes to start a Post-paid session on PC-07.\r\n\r\nDo you want to authorise this session?",
         kTitle + " - Session", Buttons::YesNo, Icon::Question, 2, false, false},
        {93, "/media/stick/x.csv", "", "",
         "ดิสก์เต็ม: เขียน /media/stick/x.csv ไม่ได้\r\nกรุณาเพิ่มที่ว่างบนดิสก์นั้น หรือเลือกที่เก็บบนดิสก์อื่น",
         kTitle, Buttons::OK, Icon::Warning, 1, false, false},
        {94, "PC-07", "", "",
         QStringLiteral("การเติมเวลานี้ส่งไปให้การให้บริการบนเครื่องลูกข่าย PC-07 ซึ่งหลุดการเชื่อมต่อไปโดยที่การให้บริการยังไม่จบ "
                        "เครื่องลูกข่ายนั้นอาจได้รับเวลาที่ขายนี้ไปแล้ว\r\n\r\nต้องการลบการเติมเวลานี้หรือไม่? "
                        "ถ้าเครื่องลูกข่ายนั้นกลับมาเล่นต่อ จะเล่นได้เพียงเวลาที่เหลืออยู่ในบัญชี และจะถูกสั่งปิดเมื่อเวลาในบัญชีหมด"),
         kTitle, Buttons::YesNo, Icon::Question, 2, false, false},
    };
    for (const Case& c : cases) {
        env.presenter.boxes.clear();
        funMsg(c.number, c.text, c.title, c.fourth);
        ASSERT_EQ(env.presenter.boxes.size(), 1) << c.number;
        const MessageBoxSpec& box = env.presenter.boxes.first();
        EXPECT_EQ(box.number, c.number);
        EXPECT_EQ(box.text, c.expectedText) << c.number;
        EXPECT_EQ(box.title, c.expectedTitle) << c.number;
        EXPECT_EQ(box.buttons, c.buttons) << c.number;
        EXPECT_EQ(box.icon, c.icon) << c.number;
        EXPECT_EQ(box.defaultButton, c.defaultButton) << c.number;
        EXPECT_EQ(box.systemModal, c.systemModal) << c.number;
        EXPECT_EQ(box.foreground, c.foreground) << c.number;
    }
}

// The scan from -2 to 95 reaches one number past each end of the table and below zero. Every
// number in `rows` must give text. Every other number must give an empty text, with OK alone and
// no icon, even though "x" and "y" are passed.
TEST_F(Catalogue, EveryRowFindsItsTextsAndOtherNumbersAreEmpty) {
    // Built in a lambda so the set can be const. The two ranges, 16 to 25 and 43 to 94, are
    // inclusive.
    const QSet<qint32> rows = [] {
        QSet<qint32> r{0, 1, 3, 4, 5, 29, 31, 32, 34, 37, 38, 39};
        for (int n = 16; n <= 25; ++n) r.insert(n);
        for (int n = 43; n <= 94; ++n) r.insert(n);
        return r;
    }();
    for (qint32 n = -2; n <= 95; ++n) {
        const MessageBoxSpec box = composeMessage(n, "x", "", "y");
        EXPECT_EQ(!box.text.isEmpty(), rows.contains(n)) << n;
        if (!rows.contains(n)) EXPECT_TRUE(box.buttons == Buttons::OK && box.icon == Icon::None) << n;
    }
}

// Every question asks with the buttons and the default button its row
// gives; every other box has OK alone.
TEST_F(Catalogue, EveryQuestionHasTheButtonsAndTheDefaultOfItsRow) {
    // Default buttons are counted from 1, so 2 means the second button: No in YesNo, Cancel in
    // OKCancel.
    constexpr int first = 1, second = 2;
    const QMap<qint32, std::pair<Buttons, int>> questions = {
        {5, {Buttons::YesNo, second}},     {16, {Buttons::YesNo, first}},     {18, {Buttons::YesNo, first}},
        {21, {Buttons::YesNo, first}},     {23, {Buttons::YesNo, first}},     {24, {Buttons::YesNo, first}},
        {29, {Buttons::YesNo, second}},    {31, {Buttons::YesNo, second}},    {32, {Buttons::YesNo, second}},
        {37, {Buttons::YesNo, first}},     {39, {Buttons::YesNo, first}},     {43, {Buttons::YesNo, first}},
        {45, {Buttons::YesNo, first}},     {46, {Buttons::YesNo, first}},     {49, {Buttons::YesNo, first}},
        {54, {Buttons::YesNo, second}},    {56, {Buttons::YesNo, first}},     {57, {Buttons::YesNo, second}},
        {60, {Buttons::YesNo, second}},    {61, {Buttons::YesNo, second}},    {65, {Buttons::YesNo, second}},
        {66, {Buttons::YesNo, second}},    {69, {Buttons::YesNo, first}},     {71, {Buttons::YesNo, second}},
        {72, {Buttons::YesNo, first}},     {73, {Buttons::YesNo, second}},    {74, {Buttons::YesNo, first}},
        {75, {Buttons::YesNo, second}},    {76, {Buttons::YesNo, second}},    {80, {Buttons::YesNo, first}},
        {84, {Buttons::YesNo, first}},     {85, {Buttons::YesNo, second}},    {86, {Buttons::OKCancel, second}},
        {88, {Buttons::OKCancel, first}},  {89, {Buttons::OKCancel, first}},  {90, {Buttons::YesNo, second}},
        {91, {Buttons::YesNo, second}},    {92, {Buttons::YesNo, second}},    {94, {Buttons::YesNo, second}},
    };
    for (qint32 n = -2; n <= 95; ++n) {
        // The named forms of 29 to 32 and 71 ask as their plain ones do.
        for (const QVariant& text : {QVariant(), QVariant(QStringLiteral("x"))}) {
            const MessageBoxSpec box = composeMessage(n, text, "", "y");
            // Any number missing from the map, including numbers with no row, is expected to have
            // OK alone with the first button as default.
            const auto [buttons, defaultButton] = questions.value(n, {Buttons::OK, first});
            EXPECT_EQ(box.buttons, buttons) << n;
            EXPECT_EQ(box.defaultButton, defaultButton) << n;
        }
    }
}

// The recording presenter hands out queued answers in order, so 37 gets kNo and 91 gets kYes. By
// then the queue is empty, and 7 is expected to return kOK.
TEST_F(Catalogue, ReturnsTheButtonPressed) {
    env.presenter.answer(kNo);
    env.presenter.answer(kYes);
    EXPECT_EQ(funMsg(37, 2), kNo);
    EXPECT_EQ(funMsg(91, "PC"), kYes);
    EXPECT_EQ(funMsg(7), kOK);
}

// A presenter whose show throws AppError #5 stands in for a box that cannot be shown. funMsg must
// write "modMessageManager.funMsgError: #5 | no screen" to the log and raise a new AppError 4646
// from that source.
TEST_F(Catalogue, AFailingBoxIsLoggedAndRaised) {
    struct Failing : Presenter {
        qint16 show(const MessageBoxSpec&) override { throw AppError(5, "no screen"); }
    } failing;
    setPresenter(&failing);
    try {
        funMsg(3);
        // Reached only if funMsg swallowed the error.
        ADD_FAILURE() << "no error reached the caller";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number, 4646);
        EXPECT_EQ(e.source, "modMessageManager.funMsgError");
    }
    // Restored before the log check so later code and tests use the recording presenter again.
    setPresenter(&env.presenter);
    EXPECT_TRUE(env.logText().contains("modMessageManager.funMsgError: #5 | no screen"));
}

// With a null presenter, funMsg shows a real QMessageBox and blocks in its modal loop.
TEST_F(Catalogue, DefaultPresenterShowsAQMessageBoxWithTheRowsDefaultButton) {
    setPresenter(nullptr);
    QString shownText, shownTitle;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    // The zero-delay timer fires only once that loop is running, so the box exists when the lambda
    // searches for it.
    QTimer::singleShot(0, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        // A failed ASSERT here leaves only the lambda, not the test.
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        shownTitle = box->windowTitle();
        shownIcon = box->icon();
        QTest::keyClick(box, Qt::Key_Return);  // the default button
    });
    const qint16 result = funMsg(57, {}, "Options");
    setPresenter(&env.presenter);
    // Row 57 defaults to its second button, so Return must give kNo.
    EXPECT_EQ(result, kNo);
    EXPECT_EQ(shownTitle, kTitle + " - Options");
    EXPECT_EQ(shownIcon, QMessageBox::Question);
    // This expects "\n" between lines, while the recorded texts of the first test use "\r\n", so
    // line breaks change on the way to the real box.
    EXPECT_EQ(shownText, QStringLiteral("Workstation lock down settings have changed\nค่าต่าง ๆจะมีผลหลังจากการรีบูทเครื่อง\n"
                                        "คุณต้องการรีบูทเครื่องลูกข่ายนี้?"));
}

// A question box of the program (Qt's): Tab and Shift+Tab walk its two
// buttons round, its buttons named by their captions.
TEST_F(Catalogue, TheDefaultPresentersQuestionIsWalkedByTabBothWays) {
    // modalWindowFaults runs funMsg and returns a list of faults found while the box was open. An
    // empty list passes.
    setPresenter(nullptr);
    qint16 result = 0;
    const QStringList faults = modalWindowFaults([&] { result = funMsg(57, {}, "Options"); });
    setPresenter(&env.presenter);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_EQ(result, kNo);  // closed as by Escape
}

// The buttons of every kind of box say the program's own texts in the
// language of the window the box shows over, with their keys; the default
// is the row's; a reader that speaks only the focus hears the box's text
// with each button. Qt's were English under Thai questions ("Yes", "No",
// "OK", "Cancel"), and no Thai translation of them ships.
TEST_F(Catalogue, TheDefaultPresentersButtonsSpeakTheWindowsLanguageWithTheirKeys) {
    // One box shown over a real dialog. The case gives which key is pressed and which result
    // funMsg must return.
    struct Case {
        qint32 number;
        bool english;  // shown over the options, or a window they opened
        bool owned;    // over a window another one owns
        std::vector<QString> buttons;  // in the order Yes, No, OK, Cancel that it has
        QString defaultButton;
        Qt::Key key;
        qint16 result;
    };
    // Each "&" marks a mnemonic, so Qt::Key_Y, N, O and C press Yes, No, OK and Cancel by letter.
    const QString yes = QStringLiteral("ใช่ (&Y)"), no = QStringLiteral("ไม่ใช่ (&N)"), ok = QStringLiteral("ตกลง (&O)"),
                  cancel = QStringLiteral("ยกเลิก (&C)");
    // Row 1 is closed with Return, so it tests that OK is the default. Row 88 presses C, so it
    // must give kCancel.
    const Case cases[] = {
        {72, false, false, {yes, no}, yes, Qt::Key_N, kNo},             // a question, Yes the default
        {71, false, true, {yes, no}, no, Qt::Key_Y, kYes},              // a warning, No the default
        {55, false, false, {ok}, ok, Qt::Key_O, kOK},                   // information
        {88, false, false, {ok, cancel}, ok, Qt::Key_C, kCancel},       // OK and Cancel
        {1, false, false, {ok}, ok, Qt::Key_Return, kOK},               // an error
        {5, true, false, {"&Yes", "&No"}, "&No", Qt::Key_Y, kYes},      // the options' question
        {86, true, true, {"&OK", "&Cancel"}, "&Cancel", Qt::Key_O, kOK},
        {17, true, true, {"&OK"}, "&OK", Qt::Key_O, kOK},               // a warning
    };
    setPresenter(nullptr);
    for (const Case& c : cases) {
        // Names the message and language in any failure, since every case shares the same
        // expectations.
        SCOPED_TRACE(QStringLiteral("message %1 %2").arg(c.number).arg(c.english ? "English" : "Thai").toStdString());
        // Rebuilt each pass. Only the owner gets English, so the owned rows test that a window
        // takes the language of the dialog that owns it.
        QDialog owner;
        if (c.english) setWindowLanguage(&owner, Language::English);
        QDialog over(&owner);
        QDialog& window = c.owned ? over : owner;
        owner.show();
        window.show();
        window.activateWindow();
        // The box must open while this window is active. Cases fail here rather than hang if
        // activation never comes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
        std::vector<QString> texts;
        QString defaultText;
        QStringList descriptions;
        QString text;
        QTimer::singleShot(0, [&] {
            // funMsg runs the box modally, so it is the active modal widget when the timer fires.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            // The box's own description comes first, then one per button.
            descriptions << box->accessibleDescription();
            // Checked in the same Yes, No, OK, Cancel order that Case::buttons is written in.
            // Buttons the box lacks give null and are skipped.
            for (const auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
                if (QAbstractButton* button = box->button(b)) {
                    texts.push_back(button->text());
                    descriptions << button->accessibleDescription();
                }
            if (box->defaultButton()) defaultText = box->defaultButton()->text();
            QTest::keyClick(box, c.key);
            // A key that pressed nothing leaves the box open: closed then.
            const QList<QAbstractButton*> buttons = box->buttons();
            // A button still held down has taken the key, so only a box that is open with nothing
            // pressed gets closed.
            if (box->isVisible() && std::none_of(buttons.begin(), buttons.end(), [](auto* b) { return b->isDown(); }))
                box->reject();
        });
        const qint16 result = funMsg(c.number, QStringLiteral("x"));
        EXPECT_EQ(texts, c.buttons);
        EXPECT_EQ(defaultText, c.defaultButton);
        EXPECT_FALSE(text.isEmpty());
        // Expects one entry for the box plus one per button, each equal to the box's text. For
        // example, YesNo gives three copies.
        EXPECT_EQ(descriptions, QStringList(int(c.buttons.size()) + 1, text));
        EXPECT_EQ(result, c.result);
    }
    // Restored after the loop, so every case uses the real presenter.
    setPresenter(&env.presenter);
}
