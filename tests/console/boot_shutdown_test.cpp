// The boot dialog (which workstations it lists and wakes, one packet each,
// read back on loopback) and the shutdown dialog (targets, modes, the
// operator's password, and the workstation it keeps).
#include "console_fixture.h"

#include "console/frm_wksn_boot.h"
#include "console/frm_wksn_shutdown.h"
#include "core/clock.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "support/option_sets.h"
#include "support/toggle_ways.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
using namespace protocol;

struct Boot : ConsoleTest {
    MagicPacketCatcher catcher;
    std::vector<std::unique_ptr<FakeWorkstation>> ws;
    // PC-1 connected, PC-2 and PC-3 gone. (An address that is no adapter's
    // never becomes a known place: the link refuses it.)
    void SetUp() override {
        ConsoleTest::SetUp();
        places(4);
        ws.push_back(station(1, QStringLiteral("02-00-00-00-00-01")));
        ws.push_back(station(2, QStringLiteral("02:00:00:00:00:02")));
        ws.push_back(station(3, QStringLiteral("020000000003")));
        report(*ws[0], 2);
        ws[1]->close();
        ws[2]->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
        tick();
    }
};

// The café's workstations, switched off since yesterday, as the start-up
// reads them from the stored list, and a room of `places` places.
struct BootCafe : ConsoleTest {
    MagicPacketCatcher catcher;
    static constexpr int kCafe = 6;
    void SetUp() override {
        ConsoleTest::SetUp();
        arrMacAddresses.clear();
        for (int n = 1; n <= kCafe; ++n)
            arrMacAddresses << defaultMac(n) << QStringLiteral("PC-%1").arg(n)
                            << QString::number(appclock::nowDay() - 1, 'f', 6);
        places(kCafe + 2);
    }
};

struct Shutdown : ConsoleTest {
    std::unique_ptr<FakeWorkstation> a, b;
    void SetUp() override {
        ConsoleTest::SetUp();
        places(2);
        a = station(1);
        b = station(2);
        record(1)->State = 2;
        record(2)->State = 6;
        objCurrentUser.Passwd = QStringLiteral("Secret");
    }
    static QByteArray order(int mode) { return encode(out::ShutdownWksn, {QString::number(mode)}); }
    static bool asks(const frmWksnShutdown& d) { return !d.fraPasswordFrame->isHidden(); }
};
}  // namespace

TEST_F(Boot, ListsTheKnownDisconnectedWorkstationsThatCanBeWokenAndAllWakesEveryValidOne) {
    frmWksnBoot dialog(window.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("บูตเครื่องลูกข่าย"));  // Thai as the dialog; it was English
    ASSERT_EQ(dialog.lstWksns->count(), 2);
    EXPECT_EQ(dialog.lstWksns->item(0)->text(), QStringLiteral("PC-2"));
    EXPECT_FALSE(dialog.lstWksns->isEnabled());
    EXPECT_TRUE(dialog.optWho[1]->isEnabled());
    EXPECT_FALSE(dialog.optWho[2]->isEnabled());  // no tile selected
    EXPECT_EQ(dialog.intBootTarget, 0);
    dialog.cmdBoot_Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(catcher.addresses(), QStringList({"020000000001", "020000000002", "020000000003"}));
}

TEST_F(Boot, TheSelectedPlaceOrTheMarkedEntriesAreWokenAlone) {
    console->ucWorkstations_Click(2);
    {
        frmWksnBoot dialog(window.get());
        EXPECT_TRUE(dialog.optWho[2]->isChecked());
        EXPECT_EQ(dialog.intBootTarget, 2);
        dialog.cmdBoot_Click();
    }
    EXPECT_EQ(catcher.addresses(), QStringList({"020000000002"}));

    // A present workstation is not offered as the selected machine.
    console->ucWorkstations_Click(1);
    frmWksnBoot dialog(window.get());
    EXPECT_FALSE(dialog.optWho[2]->isEnabled());
    dialog.optWho_Click(1);
    EXPECT_TRUE(dialog.lstWksns->isEnabled());
    dialog.lstWksns->item(0)->setCheckState(Qt::Checked);
    dialog.optWho_Click(0);  // choosing another target unmarks the list
    EXPECT_EQ(dialog.lstWksns->item(0)->checkState(), Qt::Unchecked);
    dialog.optWho_Click(1);
    dialog.cmdBoot_Click();
    EXPECT_EQ(catcher.addresses(), QStringList({"020000000002"}));  // nothing marked: nothing sent
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // The known list shrinks while the dialog is open: a place that is gone
    // is passed over.
    frmWksnBoot later(window.get());
    later.optWho_Click(1);
    for (int i = 0; i < later.lstWksns->count(); ++i) later.lstWksns->item(i)->setCheckState(Qt::Checked);
    colKnownWorkstations.removeAt(3);
    later.cmdBoot_Click();
    EXPECT_EQ(later.result(), QDialog::Accepted);
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_EQ(catcher.addresses(), QStringList({"020000000002", "020000000002"}));
}

TEST_F(Shutdown, WithoutAPresentSelectedWorkstationItOpensOnAllAndAsksThePassword) {
    frmWksnShutdown dialog(window.get());
    EXPECT_FALSE(dialog.optWho[0]->isEnabled());
    EXPECT_TRUE(dialog.optWho[1]->isChecked());
    EXPECT_EQ(dialog.intShutdownTarget, 1);
    EXPECT_EQ(dialog.intShutdownMode, 8);
    EXPECT_EQ(dialog.cmdQuit->text(), res(10121));
    EXPECT_EQ(dialog.lblHelp->text(), res(10117) + res(10121).toLower());
    EXPECT_TRUE(asks(dialog));

    dialog.txtPassword->setText(QStringLiteral("secret"));
    dialog.cmdQuit_Click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({3}));
    EXPECT_TRUE(dialog.txtPassword->text().isEmpty());
    EXPECT_EQ(dialog.result(), 0);
    dialog.optShutdown_Click(2);
    EXPECT_EQ(dialog.cmdQuit->text(), res(10122));
    dialog.txtPassword->setText(QStringLiteral("Secret"));
    dialog.cmdQuit_Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(a->waitForReceived(order(2)));
    ASSERT_TRUE(b->waitForReceived(order(2)));
}

TEST_F(Shutdown, TheSelectedWorkstationInUseNeedsThePasswordAnAvailableOneDoesNot) {
    console->ucWorkstations_Click(1);
    {
        frmWksnShutdown dialog(window.get());
        EXPECT_TRUE(dialog.optWho[0]->isChecked());
        EXPECT_FALSE(asks(dialog));
        dialog.cmdQuit_Click();
    }
    ASSERT_TRUE(a->waitForReceived(order(8)));
    console->ucWorkstations_Click(2);
    frmWksnShutdown dialog(window.get());
    EXPECT_TRUE(asks(dialog));
    // Machines not in use: never asked, only the available ones.
    dialog.optWho_Click(2);
    EXPECT_FALSE(asks(dialog));
    a->clearReceived();
    dialog.cmdQuit_Click();
    ASSERT_TRUE(a->waitForReceived(order(8)));
    FakeWorkstation::settle(20);
    EXPECT_FALSE(b->received().contains(out::ShutdownWksn));
}

// The selected workstation is named, as the questions on one workstation
// name it: the option said only "the selected one", and a reader heard the
// confirm button say a mode and that. Without a tile chosen (the group
// console) there is no name to give.
TEST_F(Shutdown, TheSelectedWorkstationIsNamedOnItsOptionAndTheConfirmButton) {
    const auto said = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    console->ucWorkstations_Click(2);
    {
        frmWksnShutdown dialog(window.get());
        EXPECT_EQ(said(dialog.optWho[0]), res(10118) + QStringLiteral(": PC-2"));
        EXPECT_EQ(said(dialog.cmdQuit), res(10121) + QStringLiteral(" (") + res(10118) + QStringLiteral(": PC-2)"));
        dialog.subLocalizeInterface();  // the texts set again while it is open
        EXPECT_EQ(said(dialog.optWho[0]), res(10118) + QStringLiteral(": PC-2"));
    }
    // A name is shown as it stands: an "&" in it is no access key.
    objSelectedWorkstation->WorkstationName = QStringLiteral("Bar & Grill");
    {
        frmWksnShutdown dialog(window.get());
        EXPECT_EQ(said(dialog.optWho[0]), res(10118) + QStringLiteral(": Bar & Grill"));
    }
    console->fraWksnConsole_Click();
    frmWksnShutdown dialog(window.get());
    EXPECT_EQ(said(dialog.optWho[0]), res(10118));
}

TEST_F(Shutdown, TheOrderReachesTheWorkstationChosenWhenTheDialogOpenedOrNone) {
    console->ucWorkstations_Click(1);
    frmWksnShutdown dialog(window.get());
    // The selection moves, then the chosen workstation goes, while the dialog is open.
    console->ucWorkstations_Click(2);
    a->close();
    ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
    dialog.cmdQuit_Click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({44}));
    FakeWorkstation::settle(20);
    EXPECT_FALSE(b->received().contains(out::ShutdownWksn));
}

TEST_F(Shutdown, TheOptionsDialogOpensItOnEveryWorkstationAndARestart) {
    console->ucWorkstations_Click(1);
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmWksnShutdown*>(QApplication::activeModalWidget());
        if (!d) return;
        checked = d->intShutdownTarget == 1 && d->intShutdownMode == 2 && !d->fraPasswordFrame->isHidden() &&
                  d->optWho[1]->isChecked() && !d->optWho[0]->isChecked() && d->optShutdown[2]->isChecked() &&
                  !d->optShutdown[8]->isChecked() && !d->optShutdown[0]->isChecked();
        d->cmdCancel_Click();
    });
    frmWksnShutdown::showAllRestartOver(window.get());
    EXPECT_TRUE(checked);
    FakeWorkstation::settle(20);
    EXPECT_FALSE(a->received().contains(out::ShutdownWksn));
}

TEST_F(Shutdown, TargetsAndModesAreTwoSetsAndTheModeSentIsTheOneTicked) {
    console->ucWorkstations_Click(1);
    frmWksnShutdown dialog(window.get());
    dialog.show();
    EXPECT_EQ(clickThroughOptionSets({optionsOf(dialog.optWho), optionsOf(dialog.optShutdown)}), QStringList());

    for (int mode : {2, 8, 0, 2}) {
        clickOption(dialog.optShutdown[mode]);
        QList<int> ticked;
        for (int m : dialog.optShutdown.keys())
            if (dialog.optShutdown[m]->isChecked()) ticked << m;
        EXPECT_EQ(ticked, QList<int>({mode}));
        EXPECT_EQ(dialog.intShutdownMode, mode);
    }
    clickOption(dialog.optWho[2]);
    dialog.cmdQuit_Click();
    ASSERT_TRUE(a->waitForReceived(order(2)));
}

TEST_F(Boot, TheTargetsAreOneSetUnderClicks) {
    console->ucWorkstations_Click(2);
    frmWksnBoot dialog(window.get());
    dialog.show();
    EXPECT_EQ(clickThroughOptionSets({optionsOf(dialog.optWho)}), QStringList());
}

// A peer that connects over and over from one address, naming a new adapter
// each time, leaves the boot dialog listing every one of the café's
// switched-off workstations, and "all" wakes each of them. The flood once
// pushed them out of the known list, and the counter could wake none.
TEST_F(BootCafe, AFloodOfAdaptersLeavesEveryWorkstationOfTheCafeToWake) {
    for (int i = 0; i < 40; ++i) {
        auto peer = connectFrom("127.0.0.5");
        ASSERT_TRUE(peer) << i;
        send(*peer, msg(in::WorkstationName, {QStringLiteral("ATK-%1").arg(i)}) +
                        msg(in::ComputerName, {QStringLiteral("atk"), QStringLiteral("u"), QStringLiteral("0"),
                                               QStringLiteral("0A00000000%1").arg(i, 2, 16, QLatin1Char('0'))}));
        peer->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 0; })) << i;
    }
    tick();
    frmWksnBoot dialog(window.get());
    QStringList listed;
    for (int i = 0; i < dialog.lstWksns->count(); ++i) listed << dialog.lstWksns->item(i)->text();
    for (int n = 1; n <= kCafe; ++n) EXPECT_TRUE(listed.contains(QStringLiteral("PC-%1").arg(n))) << n;
    EXPECT_LE(listed.size(), kCafe + 2);
    dialog.cmdBoot_Click();
    const QStringList woken = catcher.addresses();
    for (int n = 1; n <= kCafe; ++n) EXPECT_TRUE(woken.contains(defaultMac(n))) << n;
}

// One adapter is one workstation to wake however it was written: PC-1,
// stored with ":" as an earlier version kept it and connected now writing
// it plain, is not offered (it is on), and "all" wakes it once. It was once
// listed under its stored form beside its connected entry, and woken twice.
TEST_F(BootCafe, AWorkstationWritingItsAdapterAnotherWayIsOneToWake) {
    arrMacAddresses[0] = QStringLiteral("02:00:00:00:00:01");
    places(kCafe + 2);
    auto pc1 = station(1);
    tick();
    frmWksnBoot dialog(window.get());
    QStringList listed;
    for (int i = 0; i < dialog.lstWksns->count(); ++i) listed << dialog.lstWksns->item(i)->text();
    EXPECT_FALSE(listed.contains(QStringLiteral("PC-1")));
    EXPECT_EQ(listed.size(), kCafe - 1);
    dialog.cmdBoot_Click();
    EXPECT_EQ(catcher.addresses().count(defaultMac(1)), 1);
    EXPECT_EQ(catcher.addresses().size(), kCafe);
}

// The workstation ticked is the one woken, though the list changed while the
// dialog was open: PC-10, connecting meanwhile, takes its place in name order
// before PC-2. The dialog once kept each line's position in the list, and
// woke PC-2 for PC-3.
TEST_F(BootCafe, TheWorkstationTickedIsWokenThoughTheListChangedMeanwhile) {
    frmWksnBoot dialog(window.get());
    dialog.optWho[1]->setChecked(true);
    dialog.optWho_Click(1);
    const auto lines = dialog.lstWksns->findItems(QStringLiteral("PC-3"), Qt::MatchExactly);
    ASSERT_EQ(lines.size(), 1);
    lines.front()->setCheckState(Qt::Checked);
    auto pc10 = station(10);
    ASSERT_EQ(colKnownWorkstations.at(2)->WorkstationName, QStringLiteral("PC-10"));
    dialog.cmdBoot_Click();
    EXPECT_EQ(catcher.addresses(), QStringList{defaultMac(3)});
}

// Whatever a click ticks in the list of the workstations to wake, Space and
// a screen reader's Toggle and Press tick; each entry tells a reader whether
// it is ticked, and the one a reader ticks is woken. A reader's Toggle only
// selected the entry, which said nothing of its box.
TEST_F(Boot, EachWorkstationOfTheListTicksByEveryWayAsByAClickAndSaysWhetherItIsTicked) {
    const auto build = [this] {
        auto dialog = std::make_unique<frmWksnBoot>(window.get());
        dialog->show();
        QApplication::processEvents();
        dialog->optWho[1]->click();  // these workstations: the list takes the ticks
        return std::unique_ptr<QWidget>(dialog.release());
    };
    const QStringList faults = waysThatDifferFromAClick({build, boxesAsked(env.presenter)});
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();

    frmWksnBoot dialog(window.get());
    dialog.optWho[1]->click();
    QAccessibleInterface* second = QAccessible::queryAccessibleInterface(dialog.lstWksns)->child(1);
    EXPECT_TRUE(second->state().checkable);
    EXPECT_FALSE(second->state().checked);
    second->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(second->state().checked);
    dialog.cmdBoot->click();
    EXPECT_EQ(catcher.addresses(), QStringList({"020000000003"}));
}

// The arrow keys choose "these workstations" and leave the focus on that
// option, the next arrow going on among the options: the focus went to the
// list and back at once (four focus events within 11 ms, each told a
// reader). A click on the option still takes the focus to the list, where
// the ticks are.
TEST_F(Boot, TheArrowKeysChooseTheListedWorkstationsAndTheFocusStaysOnTheOption) {
    frmWksnBoot dialog(window.get());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.optWho[0]->setFocus();
    QStringList focused;
    const QMetaObject::Connection watching = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
        focused << (now ? now->objectName() : QStringLiteral("nothing"));
    });
    QTest::keyClick(dialog.optWho[0], Qt::Key_Down);
    EXPECT_TRUE(dialog.optWho[1]->isChecked());
    EXPECT_EQ(dialog.intBootTarget, 1);
    EXPECT_TRUE(dialog.lstWksns->isEnabled());
    EXPECT_EQ(focused, QStringList{QStringLiteral("optWho_1")});
    QTest::keyClick(dialog.optWho[1], Qt::Key_Up);
    EXPECT_TRUE(dialog.optWho[0]->isChecked());
    EXPECT_FALSE(dialog.lstWksns->isEnabled());
    EXPECT_EQ(focused, QStringList({QStringLiteral("optWho_1"), QStringLiteral("optWho_0")}));
    QObject::disconnect(watching);

    QTest::mouseClick(dialog.optWho[1], Qt::LeftButton, {}, QPoint(6, dialog.optWho[1]->height() / 2));
    EXPECT_TRUE(dialog.optWho[1]->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), dialog.lstWksns);

    // A reader's Toggle is a click, from wherever the keyboard is.
    dialog.optWho[0]->click();
    dialog.optWho[0]->setFocus();
    QAccessibleInterface* option = QAccessible::queryAccessibleInterface(dialog.optWho[1]);
    ASSERT_TRUE(option && option->actionInterface());
    option->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(dialog.optWho[1]->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), dialog.lstWksns);
}

// The shutdown dialog's options send the focus to the password box when
// chosen by a click; chosen by the arrow keys, the focus stays on the option
// the arrows reach (sent to the password box, it went there and back at
// once, and a reader was told both).
TEST_F(Shutdown, TheArrowKeysChooseAnOptionAndTheFocusStaysOnIt) {
    frmWksnShutdown dialog(window.get());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_TRUE(asks(dialog));
    dialog.optShutdown[8]->setFocus();
    QStringList focused;
    const QMetaObject::Connection watching = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
        focused << (now ? now->objectName() : QStringLiteral("nothing"));
    });
    QTest::keyClick(dialog.optShutdown[8], Qt::Key_Down);
    EXPECT_TRUE(dialog.optShutdown[2]->isChecked());
    EXPECT_EQ(dialog.intShutdownMode, 2);
    EXPECT_EQ(focused, QStringList{QStringLiteral("optShutdown_2")});
    QObject::disconnect(watching);

    QTest::mouseClick(dialog.optShutdown[0], Qt::LeftButton, {}, QPoint(6, dialog.optShutdown[0]->height() / 2));
    EXPECT_EQ(dialog.intShutdownMode, 0);
    EXPECT_EQ(QApplication::focusWidget(), dialog.txtPassword);
}
