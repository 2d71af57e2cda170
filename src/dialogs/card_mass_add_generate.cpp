// The batch generation dialog's Generate: the confirmation, the batch with
// the dialog's controls off, the lists refreshed, the choices saved, the
// output opened.
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_ui.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/disk_full.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/up_down.h"
#include "dialogs/dialog_support.h"
#include "dialogs/frm_card_mass_add.h"
#include "platform/atomic_file.h"
#include "platform/no_space.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

using namespace dialogs;

namespace {
// Every choice is stored in the "Card Generation" section, under the registry name.
void saveUserSetting(const QString& name, const QString& value, qint32 type) {
    modINIFileFunctions::SetRegUserSettings(resources::registryName(), QStringLiteral("Card Generation"), name, value, type);
}
}  // namespace

// ------------------------------------------------------------ the batch

BatchChoices frmCardMassAdd::choices() const {
    BatchChoices c;
    c.pending = optCrdCreatePending->isChecked();
    c.recharge = optRecharge->isChecked();
    c.quantity = udCardQuantity->value();
    // An index of 0 (the first entry) or -1 (no entry) gives an empty card type.
    c.cardType = cmbCrdType->currentIndex() <= 0 ? QString() : cmbCrdType->currentText();
    c.comment = txtCrdComment->text();
    c.sheets = optCrdNumTemplate->isChecked();
    c.listFolder = txtCrdListPath->text();
    c.templatePath = txtCrdTemplatePath->text();
    c.tariff = selected_;
    return c;
}

// Called only after a batch completes, so a failed or cancelled run leaves the saved choices
// unchanged.
void frmCardMassAdd::saveChoices() {
    using modINIFileFunctions::REG_DWORD;
    using modINIFileFunctions::REG_SZ;
    // The flags are written as "1" or "0" with type REG_DWORD.
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    saveUserSetting(QStringLiteral("Card Pending"), flag(optCrdCreatePending->isChecked()), REG_DWORD);
    saveUserSetting(QStringLiteral("Card Recharged"), flag(optRecharge->isChecked()), REG_DWORD);
    // The tariff is remembered by its row in the list, not by its caption.
    saveUserSetting(QStringLiteral("Recharge Index"), QString::number(selected_.row), REG_SZ);
    saveUserSetting(QStringLiteral("Card Quantity"), txtCardQuantity->text(), REG_SZ);
    saveUserSetting(QStringLiteral("Output Template"), flag(optCrdNumTemplate->isChecked()), REG_DWORD);
    saveUserSetting(QStringLiteral("Card Template Path"), txtCrdTemplatePath->text(), REG_SZ);
    saveUserSetting(QStringLiteral("Card List Path"), txtCrdListPath->text(), REG_SZ);
    saveUserSetting(QStringLiteral("Card Comment"), txtCrdComment->text(), REG_SZ);
    saveUserSetting(QStringLiteral("Card Type"), cmbCrdType->currentIndex() <= 0 ? QString() : cmbCrdType->currentText(),
                    REG_SZ);
}

void frmCardMassAdd::cmdGenerate_Click() {
    const QString procedure = QStringLiteral("frmCardMassAdd.cmdGenerate_ClickError");
    QString fullDisk;  // the file a full disk kept from being written
    // This count is compared again at the end to tell whether a full disk was noted while the
    // batch ran.
    const quint64 fullBefore = platform::noSpaceCount();
    guardShow(procedure, [&] {
        // Called before choices() reads udCardQuantity.
        settleQuantity();
        const BatchChoices c = choices();
        const bool recharge = optRecharge->isChecked();
        const QString details =
            res(10950, res(c.pending ? 10944 : 10943), txtCardQuantity->text(),
                recharge ? batchCreditText(c.tariff) : QStringLiteral("-"),
                recharge ? moneyText(c.tariff.price, strMonetarySymbol) : QStringLiteral("-"));
        // Anything but OK leaves with nothing made and no control disabled.
        if (modMessageManager::funMsg(86, details) != modMessageManager::kOK) return;

        // The hourglass and the dialog's controls come back on every way out.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard is dismissed wherever the cursor is restored early, so restoreOverrideCursor
        // runs once per setOverrideCursor.
        auto pointer = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        body_->setEnabled(false);
        cmdGenerate->setEnabled(false);
        cmdCancel->setEnabled(false);
        // batchRunning_ stays true while events are processed between slices.
        batchRunning_ = true;
        const auto controls = qScopeGuard([this] {
            batchRunning_ = false;
            body_->setEnabled(true);
            cmdGenerate->setEnabled(true);
            cmdCancel->setEnabled(true);
        });

        // The start instant is taken once, so every card in the batch shares the same date and
        // expiry base.
        CardBatch batch(c, appclock::nowDay());
        // The guard runs on every exit, exceptions included, so made_ holds the stored numbers
        // even after a failure.
        const auto keepMade = qScopeGuard([&] { made_ = batch.numbers(); });
        try {
            if (!batch.begin()) {
                pointer.dismiss();
                // The cursor is restored before message 87 so the box is not shown under the
                // hourglass.
                QApplication::restoreOverrideCursor();
                modMessageManager::funMsg(87);
                return;
            }
            // processEvents runs between slices, and the disabled controls stop a second Generate
            // from starting.
            batch.run([] { QCoreApplication::processEvents(); });
        } catch (const platform::DiskFullError& e) {
            // Named as such once the dialog is back; the files list every stored card.
            modGlobalFunctions::funLogError(procedure, false, true);
            fullDisk = e.path;
            return;
        }

        // The list refreshed matches the table that the batch wrote to.
        if (!c.pending) {
            modFunctions::subFillCards(true);
        } else {
            // The cards are resized only when the lists exist and have that callback.
            if (catalogue::Controls* lists = catalogue::ui(); lists && lists->link.resizeCards) lists->link.resizeCards();
            modFunctions::subFillCardsPending();
        }
        saveChoices();
        pointer.dismiss();
        QApplication::restoreOverrideCursor();
        // OK on message 89 opens the output's openPath.
        if (modMessageManager::funMsg(89, txtCardQuantity->text()) == modMessageManager::kOK)
            modGlobalFunctions::funStartDoc(batch.openPath());
        // The dialog closes only on this success path, so after a failure it stays open.
        accept();
    });
    // One box for a full disk: the data folder's, when that disk was noted
    // full meanwhile (the log line of the failure, say), else the file's.
    if (fullDisk.isEmpty()) return;
    // If a full disk was noted during the batch and tellOperator reports it handled the message,
    // that box is the only one shown. Otherwise message 93 names the file.
    if (platform::noSpaceCount() != fullBefore && diskfull::tellOperator()) return;
    modMessageManager::funMsg(93, fullDisk);
}
