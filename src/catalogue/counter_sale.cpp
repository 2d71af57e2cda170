// The counter sale of goods: the selected article and its panel, the
// quantity box and its spinner kept in step, and the sale.
#include "catalogue/catalogue_globals.h"
#include "catalogue/catalogue_handlers.h"
#include "catalogue/catalogue_ui.h"
#include "catalogue/goods.h"
#include "catalogue/list_grid.h"
#include "catalogue/list_rows.h"
#include "catalogue/list_support.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/journal.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <limits>

using namespace catalogue;

namespace {

// The selection index is 1-based like the grid rows; 0 (no selection) or an index beyond the
// collection, e.g. after a refill shrank it, gives null.
std::shared_ptr<clsService> selectedArticle() {
    if (lngSelServiceIndex < 1 || lngSelServiceIndex > colServices.count()) return nullptr;
    return colServices.at(lngSelServiceIndex);
}

// The quantity as a 32-bit number; a number that does not fit is an overflow.
qint32 quantityOf(const QString& digits) {
    // The whole text is parsed as 64-bit: an empty or non-numeric text, or anything above
    // 2147483647 (e.g. "3000000000"), raises error 6.
    bool ok = false;
    const qint64 q = digits.toLongLong(&ok);
    if (!ok || q > std::numeric_limits<qint32>::max()) throw AppError(6, QStringLiteral("Overflow"));
    return static_cast<qint32>(q);
}

void setSaleCommands(Controls& c, bool enabled) {
    c.cmdServicesCollect->setEnabled(enabled);
    c.mnuServicesCollect->setEnabled(enabled);
}

void showStock(Controls& c, const clsService& a) {
    QLabel* stock = c.lblServSel[2];
    // Counted stock (mode 1) shows its number, any other mode resource text 10332; the colour
    // comes from stockColor, red when low.
    stock->setText(a.StockMode == 1 ? u' ' + QString::number(a.Stock) : u' ' + res(10332));
    QPalette palette = stock->palette();
    palette.setColor(QPalette::WindowText, goods::stockColor(a));
    stock->setPalette(palette);
}

// Set while txtServicesControlsQuantity_Change rewrites the box, so the change that rewrite raises
// returns at once instead of cleaning the text again.
bool quantityBusy = false;  // the box is being given its cleaned text

}  // namespace

namespace countersale {

void fxgServices_Click(int row) {
    handle(QStringLiteral("frmMain.fxgServices_ClickError"), [&] {
        // Only a click on a data row while nothing is selected picks it here; row 0, or a click
        // with an article already selected, does nothing.
        if (row != 0 && lngSelServiceIndex == 0) fxgServices_RowColChange();
    });
}

void fxgServices_RowColChange() {
    handle(QStringLiteral("frmMain.fxgServices_RowColChangeError"), [] {
        Controls* c = ui();
        if (!c) return;
        ListGrid* g = c->fxgServices;
        const int row = g->row();
        if (row < 1) return;
        // A stale selection index beyond the last data row is clamped before that row is
        // repainted.
        if (lngSelServiceIndex > g->rows() - 1) lngSelServiceIndex = g->rows() - 1;
        if (row > colServices.count()) throw AppError(9, QStringLiteral("Subscript out of range"));
        const auto article = colServices.at(row);
        if (lngSelServiceIndex > 0) {
            // The previous row goes back to window colours; its stock cell is then recoloured,
            // because paintRow covers it too.
            g->paintRow(lngSelServiceIndex, syscolor::windowText(), syscolor::window());
            if (const auto previous = selectedArticle()) g->setForeColor(lngSelServiceIndex, 2, 2, goods::stockColor(*previous));
        }
        lngSelServiceIndex = row;
        g->setSelectedRow(row);
        g->paintRow(row, syscolor::highlightText(), syscolor::highlight());
        // Scrolls so the row stays in view with 3 rows' margin: with intEmptyGridRows 20 and top
        // row 1, row 19 passes 18, so the top becomes max(1, 19 − 20 + 3) = 2.
        if (g->topRow() > row) g->setTopRow(row);
        else if (row > g->topRow() + intEmptyGridRows - 3) g->setTopRow(std::max(1, row - intEmptyGridRows + 3));

        c->lblServSel[0]->setText(u' ' + article->Label);
        c->lblServSel[1]->setText(u' ' + moneyText(article->Price, strMonetarySymbol));
        showStock(*c, *article);
        c->udServicesControlsQuantity->setValue(0);
        // A spinner already at 0 shows its value again all the same.
        if (c->txtServicesControlsQuantity->text() != QLatin1String("0")) c->txtServicesControlsQuantity->setText(QStringLiteral("0"));
        c->udServicesControlsQuantity->setEnabled(true);
    });
}

void txtServicesControlsQuantity_Change() {
    handle(QStringLiteral("frmMain.txtServicesControlsQuantity_ChangeError"), [] {
        Controls* c = ui();
        if (!c || quantityBusy) return;
        QLineEdit* box = c->txtServicesControlsQuantity;
        QString digits;
        // Keeps the digits only: "1a2" becomes "12", and an empty or digit-free text becomes "0";
        // the scope guard clears quantityBusy even if setText throws.
        for (const QChar ch : box->text())
            if (ch >= u'0' && ch <= u'9') digits += ch;
        if (digits.isEmpty()) digits = QStringLiteral("0");
        if (box->text() != digits) {
            quantityBusy = true;
            const auto done = qScopeGuard([] { quantityBusy = false; });
            box->setText(digits);
        }
        box->setCursorPosition(static_cast<int>(digits.size()));
        // The total is price × quantity, and the sale commands are enabled only for a quantity
        // other than 0; an overflowing quantity throws into handle before either changes.
        if (const auto article = selectedArticle()) {
            const qint32 q = quantityOf(digits);
            c->lblServSel[3]->setText(u' ' + moneyText(static_cast<float>(article->Price * double(q)), strMonetarySymbol));
            setSaleCommands(*c, q != 0);
        }
        // The spinner steps on from the number typed.
        const QSignalBlocker quiet(c->udServicesControlsQuantity);
        // The spinner takes the typed number capped at 1000 (typed 2500 leaves the box at 2500,
        // the spinner at 1000); its signals are blocked so its own handler does not write the box
        // back.
        c->udServicesControlsQuantity->setValue(static_cast<int>(std::min<qint64>(digits.toLongLong(), 1000)));
    });
}

void udServicesControlsQuantity_Change() {
    Controls* c = ui();
    if (!c) return;
    const int value = c->udServicesControlsQuantity->value();
    // The box shows the spinner's value and runs its own rule.
    quietly([&] { c->txtServicesControlsQuantity->setText(QString::number(value)); });
    quietly([&] { setSaleCommands(*c, value != 0); });
    // Selecting the whole text and focusing the box lets the next keystroke replace the number.
    quietly([&] {
        QLineEdit* box = c->txtServicesControlsQuantity;
        box->setSelection(0, static_cast<int>(box->text().size()));
        modGlobalFunctions::funSetFocus(box);
    });
}

void cmdServicesCollect_Click() {
    handle(QStringLiteral("frmMain.cmdServicesCollect_ClickError"), [] {
        Controls* c = ui();
        if (!c) return;
        const auto article = selectedArticle();
        if (!article) throw AppError(9, QStringLiteral("Subscript out of range"));
        // The new stock is computed in 64 bits; it may go below zero (stock 5, quantity 8 gives
        // −3), and only a result below the 32-bit minimum raises error 6.
        const qint32 q = quantityOf(c->txtServicesControlsQuantity->text());
        const float amount = static_cast<float>(article->Price * double(q));
        const QString label = article->Label + QStringLiteral(" x ") + QString::number(q);
        const bool counted = article->StockMode == 1;
        const qint64 stock = qint64(article->Stock) - q;
        if (counted && stock < std::numeric_limits<qint32>::min()) throw AppError(6, QStringLiteral("Overflow"));

        // The income row, its event and the stock are one write: a failure
        // leaves none of them.
        dbdetail::requireOpen(rsJournIncome);
        {
            sqlite::Transaction tr(dbMain);
            // Income type 3, the amount, today's day stamp, the label cut to 50 characters, paid,
            // and the user's login; the event below refers to this row through lastInsertId.
            dbMain.run(QStringLiteral("INSERT INTO journ_income (Type, income, date_stamp, Label, paid, login) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       3, amount, appclock::nowDay(), label.left(50), true, objCurrentUser.login);
            const qint32 income = static_cast<qint32>(dbMain.lastInsertId());
            modFunctionsDB::subDBAddEvent(EventTypeCode::CounterSale, 0, 0, QString(), income, res(10343) + label, 10);
            if (counted) {
                dbdetail::requireOpen(rsServices);
                dbMain.run(QStringLiteral("UPDATE services SET Stock = ? WHERE ID = ?"), stock, article->ID);
            }
            tr.commit();
        }
        // The article in memory, its grid cell and the panel change only after the commit, so a
        // failed write leaves the display matching the database; a low stock raises its notice,
        // and an existing notice keeps its text.
        if (counted) {
            article->Stock = static_cast<qint32>(stock);
            if (goods::isLow(*article)) goods::raiseLowStockNotice(*article);
            c->fxgServices->setText(lngSelServiceIndex, 2, QString::number(article->Stock));
            showStock(*c, *article);
        }
        c->udServicesControlsQuantity->setValue(0);
        c->txtServicesControlsQuantity->setText(QStringLiteral("0"));
    });
}

void mnuServicesCollect_Click() {
    // The menu item runs the same sale, inside a second handle.
    handle(QStringLiteral("frmMain.mnuServicesCollect_ClickError"), [] { cmdServicesCollect_Click(); });
}

}  // namespace countersale
