#pragma once
// Where the keyboard focus goes when a dialog closes: back to the control
// that opened it, in every window of the program. Qt gives a window back the
// focus it had when a modal window over it closes; but a command that
// switches off or hides its own control while it works (the journals'
// exports keep their buttons off until the file is written) pushed the focus
// on to the next control before or while its dialog was open, and it stayed
// there: the keyboard, and a screen reader, were left on another control
// (the inner tab strip, after the export's save dialog).
//
// So every modal window (a dialog, a message box, a file dialog), and every
// window a command shows over its own (a journal run's progress), notes, as
// it shows, the control that opened it: the control its own command has just
// pushed the focus off (the first, where it switched off several), else the
// one that has the focus in the window below it. When it closes, the focus
// goes back to that control as soon as the control can take it again (at
// once, or when its command switches it on again), unless the focus was put
// elsewhere meanwhile: by the program (a command that ends on another
// control on purpose) or by the operator's own key or click in that window,
// which drops the return. A control its command switches off and on again
// with no window between (the income journal's run) gets the focus back
// alike.

namespace dialogfocus {
// Installs it for every window; once is enough.
void install();
}  // namespace dialogfocus
