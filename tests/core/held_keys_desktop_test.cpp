// Space held on a real desktop (Xvfb, a window manager, the X server's own
// auto-repeat) presses a focused button once, when it is let go, whether the
// server sends the repeats as presses alone or as a release and a press
// each. A button acts on the release, and so do the page keys (F3, F4) and
// the history's C and P: a repeat's release that Qt left unmarked reached
// them as the operator's.
#include "core/button_keys.h"
#include "core/design.h"
#include "support/real_desktop.h"

#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Counts the releases of the operator's a control is given.
struct LetGo : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) ++count;
        return false;
    }
};
}  // namespace

// The child: a dialog with a button (its default) and a box, the focus on
// the button; it reports how often the button was pressed (and how often
// while the key was still down), the releases it was given and the box.
TEST(ButtonOnADesktop, DISABLED_Focused) {
    buttonkeys::install();
    QDialog d;
    QPushButton* ok = design::button(&d, QStringLiteral("ok"), 0, 0, 900, 300);
    auto* box = new QLineEdit(&d);
    box->move(0, 400);
    ok->setDefault(true);
    LetGo letGo;
    ok->installEventFilter(&letGo);
    int pressed = 0, whileHeld = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] {
        ++pressed;
        if (childKeyHeld()) ++whileHeld;
    });
    bool reported = false;
    childOnReport([&] {
        childSays(QStringLiteral("pressed %1, %2 of them held").arg(pressed).arg(whileHeld));
        childSays(QStringLiteral("let go %1").arg(letGo.count));
        childSays(QStringLiteral("box \"%1\"").arg(box->text()));
        reported = true;
        childClosesAll();
    });
    QTimer::singleShot(0, &d, [&] {
        (void)QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == d.windowHandle(); }, 20000);
        ok->setFocus(Qt::TabFocusReason);
        childReady();
    });
    d.exec();
    (void)QTest::qWaitFor([&] { return reported; }, 60000);
}

TEST(HeldOnADesktop, SpaceOnAFocusedButtonPressesItOnceWhenLetGo) {
    RealDesktop desktop;
    if (!desktop.failure().isEmpty()) GTEST_SKIP() << desktop.failure().toStdString();
    for (const auto& [repeats, said] : desktop.heldOver(QStringLiteral("ButtonOnADesktop.DISABLED_Focused"), QStringLiteral("space"))) {
        SCOPED_TRACE(repeats);
        ASSERT_FALSE(said.isEmpty()) << desktop.failure().toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("pressed 1, 0 of them held\n"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("let go 1\n"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("box \"\"\n"))) << said.toStdString();
    }
}
