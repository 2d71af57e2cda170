// What a screen reader meets in the boot and shutdown dialogs: every control
// that takes input has a name, and no two controls share one.
#include "console_fixture.h"

#include "console/frm_wksn_boot.h"
#include "console/frm_wksn_selection_popup.h"
#include "console/frm_wksn_shutdown.h"
#include "core/resources.h"
#include "support/reader_names.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

TEST_F(ConsoleTest, EveryControlOfTheBootAndShutdownDialogsIsNamedOnce) {
    places(2);
    frmWksnBoot boot(window.get());
    frmWksnShutdown shutdown(window.get());
    for (QDialog* d : std::initializer_list<QDialog*>{&boot, &shutdown}) {
        SCOPED_TRACE(d->metaObject()->className());
        d->show();
        QApplication::processEvents();
        // The shutdown's button says the chosen option's text: it does
        // what that option chose.
        expectEveryControlNamedOnce(d, {shutdown.cmdQuit->text()});
    }
}

// The list of the workstations the group console controls was an unnamed
// "list": it is named as the button that opens it.
TEST_F(ConsoleTest, TheGroupConsolesChoiceOfWorkstationsIsNamed) {
    places(2);
    frmWksnSelectionPopup popup(window.get(), [] {});
    expectEveryControlNamedOnce(&popup);
    EXPECT_EQ(popup.lstWorkstations->accessibleName(), modFunctions::funLoadResString(10647));
}
