/*
 * Shared fixture for the dialog tests. SetUp runs the catalogue setup, installs the dialogs and
 * sets the expiry, bonus and month-length globals to fixed values; TearDown restores the journal
 * hooks and the recharge-unload hook before the catalogue teardown. The add helpers insert rows
 * straight into the database, mostly storing a zero card or an empty login as NULL. The select
 * helpers reload the catalogue lists before looking up a record, and the run helpers mark a
 * station's record as holding a card or member session.
 */
#include "dialogs_fixture.h"

#include "catalogue/catalogue.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "dialogs/dialogs_install.h"
#include "journals/journal_hooks.h"
#include "server/catalogue_lists.h"
#include "server/recharge_selection.h"

void DialogTest::SetUp() {
    CatalogueTest::SetUp();
    dialogs::install();
    // Expiry on, both bonus schemes off with zero threshold and time, and 30-day months, so every
    // dialog test starts from the same values.
    intCliEnableExpiry = 1;
    intCrdBonusActive = intCliBonusActive = 0;
    sngCrdBonusThreshold = sngCliBonusThreshold = 0;
    dblCrdBonusTime = dblCliBonusTime = 0;
    intDaysInMonth = 30;
}

void DialogTest::TearDown() {
    resetJournalHooks();
    // Puts back an unload hook that only clears the flag, so a hook replaced by one test does not
    // carry into the next.
    dialoghooks::unloadRecharge = [] { blnRechargeOpen = false; };
    blnRechargeOpen = false;
    CatalogueTest::TearDown();
}

void DialogTest::addTariff(const Tariff& t) {
    dbMain.run(QStringLiteral("INSERT INTO recharges (caption, time, price, validity, validity_type, unlimited_play, "
                              "type_card, type_client, type_prepaid_ss, type_postpaid_ss) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
               t.caption, t.time, t.price, t.validity, t.validityType, t.unlimited, t.card, t.member, t.prepaid);
}

void DialogTest::addCardMemberAndTariff() {
    addCard({500001});
    addMember({QStringLiteral("ann")});
    addTariff({QStringLiteral("One hour"), 1.0 / 24, 25});
}

qint32 DialogTest::addIncome(qint32 type, double amount, double time, const QString& label, qint32 card,
                             const QString& login, double stamp, bool unlimited) {
    // paid is fixed at -1 and the operator login at 'op'; card 0 and an empty login become NULL.
    dbMain.run(QStringLiteral("INSERT INTO journ_income (Type, card_id, client_login, income, date_stamp, Time, Label, paid, "
                              "login, unlimited_play) VALUES (?, ?, ?, ?, ?, ?, ?, -1, 'op', ?)"),
               type, card == 0 ? QVariant() : QVariant(card), login.isEmpty() ? QVariant() : QVariant(login), amount,
               stamp, time, label, unlimited);
    return static_cast<qint32>(dbMain.lastInsertId());
}

void DialogTest::addSession(qint32 card, const QString& login, double start, double connected, double disconnected,
                            double offPeak, const QString& station) {
    dbMain.run(QStringLiteral("INSERT INTO journ_sessions (date_start, date_end, type, card_id, client_login, workstation_name, "
                              "time_connected, time_disconnected, time_connected_offpeak) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               start, start + connected + disconnected + offPeak, card ? 2 : 4, card == 0 ? QVariant() : QVariant(card),
               login.isEmpty() ? QVariant() : QVariant(login), station, connected, disconnected, offPeak);
}

void DialogTest::addUrl(qint32 card, const QString& login, double stamp, const QString& title, const QString& url) {
    dbMain.run(QStringLiteral("INSERT INTO urls (date_stamp, workstation_name, card_id, client_login, title, url, session_id) "
                              "VALUES (?, 'PC-01', ?, ?, ?, ?, 1)"),
               stamp, card, login.isEmpty() ? QVariant() : QVariant(login), title, url);
}

void DialogTest::selectCardRecord(qint32 card) {
    // Refilling first lets rows just added by the helpers be found; a failed ASSERT returns from
    // this helper only, not from the test.
    modFunctions::subFillCards(false);
    objSelectedCard = colCards.item(QString::number(card));
    ASSERT_TRUE(objSelectedCard);
}

void DialogTest::selectMemberRecord(const QString& login) {
    modFunctions::subFillClients(false);
    objSelectedClient = colClients.item(login);
    ASSERT_TRUE(objSelectedClient);
}

void DialogTest::runCard(Station& s, qint32 card, qint16 state) {
    s.record->SessionID = 77;
    s.record->SessionType = 2;
    s.record->State = state;
    s.record->CurrentCard->ID = card;
    s.record->CurrentCard->Active = true;
}

void DialogTest::runMember(Station& s, const QString& login, qint16 state) {
    s.record->SessionID = 78;
    s.record->SessionType = 4;
    s.record->State = state;
    s.record->CurrentClient->login = login;
    s.record->CurrentClient->Active = true;
}
