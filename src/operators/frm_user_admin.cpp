/*
 * Lists the operators returned by funDBUserList in a read-only three-column grid and edits them
 * through frmUserAdminConfig. A padlock keeps Add, Modify and Delete disabled until the
 * administrator password is typed. rstUserList is the list the grid was filled from, and
 * lngSelUserRow is the chosen row counted from 1, with 0 meaning none. offerEditing enables Modify
 * and Delete from these two and unlocked_. After each editor run or deletion the grid is refilled
 * and the chosen row is chosen again, clamped into range. Enter on the grid acts as a double
 * click, which clicks Modify only while it is enabled.
 */
#include "operators/frm_user_admin.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/user.h"
#include "database/db_main.h"
#include "database/row_writers.h"
#include "database/users.h"
#include "operators/dialog_common.h"
#include "operators/frm_user_admin_config.h"
#include "operators/lock_pictures.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace dialogcommon;

// The list behind the grid: row i of the grid is record i. subInitLocalUsers refills it, and
// offerEditing and selectRow read it.
sqlite::QueryResult rstUserList;

namespace {
// Column widths in twips for the login, full name and last log-in columns.
constexpr int kColumnTwips[] = {1000, 1400, 1700};

// Integer arithmetic that truncates: 1000 twips at 96 DPI gives 96000 / 1440 = 66 pixels.
int twipsToPixels(const QWidget* w, int twips) { return twips * w->logicalDpiX() / 1440; }

QString lastLoginText(const QVariant& value) {
    // A null last_login gives an empty cell.
    if (value.isNull()) return {};
    const QDateTime when = fromDayNumber(value.toDouble());
    // The date in the locale's short format, followed by the time as 24-hour HH:mm.
    return QLocale().toString(when.date(), QLocale::ShortFormat) + u' ' + when.time().toString(QStringLiteral("HH:mm"));
}

void setCell(QTableWidget* grid, int row, int column, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Cells can be selected but not edited; the grid also sets NoEditTriggers.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid->setItem(row, column, item);
}

void makeDefault(QPushButton* button, QPushButton* other) {
    // The other button is cleared first, so at most one of the two is the default.
    other->setDefault(false);
    button->setDefault(true);
}
}  // namespace

frmUserAdmin::frmUserAdmin(QWidget* owner) : QDialog(owner) {
    setModal(true);
    shp << new QFrame(this);
    shp[0]->setFrameShape(QFrame::Box);
    fxgUsers = new QTableWidget(shp[0]);
    fxgUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    fxgUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    fxgUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fxgUsers->verticalHeader()->hide();
    fxgUsers->setFrameShape(QFrame::NoFrame);
    auto* gridBox = new QVBoxLayout(shp[0]);
    gridBox->setContentsMargins(1, 1, 1, 1);  // the grid one pixel inside its border
    gridBox->addWidget(fxgUsers);

    cmdAdd = button(this);
    cmdModify = button(this);
    cmdDelete = button(this);
    cmdClose = button(this);
    // Add, Modify and Delete stay disabled until unlock succeeds.
    for (QPushButton* b : {cmdAdd, cmdModify, cmdDelete}) b->setEnabled(false);
    // Close starts as the default button.
    makeDefault(cmdClose, cmdAdd);

    // The lock: the toggle, the two state labels and, over them, the password entry.
    fraLocked = new QFrame(this);
    fraLocked->setFrameShape(QFrame::StyledPanel);
    chkLocked = new QPushButton(fraLocked);
    chkLocked->setCheckable(true);
    chkLocked->setAutoDefault(false);
    chkLocked->setIconSize(QSize(24, 24));
    lblLocked = plainLabel(fraLocked);
    lblUnlocked = plainLabel(fraLocked);
    // lblLocked, lblUnlocked and fraAdminPassword share one grid cell, and their visibility
    // decides which one shows.
    lblUnlocked->hide();
    fraAdminPassword = new QFrame(fraLocked);
    fraAdminPassword->setAutoFillBackground(true);
    lblLockedPassword = plainLabel(fraAdminPassword);
    txtLockedPassword = passwordBox(fraAdminPassword, 0);
    cmdUnlockOptions = button(fraAdminPassword);
    cmdUnlockOptions->setIcon(lockpictures::picture(2));
    auto* entry = new QHBoxLayout(fraAdminPassword);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->addWidget(lblLockedPassword);
    entry->addWidget(txtLockedPassword, 1);
    entry->addWidget(cmdUnlockOptions);
    // The password entry stays hidden until the padlock is ticked.
    fraAdminPassword->hide();
    auto* lockLayout = new QGridLayout(fraLocked);
    lockLayout->addWidget(chkLocked, 0, 0);
    lockLayout->addWidget(lblLocked, 0, 1);
    lockLayout->addWidget(lblUnlocked, 0, 1);
    lockLayout->addWidget(fraAdminPassword, 0, 1);
    lockLayout->setColumnStretch(1, 1);
    // Picture 1 is shown while locked; a successful unlock switches to picture 2.
    setPicture(1);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdModify, cmdDelete}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* top = new QHBoxLayout;
    top->addWidget(shp[0], 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(fraLocked);
    // The width is 4400 twips in pixels plus 140 pixels; the height is 320 pixels.
    resize(twipsToPixels(this, 4400) + 140, 320);

    connect(chkLocked, &QPushButton::toggled, this, &frmUserAdmin::chkLocked_Click);
    connect(cmdUnlockOptions, &QPushButton::clicked, this, &frmUserAdmin::cmdUnlockOptions_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &frmUserAdmin::cmdAdd_Click);
    connect(cmdModify, &QPushButton::clicked, this, &frmUserAdmin::cmdModify_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmUserAdmin::cmdDelete_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmUserAdmin::cmdClose_Click);
    // Moving the current cell, by click or arrow key, is what chooses an operator.
    connect(fxgUsers, &QTableWidget::currentCellChanged, this, [this] { fxgUsers_RowColChange(); });
    connect(fxgUsers, &QTableWidget::cellClicked, this, [this] { fxgUsers_Click(); });
    connect(fxgUsers, &QTableWidget::cellDoubleClicked, this, [this] { fxgUsers_DblClick(); });
    // The filter turns Enter on the grid into a double click.
    fxgUsers->installEventFilter(this);
    // A row selected other than by moving the current cell (a screen reader
    // selects one through the list's table) becomes the current row, so
    // that Modify and Delete act on it as on a row clicked or reached by
    // the arrow keys.
    connect(fxgUsers->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The current cell moves only when a single selected row differs from the current row, so
        // the setCurrentCell here does not set off the lambda again.
        const QModelIndexList rows = fxgUsers->selectionModel()->selectedRows();
        if (rows.size() == 1 && rows.first().row() != fxgUsers->currentRow()) fxgUsers->setCurrentCell(rows.first().row(), 0);
    });
    Form_Load();
}

void frmUserAdmin::Form_Load() {
    guardShow(QStringLiteral("frmUserAdmin.Form_LoadError"), [this] {
        modGlobalFunctions::subResetFonts(this);
        subLocalizeInterface();
        subInitLocalUsers();
        // Without an administrator password the window opens unlocked.
        if (strAdminPassword.isEmpty()) chkLocked->setChecked(true);
        // The first row is chosen; selectRow copes with an empty list.
        lngSelUserRow = 1;
        selectRow(1);
    });
}

void frmUserAdmin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    modGlobalFunctions::funSetFocus(fxgUsers);
}

bool frmUserAdmin::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the grid are handled here; everything else goes to QDialog.
    if (watched != fxgUsers || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Only Return or Enter, with no modifier other than the keypad one, is handled; other keys
    // reach the grid.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    // An auto-repeat is swallowed without acting, so holding Enter opens the editor only once.
    if (!key->isAutoRepeat()) fxgUsers_DblClick();
    // Returning true keeps the grid from also handling the key.
    return true;
}

void frmUserAdmin::subLocalizeInterface() {
    guardShow(QStringLiteral("frmUserAdmin.subLocalizeInterfaceError"), [this] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(res(10000) + QStringLiteral(" - ") + res(10752));
        cmdClose->setText(res(10753));
        cmdDelete->setText(res(10758));
        cmdAdd->setText(res(10757) + QStringLiteral("..."));
        cmdModify->setText(res(10759) + QStringLiteral("..."));
        // The column count and headers are set here, so they are localised again with the other
        // texts.
        fxgUsers->setColumnCount(3);
        fxgUsers->setHorizontalHeaderLabels({res(10754), res(10755), res(10756)});
        modGlobalFunctions::subNameAfter(fxgUsers, res(10752));  // the list of the operators, as the caption says
        lblLocked->setText(res(10760));
        lblLockedPassword->setText(res(10116));
        txtLockedPassword->setToolTip(res(10761));
        lblUnlocked->setText(res(10762));
        cmdUnlockOptions->setToolTip(res(10763));
        chkLocked->setToolTip(res(10763));
        // Its tip says what a click does, which changes with its state; a
        // reader hears what it is, ticked while unlocking is asked for or
        // done ("Click here to unlock the users", ticked, once said the
        // opposite of the window).
        modGlobalFunctions::subSetReaderCaption(chkLocked, res(11113));
        modGlobalFunctions::subNameControls(this);
    });
}

void frmUserAdmin::setPicture(int picture) {
    chkLocked->setIcon(lockpictures::picture(picture));
    chkLocked->setProperty("picture", picture);
}

void frmUserAdmin::chkLocked_Click() {
    // Each step on its own: a failing one does not stop the others.
    const bool v = chkLocked->isChecked();
    // Pressed by the keyboard, the padlock keeps the focus wherever nothing
    // is to be typed: moved to Close, the next Space closed the window.
    const bool keepFocus = chkLocked->hasFocus();
    fraAdminPassword->setVisible(v);
    // raise puts the password frame above the two labels in their shared cell.
    fraAdminPassword->raise();
    lblUnlocked->setVisible(v);
    lblLocked->setVisible(!v);
    // While ticked, the unlock button is the default, so Enter in the password box tries the
    // password; unticked, Close is the default again.
    if (v)
        makeDefault(cmdUnlockOptions, cmdClose);
    else
        makeDefault(cmdClose, cmdUnlockOptions);
    // The tooltip says what the next click does, so it changes with the state.
    chkLocked->setToolTip(res(v ? 10560 : 10559));
    if (v) {
        txtLockedPassword->clear();
        // With an administrator password set, the window waits for it to be typed.
        if (!strAdminPassword.isEmpty()) {
            modGlobalFunctions::funSetFocus(txtLockedPassword);
            return;
        }
        // Straight to where the focus ends: by the list first, a reader
        // heard the list before the padlock.
        unlock(keepFocus ? static_cast<QWidget*>(chkLocked) : fxgUsers);
        return;
    }
    // Locking again: picture 1, unlocked_ cleared, Add disabled, and Modify and Delete disabled
    // through offerEditing.
    setPicture(1);
    unlocked_ = false;
    cmdAdd->setEnabled(false);
    offerEditing();
    modGlobalFunctions::funSetFocus(keepFocus ? static_cast<QWidget*>(chkLocked) : cmdClose);
}

void frmUserAdmin::offerEditing() {
    // Offered for nobody, Modify opened an empty editor whose Modify
    // dropped what was typed without a word.
    const bool chosen = unlocked_ && lngSelUserRow > 0 && !rstUserList.isEmpty();
    // For example, unlocked with row 3 chosen from a non-empty list enables both; any lock, an
    // empty list or row 0 disables both.
    for (QPushButton* b : {cmdModify, cmdDelete}) b->setEnabled(chosen);
}

void frmUserAdmin::cmdUnlockOptions_Click() { unlock(fxgUsers); }

void frmUserAdmin::unlock(QWidget* focusTo) {
    // An exact comparison; when strAdminPassword is empty, the cleared box matches it and the
    // window unlocks at once.
    if (txtLockedPassword->text() == strAdminPassword) {
        unlocked_ = true;
        cmdAdd->setEnabled(true);
        offerEditing();
        fraAdminPassword->hide();
        lblUnlocked->show();
        lblLocked->hide();
        makeDefault(cmdClose, cmdUnlockOptions);
        // The list, where Return edits the chosen operator: on Close, the
        // Enter that follows an unlocking closed the window.
        modGlobalFunctions::funSetFocus(focusTo);
        setPicture(2);
        return;
    }
    // A wrong password shows picture 1 and message 3, then clears the box and refocuses it for
    // another try.
    setPicture(1);
    modMessageManager::funMsg(3);
    txtLockedPassword->clear();
    modGlobalFunctions::funSetFocus(txtLockedPassword);
}

void frmUserAdmin::subInitLocalUsers() {
    guardRaise(QStringLiteral("frmUserAdmin.subInitLocalUsersError"), [this] {
        // Signals are blocked while the grid is rebuilt, so fxgUsers_RowColChange does not run on
        // a half-filled grid.
        const QSignalBlocker quiet(fxgUsers);
        fxgUsers->setColumnCount(3);
        // The current cell is cleared before the rows are removed.
        fxgUsers->setCurrentCell(-1, -1);
        for (int c = 0; c < 3; ++c) fxgUsers->setColumnWidth(c, twipsToPixels(this, kColumnTwips[c]));
        fxgUsers->setRowCount(0);
        rstUserList = modFunctionsDB::funDBUserList();
        if (rstUserList.isEmpty()) {
            cmdDelete->setEnabled(false);
            cmdModify->setEnabled(false);
            // One blank row, which neither a click, the keys nor a reader
            // can choose: it stood chosen for nobody.
            fxgUsers->setRowCount(1);
            for (int c = 0; c < 3; ++c) {
                setCell(fxgUsers, 0, c, QString());
                // NoItemFlags makes these cells neither enabled nor selectable.
                fxgUsers->item(0, c)->setFlags(Qt::NoItemFlags);
            }
            return;
        }
        fxgUsers->setRowCount(rstUserList.count());
        for (int i = 0; i < rstUserList.count(); ++i) {
            setCell(fxgUsers, i, 0, rstUserList.value(i, QStringLiteral("login")).toString());
            setCell(fxgUsers, i, 1, rstUserList.value(i, QStringLiteral("full_name")).toString());
            setCell(fxgUsers, i, 2, lastLoginText(rstUserList.value(i, QStringLiteral("last_login"))));
            // The event loop runs after each row, so a long list does not freeze the window.
            QCoreApplication::processEvents();
        }
        // Scrolls to the last row; selectRow later scrolls to the chosen one.
        fxgUsers->scrollToBottom();
    });
}

void frmUserAdmin::selectRow(int row) {
    // An empty list leaves no current cell and lngSelUserRow at 0, so Modify and Delete end up
    // disabled.
    if (rstUserList.isEmpty()) {
        const QSignalBlocker quiet(fxgUsers);
        fxgUsers->setCurrentCell(-1, -1);
        fxgUsers->clearSelection();
        lngSelUserRow = 0;
        offerEditing();
        return;
    }
    {
        const QSignalBlocker quiet(fxgUsers);
        // The row, counted from 1, is clamped to 1..rowCount and made 0-based: row 7 of 5 rows
        // becomes index 4. Signals are blocked so that fxgUsers_RowColChange runs once, called
        // directly below.
        fxgUsers->setCurrentCell(qBound(1, row, fxgUsers->rowCount()) - 1, 0);
    }
    fxgUsers_RowColChange();
}

void frmUserAdmin::fxgUsers_RowColChange() {
    guardShow(QStringLiteral("frmUserAdmin.fxgUsers_RowColChangeError"), [this] {
        if (rstUserList.isEmpty()) return;  // the blank row is nobody
        const int cur = fxgUsers->currentRow() + 1;
        // A current row of -1 gives cur 0, meaning no current cell; the last chosen row is
        // restored instead.
        if (cur < 1) {
            if (lngSelUserRow > 0) selectRow(lngSelUserRow);
            return;
        }
        lngSelUserRow = cur;
        offerEditing();
        const QSignalBlocker quiet(fxgUsers);
        // The blocker quiets the grid's own signals. The selection model still reports the change,
        // but the row it finds is already the current one.
        fxgUsers->selectRow(cur - 1);
        fxgUsers->scrollToItem(fxgUsers->item(cur - 1, 0));
    });
}

void frmUserAdmin::fxgUsers_Click() {
    guardShow(QStringLiteral("frmUserAdmin.fxgUsers_ClickError"), [this] {
        // A click acts only while nothing is chosen, so it can choose the clicked row.
        if (lngSelUserRow == 0) fxgUsers_RowColChange();
    });
}

void frmUserAdmin::fxgUsers_DblClick() {
    guardShow(QStringLiteral("frmUserAdmin.fxgUsers_DblClickError"), [this] {
        // Goes through Modify's button, so nothing happens while it is disabled (locked, or no row
        // chosen).
        if (cmdModify->isEnabled()) cmdModify->click();
    });
}

bool frmUserAdmin::rowChosen() const {
    // 0 means no row is chosen; the user gets message 62 instead.
    if (lngSelUserRow != 0) return true;
    modMessageManager::funMsg(62);
    return false;
}

QString frmUserAdmin::loginOfRow(int row) const {
    const QTableWidgetItem* item = fxgUsers->item(row - 1, 0);
    // A row with no item gives an empty login.
    return item ? item->text() : QString();
}

void frmUserAdmin::runEditor(frmUserAdminConfig& editor) {
    // Modal. Afterwards the grid is refilled and the same row number is chosen again, clamped by
    // selectRow.
    editor.exec();
    subInitLocalUsers();
    selectRow(lngSelUserRow);
}

void frmUserAdmin::cmdAdd_Click() {
    guardShow(QStringLiteral("frmUserAdmin.cmdAdd_ClickError"), [this] {
        frmUserAdminConfig editor(this);
        // The editor shows its Add button; cmdModify_Click shows Modify instead, which tells the
        // editor which action it performs.
        editor.cmdAdd->setVisible(true);
        runEditor(editor);
    });
}

void frmUserAdmin::cmdModify_Click() {
    guardShow(QStringLiteral("frmUserAdmin.cmdModify_ClickError"), [this] {
        if (!rowChosen()) return;
        frmUserAdminConfig editor(this);
        editor.cmdModify->setVisible(true);
        // Looked up by the login shown in the chosen row; when none is found, the editor opens
        // with empty fields.
        if (const auto row = modFunctionsDB::funDBFindUser(loginOfRow(lngSelUserRow))) {
            const clsUser& u = row->user;
            editor.txtLogin->setText(u.login);
            editor.txtFullName->setText(u.FullName);
            // The password is left to the editor's own method rather than copied from u here.
            editor.subShowStoredPassword();
            editor.chkAccessJournals->setChecked(u.AccessJournals);
            editor.chkAccessUnblock->setChecked(u.AccessUnblock);
            editor.chkAccessDelRecharge->setChecked(u.AccessDelRecharge);
            editor.chkAccessCards->setChecked(u.AccessCards);
            editor.chkAccessCardCreation->setChecked(u.AccessCardCreation);
            editor.chkAccessMassCardCreation->setChecked(u.AccessMassCardCreation);
            editor.chkAccessClients->setChecked(u.AccessClients);
            editor.chkAccessClientCreation->setChecked(u.AccessClientCreation);
        }
        runEditor(editor);
    });
}

void frmUserAdmin::cmdDelete_Click() {
    guardShow(QStringLiteral("frmUserAdmin.cmdDelete_ClickError"), [this] {
        if (!rowChosen()) return;
        // The question names the operator it deletes, as his row shows him.
        const QString login = loginOfRow(lngSelUserRow);
        const QTableWidgetItem* fullName = fxgUsers->item(lngSelUserRow - 1, 1);
        // Login x with full name y is named "x (y)"; a blank full name leaves just the login.
        const QString named = fullName && !fullName->text().trimmed().isEmpty()
                                  ? QStringLiteral("%1 (%2)").arg(login, fullName->text().trimmed())
                                  : login;
        // Anything other than Yes leaves the operator in place.
        if (modMessageManager::funMsg(71, named) != modMessageManager::kYes) return;
        clsUser gone;
        // Only the login is filled in to say whom to delete.
        gone.login = login;
        modFunctionsDB::subDBDeleteUser(gone);
        subInitLocalUsers();
        // The row is clamped to the new row count: deleting row 5 of 5 chooses row 4.
        selectRow(qMin(lngSelUserRow, fxgUsers->rowCount()));
        // When no users remain, a status-bar message keyed NO_USERS is added.
        if (!rsUsers.hasRows()) modFunctions::funStatusBarMessageAdd(res(10773), 2, QStringLiteral("NO_USERS"));
    });
}

void frmUserAdmin::cmdClose_Click() {
    guardShow(QStringLiteral("frmUserAdmin.cmdClose_ClickError"), [this] { reject(); });
}

namespace modFunctions {
void subShowUserAdmin(QWidget* owner) {
    guardShow(QStringLiteral("frmMain.mnuUserAdmin_ClickError"), [owner] {
        // A window on the stack, shown modally; it is destroyed once exec returns.
        frmUserAdmin window(owner);
        window.exec();
    });
}
}  // namespace modFunctions
