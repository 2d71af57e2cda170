/*
 * Writes the card grid's cells and picks the text colour of list rows. The resource texts are read
 * once into a CardRowTexts and passed to writeCardCells for each row it fills.
 */
#include "catalogue/list_rows.h"

#include "catalogue/list_grid.h"
#include "catalogue/list_support.h"
#include "core/conversions.h"

namespace catalogue {

CardRowTexts::CardRowTexts() : unlimited(res(11000)), active(res(10205)), inactive(res(10206)) {}

void writeCardCells(ListGrid* g, int row, const clsCard& r, const CardRowTexts& t) {
    g->setText(row, 0, QString::number(r.ID));
    // An unlimited card shows the resource text instead of its time credit.
    g->setText(row, 1, r.UnlimitedPlay ? t.unlimited : modGlobalFunctions::funFormatTime(r.TimeCredit));
    g->setText(row, 2, shortDate(r.DateExpiry));
    g->setText(row, 3, r.Active ? t.active : t.inactive);
}

QColor rowTextColor(bool selected, bool active) {
    // Selection wins over the record's state.
    if (selected) return syscolor::highlightText();
    return active ? syscolor::windowText() : syscolor::grayText();
}

}  // namespace catalogue
