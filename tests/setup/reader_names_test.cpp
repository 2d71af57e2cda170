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

#include <QApplication>
#include <QPushButton>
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
