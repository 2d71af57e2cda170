// Where the focus goes when a dialog closes: back to the control that
// opened it, also when the control's own command switched it off or hid it
// meanwhile (with a dialog, a progress window or nothing shown); not when
// the program or the operator has put the focus elsewhere, nor to a control
// no dialog was opened from.
#include "core/dialog_focus.h"
#include "core/button_keys.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <gtest/gtest.h>

namespace {
// A window with a button that opens a dialog, and the controls after it.
struct FocusWindow {
    QWidget window;
    QPushButton* opener = new QPushButton(QStringLiteral("Export..."), &window);
    QLineEdit* box = new QLineEdit(&window);
    QPushButton* next = new QPushButton(QStringLiteral("Print"), &window);
    std::function<void()> command;  // what the button does
    FocusWindow() {
        dialogfocus::install();
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : {static_cast<QWidget*>(opener), static_cast<QWidget*>(box), static_cast<QWidget*>(next)}) layout->addWidget(w);
        opener->setObjectName(QStringLiteral("opener"));
        next->setObjectName(QStringLiteral("next"));
        box->setObjectName(QStringLiteral("box"));
        QObject::connect(opener, &QPushButton::clicked, [this] { command(); });
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // A dialog over the window, closed by Escape once it shows.
    void askSomething() {
        QDialog dialog(&window);
        QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        dialog.exec();
    }
    // The window active again, as the desktop makes it once the dialog is
    // gone: the control with the focus.
    std::string focusAfterwards() {
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
        return focused();
    }
    static std::string focused() {
        const QWidget* w = QApplication::focusWidget();
        return w ? w->objectName().toStdString() : "nothing";
    }
};
}  // namespace

// The export's way: the button switched off for the work, the dialog asked
// meanwhile, the button on again once the work is done. Qt passed the focus
// on to the next button and left it there; and likewise for a button hidden
// while it works, and one switched off only while its dialog is open.
TEST(DialogFocus, TheFocusComesBackToTheControlThatOpenedTheDialogOnceItCanTakeIt) {
    struct Case {
        const char* name;
        std::function<void(FocusWindow&)> command;
    };
    const Case cases[] = {
        {"switched off for the work", [](FocusWindow& w) {
             w.opener->setEnabled(false);
             w.askSomething();
             QCoreApplication::processEvents();  // the work, the event loop running
             w.opener->setEnabled(true);
         }},
        {"hidden for the work", [](FocusWindow& w) {
             w.opener->hide();
             w.askSomething();
             w.opener->show();
         }},
        {"switched off while the dialog is open", [](FocusWindow& w) {
             QTimer::singleShot(0, w.opener, [&w] { w.opener->setEnabled(false); });
             w.askSomething();
             w.opener->setEnabled(true);
         }},
        {"switched off for the work, on again while the dialog is open", [](FocusWindow& w) {
             w.opener->setEnabled(false);
             QTimer::singleShot(0, w.opener, [&w] { w.opener->setEnabled(true); });
             w.askSomething();
         }},
        {"switched off with the box after it", [](FocusWindow& w) {
             w.opener->setEnabled(false);
             w.box->setEnabled(false);
             w.askSomething();
             w.opener->setEnabled(true);
             w.box->setEnabled(true);
         }},
        {"switched off for the work, no dialog", [](FocusWindow& w) {
             w.opener->setEnabled(false);
             QCoreApplication::processEvents();  // the work
             w.opener->setEnabled(true);
         }},
        {"switched off as a progress window shows over it", [](FocusWindow& w) {
             QWidget progress(&w.window, Qt::Tool);
             progress.show();
             QApplication::setActiveWindow(&progress);  // as the desktop may make it
             w.opener->setEnabled(false);
             QCoreApplication::processEvents();
             w.opener->setEnabled(true);
         }},
        {"a dialog and nothing else", [](FocusWindow& w) { w.askSomething(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusWindow w;
        w.command = [&] { c.command(w); };
        w.opener->setFocus();
        QTest::keyClick(w.opener, Qt::Key_Space);
        EXPECT_EQ(w.focusAfterwards(), "opener");
    }
}

// The focus stays where it was put after the dialog: by the command itself
// (it ends on another control on purpose), or by the operator's own keys in
// the window while the work still runs, also in the control Qt had passed
// the focus on to (a box he types in, a button he presses).
TEST(DialogFocus, TheFocusPutElsewhereStaysThere) {
    for (const bool asks : {true, false}) {
        SCOPED_TRACE(asks ? "a dialog" : "no dialog");
        FocusWindow w;
        w.command = [&w, asks] {
            w.opener->setEnabled(false);
            if (asks) w.askSomething();
            w.next->setFocus();
            w.opener->setEnabled(true);
        };
        w.opener->setFocus();
        QTest::keyClick(w.opener, Qt::Key_Space);
        EXPECT_EQ(w.focusAfterwards(), "next");
    }
    // Return on the button Qt passed the focus on to (the box takes none
    // here) is his key as Space is: it was taken by the rule for buttons
    // before the return saw it, and the focus went back to the opener.
    struct Way {
        const char* name;
        const char* passedTo;
        std::function<void(FocusWindow&)> act;
        QString typed;
        int printed;  // presses of the button it was passed on to
    };
    const Way ways[] = {
        {"types where the focus is", "box", [](FocusWindow& w) { QTest::keyClicks(w.box, QStringLiteral("12")); }, QStringLiteral("12")},
        {"moves on", "box", [](FocusWindow& w) { QTest::keyClick(w.box, Qt::Key_Tab); }, QString(), 0},
        {"Space on the button", "next", [](FocusWindow& w) { QTest::keyClick(w.next, Qt::Key_Space); }, QString(), 1},
        {"Return on the button", "next", [](FocusWindow& w) { QTest::keyClick(w.next, Qt::Key_Return); }, QString(), 1},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        FocusWindow w;
        buttonkeys::install();
        int printed = 0;
        QObject::connect(w.next, &QPushButton::clicked, [&printed] { ++printed; });
        if (std::string(way.passedTo) == "next") w.box->setFocusPolicy(Qt::NoFocus);
        w.command = [&w] {
            w.opener->setEnabled(false);
            w.askSomething();
            QTimer::singleShot(50, w.opener, [&w] { w.opener->setEnabled(true); });
        };
        w.opener->setFocus();
        QTest::keyClick(w.opener, Qt::Key_Space);
        ASSERT_EQ(w.focusAfterwards(), way.passedTo);  // the work runs on, the button off
        way.act(w);
        const std::string there = FocusWindow::focused();
        QTest::qWait(100);
        EXPECT_EQ(FocusWindow::focused(), there);
        EXPECT_EQ(w.box->text(), way.typed);
        EXPECT_EQ(printed, way.printed);
    }
}

// A dialog that no control opened (a box the workstations' traffic or a
// timer brings up) gives the focus to no control switched off before it:
// the focus a refresh pushed off a button stays where Qt put it when the
// button comes back.
TEST(DialogFocus, ADialogNoControlOpenedGivesTheFocusToNone) {
    FocusWindow w;
    w.opener->setFocus();
    w.opener->setEnabled(false);  // a refresh switches it off
    ASSERT_EQ(FocusWindow::focused(), "box");
    // The event loop waits between, as it does between a refresh and a box.
    QEventLoop loop;
    QTimer::singleShot(0, &w.window, [&w] { w.askSomething(); });
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    w.opener->setEnabled(true);
    EXPECT_EQ(w.focusAfterwards(), "box");
}
