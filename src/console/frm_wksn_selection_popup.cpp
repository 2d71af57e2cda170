/*
 * Shows a frameless tool window with one check-box line per entry of colWorkstations, each
 * mirroring that entry's AllowGroupControl flag. A tick writes the flag back at once, for every
 * workstation of that name. The list's key presses and its loss of focus reach the window through
 * its event filter and close it. closeEvent runs Form_Unload once, guarded by closing_, and that
 * calls the chooseAll callback when every line is ticked. The window deletes itself on close, so
 * closing_ is never reset.
 */
#include "console/frm_wksn_selection_popup.h"

#include "core/app_error.h"
#include "core/helpers.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/workstation.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

frmWksnSelectionPopup::frmWksnSelectionPopup(QWidget* owner, std::function<void()> chooseAll)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), chooseAll_(std::move(chooseAll)) {
    setObjectName(QStringLiteral("frmWksnSelectionPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    lstWorkstations = new QListWidget(this);
    lstWorkstations->setObjectName(QStringLiteral("lstWorkstations"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lstWorkstations);
    resize(180, 160);
    // The filter hands the list's Escape, Enter and focus loss to the window's own handlers.
    lstWorkstations->installEventFilter(this);
    connect(lstWorkstations, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // loading_ screens out the itemChanged signals that setCheckState raises during Form_Load.
        // Without it, filling the list would write each flag back to every workstation of the same
        // name.
        if (!loading_) lstWorkstations_ItemCheck(lstWorkstations->row(item));
    });
    Form_Load();
}

void frmWksnSelectionPopup::Form_Load() {
    guardShow(QStringLiteral("frmWksnSelectionPopup.Form_LoadError"), [&] {
        modGlobalFunctions::subResetFonts(this);
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        loading_ = true;
        lstWorkstations->clear();
        for (const auto& e : colWorkstations) {
            // A name a workstation reported is shown as it stands.
            auto* line = new QListWidgetItem(e.item->WorkstationName, lstWorkstations);
            line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            line->setCheckState(e.item->AllowGroupControl ? Qt::Checked : Qt::Unchecked);
        }
        loading_ = false;
        // Named for a screen reader as the console's button that opens it,
        // the window by its title (it shows none: a reader met an unnamed
        // window), the list alike.
        const QString title = modFunctions::funLoadResString(10647);
        setWindowTitle(title);
        modGlobalFunctions::subNameAfter(lstWorkstations, title);
    });
}

void frmWksnSelectionPopup::Form_KeyDown(int keyCode, int) {
    guardShow(QStringLiteral("frmWksnSelectionPopup.Form_KeyDownError"), [&] {
        if (keyCode == Qt::Key_Escape || keyCode == Qt::Key_Return || keyCode == Qt::Key_Enter) close();
    });
}

void frmWksnSelectionPopup::lstWorkstations_ItemCheck(int item) {
    guardShow(QStringLiteral("frmWksnSelectionPopup.lstWorkstations_ItemCheckError"), [&] {
        QListWidgetItem* line = lstWorkstations->item(item);
        if (!line) return;
        const bool ticked = line->checkState() == Qt::Checked;
        // Workstations of the same name change together.
        for (const auto& e : colWorkstations)
            if (e.item->WorkstationName == line->text()) e.item->AllowGroupControl = ticked;
    });
}

void frmWksnSelectionPopup::lstWorkstations_LostFocus() {
    guardShow(QStringLiteral("frmWksnSelectionPopup.lstWorkstations_LostFocusError"), [&] { close(); });
}

void frmWksnSelectionPopup::Form_Unload(bool&) {
    guardShow(QStringLiteral("frmWksnSelectionPopup.Form_UnloadError"), [&] {
        for (int i = 0; i < lstWorkstations->count(); ++i)
            if (lstWorkstations->item(i)->checkState() != Qt::Checked) return;
        if (chooseAll_) chooseAll_();
    });
}

bool frmWksnSelectionPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstWorkstations) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int k = key->key();
            if (k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter) {
                Form_KeyDown(k, 0);
                // The key is consumed here, so the list does not act on it as well.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && !closing_) {
            lstWorkstations_LostFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmWksnSelectionPopup::closeEvent(QCloseEvent* event) {
    if (closing_) return QWidget::closeEvent(event);
    // The flag is set before Form_Unload, so a focus change or a second close() during chooseAll_
    // goes straight to the base handler instead of running Form_Unload twice.
    closing_ = true;
    bool cancel = false;
    Form_Unload(cancel);
    QWidget::closeEvent(event);
}
