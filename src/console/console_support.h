#pragma once
// Small pieces the console's files share.

#include <QString>
#include <QWidget>

class clsWorkstation;

namespace console {
// A control's own visible and enabled settings, whatever its containers show.
inline bool ownShown(const QWidget* w) { return !w->isHidden() || !w->testAttribute(Qt::WA_WState_ExplicitShowHide); }
inline bool ownEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

// A tooltip that shows outside text as it stands, never as rich text; the
// text given is kept for plainToolTip().
void setPlainToolTip(QWidget* w, const QString& text);
QString plainToolTip(const QWidget* w);
// The tooltip text that shows `text` as it stands.
QString plainTipText(const QString& text);

// Runs one step of a procedure whose steps all run whatever the one before
// did: a failure of the step is ignored.
template <class F>
void step(F&& body) {
    try {
        body();
    } catch (...) {
    }
}

struct WorkstationPage;
// Places the shown tool buttons of the selected workstation's row one after
// the other in their design order, each as wide as its caption needs (at
// least its design width), the force-connected box after them.
void packToolButtons(WorkstationPage& page);

// A text of the string table.
QString res(qint32 number, const QString& insert = {});
// What a tile says of a workstation shown on a place it borrowed, having
// none of its own in the café's list: that, its adapter and its address.
QString visitorNotice(const clsWorkstation& workstation);
// A value label's text: one blank, then the value.
inline QString valueText(const QString& value) { return u' ' + value; }

// Sends the workstation one message without payload (the tag, then the end
// tag) on its socket, failures logged and raised.
void sendTag(const clsWorkstation& workstation, const char* tag);
}  // namespace console
