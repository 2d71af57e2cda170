#pragma once
// The goods page of the options dialog: the articles sold at the counter in
// a grid (low stock in red), an article selected into the boxes below, and
// New, Add, Modify and Delete, each written to the database at once and
// followed by a refill of the main window's goods list. The selection stays
// on the article's ID across refills.

#include "core/records.h"

#include <QObject>
#include <QVector>

class frmOptions;
class QLineEdit;

class GoodsEditor : public QObject {
    Q_OBJECT
public:
    explicit GoodsEditor(frmOptions& dialog);

    // The articles as the grid shows them (row i holds article i - 1), in
    // the order of the table's index, as the main window's list holds them.
    const QVector<clsService>& articles() const { return articles_; }

    void subFillLocalServices();
    void subInitSelectedService();
    void fxgServices_RowColChange();
    void fxgServices_Click();
    void cmdServiceNew_Click();
    void cmdServiceAdd_Click();
    void cmdServiceAddCancel_Click();
    void cmdServiceModify_Click();
    void cmdServiceDelete_Click();
    void optServiceStockMode_Click(int index);
    void txtServiceStock_Change(QLineEdit* box);
    void txtServicePrice_LostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Rebuilds the articles from the table; the selection follows its ID.
    void readArticles();
    // The row in the window colours, its stock cell red for a low article.
    void paintNormal(int row);
    // The boxes as an article (Label, Price, StockMode, Stock, StockMinAlert);
    // throws when a box does not read as its number.
    clsService fieldsArticle() const;
    void showButtons(bool entering, bool selected);
    void focusGrid();

    frmOptions& d;
    QVector<clsService> articles_;
    qint32 selectedId_ = 0;
};
