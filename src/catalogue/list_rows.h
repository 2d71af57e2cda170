#pragma once
// What a row of the card and member grids shows, and the guards of the
// handlers of the list pages.

#include "core/app_error.h"
#include "core/records.h"

#include <QColor>
#include <QString>

namespace catalogue {

class ListGrid;

// The resource texts of a card row, read once per redraw.
struct CardRowTexts {
    CardRowTexts();
    QString unlimited, active, inactive;
};
// The four cells of a card row: number, credit ("unlimited" while the card
// plays unlimited), expiry date, state.
void writeCardCells(ListGrid* grid, int row, const clsCard& card, const CardRowTexts& texts);
// The text colour of a list row: the selection's, else by the record's state.
QColor rowTextColor(bool selected, bool active);

// Runs an event handler's body. A failure runs `restore` (what the handler
// must give back, such as the buttons it disabled), is logged under the
// procedure text (read after the failure, so the body may add its context to
// it) and shown as message 44, or as the full disk's box alone when the body
// failed for lack of room.
template <class F, class R>
void handle(const QString& procedureText, F&& body, R&& restore) {
    FailureInfo failure;
    const quint64 fullBefore = platform::noSpaceCount();
    try {
        body();
        return;
    } catch (...) {
        failure = detail::currentFailure();
    }
    restore();
    detail::showFailure(failure, procedureText, fullBefore);
}
template <class F>
void handle(const QString& procedureText, F&& body) {
    handle(procedureText, std::forward<F>(body), [] {});
}
// A handler whose failures are ignored.
template <class F>
void quietly(F&& body) {
    try {
        body();
    } catch (...) {
    }
}

}  // namespace catalogue
