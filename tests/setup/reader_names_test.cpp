// What a screen reader meets in the first-run wizard: on every step every
// control that takes input has a name, and no two controls share one; and
// what the keyboard meets: Tab reaches every control once a round, in
// reading order: the step's fields, then "< Back" before "Next >". The goods
// page of the options while a new article is entered likewise.
#include "setup_fixture.h"

#include "core/user.h"
#include "options/frm_options.h"
#include "setup/frm_setup_wizard.h"
#include "support/reader_names.h"
#include "support/tab_walk.h"
#include "support/toggle_ways.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>

TEST_F(SetupTest, EveryControlOfEveryWizardStepIsNamedOnce) {
    objCurrentUser = clsUser{};
    objCurrentUser.login = QStringLiteral("admin");
    frmSetupWizard w;
    w.show();
    QApplication::processEvents();
    for (;;) {
        SCOPED_TRACE(w.intCurrentStep);
        expectEveryControlNamedOnce(&w);
        expectTabWalksInReadingOrder(&w);
        if (w.intCurrentStep >= 5) break;
        if (w.intCurrentStep == 2) w.dtpRechargeTime->setTime(QTime(1, 0));
        w.cmdNext->click();
    }
    objCurrentUser = clsUser{};
}

// The goods page while a new article is entered: its Cancel stands with the
// dialog's and is told apart by its page, not by the caption of the row over
// it (it was said "Cancel (Stock)").
TEST_F(SetupTest, EveryControlOfTheGoodsPageIsNamedOnceWhileANewArticleIsEntered) {
    auto dialog = openOptions(6);
    dialog->cmdServiceNew->click();
    QApplication::processEvents();
    ASSERT_TRUE(dialog->cmdServiceAddCancel->isVisible());
    expectEveryControlNamedOnce(dialog.get());
    expectTabWalksInReadingOrder(dialog.get());
}

// The tariffs' and goods' grids of the options: the row chosen (painted as
// chosen, its fields in the boxes, Modify and Delete acting on it) is the
// row a screen reader finds selected, after a click as after the program
// refills the grid with the choice kept (Modify writes the row and fills the
// grid again).
TEST_F(SetupTest, TheTariffAndGoodsGridsTellAReaderTheRowTheirFieldsShow) {
    tariff(QStringLiteral("Hour"), 60, 20);
    tariff(QStringLiteral("Two hours"), 120, 35);
    article(QStringLiteral("Cola"), 15);
    article(QStringLiteral("Water"), 10);
    struct Grid {
        int page;
        QTableWidget* frmOptions::*grid;
        QPushButton* frmOptions::*modify;
    };
    for (const Grid& g : {Grid{5, &frmOptions::fxgRecharges, &frmOptions::cmdRechargeModify},
                          Grid{6, &frmOptions::fxgServices, &frmOptions::cmdServiceModify}}) {
        SCOPED_TRACE(g.page);
        auto dialog = openOptions(g.page);
        QTableWidget* grid = (*dialog).*g.grid;
        QApplication::processEvents();
        const QRect second = grid->visualRect(grid->model()->index(1, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
        EXPECT_EQ(readerSelectedRows(grid), QList<int>{1}) << "after a click";
        ((*dialog).*g.modify)->click();  // its question answered yes
        EXPECT_EQ(grid->item(1, 0)->background().color(), grid->palette().color(QPalette::Highlight))
            << "the row stays chosen";
        EXPECT_EQ(readerSelectedRows(grid), QList<int>{1}) << "after Modify refilled the grid";
        dialog->cmdCancel->click();
    }
}

// Whatever a click ticks or chooses on a step of the wizard, or in the goods
// editor of the options, Space and a screen reader's Toggle do, with the
// same effects.
TEST_F(SetupTest, EveryCheckBoxAndOptionOfTheWizardAndTheEditorsReactsToTheKeysAndAReaderAsToAClick) {
    objCurrentUser = clsUser{};
    objCurrentUser.login = QStringLiteral("admin");
    for (int step = 0; step <= 5; ++step) {
        SCOPED_TRACE(step);
        const auto build = [step] { return std::unique_ptr<QWidget>(wizardAt(step).release()); };
        const QStringList faults = waysThatDifferFromAClick({build, boxesAsked(env.presenter)});
        // A step without a check box or option has nothing to try.
        if (togglesTried() > 0) EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
    objCurrentUser = clsUser{};
    // The goods page while a new article is entered (its stock choice shows).
    const QStringList faults = waysThatDifferFromAClick({[this] {
                                                             auto dialog = openOptions(6);
                                                             dialog->cmdServiceNew->click();
                                                             QApplication::processEvents();
                                                             return std::unique_ptr<QWidget>(dialog.release());
                                                         },
                                                         boxesAsked(env.presenter)});
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}
