#pragma once
// The application shell as the rest of the program calls it: the main
// window's set-up and views, the page layouts, the orderly shutdown and the
// globals of the start-up.

#include "catalogue/catalogue_globals.h"  // intEmptyGridRows, kept by the cards page's layout

#include <QtGlobal>

namespace modFunctions {
// Applies the settings to the main window (views, console, timers, tray
// icon); logs its failures and returns.
void subInitFrmMain();
// Rebuilds the cards and members tabs from the switches and the rights of
// the operator logged on; logs its failures and returns.
void subInitViews();

// The page layouts, run by the main window's resize in this order.
void subResizeCards();
void subResizeClients();
void subResizeIncome();
void subResizeServices();
void subResizeSession();

// The orderly shutdown. In the program it ends the process and never returns.
void funShutdownApplication();
}  // namespace modFunctions
