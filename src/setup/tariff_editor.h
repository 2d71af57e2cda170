#pragma once
// The tariff page of the options dialog: the table recharges in a grid sorted
// by a column the operator picks, the selected tariff in the edit fields
// below, and Add, Modify and Delete, each written to the database at once
// (not part of Save, not undone by Cancel). The sort order lives for the run;
// the selection lives with the dialog and stays on the tariff's id across
// refills.

#include "database/recharges_table.h"

#include <QObject>

class frmOptions;
class QLineEdit;

// The grid's sort order: 2 time, 3 price, 4 validity, 5 type; 1 and any other
// value the default order (caption). Kept for the whole run.
extern qint32 lngRechargesOrder;

class TariffEditor : public QObject {
    Q_OBJECT
public:
    explicit TariffEditor(frmOptions& dialog);

    // The grid row of the selected tariff (1-based); 0 when none.
    qint32 lngSelectedRecharge = 0;
    // The id of the selected tariff; 0 when none.
    qint32 selectedId() const { return selectedId_; }

    void subFillRecharges();
    void fxgRecharges_RowColChange();
    void fxgRecharges_Click();
    // A double-click on the header cell of the column.
    void fxgRecharges_DblClick(int column);
    void chkRechargeTimeUnlimited_Click();
    void txtRechargePrice_LostFocus();
    void cmdRechargeAdd_Click();
    void cmdRechargeModify_Click();
    void cmdRechargeDelete_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The grid row as the operator sees it: normal or selected colours.
    void paintRow(int row, bool selected);
    // The tariff of the edit fields; throws when the price is no number.
    RechargeRow fieldsRow() const;
    void clearSelection();

    frmOptions& d;
    qint32 selectedId_ = 0;
};
