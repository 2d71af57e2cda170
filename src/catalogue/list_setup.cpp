// Set-up of the cards and members tabs.
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_ui.h"
#include "catalogue/list_grid.h"
#include "catalogue/grid_setup.h"
#include "catalogue/list_support.h"
#include "core/app_error.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/user.h"
#include "database/journal.h"
#include "operators/gating.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace catalogue {

// The grid sits one pixel inside the border on each side, so its width loses two pixels; its
// height is changed only when asked.
void placeInBorder(QWidget* grid, const QWidget* border, bool height) {
    twips::setWidth(grid, twips::width(border) - 2 * twips::pixelX());
    twips::setTop(grid, twips::top(border) + twips::pixelY());
    twips::setLeft(grid, twips::left(border) + twips::pixelX());
    if (height) twips::setHeight(grid, twips::height(border) - 2 * twips::pixelY());
}

// The column count comes from the list, and widths and alignments are set in list order. setRow(0)
// then clears the current cell.
void setColumns(ListGrid* grid, std::initializer_list<std::pair<int, Qt::Alignment>> columns) {
    grid->setCols(static_cast<int>(columns.size()));
    int col = 0;
    for (const auto& [width, alignment] : columns) {
        grid->setColWidth(col, width);
        grid->setColAlignment(col, alignment);
        ++col;
    }
    grid->setRow(0);
}

// These are the credit cell's longest time text and its unlimited text, so fitting to both covers
// either.
QStringList creditSamples() { return {QStringLiteral("000:00:00"), res(11000)}; }

// Separators are skipped; every other action takes the given state.
void enableItems(const ControlArray<QAction>& items, bool enabled) {
    for (QAction* a : items)
        if (!a->isSeparator()) a->setEnabled(enabled);
}

}  // namespace catalogue

namespace {
using namespace catalogue;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignTop;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignTop;

// The width the design gives the modify button, before the expiry setting
// widens it over the place of its drop-down arrow.
int modifyButtonWidth(Controls& c) {
    // The first call stores the button's width as a dynamic property, and later calls return it,
    // so running subInitClients again never adds the arrow's width twice.
    QPushButton* modify = c.cmdCliButtons[2];
    const QVariant design = modify->property("designWidth");
    if (design.isValid()) return design.toInt();
    modify->setProperty("designWidth", twips::width(modify));
    return twips::width(modify);
}
}  // namespace

namespace modFunctions {

void subInitCards() {
    guardRaise(QStringLiteral("modFunctions.subInitCardsError"), [] {
        Controls* c = ui();
        if (!c) return;
        ListGrid* g = c->fxgCards;
        placeInBorder(g, c->shpCrdListBorder, false);
        // fitColTo runs after the twip widths are set, so each column ends at the larger of its
        // design width and its fitted text.
        setColumns(g, {{670, kCentre}, {800, kRight}, {1500, kLeft}, {1500, kLeft}});
        g->fitColTo(0, {QStringLiteral("000000")});
        g->fitColTo(1, creditSamples());
        g->fitColTo(2, {shortDate(46749)});  // a date of two-digit day and month
        g->fitColTo(3, {res(10205), res(10206)});
        g->setEnabled(blnDBOpen);

        pendinggrid::setUp(*c);

        for (QWidget* w : std::initializer_list<QWidget*>{c->cmdCrdDelete, c->cmdCrdFind, c->txtCrdFindNum,
                                                          c->txtCrdComment, c->cmbCrdType})
            w->setEnabled(blnDBOpen);
        for (QPushButton* b : c->cmdCrdButtons) b->setEnabled(blnDBOpen);
        enableItems(c->mnuCrd, blnDBOpen);
        enableItems(c->mnuCrdDD, blnDBOpen);

        // The setting is in seconds and the timer counts milliseconds: 30 becomes 30000.
        c->tmrCrdRefresh->setInterval(qint32(intCrdListUpdateInterval) * 1000);
        subSetAccessCardCreation(objCurrentUser);
        subSetAccessMassCardCreation(objCurrentUser);
        subFillCardsPending();
    });
}

void subInitClients() {
    guardRaise(QStringLiteral("modFunctions.subInitClientsError"), [] {
        Controls* c = ui();
        if (!c) return;
        ListGrid* g = c->fxgClients;
        placeInBorder(g, c->shpCliListBorder, false);
        setColumns(g, {{1600, kLeft}, {2000, kLeft}});
        g->fitColTo(1, creditSamples());
        g->setEnabled(blnDBOpen);

        c->cmdCliFind->setEnabled(blnDBOpen);
        for (QPushButton* b : c->cmdCliButtons) b->setEnabled(blnDBOpen);

        // A stored value other than 0 and 1 passes neither test: the expiry
        // controls are off and the delete commands hidden.
        const bool on = intCliEnableExpiry == 1, off = intCliEnableExpiry == 0;
        c->lbl40->setEnabled(on);
        c->lblCliSel[3]->setEnabled(on);
        c->lblCliSel[3]->setText(on ? QString() : res(10865));
        // Without its arrow the modify button takes the arrow's place too.
        const int width = modifyButtonWidth(*c);
        // With a design width of 1200 twips and an arrow button 255 wide, the modify button is
        // 1455 twips while expiry is on and 1200 otherwise.
        twips::setWidth(c->cmdCliButtons[2], on ? width + twips::width(c->cmdCliButtons[8]) : width);
        c->cmdCliButtons[8]->setVisible(off);
        // Menu item 10 shows only while expiry is on, and item 7 of both menus only while it is
        // off.
        c->mnuCli[10]->setVisible(on);
        c->mnuCli[7]->setVisible(off);
        c->mnuCliDD[7]->setVisible(off);

        enableItems(c->mnuCli, blnDBOpen);
        enableItems(c->mnuCliDD, blnDBOpen);
        c->txtCliFind->setEnabled(blnDBOpen);

        c->tmrCliRefresh->setInterval(qint32(intCliListUpdateInterval) * 1000);
        subSetAccessClientCreation(objCurrentUser);
    });
}

}  // namespace modFunctions
