/*
 * A modal dialog that, once the workstation administrator password is typed, either purges the
 * history older than a chosen number of months or schedules a backup restore and closes the main
 * window. The constructor builds two framed groups, each headed by a radio button, then Form_Load
 * localizes the texts, lists the backups on disk and describes the last network backup. Every show
 * runs Form_Activate, which unchecks both options and disables the controls until an option is
 * clicked; enableFor then turns on the controls of that option. cmdApply_Click does the work and
 * sets intDBCompact and intDBBackup, which the coming shutdown reads.
 */
#include "database/frm_db_maintenance.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/date_texts.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/reader_names.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "database/db_files.h"
#include "database/db_main.h"
#include "database/purges.h"
#include "platform/sqlite_error.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Loads the localized resource string of that number, with insert placed into it when given.
QString res(qint32 number, const QString& insert = {}) { return modFunctions::funLoadResString(number, insert); }

// The cut-off as the short date, with the time only when it has one.
QString generalDate(double day) { return datetexts::generalDate(fromDayNumber(day)); }

// Restores the normal pointer however the purge ends.
struct BusyPointer {
    // Each set override cursor is paired with exactly one restore in the destructor, so the
    // pointer comes back even when subDBMaintenance throws.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

// Gives each option group its own panel, parented to the dialog.
QFrame* groupFrame(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}
}  // namespace

frmDBMaintenance::frmDBMaintenance(QWidget* owner) : QDialog(owner) {
    setModal(true);
    // Five labels, indexed as the header describes; plain text keeps resource strings from being
    // read as rich text.
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        lbl << label;
    }
    shp << groupFrame(this) << groupFrame(this);

    optPurge = new QRadioButton(shp[0]);
    udPurgeCutoff = new QSpinBox(shp[0]);
    // Purges from 1 to 48 months back, starting at 6.
    udPurgeCutoff->setRange(1, 48);
    udPurgeCutoff->setSingleStep(1);
    udPurgeCutoff->setValue(6);
    chkIncludeIncome = new QCheckBox(shp[0]);
    auto* purgeLine = new QHBoxLayout;
    purgeLine->addWidget(lbl[2]);
    purgeLine->addWidget(udPurgeCutoff);
    purgeLine->addWidget(lbl[1]);
    purgeLine->addStretch();
    auto* purgeBox = new QVBoxLayout(shp[0]);
    purgeBox->addWidget(optPurge);
    purgeBox->addLayout(purgeLine);
    purgeBox->addWidget(chkIncludeIncome);

    optRestore = new QRadioButton(shp[1]);
    lstRestore = new QListWidget(shp[1]);
    lstRestore->setSelectionMode(QAbstractItemView::SingleSelection);
    lblLastNetworkBackup = new QLabel(shp[1]);
    lblLastNetworkBackup->setTextFormat(Qt::PlainText);
    lblLastNetworkBackup->setWordWrap(true);
    lbl[0]->setParent(shp[1]);
    auto* restoreBox = new QVBoxLayout(shp[1]);
    restoreBox->addWidget(optRestore);
    restoreBox->addWidget(lbl[0]);
    restoreBox->addWidget(lstRestore);
    restoreBox->addWidget(lblLastNetworkBackup);

    // The group is exclusive by default, so checking one option unchecks the other; Form_Activate
    // reaches it through optPurge->group().
    auto* options = new QButtonGroup(this);
    options->addButton(optPurge);
    options->addButton(optRestore);

    txtPassword = new QLineEdit(this);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    // The filter selects the whole password when the field gains focus, so a new attempt
    // overwrites the old one.
    txtPassword->installEventFilter(this);
    auto* passwordLine = new QHBoxLayout;
    passwordLine->addWidget(lbl[3]);
    passwordLine->addWidget(txtPassword, 1);

    cmdApply = new QPushButton(this);
    cmdCancel = new QPushButton(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(shp[0]);
    layout->addWidget(shp[1]);
    layout->addWidget(lbl[4]);
    layout->addLayout(passwordLine);
    layout->addLayout(buttons);

    connect(optPurge, &QRadioButton::clicked, this, &frmDBMaintenance::optPurge_Click);
    connect(optRestore, &QRadioButton::clicked, this, &frmDBMaintenance::optRestore_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frmDBMaintenance::cmdApply_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDBMaintenance::cmdCancel_Click);
    // Clicking an item makes it the only selected item and the current one, which is what
    // cmdApply_Click reads through selectedItems().
    connect(lstRestore, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        guardShow(QStringLiteral("frmDBMaintenance.lstRestore_ClickError"), [&] {
            lstRestore->clearSelection();
            item->setSelected(true);
            lstRestore->setCurrentItem(item);
        });
    });
    resize(460, 480);
    // Called last, once every widget it fills exists.
    Form_Load();
}

void frmDBMaintenance::Form_Load() {
    guardShow(QStringLiteral("frmDBMaintenance.Form_LoadError"), [this] {
        modGlobalFunctions::subResetFonts(this);
        subLocalizeInterface();
        fillBackups();
        showNetworkBackup();
    });
}

void frmDBMaintenance::subLocalizeInterface() {
    guardShow(QStringLiteral("frmDBMaintenance.subLocalizeInterfaceError"), [this] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(res(10509));
        optPurge->setText(res(10510));
        optRestore->setText(res(10727));
        lbl[0]->setText(res(10728));
        lbl[1]->setText(res(10511));
        lbl[2]->setText(res(10512));
        lbl[3]->setText(res(10116));
        lbl[4]->setText(res(10520));
        cmdApply->setText(res(10513));
        cmdCancel->setText(res(10123));
        chkIncludeIncome->setText(res(10789));
        modGlobalFunctions::subNameControls(this);
    });
}

// One line per existing backup, newest (number 1) first.
void frmDBMaintenance::fillBackups() {
    const QLocale locale;
    const QString timeFormat = datetexts::longTimeFormat(locale);
    // Backup numbers run from 1 to intDBMaxBackups; a number with no file is skipped, so the list
    // can have gaps or be empty. The number is kept in Qt::UserRole because cmdApply_Click stores
    // it, not the shown text, in the settings.
    for (int n = 1; n <= intDBMaxBackups; ++n) {
        const QFileInfo backup(dbfiles::backupPath(n));
        if (!backup.isFile()) continue;
        const QDateTime modified = backup.lastModified();
        // Long date, then the separator text of resource 10722, then the time in the locale's long
        // time format.
        auto* item = new QListWidgetItem(locale.toString(modified.date(), QLocale::LongFormat) + res(10722) +
                                         locale.toString(modified.time(), timeFormat));
        item->setData(Qt::UserRole, n);
        lstRestore->addItem(item);
    }
}

// Reads "DB" "Last workstation location"; when empty, shows resource 10745 and clears any tooltip.
void frmDBMaintenance::showNetworkBackup() {
    const QString location = modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("DB"),
                                                                 QStringLiteral("Last workstation location"), QString())
                                 .toString();
    if (location.isEmpty()) {
        lblLastNetworkBackup->setText(res(10745));
        lblLastNetworkBackup->setToolTip(QString());
        return;
    }
    lblLastNetworkBackup->setText(res(10744) + location + u'.');
    // The tooltip names the location and a path under the common application data folder;
    // convertFromPlainText stops the tooltip from treating the text as markup.
    const QString path = res(10746, location) + modSpecialFolders::funGetSpecialFolderPath(modSpecialFolders::CSIDL_COMMON_APPDATA) +
                         u'/' + res(10747) + QStringLiteral("/server_db_backup.mdb") + u'.';
    lblLastNetworkBackup->setToolTip(Qt::convertFromPlainText(path));
}

void frmDBMaintenance::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs after the base handler on every show, so each opening starts with no option chosen.
    Form_Activate();
}

void frmDBMaintenance::Form_Activate() {
    // Each step ignores its own failure.
    optPurge->setFocus();
    lstRestore->clearSelection();
    lstRestore->setCurrentItem(nullptr);
    auto* options = optPurge->group();
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while both are cleared and then restored.
    options->setExclusive(false);
    optPurge->setChecked(false);
    optRestore->setChecked(false);
    options->setExclusive(true);
    // Everything but the two options stays disabled until one is clicked, so Apply cannot run with
    // no option chosen.
    for (QWidget* w : {static_cast<QWidget*>(lstRestore), static_cast<QWidget*>(udPurgeCutoff),
                       static_cast<QWidget*>(chkIncludeIncome), static_cast<QWidget*>(cmdApply), static_cast<QWidget*>(txtPassword)})
        w->setEnabled(false);
}

void frmDBMaintenance::enableFor(bool purge) {
    // The backup list belongs to the restore; the months and the income box belong to the purge;
    // Apply and the password serve both.
    lstRestore->setEnabled(!purge);
    udPurgeCutoff->setEnabled(purge);
    chkIncludeIncome->setEnabled(purge);
    cmdApply->setEnabled(true);
    txtPassword->setEnabled(true);
}

void frmDBMaintenance::optPurge_Click() {
    // Checking here makes a direct call behave like a click.
    optPurge->setChecked(true);
    enableFor(true);
}

void frmDBMaintenance::optRestore_Click() {
    optRestore->setChecked(true);
    enableFor(false);
}

bool frmDBMaintenance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtPassword && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txtPassword, [this] { txtPassword->selectAll(); });
    return QDialog::eventFilter(watched, event);
}

void frmDBMaintenance::cmdApply_Click() {
    const bool finished = guardShow(QStringLiteral("frmDBMaintenance.cmdApply_ClickError"), [this] {
        // A wrong password shows message 3, empties the field and returns, leaving the dialog open
        // for another attempt.
        if (txtPassword->text() != strAdminPassword) {
            modMessageManager::funMsg(3);
            txtPassword->clear();
            txtPassword->setFocus();
            return true;
        }
        if (optPurge->isChecked()) {
            // An empty result means the months and intDaysInMonth give no usable period, reported
            // as error 6.
            const auto days = dbpurge::periodDays(udPurgeCutoff->value(), intDaysInMonth);
            if (!days)
                throw AppError(6, QStringLiteral("%1 months of %2 days is outside the supported range.")
                                      .arg(udPurgeCutoff->value())
                                      .arg(intDaysInMonth));
            // The cut-off is a day number: today's minus the period's days; history before it is
            // purged. Message 54 shows it as a date, and any answer but yes leaves the dialog
            // open.
            const double cutOff = appclock::today() - *days;
            if (modMessageManager::funMsg(54, generalDate(cutOff)) != modMessageManager::kYes) return true;
            {
                // The buttons and options stay disabled while the purge runs so it cannot be
                // started twice or cancelled midway.
                BusyPointer busy;
                for (QWidget* w : {static_cast<QWidget*>(cmdApply), static_cast<QWidget*>(cmdCancel), static_cast<QWidget*>(optPurge),
                                   static_cast<QWidget*>(optRestore), static_cast<QWidget*>(udPurgeCutoff)})
                    w->setEnabled(false);
                modFunctionsDB::subDBMaintenance(cutOff, chkIncludeIncome->isChecked());
            }
            // Compact at the next shutdown, for this run only.
            intDBCompact = 1;
            // accept() is reached only when the purge returned without throwing.
            accept();
        } else if (optRestore->isChecked()) {
            const QList<QListWidgetItem*> chosen = lstRestore->selectedItems();
            // A restore with nothing selected shows message 62 and keeps the dialog open.
            if (chosen.isEmpty()) {
                modMessageManager::funMsg(62);
                return true;
            }
            if (modMessageManager::funMsg(69, chosen.first()->text()) != modMessageManager::kYes) return true;
            // Stores the backup's number under "DB" "Restore backup"; subRestoreDB reads it at the
            // next start and restores that backup once.
            modINIFileFunctions::SetRegSettings(resources::registryName(), QStringLiteral("DB"), QStringLiteral("Restore backup"),
                                                QString::number(chosen.first()->data(Qt::UserRole).toInt()));
            // The coming shutdown neither compacts nor backs up the file that
            // the restore is about to replace.
            intDBCompact = 0;
            intDBBackup = 0;
            accept();
            // Closing the main window is deferred until the dialog's exec has returned, so it does
            // not run while this handler is still on the stack.
            QTimer::singleShot(0, [] { dbhooks::closeMainWindow(); });
        }
        return true;
    });
    // Every return in the handler gives true, so false means it failed; Cancel may have been
    // disabled by the purge, and is enabled again so the window can be closed.
    if (!finished) cmdCancel->setEnabled(true);
}

void frmDBMaintenance::cmdCancel_Click() {
    guardShow(QStringLiteral("frmDBMaintenance.cmdCancel_ClickError"), [this] { reject(); });
}

namespace modFunctionsDB {
// The window lives on the stack; exec blocks until it is accepted or rejected, and it is destroyed
// on return.
void subShowDBMaintenance(QWidget* owner) {
    guardShow(QStringLiteral("frmMain.mnuDBMaintenance_ClickError"), [owner] {
        frmDBMaintenance window(owner);
        window.exec();
    });
}
}  // namespace modFunctionsDB
