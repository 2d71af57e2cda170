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
// How many controls the last call tried.
int togglesTried();
// An observer of the boxes `presenter` was asked ("box N: text"), each taken once.
std::function<QStringList()> boxesAsked(ScriptedPresenter& presenter);
