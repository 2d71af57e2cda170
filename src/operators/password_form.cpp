#include "operators/password_form.h"

#include "core/helpers.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "operators/dialog_parts.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogparts {

PasswordForm buildPasswordForm(QDialog* dialog) {
    fixedFrame(dialog);
    PasswordForm f;
    f.oldBox = passwordBox(dialog);
    f.newBox = passwordBox(dialog);
    f.checkBox = passwordBox(dialog);
    auto* grid = new QGridLayout;
    int row = 0;
    for (QLineEdit* box : {f.oldBox, f.newBox, f.checkBox}) {
        selectAllOnFocus(box);
        box->setMinimumWidth(180);
        f.labels << plainLabel(dialog);
        grid->addWidget(f.labels.last(), row, 0);
        grid->addWidget(box, row++, 1);
    }
    f.change = button(dialog);
    f.change->setDefault(true);
    f.cancel = button(dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(f.change);
    buttons->addWidget(f.cancel);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QWidget::setTabOrder(f.oldBox, f.newBox);
    QWidget::setTabOrder(f.newBox, f.checkBox);
    QWidget::setTabOrder(f.checkBox, f.change);
    QWidget::setTabOrder(f.change, f.cancel);
    return f;
}

void localizePasswordForm(QDialog* dialog, const PasswordForm& form, qint32 caption) {
    modGlobalFunctions::subSetCharset(dialog, intInterfaceLanguageCharset);
    dialog->setWindowTitle(res(caption));
    form.labels[0]->setText(res(10126));
    form.labels[1]->setText(res(10127));
    form.labels[2]->setText(res(10128));
    form.change->setText(res(10129));
    form.cancel->setText(res(10123));
}

bool passwordFormAccepts(const PasswordForm& form, const QString& currentPassword) {
    if (form.oldBox->text() != currentPassword) {
        modMessageManager::funMsg(3);
        form.oldBox->clear();
        modGlobalFunctions::funSetFocus(form.oldBox);
        return false;
    }
    if (form.checkBox->text() != form.newBox->text()) {
        modMessageManager::funMsg(4);
        form.newBox->clear();
        form.checkBox->clear();
        modGlobalFunctions::funSetFocus(form.newBox);
        return false;
    }
    return true;
}

}  // namespace dialogparts

