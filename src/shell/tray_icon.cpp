#include "shell/tray_icon.h"

#include "resources/pictures.h"

#include <QSystemTrayIcon>
#include <QTextDocument>

TrayIconRecord::TrayIconRecord(QObject* parent) : QObject(parent) {}
TrayIconRecord::~TrayIconRecord() = default;

QString TrayIconRecord::shownTip(const QString& text) { return text.left(kTipField - 1); }

bool TrayIconRecord::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIconRecord::add() {
    if (added_) return;
    if (!icon_) {
        icon_ = new QSystemTrayIcon(this);
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick) emit doubleClicked();
            else if (reason == QSystemTrayIcon::Context) emit rightPressed();
        });
    }
    added_ = true;
    apply();
    icon_->show();
}

void TrayIconRecord::modify() {
    if (added_) apply();
}

void TrayIconRecord::remove() {
    if (icon_) icon_->hide();
    added_ = false;
}

void TrayIconRecord::apply() {
    // The picture is looked up first: a number outside the list changes nothing.
    const QIcon picture = pictures::tray(iconIndex);
    shownIcon_ = iconIndex;
    shownTipText_ = shownTip(tip);
    icon_->setIcon(picture);
    // Notices quote workstation names: a tip that would pass for markup is
    // handed over as the markup of its plain text.
    icon_->setToolTip(Qt::mightBeRichText(shownTipText_) ? Qt::convertFromPlainText(shownTipText_, Qt::WhiteSpaceNormal)
                                                         : shownTipText_);
}
