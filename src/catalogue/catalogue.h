#pragma once
// The card, member, pending-card and goods lists of the main window as the
// start-up, the options and the card and member dialogs call them. Each
// procedure logs its failure and raises error 4646 to its caller; with no
// main window attached (catalogue_ui.h) it changes nothing.

namespace modFunctions {
// Set-up of the cards and members tabs: grids, enabled states by the open
// database, refresh intervals, the expiry controls, the creation rights; the
// cards tab also refills the pending cards. Run at start-up and after the
// options were saved.
void subInitCards();
void subInitClients();
// Rebuild the card or member list from its table and redraw the grid rows
// whose record changed. With letEventsRun, window events run during the
// refill (in steps of a few milliseconds).
void subFillCards(bool letEventsRun);
void subFillClients(bool letEventsRun);
// The pending-card grid straight from its table.
void subFillCardsPending();
// Set-up and refill of the goods list and its low-stock notices.
void subInitServices();
void subFillServices();
// The detail panel of the selected card or member (nothing without a selection).
void subUpdateUISelectedCard();
void subUpdateUISelectedClient();
}  // namespace modFunctions

namespace frmMainLists {
// The refresh timers' ticks, also the lists' manual refresh: a refill while
// cards (members) are switched on, then the selected record shown again.
// A tick that keeps failing logs every time but shows message 44 once, until
// a tick succeeds again; a manual refresh always shows its failure.
void tmrCrdRefresh_Timer(bool manual = false);
void tmrCliRefresh_Timer(bool manual = false);
}  // namespace frmMainLists
