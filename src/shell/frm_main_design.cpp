// The main window's design: the frame, the six pages with every control in
// its design place (twips), and the menus. Texts come later, from the
// localisation; behaviour from the handlers.
#include "core/design.h"
#include "core/menu_button.h"
#include "journals/flex_grid.h"
#include "journals/session_chart.h"
#include "shell/frm_main.h"
#include "shell/keyed_tab_strip.h"
#include "resources/pictures.h"
#include "shell/status_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>

using design::frame;
using design::indexed;
using design::label;
using design::make;
using design::shape;
using design::titleLabel;

using design::button;

namespace {

// A grid of the card, member, pending-card and goods lists.
catalogue::ListGrid* listGrid(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    // The grid is sized 30 twips smaller than the border shape its caller draws around it and sits
    // 15 twips inside it. For example, the list border is 0,360 at 2715 by 3075 and the grid is
    // 15,375 at 2685 by 3045, leaving a 15-twip rim on each side.
    auto* g = make<catalogue::ListGrid>(parent, name, left, top, width, height);
    // No frame of its own: the surrounding shape is the only visible border, so a frame here would
    // draw a second line inside the rim.
    g->setFrameShape(QFrame::NoFrame);
    return g;
}

// A result grid of the journals: fixed header row, colours of its own.
FlexGrid* resultGrid(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    // Placed like the list grids: 15 twips inside a border shape 30 twips larger, as with the 6750
    // by 5160 session border around a 6720 by 5130 grid.
    auto* g = make<FlexGrid>(parent, name, left, top, width, height);
    g->setFrameShape(QFrame::NoFrame);
    return g;
}

QDateEdit* datePicker(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* d = make<QDateEdit>(parent, name, left, top, width, height);
    // Each journal page's start and end date is picked from a drop-down calendar rather than typed
    // only.
    d->setCalendarPopup(true);
    return d;
}

// Menu items, separators and pop-up menus named as designed.
QAction* item(QMenu* menu, const QString& name) { return design::menuItem(menu, name); }
// The name is optional: the session and tools menus add separators that are never looked up and so
// carry no name.
QAction* separator(QMenu* menu, const QString& name = {}) { return design::menuSeparator(menu, name); }
QMenu* popup(QWidget* owner, const QString& name) { return design::popupMenu(owner, name); }

// Adds a menu with an empty title, because the localisation fills in the texts later. Both the
// menu and its bar entry carry the design name, and the bar entry's visibility is what hides a
// page's menu.
QMenu* barMenu(QMenuBar* bar, const QString& name) {
    QMenu* m = bar->addMenu(QString());
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}
}  // namespace

void frmMain::designFrame() {
    // Every page, the tab strip and the status bar are children of this one central widget, so all
    // their design places are measured from its corner.
    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    // 9570 twips wide, the same width as each page below it and as the list and detail columns of
    // the card and member pages added together (2715 + 60 + 6795).
    tbsFunctions = make<KeyedTabStrip>(client, QStringLiteral("tbsFunctions"), 120, 60, 9570, 375);
    // Designed with the four tabs every operator has; "k2" and "k3" come and
    // go with the views.
    const int designTabs[] = {1, 4, 5, 6};
    // Keys become "k1", "k4", "k5" and "k6", each tab with its design picture and an empty text
    // until the localisation runs.
    for (int i : designTabs) tbsFunctions->addKeyedTab(0, QStringLiteral("k%1").arg(i), QString(), pictures::tab(i));
    // The design height of 375 is replaced by the height the strip actually needs, converted to
    // twips. The pages below take their top from this value, so this step must come before they
    // are made.
    twips::setHeight(tbsFunctions, twips::fromPixelsY(tbsFunctions->sizeHint().height()));

    // All six pages share one place directly under the tab strip (60 plus the strip's height) and
    // are stacked. Only page 1 starts shown, matching the first function item checked in the mode
    // menu.
    for (int i = 1; i <= 6; ++i) {
        QFrame* page = frame(client, indexed(QStringLiteral("fraFunctions"), i), 120, 60 + twips::height(tbsFunctions),
                             9570, 5535);
        page->setVisible(i == 1);
        fraFunctions.add(i, page);
    }
    // Both are placed at 0,0 here with only their design sizes; the 330 design height of the
    // status bar is replaced on the next line.
    stbSpacer = frame(client, QStringLiteral("stbSpacer"), 0, 0, 9810, 60);
    stbStatus = make<StatusBarPanels>(client, QStringLiteral("stbStatus"), 0, 0, 9810, 330);
    // Same conversion as for the tab strip, but never less than 22 pixels, so a status bar that
    // asks for less still keeps room for its text.
    twips::setHeight(stbStatus, twips::fromPixelsY(std::max(22, stbStatus->sizeHint().height())));

    // A status caption that the design keeps outside the pages, never shown.
    QLabel* outside = label(client, indexed(QStringLiteral("lbl"), 8), 0, 0, 1000, 255);
    // Made as part of the shared lbl array so that index 8 exists, but hidden.
    outside->hide();
    lbl.add(8, outside);

    // The workstations page is designed by the console and is handed the same lbl array, so its
    // captions sit in the one array that all the pages share.
    console::designWorkstationsPage(*this, fraFunctions[1], lbl);
    designCardsPage(fraFunctions[2]);
    designMembersPage(fraFunctions[3]);
    designGoodsPage(fraFunctions[4]);
    designSessionPage(fraFunctions[5]);
    designIncomePage(fraFunctions[6]);
    // Menus come last. The card menu's twins and the start-session pop-up are built here, and
    // attachConsole later collects them by index, so they must exist before the console is
    // attached.
    designMenus();
}

// What the cards and members pages share: the find row, the list with its
// border and total row, the detail panel's border and title, its first three
// value rows and the state row with its two pictures.
void frmMain::designListPage(QFrame* page, const ListPageDesign& d) {
    // Adds a caption with the shared height of 255 to the window's lbl array under its index,
    // named "lbl" plus that index.
    const auto L = [this](QWidget* parent, int index, int left, int top, int width) {
        lbl.add(index, label(parent, indexed(QStringLiteral("lbl"), index), left, top, width, 255));
    };
    // The descriptor is const, but its members refer to the window's own fields, so the
    // assignments below fill frmMain's controls and arrays directly.
    const auto S = [&](int index, int left, int top, int width) {
        d.values.add(index, label(page, indexed(QLatin1String(d.valueName), index), left, top, width, 255));
    };
    const QString prefix = QLatin1String(d.prefix);
    // The caption is 60 twips lower than the 315-high find box, so its 255-high text lines up with
    // the box's text.
    L(page, d.searchLabel, 0, 60, 600);
    d.find = make<QLineEdit>(page, QLatin1String(d.findBoxName), 660, 0, 1560, 315);
    // Find box 660 to 2220, 60-twip gap, button 2280 to 2715: the row ends flush with the
    // 2715-wide list below.
    d.findButton = button(page, QStringLiteral("cmd%1Find").arg(prefix), 2280, 0, 435, 315);
    d.findButton->setIcon(pictures::find());

    // The border spans 360 to 3435. The total row starts at 3420, so it overlaps the border's last
    // 15 twips and closes the list without a double line.
    d.listBorder = shape(page, QStringLiteral("shp%1ListBorder").arg(prefix), 0, 360, 2715, 3075);
    d.grid = listGrid(page, QLatin1String(d.gridName), 15, 375, 2685, 3045);
    d.totalRow = frame(page, QLatin1String(d.totalRowName), 0, 3420, 2715, 315);
    L(d.totalRow, d.totalLabel, 60, 30, 1500);
    // Runs from 1560 to 2655, ending 60 twips before the row's right edge at 2715.
    d.total = label(d.totalRow, QStringLiteral("lbl%1ListTotal").arg(prefix), 1560, 30, 1095, 255);

    // Starts 60 twips after the list column (2715 + 60 = 2775); 6795 wide and 5535 tall, it
    // reaches the page's right edge at 9570 and fills its full height.
    d.controlsBorder = shape(page, QStringLiteral("shp%1ControlsBorder").arg(prefix), 2775, 0, 6795, 5535);
    // Value 0 of the array is the panel's title bar, laid over the top 315 twips of the border.
    d.values.add(0, titleLabel(page, indexed(QLatin1String(d.valueName), 0), 2775, 0, 6795, 315));
    // Rows at tops 420, 780 and 1140 (a 360 step): captions at 2820, 45 twips inside the border,
    // and values 1 to 3 at 5220.
    for (int row = 0; row < 3; ++row) {
        L(page, d.rowLabels[row], 2820, 420 + row * 360, 2355);
        S(row + 1, 5220, 420 + row * 360, 4260);
    }
    // The fourth caption continues the same step: 420 + 3 × 360 = 1500.
    L(page, d.rowLabels[3], 2820, 1500, 2355);
    // Value 5 is a narrow 315-wide cell at the start of the state row.
    S(5, 5220, 1500, 315);
    d.stateOn = label(page, QLatin1String(d.stateOnName), 5280, 1500, 240, 240);
    d.stateOn->setPixmap(pictures::stateOn());
    // Both pictures take the same 240-square place at 5280, one over the other; only the "on"
    // picture starts visible.
    d.stateOff = label(page, QLatin1String(d.stateOffName), 5280, 1500, 240, 240);
    d.stateOff->setPixmap(pictures::stateOff());
    d.stateOff->hide();
    // Value 4 starts at 5520, right after the 240-wide picture at 5280, so the text follows
    // whichever picture is showing.
    S(4, 5520, 1500, 2415);
}

void frmMain::designCardsPage(QFrame* page) {
    const auto L = [this](QWidget* parent, int index, int left, int top, int width) {
        lbl.add(index, label(parent, indexed(QStringLiteral("lbl"), index), left, top, width, 255));
    };
    // The names come first, then the caption indexes, then the window fields that designListPage
    // fills. The field order must match the descriptor's, or controls land in the wrong members.
    designListPage(page, {"Crd", "txtCrdFindNum", "fxgCards", "fraCrdListTotal", "lblCrdSel", "imgCrdStateActive",
                          "imgCrdStateInactive", 5, 18, {7, 9, 10, 11}, txtCrdFindNum, cmdCrdFind, shpCrdListBorder,
                          fxgCards, fraCrdListTotal, lblCrdListTotal, shpCrdControlsBorder, lblCrdSel,
                          imgCrdStateActive, imgCrdStateInactive});

    // Placed below the total row, which ends at 3735, and kept hidden until something shows it.
    fraCrdPending = frame(page, QStringLiteral("fraCrdPending"), 0, 4080, 2715, 2055);
    L(fraCrdPending, 52, 60, 60, 900);
    // Box from 960 to 2160, then the accept button from 2220 to 2655, ending 60 twips short of the
    // frame's 2715 width.
    txtCrdPending = make<QLineEdit>(fraCrdPending, QStringLiteral("txtCrdPending"), 960, 0, 1200, 315);
    cmdCrdPendingEnable = button(fraCrdPending, QStringLiteral("cmdCrdPendingEnable"), 2220, 0, 435, 315);
    cmdCrdPendingEnable->setIcon(pictures::accept());
    L(fraCrdPending, 53, 60, 360, 2595);
    // The border runs from 660 to 2055, exactly the frame's height, with the grid 15 twips inside
    // it as in the main list.
    shpCrdPending = shape(fraCrdPending, QStringLiteral("shpCrdPending"), 0, 660, 2715, 1395);
    fxgCrdPending = listGrid(fraCrdPending, QStringLiteral("fxgCrdPending"), 15, 675, 2685, 1365);
    fraCrdPending->hide();

    L(page, 19, 2820, 1860, 2355);
    cmbCrdType = make<QComboBox>(page, QStringLiteral("cmbCrdType"), 5220, 1860, 2895, 360);
    L(page, 20, 2820, 2280, 2355);
    // The comment box has no frame of its own (next lines); this shape is its visible border. The
    // box sits 60 twips in from the shape's left and top (5280, 2340).
    shpCrdComment = shape(page, QStringLiteral("shpCrdComment"), 5220, 2280, 3735, 375);
    txtCrdComment = make<QLineEdit>(page, QStringLiteral("txtCrdComment"), 5280, 2340, 2415, 255);
    txtCrdComment->setFrame(false);

    fraCrdControls = frame(page, QStringLiteral("fraCrdControls"), 2820, 3900, 8775, 615);
    // Buttons 0 to 6 are 855 wide on a 900 step, leaving a 45-twip gap: lefts at 60, 960, … 5460.
    for (int i = 0; i <= 6; ++i)
        cmdCrdButtons.add(i, button(fraCrdControls, indexed(QStringLiteral("cmdCrdButtons"), i), 60 + i * 900, 60, 855, 495));
    // Button 7 opens the start-session drop-down.
    cmdCrdButtons.add(7, design::menuButton(fraCrdControls, indexed(QStringLiteral("cmdCrdButtons"), 7), 60 + 7 * 900, 60, 255, 495));
    cmdCrdButtons[7]->setIcon(pictures::dropDownArrow());
    // At 6660 because button 7 at 60 + 7 × 900 = 6360 is only 255 wide and ends at 6615, and the
    // usual 45-twip gap follows.
    cmdCrdDelete = button(fraCrdControls, QStringLiteral("cmdCrdDelete"), 6660, 60, 855, 495);
}

void frmMain::designMembersPage(QFrame* page) {
    const auto L = [this](QWidget* parent, int index, int left, int top, int width) {
        lbl.add(index, label(parent, indexed(QStringLiteral("lbl"), index), left, top, width, 255));
    };
    const auto S = [this](QWidget* parent, int index, int left, int top, int width, int height = 255) {
        lblCliSel.add(index, label(parent, indexed(QStringLiteral("lblCliSel"), index), left, top, width, height));
    };
    // Same shared design as the cards page, with the member page's names, captions and fields. The
    // total row's name is written "fracliListTotal" as it stands.
    designListPage(page, {"Cli", "txtCliFind", "fxgClients", "fracliListTotal", "lblCliSel", "imgCliEnabled",
                          "imgCliDisabled", 35, 34, {42, 41, 40, 39}, txtCliFind, cmdCliFind, shpCliListBorder,
                          fxgClients, fracliListTotal, lblCliListTotal, shpCliControlsBorder, lblCliSel, imgCliEnabled,
                          imgCliDisabled});
    L(page, 36, 2820, 1860, 2355);
    S(page, 6, 5220, 1860, 4260);
    L(page, 38, 2820, 2220, 2355);
    // Value 8 is a 75-wide, 2955-tall strip at 5220, left of value 7, which starts 60 twips
    // further on at 5280 with the same height.
    S(page, 8, 5220, 2220, 75, 2955);
    S(page, 7, 5280, 2220, 2655, 2955);
    // Value 7 is tall and word-wrapped, so its text starts top-left and flows down instead of
    // being centred in the 2955 height.
    lblCliSel[7]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblCliSel[7]->setWordWrap(true);

    fraCliControls = frame(page, QStringLiteral("fraCliControls"), 2760, 5580, 8955, 615);
    // Button 8 opens the drop-down beside the modify button (2), button 7
    // the start-session drop-down after button 6.
    const auto B = [this](int index, int left, int width) {
        // Indexes 7 and 8 become menu buttons with only a drop-down arrow; 0 to 6 are plain
        // buttons.
        const QString name = indexed(QStringLiteral("cmdCliButtons"), index);
        QPushButton* b = index >= 7 ? design::menuButton(fraCliControls, name, left, 60, width, 495)
                                    : button(fraCliControls, name, left, 60, width, 495);
        if (index >= 7) b->setIcon(pictures::dropDownArrow());
        cmdCliButtons.add(index, b);
    };
    // Trace: buttons 0 and 1 at 60 and 960; button 2 at 1860 ends 2715, so drop-down 8 is at 2715
    // to 2970; then buttons 3 to 6 are at 3015, 3915, 4815 and 5715, and drop-down 7 is at 6570.
    int left = 60;
    for (int i = 0; i <= 6; ++i) {
        B(i, left, 855);
        left += 855;
        // A drop-down is placed before the 45-twip gap, so it sits flush against the button it
        // belongs to.
        if (i == 2 || i == 6) {
            B(i == 2 ? 8 : 7, left, 255);
            left += 255;
        }
        left += 45;
    }
}

void frmMain::designGoodsPage(QFrame* page) {
    const auto L = [this](QWidget* parent, int index, int left, int top, int width) {
        lbl.add(index, label(parent, indexed(QStringLiteral("lbl"), index), left, top, width, 255));
    };
    const auto S = [this](QWidget* parent, int index, int left, int top, int width) {
        lblServSel.add(index, label(parent, indexed(QStringLiteral("lblServSel"), index), left, top, width, 255));
    };
    // The list column: border 3915 by 4875, the title over its top 315, and the grid below the
    // title at 330 (315 + 15), 15 twips inside the border on the left, right and bottom.
    shpServicesListBorder = shape(page, QStringLiteral("shpServicesListBorder"), 0, 0, 3915, 4875);
    lblServicesTitle = titleLabel(page, QStringLiteral("lblServicesTitle"), 0, 0, 3135, 315);
    fxgServices = listGrid(page, QStringLiteral("fxgServices"), 15, 330, 3885, 4530);

    // Starts 60 twips after the list border (3915 + 60) and, at 5595 wide, ends at the page's
    // right edge at 9570.
    shpServicesControlsBorder = shape(page, QStringLiteral("shpServicesControlsBorder"), 3975, 0, 5595, 5535);
    lblServSel.add(0, titleLabel(page, QStringLiteral("lblServSel_0"), 3975, 0, 5595, 315));
    // Rows at 420, 780 and 1140 on a 360 step, with the fourth row at 1560. Captions are at 4080,
    // values at 5880.
    L(page, 22, 4080, 420, 1695);
    S(page, 1, 5880, 420, 3595);
    L(page, 21, 4080, 780, 1695);
    S(page, 2, 5880, 780, 3595);
    L(page, 12, 4080, 1140, 1695);
    txtServicesControlsQuantity = make<QLineEdit>(page, QStringLiteral("txtServicesControlsQuantity"), 5880, 1140, 600, 315);
    // The quantity box's spinner: its arrows beside the box, which shows the number.
    udServicesControlsQuantity = make<QSpinBox>(page, QStringLiteral("udServicesControlsQuantity"), 6480, 1140, 255, 315);
    // The spinner starts disabled.
    udServicesControlsQuantity->setEnabled(false);
    L(page, 23, 4080, 1560, 1695);
    S(page, 3, 5880, 1560, 3595);

    fraServicesControls = frame(page, QStringLiteral("fraServicesControls"), 4080, 3360, 3615, 615);
    cmdServicesCollect = button(fraServicesControls, QStringLiteral("cmdServicesCollect"), 60, 60, 1500, 495);
}

// The filter column of a journal page: a title, the period choices (today
// and yesterday first, then the longer periods, then the chosen dates), the
// two dates, the kinds to show, and the buttons to run, export and print.
void frmMain::designJournalFilters(QFrame* page, const JournalFilterDesign& d) {
    const auto L = [this](QWidget* parent, int index, int left, int top, int width) {
        lbl.add(index, label(parent, indexed(QStringLiteral("lbl"), index), left, top, width, 255));
    };
    // The title and the period caption are at 60 and 330; the radio buttons start below at 585.
    L(page, d.titleLabel, 60, 60, 2655);
    L(page, d.periodLabel, 60, 330, 2655);
    // Options 7 and 8 come first, then 0 to 6, on a 225 step. Tops: 7 at 585, 8 at 810, 0 at 1035
    // … 4 at 1935, and 5 and 6 both at 2160, leaving the next free top at 2385.
    const int order[] = {7, 8, 0, 1, 2, 3, 4, 5, 6};
    int top = 585;
    for (int i : order) {
        d.options.add(i, make<QRadioButton>(page, indexed(QLatin1String(d.optionName), i), 120, top, 2535, 225));
        if (i != 5) top += 225;  // option 5 is hidden and shares the next place
    }
    // The hidden option still gets a text of its own rather than staying empty.
    d.options[5]->setText(QStringLiteral("-"));
    d.options[5]->hide();
    // Each date caption is 30 twips below its 300-high picker (2430 against 2400, 2760 against
    // 2730), so the texts line up.
    L(page, d.startLabel, 180, 2430, 960);
    d.start = datePicker(page, QLatin1String(d.startName), 1140, 2400, 1575, 300);
    L(page, d.endLabel, 180, 2760, 960);
    d.end = datePicker(page, QLatin1String(d.endName), 1140, 2730, 1575, 300);
    L(page, d.kindsLabel, 60, 3090, 2655);
    // Kind 0 is a zero-size hidden box, so the visible kinds keep array indexes 1 to 5.
    d.kinds.add(0, make<QCheckBox>(page, indexed(QLatin1String(d.kindName), 0), 0, 0, 0, 0));
    d.kinds[0]->hide();
    // Kinds 1 to 5 at 3330, 3555, 3780, 4005 and 4230, the last ending at 4455.
    for (int i = 1; i <= 5; ++i)
        d.kinds.add(i, make<QCheckBox>(page, indexed(QLatin1String(d.kindName), i), 120, 3330 + (i - 1) * 225, 2595, 225));

    d.buttons = frame(page, QLatin1String(d.buttonsName), 60, d.buttonsTop, 2655, d.buttonsHeight);
    // Three 375-high buttons spread so the last ends at the frame's bottom. For example, a frame
    // 1275 high gives a step of 450, with buttons at 0, 450 and 900, the last ending at 1275.
    const int step = (d.buttonsHeight - 375) / 2;
    d.filter = button(d.buttons, QLatin1String(d.filterName), 0, 0, 2655, 375);
    d.exportButton = button(d.buttons, QLatin1String(d.exportName), 0, step, 2655, 375);
    d.print = button(d.buttons, QLatin1String(d.printName), 0, 2 * step, 2655, 375);
    // Export and print start disabled, as do the matching items of the session and income menus.
    d.exportButton->setEnabled(false);
    d.print->setEnabled(false);
}

void frmMain::designSessionPage(QFrame* page) {
    const auto L = [this](QWidget* parent, int index, int left, int top, int width) {
        lbl.add(index, label(parent, indexed(QStringLiteral("lbl"), index), left, top, width, 255));
    };
    // The filter column's border: 2775 wide, so the result area starts 45 twips after it at 2820.
    shpSessionControlsBorder = shape(page, QStringLiteral("shpSessionControlsBorder"), 0, 0, 2775, 6000);
    // Caption indexes first, then control names, then the buttons frame's name with its top and
    // height, then button names, then the window fields to fill. The order must match the
    // descriptor's fields.
    designJournalFilters(page, {24, 27, 26, 25, 51, "optSessionFilter", "dtpSessionStartDate", "dtpSessionEndDate",
                                "chkSessStatType", "fraSessionControls", 4680, 1275, "cmdSessionFilter",
                                "cmdSessionExport", "cmdSessionPrint", optSessionFilter, dtpSessionStartDate,
                                dtpSessionEndDate, chkSessStatType, fraSessionControls, cmdSessionFilter,
                                cmdSessionExport, cmdSessionPrint});

    tbsSessionResultType = make<KeyedTabStrip>(page, QStringLiteral("tbsSessionResultType"), 2820, 0, 8475, 375);
    // Tabs keyed "1" to "5", with no text or icon here.
    for (int i = 1; i <= 5; ++i) tbsSessionResultType->addKeyedTab(i, QString::number(i), QString(), QIcon());
    twips::setHeight(tbsSessionResultType, twips::fromPixelsY(tbsSessionResultType->sizeHint().height()));

    const char* borders[] = {"shpSessionResultsStatsBorder", "shpSessionResultsListBorder", "shpSessionResultsTimesBorder",
                             "shpSessionResultsURLsBorder", "shpSessionResultsLinesBorder"};
    // Five result frames share one place under the result tabs (top 375), and only frame 1 starts
    // visible. Frames 1 to 4 get a result grid; frame 5 instead gets the chart below.
    for (int i = 1; i <= 5; ++i) {
        QFrame* f = frame(page, indexed(QStringLiteral("fraSessionResults"), i), 2820, 375, 6750, 5160);
        fraSessionResults.add(i, f);
        shpSessionResultsBorder.add(i, shape(f, QLatin1String(borders[i - 1]), 0, 0, 6750, 5160));
        if (i <= 4) fxgSession.add(i, resultGrid(f, indexed(QStringLiteral("fxgSession"), i), 15, 15, 6720, 5130));
        f->setVisible(i == 1);
    }
    // The same five border shapes also get their own named fields, so code can reach them either
    // by name or by index.
    shpSessionResultsStatsBorder = shpSessionResultsBorder[1];
    shpSessionResultsListBorder = shpSessionResultsBorder[2];
    shpSessionResultsTimesBorder = shpSessionResultsBorder[3];
    shpSessionResultsURLsBorder = shpSessionResultsBorder[4];
    shpSessionResultsLinesBorder = shpSessionResultsBorder[5];

    QFrame* urls = fraSessionResults[4];
    // The search row is placed inside result frame 4.
    fraSessionResultsURLSearch = frame(urls, QStringLiteral("fraSessionResultsURLSearch"), 60, 1020, 4275, 315);
    L(fraSessionResultsURLSearch, 33, 0, 30, 600);
    txtSessionURLSearch = make<QLineEdit>(fraSessionResultsURLSearch, QStringLiteral("txtSessionURLSearch"), 660, 0, 3120, 315);
    cmdSessionURLSearch = button(fraSessionResultsURLSearch, QStringLiteral("cmdSessionURLSearch"), 3840, 0, 435, 315);
    // The separator line is a 15-twip-high plain horizontal frame.
    linSessionResultsURLs = make<QFrame>(urls, QStringLiteral("linSessionResultsURLs"), 0, 900, 4275, 15);
    linSessionResultsURLs->setFrameShape(QFrame::HLine);
    linSessionResultsURLs->setFrameShadow(QFrame::Plain);
    // Stored as the same numbers given to the line: its right end (4275) and its top (900), in
    // twips.
    linX2 = 4275;
    linY = 900;
    // The shape and the chart share one rectangle inside result frame 5, 15 twips in from its
    // corner.
    shpSessionLines = shape(fraSessionResults[5], QStringLiteral("shpSessionLines"), 15, 15, 6720, 5130);
    // The chart takes the name "fxgSession_5", continuing the indexed names of result grids 1 to
    // 4.
    fxgSessionChart = make<SessionChart>(fraSessionResults[5], QStringLiteral("fxgSession_5"), 15, 15, 6720, 5130);
}

void frmMain::designIncomePage(QFrame* page) {
    // The income filter column's border is 2775 wide and 6720 tall.
    shpIncomeFilters = shape(page, QStringLiteral("shpIncomeFilters"), 0, 0, 2775, 6720);
    designJournalFilters(page, {14, 13, 15, 16, 17, "optIncomeFilter", "dtpStartDate", "dtpEndDate", "chkTypeIncome",
                                "fraIncomeControls", 5280, 1395, "cmdIncomeFilter", "cmdIncomeExport", "cmdIncomePrint",
                                optIncomeFilter, dtpStartDate, dtpEndDate, chkTypeIncome, fraIncomeControls,
                                cmdIncomeFilter, cmdIncomeExport, cmdIncomePrint});
    // Kinds top to bottom: cards (2), members (4), others (3); post-paid
    // sessions (1) and self-service recharges (5) are hidden.
    const int kindOrder[] = {2, 4, 3};
    // Moves kinds 2, 4 and 3 to tops 3330, 3555 and 3780, overriding the places set by
    // designJournalFilters (3555, 4005 and 3780), so it must run after that call.
    for (int slot = 0; slot < 3; ++slot) twips::setTop(chkTypeIncome[kindOrder[slot]], 3330 + slot * 225);
    chkTypeIncome[1]->hide();
    chkTypeIncome[5]->hide();
    // The employee checkbox and its box sit in one row at 4500 and 4470, the box 30 twips higher
    // because it is 300 high against the checkbox's 240.
    chkTypeEmp = make<QCheckBox>(page, QStringLiteral("chkTypeEmp"), 120, 4500, 1020, 240);
    txtEmp = make<QLineEdit>(page, QStringLiteral("txtEmp"), 1140, 4470, 1575, 300);

    // The income list starts at 2820, 45 twips after the filter border, with the grid 15 twips
    // inside its own border.
    shpIncomeListBorder = shape(page, QStringLiteral("shpIncomeListBorder"), 2820, 0, 4275, 4875);
    fxgIncome = resultGrid(page, QStringLiteral("fxgIncome"), 2835, 15, 4245, 4845);
}

void frmMain::designMenus() {
    QMenuBar* bar = menuBar();

    mnuFile = barMenu(bar, QStringLiteral("mnuFile"));
    mnuLogoff = item(mnuFile, QStringLiteral("mnuLogoff"));
    // Shift+F4 logs off and Ctrl+F4 minimises to the tray, kept apart from the function keys F5 to
    // F8 used below.
    mnuLogoff->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F4));
    mnuMinimizeToSysTray = item(mnuFile, QStringLiteral("mnuMinimizeToSysTray"));
    mnuMinimizeToSysTray->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    mnuQuit = item(mnuFile, QStringLiteral("mnuQuit"));
    mnuQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    mnuIni = barMenu(bar, QStringLiteral("mnuIni"));
    mnuIni->setTitle(QStringLiteral("Settings"));  // a design caption: the localisation leaves it
    mnuOptions = item(mnuIni, QStringLiteral("mnuOptions"));

    mnuMode = barMenu(bar, QStringLiteral("mnuMode"));
    // Only the first four of the six function items get a key, F5 to F8 in order; items 5 and 6
    // have none.
    const Qt::Key functionKeys[] = {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8};
    for (int i = 1; i <= 6; ++i) {
        QAction* a = item(mnuMode, indexed(QStringLiteral("mnuFunctions"), i));
        a->setCheckable(true);
        // Checkable with only item 1 checked, matching the only visible page at start.
        a->setChecked(i == 1);
        if (i <= 4) a->setShortcut(QKeySequence(functionKeys[i - 1]));
        mnuFunctions.add(i, a);
    }

    // One bar menu per page, indexed 1 to 6 like the pages and function items.
    for (int i = 1; i <= 6; ++i) mnuSubFunctions.add(i, barMenu(bar, indexed(QStringLiteral("mnuSubFunctions"), i)));

    // Page 1: the workstations menu and its pop-ups.
    console::designWorkstationMenus(*this, mnuSubFunctions[1], this);

    // Page 2: the card menu; items 7 and 8 are separators.
    QMenu* c = mnuSubFunctions[2];
    // Items 7 and 8 are separators. Twins are made for 0 to 6 and 9 only, skipping 7, 8, 10 and
    // 11, so mnuCrdDD has no entries for those indexes.
    mnuCrdDropDown = popup(this, QStringLiteral("mnuCrdDropDown"));
    for (int i = 0; i <= 11; ++i) {
        const QString name = indexed(QStringLiteral("mnuCrd"), i);
        mnuCrd.add(i, (i == 7 || i == 8) ? separator(c, name) : item(c, name));
        if (i == 7 || i == 8 || i >= 10) continue;
        QAction* twin = item(mnuCrdDropDown, indexed(QStringLiteral("mnuCrdDD"), i));
        // Twins 0 and 2 exist but stay hidden in the drop-down.
        twin->setVisible(i != 0 && i != 2);
        mnuCrdDD.add(i, twin);
    }
    mnuCrdStartSessionDropdown = popup(this, QStringLiteral("mnuCrdStartSessionDropdown"));
    mnuCrdStartSessionFirstCilent = item(mnuCrdStartSessionDropdown, QStringLiteral("mnuCrdStartSessionFirstCilent"));
    // Index 0 is a separator after the first-client item, so workstation items use indexes 1 to
    // 20, the range attachConsole passes to the console.
    mnuCrdStartSessionWorkstation.add(0, separator(mnuCrdStartSessionDropdown, QStringLiteral("mnuCrdStartSessionWorkstation_0")));
    for (int i = 1; i <= 20; ++i) {
        QAction* a = item(mnuCrdStartSessionDropdown, indexed(QStringLiteral("mnuCrdStartSessionWorkstation"), i));
        // All 20 start disabled, and only the first is visible.
        a->setVisible(i == 1);
        a->setEnabled(false);
        mnuCrdStartSessionWorkstation.add(i, a);
    }

    // Page 3: the member menu; item 8 is a separator.
    QMenu* m = mnuSubFunctions[3];
    mnuCliDropDown = popup(this, QStringLiteral("mnuCliDropDown"));
    // Item 8 is a separator; twins exist for 0 to 7 and 9, and twin 0 is hidden. Twin 6 is one of
    // the two start-session twins given to the console.
    for (int i = 0; i <= 10; ++i) {
        const QString name = indexed(QStringLiteral("mnuCli"), i);
        mnuCli.add(i, i == 8 ? separator(m, name) : item(m, name));
        if (i == 8 || i == 10) continue;
        QAction* twin = item(mnuCliDropDown, indexed(QStringLiteral("mnuCliDD"), i));
        twin->setVisible(i != 0);
        mnuCliDD.add(i, twin);
    }
    // The pop-up for drop-down button 8 beside the member modify button.
    mnuCliModifyDropDown = popup(this, QStringLiteral("mnuCliModifyDropDown"));
    mnuCliModifyModifyDD = item(mnuCliModifyDropDown, QStringLiteral("mnuCliModifyModifyDD"));
    mnuCliModifyDeleteDD = item(mnuCliModifyDropDown, QStringLiteral("mnuCliModifyDeleteDD"));

    // Pages 4 to 6.
    mnuServicesCollect = item(mnuSubFunctions[4], QStringLiteral("mnuServicesCollect"));
    mnuSessionApply = item(mnuSubFunctions[5], QStringLiteral("mnuSessionApply"));
    // An unnamed separator between apply and the print and export items.
    separator(mnuSubFunctions[5]);
    mnuSessionPrint = item(mnuSubFunctions[5], QStringLiteral("mnuSessionPrint"));
    mnuSessionExport = item(mnuSubFunctions[5], QStringLiteral("mnuSessionExport"));
    mnuSessionExport->setEnabled(false);
    mnuSessionPrint->setEnabled(false);
    mnuSessionURLDropDown = popup(this, QStringLiteral("mnuSessionURLDropDown"));
    mnuSessionURLCopy = item(mnuSessionURLDropDown, QStringLiteral("mnuSessionURLCopy"));
    mnuSessionURLOpen = item(mnuSessionURLDropDown, QStringLiteral("mnuSessionURLOpen"));
    separator(mnuSessionURLDropDown);
    mnuSessionCardNumCopy = item(mnuSessionURLDropDown, QStringLiteral("mnuSessionCardNumCopy"));
    mnuIncomeApply = item(mnuSubFunctions[6], QStringLiteral("mnuIncomeApply"));
    mnuIncomeExport = item(mnuSubFunctions[6], QStringLiteral("mnuIncomeExport"));
    mnuIncomePrint = item(mnuSubFunctions[6], QStringLiteral("mnuIncomePrint"));
    mnuIncomeExport->setEnabled(false);
    mnuIncomePrint->setEnabled(false);
    // Menus 2 to 6 start hidden in the bar, leaving only page 1's menu, in step with page 1 being
    // the only page shown.
    for (int i = 2; i <= 6; ++i) mnuSubFunctions[i]->menuAction()->setVisible(false);

    mnuTools = barMenu(bar, QStringLiteral("mnuTools"));
    mnuChangePasswdUser = item(mnuTools, QStringLiteral("mnuChangePasswdUser"));
    separator(mnuTools);
    mnuUserAdmin = item(mnuTools, QStringLiteral("mnuUserAdmin"));
    mnuChangePasswd = item(mnuTools, QStringLiteral("mnuChangePasswd"));
    mnuDBMaintenance = item(mnuTools, QStringLiteral("mnuDBMaintenance"));

    mnuHelp = barMenu(bar, QStringLiteral("mnuHelp"));
    mnuAbout = item(mnuHelp, QStringLiteral("mnuAbout"));

    // The tray pop-up is owned by the window but not added to the menu bar.
    mnuSysTray = popup(this, QStringLiteral("mnuSysTray"));
    mnuSysTrayShow = item(mnuSysTray, QStringLiteral("mnuSysTrayShow"));
    mnuSysTrayHide = item(mnuSysTray, QStringLiteral("mnuSysTrayHide"));

    // Menu keys act wherever the focus is in the window; keys a text box
    // uses for editing (Ctrl+X) stay with the text box.
    for (QAction* a : findChildren<QAction*>()) a->setShortcutContext(Qt::WindowShortcut);
}
