// A key held down, as the X11 plugin hands it on under a window manager:
// its repeats come without the repeat mark, as presses alone (the server
// asked for them so) or as a release and a press with one timestamp, and
// the window its first press showed or closed gets them. They act once, in
// the window the key went down in.
#include "core/button_keys.h"
#include "core/design.h"
#include "core/held_keys.h"

#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Whether the platform reports every key event as it sends it, before the
// toolkit hands it on (X does).
bool reported = false;

// What the platform sends: each event spontaneous, shown first to the
// shortcuts of the focus window, then to the window, with the server's
// timestamp and never marked as a repeat.
void platform(QEvent::Type type, int key, quint64 time, Qt::KeyboardModifiers modifiers = {}) {
    if (reported) heldkeys::seen(type == QEvent::KeyPress, quint32(key), time);
    QWindow* window = QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr);
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r")
                         : key == Qt::Key_Escape ? QString(QChar(0x1b))
                         : key == Qt::Key_Space ? QStringLiteral(" ")
                         : key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(key - Qt::Key_A + 'a'))
                                                                : QString();
    if (type == QEvent::KeyPress) {
        QKeyEvent shortcut(QEvent::ShortcutOverride, key, modifiers, text);
        shortcut.setTimestamp(time);
        shortcut.ignore();
        QSpontaneKeyEvent::setSpontaneous(&shortcut);
        qApp->notify(window, &shortcut);
        if (shortcut.isAccepted()) {
            // Taken by the window: no shortcut is tried, the key goes on.
        } else if (qt_sendShortcutOverrideEvent(window, time, key, modifiers, text)) {
            return;  // a shortcut took it
        }
    }
    QKeyEvent event(type, key, modifiers, text);
    event.setTimestamp(time);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(window, &event);
}
void press(int key, quint64 time, Qt::KeyboardModifiers modifiers = {}) { platform(QEvent::KeyPress, key, time, modifiers); }
void release(int key, quint64 time) { platform(QEvent::KeyRelease, key, time); }

// A dialog with its default "ok", "cancel", a box, and what was pressed.
struct HeldKeysWindow {
    explicit HeldKeysWindow(QWidget* owner = nullptr) : window(new QDialog(owner)) {
        ok = design::button(window.get(), QStringLiteral("ok"), 0, 0, 900, 300);
        cancel = design::button(window.get(), QStringLiteral("cancel"), 1000, 0, 900, 300);
        text = new QLineEdit(window.get());
        text->move(0, 400);
        ok->setDefault(true);
        for (QPushButton* b : {ok, cancel})
            QObject::connect(b, &QPushButton::clicked, [this, b] { pressed << b->objectName(); });
    }
    void activate() {
        window->show();
        window->activateWindow();
        // The platform's focus window, which its key events reach.
        (void)QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == window->windowHandle(); });
    }
    std::string said() const { return pressed.join(u' ').toStdString(); }
    std::unique_ptr<QDialog> window;
    QPushButton *ok, *cancel;
    QLineEdit* text;
    QStringList pressed;
};

// Counts the releases of the user's a control is given (not marked as a
// repeat's): what acts on a release (the page keys) acts on each.
struct Releases : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) ++count;
        return false;
    }
};

}  // namespace

// Return held on the history's delete button: its first press asks the
// question, and the question's default answered to a repeat. The repeats
// come as presses alone or as a release and a press with one timestamp;
// in neither form do they press the question's default, nor anything once
// it is gone. A new press answers it as ever.
TEST(HeldKeys, ReturnHeldOnAButtonThatAsksLeavesTheQuestionUnanswered) {
    buttonkeys::install();
    for (const bool pairs : {false, true}) {
        SCOPED_TRACE(pairs ? "a release and a press each" : "presses alone");
        HeldKeysWindow history;
        HeldKeysWindow question(history.window.get());
        QObject::connect(history.cancel, &QPushButton::clicked, [&] { question.activate(); });
        history.activate();
        history.cancel->setFocus(Qt::TabFocusReason);
        quint64 t = pairs ? 15000 : 10000;
        press(Qt::Key_Return, t);
        ASSERT_EQ(history.said(), "cancel");
        ASSERT_EQ(QGuiApplication::focusWindow(), question.window->windowHandle());
        question.text->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 4; ++i) {
            t += i ? 40 : 660;
            if (pairs) release(Qt::Key_Return, t);
            press(Qt::Key_Return, t);
        }
        EXPECT_EQ(question.said(), "");
        EXPECT_TRUE(question.window->isVisible());
        release(Qt::Key_Return, t + 30);
        press(Qt::Key_Return, t + 500);
        release(Qt::Key_Return, t + 530);
        EXPECT_EQ(question.said(), "ok");
        EXPECT_EQ(history.said(), "cancel");
    }
}

// Escape held in the operator editor: it closes the editor, and its repeats
// reached the operators' window below and closed that as well.
TEST(HeldKeys, EscapeHeldClosesTheOneWindowItWentDownIn) {
    buttonkeys::install();
    for (const bool pairs : {false, true}) {
        SCOPED_TRACE(pairs ? "a release and a press each" : "presses alone");
        HeldKeysWindow main;
        HeldKeysWindow operators(main.window.get());
        HeldKeysWindow editor(operators.window.get());
        main.activate();
        operators.activate();
        editor.activate();
        editor.text->setFocus(Qt::TabFocusReason);
        quint64 t = pairs ? 25000 : 20000;
        press(Qt::Key_Escape, t);
        ASSERT_FALSE(editor.window->isVisible());
        operators.activate();
        operators.text->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 4; ++i) {
            t += i ? 40 : 660;
            if (pairs) release(Qt::Key_Escape, t);
            press(Qt::Key_Escape, t);
        }
        EXPECT_TRUE(operators.window->isVisible());
        release(Qt::Key_Escape, t + 30);
        press(Qt::Key_Escape, t + 400);
        EXPECT_FALSE(operators.window->isVisible());
        main.activate();
        release(Qt::Key_Escape, t + 430);
        EXPECT_TRUE(main.window->isVisible());
    }
}

// Space held on a button presses it once, when it is let go. Where the
// platform sends each repeat as a release and a press with one timestamp,
// unmarked, a release waits for the press that shows it a repeat's: each
// repeat's release pressed the button (it acts on a release) and reached
// what acts on one as the user's. A release the press of another key
// follows goes on first.
TEST(HeldKeys, SpaceHeldOnAButtonPressesItOnceWhenLetGo) {
    buttonkeys::install();
    for (const bool pairs : {false, true}) {
        SCOPED_TRACE(pairs ? "a release and a press each" : "presses alone");
        heldkeys::setRepeatsInPairs(pairs);
        HeldKeysWindow w;
        w.activate();
        w.cancel->setFocus(Qt::TabFocusReason);
        Releases releases;
        w.cancel->installEventFilter(&releases);
        quint64 t = pairs ? 55000 : 50000;
        press(Qt::Key_Space, t);
        for (int i = 0; i < 4; ++i) {
            t += i ? 40 : 660;
            if (pairs) release(Qt::Key_Space, t);
            press(Qt::Key_Space, t);
        }
        EXPECT_EQ(w.said(), "");
        EXPECT_EQ(releases.count, 0);
        release(Qt::Key_Space, t + 30);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.said().empty(); }, 1000));
        EXPECT_EQ(w.said(), "cancel");
        EXPECT_EQ(releases.count, 1);
        // Let go and at once another key pressed: the release first.
        press(Qt::Key_Space, t + 500);
        release(Qt::Key_Space, t + 530);
        press(Qt::Key_A, t + 535);
        EXPECT_EQ(w.said(), "cancel cancel");
        release(Qt::Key_A, t + 560);
    }
    heldkeys::setRepeatsInPairs(false);
}

// Return on a button that asks a question, let go at once: the question's
// window blocks the one the key went down in before its release comes, and
// Qt drops a key event that reaches a blocked window before any filter sees
// it. The platform's own report of the release (X reports every key event
// as the server sends it) tells the key was let go: the next press, on the
// question, is the user's and answers it. Taken for a repeat that reached
// another window, it was dropped there: Return pressed again on the
// question answered nothing.
TEST(HeldKeys, APressAfterAReleaseQtDroppedIsTheUsers) {
    buttonkeys::install();
    reported = true;
    HeldKeysWindow history;
    HeldKeysWindow question(history.window.get());
    QObject::connect(history.cancel, &QPushButton::clicked, [&] { question.activate(); });
    history.activate();
    history.cancel->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return, 70000);
    ASSERT_EQ(QGuiApplication::focusWindow(), question.window->windowHandle());
    question.text->setFocus(Qt::TabFocusReason);
    heldkeys::seen(false, Qt::Key_Return, 70012);  // reported, and dropped by Qt
    press(Qt::Key_Return, 70500);
    release(Qt::Key_Return, 70512);
    EXPECT_EQ(question.said(), "ok");
    EXPECT_EQ(history.said(), "cancel");
    reported = false;
}

// A letter held in a box types again and again there; once its first press
// has shown another window, neither its repeats nor its release reach that
// window, nor a shortcut there (a box's Alt and a letter).
TEST(HeldKeys, OtherKeysRepeatInTheirWindowAndNowhereElse) {
    buttonkeys::install();
    HeldKeysWindow first;
    first.activate();
    first.text->setFocus(Qt::TabFocusReason);
    press(Qt::Key_A, 30000);
    press(Qt::Key_A, 30660);
    release(Qt::Key_A, 30700);
    press(Qt::Key_A, 30700);
    EXPECT_EQ(first.text->text(), QStringLiteral("aaa"));

    HeldKeysWindow second(first.window.get());
    int shortcuts = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_A), second.window.get());
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
    Releases releases;
    second.text->installEventFilter(&releases);
    second.activate();
    second.text->setFocus(Qt::TabFocusReason);
    press(Qt::Key_A, 30740);
    press(Qt::Key_A, 30780, Qt::AltModifier);
    release(Qt::Key_A, 30800);
    EXPECT_EQ(second.text->text(), QString());
    EXPECT_EQ(shortcuts, 0);
    EXPECT_EQ(releases.count, 0);
    // Pressed there anew, it acts there.
    press(Qt::Key_A, 31000, Qt::AltModifier);
    press(Qt::Key_A, 31100);
    release(Qt::Key_A, 31150);
    EXPECT_EQ(shortcuts, 1);
    EXPECT_EQ(second.text->text(), QStringLiteral("a"));
    EXPECT_EQ(releases.count, 1);
    EXPECT_EQ(first.text->text(), QStringLiteral("aaa"));
}

// A key let go in another program (the keyboard went there) is held no
// more: its next press in the program is the user's.
TEST(HeldKeys, AKeyHeldWhenTheProgramLostTheKeyboardIsForgotten) {
    buttonkeys::install();
    HeldKeysWindow w;
    w.activate();
    w.text->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return, 40000);
    ASSERT_EQ(w.said(), "ok");
    for (const Qt::ApplicationState state : {Qt::ApplicationInactive, Qt::ApplicationActive}) {
        QApplicationStateChangeEvent change(state);
        QCoreApplication::sendEvent(qApp, &change);
    }
    press(Qt::Key_Return, 45000);
    release(Qt::Key_Return, 45030);
    EXPECT_EQ(w.said(), "ok ok");
}

