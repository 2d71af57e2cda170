/*
 * Works out which workstation commands the console shows and enables, from the selected
 * workstation's record and the operator's rights, as an Availability value built in stages.
 * availabilityInputs gathers the record, global settings and user rights. funStepsAB sets the
 * buttons, the connect box, chat and the account pictures from state and session type, and
 * funStepC then derives the menu items and drop-down twins from those buttons. readAvailability
 * captures the page's current flags as the starting value, and applyAvailability writes a result
 * back, touching only controls whose flags differ.
 */
#include "console/command_availability.h"

#include "console/console_pictures.h"
#include "console/console_support.h"
#include "console/workstation_page.h"
#include "core/constants.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "server/known_workstations.h"
#include "server/magic_packet.h"
#include "server/shown_places.h"

#include <QAction>
#include <QCheckBox>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <tuple>
#include <utility>

namespace console {

namespace {
bool oneOf(qint16 value, std::initializer_list<qint16> set) {
    for (qint16 v : set)
        if (v == value) return true;
    return false;
}

// The menu item and drop-down item of each rule, by enum order.
std::array<QAction*, static_cast<size_t>(Menu::Count)> menuItems(const WorkstationPage& p) {
    // The order must match the Menu enum, because readAvailability and applyAvailability index
    // `menus` by position; an item out of order would read and write another item's flags.
    return {p.mnuWksnActivate,    p.mnuWksnBloc,     p.mnuWksnStartSelfServPrePaid, p.mnuWksnCrdRecharge,
            p.mnuWksnUnblock,     p.mnuWksnClose,    p.mnuWksnConnect,              p.mnuWksnPaySession,
            p.mnuWksnCancelPaySession, p.mnuWksnPause, p.mnuWksnLock,               p.mnuWksnFollow,
            p.mnuWksnPauseOne,    p.mnuWksnLockOne,  p.mnuWksnPlay,                 p.mnuWksnCrdDisable,
            p.mnuWksnCrdHistory,  p.mnuWksnUserRelease, p.mnuWksnKillConnect, p.mnuWksnMakeCafes,
            p.mnuWksnRemoveKnown};
}

std::array<QAction*, static_cast<size_t>(DropDown::Count)> dropDownItems(const WorkstationPage& p) {
    // The order must match the DropDown enum. Boot and Shutdown are in this list, but
    // applyAvailability skips them in its loop and sets them afterwards.
    return {p.mnuWksnActivateDD,  p.mnuWksnBlocDD,     p.mnuWksnCrdRechargeDD, p.mnuWksnCrdDisableDD,
            p.mnuWksnCrdHistoryDD, p.mnuWksnCloseDD,   p.mnuWksnFollowDD,      p.mnuWksnLockDD,
            p.mnuWksnPauseDD,     p.mnuWksnPaySessionDD, p.mnuWksnPlayDD,      p.mnuWksnUnblockDD,
            p.mnuWksnStartSelfServPrePaidDD, p.mnuWksnUserReleaseDD, p.mnuWksnKillConnectDD,
            p.mnuWksnBootDD,      p.mnuWksnShutdownDD,   p.mnuWksnMakeCafesDD,   p.mnuWksnRemoveKnownDD};
}
}  // namespace

AvailabilityInputs availabilityInputs(const clsWorkstation& r) {
    AvailabilityInputs in;
    in.state = r.State;
    in.sessionType = r.SessionType;
    in.remainingTime = r.RemainingTimeAparent;
    in.connectedTime = r.ConnectedTime;
    in.connectedTimeOffPeak = r.ConnectedTimeOffPeak;
    in.disconnectedTime = r.DisconnectedTime;
    in.connectionForced = r.ConnectionForced;
    in.macAddress = r.ComputerMacAddress;
    in.activateSelfServicePrePaid = intActivateSelfServicePrePaid;
    in.graceTime = dblPostPaidGraceTime;
    in.adminLogon = conConstRecord.genAdminLogon;
    in.login = objCurrentUser.login;
    in.accessCards = objCurrentUser.AccessCards;
    in.accessClients = objCurrentUser.AccessClients;
    in.accessUnblock = objCurrentUser.AccessUnblock;
    // The known-workstation entry is looked up only when the record reports an adapter address; an
    // empty address gives no entry.
    const auto entry = r.ComputerMacAddress.isEmpty() ? nullptr : colKnownWorkstations.item(r.ComputerMacAddress);
    // A record with a key may be made a café's when it has an address and is an unconfirmed known
    // entry or, with no entry, a visitor. A record without a key may instead be removed from the
    // known list when it has an entry whose address is not connected now. Only one of the two
    // flags is computed, and the other keeps its default.
    if (!r.Key.isEmpty())
        in.mayMakeCafes = !r.ComputerMacAddress.isEmpty() &&
                          (entry ? entry->Unconfirmed : shownplaces::isVisitor(r));
    else
        in.mayRemoveKnown = entry && !knownworkstations::connectedNow(r.ComputerMacAddress);
    return in;
}

Availability funStepsAB(const AvailabilityInputs& in, Availability a) {
    const qint16 s = in.state, t = in.sessionType;
    // A state outside 0 to 11 returns the previous availability unchanged, though funStepC still
    // runs on it afterwards.
    if (s < 0 || s > 11) return a;
    const bool account = oneOf(t, {2, 4, 5});
    const auto show = [&](int button, bool shown) { a.button(button).shown = shown; };
    const auto showEnable = [&](int button, bool enabled) {
        a.button(button).shown = true;
        a.button(button).enabled = enabled;
    };
    // Every button except 13 starts hidden; button 13 keeps its shown flag, and only its enabled
    // flag is set below, from chat.
    for (int b : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15}) show(b, false);

    // Step A, by state.
    switch (s) {
    case 0: break;
    case 1: show(0, true); break;
    case 2:
        showEnable(2, true);
        show(3, true);
        show(14, in.activateSelfServicePrePaid == 1);
        break;
    case 3: show(0, true); break;
    case 4: {
        show(1, true);
        // Button 15 shows while the total used time is below the grace time; off-peak 2, connected
        // 3 and disconnected 1 against a grace of 10 gives 6 < 10, so it is shown.
        const double used = in.connectedTimeOffPeak + in.connectedTime + in.disconnectedTime;
        show(15, used < in.graceTime);
        break;
    }
    case 5:
    case 6:
        showEnable(2, account);
        show(4, true);
        show(5, true);
        show(6, true);
        show(9, account);
        // Type 2 or 4 shows button 10, type 2 alone shows 11, and type 4 alone shows 12; type 5
        // shows 9 but none of 10 to 12.
        show(10, t == 2 || t == 4);
        show(11, t == 2);
        show(12, t == 4);
        break;
    case 7:
        showEnable(2, true);
        show(4, true);
        show(5, true);
        show(6, true);
        break;
    case 8:
        showEnable(2, true);
        show(4, true);
        // In state 8, button 7 always shows but is enabled only while remaining time is above
        // zero.
        showEnable(7, in.remainingTime > 0);
        for (int b : {9, 10, 11, 12}) show(b, true);
        break;
    default:  // 9, 10 and 11
        showEnable(2, account);
        show(4, true);
        show(8, true);
        show(9, account);
        show(10, t == 2 || t == 4);
        show(11, t == 2);
        show(12, t == 4);
        break;
    }
    // States 2, 5 and 6 show the box with the record's forced flag. State 7 hides it but still
    // carries the flag. State 8 shows it and keeps the previous value. States 9 to 11 show it
    // unless the session type is 3.
    switch (s) {
    case 2:
    case 5:
    case 6:
        a.check.shown = true;
        a.checkValue = in.connectionForced;
        break;
    case 7:
        a.check.shown = false;
        a.checkValue = in.connectionForced;
        break;
    case 8: a.check.shown = true; break;
    case 9:
    case 10:
    case 11: a.check.shown = t != 3; break;
    default: a.check.shown = false; break;
    }
    a.chatEnabled = s == 5 || s == 6;
    a.button(13).enabled = a.chatEnabled;

    // Step B, while a session shows, for the account kinds.
    if (s >= 4) {
        if (t == 2) {
            a.rechargePicture = 1;
            a.rechargeTip = 10465;
            a.button(9).enabled = in.accessCards;
            a.disablePicture = 1;
            a.disableTip = 10692;
            a.button(10).enabled = in.accessCards;
        } else if (t == 4) {
            a.rechargePicture = 2;
            a.rechargeTip = 10989;
            a.button(9).enabled = in.accessClients;
            a.disablePicture = 2;
            a.disableTip = 10813;
            a.button(10).enabled = in.accessClients;
        } else if (t == 5) {
            a.rechargePicture = 3;
            a.rechargeTip = 10990;
            // Type 5 enables recharge with no rights check and leaves button 10's picture, tip and
            // enabled flag as they were.
            a.button(9).enabled = true;
        }
    }
    return a;
}

Availability funStepC(const AvailabilityInputs& in, Availability a) {
    const auto shownEnabled = [&](int b) { return a.button(b).shown && a.button(b).enabled; };
    // 1 and 2: the items the console hides, and the administrator's two.
    for (Menu m : {Menu::CrdRecharge, Menu::Connect, Menu::PaySession, Menu::CancelPaySession, Menu::CrdDisable,
                   Menu::CrdHistory, Menu::StartSelfServPrePaid})
        a.menu(m).shown = true;
    // The operator's login is lowered and compared against the administrator logon exactly as it
    // is stored.
    const bool administrator = in.login.toLower() == in.adminLogon;
    a.menu(Menu::UserRelease).shown = administrator;
    a.menu(Menu::KillConnect).shown = administrator;

    // 3: enabled by the buttons.
    const auto enable = [&](Menu m, bool enabled) { a.menu(m).enabled = enabled; };
    enable(Menu::Activate, a.button(0).shown);
    enable(Menu::Bloc, shownEnabled(2));
    enable(Menu::StartSelfServPrePaid, a.button(14).shown);
    enable(Menu::CrdRecharge, shownEnabled(9));
    enable(Menu::Unblock, a.button(3).shown && in.accessUnblock);
    enable(Menu::Close, a.button(4).shown);
    enable(Menu::Connect, a.check.shown);
    // The menu's connect item mirrors the box value chosen in step A, with 1 meaning checked.
    a.connectChecked = a.checkValue == 1;
    enable(Menu::PaySession, a.button(1).shown);
    enable(Menu::CancelPaySession, a.button(15).shown);
    // All five pause, lock and follow items follow button 5's shown flag.
    for (Menu m : {Menu::Pause, Menu::Lock, Menu::Follow, Menu::PauseOne, Menu::LockOne}) enable(m, a.button(5).shown);
    enable(Menu::Play, a.button(8).shown);
    enable(Menu::CrdDisable, shownEnabled(10));
    enable(Menu::CrdHistory, shownEnabled(12) || shownEnabled(11));
    // Release and kill are enabled for any state above 0, whatever the buttons show.
    enable(Menu::UserRelease, in.state > 0);
    enable(Menu::KillConnect, in.state > 0);

    // 4: each drop-down twin shown exactly when its item is enabled.
    const std::pair<DropDown, Menu> twins[] = {
        {DropDown::Activate, Menu::Activate},     {DropDown::Bloc, Menu::Bloc},
        {DropDown::CrdRecharge, Menu::CrdRecharge}, {DropDown::CrdDisable, Menu::CrdDisable},
        {DropDown::CrdHistory, Menu::CrdHistory}, {DropDown::Close, Menu::Close},
        {DropDown::Follow, Menu::Follow},         {DropDown::Lock, Menu::Lock},
        {DropDown::Pause, Menu::Pause},           {DropDown::PaySession, Menu::PaySession},
        {DropDown::Play, Menu::Play},             {DropDown::Unblock, Menu::Unblock},
        {DropDown::StartSelfServPrePaid, Menu::StartSelfServPrePaid}};
    // Only the twins listed here take their visibility from their item's enabled flag; the others
    // are set further down.
    for (const auto& [twin, item] : twins) a.dropDown(twin).shown = a.menu(item).enabled;

    // 5: the separator before the boot item (the pre-paid start does not count).
    a.mnu10 = false;
    // The separator shows as soon as any of these ten twins shows.
    for (DropDown d : {DropDown::Unblock, DropDown::Play, DropDown::PaySession, DropDown::Pause, DropDown::Lock,
                       DropDown::Follow, DropDown::Close, DropDown::CrdHistory, DropDown::CrdDisable,
                       DropDown::CrdRecharge})
        a.mnu10 = a.mnu10 || a.dropDown(d).shown;

    // 6.
    a.dropDown(DropDown::UserRelease).shown = a.menu(Menu::UserRelease).shown && a.menu(Menu::UserRelease).enabled;
    a.dropDown(DropDown::KillConnect).shown = a.menu(Menu::KillConnect).shown && a.menu(Menu::KillConnect).enabled;
    // The café's list is the administrator's, as the options that set its
    // number of places are.
    for (const auto& [m, d, may] : {std::tuple{Menu::MakeCafes, DropDown::MakeCafes, in.mayMakeCafes},
                                    std::tuple{Menu::RemoveKnown, DropDown::RemoveKnown, in.mayRemoveKnown}}) {
        // Both items are shown only to the administrator and are enabled by the flag from
        // availabilityInputs; the twin shows only when both hold.
        a.menu(m) = {administrator, may};
        a.dropDown(d).shown = administrator && may;
    }

    // 7 and 8: boot for a workstation that is not there, shut down otherwise;
    // the item that ends up shown is set first.
    a.bootBeforeShutdown = !a.dropDown(DropDown::Boot).shown;
    // Boot shows only in state 0 and Shutdown only above 0, so a negative state, which funStepsAB
    // returned early, hides both.
    a.dropDown(DropDown::Boot).shown = in.state == 0;
    a.dropDown(DropDown::Shutdown).shown = in.state > 0;
    // Boot is enabled only when ValidateNICAddress returns a non-empty result for the address.
    a.dropDown(DropDown::Boot).enabled = !clsMagicPacket::ValidateNICAddress(in.macAddress).isEmpty();

    // 9.
    a.mnu9 = (a.dropDown(DropDown::Activate).shown || a.dropDown(DropDown::Bloc).shown) &&
             !a.dropDown(DropDown::Boot).shown;
    return a;
}

Availability funCommandAvailability(const AvailabilityInputs& in, const Availability& previous) {
    // Step C reads the buttons that steps A and B produce, so the two steps cannot run in the
    // other order.
    return funStepC(in, funStepsAB(in, previous));
}

void nameAccountDisableButton(WorkstationPage& p) {
    QPushButton* b = p.cmdWksnButtons[10];
    // This is the property that `dress` in applyAvailability stores when it changes the icon.
    const int picture = b->property("picture").toInt();  // 1 a card's, 2 a member's
    const QString name = picture == 1 || picture == 2
                             ? modGlobalFunctions::funNameInGroup(modGlobalFunctions::funReaderName(b->text()),
                                                                  modFunctions::funLoadResString(picture == 1 ? 10150 : 10796))
                             : QString();
    // The accessible name is written only when it changes, and it is cleared for any picture other
    // than 1 or 2.
    if (b->accessibleName() != name) b->setAccessibleName(name);
}

Availability readAvailability(const WorkstationPage& p) {
    Availability a;
    // Buttons 0 to 15 are read by index, so cmdWksnButtons must hold all sixteen.
    for (int i = 0; i <= 15; ++i) {
        const QPushButton* b = p.cmdWksnButtons[i];
        a.button(i) = {ownShown(b), ownEnabled(b)};
    }
    a.check = {ownShown(p.chkWksnConnect), ownEnabled(p.chkWksnConnect)};
    a.checkValue = p.chkWksnConnect->isChecked() ? 1 : 0;
    a.chatEnabled = ownEnabled(p.txtWksnChat);
    a.rechargePicture = p.cmdWksnButtons[9]->property("picture").toInt();
    a.disablePicture = p.cmdWksnButtons[10]->property("picture").toInt();
    a.rechargeTip = p.cmdWksnButtons[9]->property("tipText").toInt();
    a.disableTip = p.cmdWksnButtons[10]->property("tipText").toInt();
    const auto items = menuItems(p);
    for (size_t i = 0; i < items.size(); ++i) a.menus[i] = {items[i]->isVisible(), items[i]->isEnabled()};
    a.connectChecked = p.mnuWksnConnect->isChecked();
    const auto twins = dropDownItems(p);
    for (size_t i = 0; i < twins.size(); ++i) a.dropDowns[i] = {twins[i]->isVisible(), twins[i]->isEnabled()};
    a.mnu9 = p.mnu9->isVisible();
    a.mnu10 = p.mnu10->isVisible();
    return a;
}

void applyAvailability(WorkstationPage& p, const Availability& a) {
    // Each flag is compared with the widget's own state before it is set, so unchanged controls
    // are not touched.
    const auto widget = [](QWidget* w, const ControlFlags& f) {
        if (ownEnabled(w) != f.enabled) w->setEnabled(f.enabled);
        if (ownShown(w) != f.shown) w->setVisible(f.shown);
    };
    // Shown first: a hidden item reads disabled, and one never disabled by
    // name comes back enabled when shown (an item hidden for an operator and
    // shown for the administrator was enabled whatever the rule said).
    const auto action = [](QAction* item, const ControlFlags& f) {
        if (item->isVisible() != f.shown) item->setVisible(f.shown);
        if (item->isEnabled() != f.enabled) item->setEnabled(f.enabled);
    };
    bool moved = false;
    // `moved` records whether any button's visibility changes, so the buttons are repacked once,
    // after all of them are set, and only when needed.
    for (int i = 0; i <= 15; ++i) {
        moved = moved || ownShown(p.cmdWksnButtons[i]) != a.button(i).shown;
        widget(p.cmdWksnButtons[i], a.button(i));
    }
    if (moved) packToolButtons(p);
    widget(p.chkWksnConnect, a.check);
    // The box shows the record's flag; set from code, it starts nothing.
    if (p.chkWksnConnect->isChecked() != (a.checkValue == 1)) p.chkWksnConnect->setChecked(a.checkValue == 1);
    if (ownEnabled(p.txtWksnChat) != a.chatEnabled) p.txtWksnChat->setEnabled(a.chatEnabled);
    if (ownEnabled(p.cmdWksnButtons[13]) != a.chatEnabled) p.cmdWksnButtons[13]->setEnabled(a.chatEnabled);

    // A zero picture or tip means no change. Otherwise the icon or tooltip is replaced only when
    // the stored property differs, and the new value is stored so that readAvailability sees it.
    const auto dress = [](QPushButton* b, int picture, qint32 tip, const QPixmap& (*list)(int)) {
        if (picture != 0 && b->property("picture").toInt() != picture) {
            b->setIcon(QIcon(list(picture)));
            b->setProperty("picture", picture);
        }
        if (tip != 0 && b->property("tipText").toInt() != tip) {
            b->setToolTip(modFunctions::funLoadResString(tip));
            b->setProperty("tipText", tip);
        }
    };
    dress(p.cmdWksnButtons[9], a.rechargePicture, a.rechargeTip, consolepictures::recharge);
    dress(p.cmdWksnButtons[10], a.disablePicture, a.disableTip, consolepictures::disable);
    // This runs after `dress`, so the name follows the picture just set.
    nameAccountDisableButton(p);

    const auto items = menuItems(p);
    for (size_t i = 0; i < items.size(); ++i) action(items[i], a.menus[i]);
    if (p.mnuWksnConnect->isChecked() != a.connectChecked) p.mnuWksnConnect->setChecked(a.connectChecked);
    const auto twins = dropDownItems(p);
    for (size_t i = 0; i < twins.size(); ++i) {
        // Boot and Shutdown are skipped here and set below, in the order that bootBeforeShutdown
        // gives.
        if (twins[i] == p.mnuWksnBootDD || twins[i] == p.mnuWksnShutdownDD) continue;
        twins[i]->setVisible(a.dropDowns[i].shown);
    }
    const ControlFlags& boot = a.dropDown(DropDown::Boot);
    const ControlFlags& shutdown = a.dropDown(DropDown::Shutdown);
    if (a.bootBeforeShutdown) {
        p.mnuWksnBootDD->setVisible(boot.shown);
        p.mnuWksnShutdownDD->setVisible(shutdown.shown);
    } else {
        p.mnuWksnShutdownDD->setVisible(shutdown.shown);
        p.mnuWksnBootDD->setVisible(boot.shown);
    }
    // Of these two items, only Boot takes an enabled flag from the result.
    p.mnuWksnBootDD->setEnabled(boot.enabled);
    if (p.mnu9->isVisible() != a.mnu9) p.mnu9->setVisible(a.mnu9);
    if (p.mnu10->isVisible() != a.mnu10) p.mnu10->setVisible(a.mnu10);
}

}  // namespace console
