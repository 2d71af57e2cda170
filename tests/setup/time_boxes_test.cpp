// Time boxes of the first-run wizard and the options dialog: a click into a
// section and typed digits set that section, whether or not the box had the
// focus before the click.
#include "setup_fixture.h"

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
