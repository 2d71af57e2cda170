// The detail panel: what it shows of each session kind, with and without the
// operator's rights; the time used, the last page, the chat history and its
// caret; the relayout when the session kind changes.
#include "console_fixture.h"

#include "core/constants.h"
#include "core/conversions.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/user.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

// r is never registered with the server: show() hands it straight to
// subUpdateUISelectedWorkstation, so tests change fields without sending messages. It starts in
// state 6 with 0.5/24 of a day remaining, which shows as 00:30:00, and the last page is not
// hidden.
struct DetailPanel : ConsoleTest {
    std::shared_ptr<clsWorkstation> r = std::make_shared<clsWorkstation>();
    void SetUp() override {
        ConsoleTest::SetUp();
        places(1);
        // Clicking tile 1 puts the single-workstation panel on screen instead of the group
        // console.
        console->ucWorkstations_Click(1);  // the panel of one workstation on screen
        r->WorkstationName = QStringLiteral("PC-7");
        r->State = 6;
        r->RemainingTimeAparent = 0.5 / 24;
        conConstRecord.srvHideCurrentCustomerUrl = 0;
    }
    void show() { console->subUpdateUISelectedWorkstation(*r); }
    // Every value label starts with a space, as the expectations below show.
    QString value(int i) const { return page.lblWksnSel[i]->text(); }
};
}  // namespace

// With AccessCards the card number shows in full, and the comment keeps its first line followed by
// " ..." (here " Somchai ..."). Without the right, the number becomes six asterisks and caption 29
// is disabled. UnlimitedPlay replaces the time with res(11000), and an empty comment leaves a lone
// space.
TEST_F(DetailPanel, ACardSessionShowsTheCardAndHidesTheNumberWithoutTheRight) {
    r->SessionType = 2;
    r->CurrentCard->ID = 123456;
    r->CurrentCard->Comment = QStringLiteral("Somchai\r\nsecond line");
    objCurrentUser.AccessCards = true;
    show();
    EXPECT_EQ(value(0), QStringLiteral(" PC-7"));
    EXPECT_EQ(value(1), u' ' + res(10174));
    EXPECT_EQ(value(2), u' ' + res(10202));
    EXPECT_EQ(value(6), QStringLiteral(" 123456"));
    EXPECT_EQ(value(7), QStringLiteral(" 00:30:00"));
    EXPECT_EQ(value(8), u' ' + res(10526));  // no card type
    EXPECT_EQ(value(9), QStringLiteral(" Somchai ..."));
    EXPECT_TRUE(page.lblWksnCaption[29]->isEnabled());
    EXPECT_FALSE(page.fraWksnCrdInfo->isHidden());
    EXPECT_TRUE(page.fraWksnCliInfo->isHidden());
    EXPECT_EQ(twips::top(page.fraWksnChat), 1080 + 1515);

    objCurrentUser.AccessCards = false;
    r->UnlimitedPlay = true;
    r->CurrentCard->Comment.clear();
    r->CurrentCard->CardType = QStringLiteral("VIP");
    show();
    EXPECT_EQ(value(6), QStringLiteral(" ******"));
    EXPECT_EQ(value(7), u' ' + res(11000));
    EXPECT_EQ(value(8), QStringLiteral(" VIP"));
    EXPECT_EQ(value(9), QStringLiteral(" "));
    EXPECT_FALSE(page.lblWksnCaption[29]->isEnabled());
}

// BookedBalance 12.5 is what the self-service frame formats, not UserBalance 0.01. The chat
// frame's top moves with the session frame above it: 1080 + 1515 twips under the card frame, 1080
// + 375 under the self-service one.
TEST_F(DetailPanel, EachSessionKindShowsItsOwnFrame) {
    r->CurrentClient->login = QStringLiteral("somsak");
    r->CurrentClient->FullName = QStringLiteral("Somsak Jaidee");
    r->BookedBalance = 12.5f;  // shown: the amount booked, not the last report
    r->UserBalance = 0.01f;
    objCurrentUser.AccessClients = true;

    r->SessionType = 4;
    show();
    EXPECT_EQ(value(13), QStringLiteral(" somsak"));
    EXPECT_EQ(value(12), QStringLiteral(" 00:30:00"));
    EXPECT_EQ(value(11), QStringLiteral(" Somsak Jaidee"));
    EXPECT_FALSE(page.fraWksnCliInfo->isHidden());
    objCurrentUser.AccessClients = false;
    show();
    EXPECT_EQ(value(13), QStringLiteral(" ******"));

    r->SessionType = 1;
    show();
    EXPECT_EQ(value(2), u' ' + res(10203));
    EXPECT_EQ(value(5), u' ' + modGlobalFunctions::funFormatAmount(12.5f, strMonetaryFormat, conConstRecord,
                                                                    strMonetarySymbol));
    EXPECT_FALSE(page.fraWksnSelfserveInfo->isHidden());
    EXPECT_EQ(twips::top(page.fraWksnChat), 1080 + 375);

    r->SessionType = 5;
    show();
    EXPECT_EQ(value(14), QStringLiteral(" 00:30:00"));
    EXPECT_FALSE(page.fraWksnSelfservePrepaidInfo->isHidden());

    // The free service: no account frame and no chat.
    r->SessionType = 3;
    r->State = 7;
    show();
    EXPECT_EQ(value(2), u' ' + res(10621));
    for (QFrame* f : {page.fraWksnCrdInfo, page.fraWksnCliInfo, page.fraWksnSelfserveInfo,
                      page.fraWksnSelfservePrepaidInfo, page.fraWksnChat})
        EXPECT_TRUE(f->isHidden()) << f->objectName().toStdString();

    // A type outside 1-5 keeps what was shown.
    r->SessionType = 9;
    show();
    EXPECT_EQ(value(2), u' ' + res(10621));
}

// A default record shows a lone space as its name and res(10171), with no session frame. State 4
// keeps the session frame and button 1 visible.
TEST_F(DetailPanel, AnEmptyOrKnownPlaceShowsItsNameAndNoSession) {
    clsWorkstation empty;
    console->subUpdateUISelectedWorkstation(empty);
    EXPECT_EQ(value(0), QStringLiteral(" "));
    EXPECT_EQ(value(1), u' ' + res(10171));
    EXPECT_TRUE(page.fraWksnSessionInfo->isHidden());
    r->State = 0;
    show();
    EXPECT_EQ(value(0), QStringLiteral(" PC-7"));
    EXPECT_TRUE(page.fraWksnSessionInfo->isHidden());
    // State 4: the session stays shown beside the payment.
    r->State = 4;
    r->SessionType = 1;
    show();
    EXPECT_FALSE(page.fraWksnSessionInfo->isHidden());
    EXPECT_FALSE(page.cmdWksnButtons[1]->isHidden());
}

// Time used is connected plus off-peak plus disconnected time: 1 h + 0.5 h + 10 min gives
// 01:40:00. The tooltip formats ElapsedTime: 2 h 5 min 9 s. The title is plain text, so its tags
// show literally. A hide setting of 1 empties the value and tooltip; 2 keeps the title. Both
// disable caption 32.
TEST_F(DetailPanel, TimeUsedAndTheLastPageFollowTheConstant) {
    r->SessionType = 1;
    r->ConnectedTime = 1.0 / 24;
    r->ConnectedTimeOffPeak = 0.5 / 24;
    r->DisconnectedTime = 10.0 / 1440;
    r->ElapsedTime = (2.0 + 5.0 / 60 + 9.0 / 3600) / 24;
    r->LastVisitedTitle = QStringLiteral("<i>News</i>");
    r->LastVisitedURL = QStringLiteral("http://example.test/");
    show();
    EXPECT_EQ(value(3), QStringLiteral(" 01:40:00"));
    EXPECT_EQ(page.lblWksnSel[3]->toolTip(), res(10977, QStringLiteral("2h 5min 9sec")));
    EXPECT_EQ(value(4), QStringLiteral(" <i>News</i>"));
    EXPECT_EQ(page.lblWksnSel[4]->textFormat(), Qt::PlainText);
    EXPECT_EQ(page.lblWksnSel[4]->toolTip(), QStringLiteral("http://example.test/"));
    EXPECT_TRUE(page.lblWksnCaption[32]->isEnabled());

    conConstRecord.srvHideCurrentCustomerUrl = 1;
    show();
    EXPECT_EQ(value(4), QString());
    EXPECT_EQ(page.lblWksnSel[4]->toolTip(), QString());
    EXPECT_FALSE(page.lblWksnCaption[32]->isEnabled());
    conConstRecord.srvHideCurrentCustomerUrl = 2;
    show();
    EXPECT_EQ(value(4), QStringLiteral(" <i>News</i>"));
    EXPECT_FALSE(page.lblWksnCaption[32]->isEnabled());
}

// Empty lines are dropped and each kept line gets a leading space. lngLastChatLength counts " A"
// (2) + CR LF (2) + " B" (2) = 6. The caret moves to the end only when that length changes or the
// panel was hidden at the last refresh.
TEST_F(DetailPanel, TheChatHistoryMovesItsCaretOnlyForNewLinesOrWhenShownAgain) {
    r->SessionType = 1;
    r->ChatHistory = QStringList{QStringLiteral("A"), QString(), QStringLiteral("B")};
    show();
    EXPECT_EQ(page.txtWksnChatHist->toPlainText(), QStringLiteral(" A\n B"));
    EXPECT_TRUE(page.txtWksnChatHist->textCursor().atEnd());
    EXPECT_EQ(console->lngLastChatLength, 6);  // " A", CR LF, " B"

    // The operator reads back: the caret stays while nothing new arrives.
    page.txtWksnChatHist->moveCursor(QTextCursor::Start);
    show();
    EXPECT_TRUE(page.txtWksnChatHist->textCursor().atStart());
    r->ChatHistory << QStringLiteral("C");
    show();
    EXPECT_TRUE(page.txtWksnChatHist->textCursor().atEnd());

    // Hidden and shown again: back to the end.
    page.txtWksnChatHist->moveCursor(QTextCursor::Start);
    page.fraWksnControls->hide();
    show();
    page.fraWksnControls->show();
    EXPECT_FALSE(console->blnLastPanelVisible);
    show();
    EXPECT_TRUE(page.txtWksnChatHist->textCursor().atEnd());
}

// Dropping the oldest line and adding one keeps the line count but changes the text, and the box
// still shows it. A history of one empty line shows nothing.
TEST_F(DetailPanel, TheChatBoxShowsTheHistoryOfTheWorkstationShownNow) {
    r->SessionType = 4;
    r->ChatHistory = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    auto other = std::make_shared<clsWorkstation>(*r);
    other->ChatHistory = QStringList{QStringLiteral("X")};
    const auto shows = [&](const clsWorkstation& ws, const QString& text) {
        console->subUpdateUISelectedWorkstation(ws);
        EXPECT_EQ(page.txtWksnChatHist->toPlainText(), text);
    };
    shows(*r, QStringLiteral(" A\n B"));
    shows(*other, QStringLiteral(" X"));
    shows(*r, QStringLiteral(" A\n B"));
    // A bounded history drops its oldest line as a new one comes: as many
    // lines as before, other texts.
    r->ChatHistory.removeFirst();
    r->ChatHistory << QStringLiteral("C");
    shows(*r, QStringLiteral(" B\n C"));
    other->ChatHistory = r->ChatHistory;
    shows(*other, QStringLiteral(" B\n C"));
    r->ChatHistory = QStringList{QString()};
    shows(*r, QString());
}

// The card chat frame is shorter than the self-service one. A record with session type 0 leaves
// intLastSessionType at its last kind, so the frame is not laid out again.
TEST_F(DetailPanel, AChangeOfSessionKindRelaysTheChatFrameOnce) {
    r->SessionType = 2;
    show();
    const int cardChatHeight = twips::height(page.fraWksnChat);
    EXPECT_EQ(console->intLastSessionType, 2);
    r->SessionType = 1;
    show();
    EXPECT_EQ(console->intLastSessionType, 1);
    EXPECT_GT(twips::height(page.fraWksnChat), cardChatHeight);
    // Without a session nothing changes the remembered kind.
    r->State = 2;
    r->SessionType = 0;
    show();
    EXPECT_EQ(console->intLastSessionType, 1);
}
