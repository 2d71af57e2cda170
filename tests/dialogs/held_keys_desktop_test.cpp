// Keys held on a real desktop (Xvfb, a window manager, the X server's own
// auto-repeat), the repeats as presses alone or as a release and a press
// each: on the history's delete button Return, the number pad's Enter and
// Space ask once and answer nothing; the repeats came unmarked, and the
// first one answered the question with its default: the recharge was
// deleted (7 h to 6 h) without the operator's answer. Return on the member
// editor's "เพิ่ม" adds the member and leaves the recharge dialog its save
// opens unpressed: the repeats pressed its default four times.
#include "dialogs_fixture.h"

#include "dialogs/frm_card_history.h"
#include "dialogs/frm_client_config.h"
#include "journals/flex_grid.h"
#include "support/real_desktop.h"
#include "support/day_units.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

QString openWindow() {
    const QWidget* open = QApplication::activeModalWidget();
    return QStringLiteral("open ") + (open ? QLatin1String(open->metaObject()->className()) : QLatin1String("none"));
}

}  // namespace

class DialogsOnADesktop : public DialogTest {};

// The child: the history of card 500001 (7 h) with its recharge of 1 h
// chosen and the focus on the delete button; it reports the boxes asked
// (with their answers), the window open and the card's credit in hours.
TEST_F(DialogsOnADesktop, DISABLED_HistoryDeleteFocused) {
    addCard({500001, 7 * kHour});
    addIncome(2, 20, kHour, QStringLiteral("L"), 500001);
    selectCardRecord(500001);
    window->show();
    ChildBoxes boxes;
    frmCardHistory d(window.get());
    d.subSetHistoryType(1);
    bool reported = false;
    childOnReport([&] {
        childSays(boxes.said());
        childSays(openWindow());
        childSays(QStringLiteral("credit ") +
                  QString::number(value(QStringLiteral("SELECT time_credit FROM cards WHERE ID = ?"), 500001).toDouble() * 24));
        reported = true;
        childClosesAll();
    });
    QTimer::singleShot(0, &d, [&] {
        (void)QTest::qWaitFor([&] { return d.activated() && QGuiApplication::focusWindow() == d.windowHandle(); }, 20000);
        d.fxgRecharges->setRow(1);
        d.cmdDeleteRecharge->setFocus(Qt::TabFocusReason);
        childReady();
    });
    d.exec();
    (void)QTest::qWaitFor([&] { return reported; }, 60000);
}

// The child: the member editor adding "newbie" (a tariff of 1 h to sell),
// the focus on "เพิ่ม"; it reports the boxes asked, the window open and
// the new member's credit in hours.
TEST_F(DialogsOnADesktop, DISABLED_MemberEditorAddFocused) {
    addTariff({QStringLiteral("One hour"), kHour, 25});
    window->show();
    ChildBoxes boxes;
    frmClientConfig d(window.get());
    d.subSetModify(false);
    bool reported = false;
    childOnReport([&] {
        childSays(boxes.said());
        childSays(openWindow());
        const QVariant credit = value(QStringLiteral("SELECT time_credit FROM clients WHERE login = 'newbie'"));
        childSays(QStringLiteral("credit ") + (credit.isValid() ? QString::number(credit.toDouble() * 24) : QStringLiteral("none")));
        reported = true;
        childClosesAll();
    });
    QTimer::singleShot(0, &d, [&] {
        (void)QTest::qWaitFor([&] { return d.activated() && QGuiApplication::focusWindow() == d.windowHandle(); }, 20000);
        d.txtLogin->setText(QStringLiteral("newbie"));
        d.cmdOK->setFocus(Qt::TabFocusReason);
        childReady();
    });
    d.exec();
    (void)QTest::qWaitFor([&] { return reported; }, 60000);
}

TEST(HeldOnADesktop, KeysOnTheDialogsButtonsActOnceAndPressNothingTheyOpen) {
    RealDesktop desktop;
    if (!desktop.failure().isEmpty()) GTEST_SKIP() << desktop.failure().toStdString();
    struct Case {
        const char* child;
        const char* key;
        const char* said;  // the child's findings, in order
    };
    const Case cases[] = {
        {"HistoryDeleteFocused", "Return", "boxes 56\nopen QMessageBox\ncredit 7\n"},
        {"HistoryDeleteFocused", "KP_Enter", "boxes 56\nopen QMessageBox\ncredit 7\n"},
        {"HistoryDeleteFocused", "space", "boxes 56\nopen QMessageBox\ncredit 7\n"},
        {"MemberEditorAddFocused", "Return", "boxes \nopen frmRecharge\ncredit 0\n"},
    };
    for (const Case& c : cases) {
        for (const auto& [repeats, said] :
             desktop.heldOver(QStringLiteral("DialogsOnADesktop.DISABLED_") + QLatin1String(c.child), QLatin1String(c.key))) {
            SCOPED_TRACE(std::string(c.key) + " on " + c.child + ", " + repeats);
            ASSERT_FALSE(said.isEmpty()) << desktop.failure().toStdString();
            EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
        }
    }
}

// Return pressed and let go at once on the history's delete button asks the
// question, and pressed again answers it (Yes, its default): the question
// showed before the first release came, which Qt dropped, and the second
// press was taken for a repeat that reached another window and dropped.
TEST(HeldOnADesktop, ReturnPressedAgainAnswersTheQuestionItsFirstPressAsked) {
    RealDesktop desktop;
    if (!desktop.failure().isEmpty()) GTEST_SKIP() << desktop.failure().toStdString();
    QProcess child;
    ASSERT_TRUE(desktop.start(child, QStringLiteral("DialogsOnADesktop.DISABLED_HistoryDeleteFocused")))
        << desktop.failure().toStdString();
    ASSERT_TRUE(desktop.tap(QStringLiteral("Return")));
    ASSERT_TRUE(desktop.tap(QStringLiteral("Return")));
    const QString said = desktop.report(child);
    EXPECT_TRUE(said.contains(QLatin1String("boxes 56=6\nopen frmCardHistory\ncredit 6\n"))) << said.toStdString();
}
