// What a screen reader meets in the card and member dialogs: every control
// that takes input has a name, and no two controls of a view share one; and
// what the keyboard meets: Tab reaches every control once a round, in
// reading order, leaving every grid.
#include "dialogs_fixture.h"

#include "core/settings.h"
#include "dialogs/frm_card_history.h"
#include "dialogs/frm_card_mass_add.h"
#include "dialogs/frm_client_config.h"
#include "dialogs/frm_recharge.h"
#include "support/reader_names.h"
#include "support/tab_walk.h"

#include <QAccessible>
#include <QPushButton>
#include <gtest/gtest.h>

class ReaderNames : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        addCard({500001});
        addMember({QStringLiteral("ann")});
        addTariff({QStringLiteral("One hour"), 1.0 / 24, 25});
    }
};

TEST_F(ReaderNames, EveryControlOfTheRechargeAndBatchDialogsIsNamedOnce) {
    selectCardRecord(500001);
    {
        SCOPED_TRACE("recharge");
        frmRecharge d(window.get());
        d.subSetRechargeType(1);
        showAndActivate(d);
        expectEveryControlNamedOnce(&d);
        expectTabWalksInReadingOrder(&d);
        // The account's time and expiry and the chosen recharge's were
        // each read "เวลาที่มี:" and "วันหมดอายุ:".
        const QStringList twice = captionsSaidTwice(&d);
        EXPECT_TRUE(twice.isEmpty()) << twice.join(u'\n').toStdString();
    }
    {
        SCOPED_TRACE("batch cards");
        frmCardMassAdd d(window.get());
        showAndActivate(d);
        expectEveryControlNamedOnce(&d);
        expectTabWalksInReadingOrder(&d);
    }
}

TEST_F(ReaderNames, EveryControlOfTheMemberEditorIsNamedOnceInBothModes) {
    selectMemberRecord(QStringLiteral("ann"));
    for (bool modify : {false, true}) {
        SCOPED_TRACE(modify ? "modify" : "create");
        frmClientConfig d(window.get());
        d.subSetModify(modify);
        showAndActivate(d);
        expectEveryControlNamedOnce(&d);
        expectTabWalksInReadingOrder(&d);
    }
}

// The print button is a picture: its tip names the printer, and without one
// it stopped at "on". Its name says what it does.
TEST_F(ReaderNames, EveryControlOfTheHistoryWindowIsNamedOnceAndPrintSaysPrintWithOrWithoutAPrinter) {
    for (const QString& printer : {QString(), QStringLiteral("Office laser")}) {
        SCOPED_TRACE(printer.toStdString());
        strDefaultPrinterName = printer;
        for (qint32 type : {1, 2}) {
            if (type == 1) selectCardRecord(500001);
            else selectMemberRecord(QStringLiteral("ann"));
            frmCardHistory d(window.get());
            d.subSetHistoryType(type);
            showAndActivate(d);
            expectEveryControlNamedOnce(&d);
            expectTabWalksInReadingOrder(&d);
        expectTabWalksInReadingOrder(&d);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(d.cmdPrint)->text(QAccessible::Name), QStringLiteral("Print"));
        }
    }
    strDefaultPrinterName.clear();
}
