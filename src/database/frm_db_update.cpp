/*
 * A non-modal progress window for the schema upgrade that stays above every window. Its progress
 * bar sits inside a frame without a layout, so placeProgressBar sizes it after loading and on
 * every resize.
 */
#include "database/frm_db_update.h"

#include "core/app_error.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

frmDBUpdate::frmDBUpdate(QWidget* parent) : QDialog(parent) {
    // CustomizeWindowHint with only a title hint gives a title bar with no close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    setModal(false);
    img = new QLabel(this);
    img->setPixmap(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    lbl = new QLabel(this);
    lbl->setTextFormat(Qt::PlainText);
    lbl->setWordWrap(true);
    shp1 = new QFrame(this);
    shp1->setFrameShape(QFrame::Box);
    shp1->setFixedHeight(22);
    // A child of the frame, not of a layout, so its geometry is set by hand.
    pgbDBUpgrade = new QProgressBar(shp1);
    pgbDBUpgrade->setTextVisible(false);

    auto* top = new QHBoxLayout;
    top->addWidget(img, 0, Qt::AlignTop);
    top->addWidget(lbl, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(shp1);
    resize(380, 110);
    Form_Load();
}

void frmDBUpdate::Form_Load() {
    guardShow(QStringLiteral("frmDBUpdate.Form_LoadError"), [this] {
        modGlobalFunctions::subResetFonts(this);
        subLocalizeInterface();
        // Places the bar at the frame's size once the layout exists.
        placeProgressBar();
    });
}

void frmDBUpdate::subLocalizeInterface() {
    guardShow(QStringLiteral("frmDBUpdate.subLocalizeInterfaceError"), [this] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(modFunctions::funLoadResString(10000) + QStringLiteral(" - ") + modFunctions::funLoadResString(10971));
        lbl->setText(modFunctions::funLoadResString(10972));
        modGlobalFunctions::subNameControls(this);
    });
}

void frmDBUpdate::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Keeps the bar filling the frame whenever the window changes size.
    placeProgressBar();
}

// One pixel inside the frame on every side.
void frmDBUpdate::placeProgressBar() { pgbDBUpgrade->setGeometry(1, 1, shp1->width() - 2, shp1->height() - 2); }
