// Which commands a selected workstation offers: steps A to C as one function
// of the record, the settings, the operator and the previous flags, without
// widgets; and the flags carried to and from the page's controls.
#include "console/command_availability.h"

#include "console/workstation_page.h"
#include "core/resources.h"
#include "support/temp_env.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace console;

namespace {
AvailabilityInputs inputs(qint16 state, qint16 type = 0) {
    AvailabilityInputs in;
    in.state = state;
    in.sessionType = type;
    in.login = QStringLiteral("somchai");
    in.accessCards = in.accessClients = in.accessUnblock = true;
    return in;
}

// The shown tool buttons as a text of indexes ("0 3 14").
std::string shownButtons(const Availability& a) {
    std::string out;
    for (int i = 0; i <= 15; ++i)
        if (i != 13 && a.button(i).shown) out += (out.empty() ? "" : " ") + std::to_string(i);
    return out;
}
}  // namespace

TEST(CommandAvailability, StepAShowsTheButtonsOfEachState) {
    struct Row {
        qint16 state, type;
        const char* buttons;
        bool check, chat;
    };
    const Row rows[] = {
        {0, 0, "", false, false},           {1, 0, "0", false, false},
        {2, 0, "2 3 14", true, false},      {3, 0, "0", false, false},
        {4, 1, "1", false, false},          {5, 2, "2 4 5 6 9 10 11", true, true},
        {6, 4, "2 4 5 6 9 10 12", true, true}, {6, 5, "2 4 5 6 9", true, true},
        {6, 1, "2 4 5 6", true, true},      {7, 3, "2 4 5 6", false, false},
        {8, 1, "2 4 7 9 10 11 12", true, false}, {9, 2, "2 4 8 9 10 11", true, false},
        {10, 4, "2 4 8 9 10 12", true, false},  {11, 3, "2 4 8", false, false},
    };
    for (const Row& r : rows) {
        const Availability a = funCommandAvailability(inputs(r.state, r.type), Availability{});
        EXPECT_EQ(shownButtons(a), r.buttons) << "state " << r.state << " type " << r.type;
        EXPECT_EQ(a.check.shown, r.check) << "state " << r.state;
        EXPECT_EQ(a.chatEnabled, r.chat) << "state " << r.state;
    }
    // Button 2 blocks an account's session, not a post-paid one in use.
    EXPECT_FALSE(funStepsAB(inputs(6, 1), {}).button(2).enabled);
    EXPECT_TRUE(funStepsAB(inputs(7, 3), {}).button(2).enabled);
}

TEST(CommandAvailability, TheEmptyRecordOffersNothingButABootItemThatNeedsAnAddress) {
    const Availability a = funCommandAvailability(inputs(0), Availability{});
    EXPECT_EQ(shownButtons(a), "");
    EXPECT_FALSE(a.check.shown);
    EXPECT_FALSE(a.chatEnabled);
    for (Menu m : {Menu::Activate, Menu::Bloc, Menu::StartSelfServPrePaid, Menu::CrdRecharge, Menu::Unblock,
                   Menu::Close, Menu::Connect, Menu::PaySession, Menu::CancelPaySession, Menu::Pause, Menu::Play,
                   Menu::CrdDisable, Menu::CrdHistory, Menu::UserRelease, Menu::KillConnect})
        EXPECT_FALSE(a.menu(m).enabled) << static_cast<int>(m);
    for (int d = 0; d < static_cast<int>(DropDown::Boot); ++d) EXPECT_FALSE(a.dropDowns[d].shown) << d;
    EXPECT_TRUE(a.dropDown(DropDown::Boot).shown);
    EXPECT_FALSE(a.dropDown(DropDown::Boot).enabled);
    EXPECT_FALSE(a.dropDown(DropDown::Shutdown).shown);
    EXPECT_FALSE(a.mnu9);
    EXPECT_FALSE(a.mnu10);

    // A known place whose address has twelve hexadecimal digits can be woken.
    AvailabilityInputs known = inputs(0);
    known.macAddress = QStringLiteral("00-1a-2B-3c-4D-5e");
    EXPECT_TRUE(funCommandAvailability(known, Availability{}).dropDown(DropDown::Boot).enabled);
}

TEST(CommandAvailability, RulesThatDependOnTheOperatorTheSettingsAndTheTimes) {
    // Only the built-in administrator sees release and reset, enabled once present.
    AvailabilityInputs admin = inputs(2);
    admin.login = QStringLiteral("Admin");
    Availability a = funCommandAvailability(admin, {});
    EXPECT_TRUE(a.menu(Menu::UserRelease).shown && a.menu(Menu::UserRelease).enabled);
    EXPECT_TRUE(a.dropDown(DropDown::KillConnect).shown);
    a = funCommandAvailability(inputs(2), {});
    EXPECT_FALSE(a.menu(Menu::UserRelease).shown);
    EXPECT_FALSE(a.dropDown(DropDown::UserRelease).shown);

    // State 4 below the grace time offers the cancelled payment; a grace of 0 never does.
    AvailabilityInputs ended = inputs(4, 1);
    ended.connectedTime = 1.0 / 1440;
    ended.graceTime = 2.0 / 1440;
    a = funCommandAvailability(ended, {});
    EXPECT_TRUE(a.button(15).shown);
    EXPECT_TRUE(a.menu(Menu::PaySession).enabled && a.menu(Menu::CancelPaySession).enabled);
    ended.graceTime = 0;
    EXPECT_FALSE(funCommandAvailability(ended, {}).button(15).shown);

    // Credit used up: resume only with credit again.
    AvailabilityInputs usedUp = inputs(8, 2);
    EXPECT_FALSE(funCommandAvailability(usedUp, {}).button(7).enabled);
    usedUp.remainingTime = 0.01;
    EXPECT_TRUE(funCommandAvailability(usedUp, {}).button(7).enabled);

    // Self-service pre-paid switched off.
    AvailabilityInputs available = inputs(2);
    available.activateSelfServicePrePaid = 0;
    a = funCommandAvailability(available, {});
    EXPECT_FALSE(a.button(14).shown);
    EXPECT_FALSE(a.menu(Menu::StartSelfServPrePaid).enabled);
    EXPECT_FALSE(a.dropDown(DropDown::StartSelfServPrePaid).shown);

    // Without the right of free sessions: the button shows, the menu stays off.
    available.accessUnblock = false;
    a = funCommandAvailability(available, {});
    EXPECT_TRUE(a.button(3).shown);
    EXPECT_FALSE(a.menu(Menu::Unblock).enabled);
    EXPECT_FALSE(a.dropDown(DropDown::Unblock).shown);

    // Step B: the card rights decide the card's recharge and disable buttons.
    AvailabilityInputs card = inputs(6, 2);
    card.accessCards = false;
    a = funCommandAvailability(card, {});
    EXPECT_FALSE(a.button(9).enabled);
    EXPECT_EQ(a.rechargeTip, 10465);
    EXPECT_EQ(a.disableTip, 10692);
    EXPECT_FALSE(a.menu(Menu::CrdRecharge).enabled);
    EXPECT_FALSE(a.mnu10 && a.dropDown(DropDown::CrdRecharge).shown);
}

TEST(CommandAvailability, CellsAStateLeavesAloneKeepTheirPreviousFlags) {
    // Buttons 9 and 10 keep the dressing of the last account session shown.
    Availability member = funCommandAvailability(inputs(6, 4), {});
    EXPECT_EQ(member.rechargePicture, 2);
    const Availability postPaidUsedUp = funCommandAvailability(inputs(8, 1), member);
    EXPECT_EQ(postPaidUsedUp.rechargePicture, 2);
    EXPECT_EQ(postPaidUsedUp.disableTip, 10813);
    // The history item follows buttons 11 and 12, both shown in state 8.
    EXPECT_TRUE(postPaidUsedUp.menu(Menu::CrdHistory).enabled);

    // States 9 to 11 keep the check box's value; type 3 hides the box.
    Availability forced = funCommandAvailability([] {
        AvailabilityInputs in = inputs(6, 2);
        in.connectionForced = 1;
        return in;
    }(), {});
    EXPECT_EQ(forced.checkValue, 1);
    const Availability paused = funCommandAvailability(inputs(9, 2), forced);
    EXPECT_TRUE(paused.check.shown);
    EXPECT_EQ(paused.checkValue, 1);
    EXPECT_TRUE(paused.connectChecked);
    EXPECT_FALSE(funCommandAvailability(inputs(9, 3), forced).check.shown);

    // A hidden button keeps its enabled flag; a state outside 0-11 changes no button.
    Availability disabled = forced;
    disabled.button(0).enabled = false;
    EXPECT_FALSE(funCommandAvailability(inputs(6, 2), disabled).button(0).enabled);
    EXPECT_EQ(shownButtons(funStepsAB(inputs(12), forced)), shownButtons(forced));
}

TEST(CommandAvailability, TheFlagsGoToThePageAndComeBackUnchanged) {
    TempEnv env;
    QWidget owner;
    auto* page = new QFrame(&owner);
    WorkstationPage p;
    ControlArray<QLabel> lbl;
    designWorkstationsPage(p, page, lbl);
    QMenu menu;
    designWorkstationMenus(p, &menu, &owner);

    AvailabilityInputs admin = inputs(9, 2);
    admin.login = QStringLiteral("admin");
    const Availability a = funCommandAvailability(admin, readAvailability(p));
    applyAvailability(p, a);
    const Availability back = readAvailability(p);
    EXPECT_EQ(back.buttons, a.buttons);
    // A hidden menu item reads disabled: only what is shown is compared.
    for (size_t i = 0; i < a.menus.size(); ++i) {
        EXPECT_EQ(back.menus[i].shown, a.menus[i].shown) << i;
        if (a.menus[i].shown) EXPECT_EQ(back.menus[i].enabled, a.menus[i].enabled) << i;
    }
    for (size_t i = 0; i < a.dropDowns.size(); ++i) EXPECT_EQ(back.dropDowns[i].shown, a.dropDowns[i].shown) << i;
    EXPECT_EQ(back.mnu9, a.mnu9);
    EXPECT_EQ(back.mnu10, a.mnu10);
    EXPECT_EQ(back.rechargePicture, 1);
    EXPECT_EQ(p.cmdWksnButtons[9]->toolTip(), modFunctions::funLoadResString(10465));
    EXPECT_TRUE(p.mnuWksnShutdownDD->isVisible());
    EXPECT_FALSE(p.mnuWksnBootDD->isVisible());
}
