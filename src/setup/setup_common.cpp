/*
 * Stateless helpers shared by the editors: a test for a control losing the focus within its
 * window, a price box's check and its reading as a single-precision number, and grid work
 * (painting a row, dropping the current cell, reading and writing cell texts, widening columns).
 * checkPriceBox and readPrice both read through optionsmodel::readLocaleNumber, so a text the
 * check accepts reads in readPrice too, unless it is beyond single precision.
 */
#include "setup/setup_common.h"

#include "core/app_error.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/resources.h"
#include "options/options_model.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPalette>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace setupcommon {

bool isFocusLoss(QEvent* event, QWidget* window) {
    if (event->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // A focus that goes because the window lost activation or a popup opened is no loss, nor is
    // any focus-out while the window is hidden.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && window->isVisible();
}

bool checkPriceBox(QLineEdit* box) {
    if (box->text().isEmpty()) box->setText(QStringLiteral("0"));
    // A null out-pointer asks only whether the text reads, not for its value.
    if (optionsmodel::readLocaleNumber(box->text(), nullptr)) return true;
    modMessageManager::funMsg(1, modFunctions::funLoadResString(10648));
    // Once the move of the focus that is under way has ended.
    QTimer::singleShot(0, box, [box] {
        box->selectAll();
        modGlobalFunctions::funSetFocus(box);
    });
    return false;
}

float readPrice(const QString& text, bool dropBlanks) {
    QString t = text;
    // With dropBlanks, every whitespace character is removed first, so "1 234" reads as 1234.
    if (dropBlanks) t.removeIf([](QChar c) { return c.isSpace(); });
    double value = 0;
    if (!optionsmodel::readLocaleNumber(t, &value)) throw AppError(13, QStringLiteral("Type mismatch"));
    // Checked in double before narrowing, since a value beyond the largest float would not survive
    // the cast.
    if (std::fabs(value) > double(std::numeric_limits<float>::max())) throw AppError(6, QStringLiteral("Overflow"));
    return static_cast<float>(value);
}

void paintRow(QTableWidget* grid, int row, bool selected) {
    const QPalette& p = grid->palette();
    const QColor fore = p.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor back = p.color(selected ? QPalette::Highlight : QPalette::Base);
    for (int c = 0; c < grid->columnCount(); ++c) {
        QTableWidgetItem* item = grid->item(row, c);
        // Cells without an item get one here, so every column of the row takes the colours.
        if (!item) {
            item = new QTableWidgetItem;
            grid->setItem(row, c, item);
        }
        item->setForeground(fore);
        item->setBackground(back);
    }
    const QModelIndex first = grid->model()->index(row, 0);
    // The index is invalid for a row outside the grid; the selection is then left alone.
    if (first.isValid())
        grid->selectionModel()->select(first, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                  QItemSelectionModel::Rows);
}

void dropCurrentCell(QTableWidget* grid) {
    // Through the view, so that the focus coming to the grid makes no cell
    // current by itself (which would choose its row); that clears the
    // selection, which goes back.
    const QItemSelection chosen = grid->selectionModel()->selection();
    // The selection is taken before and put back after, because clearing the current cell clears
    // it.
    grid->setCurrentCell(-1, -1);
    grid->selectionModel()->select(chosen, QItemSelectionModel::Select);
}

QString cellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

void widenToTexts(QTableWidget* grid, int columns) {
    for (int c = 0; c < columns && c < grid->columnCount(); ++c) {
        // Called through the base class, where sizeHintForColumn is public.
        const int wanted = std::max(static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c), grid->horizontalHeader()->sectionSizeHint(c));
        // Columns only widen here, never narrow.
        if (wanted > grid->columnWidth(c)) grid->setColumnWidth(c, wanted);
    }
}

void setCellText(QTableWidget* grid, int row, int column, const QString& text) {
    // Reusing the item keeps the colours paintRow gave it.
    if (QTableWidgetItem* item = grid->item(row, column)) item->setText(text);
    else grid->setItem(row, column, new QTableWidgetItem(text));
}

}  // namespace setupcommon
