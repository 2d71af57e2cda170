// The General page: the network adapter, the connection mode and the two
// port boxes, the database file, password and backups; and the service modes
// with their default usage and the two time ratios.
#include "core/app_error.h"
#include "core/helpers.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/up_down.h"
#include "options/frm_options.h"
#include "options/options_hooks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {
// Runs body and drops any exception it throws, with no message or log, unlike guardShow. This way
// a failing step does not stop the steps after it.
template <class F>
void ignoringFailures(F&& body) {
    try {
        body();
    } catch (...) {
    }
}
}  // namespace

void frmOptions::cmbBindInterface_Click() {
    markChanged();
    const int adapter = cmbBindInterface->currentData().toInt();
    // With no selection, currentData() is invalid and toInt() gives 0, which would pick adapter 0,
    // so the index is tested separately. The data is an index into udtAdapterList. The form is
    // marked as changed even when no valid adapter is chosen.
    if (cmbBindInterface->currentIndex() < 0 || adapter < 0 || adapter >= udtAdapterList.size()) return;
    const IPAdapterInfo& a = udtAdapterList[adapter];
    // value(0) yields an empty address for an adapter that has none, instead of failing.
    cmbBindInterface->setToolTip(modFunctions::funLoadResString(10884) + a.IPAddresses.value(0) +
                                 modFunctions::funLoadResString(10885) + a.Description);
}

void frmOptions::optWksnCnx_Click() {
    ignoringFailures([&] {
        markChanged();
        subApplyEnablingRules();
    });
}

void frmOptions::txtPort_Change(QLineEdit* box) {
    // Both port boxes share this handler. Any box other than txtPortNum is named txtTestServerPort
    // in error reports.
    const QString name = box == txtPortNum ? QStringLiteral("txtPortNum") : QStringLiteral("txtTestServerPort");
    guardShow(QStringLiteral("frmOptions.%1_ChangeError").arg(name), [&] {
        // The text is trimmed and only ASCII digits are kept, so " 80a8 " becomes "808". The box
        // is rewritten, with the cursor moved to the end, only when the text changed.
        const QString trimmed = box->text().trimmed();
        QString digits;
        for (QChar c : trimmed)
            if (c >= u'0' && c <= u'9') digits += c;
        if (digits != box->text()) {
            box->setText(digits);
            box->setCursorPosition(int(digits.size()));
        }
        markChanged();
    });
}

void frmOptions::txtPort_LostFocus(QLineEdit* box) {
    // A box that holds no number (empty, or more digits than 32 bits take)
    // is left as it is: saving reports it.
    bool ok = false;
    const qint32 value = box->text().toInt(&ok);
    // The change handler leaves only digits, so the value here is never negative. "70000" becomes
    // "65535", while "0" stays as it is.
    if (ok && value > 65535) box->setText(QStringLiteral("65535"));
}

void frmOptions::chkBackupDB_Click() {
    markChanged();
    subApplyEnablingRules();
}

void frmOptions::cmdDBPath_Click() {
    guardShow(QStringLiteral("frmOptions.cmdDBPath_ClickError"), [&] {
        // Browsing starts from the saved strDBPath. The title is resource 10000, then " - ", then
        // resource 10208.
        modGlobalFunctions::subBrowseFile(txtDBPath, strDBPath,
                                          modSpecialFolders::funGetSpecialFolderPath(modSpecialFolders::CSIDL_DESKTOP),
                                          modFunctions::funLoadResString(10209),
                                          modFunctions::funLoadResString(10000) + QStringLiteral(" - ") +
                                              modFunctions::funLoadResString(10208),
                                          true);
        focusTabsOnActivation_ = true;
    });
}

void frmOptions::cmdDBBackupPath_Click() {
    guardShow(QStringLiteral("frmOptions.cmdDBBackupPath_ClickError"), [&] {
        // Unlike the file browsers, this one starts from the text in the box, not from a saved
        // setting. An empty result leaves the box unchanged.
        const QString folder = optionsHooks().browseFolder(this, bffBackupTitle_, bffBackupPrompt_, txtDBBackupPath->text());
        focusTabsOnActivation_ = true;
        if (!folder.isEmpty()) txtDBBackupPath->setText(folder);
    });
}

void frmOptions::txtDBPath_Change() {
    ignoringFailures([&] {
        markChanged();
        // blnDBPathChanged is set by any edit, including one that types the old path back in.
        blnDBPathChanged = true;
        txtDBPath->setToolTip(txtDBPath->text());
    });
}

void frmOptions::txtDBPasswd_Change() {
    markChanged();
    blnDBPasswordChanged = true;
}

void frmOptions::txtDBBackupPath_Change() {
    markChanged();
    txtDBBackupPath->setToolTip(txtDBBackupPath->text());
}

// ------------------------------------------------------------ usage modes

void frmOptions::chkUsage_Click(QCheckBox* sw) {
    ignoringFailures([&] { markChanged(); });
    // Each session switch is paired with the index of its default-usage radio button. Prepaid's
    // index, 5, takes no part in the default choice below.
    const std::pair<QCheckBox*, int> switches[] = {{chkUsageSelfServicePostPaid, 1},
                                                   {chkUsageSelfServicePrePaid, 5},
                                                   {chkUsageCards, 2},
                                                   {chkUsageClients, 4}};
    int button = 0;
    bool anotherTicked = false;
    // The loop finds the clicked switch's button and whether any other switch, prepaid included,
    // is still ticked.
    for (const auto& [s, b] : switches) {
        if (s == sw) button = b;
        else if (s->isChecked()) anotherTicked = true;
    }
    // At least one kind of session stays on.
    if (!anotherTicked && !sw->isChecked()) {
        ignoringFailures([&] { sw->setChecked(true); });
        return;  // the click of the re-ticked switch has done the rest
    }
    // A switch's default radio is usable only while that switch is ticked.
    ignoringFailures([&] { optUsageDefault[button]->setEnabled(sw->isChecked()); });
    // Prepaid is not among the defaults 1, 2 and 4, so nothing more is done for it.
    if (button == 5) return;
    ignoringFailures([&] {
        const bool noneSelected =
            !optUsageDefault[1]->isChecked() && !optUsageDefault[2]->isChecked() && !optUsageDefault[4]->isChecked();
        // A new default is chosen when the switch's own default was selected or when none is
        // selected. For example, unticking Cards while default 2 is chosen and Clients is on moves
        // the default to 4.
        if (optUsageDefault[button]->isChecked() || noneSelected) subSelectDefaultUsage();
    });
}

void frmOptions::subSelectDefaultUsage() {
    // The preference order is Cards (2), Clients (4), then post-paid (1). isEnabledTo(fra[1])
    // checks the button and its parents below fra[1], so it gives an answer even while that frame
    // is disabled.
    for (int i : {2, 4, 1}) {
        bool enabled = false;
        ignoringFailures([&] { enabled = optUsageDefault[i]->isEnabledTo(fra[1]); });
        if (enabled) {
            ignoringFailures([&] { optUsageDefault[i]->setChecked(true); });
            return;
        }
    }
    // When no default can be enabled, for example with only prepaid ticked, every default is
    // cleared.
    ignoringFailures([&] {
        QButtonGroup* group = optUsageDefault[2]->group();
        // An exclusive group will not uncheck its checked button, so exclusivity is lifted for the
        // clearing and restored afterwards. Button 2's group stands in for all three buttons.
        if (group) group->setExclusive(false);
        for (int i : {2, 4, 1}) {
            optUsageDefault[i]->setChecked(false);
            // The text is the default marker set by optUsageDefault_Click, so it is cleared as
            // well.
            optUsageDefault[i]->setText(QString());
        }
        if (group) group->setExclusive(true);
    });
}

void frmOptions::optUsageDefault_Click() {
    ignoringFailures([&] { markChanged(); });
    // The checked radio shows text 11013 and every other radio is blanked, so the caption marks
    // the current default.
    for (QRadioButton* o : optUsageDefault)
        ignoringFailures([&] { o->setText(o->isChecked() ? modFunctions::funLoadResString(11013) : QString()); });
}

// ------------------------------------------------------------ time ratios

void frmOptions::percentSpinner_Change(UpDown* spinner, QLineEdit* box) {
    ignoringFailures([&] {
        // The box mirrors the spinner and its text is selected, so typing replaces the whole
        // number.
        box->setText(QString::number(spinner->value()));
        box->selectAll();
        markChanged();
    });
}

void frmOptions::percentBox_LostFocus(UpDown* spinner, QLineEdit* box) {
    ignoringFailures([&] {
        bool ok = false;
        // The text is read as 64 bits so that a long digit string still parses and falls out of
        // range instead of failing to parse.
        const qint64 value = box->text().trimmed().toLongLong(&ok);
        if (!ok) return;  // empty or not a number: saving reports it
        // If the value is in range and equal to the spinner's, the text is rewritten in normal
        // form, so "050" becomes "50". If it is in range but different, the spinner takes the
        // value. If it is out of range, for example 150 against a maximum of 100, the box returns
        // to the spinner's value.
        if (value >= spinner->minimum() && value <= spinner->maximum()) {
            if (value == spinner->value()) box->setText(QString::number(value));
            else spinner->setValue(int(value));
        } else {
            box->setText(QString::number(spinner->value()));
        }
    });
}

// This is the event filter for a percent box, and returning true swallows the key. Up and Down
// step the spinner instead of reaching the box. Backspace and any single printable non-digit are
// swallowed. Digits and other keys, such as Delete or Left, pass through.
bool frmOptions::percentKey(UpDown* spinner, QLineEdit* box, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            ignoringFailures([&] {
                if (key->key() == Qt::Key_Up) spinner->stepUp();
                else spinner->stepDown();
            });
            return true;
        }
        if (key->key() == Qt::Key_Backspace) return true;
        const QString text = key->text();
        if (text.size() == 1 && text[0].isPrint() && !(text[0] >= u'0' && text[0] <= u'9')) return true;
        return false;
    }
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Selecting the text again after the step lets the next digits typed replace the new
        // value.
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) ignoringFailures([&] { box->selectAll(); });
    }
    return false;
}
