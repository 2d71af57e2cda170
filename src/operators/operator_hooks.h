#pragma once
// What the operator code needs of the application shell and of the journal
// tabs. The start-up sets the real ones; every hook has a do-nothing default,
// so the operator code runs, and is tested, without a main window.

#include <QString>
#include <functional>

class QWidget;

// Panel 2 of the main window's status bar: who is logged on.
struct OperatorPanel {
    qint16 picture = 1;    // image of the status-bar image list: 5 logged on, 1 nobody
    QString text;
    bool raised = false;   // raised bevel while logged on, flat otherwise
    QString toolTip;
};

struct OperatorHooks {
    std::function<void()> initViews;                        // modFunctions::subInitViews: rebuild the tabs by right
    std::function<void(const OperatorPanel&)> setOperatorPanel;
    std::function<void()> initIncome;                       // modFunctions::subInitIncome
    std::function<void(bool resetDates)> initSessions;      // modFunctions::subInitSessions
    std::function<void()> shutdownApplication;              // modFunctions::funShutdownApplication (ends the process)
};

OperatorHooks& operatorHooks();
// Back to the defaults (tests).
void resetOperatorHooks();

// The main window, whose controls the log-on and the gating find by object
// name (element i of a control array is "<name>_<i>"). While it is unset
// (nullptr, the default) they change no control. It is also the owner of the
// operator dialogs.
QWidget* mainWindowForGating();
void setMainWindowForGating(QWidget* window);
