#pragma once
// Whatever a click sets, a key sets: every check box, option and button
// that stays pressed in a window, and every row of its lists that carries a
// box to tick, tried in a window built anew for each way an operator or a
// screen reader has of ticking it (a click of the mouse, on a row's box;
// Space, on a row once it is the current one; the reader's Toggle, and its
// Press where the control offers one). Each way must leave the window as the click
// leaves it: every control shown or hidden, enabled or not, ticked or not,
// with the same text, each row of its lists ticked or not, current or not,
// selected or not, the focus on the same control, the same windows open,
// and the same further effects (the boxes asked, what was sent), which the
// caller observes.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class ScriptedPresenter;

struct ToggleTrial {
    // The window, shown, in the state the controls are tried in (a page
    // chosen, unlocked); built anew for each way.
    std::function<std::unique_ptr<QWidget>()> build;
    // What else the ways did, taken after each (the boxes asked, the
    // messages sent); called once before each way too, to drop what came
    // before. Optional.
    std::function<QStringList()> observe;
};

// A line for each way that leaves the window otherwise than the click,
// naming the control, the way and the first difference; and one line if the
// window has no control to try (a trial that tries nothing proves nothing).
// A modal window a way opens is closed (and told as open).
QStringList waysThatDifferFromAClick(const ToggleTrial& trial);
// Whatever a click on a button does, the keys do: every push and tool button
// of the window that the keyboard reaches, shown and enabled, tried as above
// (the window built anew for each way) by a click, and with the focus put on
// it by Return, Enter and Space. Each key must leave the window as the click
// leaves it (the window itself shown or closed, with the dialog's result, as
// well), with the same further effects: the command of that button and no
// other (a sale, an order sent, a save). The same lines as above.
QStringList keysThatDifferFromAClick(const ToggleTrial& trial);
// A window to try, named for the test's trace.
struct NamedTrial {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> build;
};
// Fails the running test with the lines of keysThatDifferFromAClick for each
// window, under its name, `observe` taking the further effects of all.
void expectKeysPressAsAClick(const std::vector<NamedTrial>& windows, const std::function<QStringList()>& observe);
// How many controls the last call tried.
int togglesTried();
// An observer of the boxes `presenter` was asked ("box N: text"), each taken once.
std::function<QStringList()> boxesAsked(ScriptedPresenter& presenter);
