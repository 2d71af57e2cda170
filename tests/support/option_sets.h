#pragma once
// Clicks through sets of option buttons as an operator does (a real mouse
// click on each option's indicator) to find options that Qt ties together
// across sets: every automatically exclusive button without a group is
// exclusive with every such button anywhere below its parent, so two sets
// under one parent, or one set inside another's parent, untick each other.

#include <QAbstractButton>
#include <QList>
#include <QStringList>
#include <functional>

using OptionSet = QList<QAbstractButton*>;

// The options of a container of buttons (a map or an indexed control array), in its order.
template <class Container>
OptionSet optionsOf(const Container& options) {
    OptionSet set;
    for (auto* option : options) set << option;
    return set;
}

// Clicks each shown and enabled option of each set in turn (`reveal(i)` is
// called first for set i, to show its page). After each click the clicked
// option must be the only ticked one of its set and every other set must
// keep its ticks; the returned lines describe each click where that fails
// (empty: every set behaved).
QStringList clickThroughOptionSets(const QList<OptionSet>& sets, const std::function<void(int)>& reveal = {});

// A mouse click on the option's indicator.
void clickOption(QAbstractButton* option);
