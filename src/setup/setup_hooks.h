#pragma once
// What the tariff and goods editors and the first-run wizard need of the
// main window's views, which other folders build: the workstation tiles, the
// journal tabs and the goods list. The shell sets them at start-up
// (startup::installHooks) to its own calls, so they reach whichever of those
// views is built; until then they do nothing. The operator log-on and the
// options dialog default to their own windows (tests replace them).

#include <functional>

class QWidget;
class clsUser;

struct SetupHooks {
    // The tiles for lngWorkstationCount places (modFunctions::subInitWorkstations).
    std::function<void()> initWorkstations;
    // The session-journal and statistics grids (modFunctions::subInitSessions).
    std::function<void(bool setDates)> initSessions;
    // The main window's goods list and its low-stock notices, rebuilt from the
    // table (modFunctions::subFillServices).
    std::function<void()> fillServices;
    // Logs the operator off and brings the log-on (modFunctions::funUserLogoff).
    std::function<void(clsUser& user, bool ask)> userLogoff;
    // The options dialog, modal over the owner, unlocked: the wizard opens it
    // for the administrator who has just set the password (asked for again at
    // the padlock, a minute after it was typed twice).
    std::function<void(QWidget* owner)> showOptions;
};

SetupHooks& setupHooks();
// Back to the defaults (tests).
void resetSetupHooks();

namespace setup {
// Plugs the tariff editor, the post-paid references and the goods editor
// into the options dialog's pages (its hooks connectEditors, fillRecharges,
// fillLocalServices and initPostpaidSs).
void installEditors();
}  // namespace setup
