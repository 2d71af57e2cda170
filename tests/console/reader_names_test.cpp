// What a screen reader meets in the boot and shutdown dialogs: every control
// that takes input has a name, and no two controls share one; and what the
// keyboard meets: Tab reaches every control once a round, in reading order.
#include "console_fixture.h"

#include "console/frm_wksn_boot.h"
#include "console/frm_wksn_selection_popup.h"
#include "console/frm_wksn_shutdown.h"
#include "core/resources.h"
#include "support/reader_names.h"
#include "support/tab_walk.h"
#include "support/toggle_ways.h"

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

TEST_F(ConsoleTest, EveryControlOfTheBootAndShutdownDialogsIsNamedOnce) {
    places(2);
    frmWksnBoot boot(window.get());
    frmWksnShutdown shutdown(window.get());
    for (QDialog* d : std::initializer_list<QDialog*>{&boot, &shutdown}) {
        SCOPED_TRACE(d->metaObject()->className());
        d->show();
        QApplication::processEvents();
        expectEveryControlNamedOnce(d);
        expectTabWalksInReadingOrder(d);
    }
    // The shutdown's button shows the chosen mode's caption: a reader hears
    // it with the target, never the option's name alone.
    for (int target : {0, 1, 2})
        for (int mode : {0, 8, 2}) {
            SCOPED_TRACE(QStringLiteral("target %1, mode %2").arg(target).arg(mode).toStdString());
            shutdown.optWho[target]->setChecked(true);
            shutdown.optWho_Click(target);
            shutdown.optShutdown[mode]->setChecked(true);
            shutdown.optShutdown_Click(mode);
            expectEveryControlNamedOnce(&shutdown);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(shutdown.cmdQuit)->text(QAccessible::Name),
                      shutdown.optShutdown[mode]->text() + QStringLiteral(" (") + shutdown.optWho[target]->text() + u')');
        }
}

// The list of the workstations the group console controls was an unnamed
// "list": it is named as the button that opens it.
TEST_F(ConsoleTest, TheGroupConsolesChoiceOfWorkstationsIsNamed) {
    places(2);
    frmWksnSelectionPopup popup(window.get(), [] {});
    expectEveryControlNamedOnce(&popup);
    expectTabWalksInReadingOrder(&popup);
    EXPECT_EQ(popup.lstWorkstations->accessibleName(), modFunctions::funLoadResString(10647));
}

// Whatever a click chooses in the boot and shutdown dialogs, Space and a
// screen reader's Toggle choose, with the same effects (the targets, the
// modes, the button that says them).
TEST_F(ConsoleTest, EveryOptionOfTheBootAndShutdownDialogsReactsToTheKeysAndAReaderAsToAClick) {
    places(2);
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> windows[] = {
        {"boot", [this] { return std::unique_ptr<QWidget>(new frmWksnBoot(window.get())); }},
        {"shutdown", [this] { return std::unique_ptr<QWidget>(new frmWksnShutdown(window.get())); }}};
    for (const auto& trial : windows) {
        SCOPED_TRACE(trial.first);
        const auto& make = trial.second;  // a variable, not a structured binding: clang 14 cannot capture one
        const QStringList faults = waysThatDifferFromAClick({[&make] {
                                                                 std::unique_ptr<QWidget> d = make();
                                                                 d->show();
                                                                 QApplication::processEvents();
                                                                 return d;
                                                             },
                                                             boxesAsked(env.presenter)});
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
}
