/*
 * Builds and runs the dialog of unsettled post-paid sessions. The constructor lays out the list
 * and three buttons, sets the captions, then calls fill. fill reads at most kMostListed sessions
 * from sessionpayment::unpaid and stores each session's number and its cancellable flag in the
 * item data of column 0. chosenChanged enables the buttons from the current line. Both action
 * buttons go through settle, which hands the stored number to sessionpayment::settleSession and
 * then reads the list again, keeping the chosen row's position.
 */
#include "console/frm_unpaid_sessions.h"

#include "console/console_support.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/date_texts.h"
#include "core/messages.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "operators/dialog_common.h"
#include "server/session_payment.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace dialogcommon;

namespace {
// At most this many sessions are listed (the latest).
constexpr int kMostListed = 1000;
// Item data role for the cancellable flag, one past Qt::UserRole, which holds the session number
// on the same column 0.
constexpr int kCancellable = Qt::UserRole + 1;
}  // namespace

frmUnpaidSessions::frmUnpaidSessions(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmUnpaidSessions"));
    fixedFrame(this);
    lblSessions = plainLabel(this);
    lblSessions->setObjectName(QStringLiteral("lblSessions"));
    lstSessions = new QTreeWidget(this);
    lstSessions->setObjectName(QStringLiteral("lstSessions"));
    lstSessions->setRootIsDecorated(false);
    lstSessions->setUniformRowHeights(true);
    lstSessions->setColumnCount(5);
    lstSessions->setMinimumSize(560, 240);
    // The columns keep the widths that resizeColumnToContents gives them in fill, instead of the
    // last one stretching to the frame.
    lstSessions->header()->setStretchLastSection(false);
    lblNone = plainLabel(this);
    lblNone->setObjectName(QStringLiteral("lblNone"));
    cmdPay = button(this);
    cmdPay->setObjectName(QStringLiteral("cmdPay"));
    cmdPay->setDefault(true);
    cmdCancelCharge = button(this);
    cmdCancelCharge->setObjectName(QStringLiteral("cmdCancelCharge"));
    cmdClose = button(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSessions);
    layout->addWidget(lstSessions);
    layout->addWidget(lblNone);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdPay);
    buttons->addWidget(cmdCancelCharge);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);

    connect(cmdPay, &QPushButton::clicked, this, &frmUnpaidSessions::cmdPay_Click);
    connect(cmdCancelCharge, &QPushButton::clicked, this, &frmUnpaidSessions::cmdCancelCharge_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstSessions, &QTreeWidget::currentItemChanged, this, [this] { chosenChanged(); });
    modGlobalFunctions::subResetFonts(this);
    subLocalizeInterface();
    // fill runs after subLocalizeInterface, so the header labels are in place before the columns
    // are sized to their contents.
    fill();
    lstSessions->setFocus();
}

// Modal: exec blocks until Close rejects or the window is closed, and the dialog, living on the
// stack, is destroyed on return.
void frmUnpaidSessions::showOver(QWidget* owner) {
    frmUnpaidSessions window(owner);
    window.exec();
}

void frmUnpaidSessions::subLocalizeInterface() {
    guardShow(QStringLiteral("frmUnpaidSessions.subLocalizeInterfaceError"), [&] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        using console::res;
        setWindowTitle(res(11174));
        lblSessions->setText(res(11174));
        lblNone->setText(res(11185));
        lstSessions->setHeaderLabels({res(10589), res(11179), res(11180), res(11181), res(11182)});
        cmdPay->setText(res(10160));
        cmdCancelCharge->setText(res(11183));
        cmdClose->setText(res(11184));
        modGlobalFunctions::subNameControls(this);
    });
}

// Clearing drops the current item, so the row is chosen again by its index once the list is read.
// With 3 lines and row 5, std::clamp picks index 2; with row -1 it picks 0.
void frmUnpaidSessions::fill(int row) {
    lstSessions->clear();
    for (const sessionpayment::Unpaid& u : sessionpayment::unpaid(kMostListed)) {
        auto* line = new QTreeWidgetItem(lstSessions);
        line->setText(0, u.workstation);
        line->setText(1, u.computer);
        // A start of 0 or less is left empty rather than converted as a day number.
        line->setText(2, u.start > 0 ? datetexts::generalDate(fromDayNumber(u.start)) : QString());
        line->setText(3, modGlobalFunctions::funFormatTime(u.used));
        line->setText(4, modGlobalFunctions::funFormatAmount(static_cast<float>(u.amount), strMonetaryFormat,
                                                             conConstRecord, strMonetarySymbol));
        line->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        line->setData(0, Qt::UserRole, u.session);
        line->setData(0, kCancellable, u.cancellable);
    }
    for (int c = 0; c < lstSessions->columnCount(); ++c) lstSessions->resizeColumnToContents(c);
    const int count = lstSessions->topLevelItemCount();
    lblNone->setVisible(count == 0);
    // With no lines, no item becomes current, and chosenChanged below then disables both action
    // buttons.
    if (count > 0) lstSessions->setCurrentItem(lstSessions->topLevelItem(std::clamp(row, 0, count - 1)));
    // Called here as well, so the buttons follow the new list even when it is empty and no current
    // item is ever set.
    chosenChanged();
}

void frmUnpaidSessions::chosenChanged() {
    const QTreeWidgetItem* line = lstSessions->currentItem();
    cmdPay->setEnabled(line != nullptr);
    // Cancelling the charge is offered only for lines whose cancellable flag fill stored as true.
    cmdCancelCharge->setEnabled(line && line->data(0, kCancellable).toBool());
}

void frmUnpaidSessions::cmdPay_Click() { settle(true, QStringLiteral("frmUnpaidSessions.cmdPay_ClickError")); }

void frmUnpaidSessions::cmdCancelCharge_Click() {
    settle(false, QStringLiteral("frmUnpaidSessions.cmdCancelCharge_ClickError"));
}

// paid true takes the payment and false cancels the charge; procedure is the name guardShow
// reports a failure under.
void frmUnpaidSessions::settle(bool paid, const QString& procedure) {
    guardShow(procedure, [&] {
        QTreeWidgetItem* line = lstSessions->currentItem();
        if (!line) return;
        // The position is taken before fill clears the list. If the settled line drops out, the
        // line that followed it takes that position and becomes current.
        const int row = lstSessions->indexOfTopLevelItem(line);
        // Settled, or running again, meanwhile (the list is what it was when
        // last read): said, and the list read again.
        if (!sessionpayment::settleSession(line->data(0, Qt::UserRole).toInt(), paid))
            modMessageManager::funMsg(0, console::res(11186));
        // The list is read again whether settling succeeded or not, so it always shows the current
        // sessions.
        fill(row);
        lstSessions->setFocus();
    });
}
