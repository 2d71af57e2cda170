// The texts of the options dialog and its small windows.
#include "options_fixture.h"

#include "core/app_error.h"
#include "core/resources.h"
#include "options/options_hooks.h"
#include "options/frm_options_drives.h"
#include "options/frm_previews.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>

namespace {
// Labels and buttons give their visible text. Any other widget gives an empty string, so it still
// takes a place in the list.
QString captionOf(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    return {};
}

// The order follows controls() and the tab order, so two snapshots of one dialog can be compared
// entry by entry. Tooltips are part of the snapshot.
QStringList allTexts(const frmOptions& d) {
    QStringList texts{d.windowTitle()};
    for (const QWidget* w : d.controls()) texts << captionOf(w) << w->toolTip();
    for (int i = 0; i < d.tbsTabs->count(); ++i) texts << d.tbsTabs->tabText(i) << d.tbsTabs->tabToolTip(i);
    return texts;
}
}  // namespace

TEST_F(OptionsTest, EveryCaptionComesFromTheStringTable) {
    auto dialog = openDialog();
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
    EXPECT_EQ(dialog->windowTitle(), modFunctions::funLoadResString(10000) + QStringLiteral(" - Options"));
    // Only the two hidden tariff boxes keep their design caption.
    QStringList placeholders;
    // A caption of "_" means the control kept its design text and was never localised.
    for (const QWidget* w : dialog->controls())
        if (captionOf(w) == QLatin1String("_")) placeholders << w->objectName();
    // QStringList equality also checks the order in which controls() returns them.
    EXPECT_EQ(placeholders, (QStringList{"chkRechargePreSs", "chkRechargePostSs"}));
    for (QWidget* w : {static_cast<QWidget*>(dialog->chkRechargePreSs), static_cast<QWidget*>(dialog->chkRechargePostSs),
                       static_cast<QWidget*>(dialog->chkUsageSelfServicePrePaid),
                       static_cast<QWidget*>(dialog->chkUsageSelfServicePostPaid)})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(dialog->tbsTabs->tabText(i).isEmpty());
    // In a tab text "&" marks a shortcut key, so the text holds "&&".
    EXPECT_EQ(dialog->tbsTabs->tabText(3), QStringLiteral("Cards && members"));  // shown with one "&"
    EXPECT_EQ(dialog->lbl[76]->text(), QStringLiteral("Message & logo files"));
    EXPECT_TRUE(dialog->lbl[84]->text().startsWith(u' '));
    EXPECT_EQ(dialog->lbl[89]->text(), QStringLiteral("Beyond ,  is billed every"));
    EXPECT_EQ(dialog->lbl[43]->text(), modFunctions::funLoadResString(10116));
    EXPECT_EQ(dialog->optUsageDefault[2]->toolTip(), QStringLiteral("Default usage mode"));
    // The goods grid's last column has no header (Qt showed its number, "5",
    // and a reader said it).
    ASSERT_EQ(dialog->fxgServices->columnCount(), 5);
    // The first four columns each need a header.
    for (int c = 0; c < 4; ++c)
        EXPECT_FALSE(dialog->fxgServices->model()->headerData(c, Qt::Horizontal).toString().isEmpty()) << c;
    EXPECT_TRUE(dialog->fxgServices->model()->headerData(4, Qt::Horizontal).toString().isEmpty());
}

TEST_F(OptionsTest, ASecondLocalisationByNameChangesNoText) {
    auto dialog = openDialog();
    // Localises once explicitly, so the snapshot is taken after a first pass.
    dialog->subLocalizeInterface();
    const QStringList before = allTexts(*dialog);
    // Showing the box lets the check at the end prove that the second pass hides it again.
    dialog->chkUsageSelfServicePrePaid->show();
    // invokeMethod returns false when no invokable method has that name, hence ASSERT.
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog.get(), "subLocalizeInterface", Qt::DirectConnection));
    const QStringList after = allTexts(*dialog);
    ASSERT_EQ(after.size(), before.size());
    // Compares index by index, so the failure names which text changed.
    for (int i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].toStdString(), before[i].toStdString()) << i;
    EXPECT_TRUE(dialog->chkUsageSelfServicePrePaid->isHidden());
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(OptionsTest, TheSmallWindowsHaveTheirTexts) {
    frmOptionsWksnLockDriveSelect drives;
    EXPECT_EQ(drives.windowTitle(), modFunctions::funLoadResString(10906));
    EXPECT_EQ(drives.cmdSave->text(), modFunctions::funLoadResString(10908));
    // Index 2 of the drive boxes is the one captioned "C:".
    EXPECT_EQ(drives.chkDrives[2]->text(), QStringLiteral("C:"));
    frmTextPrevew text;
    frmImgPrevew picture;
    for (QDialog* w : {static_cast<QDialog*>(&text), static_cast<QDialog*>(&picture)}) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("File preview"));
        EXPECT_TRUE(QMetaObject::invokeMethod(w, "subLocalizeInterface", Qt::DirectConnection));
    }
    EXPECT_EQ(text.cmdClose->text(), QStringLiteral("Close"));
    EXPECT_TRUE(env.presenter.boxes.isEmpty());
}

TEST_F(OptionsTest, AFailingRelocalisationKeepsTheDialogOpen) {
    // The relocalisation hook that Save calls is made to throw.
    optionsHooks().localizeAllWindows = [] { throw AppError(438, QStringLiteral("Object doesn't support this property or method")); };
    auto dialog = openDialog();
    dialog->cmdSave->click();
    // Save reports the error as box 44 instead of closing.
    EXPECT_EQ(env.presenter.numbers(), QList<qint32>{44});
    EXPECT_TRUE(dialog->isVisible());
}
