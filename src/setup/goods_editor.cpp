/*
 * Edits the list of goods inside the options dialog: a grid shows each article's label, price,
 * stock and alert threshold, and boxes below it edit the selected article or a new one.
 * readArticles loads the list from the database and subFillLocalServices redraws the grid from it.
 * Choosing a row fills the boxes, and the New, Add, Cancel, Modify and Delete buttons write
 * through the database functions, refresh the main window's list with fillServices and redraw the
 * grid. The selection is shared with the dialog: d.lngSelectedService holds the 1-based row (0 for
 * none), and selectedId_ keeps the article's ID so that a reload can find the same article again.
 */
#include "setup/goods_editor.h"

#include "catalogue/goods.h"
#include "core/app_error.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "database/row_writers.h"
#include "database/services_list.h"
#include "options/frm_options.h"
#include "options/options_model.h"
#include "options/options_texts.h"
#include "setup/setup_common.h"
#include "setup/setup_hooks.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {
constexpr int kColumns = 5;
constexpr int kStockColumn = 2;
// An empty list still shows this many blank rows, with the grid disabled.
constexpr int kEmptyRows = 21;  // 22 rows with the header

// A stock box as a 32-bit number: 0 when empty; throws when it is none.
qint32 readCount(const QLineEdit* box) {
    const QString text = box->text();
    if (text.isEmpty()) return 0;
    bool ok = false;
    const qint32 n = text.toInt(&ok);
    // The throw leaves the caller's guardShow lambda, so Add or Modify stops here before anything
    // is written; for example "12" gives 12, "" gives 0 and "1x" throws.
    if (!ok) throw AppError(13, QStringLiteral("Type mismatch"));
    return n;
}
}  // namespace

GoodsEditor::GoodsEditor(frmOptions& dialog) : QObject(&dialog), d(dialog) {
    QTableWidget* grid = d.fxgServices;
    // A row of -1 means the grid has no current cell any more, which happens when the grid is
    // cleared; it is ignored.
    connect(grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0) fxgServices_RowColChange();
    });
    // Clicking the cell that is already current changes nothing, so a click only selects when no
    // row is selected yet.
    connect(grid, &QTableWidget::cellClicked, this, [this] { fxgServices_Click(); });
    connect(d.cmdServiceNew, &QPushButton::clicked, this, [this] { cmdServiceNew_Click(); });
    connect(d.cmdServiceAdd, &QPushButton::clicked, this, [this] { cmdServiceAdd_Click(); });
    connect(d.cmdServiceAddCancel, &QPushButton::clicked, this, [this] { cmdServiceAddCancel_Click(); });
    connect(d.cmdServiceModify, &QPushButton::clicked, this, [this] { cmdServiceModify_Click(); });
    connect(d.cmdServiceDelete, &QPushButton::clicked, this, [this] { cmdServiceDelete_Click(); });
    // Both buttons emit toggled on a switch; only the one turned on is handled, so each switch
    // runs the handler once.
    for (int i : {0, 1})
        connect(d.optServiceStockMode[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optServiceStockMode_Click(i);
        });
    // What the operator types; the boxes set by the editor are not filtered.
    for (QLineEdit* box : {d.txtServiceStock, d.txtServiceStockAlert})
        connect(box, &QLineEdit::textEdited, this, [this, box] { txtServiceStock_Change(box); });
    d.txtServicePrice->installEventFilter(this);
    grid->horizontalHeader()->setHighlightSections(false);
}

bool GoodsEditor::eventFilter(QObject* watched, QEvent* event) {
    // The base result is returned, so the price box still gets its focus events.
    if (watched == d.txtServicePrice && setupcommon::isFocusLoss(event, &d)) txtServicePrice_LostFocus();
    return QObject::eventFilter(watched, event);
}

// ------------------------------------------------------------------ the grid

void GoodsEditor::readArticles() {
    // After a reload the selection is found again by ID, not by row. For example, the article with
    // ID 7 sits at Index 3; after an earlier article is deleted it has Index 2, so row 2 becomes
    // selected.
    articles_ = modFunctionsDB::funDBServiceList();
    d.lngSelectedService = 0;
    for (const clsService& a : articles_)
        if (selectedId_ != 0 && a.ID == selectedId_) d.lngSelectedService = a.Index;
    // If the remembered article is gone, both the row and the ID are reset.
    if (d.lngSelectedService == 0) selectedId_ = 0;
}

void GoodsEditor::paintNormal(int row) {
    // Rows are 1-based here. Rows out of range are ignored.
    if (row < 1 || row > d.fxgServices->rowCount()) return;
    setupcommon::paintRow(d.fxgServices, row - 1, false);
    // Only rows that hold an article get the stock colour; the blank filler rows stay plain.
    if (row <= articles_.size()) d.fxgServices->item(row - 1, kStockColumn)->setForeground(goods::stockColor(articles_[row - 1]));
}

void GoodsEditor::subFillLocalServices() {
    guardShow(QStringLiteral("frmOptions.subFillLocalServicesError"), [&] {
        if (!blnDBOpen) return;
        readArticles();
        QTableWidget* grid = d.fxgServices;
        // Without the blocker, rebuilding the rows would fire currentCellChanged and select a row.
        const QSignalBlocker quiet(grid);
        grid->setRowCount(articles_.isEmpty() ? kEmptyRows : int(articles_.size()));
        grid->setEnabled(!articles_.isEmpty());
        // Every cell is blanked first so that each one has an item for the alignment and painting
        // below, and leftover text from a longer list goes away.
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < kColumns; ++c) setupcommon::setCellText(grid, r, c, QString());
        QString format = strMonetaryFormat;
        const QString notCounted = modFunctions::funLoadResString(10332);
        for (const clsService& a : articles_) {
            // Index is 1-based: an article with Index 3 is drawn on row 2.
            const int r = a.Index - 1;
            setupcommon::setCellText(grid, r, 0, a.Label);
            setupcommon::setCellText(grid, r, 1, modGlobalFunctions::funFormatAmount(a.Price, format, conConstRecord, QString()));
            // Only stock mode 1 is counted; any other mode shows resource string 10332 in both
            // stock columns.
            const bool counted = a.StockMode == 1;
            setupcommon::setCellText(grid, r, 2, counted ? QString::number(a.Stock) : notCounted);
            setupcommon::setCellText(grid, r, 3, counted ? QString::number(a.StockMinAlert) : notCounted);
        }
        for (int r = 0; r < grid->rowCount(); ++r) {
            for (int c = 0; c < kColumns; ++c)
                grid->item(r, c)->setTextAlignment((c == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
            paintNormal(r + 1);
        }
        // Highlights again the row that readArticles found for the remembered ID.
        if (d.lngSelectedService > 0) setupcommon::paintRow(grid, d.lngSelectedService - 1, true);
        setupcommon::widenToTexts(grid, 4);
        setupcommon::dropCurrentCell(grid);
        grid->scrollToTop();
    });
}

void GoodsEditor::subInitSelectedService() {
    guardShow(QStringLiteral("frmOptions.subInitSelectedServiceError"), [&] {
        // The old row is unpainted only if it still exists in the list.
        if (d.lngSelectedService >= 1 && d.lngSelectedService <= articles_.size()) paintNormal(d.lngSelectedService);
        d.fxgServices->setEnabled(false);
        d.lngSelectedService = 0;
        selectedId_ = 0;
        d.lbl[1]->setText(optionstexts::labelText(modFunctions::funLoadResString(10357)));
        for (QLineEdit* box : {d.txtServiceLabel, d.txtServicePrice, d.txtServiceStock, d.txtServiceStockAlert}) {
            box->clear();
            box->setReadOnly(true);
        }
        // An exclusive group does not allow both buttons to be unchecked, so exclusivity is lifted
        // while they are cleared and then restored. The blockers stop the stock-mode handler from
        // running.
        QButtonGroup* group = d.optServiceStockMode[0]->group();
        if (group) group->setExclusive(false);
        for (int i : {0, 1}) {
            const QSignalBlocker quiet(d.optServiceStockMode[i]);
            d.optServiceStockMode[i]->setChecked(false);
            d.optServiceStockMode[i]->setEnabled(false);
        }
        if (group) group->setExclusive(true);
        // Labels 55 and 56 are left untouched while the dialog is locked.
        if (!d.isLocked())
            for (int i : {55, 56}) d.lbl[i]->setEnabled(true);
    });
}

void GoodsEditor::fxgServices_RowColChange() {
    guardShow(QStringLiteral("frmOptions.fxgServices_RowColChangeError"), [&] {
        QTableWidget* grid = d.fxgServices;
        const int row = grid->currentRow() + 1;
        // Blank filler rows, and the case with no current row, select nothing.
        if (row <= 0 || row > articles_.size()) return;
        // Clamped in case the grid has shrunk since the last selection.
        if (d.lngSelectedService > grid->rowCount()) d.lngSelectedService = grid->rowCount();
        if (d.lngSelectedService > 0) paintNormal(d.lngSelectedService);
        d.lngSelectedService = row;
        setupcommon::paintRow(grid, row - 1, true);
        const clsService& a = articles_[row - 1];
        selectedId_ = a.ID;
        d.lbl[1]->setText(optionstexts::labelText(modFunctions::funLoadResString(10348)));
        {
            // StockMode is used as the index into the two buttons, so it is taken to be 0 or 1.
            // The signal is blocked because the handler is called by hand below, after the boxes
            // are filled.
            const QSignalBlocker quiet(d.optServiceStockMode[a.StockMode]);
            d.optServiceStockMode[a.StockMode]->setChecked(true);
        }
        d.txtServiceLabel->setText(a.Label);
        d.txtServicePrice->setText(optionsmodel::localeNumberText(a.Price));
        const bool counted = a.StockMode == 1;
        d.txtServiceStock->setText(counted ? QString::number(a.Stock) : QString());
        d.txtServiceStockAlert->setText(counted ? QString::number(a.StockMinAlert) : QString());
        d.txtServiceLabel->setReadOnly(false);
        d.txtServicePrice->setReadOnly(false);
        for (int i : {0, 1}) d.optServiceStockMode[i]->setEnabled(true);
        // For mode 0 this clears boxes that are already empty and makes them read-only; for mode 1
        // it makes them editable.
        optServiceStockMode_Click(a.StockMode);
        d.cmdServiceDelete->setVisible(true);
        d.cmdServiceModify->setVisible(true);
    });
}

void GoodsEditor::fxgServices_Click() {
    if (d.lngSelectedService == 0) fxgServices_RowColChange();
}

// ----------------------------------------------------------------- buttons

void GoodsEditor::showButtons(bool entering, bool selected) {
    // While a new article is being entered, New is hidden and Add and Cancel are shown.
    d.cmdServiceNew->setVisible(!entering);
    d.cmdServiceAdd->setVisible(entering);
    d.cmdServiceAddCancel->setVisible(entering);
    d.cmdServiceDelete->setVisible(selected);
    d.cmdServiceModify->setVisible(selected);
}

void GoodsEditor::focusGrid() {
    if (d.fxgServices->isEnabled()) modGlobalFunctions::funSetFocus(d.fxgServices);
}

void GoodsEditor::cmdServiceNew_Click() {
    guardShow(QStringLiteral("frmOptions.cmdServiceNew_ClickError"), [&] {
        // subInitSelectedService clears and locks every box, so the boxes that are needed are
        // unlocked after it.
        showButtons(true, false);
        subInitSelectedService();
        d.txtServiceLabel->setReadOnly(false);
        d.txtServicePrice->setReadOnly(false);
        for (int i : {0, 1}) d.optServiceStockMode[i]->setEnabled(true);
        // Both buttons are unchecked at this point, so this toggles and runs the stock-mode
        // handler, which locks the stock boxes.
        d.optServiceStockMode[0]->setChecked(true);
        modGlobalFunctions::funSetFocus(d.txtServiceLabel);
    });
}

clsService GoodsEditor::fieldsArticle() const {
    clsService a;
    a.Label = d.txtServiceLabel->text();
    // An empty price box counts as 0.
    a.Price = d.txtServicePrice->text().isEmpty() ? 0.0f : setupcommon::readPrice(d.txtServicePrice->text(), true);
    a.StockMode = d.optServiceStockMode[0]->isChecked() ? 0 : 1;
    // When stock is not counted, the boxes are empty, so both counts read as 0.
    a.Stock = readCount(d.txtServiceStock);
    a.StockMinAlert = readCount(d.txtServiceStockAlert);
    return a;
}

void GoodsEditor::cmdServiceAdd_Click() {
    guardShow(QStringLiteral("frmOptions.cmdServiceAdd_ClickError"), [&] {
        // A label is required (message 47); nothing is written without one.
        if (d.txtServiceLabel->text().isEmpty()) {
            modMessageManager::funMsg(47);
            modGlobalFunctions::funSetFocus(d.txtServiceLabel);
            return;
        }
        const clsService a = fieldsArticle();
        modFunctionsDB::subDBAddService(a);
        setupHooks().fillServices();
        // The selection is cleared before the redraw, so the new grid has no highlighted row.
        subInitSelectedService();
        subFillLocalServices();
        showButtons(false, false);
        d.lbl[1]->setText(optionstexts::labelText(modFunctions::funLoadResString(10348)));
        focusGrid();
    });
}

void GoodsEditor::cmdServiceAddCancel_Click() {
    guardShow(QStringLiteral("frmOptions.cmdServiceAddCancel_ClickError"), [&] {
        showButtons(false, false);
        subInitSelectedService();
        // subInitSelectedService disabled the grid, so it is enabled again here, but only if there
        // are articles.
        d.fxgServices->setEnabled(!articles_.isEmpty());
        d.lbl[1]->setText(optionstexts::labelText(modFunctions::funLoadResString(10348)));
        focusGrid();
    });
}

void GoodsEditor::cmdServiceModify_Click() {
    guardShow(QStringLiteral("frmOptions.cmdServiceModify_ClickError"), [&] {
        showButtons(false, true);
        // A stale row throws error 9, which guardShow handles; nothing is written in that case.
        if (d.lngSelectedService < 1 || d.lngSelectedService > articles_.size())
            throw AppError(9, QStringLiteral("Subscript out of range"));
        clsService a = fieldsArticle();
        // The new values keep the ID of the selected row, so the same article is updated.
        a.ID = articles_[d.lngSelectedService - 1].ID;
        modFunctionsDB::subDBUpdateService(a);
        setupHooks().fillServices();
        // selectedId_ is kept, so after the redraw the same article stays highlighted and its
        // entries stay in the boxes.
        subFillLocalServices();
    });
}

void GoodsEditor::cmdServiceDelete_Click() {
    guardShow(QStringLiteral("frmOptions.cmdServiceDelete_ClickError"), [&] {
        // Only a Yes answer to message 46 deletes the article.
        if (modMessageManager::funMsg(46) != modMessageManager::kYes) return;
        if (d.lngSelectedService < 1 || d.lngSelectedService > articles_.size())
            throw AppError(9, QStringLiteral("Subscript out of range"));
        modFunctionsDB::subDBDeleteService(articles_[d.lngSelectedService - 1]);
        setupHooks().fillServices();
        // selectedId_ is cleared before the reload, so no row is selected afterwards.
        subInitSelectedService();
        subFillLocalServices();
        showButtons(false, false);
        focusGrid();
    });
}

// ------------------------------------------------------------------ boxes

void GoodsEditor::optServiceStockMode_Click(int index) {
    guardShow(QStringLiteral("frmOptions.optServiceStockMode_ClickError"), [&] {
        const bool counted = index == 1;
        for (QLineEdit* box : {d.txtServiceStock, d.txtServiceStockAlert}) {
            // Switching to not counted empties the boxes, so fieldsArticle then reads 0 for both.
            if (!counted) box->clear();
            box->setReadOnly(!counted);
        }
        if (!d.isLocked())
            for (int i : {55, 56}) d.lbl[i]->setEnabled(counted);
    });
}

void GoodsEditor::txtServiceStock_Change(QLineEdit* box) {
    guardShow(QStringLiteral("frmOptions.txtServiceStock_ChangeError"), [&] {
        // Only digits are kept, plus a minus as the first character after trimming. For example, "
        // 1a2" becomes "12" and "5-" becomes "5"; "-5" is kept as it is.
        const QString trimmed = box->text().trimmed();
        QString kept;
        for (qsizetype i = 0; i < trimmed.size(); ++i) {
            const QChar c = trimmed[i];
            if ((c >= u'0' && c <= u'9') || (c == u'-' && i == 0)) kept += c;
        }
        // A counted article never leaves its box empty: the box falls back to "0".
        if (kept.isEmpty() && d.optServiceStockMode[1]->isChecked()) kept = QStringLiteral("0");
        // setText does not emit textEdited, so this correction does not trigger the handler again;
        // the cursor is then put at the end.
        if (kept != box->text()) box->setText(kept);
        box->setCursorPosition(int(kept.size()));
    });
}

void GoodsEditor::txtServicePrice_LostFocus() {
    guardShow(QStringLiteral("frmOptions.txtServicePrice_LostFocusError"),
              [&] { setupcommon::checkPriceBox(d.txtServicePrice); });
}
