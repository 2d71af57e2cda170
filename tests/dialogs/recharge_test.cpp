// The recharge dialog: the account panel, the tariff grid, the quantity box,
// the preview and the sale unit by unit with the bonus rule.
#include "dialogs_fixture.h"

#include "core/clock.h"
#include "core/conversions.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/up_down.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "dialogs/dialog_support.h"
#include "dialogs/frm_recharge.h"
#include "journals/flex_grid.h"
#include "server/protocol.h"
#include "server/recharge_selection.h"
#include "server/session_engine.h"
#include "support/focus_notices.h"
#include "support/day_units.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
}  // namespace

class Recharge : public DialogTest {
protected:
    // A click on the tariff's row, as the operator chooses it.
    void choose(frmRecharge& d, int row) {
        FlexGrid* g = d.fxgRecharges;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(5, g->rowViewportPosition(row - 1) + 2));
        QCoreApplication::processEvents();
    }
    void typeQuantity(frmRecharge& d, const QString& text) {
        d.txtQuantity->setFocus();
        d.txtQuantity->setText(text);
    }
};

// Threshold 100, bonus 30 minutes, paid 180, a tariff of 1 hour at 25, two
// units: the first earns 30 minutes (message 55: 205 and 30 min), the second
// nothing; the card ends with 2 h 30 min more.
TEST_F(Recharge, WorkedBonusExampleSellsUnitByUnit) {
    addCard({500001, kHour});
    addIncome(2, 100, kHour, QStringLiteral("old"), 500001);
    addIncome(2, 80, kHour, QStringLiteral("old"), 500001);
    addIncome(2, 1000, kHour, QStringLiteral("before the card was made"), 500001, {}, 44000);
    addTariff({QStringLiteral("One hour"), kHour, 25});
    intCrdBonusActive = 1;
    sngCrdBonusThreshold = 100;
    dblCrdBonusTime = kHalfHour;
    strMonetarySymbol.clear();
    selectCardRecord(500001);

    frmRecharge d(window.get());
    d.subSetRechargeType(1);
    showAndActivate(d);
    EXPECT_TRUE(blnRechargeOpen);
    EXPECT_DOUBLE_EQ(d.paidTotal(), 180);
    EXPECT_EQ(d.lblCrdID->text(), QStringLiteral("หมายเลขคูปอง500001"));
    choose(d, 1);
    EXPECT_EQ(d.selectedRow(), 1);
    typeQuantity(d, QStringLiteral("2"));
    EXPECT_EQ(d.lblRechargeCreditNew->text(), QStringLiteral(" 3h"));
    d.cmdCrdRecharge->click();

    ASSERT_EQ(env.presenter.count(55), 1);
    const auto& box = *env.presenter.last();
    EXPECT_TRUE(box.text.contains(QStringLiteral("205.00"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("0h 30min"))) << box.text.toStdString();
    ASSERT_EQ(count(QStringLiteral("journ_income"), QStringLiteral("WHERE Label LIKE 'เพิ่มเวลา:%'")), 2);
    const qint32 firstId = value(QStringLiteral("SELECT MIN(ID) FROM journ_income WHERE Label LIKE 'เพิ่มเวลา:%'")).toInt();
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Time FROM journ_income WHERE ID = ?"), firstId).toDouble(), kHour + kHalfHour);
    EXPECT_EQ(value(QStringLiteral("SELECT Label FROM journ_income WHERE ID = ?"), firstId).toString(),
              QStringLiteral("เพิ่มเวลา: 01:00:00 One hour + เวลาฟรี(โบนัส): 00:30:00").left(50));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Time FROM journ_income WHERE ID = ?"), firstId + 1).toDouble(), kHour);
    EXPECT_EQ(value(QStringLiteral("SELECT Label FROM journ_income WHERE ID = ?"), firstId + 1).toString(),
              QStringLiteral("เพิ่มเวลา: 01:00:00 One hour"));
    EXPECT_NEAR(value(QStringLiteral("SELECT time_credit FROM cards WHERE ID = ?"), 500001).toDouble(),
                kHour + 2 * kHour + kHalfHour, 1e-9);
    EXPECT_TRUE(objSelectedCard->ForceRefresh);
    EXPECT_FALSE(blnRechargeOpen);
    EXPECT_FALSE(d.isVisible());
}

// Opening chooses no tariff, although the grid takes the focus and with it
// a current row; a click on the header chooses none either. Enter then
// sells nothing, and a click on that current row chooses it.
TEST_F(Recharge, OpeningChoosesNoTariffUntilARowIsClicked) {
    addCard({500001});
    addTariff({QStringLiteral("A"), kHour, 10});
    addTariff({QStringLiteral("B"), kHour, 20});
    selectCardRecord(500001);
    frmRecharge d(window.get());
    d.subSetRechargeType(1);
    showAndActivate(d);
    d.fxgRecharges->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.selectedRow(), 0);
    // A screen reader hears the list's name (its caption without the colon).
    EXPECT_EQ(d.fxgRecharges->accessibleName(), QStringLiteral("ตัวเลือกเวลา-สำหรับเติม"));
    QHeaderView* header = d.fxgRecharges->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, 5));
    EXPECT_EQ(d.selectedRow(), 0);
    QTest::keyClick(d.fxgRecharges, Qt::Key_Return);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{20});
    EXPECT_EQ(count(QStringLiteral("journ_income")), 0);
    EXPECT_TRUE(d.isVisible());
    choose(d, d.fxgRecharges->row());
    EXPECT_EQ(d.selectedRow(), 1);
    EXPECT_EQ(d.lblRechargeCaption->text(), QStringLiteral(" A"));
}

TEST_F(Recharge, WithoutTariffsTheGridIsEmptyAndTheSaleRefuses) {
    addCard({500001});
    addTariff({QStringLiteral("members only"), kHour, 25, 30, 1, false, false, true});
    selectCardRecord(500001);
    frmRecharge d(window.get());
    d.subSetRechargeType(1);
    showAndActivate(d);
    EXPECT_EQ(d.fxgRecharges->rows(), 21);
    EXPECT_FALSE(d.fxgRecharges->isEnabled());
    d.cmdCrdRecharge->click();
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{20});
    EXPECT_EQ(count(QStringLiteral("journ_income")), 0);
    EXPECT_TRUE(d.isVisible());
}

// Which tariffs each account is offered.
TEST_F(Recharge, TariffsOfferedFollowTheAccountAndItsUnlimitedPlay) {
    addTariff({QStringLiteral("A limited"), kHour, 20, 30, 1, false, true, true, true});
    addTariff({QStringLiteral("B unlimited"), kHour, 90, 1, 1, true, true, true, true});
    addCard({500001});
    addCard({500002, 0, true, 50000.0, true});
    struct Case {
        qint32 type;
        qint32 card;
        QStringList captions;
    };
    const Case cases[] = {
        {1, 500001, {QStringLiteral("A limited"), QStringLiteral("B unlimited")}},
        {1, 500002, {QStringLiteral("B unlimited")}},
        {3, 0, {QStringLiteral("A limited")}},
    };
    for (const Case& c : cases) {
        if (c.card) selectCardRecord(c.card);
        else objSelectedClient = std::make_shared<clsClient>();
        frmRecharge d(window.get());
        d.subSetRechargeType(c.type);
        showAndActivate(d);
        QStringList shown;
        for (int r = 1; r < d.fxgRecharges->rows(); ++r) shown << d.fxgRecharges->textMatrix(r, 3);
        EXPECT_EQ(shown, c.captions) << c.type << " " << c.card;
        if (c.type == 3) EXPECT_EQ(d.cmdCrdRecharge->text(), QStringLiteral("เริ่มใช้งาน"));
    }
}

TEST_F(Recharge, HeaderDoubleClickSortsAndClearsTheChoice) {
    addCard({500001});
    addTariff({QStringLiteral("A"), 3 * kHour, 10});
    addTariff({QStringLiteral("B"), kHour, 30});
    addTariff({QStringLiteral("C"), 2 * kHour, 20});
    selectCardRecord(500001);
    frmRecharge d(window.get());
    d.subSetRechargeType(1);
    showAndActivate(d);
    EXPECT_TRUE(d.fxgRecharges->headerBold(3));
    choose(d, 2);
    EXPECT_EQ(d.lblRechargeCaption->text(), QStringLiteral(" B"));
    QHeaderView* header = d.fxgRecharges->horizontalHeader();
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(d.sortOrder(), 3);
    EXPECT_TRUE(d.fxgRecharges->headerBold(1));
    EXPECT_FALSE(d.fxgRecharges->headerBold(3));
    EXPECT_EQ(d.fxgRecharges->textMatrix(1, 3), QStringLiteral("A"));
    EXPECT_EQ(d.fxgRecharges->textMatrix(3, 3), QStringLiteral("B"));
    EXPECT_EQ(d.selectedRow(), 0);
    EXPECT_TRUE(d.lblRechargeCaption->text().isEmpty());
    EXPECT_TRUE(d.lblRechargePrice->text().isEmpty());
}

// The sort by a header's double click leaves no current row, and nothing
// told: Down tells the tariff it lands on, also the one told before the sort
// (the order unchanged).
TEST_F(Recharge, AKeyAfterASortTellsTheTariffItLandsOn) {
    addCard({500001});
    addTariff({QStringLiteral("A"), kHour, 10});
    addTariff({QStringLiteral("B"), 2 * kHour, 20});
    selectCardRecord(500001);
    frmRecharge d(window.get());
    d.subSetRechargeType(1);
    showAndActivate(d);
    FlexGrid* g = d.fxgRecharges;
    g->setFocus();
    QCoreApplication::processEvents();
    FocusNotices told;
    choose(d, 1);
    const QStringList first = told.take();
    ASSERT_EQ(first.size(), 1);
    QHeaderView* header = g->horizontalHeader();
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
    ASSERT_EQ(g->textMatrix(1, 3), QStringLiteral("A"));
    EXPECT_TRUE(told.take().isEmpty());
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(told.take(), first);
}

TEST_F(Recharge, QuantityBoxKeysAndItsOpenValues) {
    addCard({500001, kHour});
    addTariff({QStringLiteral("One hour"), kHour, 25});
    selectCardRecord(500001);
    {  // the keys, on one dialog
        frmRecharge d(window.get());
        d.subSetRechargeType(1);
        showAndActivate(d);
        // The window shows with its tariff grid focused: no tariff is chosen
        // until the operator chooses one, so Enter right away sells nothing.
        QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(d.fxgRecharges, &in);
        EXPECT_EQ(d.selectedRow(), 0);
        EXPECT_TRUE(d.lblRechargeCaption->text().isEmpty());
        d.cmdCrdRecharge->click();
        EXPECT_EQ(env.presenter.count(20), 1);
        EXPECT_EQ(count(QStringLiteral("journ_income")), 0);
        EXPECT_TRUE(d.isVisible());
        env.presenter.boxes.clear();

        choose(d, 1);
        d.txtQuantity->setFocus();
        d.txtQuantity->selectAll();
        QTest::keyClicks(d.txtQuantity, QStringLiteral("7a"));
        QTest::keyClick(d.txtQuantity, Qt::Key_Backspace);
        EXPECT_EQ(d.txtQuantity->text(), QStringLiteral("7"));
        QTest::keyClick(d.txtQuantity, Qt::Key_Up);
        EXPECT_EQ(d.txtQuantity->text(), QStringLiteral("8"));
        EXPECT_EQ(d.udQuantity->value(), 8);
        EXPECT_EQ(d.lblRechargePrice->text(), QStringLiteral(" 200.00"));

        // An empty box: the half-second refresh shows no box at every tick.
        d.txtQuantity->clear();
        d.tmrUpdateCard_Timer();
        d.tmrUpdateCard_Timer();
        EXPECT_TRUE(env.presenter.boxes.isEmpty());

        // A number too long for a quantity, or a negative one pasted in, shows
        // no price and no new credit, not a wrapped-around or negative one.
        for (const char* text : {"40000", "-5"}) {
            d.txtQuantity->setText(QString::fromLatin1(text));
            d.tmrUpdateCard_Timer();
            EXPECT_TRUE(d.lblRechargePrice->text().isEmpty()) << text << d.lblRechargePrice->text().toStdString();
            EXPECT_TRUE(d.lblRechargeCreditNew->text().isEmpty()) << text << d.lblRechargeCreditNew->text().toStdString();
    }
    }

    // The quantity sold is the quantity the window showed. Enter with a
    // typed number the box cannot sell (0, beyond 99, nothing) sells
    // nothing: the box goes back to the spinner's value and the preview
    // follows; the next Enter sells what that preview shows.
    const struct {
        const char* typed;
        qint32 sold;  // the spinner's value when the first Enter comes
    } cases[] = {{"0", 1}, {"100", 10}, {"150", 15}, {"", 1}, {"12", 12}};
    for (const auto& c : cases) {
        dbMain.run(QStringLiteral("DELETE FROM journ_income"));
        dbMain.run(QStringLiteral("UPDATE cards SET time_credit = ? WHERE ID = 500001"), kHour);
        selectCardRecord(500001);
        frmRecharge d(window.get());
        d.subSetRechargeType(1);
        showAndActivate(d);
        choose(d, 1);
        d.txtQuantity->setFocus();
        d.txtQuantity->selectAll();
        QTest::keyClick(d.txtQuantity, Qt::Key_Delete);
        QTest::keyClicks(d.txtQuantity, QString::fromLatin1(c.typed));
        QString price = d.lblRechargePrice->text(), credit = d.lblRechargeCreditNew->text();
        QTest::keyClick(d.txtQuantity, Qt::Key_Return);
        if (d.isVisible()) {
            // Not sold: corrected, the preview redrawn, the box ready to confirm.
            EXPECT_EQ(count(QStringLiteral("journ_income")), 0) << c.typed;
            EXPECT_EQ(d.txtQuantity->text().toStdString(), std::to_string(c.sold)) << c.typed;
            EXPECT_TRUE(d.txtQuantity->hasFocus()) << c.typed;
            price = d.lblRechargePrice->text();
            credit = d.lblRechargeCreditNew->text();
            QTest::keyClick(d.txtQuantity, Qt::Key_Return);
        }
        EXPECT_FALSE(d.isVisible()) << c.typed;
        const qint32 sold = count(QStringLiteral("journ_income"));
        EXPECT_EQ(sold, c.sold) << c.typed;
        EXPECT_EQ(price.toStdString(), " " + dialogs::moneyText(25.0 * sold).toStdString()) << c.typed;
        const double stored = value(QStringLiteral("SELECT time_credit FROM cards WHERE ID = 500001")).toDouble();
        EXPECT_EQ(credit.toStdString(), " " + modGlobalFunctions::funFormatTime(stored, 3).toStdString()) << c.typed;
        EXPECT_NEAR(stored, kHour * (1 + sold), 1e-9) << c.typed;
    }
}

TEST_F(Recharge, UnlimitedTariffIsSoldOnceAndSetsItsExpiry) {
    addCard({500001, kHour, true, appclock::nowDay() + 100});
    addTariff({QStringLiteral("Day pass"), 0, 90, 1, 1, true});
    selectCardRecord(500001);
    frmRecharge d(window.get());
    d.subSetRechargeType(1);
    showAndActivate(d);
    choose(d, 1);
    EXPECT_EQ(d.txtQuantity->text(), QStringLiteral("1"));
    EXPECT_FALSE(d.txtQuantity->isEnabled());
    EXPECT_EQ(d.lblRechargeCredit->text(), QStringLiteral(" ไม่จำกัดเวลา"));
    EXPECT_EQ(d.lblRechargeCreditNew->text(), QStringLiteral(" ไม่จำกัดเวลา"));
    // The candidate (one day from now) although the current expiry is later.
    EXPECT_NEAR(d.newExpiry(), appclock::nowDay() + 1, 1e-3);
    d.cmdCrdRecharge->click();
    EXPECT_EQ(value(QStringLiteral("SELECT unlimited_play FROM cards WHERE ID = ?"), 500001).toInt(), -1);
    EXPECT_NEAR(value(QStringLiteral("SELECT date_expiry FROM cards WHERE ID = ?"), 500001).toDouble(), appclock::nowDay() + 1,
                1e-3);
}

TEST_F(Recharge, MemberWithoutExpiryStillStoresTheNewExpiry) {
    addMember({QStringLiteral("somsak"), kHour, true, 0.0});
    addTariff({QStringLiteral("Two months"), kHour, 25, 2, 3});
    intCliEnableExpiry = 0;
    selectMemberRecord(QStringLiteral("somsak"));
    frmRecharge d(window.get());
    d.subSetRechargeType(2);
    showAndActivate(d);
    EXPECT_EQ(d.lblCrdDteExpiry->text(), QStringLiteral("ไม่ใช้งาน"));
    EXPECT_FALSE(d.lblCrdDteExpiry->isEnabled());
    choose(d, 1);
    EXPECT_EQ(d.lblRechargeValidity->text(), QStringLiteral("ไม่ใช้งาน"));
    EXPECT_EQ(d.lblCrdDteExpiryNew->text(), QStringLiteral("ไม่ใช้งาน"));
    d.cmdCrdRecharge->click();
    EXPECT_NEAR(value(QStringLiteral("SELECT date_expiry FROM clients WHERE login = 'somsak'")).toDouble(),
                appclock::nowDay() + 60, 1e-3);
    EXPECT_EQ(value(QStringLiteral("SELECT Type FROM journ_income")).toInt(), 4);
}

// A card's window was the last to set objSelectedCard; the member's dialog
// opened since closes with the member's session, not with that card's.
TEST_F(Recharge, OnlyTheSessionOfTheAccountShownClosesTheDialog) {
    addCard({500001});
    addMember({QStringLiteral("somsak")});
    addTariff({QStringLiteral("One hour"), kHour, 25});
    Station cardPc(QStringLiteral("PC-01"), 6), memberPc(QStringLiteral("PC-02"), 6);
    runCard(cardPc, 500001);
    runMember(memberPc, QStringLiteral("somsak"));
    objSelectedCard = cardPc.record->CurrentCard;
    selectMemberRecord(QStringLiteral("somsak"));
    frmRecharge d(window.get());
    d.subSetRechargeType(2);
    showAndActivate(d);
    sessionengine::finishClose(*cardPc.record);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(blnRechargeOpen);
    sessionengine::finishClose(*memberPc.record);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(blnRechargeOpen);
    EXPECT_EQ(count(QStringLiteral("journ_income")), 0);
}

// A member sale follows the member bonus settings, never the card ones, and
// shows its bonus in message 78.
TEST_F(Recharge, MemberSaleTakesTheMemberBonusSettings) {
    addMember({QStringLiteral("somsak"), 0});
    addTariff({QStringLiteral("One hour"), kHour, 25});
    intCrdBonusActive = 1;
    sngCrdBonusThreshold = 10;
    dblCrdBonusTime = kHalfHour;
    strMonetarySymbol.clear();
    for (const bool memberRule : {false, true}) {
        intCliBonusActive = memberRule ? 1 : 0;
        sngCliBonusThreshold = 40;
        dblCliBonusTime = kHour;
        selectMemberRecord(QStringLiteral("somsak"));
        frmRecharge d(window.get());
        d.subSetRechargeType(2);
        showAndActivate(d);
        choose(d, 1);
        d.cmdCrdRecharge->click();
    }
    // The first sale (25 paid) earned nothing; the second (50) crossed 40.
    ASSERT_EQ(env.presenter.numbers(), QList<qint32>{78});
    EXPECT_EQ(env.presenter.last()->text, QStringLiteral("จ่ายครบ 50.00\r\nได้เวลาเพิ่ม 1h  เรียบร้อย"));
    EXPECT_NEAR(value(QStringLiteral("SELECT time_credit FROM clients WHERE login = 'somsak'")).toDouble(), 3 * kHour, 1e-9);
}

TEST_F(Recharge, SelfServiceUnitsEachSendTheirTimeWithoutBonus) {
    Station pc(QStringLiteral("PC-01"), 6);
    pc.record->SessionID = 79;
    pc.record->SessionType = 5;
    pc.record->SelfServicePrePaid->login = pc.record->Key;
    objSelectedClient = pc.record->SelfServicePrePaid;
    addTariff({QStringLiteral("Half hour"), kHalfHour, 10, 1, 1, false, false, false, true});
    intCliBonusActive = intCrdBonusActive = 1;
    sngCliBonusThreshold = sngCrdBonusThreshold = 5;
    dblCliBonusTime = dblCrdBonusTime = kHour;
    frmRecharge d(window.get());
    d.subSetRechargeType(3);
    showAndActivate(d);
    choose(d, 1);
    typeQuantity(d, QStringLiteral("2"));
    d.cmdCrdRecharge->click();
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_EQ(count(QStringLiteral("journ_income"), QStringLiteral("WHERE Type = 5")), 2);
    const QByteArray sent = pc.take();
    EXPECT_EQ(sent.count(protocol::out::RechargeCard), 2);
}

// A card in use: the table keeps its credit, each unit's time goes to the
// workstation; the session ending during a bonus box closes the dialog, and
// the sale finishes its units on the values it holds.
TEST_F(Recharge, CardInUseSessionEndingDuringABonusBoxClosesTheDialogAfterTheSale) {
    addCard({500001, kHour});
    addTariff({QStringLiteral("One hour"), kHour, 60});
    Station pc(QStringLiteral("PC-01"), 6);
    runCard(pc, 500001);
    pc.record->CurrentCard->TimeCredit = kHalfHour;
    objSelectedCard = pc.record->CurrentCard;
    intCrdBonusActive = 1;
    sngCrdBonusThreshold = 100;
    dblCrdBonusTime = kHalfHour;

    frmRecharge d(window.get());
    d.subSetRechargeType(1);
    showAndActivate(d);
    EXPECT_EQ(d.lblCrdCredit->text(), QStringLiteral(" 0h 30min"));
    pc.record->CurrentCard->TimeCredit = 20.0 / 1440;  // the workstation reports
    d.tmrUpdateCard_Timer();
    EXPECT_EQ(d.lblCrdCredit->text(), QStringLiteral(" 0h 20min"));
    choose(d, 1);
    typeQuantity(d, QStringLiteral("2"));
    env.presenter.whileOpen = [](const modMessageManager::MessageBoxSpec& box) {
        if (box.number == 55) dialoghooks::unloadRecharge();
    };
    d.cmdCrdRecharge->click();
    EXPECT_EQ(env.presenter.count(55), 1);
    EXPECT_EQ(count(QStringLiteral("journ_income")), 2);
    // The account holds both sales at once, added to what it held; both are
    // pending for the session until its count takes them in.
    const double sold = value(QStringLiteral("SELECT SUM(Time) FROM journ_income WHERE card_id = ?"), 500001).toDouble();
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT time_credit FROM cards WHERE ID = ?"), 500001).toDouble(), kHour + sold);
    double handed = 0;
    for (const clsSessionCount::Sale& s : pc.record->Counted.Pending) handed += s.Time;
    EXPECT_DOUBLE_EQ(handed, sold);
    EXPECT_EQ(pc.take().count(protocol::out::RechargeCard), 2);
    EXPECT_FALSE(blnRechargeOpen);
    EXPECT_FALSE(d.isVisible());
}

// A card in use whose workstation is coming back on a new connection, the
// old one still holding the session: each unit is in the account at once and
// carried to the connection that takes the session (server/carried_commands.h),
// nothing goes to the old connection, and one box tells the operator so for
// both units. Before, each unit went to the old connection, which reaches no
// one, and the operator was told nothing.
TEST_F(Recharge, UnitsForAWorkstationComingBackAreCarriedAndToldOnce) {
    addCard({500001, kHour});
    addTariff({QStringLiteral("One hour"), kHour, 60});
    Station pc(QStringLiteral("PC-01"), 6);
    runCard(pc, 500001);
    objSelectedCard = pc.record->CurrentCard;
    // Its new connection, whose resume of the session waits for the old one.
    Station back(QStringLiteral("PC-01 again"), 0);
    clsWorkstation::AwaitedResume resume;
    resume.Fields = {QStringLiteral("6"), QStringLiteral("1"), QString::number(pc.record->SessionID), QStringLiteral("2")};
    resume.Wait.SinceMs = pc.record->LastStateUpdateMs;
    back.record->ResumesAwaitingHolder.push_back(resume);

    frmRecharge d(window.get());
    d.subSetRechargeType(1);
    showAndActivate(d);
    choose(d, 1);
    typeQuantity(d, QStringLiteral("2"));
    d.cmdCrdRecharge->click();
    EXPECT_EQ(pc.take().count(protocol::out::RechargeCard), 0);
    EXPECT_TRUE(back.take().isEmpty());
    EXPECT_TRUE(pc.record->Counted.Pending.isEmpty());
    EXPECT_EQ(count(QStringLiteral("carried_sales")), 2);
    EXPECT_NEAR(value(QStringLiteral("SELECT time_credit FROM cards WHERE ID = ?"), 500001).toDouble(), 3 * kHour, 1e-9);
    ASSERT_EQ(env.presenter.numbers(), QList<qint32>{0});
    const QString box = modFunctions::funLoadResString(11129, QStringLiteral("PC-01"), QStringLiteral("X"));
    EXPECT_TRUE(env.presenter.last()->text.startsWith(box.left(box.indexOf(u'X')))) << env.presenter.last()->text.toStdString();
}
