// The workstations page: the main window designs its controls (the
// console's design), the workstation console gives them their behaviour and
// keeps the start-session commands of the card and member pages in step.
#include "console/console.h"
#include "console/uc_workstation.h"
#include "shell/frm_main.h"
#include "shell/keyed_tab_strip.h"

#include <QAction>
#include <QPushButton>

void frmMain::attachConsole() {
    console::ConsoleHost host;
    host.window = this;
    host.fraFunctions1 = fraFunctions[1];
    host.mnuFunctions1 = mnuFunctions[1];
    host.mnuCrdStartSessionFirstCilent = mnuCrdStartSessionFirstCilent;
    for (int i = 1; i <= 20; ++i) host.mnuCrdStartSessionWorkstation.insert(i, mnuCrdStartSessionWorkstation[i]);
    host.startSessionCommands = {mnuCrd[6], mnuCli[6], cmdCrdButtons[6], cmdCrdButtons[7], cmdCliButtons[6],
                                 cmdCliButtons[7]};
    host.startSessionTwins = {mnuCrdDD[6], mnuCliDD[6]};
    host.setDefaultButton = [this](QPushButton* button) { setDefaultButton(button); };
    console_ = console::attach(*this, host);
}

void frmMain::fraWksnConsole_Click() { console_->fraWksnConsole_Click(); }
void frmMain::mnuWksnShowNext_Click() { console_->mnuWksnShowNext_Click(); }
void frmMain::mnuWksnShowPrev_Click() { console_->mnuWksnShowPrev_Click(); }
void frmMain::mnuWksnShowConsole_Click() { console_->mnuWksnShowConsole_Click(); }
void frmMain::mnuWksnActivateConsole_Click() { console_->mnuWksnActivateConsole_Click(); }
void frmMain::mnuWksnBoot_Click() { console_->mnuWksnBoot_Click(); }
void frmMain::mnuWksnShutdown_Click() { console_->mnuWksnShutdown_Click(); }
void frmMain::mnuWknControlValue_Click() { console_->mnuWknControlValue_Click(); }
// A whole selection (tile, panel, selected record, menus), so that nothing
// acts on the workstation selected before until the next refresh.
void frmMain::ucWorkstations_Select(int index) { console_->ucWorkstations_Click(index); }
