// Session requests and balance enquiries: every refusal code, the exact
// answers, the operator's consent for a post-paid session, and who counts as
// holding an account.
#include "support/session_fixture.h"

#include "core/constants.h"
#include "core/clock.h"
#include "database/db_main.h"
#include "server/link_dispatch.h"

using namespace protocol;
using Authorisation = SessionTest;

namespace {
// A message box that stays open while the test lets other handlers run.
struct ModalPresenter : modMessageManager::Presenter {
    // Run from inside show(), before the answer is returned, so the test can act while the box
    // still counts as open; when empty, show() returns at once.
    std::function<void()> whileOpen;
    qint16 answer = modMessageManager::kYes;
    // Each box shown is recorded, so a test can tell how many consents were asked for.
    QList<modMessageManager::MessageBoxSpec> boxes;
    qint16 show(const modMessageManager::MessageBoxSpec& box) override {
        boxes << box;
        if (whileOpen) whileOpen();
        return answer;
    }
};
}  // namespace

// Reading the table: no credit and inactive gives 3, while expired with credit and inactive gives
// 2. So credit is checked before activity, and activity before expiry.
TEST_F(Authorisation, CardChecksRefuseInTheirOrderAndAcceptWithTheCardsValues) {
    // Day 45500 makes 45499.9 already past and 45600.x still ahead.
    appclock::setNow(fromDayNumber(45500));
    const struct {
        const char* what;
        Card card;
        int reason;  // 0: accepted
    } cases[] = {
        {"credit left", {100001, 0.25, true, 45600.5}, 0},
        {"no credit but unlimited", {100002, 0, true, 45600.0, true}, 0},
        {"no expiry date", {100003, 0.25, true, QVariant()}, 0},
        {"no credit", {100004, 0}, 3},
        {"credit below zero", {100005, -0.01}, 3},
        {"inactive", {100006, 0.25, false}, 2},
        {"no credit and inactive", {100007, 0, false}, 3},
        {"expired", {100008, 0.25, true, 45499.9, true}, 3},
        {"expired and inactive", {100009, 0.25, false, 45499.9}, 2},
    };
    auto w = station(1);
    const auto rec = record(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        addCard(c.card);
        // Cleared so that startsWith sees only this request's answer.
        w->clearReceived();
        request(*w, "2", "", QString::number(c.card.id));
        EXPECT_FALSE(rec->AuthenticationInProgress);
        if (c.reason == 0) {
            const QByteArray ok = msg(out::SessionOK, {"2", modGlobalFunctions::funDblToStr(c.card.credit),
                                                       modGlobalFunctions::funDblToStr(c.card.expiry.toDouble()),
                                                       c.card.unlimited ? "-1" : "0"});
            EXPECT_TRUE(w->received().startsWith(ok)) << w->received().constData();
            EXPECT_EQ(rec->CurrentCard->ID, c.card.id);
            EXPECT_EQ(rec->CurrentCard->CardType, QStringLiteral("std"));
            EXPECT_EQ(rec->UnlimitedPlay, c.card.unlimited);
            // The accepted session is ended here so that the next case starts with a free record.
            rec->State = 2;
            modFunctions::subSessionClose(*rec);
        } else {
            EXPECT_TRUE(w->received().startsWith(refusal(c.reason))) << w->received().constData();
            EXPECT_EQ(rec->CurrentCard->ID, 0);
        }
    }
    // A number with no card row is refused with code 1.
    request(*w, "2", "", "999999");
    EXPECT_TRUE(w->received().contains(refusal(1)));
    // Only the expired card that could play was changed: no credit, not unlimited.
    EXPECT_DOUBLE_EQ(cardCredit(100008), 0);
    EXPECT_EQ(value("SELECT unlimited_play FROM cards WHERE ID = ?", 100008).toInt(), 0);
    EXPECT_DOUBLE_EQ(cardCredit(100009), 0.25);
    // Only the three accepted cases (100001 to 100003) journal a session.
    EXPECT_EQ(count("journ_sessions"), 3);
}

// "somchai"/"pw1" is refused with the same code 5 as an unknown login. The login matched, so the
// password differing only in case is what refuses it.
TEST_F(Authorisation, MemberChecksFindTheLoginInAnyCaseButThePasswordExactly) {
    appclock::setNow(fromDayNumber(45500));
    addMember({"Somchai", "Pw1", 0.5});
    addMember({"nocredit", "pw", -0.2});
    // With zero credit but unlimited and not expired, the answer carries credit 0, expiry 45600
    // and the unlimited flag -1.
    addMember({"unlimited", "pw", 0, true, 45600.0, true});
    addMember({"inactive", "pw", 0.5, false});
    addMember({"expired", "pw", 0.5, true, 45499.0, true});
    auto w = station(1);
    const auto rec = record(1);
    const struct {
        const char* login;
        const char* password;
        int reason;
    } cases[] = {
        {"nobody", "pw", 5}, {"somchai", "pw1", 5}, {"nocredit", "pw", 7},
        {"inactive", "pw", 6}, {"expired", "pw", 7}, {"unlimited", "pw", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        w->clearReceived();
        request(*w, "4", c.password, c.login);
        if (c.reason) {
            EXPECT_TRUE(w->received().startsWith(refusal(c.reason))) << w->received().constData();
            // A refusal leaves neither the login nor the password on the record.
            EXPECT_TRUE(rec->CurrentClient->login.isEmpty());
            EXPECT_TRUE(rec->CurrentClient->Password.isEmpty());
        } else {
            EXPECT_TRUE(w->received().startsWith(msg(out::SessionOK, {"4", "0", "45600", "-1"})));
        }
    }
    EXPECT_DOUBLE_EQ(memberCredit("expired"), 0);

    // Typed in another case, the login is kept as the row has it, so that the
    // counter finds the session.
    auto w2 = station(2);
    openMemberSession(*w2, "SOMCHAI", "Pw1");
    EXPECT_EQ(record(2)->CurrentClient->login, QStringLiteral("Somchai"));
    EXPECT_EQ(record(2)->CurrentClient->FullName, QStringLiteral("Full Somchai"));
}

// An account held by another open session is refused with 4 for a card and 8 for a member. "ANN"
// still finds ann's session.
TEST_F(Authorisation, AnAccountInAnotherOpenSessionIsRefusedButARefusedRequestHoldsNothing) {
    addCard({123456});
    addMember({"ann"});
    auto a = station(1), b = station(2), c = station(3);
    openCardSession(*a, 123456);
    openMemberSession(*b, "ann");

    request(*c, "2", "", "123456");
    EXPECT_TRUE(c->received().contains(refusal(4)));
    EXPECT_EQ(record(3)->CurrentCard->ID, 123456);  // keeps the requested number
    request(*c, "4", "pw", "ANN");
    EXPECT_TRUE(c->received().contains(refusal(8)));
    EXPECT_EQ(record(3)->CurrentClient->login, QStringLiteral("ANN"));

    // Once the session on a ends, the card is free: c's refused request does
    // not hold it.
    send(*a, msg(in::WorkstationState, {"6"}));
    server->tmrStateUpdade_Timer();
    send(*a, msg(in::WorkstationState, {"2"}));
    server->tmrStateUpdade_Timer();
    auto d = station(4);
    openCardSession(*d, 123456);
    // d gets the card's newest row, so a new session was opened rather than refused.
    EXPECT_EQ(record(4)->SessionID, value("SELECT MAX(ID) FROM journ_sessions WHERE card_id = ?", 123456).toInt());
}

// Without the consent setting, a post-paid request is accepted with no box and one income row.
TEST_F(Authorisation, PostPaidIsAcceptedAtOnceOrAfterTheOperatorsConsent) {
    auto w = station(1);
    request(*w, "1", "", "");
    EXPECT_TRUE(w->received().startsWith(msg(out::SessionOK, {"1", "0"})));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_EQ(count("journ_income"), 1);

    // With consent required, a "No" shows box 91 naming the workstation. The request is refused
    // with 10 and no session is given.
    conConstRecord.srvConfirmPostpaidSessions = 1;
    auto v = station(2);
    env.presenter.answer(modMessageManager::kNo);
    request(*v, "1", "", "");
    ASSERT_EQ(env.presenter.count(91), 1);
    EXPECT_TRUE(env.presenter.last()->text.contains(QStringLiteral("Post-paid session on PC-2.")));
    EXPECT_TRUE(v->received().startsWith(refusal(10)));
    EXPECT_EQ(record(2)->SessionID, -1);
    v->clearReceived();
    // A "Yes" to the same request accepts it and adds the second income row.
    env.presenter.answer(modMessageManager::kYes);
    request(*v, "1", "", "");
    EXPECT_TRUE(v->received().startsWith(msg(out::SessionOK, {"1", "0"})));
    EXPECT_EQ(count("journ_income"), 2);
}

TEST_F(Authorisation, WhileTheConsentIsOpenASecondRequestIsIgnoredAndAWorkstationThatLeftGetsNoRow) {
    conConstRecord.srvConfirmPostpaidSessions = 1;
    ModalPresenter modal;
    modMessageManager::setPresenter(&modal);
    auto w = station(1);
    // The ServerDate answer proves the nested run processed the second request, since it was
    // queued ahead of the date.
    modal.whileOpen = [&] {
        // The workstation is still heard while the box is open: a nested run
        // of the link handles a second request (and the date request behind
        // it) that arrive on its connection meanwhile.
        w->sendRaw(msg(in::SessionOpen, {"1", "", "", "2"}) + msg(in::ServerDate));
        EXPECT_TRUE(w->waitForReceived(out::ServerDate));
    };
    w->send(in::SessionOpen, {"1", "", "", "2"});
    ASSERT_TRUE(w->waitForReceived(out::SessionID));
    // The settle gives any late second SessionOK time to arrive before the counts.
    FakeWorkstation::settle(60);
    EXPECT_EQ(modal.boxes.size(), 1);
    EXPECT_EQ(w->count(out::SessionOK), 1);
    EXPECT_EQ(count("journ_sessions"), 1);
    EXPECT_FALSE(record(1)->AuthenticationInProgress);

    // The workstation goes away while the operator decides: nothing is opened.
    auto v = station(2);
    // Here the box closes v and waits until only w's record is left.
    modal.whileOpen = [&] {
        v->close();
        FakeWorkstation::waitUntil([&] { return colWorkstations.count() == 1; });
    };
    v->send(in::SessionOpen, {"1", "", "", "2"});
    // Waiting for the second box makes sure the consent was asked before the counts below.
    FakeWorkstation::waitUntil([&] { return modal.boxes.size() == 2; });
    FakeWorkstation::settle(60);
    // The fixture's presenter is put back before `modal` goes out of scope.
    modMessageManager::setPresenter(&env.presenter);
    EXPECT_EQ(count("journ_sessions"), 1);
    EXPECT_EQ(count("journ_income"), 1);
}

TEST_F(Authorisation, SelfServiceNeedsACreditedBalance) {
    auto w = station(1);
    const auto rec = record(1);
    // Self-service with no credit on the record is refused with 9.
    request(*w, "5", "", "");
    EXPECT_TRUE(w->received().startsWith(refusal(9)));
    w->clearReceived();
    rec->SelfServicePrePaid->TimeCredit = 0.5;
    rec->SelfServicePrePaid->DateExpiry = 45100.25;
    // Once credited, the answer echoes the record's credit and expiry, and the session's login
    // becomes the record's Key.
    request(*w, "5", "", "");
    EXPECT_TRUE(w->received().startsWith(msg(out::SessionOK, {"5", "0.5", "45100.25", "0"})));
    EXPECT_EQ(rec->SelfServicePrePaid->login, rec->Key);
    EXPECT_GT(rec->SessionID, 0);
}

TEST_F(Authorisation, BalanceEnquiriesAnswerWithoutTouchingTheRecordOrOpeningASession) {
    appclock::setNow(fromDayNumber(45500));
    addCard({111111, 0.5});
    addCard({222222, 0.5, true, 45000.0});  // expired
    addMember({"bob", "pw", 0.25});
    auto w = station(1);
    const auto rec = record(1);
    const qint32 session = openCardSession(*w, 111111);
    send(*w, msg(in::WorkstationState, {"6"}));

    // An enquiry about an expired card is refused with 3 and zeroes its credit, as a request
    // would.
    send(*w, msg(in::CheckCardBalance, {"222222"}));
    EXPECT_TRUE(w->received().startsWith(refusal(3)));
    EXPECT_DOUBLE_EQ(cardCredit(222222), 0);  // the expiry is written as by a request
    w->clearReceived();
    send(*w, msg(in::CheckCardBalance, {"111111"}));
    // The answer for 111111 leaves the record's card and session as they were, and opens no second
    // session.
    EXPECT_TRUE(w->received().startsWith(msg(out::SessionOK, {"2", "0.5", "50000", "0"})));
    EXPECT_EQ(rec->CurrentCard->ID, 111111);
    EXPECT_EQ(rec->SessionID, session);
    EXPECT_EQ(count("journ_sessions"), 1);

    // Without a session, a member enquiry uses the password last sent.
    modFunctions::subSessionClose(*rec);
    rec->SessionType = 4;
    rec->CurrentClient->Password = QStringLiteral("pw");
    w->clearReceived();
    send(*w, msg(in::CheckCardBalance, {"bob"}));
    EXPECT_TRUE(w->received().startsWith(msg(out::SessionOK, {"4", "0.25", "50000", "0"})));
    // The enquiry does not write bob's login onto the record.
    EXPECT_NE(rec->CurrentClient->login, QStringLiteral("bob"));
}
