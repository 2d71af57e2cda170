// Time boxes of the first-run wizard and the options dialog: a click into a
// section and typed digits set that section, whether or not the box had the
// focus before the click; a time typed over the box taken by the keyboard
// is that time, and Tab leaves the box.
#include "setup_fixture.h"

#include "core/resources.h"
#include "setup/frm_setup_wizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <ostream>

inline void PrintTo(const QTime& time, std::ostream* os) { *os << time.toString(QStringLiteral("HH:mm:ss")).toStdString(); }

namespace {
// A mouse click on the box's text at the caret position given (1: between
// the two digits of the first section, 4: of the second).
void clickAt(QDateTimeEdit* box, int position) {
    QLineEdit* text = box->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    for (int x = 0; x < text->width(); ++x) {
        const QPoint p(x, text->height() / 2);
        if (text->cursorPositionAt(p) == position) {
            QTest::mouseClick(text, Qt::LeftButton, {}, p);
            return;
        }
    }
    FAIL() << "no point of " << box->objectName().toStdString() << " at position " << position;
}

// Hours "01", then minutes "30", each after a click into its section.
QTime typeHourAndMinutes(QTimeEdit* box) {
    clickAt(box, 1);
    QTest::keyClicks(box, QStringLiteral("01"));
    clickAt(box, 4);
    QTest::keyClicks(box, QStringLiteral("30"));
    return box->time();
}

// Typed over the box taken by the keyboard (Tab), each text is the time
// given ("\b" is Backspace). Qt's box typed into one part and went on by
// itself as each part filled, a ":" going on once more: "01:00:00" typed
// over 01:00:00 gave 02:00:00, "02:30:15" gave 02:00:30.
void expectTypedTimes(QTimeEdit* box) {
    const struct {
        const char* typed;
        QTime time;
    } cases[] = {{"01:00:00", QTime(1, 0)},      {"02:30:15", QTime(2, 30, 15)}, {"013000", QTime(1, 30)},
                 {"1:30", QTime(1, 30)},         {"2:5", QTime(2, 5)},           {"2", QTime(2, 0)},
                 {"23:59:59", QTime(23, 59, 59)}, {"25", QTime(2, 0)},  // the 5 makes no hour: refused
                 {"1:30\b\b45", QTime(1, 45)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(box->objectName().toStdString() + " typed " + c.typed);
        box->setTime(QTime(1, 0));
        box->clearFocus();
        box->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(box->hasFocus());
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->time(), c.time);
    }
}

// Tab and Shift+Tab leave the box, from any of its parts, for the controls
// before and after it; Qt's box walked its parts, and "Tab, 20" put 20 into
// the minutes.
void expectTabLeaves(QTimeEdit* box) {
    for (const int part : {0, 1, 2}) {
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            SCOPED_TRACE(box->objectName().toStdString() + (key == Qt::Key_Tab ? ", Tab" : ", Shift+Tab") +
                         " from part " + std::to_string(part));
            box->setFocus(Qt::TabFocusReason);
            box->setCurrentSectionIndex(part);
            QTest::keyClick(box, key);
            QWidget* now = QApplication::focusWidget();
            EXPECT_TRUE(now && now != box && !box->isAncestorOf(now));
        }
    }
    // Its description says so.
    EXPECT_EQ(box->accessibleDescription(), modFunctions::funLoadResString(11210));
}

// The page (1 to 7) of the options dialog that holds the control.
int pageOf(const frmOptions& d, const QWidget* control) {
    for (int page = 1; page <= 7; ++page)
        if (d.fraOptions[page]->isAncestorOf(control)) return page;
    return 0;
}
}  // namespace

TEST_F(SetupTest, AClickAndTypedDigitsSetTheSectionOfTheWizardsTime) {
    frmSetupWizard w;
    w.show();
    QApplication::processEvents();
    w.cmdNext->click();
    w.cmdNext->click();
    ASSERT_EQ(w.intCurrentStep, 2);
    // The page gave the box the focus already; the click comes after it.
    ASSERT_TRUE(w.dtpRechargeTime->hasFocus());
    const QTime typed = typeHourAndMinutes(w.dtpRechargeTime);
    EXPECT_EQ(typed.hour(), 1);
    EXPECT_EQ(typed.minute(), 30);
    EXPECT_TRUE(w.cmdNext->isEnabled());
    w.blnSetupFinished = true;
}

TEST_F(SetupTest, AClickAndTypedDigitsSetTheSectionOfEveryTimeBoxOfTheOptions) {
    // A reference of three hours leaves room for the post-paid steps.
    tariff(QStringLiteral("R"), 180, 30, true, 1);
    auto dialog = openOptions();
    frmOptions& d = *dialog;
    d.chkCrdBonus->setChecked(true);
    d.chkCliBonus->setChecked(true);
    QTimeEdit* const boxes[] = {d.dtpOffPeakHourStart,  d.dtpOffPeakHourStop,   d.dtpPostpaidSsEndIncr,
                                d.dtpPostpaidSsBaseIncr, d.dtpPostpaidSsMinTime, d.dtpPostpaidSsGraceTime,
                                d.dtpCrdBonusTime,      d.dtpCliBonusTime,      d.dtpRechargeTime,
                                d.dtpStatsTime};
    for (QTimeEdit* box : boxes) {
        const QString name = box->objectName();
        d.tbsTabs->setCurrentIndex(pageOf(d, box) - 1);
        if (box == d.dtpPostpaidSsEndIncr) {
            d.optPostpaidSsMode[1]->click();
            d.optPostpaidSsModeRechSubMode[2]->click();
        } else if (box == d.dtpPostpaidSsBaseIncr || box == d.dtpPostpaidSsMinTime) {
            d.optPostpaidSsMode[2]->click();
        }
        QApplication::processEvents();
        ASSERT_TRUE(box->isVisible() && box->isEnabled()) << name.toStdString();
        const QTime typed = typeHourAndMinutes(box);
        EXPECT_EQ(typed.hour(), 1) << name.toStdString();
        EXPECT_EQ(typed.minute(), 30) << name.toStdString();
    }

    // The day box of the month is one section of two digits.
    d.tbsTabs->setCurrentIndex(pageOf(d, d.dtpNumDaysInMonth) - 1);
    QApplication::processEvents();
    clickAt(d.dtpNumDaysInMonth, 1);
    QTest::keyClicks(d.dtpNumDaysInMonth, QStringLiteral("15"));
    EXPECT_EQ(d.dtpNumDaysInMonth->date().day(), 15);
}

TEST_F(SetupTest, ATimeTypedOverTheWizardsBoxIsThatTimeAndTabLeavesIt) {
    frmSetupWizard w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.cmdNext->click();
    w.cmdNext->click();
    ASSERT_EQ(w.intCurrentStep, 2);
    expectTypedTimes(w.dtpRechargeTime);
    expectTabLeaves(w.dtpRechargeTime);
    // "Tab, 20" after the time is the price.
    w.dtpRechargeTime->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(w.dtpRechargeTime, QStringLiteral("01:00:00"));
    QTest::keyClick(w.dtpRechargeTime, Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("20"));
    EXPECT_EQ(w.dtpRechargeTime->time(), QTime(1, 0));
    EXPECT_EQ(w.txtRechargePrice->text(), QStringLiteral("20"));
    w.blnSetupFinished = true;
}

TEST_F(SetupTest, ATimeTypedOverTheTariffsBoxIsThatTimeAndTabLeavesIt) {
    auto dialog = openOptions();
    frmOptions& d = *dialog;
    d.tbsTabs->setCurrentIndex(pageOf(d, d.dtpRechargeTime) - 1);
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    expectTypedTimes(d.dtpRechargeTime);
    expectTabLeaves(d.dtpRechargeTime);
}

