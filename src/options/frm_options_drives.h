#pragma once
// The locked-drive window: one box per drive letter A to Z, ticked for the
// drives of the pending mask. Save stores the ticked drives as the pending
// mask (lngLockedDrivesPending); Cancel and the close box leave it.

#include "core/control_array.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

class frmOptionsWksnLockDriveSelect : public QDialog {
    Q_OBJECT
public:
    explicit frmOptionsWksnLockDriveSelect(QWidget* owner = nullptr);

    Q_INVOKABLE void subLocalizeInterface();

    ControlArray<QCheckBox> chkDrives;  // 0 (A:) to 25 (Z:)
    ControlArray<QLabel> lbl;           // 0 and 1
    QFrame* fraDrives;
    QPushButton* cmdSave;
    QPushButton* cmdCancel;

    void Form_Load();
    void cmdSave_Click();
    void cmdCancel_Click();
};

namespace drivemask {
// The drive letters of bits 25 down to 0 taken by subtraction: a mask
// holding no bit of its own above Z (2^26) counts as every letter.
QList<int> letters(qint32 mask);
}  // namespace drivemask
