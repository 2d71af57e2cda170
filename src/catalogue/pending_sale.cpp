// The sale of a pending card, the number box with its type-ahead, keys and
// focus rules, and the pending grid's selection.
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "catalogue/catalogue_handlers.h"
#include "catalogue/catalogue_ui.h"
#include "catalogue/list_grid.h"
#include "catalogue/list_rows.h"
#include "catalogue/list_support.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/conversions.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/twips.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "server/account_lookup.h"
#include "server/recharges.h"

#include <QLineEdit>
#include <QPushButton>
#include <optional>

using namespace catalogue;

namespace {

struct PendingRow {
    qint32 id = 0;
    double timeCredit = 0;
    float price = 0;
    qint32 validity = 0;
    qint32 validityType = 0;
    QString caption, type, comment;
    bool unlimited = false;
};

std::optional<PendingRow> readPending(const QString& number) {
    dbdetail::requireOpen(rsCardsPending);
    auto s = dbMain.cached(QStringLiteral("SELECT ID, time_credit, price, validity, validity_type, caption, type, comment, "
                                          "unlimited_play FROM cards_pending WHERE ID = ?"));
    s->bindAll(number);
    if (!s->next()) return std::nullopt;
    PendingRow p;
    p.id = s->int32(0);
    p.timeCredit = s->real(1);
    p.price = static_cast<float>(s->real(2));
    p.validity = s->int32(3);
    p.validityType = s->int32(4);
    p.caption = s->text(5);
    p.type = s->text(6);
    p.comment = s->text(7);
    p.unlimited = s->yesNo(8);
    return p;
}

// The expiry of the sold card: `validity` units from the sale. A unit the
// tariffs do not know sells nothing (a card that expired in 1899 would be
// refused at once).
double expiryOf(const PendingRow& p, double now) {
    switch (p.validityType) {
    case 0: return now + p.validity / 24.0;
    case 1: return now + p.validity;
    case 2: return now + 7.0 * p.validity;
    case 3: return now + double(p.validity) * double(intDaysInMonth);
    case 4: return now + 365.0 * p.validity;
    default:
        throw AppError(5, QStringLiteral("Invalid validity unit %1 of pending card %2").arg(p.validityType).arg(p.id));
    }
}

// The row back in the list's colours; the list has chosen none.
void unpaint(ListGrid* g, int row) {
    if (row >= 1 && row < g->rows()) g->paintRow(row, syscolor::windowText(), syscolor::window());
    g->setSelectedRow(0);
}

// The number of the selected row into the box, all of it selected, and the
// sale button ready for Enter.
void offerSelected(Controls& c) {
    c.txtCrdPending->setText(c.fxgCrdPending->text(lngSelPendingCardRow, 0));
    c.txtCrdPending->selectAll();
    c.cmdCrdPendingEnable->setEnabled(true);
    c.link.setDefaultButton(c.cmdCrdPendingEnable);
}

// Enter runs the card find again, as on the rest of the cards page.
void giveEnterToTheFind(Controls& c) {
    // Another page's default button may have taken over by now.
    if (c.link.selectedTab && c.link.selectedTab() == QLatin1String("k2")) c.link.setDefaultButton(c.cmdCrdFind);
}

int pageRows(ListGrid* g) { return static_cast<int>(double(twips::height(g)) / std::max(1, g->rowHeight(0)) - 2); }

}  // namespace

namespace pendingcards {

void cmdCrdPendingEnable_Click() {
    handle(QStringLiteral("frmMain.cmdCrdPendingEnable_ClickError"), [] {
        Controls* c = ui();
        if (!c) return;
        ListGrid* g = c->fxgCrdPending;
        const int row = lngSelPendingCardRow;
        if (row < 1 || row >= g->rows()) return;
        const QString number = g->text(row, 0);
        // The confirmation shows the credit the row holds.
        const auto shown = readPending(number);
        if (!shown) return;
        const QString credit = g->text(row, 1) == res(11000) ? res(11000)
                                                               : modGlobalFunctions::funFormatTime(shown->timeCredit, 3);
        const QString details = res(10949, number, credit, g->text(row, 2));
        if (modMessageManager::funMsg(88, details) != modMessageManager::kOK) return;

        const auto p = readPending(number);
        if (!p) return;
        const double now = appclock::nowDay();
        const bool recharge = p->timeCredit != 0 || p->unlimited;
        const double expiry = recharge ? expiryOf(*p, now) : 0;

        c->txtCrdPending->clear();
        unpaint(g, row);
        lngSelPendingCardRow = 0;

        // The card, its event, the recharge and the pending row's removal
        // are one write: a failure leaves the pending card as it was.
        dbdetail::requireOpen(rsCards);
        {
            sqlite::Transaction tr(dbMain);
            dbMain.run(QStringLiteral("INSERT INTO cards (ID, active, date_creation, comment, type) VALUES (?, ?, ?, ?, ?)"),
                       p->id, true, now, p->comment, p->type);
            modFunctionsDB::subDBAddEvent(EventTypeCode::CardCreated, 0, p->id, QString(), 0, res(10341), 10);
            if (recharge) {
                clsCard card;
                card.ID = p->id;
                card.DateCreation = now;
                card.TimeCredit = p->timeCredit;
                card.UnlimitedPlay = p->unlimited;
                card.DateExpiry = expiry;
                const QString label =
                    res(10289) + u' ' + modGlobalFunctions::funFormatTime(p->timeCredit) + u' ' + p->caption;
                modFunctions::subCardRecharge(card, p->price, p->timeCredit, label,
                                              sessionengine::workstationAt(modFunctions::funCardInUse(card, false)));
            }
            dbMain.run(QStringLiteral("DELETE FROM cards_pending WHERE ID = ?"), p->id);
            tr.commit();
        }

        modFunctions::subFillCardsPending();
        modFunctions::subFillCards(false);
        if (c->link.resizeCards) c->link.resizeCards();
        modFunctions::subFindCard(QString::number(p->id), false);
        modGlobalFunctions::funSetFocus(c->txtCrdPending);
    });
}

void txtCrdPending_Change() {
    handle(QStringLiteral("frmMain.txtCrdPending_ChangeError"), [] {
        Controls* c = ui();
        if (!c) return;
        QLineEdit* box = c->txtCrdPending;
        ListGrid* g = c->fxgCrdPending;
        const QString typed = box->text();
        if (typed.isEmpty() || blnCrdPendingCompleting || !blnCrdPendingTextFocus) {
            c->cmdCrdPendingEnable->setEnabled(!typed.isEmpty());
            return;
        }
        int found = 0;
        for (int r = 1; r < g->rows() && !found; ++r)
            if (g->text(r, 0).startsWith(typed)) found = r;
        if (found) {
            blnCrdPendingCompleting = true;
            const auto done = qScopeGuard([] { blnCrdPendingCompleting = false; });
            g->setTopRow(found == 1 ? 1 : found - 1);
            g->setRow(found);
            fxgCrdPending_RowColChange();
            const QString number = g->text(found, 0);
            box->setText(number);
            box->setSelection(static_cast<int>(typed.size()), static_cast<int>(number.size() - typed.size()));
            c->cmdCrdPendingEnable->setEnabled(true);
        } else {
            c->cmdCrdPendingEnable->setEnabled(false);
            if (lngSelPendingCardRow > 0) unpaint(g, lngSelPendingCardRow);
            lngSelPendingCardRow = 0;
        }
    });
}

bool txtCrdPending_KeyPress(int key, const QString& text) {
    bool discard = false;
    handle(QStringLiteral("frmMain.txtCrdPending_KeyPressError"), [&] {
        if (key == Qt::Key_Backspace || text.isEmpty()) return;
        // Characters other than digits are discarded; keys that type none
        // (Enter for the default button, Tab, Delete, the editing shortcuts)
        // keep their work.
        const QChar ch = text.front();
        discard = ch.isPrint() && !(ch >= u'0' && ch <= u'9');
    });
    return discard;
}

void txtCrdPending_KeyDown(int key) {
    quietly([&] {
        Controls* c = ui();
        if (!c) return;
        ListGrid* g = c->fxgCrdPending;
        const int page = pageRows(g);
        const int current = g->row();
        const int last = g->rows() - 1;
        const auto moveTo = [&](int top, int row) {
            quietly([&] { g->setTopRow(top); });
            quietly([&] { g->setRow(row); });
        };
        switch (key) {
        case Qt::Key_PageUp:
            if (page >= current) moveTo(1, 1);
            else moveTo(g->topRow() - page, current - page);
            break;
        case Qt::Key_PageDown:
            if (g->rows() - page <= current) moveTo(last, last);
            else moveTo(g->topRow() + page, current + page);
            break;
        case Qt::Key_Up:
            if (current >= 2) moveTo(g->topRow() - 1, current - 1);
            break;
        case Qt::Key_Down:
            if (current < last) moveTo(g->topRow() + 1, current + 1);
            break;
        default: return;
        }
        fxgCrdPending_RowColChange();
    });
}

void txtCrdPending_KeyUp(int key) {
    quietly([&] {
        Controls* c = ui();
        if (!c || (key != Qt::Key_Up && key != Qt::Key_Down) || lngSelPendingCardRow <= 0) return;
        offerSelected(*c);
    });
}

void txtCrdPending_GotFocus() {
    quietly([] {
        Controls* c = ui();
        if (!c) return;
        c->link.setDefaultButton(c->cmdCrdPendingEnable);
        blnCrdPendingTextFocus = true;
    });
}

void txtCrdPending_LostFocus() {
    quietly([] {
        if (Controls* c = ui()) giveEnterToTheFind(*c);
        blnCrdPendingTextFocus = false;
    });
}

void fxgCrdPending_Click(int row) {
    handle(QStringLiteral("frmMain.fxgCrdPending_ClickError"), [&] {
        Controls* c = ui();
        if (!c || row < 1) return;
        if (lngSelPendingCardRow > 0) offerSelected(*c);
        else fxgCrdPending_RowColChange();
    });
}

void fxgCrdPending_DblClick(int) {
    handle(QStringLiteral("frmMain.fxgCrdPending_DblClickError"), [] {
        if (lngSelPendingCardRow > 0) cmdCrdPendingEnable_Click();
    });
}

// The list back in the focus with a card chosen (after its sale's question
// was answered Cancel, or after another window) offers it again, so that
// Enter there sells it as before the focus left.
void fxgCrdPending_GotFocus() {
    quietly([] {
        blnCrdPendingGridFocus = true;
        Controls* c = ui();
        if (c && lngSelPendingCardRow > 0 && lngSelPendingCardRow < c->fxgCrdPending->rows()) offerSelected(*c);
    });
}

// Enter sells only where the operator works on pending cards: once the
// focus has left their list, a card chosen there is no sale asked for.
void fxgCrdPending_LostFocus() {
    quietly([] {
        if (Controls* c = ui()) giveEnterToTheFind(*c);
        blnCrdPendingGridFocus = false;
    });
}

void fxgCrdPending_RowColChange() {
    handle(QStringLiteral("frmMain.fxgCrdPending_RowColChangeError"), [] {
        Controls* c = ui();
        if (!c) return;
        ListGrid* g = c->fxgCrdPending;
        const int row = g->row();
        if (row < 1 || row == g->rows()) {
            g->setRow(lngSelPendingCardRow < g->rows() ? lngSelPendingCardRow : 0);
            return;
        }
        if (lngSelPendingCardRow > g->rows() - 1) lngSelPendingCardRow = g->rows() - 1;
        g->setCol(0);
        if (lngSelPendingCardRow > 0) unpaint(g, lngSelPendingCardRow);
        lngSelPendingCardRow = row;
        g->setRow(row);
        g->setSelectedRow(row);
        g->paintRow(row, syscolor::highlightText(), syscolor::highlight());
        if (row < g->topRow()) {
            g->setTopRow(row);
        } else {
            const int page = pageRows(g);
            if (page + g->topRow() < row) g->setTopRow(row - page);
        }
        if (blnCrdPendingGridFocus) offerSelected(*c);
    });
}

}  // namespace pendingcards
