#pragma once
// Which single-workstation commands are offered, as one function of the
// workstation record, two settings, the operator and the controls' previous
// flags: step A sets the tool buttons, the check box and the chat entry by
// state; step B dresses tool buttons 9 and 10 for the session type; step C
// derives every workstation menu item from the buttons. A flag that a rule
// leaves alone keeps its previous value, so the result of one refresh is the
// input of the next. No widget is touched here: readAvailability() and
// applyAvailability() carry the flags to and from the page.

#include <QString>
#include <array>

class clsWorkstation;

namespace console {

struct WorkstationPage;

struct ControlFlags {
    bool shown = false;
    bool enabled = true;
    bool operator==(const ControlFlags&) const = default;
};

// Workstations menu items that the rules set.
enum class Menu {
    Activate, Bloc, StartSelfServPrePaid, CrdRecharge, Unblock, Close, Connect, PaySession, CancelPaySession,
    Pause, Lock, Follow, PauseOne, LockOne, Play, CrdDisable, CrdHistory, UserRelease, KillConnect, MakeCafes,
    RemoveKnown, Count
};
// Drop-down items.
enum class DropDown {
    Activate, Bloc, CrdRecharge, CrdDisable, CrdHistory, Close, Follow, Lock, Pause, PaySession, Play, Unblock,
    StartSelfServPrePaid, UserRelease, KillConnect, Boot, Shutdown, MakeCafes, RemoveKnown, Count
};

struct Availability {
    std::array<ControlFlags, 16> buttons{};  // cmdWksnButtons(0) to (15)
    ControlFlags check;                      // chkWksnConnect
    qint16 checkValue = 0;
    bool chatEnabled = false;                // txtWksnChat and button 13
    // Step B's dressing of buttons 9 and 10: picture numbers of imlWksnRecharge
    // and imlWksnDisable and tooltip texts; 0 while never dressed.
    int rechargePicture = 0, disablePicture = 0;
    qint32 rechargeTip = 0, disableTip = 0;
    std::array<ControlFlags, static_cast<size_t>(Menu::Count)> menus{};
    bool connectChecked = false;             // the check mark of mnuWksnConnect
    std::array<ControlFlags, static_cast<size_t>(DropDown::Count)> dropDowns{};
    bool mnu9 = false, mnu10 = false;        // the drop-down's separators
    bool bootBeforeShutdown = true;          // order in which the two items were set

    ControlFlags& button(int i) { return buttons.at(static_cast<size_t>(i)); }
    const ControlFlags& button(int i) const { return buttons.at(static_cast<size_t>(i)); }
    ControlFlags& menu(Menu m) { return menus[static_cast<size_t>(m)]; }
    const ControlFlags& menu(Menu m) const { return menus[static_cast<size_t>(m)]; }
    ControlFlags& dropDown(DropDown d) { return dropDowns[static_cast<size_t>(d)]; }
    const ControlFlags& dropDown(DropDown d) const { return dropDowns[static_cast<size_t>(d)]; }
};

// What the rules read.
struct AvailabilityInputs {
    // The workstation record.
    qint16 state = 0;
    qint16 sessionType = 0;
    double remainingTime = 0;   // RemainingTimeAparent
    double connectedTime = 0, connectedTimeOffPeak = 0, disconnectedTime = 0;
    qint16 connectionForced = 0;
    QString macAddress;
    // Settings.
    qint16 activateSelfServicePrePaid = 1;
    double graceTime = 0;
    QString adminLogon = QStringLiteral("admin");
    // The logged-on operator.
    QString login;
    bool accessCards = false, accessClients = false, accessUnblock = false;
    // The café's list: the connected workstation may be made one of the
    // café's (a visitor with an adapter, or a newcomer's entry), or the
    // place is an entry that no connection reports (it may be removed).
    bool mayMakeCafes = false, mayRemoveKnown = false;
};

// The inputs from a record, the settings in memory and objCurrentUser.
AvailabilityInputs availabilityInputs(const clsWorkstation& record);

// Steps A and, while a session shows (state 4 or more), B.
Availability funStepsAB(const AvailabilityInputs& in, Availability previous);
// Step C.
Availability funStepC(const AvailabilityInputs& in, Availability previous);
// All three, as one refresh of a selected workstation applies them.
Availability funCommandAvailability(const AvailabilityInputs& in, const Availability& previous);

// The flags as the page's controls hold them now, and setting them (only
// what differs is written).
Availability readAvailability(const WorkstationPage& page);
// The name a screen reader says for the button that deactivates the
// session's card or member account: its caption says only "deactivate", as
// the button that blocks the workstation does, so the name says whose.
void nameAccountDisableButton(WorkstationPage& page);
void applyAvailability(WorkstationPage& page, const Availability& flags);

}  // namespace console
