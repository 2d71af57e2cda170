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

//
// A control its command switches off while it works (a journal's run or
// export, its button) keeps the focus meanwhile, in a window that asks
// holdsFocus from its focusNextPrevChild: Qt passed it on at once to the
// next control, and from each to the next as the command switched them off
// in turn, a reader told each before the focus came back (the inner tab
// strip, the operator box). It goes on, as Qt would have passed it, only if
// the control is still off when the event loop next waits. Tab and
// Shift+Tab pass it on as ever.

class QWidget;

namespace dialogfocus {
// Installs it for every window; once is enough.
void install();
// Whether `window` keeps the focus where it is when Qt would pass it on now:
// on a control switched off, shown still, with no Tab in hand.
bool holdsFocus(const QWidget* window);
}  // namespace dialogfocus
