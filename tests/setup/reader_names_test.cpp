// What a screen reader meets in the first-run wizard: on every step every
// control that takes input has a name, and no two controls share one; and
// what the keyboard meets: Tab reaches every control once a round, in
// reading order: the step's fields, then "< Back" before "Next >".
#include "setup_fixture.h"

#include "core/user.h"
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
