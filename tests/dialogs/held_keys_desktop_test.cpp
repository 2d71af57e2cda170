// Return held on a real desktop (Xvfb, a window manager, the X server's own
// auto-repeat): on the history's delete button it asks once and answers
// nothing. The repeats came unmarked, and the first one answered the
// question with its default: the recharge was deleted (7 h to 6 h) without
// the operator's answer.
#include "dialogs_fixture.h"

#include "core/messages.h"
#include "dialogs/frm_card_history.h"
#include "journals/flex_grid.h"
#include "support/real_desktop.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr double kHour = 1.0 / 24;

// The program's own boxes, each number noted, and its answer once given.
class NotedBoxes final : public modMessageManager::Presenter {
public:
    explicit NotedBoxes(modMessageManager::Presenter* before) : before_(before) {
        modMessageManager::setPresenter(nullptr);
        boxes_ = &modMessageManager::presenter();
        modMessageManager::setPresenter(this);
    }
    ~NotedBoxes() override { modMessageManager::setPresenter(before_); }
    qint16 show(const modMessageManager::MessageBoxSpec& box) override {
        said << QString::number(box.number);
        const qint16 answer = boxes_->show(box);
        said.last() += u'=' + QString::number(answer);
        return answer;
    }
    QStringList said;

private:
    modMessageManager::Presenter* before_;
    modMessageManager::Presenter* boxes_;
};
}  // namespace

class HistoryOnADesktop : public DialogTest {};

// The child: the history of card 500001 (7 h) with its recharge of 1 h
// chosen and the focus on the delete button; it reports the boxes asked
// (with their answers), the window open and the card's credit in hours.
TEST_F(HistoryOnADesktop, DISABLED_DeleteFocused) {
    addCard({500001, 7 * kHour});
    addIncome(2, 20, kHour, QStringLiteral("L"), 500001);
    selectCardRecord(500001);
    window->show();
    NotedBoxes boxes(&env.presenter);
    frmCardHistory d(window.get());
    d.subSetHistoryType(1);
    bool reported = false;
    childOnReport([&] {
        childSays(QStringLiteral("boxes ") + boxes.said.join(u' '));
        const QWidget* open = QApplication::activeModalWidget();
        childSays(QStringLiteral("open ") + (open ? QLatin1String(open->metaObject()->className()) : QLatin1String("none")));
        childSays(QStringLiteral("credit ") +
                  QString::number(value(QStringLiteral("SELECT time_credit FROM cards WHERE ID = ?"), 500001).toDouble() * 24));
        reported = true;
        childClosesAll();
    });
    QTimer::singleShot(0, &d, [&] {
        (void)QTest::qWaitFor([&] { return d.activated() && QGuiApplication::focusWindow() == d.windowHandle(); }, 20000);
        d.fxgRecharges->setRow(1);
        d.cmdDeleteRecharge->setFocus(Qt::TabFocusReason);
        childReady();
    });
    d.exec();
    (void)QTest::qWaitFor([&] { return reported; }, 60000);
}

TEST(HeldOnADesktop, ReturnAndTheNumberPadsEnterOnTheHistorysDeleteAskOnceAndAnswerNothing) {
    RealDesktop desktop;
    if (!desktop.failure().isEmpty()) GTEST_SKIP() << desktop.failure().toStdString();
    for (const char* key : {"Return", "KP_Enter"}) {
        SCOPED_TRACE(key);
        QProcess child;
        ASSERT_TRUE(desktop.start(child, QStringLiteral("HistoryOnADesktop.DISABLED_DeleteFocused")))
            << desktop.failure().toStdString();
        ASSERT_TRUE(desktop.hold(QLatin1String(key), 2000));
        const QString said = desktop.report(child);
        EXPECT_TRUE(said.contains(QLatin1String("boxes 56\n"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("open QMessageBox\n"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("credit 7\n"))) << said.toStdString();
    }
}
