#pragma once
// Return and Enter on a focused button press that button, in every window:
// what the focus ring is on is what the key does. On any other control they
// go on to the window's own rule (a dialog's default button, a page's).
//
// Left to Qt, Return presses a focused push button only when it is an
// "auto default" one, which Qt makes only inside a dialog, and never a tool
// button (the arrows beside a value, the history's padlock): the key went
// on to the dialog, which pressed its default button. With the focus on
// Cancel, Return sold the chosen tariff, shut the chosen workstation down or
// saved the options.
//
// Held down, Return acts once, in the window it went down in: its repeats
// do nothing, neither on a button nor as a window's default, but in a box
// that writes lines (a new line each). Escape held closes one window.
//
// Space presses a focused button as Qt has it (on its release). A button
// that opens a menu takes Return to open it (core/menu_button.h); a check
// box and an option are no buttons here: Return on them goes on as on any
// other control.

class QWidget;

namespace buttonkeys {
// Whether `control` takes Return and Enter itself when it has the focus: a
// push or tool button, pressed by them, or a button that opens a menu.
// A window's own Return rule (its default button) passes over it.
bool takesReturn(const QWidget* control);
// Presses a focused button on Return and Enter in every window of the
// program, and takes a held key's repeats. Once is enough; every window's
// naming of its controls asks for it too (core/reader_names.h).
void install();
}  // namespace buttonkeys
