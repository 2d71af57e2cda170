// Find-next in the card and member lists, card deletion, the in-use tests
// and the credit a workstation asks to be written at once.
#include "support/session_fixture.h"

#include "core/clock.h"
#include "database/db_main.h"
#include "server/account_lookup.h"
#include "server/catalogue_lists.h"

using namespace protocol;
using AccountLookup = SessionTest;

namespace {
// Empties colCards and refills it with the given cards in order, each keyed by its ID as a decimal
// string, so row numbers follow the list order.
void fillCards(const QList<std::pair<qint32, QString>>& cards) {
    colCards.clear();
    for (const auto& [id, comment] : cards) {
        auto c = std::make_shared<clsCard>();
        c->ID = id;
        c->Comment = comment;
        // Index is one more than the count before the add, so the first card is row 1 and the
        // second is row 2.
        c->Index = colCards.count() + 1;
        colCards.add(QString::number(id), c);
    }
}
// Same as fillCards for members, keyed by login; FullName and Comment are what an extended search
// can also look at.
void fillClients(const QList<std::tuple<QString, QString, QString>>& members) {
    colClients.clear();
    for (const auto& [login, fullName, comment] : members) {
        auto c = std::make_shared<clsClient>();
        c->login = login;
        c->FullName = fullName;
        c->Comment = comment;
        c->Index = colClients.count() + 1;
        colClients.add(login, c);
    }
}
}  // namespace

// The selected row starts at 1 until a row change is recorded, and each search starts at the row
// after it.
TEST_F(AccountLookup, FindNextWrapsRoundAndExaminesTheSelectedRowLast) {
    QList<qint32> rowChanges;
    catalogueHooks().selectCardsRow = [&](qint32 row) { rowChanges << row; };
    catalogueHooks().cardsRow = [&] { return rowChanges.isEmpty() ? 1 : rowChanges.last(); };
    fillCards({{123456, QString()}, {234567, QStringLiteral("Lost by Mr Lee")}});
    // Spaces around the text are ignored: from row 1 the search reaches row 2 (234567) first and
    // selects it.
    modFunctions::subFindCard(QStringLiteral(" 23 "), false);
    // From row 2 it wraps to row 1 (123456 contains 23), giving the changes {2, 1}.
    modFunctions::subFindCard(QStringLiteral("23"), false);
    EXPECT_EQ(rowChanges, QList<qint32>({2, 1}));
    // Without the extended flag the comment is not searched, so nothing matches and message 17 is
    // shown.
    modFunctions::subFindCard(QStringLiteral("lee"), false);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({17}));
    modFunctions::subFindCard(QStringLiteral("LEE"), true);
    EXPECT_EQ(rowChanges.last(), 2);
    // The selected row 2 is examined last and is selected again, which still counts as a row
    // change.
    modFunctions::subFindCard(QStringLiteral("234567"), true);  // the only match is the selected row
    EXPECT_EQ(rowChanges.last(), 2);
    // Blank text changes no row and shows message 17, which leaves four row changes in all.
    modFunctions::subFindCard(QStringLiteral("   "), true);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({17, 17}));
    EXPECT_EQ(rowChanges.size(), 4);
}

TEST_F(AccountLookup, MemberSearchLooksAtFullNameAndCommentOnlyWhenExtended) {
    modFunctions::subFindClient(QStringLiteral("x"), true);
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({81}));  // empty list
    // Rows: 1 somchai, with ABC in its full name; 2 xabcx; 3 lee, with abc in its comment.
    fillClients({{"somchai", "Somchai ABC", ""}, {"xabcx", "", ""}, {"lee", "", "pays abc cash"}});
    // The plain search matches logins only, ignoring case, so only row 2 matches.
    modFunctions::subFindClient(QStringLiteral("ABC"), false);
    EXPECT_EQ(catalogueHooks().clientsRow(), 2);
    // The extended search goes on from row 2 and finds row 3 by its comment, then wraps to row 1
    // by its full name.
    modFunctions::subFindClient(QStringLiteral("ABC"), true);
    EXPECT_EQ(catalogueHooks().clientsRow(), 3);
    modFunctions::subFindClient(QStringLiteral("ABC"), true);
    EXPECT_EQ(catalogueHooks().clientsRow(), 1);
}

TEST_F(AccountLookup, CardDeletionAsksDeletesJournalsAndRefills) {
    addCard({123456});
    QList<bool> refills;
    catalogueHooks().fillCards = [&](bool letEventsRun) { refills << letEventsRun; };
    clsCard card;
    card.ID = 123456;
    env.presenter.answer(modMessageManager::kNo);
    // Answering no to message 18 leaves the card row in place.
    modFunctions::subCardDelete(card);
    EXPECT_EQ(count("cards"), 1);
    env.presenter.answer(modMessageManager::kYes);
    modFunctions::subCardDelete(card);
    EXPECT_EQ(count("cards"), 0);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type, 22);
    EXPECT_EQ(events[0].card, 123456);
    EXPECT_EQ(events[0].level, 5);
    EXPECT_EQ(events[0].label, QStringLiteral("ลบคูปอง"));
    EXPECT_EQ(refills, QList<bool>({true}));
    env.presenter.answer(modMessageManager::kYes);
    modFunctions::subCardDelete(card);
    // The third deletion still asks with message 18, then shows 17 for the card already gone and
    // does not refill.
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>({18, 18, 18, 17}));
    EXPECT_EQ(refills.size(), 1);
}

TEST_F(AccountLookup, InUseTestsCountOpenSessionsOfTheAccountsKindOnly) {
    addCard({123456});
    addMember({"Xabcx"});
    auto a = station(1), b = station(2), c = station(3);
    clsCard card;
    card.ID = 123456;
    clsClient member;
    member.login = QStringLiteral("xabcx");
    // The results are workstation numbers, and 0 means the account is in use nowhere.
    EXPECT_EQ(modFunctions::funCardInUse(card, true), 0);

    openCardSession(*b, 123456);
    openMemberSession(*c, "xabcx");
    // Station 3's stale self-service login does not change the member result, which still comes
    // from its member session.
    record(3)->SelfServicePrePaid->login = record(1)->Key;  // a stale account login
    EXPECT_EQ(modFunctions::funCardInUse(card, false), 2);
    EXPECT_EQ(modFunctions::funClientInUse(member, false), 3);  // letter case ignored
    send(*b, msg(in::WorkstationState, {"8"}));
    EXPECT_EQ(modFunctions::funCardInUse(card, false), 0);
    // After state 8 the card counts only when the second argument is true, and not while
    // authentication is in progress.
    EXPECT_EQ(modFunctions::funCardInUse(card, true), 2);
    record(2)->AuthenticationInProgress = true;
    EXPECT_EQ(modFunctions::funCardInUse(card, true), 0);
    record(2)->AuthenticationInProgress = false;

    // A refused request on a fresh record holds nothing.
    request(*a, "2", "", "123456");
    EXPECT_EQ(record(1)->CurrentCard->ID, 123456);
    clsClient balance;
    balance.login = record(1)->Key;
    EXPECT_EQ(modFunctions::funSelfServicePrePaidRunning(balance, true), 0);
    record(1)->SelfServicePrePaid->TimeCredit = 0.5;
    request(*a, "5", "", "");
    EXPECT_EQ(modFunctions::funSelfServicePrePaidRunning(balance, true), 1);
    EXPECT_EQ(modFunctions::funCardInUse(card, true), 2);
    EXPECT_EQ(sessionengine::workstationAt(2), record(2));
    EXPECT_EQ(sessionengine::workstationAt(0), nullptr);
}

// Expects only the account of the session opened on the workstation to be written, and never below
// zero.
TEST_F(AccountLookup, ForcedCreditWritesOnlyTheRunningSessionsAccountNeverBelowZero) {
    appclock::setNow(fromDayNumber(46000.5));
    // Days become milliseconds: 0.2 days is 17,280,000 ms.
    const auto plays = [](double days) { appclock::advance(qint64(std::llround(days * 86400000))); };
    addCard({111111, 0.5});
    addCard({222222, 0.5});
    addMember({"ann", "pw", 0.5});
    auto w = station(1);
    openCardSession(*w, 111111);
    const QByteArray force = msg(in::ForceCardUpdate, {"0.3", "0.3"});
    send(*w, force);  // not running yet (state 2)
    EXPECT_DOUBLE_EQ(cardCredit(111111), 0.5);
    // The user ID 222222 reported here is not the session's card, so its credit stays 0.5 while
    // card 111111 is written.
    send(*w, msg(in::WorkstationState, {"6"}) + msg(in::UserID, {"222222"}) + msg(in::SessionType, {"4"}));
    plays(0.2);
    send(*w, force);
    EXPECT_NEAR(cardCredit(111111), 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(cardCredit(222222), 0.5);
    EXPECT_DOUBLE_EQ(memberCredit("ann"), 0.5);
    plays(0.3);
    // A credit of -0.1 is written as 0.
    send(*w, msg(in::ForceCardUpdate, {"-0.1", "0"}));
    EXPECT_DOUBLE_EQ(cardCredit(111111), 0);

    auto v = station(2);
    openMemberSession(*v, "ann");
    send(*v, msg(in::WorkstationState, {"6"}));
    plays(0.25);
    send(*v, msg(in::ForceCardUpdate, {"0.25", "0"}));
    EXPECT_NEAR(memberCredit("ann"), 0.25, 1e-12);
    // A credit reported while paused is not booked, not even when asked for.
    send(*v, msg(in::WorkstationState, {"9"}) + msg(in::ForceCardUpdate, {"0.125", "0"}));
    EXPECT_NEAR(memberCredit("ann"), 0.25, 1e-12);
}
