#pragma once
// A list told to a screen reader as a table of one column tells its
// selected rows (Qt 6.4 has no selection interface of its own for a list):
// its rows are the table's cells, the rows selected its selection. A list's
// interface derives from this and says which object stands for a row, how
// many rows there are, which are selected and whether a reader may select.

#include <QAccessibleInterface>

class OneColumnTable : public QAccessibleTableInterface {
public:
    // The object of a row, null outside the list.
    virtual QAccessibleInterface* rowObject(int row) const = 0;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override { return column == 0 ? rowObject(row) : nullptr; }
    int selectedCellCount() const override { return int(selectedRows().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (int row : selectedRows())
            if (QAccessibleInterface* made = rowObject(row)) cells << made;
        return cells;
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return 1; }
    QList<int> selectedColumns() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}
};
