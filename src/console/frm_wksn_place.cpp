/*
 * Asks the operator, in a modal dialog, which switched-off known workstation entry a given
 * workstation should take. The list is filled once in the constructor from
 * knownworkstations::switchedOff(), and each line carries that entry's adapter address as item
 * data. choose() builds the dialog on the stack, runs it, and after acceptance reads that data
 * from the current line, so the caller gets either an address or nothing. The dialog itself writes
 * nothing.
 */
#include "console/frm_wksn_place.h"

#include "console/console_support.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/conversions.h"
#include "core/date_texts.h"
#include "core/helpers.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "operators/dialog_common.h"
#include "server/known_workstations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dialogcommon;

// The asking workstation's name and address are copied here, so subLocalizeInterface can rebuild
// the prompt without holding a reference to the workstation.
frmWksnPlace::frmWksnPlace(const clsWorkstation& workstation, QWidget* owner)
    : QDialog(owner), name_(workstation.WorkstationName), adapter_(workstation.ComputerMacAddress) {
    setObjectName(QStringLiteral("frmWksnPlace"));
    fixedFrame(this);
    lblPrompt = plainLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);
    lstEntries = new QListWidget(this);
    lstEntries->setObjectName(QStringLiteral("lstEntries"));
    lstEntries->setMinimumSize(560, 200);
    cmdOK = button(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = button(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addWidget(lstEntries);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    // The longest unseen first, and proposed.
    for (const auto& entry : knownworkstations::switchedOff()) {
        // Each line's text is resource 11176 filled with the entry's name, its address and the
        // date it last connected, converted from a day number.
        auto* line = new QListWidgetItem(
            modFunctions::funLoadResString(11176, entry->WorkstationName, entry->MacAddress,
                                           datetexts::generalDate(fromDayNumber(entry->DateLastConnection))),
            lstEntries);
        line->setData(Qt::UserRole, entry->MacAddress);
    }
    // Row 0 starts chosen, so OK works at once. With an empty list there is no current item, OK
    // stays disabled, and the only way out is Cancel.
    if (lstEntries->count() > 0) lstEntries->setCurrentRow(0);
    cmdOK->setEnabled(lstEntries->count() > 0);

    connect(cmdOK, &QPushButton::clicked, this, [this] {
        if (lstEntries->currentItem()) accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click, as the keyboard's Return, chooses the line.
    connect(lstEntries, &QListWidget::itemActivated, this, [this] { cmdOK->click(); });
    modGlobalFunctions::subResetFonts(this);
    subLocalizeInterface();
    lstEntries->setFocus();
}

std::optional<QString> frmWksnPlace::choose(QWidget* owner, const clsWorkstation& workstation) {
    frmWksnPlace window(workstation, owner);
    // Cancelling, closing the window, or having no current line all give nullopt.
    if (window.exec() != QDialog::Accepted || !window.lstEntries->currentItem()) return std::nullopt;
    return window.lstEntries->currentItem()->data(Qt::UserRole).toString();
}

void frmWksnPlace::subLocalizeInterface() {
    guardShow(QStringLiteral("frmWksnPlace.subLocalizeInterfaceError"), [&] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(console::res(11172));
        lblPrompt->setText(modFunctions::funLoadResString(11175, name_, adapter_));
        cmdOK->setText(console::res(11172));
        cmdCancel->setText(console::res(10123));
        modGlobalFunctions::subNameControls(this);
    });
}
