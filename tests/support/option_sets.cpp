/*
 * Test helpers that click option buttons with the mouse and report any click that changed more
 * than it should. Before each click, clickThroughOptionSets records the ticks of every set. It
 * then clicks through clickOption and compares: in the clicked set, only the clicked button may be
 * ticked, and in every other set each tick must match the record.
 */
#include "support/option_sets.h"

#include <QAbstractButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace {
// A button is reported by its object name, or by its text when it has none.
QString nameOf(const QAbstractButton* b) { return b->objectName().isEmpty() ? b->text() : b->objectName(); }
}  // namespace

void clickOption(QAbstractButton* option) {
    QStyleOptionButton style;
    style.initFrom(option);
    const QRect indicator = option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &style, option);
    // Clicks the centre of the indicator rectangle the style reports. Where the style gives no
    // valid indicator, it clicks the centre of the whole button.
    QTest::mouseClick(option, Qt::LeftButton, {}, indicator.isValid() ? indicator.center() : option->rect().center());
}

QStringList clickThroughOptionSets(const QList<OptionSet>& sets, const std::function<void(int)>& reveal) {
    QStringList problems;
    for (int s = 0; s < sets.size(); ++s) {
        // reveal runs once per set, before its buttons are tested for being shown and enabled, so
        // hidden pages can be made visible first.
        if (reveal) reveal(s);
        for (QAbstractButton* clicked : sets[s]) {
            if (!clicked->isVisible() || !clicked->isEnabled()) continue;
            // The record is indexed [set][button] in the same order as sets, so before[t][i] pairs
            // with sets[t][i] in the comparison below.
            QList<QList<bool>> before;
            for (const OptionSet& set : sets) {
                QList<bool> ticks;
                for (const QAbstractButton* b : set) ticks << b->isChecked();
                before << ticks;
            }
            clickOption(clicked);
            const QString click = QStringLiteral("after a click on %1: ").arg(nameOf(clicked));
            if (!clicked->isChecked()) problems << click + QStringLiteral("it is not ticked");
            for (int t = 0; t < sets.size(); ++t)
                for (int i = 0; i < sets[t].size(); ++i) {
                    const QAbstractButton* b = sets[t][i];
                    if (b == clicked) continue;
                    if (t == s && b->isChecked()) problems << click + nameOf(b) + QStringLiteral(" is ticked too");
                    if (t != s && b->isChecked() != before[t][i])
                        problems << click + nameOf(b) + QStringLiteral(" of another set changed");
                }
        }
    }
    return problems;
}
