// Escape held on a real desktop (Xvfb, a window manager, the X server's own
// auto-repeat) in the operator editor closes the editor alone. Its repeats
// came unmarked and closed the operators' window below it as well.
#include "operators/frm_user_admin.h"
#include "operators/frm_user_admin_config.h"
#include "operators_fixture.h"
#include "support/real_desktop.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class OperatorsOnADesktop : public OperatorsTest {};

// The child: the operators' window, its editor opened by "เพิ่ม..." over
// it, the focus in the editor's name box; it reports which is open.
TEST_F(OperatorsOnADesktop, DISABLED_EditorOverTheOperators) {
    window->show();
    frmUserAdmin admin(window.get());
    bool reported = false;
    childOnReport([&] {
        const auto state = [](bool open) { return QLatin1String(open ? "open" : "closed"); };
        childSays(QStringLiteral("operators ") + state(admin.isVisible()));
        childSays(QStringLiteral("editor ") + state(qobject_cast<frmUserAdminConfig*>(QApplication::activeModalWidget())));
        reported = true;
        childClosesAll();
    });
    whenModal<frmUserAdminConfig>([](frmUserAdminConfig& editor) {
        (void)QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == editor.windowHandle(); }, 20000);
        editor.txtFullName->setFocus(Qt::TabFocusReason);
        childReady();
    });
    QTimer::singleShot(0, &admin, [&] {
        (void)QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == admin.windowHandle(); }, 20000);
        admin.cmdAdd->click();
    });
    admin.exec();
    (void)QTest::qWaitFor([&] { return reported; }, 60000);
}

TEST(HeldOnADesktop, EscapeInTheOperatorEditorClosesItAlone) {
    RealDesktop desktop;
    if (!desktop.failure().isEmpty()) GTEST_SKIP() << desktop.failure().toStdString();
    for (const auto& [repeats, said] :
         desktop.heldOver(QStringLiteral("OperatorsOnADesktop.DISABLED_EditorOverTheOperators"), QStringLiteral("Escape"))) {
        SCOPED_TRACE(repeats);
        ASSERT_FALSE(said.isEmpty()) << desktop.failure().toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("operators open\n"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("editor closed\n"))) << said.toStdString();
    }
}
