#pragma once
// The names a screen reader speaks for a window's controls. A window calls
// subNameControls at the end of its localisation, once its texts are set:
// every control that takes input and that neither the window nor Qt names
// (a button's caption, a label made its buddy, the title of its group box)
// is named after the label beside it, else after its tool tip. Controls that
// would then say the same name in one view say also the group they stand in
// (else their row's caption, or the box a button serves), never the caption
// of a check box, option or button beside them.
// The names the helper gives are its own: the next localisation takes them
// anew from the texts as they are then; a name the window sets is left.

#include <QString>

class QLabel;
class QWidget;

namespace modGlobalFunctions {
// `arrowUp` and `arrowDown` are the texts said after the name of a pair of
// arrows, in the language of the window's texts.
void subNameControls(QWidget* window, qint32 arrowUp = 11100, qint32 arrowDown = 11101);
// What a control without a caption of its own (a picture button) does: said
// as its name, with its group, its row's caption or the box it serves where
// another says the same.
void subSetReaderCaption(QWidget* control, const QString& caption);
// A label that shows a value (a count beside its arrows, a total), never the
// caption of the control beside it.
void subMarkValueLabel(QLabel* label);
// The title a frame shows over its controls: said after a control's name
// where another control of the window says the same.
void subSetGroupTitle(QWidget* frame, QLabel* title);
// The name set for `control` on its own, and how a name is said with the
// group that tells it apart.
QString funReaderName(const QString& caption);
QString funNameInGroup(const QString& name, const QString& group);
// The name of a table that shows what a tab is captioned with: the caption
// in the table form of the window's language (text `form`, 11111 Thai,
// 11112 English). Named by the caption alone, the table said what the tab
// list beside it says (Qt names a tab list by its current tab).
QString funTableName(const QString& caption, qint32 form = 11111);
}  // namespace modGlobalFunctions
