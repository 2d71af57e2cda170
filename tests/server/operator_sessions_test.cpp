// The session-open messages the operator sends to a workstation.
#include "support/session_fixture.h"

#include "server/catalogue_lists.h"
#include "server/operator_sessions.h"

using namespace protocol;
using OperatorSessions = SessionTest;

// Each sender writes one SessionOpen message, in call order, whose first field is the kind: 2 for
// a card, 4 for a member, 5 for self-service pre-paid; the card and member senders each fire their
// panel hook once.
TEST_F(OperatorSessions, EachKindSendsItsFieldsAndCardAndMemberNameTheWorkstation) {
    auto w = station(1);
    const auto rec = record(1);
    int cardPanel = 0, memberPanel = 0;
    catalogueHooks().updateUISelectedCard = [&] { ++cardPanel; };
    catalogueHooks().updateUISelectedClient = [&] { ++memberPanel; };
    clsCard card;
    card.ID = 123456;
    clsClient member;
    member.login = QStringLiteral("ann");

    modFunctions::subWorkstationCrdSessionOpen(*rec, card);
    modFunctions::subWorkstationCliSessionOpen(*rec, member);
    modFunctions::subWorkstationSelfServicePrePaidSessionOpen(*rec);
    // Card and member messages carry three fields, with the card ID or login in the third; the
    // self-service one carries the kind and three empty fields.
    const QByteArray expected = QByteArray(out::SessionOpen) + "2" + T + T + "123456" + E + out::SessionOpen + "4" + T +
                                T + "ann" + E + out::SessionOpen + "5" + T + T + T + E;
    ASSERT_TRUE(w->waitForReceived(expected));
    EXPECT_EQ(w->received(), expected);
    EXPECT_EQ(cardPanel, 1);
    EXPECT_EQ(memberPanel, 1);
    // Two presenter messages, both numbered 59, and the later one ends with the workstation's
    // name.
    ASSERT_EQ(env.presenter.numbers(), QList<qint32>({59, 59}));
    EXPECT_TRUE(env.presenter.last()->text.endsWith(QStringLiteral("PC-1")));
    EXPECT_EQ(rec->SessionID, -1);  // nothing is recorded by the senders
}

TEST_F(OperatorSessions, AWorkstationNoLongerConnectedIsAFailureNeverMessage59) {
    auto w = station(1);
    const auto rec = record(1);
    clsCard card;
    card.ID = 123456;
    clsClient member;
    member.login = QStringLiteral("ann");
    // The place's record as it stands for no connection, and a record whose socket has closed.
    clsWorkstation gone;
    gone.WorkstationName = QStringLiteral("PC-9");
    w->close();
    // Waiting until the record's connection is gone or no longer connected keeps the throws below
    // from racing the socket's close.
    ASSERT_TRUE(FakeWorkstation::waitUntil([&] { return !rec->Cnx || rec->Cnx->state() != QAbstractSocket::ConnectedState; }));
    // Both records must make the card and member senders throw AppError.
    for (clsWorkstation* target : {&gone, rec.get()}) {
        EXPECT_THROW(modFunctions::subWorkstationCrdSessionOpen(*target, card), AppError);
        EXPECT_THROW(modFunctions::subWorkstationCliSessionOpen(*target, member), AppError);
    }
    // A failed send shows no message 59 and is logged under the card sender's error name instead.
    EXPECT_EQ(env.presenter.count(59), 0);
    EXPECT_TRUE(env.logText().contains(QStringLiteral("modFunctions.subWorkstationCrdSessionOpenError")));
}
