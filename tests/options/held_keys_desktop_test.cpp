// Escape held on a real desktop (Xvfb, a window manager, the X server's own
// auto-repeat) in the options' folder dialog closes that dialog alone: its
// repeats came unmarked and closed the options below it as well.
#include "options_fixture.h"

#include "support/real_desktop.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class OptionsOnADesktop : public OptionsTest {};

// The child: the options, the backup folder's dialog opened over them by its
// browse button; it reports which is open.
TEST_F(OptionsOnADesktop, DISABLED_FolderDialogOverTheOptions) {
    frmOptions options;
    bool reported = false;
    childOnReport([&] {
        const auto state = [](bool open) { return QLatin1String(open ? "open" : "closed"); };
        childSays(QStringLiteral("options ") + state(options.isVisible()));
        childSays(QStringLiteral("folder dialog ") + state(qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
        reported = true;
        childClosesAll();
    });
    QTimer ready;
    ready.setInterval(50);
    QObject::connect(&ready, &QTimer::timeout, [&] {
        auto* folders = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!folders || QGuiApplication::focusWindow() != folders->windowHandle()) return;
        ready.stop();
        childReady();
    });
    QTimer::singleShot(0, &options, [&] {
        (void)QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == options.windowHandle(); }, 20000);
        ready.start();
        options.cmdDBBackupPath->click();
    });
    options.exec();
    (void)QTest::qWaitFor([&] { return reported; }, 60000);
}

TEST(HeldOnADesktop, EscapeInTheFolderDialogClosesItAlone) {
    RealDesktop desktop;
    if (!desktop.failure().isEmpty()) GTEST_SKIP() << desktop.failure().toStdString();
    for (const auto& [repeats, said] :
         desktop.heldOver(QStringLiteral("OptionsOnADesktop.DISABLED_FolderDialogOverTheOptions"), QStringLiteral("Escape"))) {
        SCOPED_TRACE(repeats);
        ASSERT_FALSE(said.isEmpty()) << desktop.failure().toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("options open\n"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("folder dialog closed\n"))) << said.toStdString();
    }
}
