#pragma once
// The form of the two password-change windows: the current password, the new
// one twice, Change (default) and Cancel.

#include <QList>
#include <QString>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dialogparts {
struct PasswordForm {
    QLineEdit* oldBox = nullptr;
    QLineEdit* newBox = nullptr;
    QLineEdit* checkBox = nullptr;
    QPushButton* change = nullptr;
    QPushButton* cancel = nullptr;
    QList<QLabel*> labels;
};
PasswordForm buildPasswordForm(QDialog* dialog);
void localizePasswordForm(QDialog* dialog, const PasswordForm& form, qint32 caption);
// The two checks before a change: the current password (message 3) and the
// two new entries (message 4). False after a message; the boxes concerned are
// emptied and the first of them has the focus.
bool passwordFormAccepts(const PasswordForm& form, const QString& currentPassword);
}  // namespace dialogparts

