// What Return, Enter and Space press in the boot and shutdown dialogs: the
// button that has the focus, as a click on it does, never the dialog's
// default. With the focus on Cancel, Return woke every workstation (boot)
// and shut the chosen one down (shutdown).
#include "console_fixture.h"

#include "console/frm_wksn_boot.h"
#include "console/frm_wksn_shutdown.h"
#include "support/toggle_ways.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {
// PC-1 connected and available, chosen on its tile; PC-2 and PC-3 known
// and gone, to be woken.
struct ButtonKeys : ConsoleTest {
    MagicPacketCatcher catcher;
    std::vector<std::unique_ptr<FakeWorkstation>> ws;
    void SetUp() override {
        ConsoleTest::SetUp();
        places(4);
        for (int n = 1; n <= 3; ++n) ws.push_back(station(n));
        report(*ws[0], 2);
        ws[1]->close();
        ws[2]->close();
        ASSERT_TRUE(FakeWorkstation::waitUntil([] { return colWorkstations.count() == 1; }));
        tick();
        console->ucWorkstations_Click(1);
    }
    // The packets sent, the orders PC-1 received and the boxes asked since
    // the last look.
    std::function<QStringList()> sent() {
        return [this, asked = boxesAsked(env.presenter), woken = qsizetype(0)]() mutable {
            QStringList seen = asked();
            const QStringList packets = catcher.addresses();
            for (const QString& address : packets.mid(woken)) seen << QStringLiteral("woken: ") + address;
            woken = packets.size();
            FakeWorkstation::settle(20);
            for (const QByteArray& tag : tags(*ws[0])) seen << QStringLiteral("PC-1 received: ") + QString::fromLatin1(tag);
            ws[0]->clearReceived();
            return seen;
        };
    }
};
}  // namespace

TEST_F(ButtonKeys, EveryButtonOfTheBootAndShutdownDialogsIsPressedByItsKeysAsByAClick) {
    const auto shown = [](QDialog* d) {
        d->show();
        QApplication::processEvents();
        return std::unique_ptr<QWidget>(d);
    };
    expectKeysPressAsAClick({{"boot", [&] { return shown(new frmWksnBoot(window.get())); }},
                             {"shutdown, PC-1 chosen", [&] { return shown(new frmWksnShutdown(window.get())); }}},
                            sent());
}
