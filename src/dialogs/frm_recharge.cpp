/*
 * Builds and runs the recharge dialog. design() creates the caption labels, the tariff grid, the
 * quantity box with its spinner and the two buttons, and connects their signals. The constructor
 * then runs Form_Load, which installs the unload hook and starts the half-second refresh timer.
 * The first show runs Form_Activate, which takes the selected card and client, labels the window,
 * shows the account's figures, fills the grid with tariffs for the recharge type and sums the
 * account's past payments. Choosing a grid row copies that tariff into chosen_ and enables the
 * quantity, whose box and spinner keep each other in step while the price and preview follow.
 */
#include "dialogs/frm_recharge.h"

#include "console/console_pictures.h"
#include "core/app_error.h"
#include "core/conversions.h"
#include "core/event_pump.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/timer_guard.h"
#include "core/up_down.h"
#include "database/journal.h"
#include "database/queries.h"
#include "dialogs/bonus_rule.h"
#include "dialogs/dialog_support.h"
#include "journals/flex_grid.h"
#include "operators/dialog_common.h"
#include "server/recharge_selection.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace dialogs;

namespace {
// Widths for the grid's four columns, in the units setUpTariffGrid takes; column 3 is the one
// whose text becomes the tariff caption in the row change handler.
const int kGridWidths[4] = {900, 900, 1250, 40000};

// A plain label with a 160-pixel minimum width, used for every value shown beside a caption, so
// those layout columns keep their width as the values change.
QLabel* valueLabel(QWidget* parent) {
    QLabel* l = dialogcommon::plainLabel(parent);
    l->setMinimumWidth(160);
    return l;
}
}  // namespace

// design() must run first, because Form_Load sets up the grid it creates and starts the timer that
// writes into its labels.
frmRecharge::frmRecharge(QWidget* owner) : QDialog(owner) {
    dialogcommon::fixedFrame(this);
    design();
    Form_Load();
}

// Form_Unload may already have run from done(); its unloaded_ flag makes this second call do
// nothing.
frmRecharge::~frmRecharge() { Form_Unload(); }

void frmRecharge::design() {
    // Thirteen caption labels, indexed 0 to 12 in lbl. Their texts come from subLocalizeInterface,
    // and lbl[7] is created but hidden further down.
    for (int i = 0; i <= 12; ++i) {
        QLabel* l = dialogcommon::plainLabel(this);
        l->setObjectName(QStringLiteral("lbl_%1").arg(i));
        lbl.add(i, l);
    }
    lblCrdID = dialogcommon::plainLabel(this);
    QFont heading = lblCrdID->font();
    heading.setBold(true);
    lblCrdID->setFont(heading);
    lblCrdCredit = valueLabel(this);
    lblCrdDteCreation = valueLabel(this);
    lblCrdDteExpiry = valueLabel(this);
    lblRechargeCaption = valueLabel(this);
    lblRechargePrice = valueLabel(this);
    lblRechargeValidity = valueLabel(this);
    lblRechargeCredit = valueLabel(this);
    lblRechargeCreditNew = valueLabel(this);
    lblCrdDteExpiryNew = valueLabel(this);

    shp3 = new QFrame(this);
    shp3->setFrameShape(QFrame::Box);
    fxgRecharges = new FlexGrid(shp3);
    fxgRecharges->setObjectName(QStringLiteral("fxgRecharges"));
    fxgRecharges->setMinimumSize(420, 220);

    // The box starts at 1 and disabled; fxgRecharges_RowColChange enables it and the spinner once
    // a tariff row is chosen.
    txtQuantity = new QLineEdit(QStringLiteral("1"), this);
    txtQuantity->setObjectName(QStringLiteral("txtQuantity"));
    txtQuantity->setMaximumWidth(60);
    txtQuantity->setEnabled(false);
    dialogcommon::selectAllOnFocus(txtQuantity);
    udQuantity = new UpDown(this);
    // These limits of 1 and 99 are what txtQuantity_Change and settleQuantity test a typed number
    // against.
    udQuantity->setRange(1, 99);
    udQuantity->setSingleStep(1);
    udQuantity->setValue(1);
    udQuantity->setEnabled(false);

    cmdCrdRecharge = dialogcommon::button(this);
    cmdCrdRecharge->setObjectName(QStringLiteral("cmdCrdRecharge"));
    cmdCrdRecharge->setDefault(true);
    cmdCancel = dialogcommon::button(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* account = new QGridLayout;
    account->addWidget(lblCrdID, 0, 0, 1, 4);
    account->addWidget(lbl[0], 1, 0);
    account->addWidget(lblCrdCredit, 1, 1);
    account->addWidget(lbl[9], 1, 2);
    account->addWidget(lblCrdDteCreation, 1, 3);
    account->addWidget(lbl[6], 2, 2);
    account->addWidget(lblCrdDteExpiry, 2, 3);

    auto* frame = new QVBoxLayout(shp3);
    frame->setContentsMargins(1, 1, 1, 1);
    frame->setSpacing(0);
    frame->addWidget(lbl[11]);
    frame->addWidget(fxgRecharges);

    auto* quantity = new QHBoxLayout;
    quantity->setSpacing(0);
    quantity->addWidget(txtQuantity);
    quantity->addWidget(udQuantity);
    quantity->addStretch();

    auto* choice = new QGridLayout;
    choice->addWidget(lbl[3], 0, 0, 1, 4);
    choice->addWidget(lbl[8], 1, 0);
    choice->addWidget(lblRechargeCaption, 1, 1, 1, 3);
    choice->addWidget(lbl[5], 2, 0);
    choice->addWidget(lblRechargeCredit, 2, 1);
    choice->addWidget(lbl[1], 2, 2);
    choice->addWidget(lblRechargeValidity, 2, 3);
    choice->addWidget(lbl[12], 3, 0);
    choice->addLayout(quantity, 3, 1);
    choice->addWidget(lbl[2], 3, 2);
    choice->addWidget(lblRechargePrice, 3, 3);
    choice->addWidget(lbl[4], 4, 0);
    choice->addWidget(lblRechargeCreditNew, 4, 1);
    choice->addWidget(lbl[10], 4, 2);
    choice->addWidget(lblCrdDteExpiryNew, 4, 3);
    lbl[7]->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCrdRecharge);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(account);
    layout->addWidget(shp3, 1);
    layout->addLayout(choice);
    layout->addLayout(buttons);
    resize(620, 560);

    // The filter sends Up and Down in the box to the spinner, drops keys dropsQuantityKey rejects
    // and settles the box when it loses focus.
    txtQuantity->installEventFilter(this);
    connect(cmdCrdRecharge, &QPushButton::clicked, this, &frmRecharge::cmdCrdRecharge_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmRecharge::cmdCancel_Click);
    connect(fxgRecharges, &FlexGrid::rowColChange, this, &frmRecharge::fxgRecharges_RowColChange);
    connect(fxgRecharges, &FlexGrid::clickedCell, this, &frmRecharge::fxgRecharges_Click);
    // Entered by Tab on a current row with none chosen, as a click on that row.
    connect(fxgRecharges, &FlexGrid::enteredByKeyboard, this, &frmRecharge::fxgRecharges_Click);
    // A double click on a header section re-sorts the tariffs by that column.
    connect(fxgRecharges->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &frmRecharge::fxgRecharges_DblClick);
    // Box and spinner feed each other: a typed number within range moves the spinner, and a
    // spinner move rewrites the box, which runs txtQuantity_Change again with that number.
    connect(txtQuantity, &QLineEdit::textChanged, this, &frmRecharge::txtQuantity_Change);
    connect(udQuantity, &UpDown::valueChanged, this, &frmRecharge::udQuantity_Change);
    // After an arrow click, focus goes back to the box with its text selected, so the next typed
    // digits replace the quantity; this only happens when funSetFocus reports success.
    const auto toBox = [this] {
        if (modGlobalFunctions::funSetFocus(txtQuantity)) txtQuantity->selectAll();
    };
    connect(udQuantity, &UpDown::upClicked, this, toBox);
    connect(udQuantity, &UpDown::downClicked, this, toBox);
    // Every 500 ms the shown credit is re-read from the held card or account, so changes made
    // while the dialog is open appear.
    tmrUpdateCard.setInterval(500);
    connect(&tmrUpdateCard, &QTimer::timeout, this, &frmRecharge::tmrUpdateCard_Timer);
}

// ------------------------------------------------------------ life

void frmRecharge::Form_Load() {
    // Set for as long as the dialog is loaded; Form_Unload and the hook below clear it.
    blnRechargeOpen = true;
    // The hook holds a QPointer, so if it fires after the dialog is destroyed it only clears the
    // open flag instead of touching freed memory.
    QPointer<frmRecharge> self(this);
    dialoghooks::unloadRecharge = [self] {
        if (self) self->cmdCancel_Click();
        else blnRechargeOpen = false;
    };
    // Fonts are reset before the grid is configured, and the timer starts only after both steps.
    guardShow(QStringLiteral("frmRecharge.Form_LoadError"), [this] {
        modGlobalFunctions::subResetFonts(this);
        setUpTariffGrid(fxgRecharges, kGridWidths);
        tmrUpdateCard.start();
    });
}

void frmRecharge::Form_Unload() {
    // Runs at most once, whether reached from done() or from the destructor.
    if (unloaded_) return;
    unloaded_ = true;
    tmrUpdateCard.stop();
    blnRechargeOpen = false;
    // Clearing the published account means no session end matches this dialog any more, and the
    // replacement hook only clears the flag because there is no dialog left to close.
    dialoghooks::rechargeAccount = {};
    dialoghooks::unloadRecharge = [] { blnRechargeOpen = false; };
}

// Unloading here stops the timer and resets the hooks however the dialog ends, including reject()
// from cmdCancel_Click and the unload hook.
void frmRecharge::done(int result) {
    Form_Unload();
    QDialog::done(result);
}

// Dereferences objSelectedCard and objSelectedClient, so both must be set before the call. The
// account is published at once, before the dialog is shown.
void frmRecharge::subSetRechargeType(qint32 type) {
    guardRaise(QStringLiteral("frmRecharge.subSetRechargeTypeError"), [&] {
        rechargeType_ = type;
        showsAccount(*objSelectedCard, *objSelectedClient);
    });
}

// Tells the session engine which account this dialog shows, so that only
// the end of that account's session closes it.
void frmRecharge::showsAccount(const clsCard& card, const clsClient& account) {
    // Cards are matched by ID and the other types by login. Card 42 as type 1 gives {1, 42,
    // empty}; login "ann" as type 2 gives {2, 0, "ann"}.
    dialoghooks::rechargeAccount = {rechargeType_, rechargeType_ == 1 ? card.ID : 0,
                                    rechargeType_ == 1 ? QString() : account.login};
}

void frmRecharge::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // activationScheduled_ lets the activation be scheduled only once. activated_ turns true only
    // after Form_Activate has finished.
    activateOnceShown(this, activationScheduled_, [this] {
        Form_Activate();
        activated_ = true;
    });
}

void frmRecharge::Form_Activate() {
    guardShow(QStringLiteral("frmRecharge.Form_ActivateError"), [this] {
        // The dialog keeps its own shared pointers to the selected card and client; until they are
        // set, the timer handler returns without doing anything.
        card_ = objSelectedCard;
        account_ = objSelectedClient;
        showsAccount(*card_, *account_);
        subLocalizeInterface();
        // A type outside 1 to 3 falls back to picture 1.
        const int picture = rechargeType_ >= 1 && rechargeType_ <= 3 ? rechargeType_ : 1;
        cmdCrdRecharge->setIcon(QIcon(consolepictures::recharge(picture)));
        cmdCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
        showAccount();
        // Order 1 is the default sort, and it bolds the caption column (index 3) in
        // subFillRecharges.
        sortOrder_ = 1;
        subFillRecharges();
        computePaidTotal();
        // Zero means no tariff is chosen; showPrice, the timer and fxgRecharges_Click all test for
        // it.
        selectedRow_ = 0;
    });
}

// Expiry applies to cards always, to member accounts only when intCliEnableExpiry is 1, and never
// to type 3.
bool frmRecharge::expiryShown() const { return rechargeType_ == 1 || (rechargeType_ == 2 && intCliEnableExpiry == 1); }

// Type 1 reads the card and any other type reads the account; currentExpiry follows the same rule.
double frmRecharge::currentCredit() const { return rechargeType_ == 1 ? card_->TimeCredit : account_->TimeCredit; }
double frmRecharge::currentExpiry() const { return rechargeType_ == 1 ? card_->DateExpiry : account_->DateExpiry; }

// The heading, tooltip and expiry text depend on the type. For type 3 with an empty login, the
// recharge button also takes the res(10980) text.
void frmRecharge::showAccount() {
    const bool card = rechargeType_ == 1;
    if (card) {
        lblCrdID->setText(res(10147) + QString::number(card_->ID));
        cmdCrdRecharge->setToolTip(res(10472));
    } else if (rechargeType_ == 2) {
        lblCrdID->setText(res(10800) + account_->login);
        cmdCrdRecharge->setToolTip(res(10987));
    } else {
        lblCrdID->setText(shown(res(10983)));
        cmdCrdRecharge->setToolTip(res(10988));
        if (account_->login.isEmpty()) cmdCrdRecharge->setText(res(10980));
    }
    lblCrdCredit->setText(shown(modGlobalFunctions::funFormatTime(currentCredit(), 3)));
    lblCrdDteCreation->setText(shown(dateText(card ? card_->DateCreation : account_->DateCreation)));
    // Cards and expiring member accounts show the expiry date; other member accounts show
    // res(10865) as it is, and type 3 shows it through shown().
    if (card) lblCrdDteExpiry->setText(shown(dateText(card_->DateExpiry)));
    else if (rechargeType_ == 2 && intCliEnableExpiry == 1) lblCrdDteExpiry->setText(shown(dateText(account_->DateExpiry)));
    else if (rechargeType_ == 2) lblCrdDteExpiry->setText(res(10865));
    else lblCrdDteExpiry->setText(shown(res(10865)));
    // For non-card types, the expiry captions and values are enabled only when expiry applies. For
    // cards their enabled state is left untouched.
    if (!card) {
        const bool on = rechargeType_ == 2 && intCliEnableExpiry == 1;
        for (QWidget* w : {static_cast<QWidget*>(lbl[1]), static_cast<QWidget*>(lbl[6]), static_cast<QWidget*>(lbl[10]),
                           static_cast<QWidget*>(lblCrdDteExpiry), static_cast<QWidget*>(lblRechargeValidity),
                           static_cast<QWidget*>(lblCrdDteExpiryNew)})
            w->setEnabled(on);
    }
}

// The payments of the account since the day it was made, in double
// precision: a long history in single precision loses cents, and with them
// the multiples of the bonus threshold.
void frmRecharge::computePaidTotal() {
    // Reset first, so the total stays 0 when the database is closed, the type is unknown or there
    // is nothing to query.
    paidTotal_ = 0;
    if (!blnDBOpen) return;
    QString types, cardId, login;
    double created = 0;
    // The income type code depends on the account kind: "2" for cards (by ID), "4" for member
    // accounts and "5" for type 3 (both by login), counted from the account's creation date.
    switch (rechargeType_) {
    case 1:
        types = QStringLiteral("2");
        cardId = QString::number(card_->ID);
        created = card_->DateCreation;
        break;
    case 2:
    case 3:
        types = rechargeType_ == 2 ? QStringLiteral("4") : QStringLiteral("5");
        login = account_->login;
        created = account_->DateCreation;
        break;
    default: return;
    }
    // A card ID always gives text, so this only stops an account whose login is empty.
    if (cardId.isEmpty() && login.isEmpty()) return;
    modFunctionsDB::subQueryIncome(created, 0, types, cardId, QString(), login);
    const sqlite::QueryResult rows = rsQueryIncome;  // events may run another query meanwhile
    const int income = rows.column(QStringLiteral("income"));
    // The pump lets events run between rows, so the window stays live during a long history; the
    // unload hook may close the dialog meanwhile, and the loop still finishes on its copied rows.
    EventPump pump;
    double total = 0;
    for (int r = 0; r < rows.count(); ++r) {
        // Rounding after every addition keeps the error of one row from carrying into the next.
        total = roundMoney(total + rows.value(r, income).toDouble());
        pump.step();
    }
    paidTotal_ = total;
}

// The three flags select card, member or type 3 tariffs. A card or account with unlimited play
// passes true as the last filter and otherwise passes none, while type 3 always passes false.
void frmRecharge::subFillRecharges() {
    guardRaise(QStringLiteral("frmRecharge.subFillRechargesError"), [this] {
        QVector<Tariff> tariffs;
        if (blnDBOpen && rechargeType_ >= 1 && rechargeType_ <= 3) {
            const qint16 order = static_cast<qint16>(sortOrder_);
            if (rechargeType_ == 1)
                modFunctionsDB::subQueryRecharges(true, false, false, false, order,
                                                  card_->UnlimitedPlay ? std::optional<bool>(true) : std::nullopt);
            else if (rechargeType_ == 2)
                modFunctionsDB::subQueryRecharges(false, true, false, false, order,
                                                  account_->UnlimitedPlay ? std::optional<bool>(true) : std::nullopt);
            else
                modFunctionsDB::subQueryRecharges(false, false, true, false, order, false);
            tariffs = tariffsOf(rsQueryRecharges);
        }
        // An empty list still goes to fillTariffGrid so the grid is emptied; the header styling
        // and rows_ are left as they were.
        if (tariffs.isEmpty()) {
            fillTariffGrid(fxgRecharges, tariffs);
            return;
        }
        // Sort orders 2, 3 and 4 bold columns 0, 1 and 2, and order 1 bolds column 3, matching the
        // column-to-order map in fxgRecharges_DblClick.
        const int bold = sortOrder_ == 2 ? 0 : sortOrder_ == 3 ? 1 : sortOrder_ == 4 ? 2 : 3;
        for (int c = 0; c < 4; ++c) fxgRecharges->setHeaderBold(c, c == bold);
        fillTariffGrid(fxgRecharges, tariffs);
        // rows_ stays aligned with the grid: grid row 3 reads rows_[2].
        rows_ = tariffs;
    });
}

void frmRecharge::subLocalizeInterface() {
    guardShow(QStringLiteral("frmRecharge.subLocalizeInterfaceError"), [this] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        // The window title's second half names the kind of account: card, member or type 3.
        const qint32 kind = rechargeType_ == 1 ? 10131 : rechargeType_ == 2 ? 10819 : 10983;
        setWindowTitle(res(10000) + QStringLiteral(" - ") + res(kind));
        // Captions 0, 5 and 7 share one text, so the account's time and the chosen recharge's time
        // read alike.
        for (int i : {0, 5, 7}) lbl[i]->setText(res(10133));
        lbl[9]->setText(res(10134));
        lbl[6]->setText(res(10135));
        lbl[10]->setText(res(10135));
        lbl[3]->setText(res(10136));
        lbl[4]->setText(res(10137));
        lbl[1]->setText(res(10138));
        lbl[8]->setText(res(10139));
        lbl[2]->setText(res(10140));
        lbl[11]->setText(res(10132));
        lbl[12]->setText(res(10861));
        // The chosen recharge's time and expiry are captioned as the
        // account's are: a screen reader says they are the choice's.
        for (int i : {5, 10})
            lbl[i]->setAccessibleName(modGlobalFunctions::funNameInGroup(modGlobalFunctions::funReaderName(lbl[i]->text()),
                                                                         modGlobalFunctions::funReaderName(lbl[3]->text())));
        txtQuantity->setToolTip(res(10862));
        udQuantity->setToolTip(res(10862));
        cmdCrdRecharge->setText(res(10141));
        cmdCancel->setText(res(10123));
        cmdCancel->setToolTip(res(10473));
        setTariffHeaders(fxgRecharges);
        fxgRecharges->setToolTip(res(10471) + res(10141));
        // Runs after all texts are set, so the names it gives see the final captions.
        modGlobalFunctions::subNameControls(this);
    });
}

// reject() ends in done(), which unloads the dialog.
void frmRecharge::cmdCancel_Click() {
    guardShow(QStringLiteral("frmRecharge.cmdCancel_ClickError"), [this] { reject(); });
}

// ------------------------------------------------------------ the grid

void frmRecharge::fxgRecharges_DblClick(int column) {
    guardShow(QStringLiteral("frmRecharge.fxgRecharges_DblClickError"), [&] {
        // Removes the highlight from the old row before the rows are reordered under it.
        fxgRecharges->moveHighlight(selectedRow_, 0);
        switch (column) {
        case 0: sortOrder_ = 2; break;
        case 1: sortOrder_ = 3; break;
        case 2: sortOrder_ = 4; break;
        case 3: sortOrder_ = 1; break;
        default: break;
        }
        subFillRecharges();
        // The flag keeps the row change handler from treating this move to the header as a choice.
        inRowChange_ = true;
        fxgRecharges->setRow(0);
        inRowChange_ = false;
        selectedRow_ = 0;
        for (QLabel* l : {lblRechargeCaption, lblRechargeCredit, lblRechargePrice, lblRechargeValidity, lblRechargeCreditNew})
            l->clear();
    });
}

// Copies the tariff on the current grid row into chosen_ and moves the highlight to it. Row 3
// takes rows_[2], and the header row or any row past rows_ is ignored.
void frmRecharge::fxgRecharges_RowColChange() {
    if (inRowChange_) return;
    guardShow(QStringLiteral("frmRecharge.fxgRecharges_RowColChangeError"), [this] {
        FlexGrid* g = fxgRecharges;
        const int r = g->row();
        if (r < 1 || r > rows_.size()) return;
        inRowChange_ = true;
        // The scope guard clears the flag on every exit, so grid calls below such as setCol cannot
        // re-enter this handler.
        const auto done = qScopeGuard([this] { inRowChange_ = false; });
        // If the grid has shrunk, the old selection is clamped to its last row before the
        // highlight is moved from it.
        if (selectedRow_ > g->rows() - 1) selectedRow_ = g->rows() - 1;
        g->setCol(0);
        g->moveHighlight(selectedRow_, r);
        selectedRow_ = r;
        // Column 2 holds the validity. When expiry does not apply to this account, res(10865) is
        // shown instead.
        lblRechargeValidity->setText(expiryShown() ? shown(g->textMatrix(r, 2)) : res(10865));
        lblRechargeCaption->setText(shown(g->textMatrix(r, 3)));
        const Tariff& row = rows_.at(r - 1);
        chosen_.time = row.time;
        chosen_.price = row.price;
        // The grid's validity is a double and is rounded to the nearest whole number, so 30.0
        // gives 30.
        chosen_.validity = static_cast<qint32>(std::nearbyint(row.validity));
        chosen_.validityType = row.validityType;
        chosen_.caption = g->textMatrix(r, 3);
        chosen_.unlimited = row.unlimited;
        // The price is shown first, then subUpdateUI fills the preview from chosen_.
        showPrice();
        txtQuantity->setEnabled(true);
        udQuantity->setEnabled(true);
        subUpdateUI();
    });
}

// A click on a row that is already current raises no row change, so while nothing is chosen the
// click makes the choice itself.
void frmRecharge::fxgRecharges_Click() {
    guardShow(QStringLiteral("frmRecharge.fxgRecharges_ClickError"), [this] {
        if (selectedRow_ == 0) fxgRecharges_RowColChange();
    });
}

// ------------------------------------------------------------ quantity

void frmRecharge::showPrice() {
    // No price is shown until a row is chosen.
    if (selectedRow_ <= 0) return;
    qint16 q = 0;
    // Text that quantity16Of cannot read, such as an empty box, clears the price instead of
    // showing a stale one.
    if (!quantity16Of(txtQuantity->text(), q)) {
        lblRechargePrice->clear();
        return;
    }
    // The price is multiplied in double precision: quantity 3 at a price of 2.5 shows 7.5 through
    // moneyText.
    lblRechargePrice->setText(shown(moneyText(double(q) * double(chosen_.price))));
}

void frmRecharge::txtQuantity_Change() {
    qint32 q = 0;
    // A number outside 1 to 99 leaves the spinner as it is; the box keeps that text until it loses
    // focus or the sale settles it.
    if (quantityOf(txtQuantity->text(), q) && q >= udQuantity->minimum() && q <= udQuantity->maximum())
        udQuantity->setValue(q);
    // Price and preview are refreshed for any text, even when the spinner was not moved.
    guardLog(QStringLiteral("frmRecharge.txtQuantity_ChangeError"), [this] {
        showPrice();
        subUpdateUI();
    });
}

void frmRecharge::udQuantity_Change() { txtQuantity->setText(QString::number(udQuantity->value())); }

// Text "120" lies outside 1 to 99, so the box is set back to the spinner's value and the call
// returns true. Text "abc" with noNumberToo false returns false and leaves the box alone.
bool frmRecharge::settleQuantity(bool noNumberToo) {
    qint32 q = 0;
    const bool number = quantityOf(txtQuantity->text(), q);
    if (number && q >= udQuantity->minimum() && q <= udQuantity->maximum()) {
        udQuantity->setValue(q);
        return false;
    }
    if (!number && !noNumberToo) return false;
    txtQuantity->setText(QString::number(udQuantity->value()));
    return true;
}

void frmRecharge::txtQuantity_LostFocus() { settleQuantity(false); }

// Up and Down step the spinner and are consumed; releasing them selects the box text. FocusOut
// settles the box but is still passed on to the base filter.
bool frmRecharge::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtQuantity) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Up) {
                udQuantity->stepUp();
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                udQuantity->stepDown();
                return true;
            }
            if (dropsQuantityKey(key)) return true;
            break;
        }
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) txtQuantity->selectAll();
            break;
        }
        case QEvent::FocusOut: txtQuantity_LostFocus(); break;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Before activation the pointers are empty and nothing happens. After it, the credit is refreshed
// every tick, and the preview too once a tariff is chosen.
void frmRecharge::tmrUpdateCard_Timer() {
    shell::guardTimer(tmrUpdateCard, QStringLiteral("frmRecharge.tmrUpdateCard_TimerError"), [this] {
        if (!card_ || !account_) return;
        lblCrdCredit->setText(shown(modGlobalFunctions::funFormatTime(currentCredit(), 3)));
        if (selectedRow_ > 0) subUpdateUI();
    });
}
