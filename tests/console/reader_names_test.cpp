// What a screen reader meets in the boot and shutdown dialogs: every control
// that takes input has a name, and no two controls share one.
#include "console_fixture.h"

#include "console/frm_wksn_boot.h"
#include "console/frm_wksn_shutdown.h"
#include "support/reader_names.h"

#include <QApplication>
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
