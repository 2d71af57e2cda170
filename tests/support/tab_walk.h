#pragma once
// What the keyboard meets in a window: the controls that Tab lands on, one
// real key press after another, with the program's reading order in force
// (core/tab_order.h), once round the window.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

class QAbstractButton;
class QMenu;
class QWidget;

struct TabWalk {
    QList<QWidget*> cycle;  // the controls one round of Tab lands on, in turn
    QString stuck;          // the control Tab stayed in, "" when it moved on each press
};

// Presses Tab from the control that has the focus (the window is shown and
// made active first) until the focus comes back to a control it left.
TabWalk walkByTab(QWidget* window);
// The same with Shift+Tab: the controls it lands on, in turn.
TabWalk walkByShiftTab(QWidget* window);

// Presses Tab from wherever the focus is until it lands on `target` (a
// round at most); whether it did.
bool tabTo(QWidget* window, QWidget* target);

// What is wrong with one round of Tab in `window`, each in a line: a
// control the mouse reaches (shown, enabled, taking input as a screen
// reader sees it: readerControls; the arrows beside a text box, whose keys
// the box takes, aside) that Tab reaches not once a round (a set of options is
// one stop, at its chosen option), Tab
// or Shift+Tab staying in one control, a round of Shift+Tab that is not the
// round of Tab backwards, and each step against the reading order (the
// next control neither further right on the same line, nor on a line
// below, nor at the top of a column to the right), where a round has one:
// from the last control back to the first.
QStringList tabFaults(QWidget* window);

// Fails the running test on every fault of tabFaults, each in its own line.
void expectTabWalksInReadingOrder(QWidget* window);

// Runs `opens`, which shows a modal window (a file dialog), and once it
// shows, what the keyboard and a screen reader meet wrong in it, each in a
// line: the faults of tabFaults, the controls without a name, the names
// said twice and the combo boxes named by their value; then closes it as
// its Cancel does. A line when no modal window showed.
QStringList modalWindowFaults(const std::function<void()>& opens);

// The ways a keyboard user and a screen reader ask a button with a menu for
// it, each with its name: Space, Return and Enter on the button, the Menu
// key and Shift+F10 (what a right press does, as on any control with a
// menu), and the reader's press and show-menu actions.
QList<std::pair<QString, std::function<void()>>> waysToOpenAMenuButton(QAbstractButton* button);

// What a screen reader meets on a button with a menu besides the opening, a
// line for each fault: its focus command (the SetFocus action, which a
// reader's GrabFocus runs) focuses it, from `elsewhere`; and its menu, opened
// by Space and closed by Escape, tells the reader the focus is on the button
// again.
QStringList menuButtonReaderFaults(QAbstractButton* button, QMenu* menu, QWidget* elsewhere);
