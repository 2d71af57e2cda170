/*
 * Drives the tariff page of the options dialog. subFillRecharges reads the recharges in
 * lngRechargesOrder into a six-column grid, and the grid's hidden last column holds each tariff's
 * id. A row change copies that row's cell texts back into the edit fields. Add, Modify and Delete
 * build a RechargeRow from those fields, write it through modFunctionsDB and then refill the grid.
 * The selection is held twice, as a 1-based grid row in lngSelectedRecharge and as an id in
 * selectedId_, and each refill finds the row again by the id.
 */
#include "setup/tariff_editor.h"

#include "core/app_error.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "options/frm_options.h"
#include "options/options_model.h"
#include "setup/setup_common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>

using setupcommon::cellText;

// Starts at 0, which orderColumn treats like 1 (bold caption column); the value is handed
// unchanged to funDBRecharges on every fill.
qint32 lngRechargesOrder = 0;

namespace {
// Five visible columns (time, price, validity, type, caption) plus the id in column kIdColumn.
constexpr int kColumns = 6;
constexpr int kIdColumn = 5;
// Data rows of the empty grid (22 rows with its header).
constexpr int kEmptyRows = 21;

QString res(qint32 number) { return modFunctions::funLoadResString(number); }

// The column whose header is bold for a sort order.
int orderColumn(qint32 order) {
    // Inverse of the orders table in fxgRecharges_DblClick: a double-click on column 1 stores
    // order 3, which bolds column 1 again; orders 1, 0 and any unknown value bold the caption
    // column.
    switch (order) {
    case 2: return 0;
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    default: return 4;
    }
}

// Set flags are joined by single spaces in the fixed order card, client, pre-paid, post-paid; a
// tariff with no flag gets an empty cell, and fxgRecharges_RowColChange reads the flags back by
// searching this text.
QString typeText(const RechargeRow& r) {
    QStringList parts;
    if (r.typeCard) parts << res(10991);
    if (r.typeClient) parts << res(10992);
    if (r.typePrepaidSs) parts << res(10993);
    if (r.typePostpaidSs) parts << res(10994);
    return parts.join(u' ');
}
}  // namespace

TariffEditor::TariffEditor(frmOptions& dialog) : QObject(&dialog), d(dialog) {
    QTableWidget* grid = d.fxgRecharges;
    // A row of -1 means no current cell, so such a change loads nothing into the fields.
    connect(grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0) fxgRecharges_RowColChange();
    });
    // A click on the row that is already current raises no currentCellChanged, so the click
    // handler covers that case.
    connect(grid, &QTableWidget::cellClicked, this, [this] { fxgRecharges_Click(); });
    connect(grid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int column) { fxgRecharges_DblClick(column); });
    connect(d.chkRechargeTimeUnlimited, &QCheckBox::toggled, this, [this] { chkRechargeTimeUnlimited_Click(); });
    connect(d.cmdRechargeAdd, &QPushButton::clicked, this, [this] { cmdRechargeAdd_Click(); });
    connect(d.cmdRechargeModify, &QPushButton::clicked, this, [this] { cmdRechargeModify_Click(); });
    connect(d.cmdRechargeDelete, &QPushButton::clicked, this, [this] { cmdRechargeDelete_Click(); });
    // The filter turns focus loss of the price box into the price check.
    d.txtRechargePrice->installEventFilter(this);
    // The id finds the row again; it is no text for the operator.
    grid->setColumnHidden(kIdColumn, true);
    // Only the sort column's header is bold.
    grid->horizontalHeader()->setHighlightSections(false);
}

bool TariffEditor::eventFilter(QObject* watched, QEvent* event) {
    // The event is never consumed, so the box still handles it after the check.
    if (watched == d.txtRechargePrice && setupcommon::isFocusLoss(event, &d)) txtRechargePrice_LostFocus();
    return QObject::eventFilter(watched, event);
}

void TariffEditor::paintRow(int row, bool selected) {
    // Takes 1-based rows and ignores any outside the grid, e.g. row 0 when nothing is selected.
    if (row >= 1 && row <= d.fxgRecharges->rowCount()) setupcommon::paintRow(d.fxgRecharges, row - 1, selected);
}

void TariffEditor::clearSelection() {
    // Both are cleared so a later refill does not find the old id again.
    lngSelectedRecharge = 0;
    selectedId_ = 0;
}

// ------------------------------------------------------------------ filling

void TariffEditor::subFillRecharges() {
    guardRaise(QStringLiteral("frmOptions.subFillRechargesError"), [&] {
        // Without an open database the grid keeps whatever it already shows.
        if (!blnDBOpen) return;
        QTableWidget* grid = d.fxgRecharges;
        const QVector<RechargeRow> rows = modFunctionsDB::funDBRecharges(lngRechargesOrder);
        // Signals stay blocked for the whole fill, so rebuilding rows and cells never reaches
        // fxgRecharges_RowColChange.
        const QSignalBlocker quiet(grid);
        // An empty table shows a blank, disabled grid of kEmptyRows rows and empty edit fields;
        // cmdRechargeAdd_Click enables the grid again after an add.
        if (rows.isEmpty()) {
            clearSelection();
            grid->clearContents();
            grid->setRowCount(kEmptyRows);
            grid->setEnabled(false);
            for (int r = 0; r < kEmptyRows; ++r) {
                for (int c = 0; c < kColumns; ++c) setupcommon::setCellText(grid, r, c, QString());
                setupcommon::paintRow(grid, r, false);
            }
            setupcommon::dropCurrentCell(grid);
            grid->scrollToTop();
            d.txtRechargeCaption->clear();
            d.txtRechargePrice->clear();
            for (QCheckBox* box : {d.chkRechargeCrd, d.chkRechargeCli, d.chkRechargePreSs, d.chkRechargePostSs})
                box->setChecked(false);
            return;
        }

        const int bold = orderColumn(lngRechargesOrder);
        for (int c = 0; c < kColumns; ++c) {
            QTableWidgetItem* head = grid->horizontalHeaderItem(c);
            if (!head) {
                head = new QTableWidgetItem;
                grid->setHorizontalHeaderItem(c, head);
            }
            QFont font = head->font();
            font.setBold(c == bold);
            head->setFont(font);
        }
        grid->setRowCount(int(rows.size()));
        QString format = strMonetaryFormat;
        const QString unlimited = res(11000);
        // Stays 0 unless the loop meets the selected id, and then holds its 1-based row, e.g. the
        // id found at index 3 gives row 4.
        int selectedRow = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const RechargeRow& t = rows[i];
            // Every cell is centred vertically as well as aligned horizontally by its column.
            const auto set = [&](int column, const QString& text, Qt::Alignment align) {
                setupcommon::setCellText(grid, i, column, text);
                grid->item(i, column)->setTextAlignment(align | Qt::AlignVCenter);
            };
            set(0, t.unlimitedPlay ? unlimited : modGlobalFunctions::funFormatTime(t.time), Qt::AlignHCenter);
            set(1, modGlobalFunctions::funFormatAmount(t.price, format, conConstRecord, QString()), Qt::AlignRight);
            // A unit outside the table leaves the cell as it was.
            if (t.validityType >= 0 && t.validityType <= 4)
                set(2, QString::number(t.validity) + u' ' + res(10995 + t.validityType), Qt::AlignLeft);
            set(3, typeText(t), Qt::AlignLeft);
            set(4, t.caption, Qt::AlignLeft);
            set(kIdColumn, QString::number(t.id), Qt::AlignLeft);
            if (selectedId_ != 0 && t.id == selectedId_) selectedRow = i + 1;
        }
        // The selection stays on its tariff wherever the order puts it; a
        // tariff that is gone takes the selection with it.
        if (selectedRow == 0) clearSelection();
        // Every row is repainted so that only the found row carries the selected colours; with
        // selectedRow 0 no row does.
        lngSelectedRecharge = selectedRow;
        for (int r = 1; r <= grid->rowCount(); ++r) paintRow(r, r == lngSelectedRecharge);
        setupcommon::widenToTexts(grid, kIdColumn);
        setupcommon::dropCurrentCell(grid);
    });
}

// ------------------------------------------------------------------ sorting

void TariffEditor::fxgRecharges_DblClick(int column) {
    // Sorting resets the page: the old row is repainted normal first, the selection is cleared
    // before the refill so that no row is found again, and every edit field returns to its
    // default.
    guardShow(QStringLiteral("frmOptions.fxgRecharges_DblClickError"), [&] {
        if (lngSelectedRecharge > 0) paintRow(lngSelectedRecharge, false);
        // The index is the header column: column 0 gives order 2, column 4 gives order 1, and any
        // other column keeps the current order but still refills.
        static const qint32 orders[] = {2, 3, 4, 5, 1};
        if (column >= 0 && column < 5) lngRechargesOrder = orders[column];
        clearSelection();
        subFillRecharges();
        setupcommon::dropCurrentCell(d.fxgRecharges);
        d.txtRechargeCaption->clear();
        d.txtRechargePrice->clear();
        d.dtpRechargeTime->setTime(QTime(0, 0));
        d.dtpRechargeValidity->setValue(1);
        for (QCheckBox* box : {d.chkRechargeCrd, d.chkRechargeCli, d.chkRechargePreSs, d.chkRechargePostSs,
                               d.chkRechargeTimeUnlimited})
            box->setChecked(false);
        // Selects the validity unit whose item data is 2; findData gives -1 when no entry has it,
        // which leaves no current entry, and fieldsRow then refuses to build a row.
        d.cmbRechargeValidityType->setCurrentIndex(d.cmbRechargeValidityType->findData(2));
    });
}

// ---------------------------------------------------------------- selection

void TariffEditor::fxgRecharges_RowColChange() {
    guardShow(QStringLiteral("frmOptions.fxgRecharges_RowColChangeError"), [&] {
        QTableWidget* grid = d.fxgRecharges;
        // currentRow is 0-based; adding 1 matches lngSelectedRecharge, so having no current row
        // gives 0 and the handler returns.
        const int row = grid->currentRow() + 1;
        if (row <= 0) return;
        // Clamps a selection left over from a longer grid so that paintRow gets a row that exists.
        if (lngSelectedRecharge > grid->rowCount()) lngSelectedRecharge = grid->rowCount();
        if (lngSelectedRecharge > 0) paintRow(lngSelectedRecharge, false);
        lngSelectedRecharge = row;
        paintRow(row, true);
        const int r = row - 1;
        // The id read from the hidden column is what Modify and Delete use afterwards.
        selectedId_ = cellText(grid, r, kIdColumn).toInt();

        const QString time = cellText(grid, r, 0);
        const bool unlimited = time == res(11000);
        d.dtpRechargeTime->setTime(unlimited ? QTime(0, 0) : QTime::fromString(time, QStringLiteral("HH:mm:ss")));
        {
            // Blocked so that the toggle does not run chkRechargeTimeUnlimited_Click before the
            // other fields are loaded; it runs once at the end instead.
            const QSignalBlocker quiet(d.chkRechargeTimeUnlimited);
            d.chkRechargeTimeUnlimited->setChecked(unlimited);
        }

        QString price;
        const QString separator = modGlobalFunctions::funGetDecimalSeparator();
        // Keeps only digits and the decimal separator of the formatted amount, e.g. with separator
        // ',' a cell reading '$ 1.234,50' becomes '1234,50'.
        for (const QChar c : cellText(grid, r, 1))
            if (c.isDigit() || QString(c) == separator) price += c;
        d.txtRechargePrice->setText(price);

        const QString validity = cellText(grid, r, 2);
        // The number is the cell's first word, e.g. '30 days' gives 30; an empty or non-numeric
        // start gives 1.
        d.dtpRechargeValidity->setValue(std::max(1, validity.section(u' ', 0, 0).toInt()));
        d.txtRechargeCaption->setText(cellText(grid, r, 4));
        const QString types = cellText(grid, r, 3);
        d.chkRechargeCrd->setChecked(types.contains(res(10991)));
        d.chkRechargeCli->setChecked(types.contains(res(10992)));
        // The first combo entry whose text occurs anywhere in the validity cell becomes current;
        // if none matches, the combo stays as it was.
        for (int e = 0; e < d.cmbRechargeValidityType->count(); ++e)
            if (validity.contains(d.cmbRechargeValidityType->itemText(e))) {
                d.cmbRechargeValidityType->setCurrentIndex(e);
                break;
            }
        // The pre-paid and post-paid boxes show the row's flags, so that a
        // Modify keeps what the operator did not change.
        // The grid's abbreviations name them, the usage modes' texts explain them.
        d.chkRechargePreSs->setText(res(10993));
        d.chkRechargePreSs->setToolTip(res(10210));
        d.chkRechargePostSs->setText(res(10994));
        d.chkRechargePostSs->setToolTip(res(10978));
        d.chkRechargePreSs->setVisible(true);
        d.chkRechargePostSs->setVisible(true);
        d.chkRechargePreSs->setChecked(types.contains(res(10993)));
        d.chkRechargePostSs->setChecked(types.contains(res(10994)));
        // Applies the unlimited rule to the freshly loaded fields: an unlimited row disables and
        // unticks the pre-paid and post-paid boxes.
        chkRechargeTimeUnlimited_Click();
    });
}

void TariffEditor::fxgRecharges_Click() {
    // Acts only while nothing is selected, so a click on the current row after a refill has
    // cleared the selection still loads that row.
    if (lngSelectedRecharge == 0) fxgRecharges_RowColChange();
}

void TariffEditor::chkRechargeTimeUnlimited_Click() {
    guardShow(QStringLiteral("frmOptions.chkRechargeTimeUnlimited_ClickError"), [&] {
        const bool unlimited = d.chkRechargeTimeUnlimited->isChecked();
        // On a locked dialog the enabled state is left alone, while the unticking and the time
        // reset below still happen.
        if (!d.isLocked())
            for (QWidget* c : std::initializer_list<QWidget*>{d.dtpRechargeTime, d.chkRechargePreSs, d.chkRechargePostSs})
                c->setEnabled(!unlimited);
        if (unlimited) {
            d.chkRechargePreSs->setChecked(false);
            d.chkRechargePostSs->setChecked(false);
            d.dtpRechargeTime->setTime(QTime(0, 0));
        }
    });
}

void TariffEditor::txtRechargePrice_LostFocus() {
    guardShow(QStringLiteral("frmOptions.txtRechargePrice_LostFocusError"),
              [&] { setupcommon::checkPriceBox(d.txtRechargePrice); });
}

// ----------------------------------------------------------------- writing

RechargeRow TariffEditor::fieldsRow() const {
    RechargeRow t;
    t.time = optionsmodel::timeToDay(d.dtpRechargeTime->time());
    t.unlimitedPlay = d.chkRechargeTimeUnlimited->isChecked();
    t.price = setupcommon::readPrice(d.txtRechargePrice->text());
    t.validity = static_cast<qint16>(d.dtpRechargeValidity->value());
    // With no current validity unit the write stops with AppError 5 before any database call.
    if (d.cmbRechargeValidityType->currentIndex() < 0) throw AppError(5, QStringLiteral("Invalid procedure call or argument"));
    t.validityType = static_cast<qint16>(d.cmbRechargeValidityType->currentData().toInt());
    t.caption = d.txtRechargeCaption->text();
    t.typeCard = d.chkRechargeCrd->isChecked();
    t.typeClient = d.chkRechargeCli->isChecked();
    t.typePrepaidSs = d.chkRechargePreSs->isChecked();
    t.typePostpaidSs = d.chkRechargePostSs->isChecked();
    return t;
}

void TariffEditor::cmdRechargeAdd_Click() {
    guardShow(QStringLiteral("frmOptions.cmdRechargeAdd_ClickError"), [&] {
        // Add writes an empty price as 0, while Modify passes the box text as it stands.
        if (d.txtRechargePrice->text().isEmpty()) d.txtRechargePrice->setText(QStringLiteral("0"));
        RechargeRow t = fieldsRow();
        // A new tariff is no post-paid reference: the reference list makes it one.
        t.usageOrder = 0;
        modFunctionsDB::funDBAddRecharge(t);
        subFillRecharges();
        // Enabling comes after the refill because the empty-table branch of the fill disables the
        // grid.
        d.fxgRecharges->setEnabled(true);
    });
}

void TariffEditor::cmdRechargeModify_Click() {
    guardShow(QStringLiteral("frmOptions.cmdRechargeModify_ClickError"), [&] {
        // lngSelectedRecharge decides whether a tariff is chosen; with none, message 20 replaces
        // the write.
        if (lngSelectedRecharge == 0) {
            modMessageManager::funMsg(20);
            return;
        }
        if (modMessageManager::funMsg(24) != modMessageManager::kYes) return;
        RechargeRow t = fieldsRow();
        // The update targets the selected tariff's id, not its grid position.
        t.id = selectedId_;
        // The write and the close-up of the references behind a tariff that
        // leaves post-paid are one transaction, committed before any box.
        if (!modFunctionsDB::funDBModifyRecharge(t)) {
            // On failure, message 22 is shown and the grid is not refilled.
            modMessageManager::funMsg(22);
            return;
        }
        subFillRecharges();
    });
}

void TariffEditor::cmdRechargeDelete_Click() {
    guardShow(QStringLiteral("frmOptions.cmdRechargeDelete_ClickError"), [&] {
        if (lngSelectedRecharge == 0) {
            modMessageManager::funMsg(20);
            return;
        }
        if (modMessageManager::funMsg(23) != modMessageManager::kYes) return;
        // Deletes by id; the refill then finds no row with that id and clears the selection.
        if (!modFunctionsDB::funDBDeleteRecharge(selectedId_)) {
            modMessageManager::funMsg(22);
            return;
        }
        subFillRecharges();
    });
}
