// Return and Enter press the focused button, in a dialog whose buttons are
// made as the program makes them (no "auto default", one default button) and
// in a window that is no dialog; on any other control they press the
// dialog's default as before. Held down, a key presses once.
#include "core/button_keys.h"
#include "core/design.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
// OK (the default), Cancel, an arrow (a tool button), a check box and a box.
struct KeysWindow {
    explicit KeysWindow(QWidget* w) : window(w) {
        ok = design::button(w, QStringLiteral("ok"), 0, 0, 900, 300);
        cancel = design::button(w, QStringLiteral("cancel"), 1000, 0, 900, 300);
        arrow = new QToolButton(w);
        arrow->setObjectName(QStringLiteral("arrow"));
        arrow->setFocusPolicy(Qt::TabFocus);
        box = new QCheckBox(w);
        box->setObjectName(QStringLiteral("box"));
        text = new QLineEdit(w);
        text->setObjectName(QStringLiteral("text"));
        ok->setDefault(true);
        for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{ok, cancel, arrow, box})
            QObject::connect(b, &QAbstractButton::clicked, [this, b] { pressed << b->objectName(); });
        w->show();
        QApplication::setActiveWindow(w);
        (void)QTest::qWaitForWindowActive(w);
    }
    QWidget* named(const QString& name) const { return window->findChild<QWidget*>(name); }
    std::unique_ptr<QWidget> window;
    QPushButton *ok, *cancel;
    QToolButton* arrow;
    QCheckBox* box;
    QLineEdit* text;
    QStringList pressed;
    std::string said() const { return pressed.join(u' ').toStdString(); }
};

struct Case {
    const char* focus;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* pressed;  // in a dialog, by name, one after another
};
}  // namespace

TEST(ButtonKeys, ReturnAndEnterPressTheFocusedButtonAndElsewhereTheDefault) {
    buttonkeys::install();
    const Case cases[] = {
        {"cancel", Qt::Key_Return, {}, "cancel"},
        {"cancel", Qt::Key_Enter, Qt::KeypadModifier, "cancel"},
        {"arrow", Qt::Key_Return, {}, "arrow"},
        {"ok", Qt::Key_Return, {}, "ok"},  // once, though it is the default as well
        {"box", Qt::Key_Return, {}, "ok"},
        {"text", Qt::Key_Return, {}, "ok"},
        {"text", Qt::Key_Enter, Qt::KeypadModifier, "ok"},
        {"cancel", Qt::Key_Space, {}, "cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 on %2").arg(QKeySequence(c.key | c.modifiers).toString(), QLatin1String(c.focus)).toStdString());
        KeysWindow w(new QDialog);
        QWidget* focus = w.named(QLatin1String(c.focus));
        focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focus, c.key, c.modifiers);
        EXPECT_EQ(w.said(), c.pressed);
    }
}

// A window that is no dialog has no default for its other controls, but a
// focused button takes Return all the same.
TEST(ButtonKeys, AFocusedButtonOfAWindowThatIsNoDialogIsPressedAsWell) {
    buttonkeys::install();
    KeysWindow w(new QWidget);
    for (QWidget* focus : std::initializer_list<QWidget*>{w.cancel, w.arrow, w.text}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        w.pressed.clear();
        focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_EQ(w.said(), focus == w.text ? std::string() : focus->objectName().toStdString());
    }
}

// Return held on a button presses it once: its repeats press nothing.
TEST(ButtonKeys, AHeldReturnPressesTheFocusedButtonOnce) {
    buttonkeys::install();
    KeysWindow w(new QDialog);
    w.cancel->setFocus(Qt::TabFocusReason);
    for (bool repeat : {false, true, true, true}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(u'\r'), repeat);
        QApplication::sendEvent(w.cancel, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(u'\r'));
    QApplication::sendEvent(w.cancel, &release);
    EXPECT_EQ(w.said(), "cancel");
}

// Return held in a dialog whose default closes it: the key went down there,
// and its repeats reach the window below, or the next dialog the command
// opened, as they come. There they press nothing (the default of a window
// the key never went down in); a new press acts as ever.
TEST(ButtonKeys, AHeldReturnActsOnlyInTheWindowItWentDownIn) {
    buttonkeys::install();
    const auto send = [](QWidget* to, bool repeat) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(u'\r'), repeat);
        QApplication::sendEvent(to, &press);
    };
    KeysWindow below(new QDialog);
    KeysWindow over(new QDialog(below.window.get()));
    QObject::connect(over.ok, &QPushButton::clicked, over.window.get(), &QWidget::hide);
    over.text->setFocus(Qt::TabFocusReason);
    send(over.text, false);
    ASSERT_EQ(over.said(), "ok");
    ASSERT_FALSE(over.window->isVisible());
    QApplication::setActiveWindow(below.window.get());
    for (QWidget* focus : std::initializer_list<QWidget*>{below.text, below.box}) {
        focus->setFocus(Qt::TabFocusReason);
        send(focus, true);
        send(focus, true);
    }
    EXPECT_EQ(below.said(), "");
    // A box that writes lines takes each as a new line.
    auto* lines = new QPlainTextEdit(below.window.get());
    lines->show();
    lines->setFocus(Qt::TabFocusReason);
    send(lines, false);
    send(lines, true);
    EXPECT_EQ(lines->toPlainText(), QStringLiteral("\n\n"));
    EXPECT_EQ(below.said(), "");
    send(below.text, false);
    EXPECT_EQ(below.said(), "ok");
}

// Escape held in a dialog over a dialog: it closes the dialog it went down
// in, and its repeats closed the one below as well (the operators' window
// under the operator editor).
TEST(ButtonKeys, AHeldEscapeClosesOnlyTheWindowItWentDownIn) {
    buttonkeys::install();
    KeysWindow below(new QDialog);
    KeysWindow over(new QDialog(below.window.get()));
    over.text->setFocus(Qt::TabFocusReason);
    QTest::keyPress(over.text, Qt::Key_Escape);
    ASSERT_FALSE(over.window->isVisible());
    QApplication::setActiveWindow(below.window.get());
    below.text->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1b)), true);
        QApplication::sendEvent(below.text, &again);
    }
    QTest::keyRelease(below.text, Qt::Key_Escape);
    EXPECT_TRUE(below.window->isVisible());
    QTest::keyClick(below.text, Qt::Key_Escape);
    EXPECT_FALSE(below.window->isVisible());
}
