/*
 * Tracks whether an arrow key is held on a watched option: set at its press, cleared at its
 * release, and read and reset once by chosenByArrows.
 */
#include "core/option_arrows.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace optionarrows {

void Watch::watch(QAbstractButton* option) { option->installEventFilter(this); }

bool Watch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Any other key pressed on an option clears the flag, so only arrows count.
        choosing_ = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    } else if (event->type() == QEvent::KeyRelease) {
        choosing_ = false;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace optionarrows
