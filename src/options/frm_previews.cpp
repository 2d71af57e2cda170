/*
 * Builds two fixed-size modal preview dialogs that share one layout from the helpers below: a
 * 333-pixel square content area inside a boxed outline, with a close button at the lower right.
 * frmTextPrevew shows a file that loadFile reads into a QTextBrowser after construction.
 * frmImgPrevew exposes picLogo for its caller to fill, as cmdPrev_Click does through funLoadImg.
 * Each constructor ends in Form_Load, which resets the fonts and localizes the title and button.
 * The close button only accepts the dialog.
 */
#include "options/frm_previews.h"

#include "core/app_error.h"
#include "core/helpers.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "operators/dialog_common.h"
#include "options/options_texts.h"
#include "options/rtf_reader.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>

namespace {
// Design in pixels at 96 dots per inch: a 333-pixel square box in a
// 341-pixel outline, the close button under it at the right.
constexpr int kClientWidth = 349, kClientHeight = 381, kBox = 333, kOutline = 341;

QFrame* outline(QWidget* owner) {
    auto* shp = new QFrame(owner);
    shp->setObjectName(QStringLiteral("shp"));
    shp->setFrameShape(QFrame::Box);
    // The outline starts 4 pixels in and spans 341 pixels, so it ends at 345 and leaves 4 pixels
    // on the right of the 349-wide client. The content area, at 8, sits 4 pixels inside the
    // outline.
    shp->setGeometry(4, 4, kOutline, kOutline);
    return shp;
}

QPushButton* closeButton(QDialog* owner) {
    QPushButton* b = dialogcommon::button(owner);
    b->setObjectName(QStringLiteral("cmdClose"));
    b->setText(QStringLiteral("_"));
    b->setDefault(true);
    // The button is anchored 8 pixels from the right and bottom: x = 349 - 8 - 89 = 252 and y =
    // 381 - 8 - 25 = 348, just below the outline's bottom edge at 345.
    b->setGeometry(kClientWidth - 8 - 89, kClientHeight - 8 - 25, 89, 25);
    return b;
}

void frame(QDialog* window, const QString& name) {
    window->setObjectName(name);
    // CustomizeWindowHint combined with only the title and close hints leaves out the minimize and
    // maximize buttons.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setModal(true);
    // The fixed size matches the design constants from which every child geometry is computed.
    window->setFixedSize(kClientWidth, kClientHeight);
}
}  // namespace

frmTextPrevew::frmTextPrevew(QWidget* owner) : QDialog(owner) {
    frame(this, QStringLiteral("frmTextPrevew"));
    shp = outline(this);
    fraMessage = new QFrame(this);
    fraMessage->setObjectName(QStringLiteral("fraMessage"));
    fraMessage->setFrameShape(QFrame::NoFrame);
    fraMessage->setGeometry(8, 8, kBox, kBox);
    rtbMessage = new QTextBrowser(fraMessage);
    rtbMessage->setObjectName(QStringLiteral("rtbMessage"));
    rtbMessage->setGeometry(0, 0, kBox, kBox);
    // Clicked links are not followed, so clicking one cannot replace the loaded message.
    rtbMessage->setOpenLinks(false);
    rtbMessage->setFrameShape(QFrame::NoFrame);
    cmdClose = closeButton(this);
    connect(cmdClose, &QPushButton::clicked, this, &frmTextPrevew::cmdClose_Click);
    // Localization runs inside the constructor, so the texts are in place before the caller shows
    // the window.
    Form_Load();
}

void frmTextPrevew::Form_Load() {
    guardShow(QStringLiteral("frmTextPrevew.Form_LoadError"), [&] {
        modGlobalFunctions::subResetFonts(this);
        subLocalizeInterface();
    });
}

void frmTextPrevew::subLocalizeInterface() {
    guardShow(QStringLiteral("frmTextPrevew.subLocalizeInterfaceError"), [&] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(optionstexts::res(10013));
        optionstexts::caption(cmdClose, 10012);
        // The message shown, which Tab reaches to scroll it, as the window says.
        modGlobalFunctions::subNameAfter(rtbMessage, optionstexts::res(10013));
        modGlobalFunctions::subNameControls(this);
    });
}

void frmTextPrevew::loadFile(const QString& path) { rtf::loadFile(path, *rtbMessage->document()); }

void frmTextPrevew::cmdClose_Click() {
    guardShow(QStringLiteral("frmTextPrevew.cmdClose_ClickError"), [&] { accept(); });
}

frmImgPrevew::frmImgPrevew(QWidget* owner) : QDialog(owner) {
    frame(this, QStringLiteral("frmImgPrevew"));
    shp = outline(this);
    // A plain QLabel serves as the picture area. It stays empty until the caller loads an image
    // into it.
    picLogo = new QLabel(this);
    picLogo->setObjectName(QStringLiteral("picLogo"));
    picLogo->setGeometry(8, 8, kBox, kBox);
    // Unscaled, from the top-left corner; a larger picture is cut off.
    picLogo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picLogo->setScaledContents(false);
    cmdClose = closeButton(this);
    connect(cmdClose, &QPushButton::clicked, this, &frmImgPrevew::cmdClose_Click);
    Form_Load();
}

void frmImgPrevew::Form_Load() {
    guardShow(QStringLiteral("frmImgPrevew.Form_LoadError"), [&] {
        modGlobalFunctions::subResetFonts(this);
        subLocalizeInterface();
    });
}

void frmImgPrevew::subLocalizeInterface() {
    guardShow(QStringLiteral("frmImgPrevew.subLocalizeInterfaceError"), [&] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(optionstexts::res(10013));
        optionstexts::caption(cmdClose, 10012);
        modGlobalFunctions::subNameControls(this);
    });
}

void frmImgPrevew::cmdClose_Click() {
    guardShow(QStringLiteral("frmImgPrevew.cmdClose_ClickError"), [&] { accept(); });
}
