#pragma once
// Plugs the card and member dialogs in: the openers the console and the
// lists call (dialog_openers.h), and the history window's highlighted
// address for the journals' URL pop-up. Called by the start-up.

namespace dialogs {
void install();
}
