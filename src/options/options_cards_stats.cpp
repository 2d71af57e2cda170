// The Cards and members page (bonus and expiry switches, the bonus threshold
// check, the card types) and the Statistics page (time intervals, the
// chart's hours).
#include "core/app_error.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/up_down.h"
#include "options/frm_options.h"
#include "options/options_model.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>

// All three switches take the same path. The form is first marked as changed, then the enabling
// rules run again so that controls depending on the switch follow its new state.
void frmOptions::chkCrdBonus_Click() {
    markChanged();
    subApplyEnablingRules();
}

void frmOptions::chkCliBonus_Click() {
    markChanged();
    subApplyEnablingRules();
}

void frmOptions::chkCliEnableExpiry_Click() {
    markChanged();
    subApplyEnablingRules();
}

void frmOptions::txtCrdBonusThreshold_LostFocus() {
    guardShow(QStringLiteral("frmOptions.txtCrdBonusThreshold_LostFocusError"), [&] {
        // Here readLocaleNumber only decides whether the text parses; with a null output, no value
        // is read back. On failure, message 10648 is shown and focus returns to the box, with the
        // text left as typed.
        if (optionsmodel::readLocaleNumber(txtCrdBonusThreshold->text(), nullptr)) return;
        modMessageManager::funMsg(1, modFunctions::funLoadResString(10648));
        refocus(txtCrdBonusThreshold);
    });
}

void frmOptions::txtCrdTypeNew_Change() {
    guardShow(QStringLiteral("frmOptions.txtCrdTypeNew_ChangeError"), [&] {
        // "#" joins the stored types: a type cannot hold one.
        if (!txtCrdTypeNew->text().contains(u'#')) return;
        // The cursor moves to the end wherever the "#" was typed: "a#b" becomes "ab" with the
        // cursor at 2.
        const QString cleaned = QString(txtCrdTypeNew->text()).remove(u'#');
        txtCrdTypeNew->setText(cleaned);
        txtCrdTypeNew->setCursorPosition(int(cleaned.size()));
    });
}

void frmOptions::cmdCrdTypeAdd_Click() {
    guardShow(QStringLiteral("frmOptions.cmdCrdTypeAdd_ClickError"), [&] {
        const QString type = txtCrdTypeNew->text();
        // An empty name is ignored. So is a name equal to a listed type apart from letter case, so
        // "gold" is not added beside "Gold". Neither case shows a message or clears the box.
        if (type.isEmpty()) return;
        for (int i = 0; i < lstCardTypes->count(); ++i)
            if (lstCardTypes->item(i)->text().toLower() == type.toLower()) return;
        auto* item = new QListWidgetItem(type);
        // UserRole 0 marks a user type and 1 marks the built-in type, which the delete button
        // refuses to remove.
        item->setData(Qt::UserRole, 0);
        lstCardTypes->addItem(item);
        txtCrdTypeNew->clear();
        markChanged();
    });
}

void frmOptions::cmdCrdTypeDelete_Click() {
    guardShow(QStringLiteral("frmOptions.cmdCrdTypeDelete_ClickError"), [&] {
        QListWidgetItem* selected = lstCardTypes->currentItem();
        // The built-in type stays.
        if (selected && selected->data(Qt::UserRole).toInt() != 1) {
            delete lstCardTypes->takeItem(lstCardTypes->row(selected));
            // Clearing the current row leaves no item selected. The button, disabled just below,
            // therefore stays off until the list is clicked again.
            lstCardTypes->setCurrentRow(-1);
            markChanged();
        }
        cmdCrdTypeDelete->setEnabled(false);
    });
}

void frmOptions::lstCardTypes_Click() {
    guardShow(QStringLiteral("frmOptions.lstCardTypes_ClickError"), [&] {
        QListWidgetItem* selected = lstCardTypes->currentItem();
        // An item with no UserRole data reads as 0 and counts as deletable.
        cmdCrdTypeDelete->setEnabled(selected && selected->data(Qt::UserRole).toInt() != 1);
    });
}

// ------------------------------------------------------------ statistics

void frmOptions::cmdStatsTimeAdd_Click() {
    guardShow(QStringLiteral("frmOptions.cmdStatsTimeAdd_ClickError"), [&] {
        // HH:mm:ss gives zero-padded 24-hour text, so the exact-text match below catches every
        // duplicate time. New times go to the end of the list, unsorted.
        const QString time = dtpStatsTime->time().toString(QStringLiteral("HH:mm:ss"));
        for (int i = 0; i < lstStatsTimes->count(); ++i)
            if (lstStatsTimes->item(i)->text() == time) return;
        lstStatsTimes->addItem(time);
        markChanged();
    });
}

void frmOptions::cmdStatsTimeDelete_Click() {
    guardShow(QStringLiteral("frmOptions.cmdStatsTimeDelete_ClickError"), [&] {
        if (QListWidgetItem* selected = lstStatsTimes->currentItem()) {
            delete lstStatsTimes->takeItem(lstStatsTimes->row(selected));
            lstStatsTimes->setCurrentRow(-1);
            markChanged();
        }
        cmdStatsTimeDelete->setEnabled(false);
    });
}

void frmOptions::lstStatsTimes_Click() {
    // Every listed time can be deleted, so any click enables the button.
    guardShow(QStringLiteral("frmOptions.lstStatsTimes_ClickError"), [&] { cmdStatsTimeDelete->setEnabled(true); });
}

// The first hour shown stays below the last: only equality is repaired.
void frmOptions::udStatsGraphStart_Change() {
    guardShow(QStringLiteral("frmOptions.udStatsGraphStart_ChangeError"), [&] {
        // Stop is pushed one above start: with stop at 10, moving start to 10 sets stop to 11. A
        // start already beyond stop is left alone.
        if (udStatsGraphStop->value() == udStatsGraphStart->value()) udStatsGraphStop->setValue(udStatsGraphStart->value() + 1);
        markChanged();
    });
}

void frmOptions::udStatsGraphStop_Change() {
    guardShow(QStringLiteral("frmOptions.udStatsGraphStop_ChangeError"), [&] {
        // This is the mirror case: lowering stop onto start moves start one below it.
        if (udStatsGraphStart->value() == udStatsGraphStop->value()) udStatsGraphStart->setValue(udStatsGraphStop->value() - 1);
        markChanged();
    });
}
