/*
 * Presents the locked drives as 26 tick boxes, A: to Z:, with two labels above them and Save and
 * Cancel below. The constructor builds the widgets and then calls Form_Load. Form_Load localizes
 * the texts, gives each box its letter, and ticks each box whose bit drivemask::letters finds in
 * lngLockedDrivesPending. Save folds the ticks back into that same global as a bit mask and
 * accepts the dialog. Cancel rejects it without touching the global.
 */
#include "options/frm_options_drives.h"

#include "core/app_error.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "operators/dialog_common.h"
#include "options/frm_options.h"
#include "options/options_texts.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace drivemask {
QList<int> letters(qint32 mask) {
    QList<int> found;
    // The mask is widened to 64 bits so that subtracting bit 25 cannot overflow. A negative mask
    // fails every test below and yields an empty list.
    qint64 m = mask;
    for (int n = 25; n >= 0; --n) {
        const qint64 bit = qint64(1) << n;
        if (m - bit >= 0) {
            m -= bit;
            // Prepending while n falls keeps the list ascending: mask 5 yields 2 and then 0,
            // stored as [0, 2], that is A: and C:.
            found.prepend(n);
        }
    }
    return found;
}
}  // namespace drivemask

frmOptionsWksnLockDriveSelect::frmOptionsWksnLockDriveSelect(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmOptionsWksnLockDriveSelect"));
    dialogcommon::fixedFrame(this);
    setWindowFlag(Qt::WindowCloseButtonHint, true);
    for (int i : {0, 1}) {
        QLabel* l = dialogcommon::plainLabel(this);
        l->setObjectName(QStringLiteral("lbl_%1").arg(i));
        l->setText(QStringLiteral("_"));
        lbl.add(i, l);
    }
    lbl[0]->setWordWrap(true);
    fraDrives = new QFrame(this);
    fraDrives->setObjectName(QStringLiteral("fraDrives"));
    auto* grid = new QGridLayout(fraDrives);
    for (int c = 0; c < 26; ++c) {
        auto* box = new QCheckBox(QStringLiteral("_"), fraDrives);
        box->setObjectName(QStringLiteral("chkDrives_%1").arg(c));
        chkDrives.add(c, box);
        // c / 7 and c % 7 put seven boxes in each row: A: to G: fill row 0, and V: to Z: fill row
        // 3, with Z: (25) at column 4.
        grid->addWidget(box, c / 7, c % 7);
    }
    cmdSave = dialogcommon::button(this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setDefault(true);
    cmdCancel = dialogcommon::button(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbl[0]);
    layout->addWidget(lbl[1]);
    layout->addWidget(fraDrives);
    layout->addLayout(buttons);
    // SetFixedSize sizes the window to its contents, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdSave, &QPushButton::clicked, this, &frmOptionsWksnLockDriveSelect::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptionsWksnLockDriveSelect::cmdCancel_Click);
    // Form_Load has to run after all 26 boxes exist, because it indexes every one of them.
    Form_Load();
}

void frmOptionsWksnLockDriveSelect::Form_Load() {
    guardShow(QStringLiteral("frmOptionsWksnLockDriveSelect.Form_LoadError"), [&] {
        modGlobalFunctions::subResetFonts(this);
        subLocalizeInterface();
        const QList<int> ticked = drivemask::letters(lngLockedDrivesPending);
        for (int c = 25; c >= 0; --c) {
            chkDrives[c]->setText(QChar(u'A' + c) + QStringLiteral(":"));
            chkDrives[c]->setChecked(ticked.contains(c));
        }
        // subLocalizeInterface already named the controls, but at that point the boxes still read
        // "_". This second pass picks up the letters.
        modGlobalFunctions::subNameControls(this);  // the drives' letters are their names
    });
}

void frmOptionsWksnLockDriveSelect::subLocalizeInterface() {
    guardShow(QStringLiteral("frmOptionsWksnLockDriveSelect.subLocalizeInterfaceError"), [&] {
        using namespace optionstexts;
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(res(10906));
        caption(lbl[0], 10905);
        caption(lbl[1], 10906);
        caption(cmdSave, 10908);
        caption(cmdCancel, 10907);
        modGlobalFunctions::subNameControls(this);
    });
}

void frmOptionsWksnLockDriveSelect::cmdSave_Click() {
    guardShow(QStringLiteral("frmOptionsWksnLockDriveSelect.cmdSave_ClickError"), [&] {
        qint32 mask = 0;
        // Each bit is added at most once, so the sum equals a bitwise OR. Ticking A: and C: gives
        // 1 + 4 = 5, and ticking all 26 gives 2^26 - 1, which fits in 32 bits.
        for (int i = 0; i < 26; ++i)
            if (chkDrives[i]->isChecked()) mask += qint32(1) << i;
        lngLockedDrivesPending = mask;
    });
    // Closed whether or not the mask could be summed up.
    accept();
}

void frmOptionsWksnLockDriveSelect::cmdCancel_Click() {
    // Rejecting closes the dialog with lngLockedDrivesPending unchanged, so the pending mask keeps
    // its earlier value.
    guardShow(QStringLiteral("frmOptionsWksnLockDriveSelect.cmdCancel_ClickError"), [&] { reject(); });
}
