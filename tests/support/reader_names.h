#pragma once
// What a screen reader meets in a window: every control that takes input,
// walked through the accessibility interface as a reader walks it, with the
// name the reader speaks for it.

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

struct ReaderControl {
    QWidget* widget = nullptr;  // the control (its object name tells it in a failure)
    QString role;               // "button", "text", ... as a reader announces it
    QString name;               // what the reader speaks for it
    QString where() const;      // "object name (role)" for a failure's message
};

// Every control under `root` that takes input, hidden ones too (a reader
// meets them once they are shown): buttons of every kind, text and number
// boxes, lists, tables, combo boxes, sliders and date pickers. The cells of
// a table and Qt's own scroll bars are not walked.
QList<ReaderControl> readerControls(QWidget* root);

// "where" of every control of `root` a reader cannot name, but those the
// window hides by themselves (a reader meets them once they are shown).
QStringList unnamedControls(QWidget* root);

// The names said by more than one control among those a reader meets at
// once (a control inside a hidden frame or page is passed over), each with
// the controls that say it: "name: a, b". `alike` lists names that controls
// doing the same thing may share.
QStringList namesSaidTwice(QWidget* root, const QStringList& alike = {});
// The same for the captions a reader reads in the window's text (labels
// ending in a colon), as it reads them: "name: a, b".
QStringList captionsSaidTwice(QWidget* root);

// The buttons said with a group in brackets, "name (group)", whose group is
// the caption of a check box or option of their frame: a neighbour's
// caption, never the group a button stands in ("where: name").
QStringList buttonsGroupedByAChoice(QWidget* root);
// The buttons said "name (group)" whose group is the caption of another
// row (a label with a control right of it, on a line the button is not on):
// a neighbour's caption, never the group a button stands in ("where: name").
QStringList buttonsGroupedByAnotherRowsCaption(QWidget* root);
// The combo boxes a reader hears named by their current choice, not by what
// they are for ("where: name").
QStringList comboBoxesNamedByTheirValue(QWidget* root);
// The date and time boxes a reader is given a number by (a value of 0
// within 0 to 0), or whose value is not the date or time they show
// ("where: value").
QStringList dateBoxesReadAsNumbers(QWidget* root);
// The texts a reader reads in the window as it stands (labels and other
// static texts shown), each as said.
QStringList readerTexts(QWidget* root);

// The rows a screen reader finds selected in a table (as its model counts
// them), none when `table` is no table to a reader.
QList<int> readerSelectedRows(QWidget* table);

// Fails the running test on every unnamed control of `window`, every name
// said twice in it, every button said with an option's caption or another
// row's caption as its group, every combo box named by its value and every
// date or time box read as a number, each in its own line.
void expectEveryControlNamedOnce(QWidget* window, const QStringList& alike = {});
