// What Return, Enter and Space press in the card and member dialogs: the
// button that has the focus, as a click on it does, never the dialog's
// default. With the focus on Cancel, Return sold the chosen tariff
// (recharge) and created the member typed in (member editor).
#include "dialogs_fixture.h"

#include "catalogue/catalogue.h"
#include "database/db_main.h"
#include "dialogs/dialog_openers.h"
#include "dialogs/frm_card_history.h"
#include "dialogs/frm_card_mass_add.h"
#include "dialogs/frm_client_config.h"
#include "dialogs/frm_recharge.h"
#include "journals/flex_grid.h"
#include "server/server_hooks.h"
#include "support/scripted_presenter.h"
#include "support/toggle_ways.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class ButtonKeys : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        addCardMemberAndTariff();
        dialogs::openers().showRecharge = [this](QWidget*, qint32 type) { opened << QStringLiteral("recharge %1").arg(type); };
    }
    // Each trial starts from the same books: what a way sold or made before
    // is taken back.
    void takeBack() {
        dbMain.run(QStringLiteral("DELETE FROM journ_income"));
        dbMain.run(QStringLiteral("DELETE FROM cards WHERE ID <> 500001"));
        dbMain.run(QStringLiteral("UPDATE cards SET time_credit = ?"), 1.0 / 24);
        dbMain.run(QStringLiteral("DELETE FROM clients WHERE login <> 'ann'"));
        addIncome(2, 25, 1.0 / 24, QStringLiteral("One hour"), 500001);
        modFunctions::subFillCards(false);
        modFunctions::subFillClients(false);
        resetServerHooks();
    }
    // A member editor whose new-login button draws the same login in every
    // trial: the only number free.
    static void oneFreeNumber() {
        serverHooks().cardNumberTaken = [](qint32 number) { return number != 654321; };
    }
    void TearDown() override {
        resetServerHooks();
        DialogTest::TearDown();
    }
    template <class D>
    std::unique_ptr<QWidget> shown(D* dialog) {
        showAndActivate(*dialog);
        return std::unique_ptr<QWidget>(dialog);
    }
    // The sales, the cards and members made, the dialogs opened and the
    // boxes asked since the last look.
    std::function<QStringList()> books() {
        return [this, asked = boxesAsked(env.presenter)] {
            QStringList seen = asked();
            for (const char* table : {"journ_income", "cards", "clients"})
                seen << QStringLiteral("%1: %2 rows").arg(QLatin1String(table)).arg(count(QLatin1String(table)));
            seen += opened;
            opened.clear();
            return seen;
        };
    }
    QStringList opened;
};
}  // namespace

TEST_F(ButtonKeys, EveryButtonOfTheCardAndMemberDialogsIsPressedByItsKeysAsByAClick) {
    expectKeysPressAsAClick({
        {"recharge of a card, one hour chosen", [&] {
             takeBack();
             selectCardRecord(500001);
             auto* d = new frmRecharge(window.get());
             d->subSetRechargeType(1);
             auto w = shown(d);
             FlexGrid* g = d->fxgRecharges;
             QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(5, g->rowViewportPosition(0) + 2));
             return w;
         }},
        {"batch cards", [&] {
             takeBack();
             return shown(new frmCardMassAdd(window.get()));
         }},
        {"member editor, a new member typed in", [&] {
             takeBack();
             oneFreeNumber();
             auto* d = new frmClientConfig(window.get());
             d->subSetModify(false);
             auto w = shown(d);
             d->txtLogin->setText(QStringLiteral("nid"));
             return w;
         }},
        {"member editor, a member changed", [&] {
             takeBack();
             selectMemberRecord(QStringLiteral("ann"));
             auto* d = new frmClientConfig(window.get());
             d->subSetModify(true);
             return shown(d);
         }},
        {"history of a card", [&] {
             takeBack();
             selectCardRecord(500001);
             auto* d = new frmCardHistory(window.get());
             d->subSetHistoryType(1);
             return shown(d);
         }}},
                            books());
}
