// The workstations page's design: the console row, the tile viewport, the
// selected workstation's panel and the group console's panel with every
// control in its design place (twips), and the workstation menus. Texts come
// from the main window's localisation, behaviour from the console.
#include "console/workstation_page.h"

#include "console/tile_accessible.h"
#include "core/design.h"
#include "core/menu_button.h"
#include "resources/pictures.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

using design::frame;
using design::indexed;
using design::label;
using design::make;
using design::menuItem;
using design::menuSeparator;
using design::shape;
using design::titleLabel;

namespace console {

// Builds the page's controls at design positions in twips. The three helpers add each label or
// button to a ControlArray under its index, so the console and the layout code reach controls by
// number. Each caption label goes into both the window's lbl array and p.lblWksnCaption under the
// same index, which is why the layout can measure captions such as lblWksnCaption[31].
void designWorkstationsPage(WorkstationPage& p, QFrame* page, ControlArray<QLabel>& lbl) {
    // L takes a window-wide label number, not a row number, which is why captions 32, 48 or 56
    // appear among low ones. Every caption is 255 twips high.
    const auto L = [&](QWidget* parent, int index, int left, int top, int width) {
        QLabel* caption = label(parent, indexed(QStringLiteral("lbl"), index), left, top, width, 255);
        lbl.add(index, caption);
        p.lblWksnCaption.add(index, caption);
    };
    // Value labels have their own numbering, apart from the captions': caption 0 sits beside value
    // 1, and caption 32 beside value 4.
    const auto W = [&](QWidget* parent, int index, int left, int top, int width) {
        p.lblWksnSel.add(index, label(parent, indexed(QStringLiteral("lblWksnSel"), index), left, top, width, 255));
    };
    // Button 6 opens the pause choices.
    const auto B = [&](QWidget* parent, int index, int left, int top, int width, int height) {
        const QString name = indexed(QStringLiteral("cmdWksnButtons"), index);
        // Only index 6 becomes a menu button. The width 255 given to index 6 in the tool row and
        // in packToolButtons assumes the same index.
        p.cmdWksnButtons.add(index, index == 6 ? design::menuButton(parent, name, left, top, width, height)
                                               : design::button(parent, name, left, top, width, height));
    };

    // The console row.
    p.fraWksnConsole = frame(page, QStringLiteral("fraWksnConsole"), 0, 0, 2715, 615);
    // The background shape covers the whole console row. Without autofill its palette background
    // would not be painted.
    p.shpWksnConsoleBackground = shape(p.fraWksnConsole, QStringLiteral("shpWksnConsoleBackground"), 0, 0, 2715, 615);
    p.shpWksnConsoleBackground->setAutoFillBackground(true);
    p.imgConsole = label(p.fraWksnConsole, QStringLiteral("imgConsole"), 60, 60, 480, 480);
    p.imgConsole->setPixmap(pictures::console());
    p.imgConsole->setAlignment(Qt::AlignCenter);
    p.lblConsoleName = label(p.fraWksnConsole, QStringLiteral("lblConsoleName"), 600, 60, 2055, 255);
    p.lblConsoleWksnControl = label(p.fraWksnConsole, QStringLiteral("lblConsoleWksnControl"), 600, 330, 2055, 255);

    // The tile viewport and its scroll bar.
    p.fraWksnContainer = frame(page, QStringLiteral("fraWksnContainer"), 0, 675, 2430, 4860);
    // The strip starts at the container's origin. Its 1875-twip height is only the design value,
    // because the strip's height belongs to the tile area.
    p.fraWksn = make<TileList>(p.fraWksnContainer, QStringLiteral("fraWksn"), 0, 0, 2475, 1875);
    p.fraWksn->setFrameShape(QFrame::NoFrame);
    // The scroll bar is a child of the page, not of the container, so it is neither clipped nor
    // moved with the strip. subResizeWorkstations gives it the container's top and height.
    p.fsbWksn = make<QScrollBar>(page, QStringLiteral("fsbWksn"), 2450, 600, 255, 6075);
    p.fsbWksn->setOrientation(Qt::Vertical);

    // The selected workstation's panel.
    p.fraWksnControls = frame(page, QStringLiteral("fraWksnControls"), 2765, 0, 6750, 5535);
    // The border fills the panel. The layout re-places it at the panel's width and the page's
    // height.
    p.shpWksnControlsBorder = shape(p.fraWksnControls, QStringLiteral("shpWksnControlsBorder"), 0, 0, 6750, 5535);
    // The title is value label 0. It spans the full panel width and is 315 twips high, so the
    // first row starts below it, at 420.
    p.lblWksnSel.add(0, titleLabel(p.fraWksnControls, QStringLiteral("lblWksnSel_0"), 0, 0, 6750, 315));
    L(p.fraWksnControls, 0, 60, 420, 2355);
    W(p.fraWksnControls, 1, 2460, 420, 4090);

    // The session info holds three fixed rows at tops 0, 360 and 720, then the session-type frames
    // at 1080 and the chat below them.
    p.fraWksnSessionInfo = frame(p.fraWksnControls, QStringLiteral("fraWksnSessionInfo"), 60, 780, 6375, 4095);
    L(p.fraWksnSessionInfo, 1, 0, 0, 2355);
    W(p.fraWksnSessionInfo, 2, 2400, 0, 4090);
    L(p.fraWksnSessionInfo, 2, 0, 360, 2355);
    W(p.fraWksnSessionInfo, 3, 2400, 360, 4090);
    L(p.fraWksnSessionInfo, 32, 0, 720, 2355);
    W(p.fraWksnSessionInfo, 4, 2400, 720, 4090);

    // The session frames: caption and value rows 360 twips apart, each
    // caption beside the value it names.
    const auto rows = [&](QFrame* f, int top, std::initializer_list<std::pair<int, int>> captionValue) {
        // Each {caption, value} pair shares a top, and the next pair goes 360 twips lower. For
        // fraWksnCrdInfo starting at 120, the rows sit at 120, 480, 840 and 1200, and the last
        // ends at 1455, inside the frame's 1515 twips.
        for (const auto& [caption, value] : captionValue) {
            L(f, caption, 60, top, 2295);
            W(f, value, 2400, top, 4090);
            top += 360;
        }
    };
    // All four session-type frames share one rectangle at top 1080. They are hidden below, so none
    // shows until code elsewhere shows one.
    p.fraWksnCrdInfo = frame(p.fraWksnSessionInfo, QStringLiteral("fraWksnCrdInfo"), 0, 1080, 6375, 1515);
    rows(p.fraWksnCrdInfo, 120, {{3, 6}, {4, 7}, {28, 8}, {29, 9}});
    // Button 11 sits in the top row of the card frame. The layout moves it to the right end of
    // value 6 and narrows that value to make room.
    B(p.fraWksnCrdInfo, 11, 4740, 60, 375, 315);
    p.fraWksnCliInfo = frame(p.fraWksnSessionInfo, QStringLiteral("fraWksnCliInfo"), 0, 1080, 6375, 1515);
    // Values run 13 down to 10 here, so value 13 is in the top row beside button 12. The layout
    // narrows lblWksnSel[13] for that button.
    rows(p.fraWksnCliInfo, 60, {{48, 13}, {47, 12}, {46, 11}, {45, 10}});
    B(p.fraWksnCliInfo, 12, 4740, 60, 375, 315);
    p.fraWksnSelfserveInfo = frame(p.fraWksnSessionInfo, QStringLiteral("fraWksnSelfserveInfo"), 0, 1080, 6375, 375);
    rows(p.fraWksnSelfserveInfo, 60, {{6, 5}});
    p.fraWksnSelfservePrepaidInfo =
        frame(p.fraWksnSessionInfo, QStringLiteral("fraWksnSelfservePrepaidInfo"), 0, 1080, 6375, 375);
    rows(p.fraWksnSelfservePrepaidInfo, 60, {{56, 14}});
    for (QFrame* f : {p.fraWksnCrdInfo, p.fraWksnCliInfo, p.fraWksnSelfserveInfo, p.fraWksnSelfservePrepaidInfo})
        f->hide();

    p.fraWksnChat = frame(p.fraWksnSessionInfo, QStringLiteral("fraWksnChat"), 0, 2580, 6015, 1335);
    L(p.fraWksnChat, 55, 60, 120, 2295);
    // The history is read-only. The layout scrolls it to its end after each resize.
    p.txtWksnChatHist = make<QPlainTextEdit>(p.fraWksnChat, QStringLiteral("txtWksnChatHist"), 2400, 120, 2655, 615);
    p.txtWksnChatHist->setReadOnly(true);
    // The entry row's design top is 780. The layout moves it to the bottom of the chat frame.
    p.fraWksnChatEntry = frame(p.fraWksnChat, QStringLiteral("fraWksnChatEntry"), 0, 780, 5475, 315);
    // The shape draws the box for the frameless text field, which sits 60 twips inside it:
    // 2400+60=2460 across and 0+60=60 down.
    p.shpWksnChatHist = shape(p.fraWksnChatEntry, QStringLiteral("shpWksnChatHist"), 2400, 0, 2220, 315);
    p.txtWksnChat = make<QLineEdit>(p.fraWksnChatEntry, QStringLiteral("txtWksnChat"), 2460, 60, 2115, 195);
    p.txtWksnChat->setFrame(false);
    B(p.fraWksnChatEntry, 13, 4680, 0, 375, 315);

    // The design top 5640 lies below the panel's 5535 twips. subResizeWorkstations pins the frame
    // to the border's bottom, e.g. 5535-615-60=4860.
    p.fraWksnButtons = frame(p.fraWksnControls, QStringLiteral("fraWksnButtons"), 0, 5640, 8835, 615);
    const int row[] = {0, 1, 2, 3, 14, 15, 4, 5, 6, 7, 8, 9, 10};
    int left = 60;
    for (int i : row) {
        // Button 6, the menu button, is 255 twips wide. Every other tool button is 585.
        const int width = (i == 6) ? 255 : 585;
        B(p.fraWksnButtons, i, left, 60, width, 495);
        // Buttons 7 and 8 (resume) share one place, as do 1 and 15 (charge, cancel).
        if (i != 7 && i != 1) left += width + 30;
    }
    // The check box follows the last placed button. packToolButtons later repacks the row by
    // visibility and moves the box again.
    p.chkWksnConnect = make<QCheckBox>(p.fraWksnButtons, QStringLiteral("chkWksnConnect"), left, 180, 1215, 255);

    // The group console's panel, in the same rectangle.
    p.fraWksnConsoleControls = frame(page, QStringLiteral("fraWksnConsoleControls"), 2765, 0, 6750, 5535);
    p.shpWksnConsoleControlsBorder =
        shape(p.fraWksnConsoleControls, QStringLiteral("shpWksnConsoleControlsBorder"), 0, 0, 6750, 5535);
    p.lblConsoleSel.add(0, titleLabel(p.fraWksnConsoleControls, QStringLiteral("lblConsoleSel_0"), 0, 0, 6750, 315));
    QFont bold = p.lblConsoleSel[0]->font();
    bold.setBold(true);
    p.lblConsoleSel[0]->setFont(bold);
    // Each pair is a caption number and an lblConsoleSel index. The rows fall at 420, 780 and
    // 1140, and caption 31 is the one the layout measures to size these values.
    const int consoleRows[][2] = {{31, 1}, {37, 2}, {30, 3}};
    int top = 420;
    for (const auto& r : consoleRows) {
        L(p.fraWksnConsoleControls, r[0], 60, top, 2355);
        p.lblConsoleSel.add(r[1], label(p.fraWksnConsoleControls, indexed(QStringLiteral("lblConsoleSel"), r[1]), 2460,
                                        top, 4090, 255));
        top += 360;
    }
    p.fraWksnConsoleWaitList =
        frame(p.fraWksnConsoleControls, QStringLiteral("fraWksnConsoleWaitList"), 2460, 1500, 4090, 1500);
    // Both radio buttons share a parent, so Qt makes them exclusive. All is checked to start.
    p.optConsoleWorkstationsAll = make<QRadioButton>(p.fraWksnConsoleControls,
                                                     QStringLiteral("optConsoleWorkstationsAll"), 60, 3120, 3000, 255);
    p.optConsoleWorkstationsSome = make<QRadioButton>(
        p.fraWksnConsoleControls, QStringLiteral("optConsoleWorkstationsSome"), 3120, 3120, 3400, 255);
    p.optConsoleWorkstationsAll->setChecked(true);
    p.fraWksnConsoleButtons =
        frame(p.fraWksnConsoleControls, QStringLiteral("fraWksnConsoleButtons"), 0, 3720, 8595, 1695);
    for (int i = 0; i <= 8; ++i) {
        const int col = i % 5, line = i / 5;
        p.cmdConsoleButtons.add(i, design::button(p.fraWksnConsoleButtons, indexed(QStringLiteral("cmdConsoleButtons"), i),
                                                  60 + col * 1230, 60 + line * 555, 1185, 495));
    }
    // All workstations are chosen at design: the choice of some starts off.
    p.cmdConsoleButtons[8]->setEnabled(false);
    p.fraWksnConsoleControls->hide();
}

// Items are appended in call order, so this order is the menu's order. Only object names are set
// here, apart from one item's fixed text.
void designWorkstationMenus(WorkstationPage& p, QMenu* w, QWidget* owner) {
    p.mnuWksnShowConsole = menuItem(w, QStringLiteral("mnuWksnShowConsole"));
    // F2 gives the next tile, Shift+F2 the previous, and Ctrl+F2 the console panel.
    p.mnuWksnShowConsole->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F2));
    p.mnuWksnShowPrev = menuItem(w, QStringLiteral("mnuWksnShowPrev"));
    p.mnuWksnShowPrev->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F2));
    p.mnuWksnShowNext = menuItem(w, QStringLiteral("mnuWksnShowNext"));
    p.mnuWksnShowNext->setShortcut(QKeySequence(Qt::Key_F2));
    // The main menu's separators mnu6, mnu0 and mnu2 are not kept in p, unlike mnu9 and mnu10 of
    // the drop-down.
    menuSeparator(w, QStringLiteral("mnu6"));
    p.mnuWksnActivate = menuItem(w, QStringLiteral("mnuWksnActivate"));
    p.mnuWksnBloc = menuItem(w, QStringLiteral("mnuWksnBloc"));
    menuSeparator(w, QStringLiteral("mnu0"));
    p.mnuWksnPaySession = menuItem(w, QStringLiteral("mnuWksnPaySession"));
    p.mnuWksnCancelPaySession = menuItem(w, QStringLiteral("mnuWksnCancelPaySession"));
    p.mnuWksnUnpaid = menuItem(w, QStringLiteral("mnuWksnUnpaid"));
    p.mnuWksnUnblock = menuItem(w, QStringLiteral("mnuWksnUnblock"));
    p.mnuWksnStartSelfServPrePaid = menuItem(w, QStringLiteral("mnuWksnStartSelfServPrePaid"));
    p.mnuWksnClose = menuItem(w, QStringLiteral("mnuWksnClose"));
    p.mnuWksnPause = menuItem(w, QStringLiteral("mnuWksnPause"));
    p.mnuWksnLock = menuItem(w, QStringLiteral("mnuWksnLock"));
    p.mnuWksnFollow = menuItem(w, QStringLiteral("mnuWksnFollow"));
    p.mnuWksnPlay = menuItem(w, QStringLiteral("mnuWksnPlay"));
    p.mnuWksnCrdRecharge = menuItem(w, QStringLiteral("mnuWksnCrdRecharge"));
    p.mnuWksnCrdDisable = menuItem(w, QStringLiteral("mnuWksnCrdDisable"));
    p.mnuWksnCrdHistory = menuItem(w, QStringLiteral("mnuWksnCrdHistory"));
    // The item is checkable. Its handler toggles forced connection for the selected workstation.
    p.mnuWksnConnect = menuItem(w, QStringLiteral("mnuWksnConnect"));
    p.mnuWksnConnect->setCheckable(true);
    menuSeparator(w, QStringLiteral("mnu2"));
    p.mnuWksnActivateConsole = menuItem(w, QStringLiteral("mnuWksnActivateConsole"));
    // Its handler flips blnConsoleActive and mirrors it with setChecked, so the check mark tracks
    // the console's state.
    p.mnuWksnActivateConsole->setCheckable(true);
    p.mnuWksnActivateConsole->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    // The object name is set on both the submenu and its action, so either can be found by name.
    p.mnuWksnSetSize = w->addMenu(QString());
    p.mnuWksnSetSize->setObjectName(QStringLiteral("mnuWksnSetSize"));
    p.mnuWksnSetSize->menuAction()->setObjectName(QStringLiteral("mnuWksnSetSize"));
    // The size items are indexed 1 and 2, and 1 starts checked. mnuWksnSize_Click keeps exactly
    // one item checked by comparing indexes.
    for (int i = 1; i <= 2; ++i) {
        QAction* a = menuItem(p.mnuWksnSetSize, indexed(QStringLiteral("mnuWksnSize"), i));
        a->setCheckable(true);
        a->setChecked(i == 1);
        p.mnuWksnSize.add(i, a);
    }
    p.mnuWksnShutdown = menuItem(w, QStringLiteral("mnuWksnShutdown"));
    // Shift+Delete opens shutdown and Shift+Insert opens boot.
    p.mnuWksnShutdown->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    p.mnuWksnBoot = menuItem(w, QStringLiteral("mnuWksnBoot"));
    p.mnuWksnBoot->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    // F12 runs the companion program. Its handler starts the program only when the path is
    // executable.
    p.mnuWknControlValue = menuItem(w, QStringLiteral("mnuWknControlValue"));
    p.mnuWknControlValue->setText(QStringLiteral("ควบคุมความดังของลำโพง.."));
    p.mnuWknControlValue->setShortcut(QKeySequence(Qt::Key_F12));
    p.mnuWksnUserRelease = menuItem(w, QStringLiteral("mnuWksnUserRelease"));
    p.mnuWksnKillConnect = menuItem(w, QStringLiteral("mnuWksnKillConnect"));
    p.mnuWksnMakeCafes = menuItem(w, QStringLiteral("mnuWksnMakeCafes"));
    p.mnuWksnRemoveKnown = menuItem(w, QStringLiteral("mnuWksnRemoveKnown"));

    // The drop-down is owned by owner and repeats the main items with a DD suffix.
    p.mnuWksnDropDown = design::popupMenu(owner, QStringLiteral("mnuWksnDropDown"));
    QMenu* d = p.mnuWksnDropDown;
    p.mnuWksnActivateDD = menuItem(d, QStringLiteral("mnuWksnActivateDD"));
    p.mnuWksnBlocDD = menuItem(d, QStringLiteral("mnuWksnBlocDD"));
    // The separators are kept in p so the console can reach them.
    p.mnu9 = menuSeparator(d, QStringLiteral("mnu9"));
    p.mnuWksnPaySessionDD = menuItem(d, QStringLiteral("mnuWksnPaySessionDD"));
    p.mnuWksnUnblockDD = menuItem(d, QStringLiteral("mnuWksnUnblockDD"));
    p.mnuWksnStartSelfServPrePaidDD = menuItem(d, QStringLiteral("mnuWksnStartSelfServPrePaidDD"));
    p.mnuWksnCloseDD = menuItem(d, QStringLiteral("mnuWksnCloseDD"));
    p.mnuWksnPauseDD = menuItem(d, QStringLiteral("mnuWksnPauseDD"));
    p.mnuWksnLockDD = menuItem(d, QStringLiteral("mnuWksnLockDD"));
    p.mnuWksnFollowDD = menuItem(d, QStringLiteral("mnuWksnFollowDD"));
    p.mnuWksnPlayDD = menuItem(d, QStringLiteral("mnuWksnPlayDD"));
    p.mnuWksnCrdRechargeDD = menuItem(d, QStringLiteral("mnuWksnCrdRechargeDD"));
    p.mnuWksnCrdDisableDD = menuItem(d, QStringLiteral("mnuWksnCrdDisableDD"));
    p.mnuWksnCrdHistoryDD = menuItem(d, QStringLiteral("mnuWksnCrdHistoryDD"));
    p.mnu10 = menuSeparator(d, QStringLiteral("mnu10"));
    // Its handler wakes the selected workstation directly while a tile is active. Otherwise it
    // opens the boot dialog.
    p.mnuWksnBootDD = menuItem(d, QStringLiteral("mnuWksnBootDD"));
    p.mnuWksnShutdownDD = menuItem(d, QStringLiteral("mnuWksnShutdownDD"));
    p.mnuWksnUserReleaseDD = menuItem(d, QStringLiteral("mnuWksnUserReleaseDD"));
    p.mnuWksnKillConnectDD = menuItem(d, QStringLiteral("mnuWksnKillConnectDD"));
    p.mnuWksnMakeCafesDD = menuItem(d, QStringLiteral("mnuWksnMakeCafesDD"));
    p.mnuWksnRemoveKnownDD = menuItem(d, QStringLiteral("mnuWksnRemoveKnownDD"));
    p.mnuWksnUnpaidDD = menuItem(d, QStringLiteral("mnuWksnUnpaidDD"));
    // The administrator's, shown by the selected tile's command availability.
    for (QAction* item : {p.mnuWksnMakeCafes, p.mnuWksnRemoveKnown, p.mnuWksnMakeCafesDD, p.mnuWksnRemoveKnownDD})
        item->setVisible(false);

    // This is the menu of pause choices under tool button 6. Pause and lock start disabled and
    // follow starts enabled. Pause is set as the menu's default action.
    p.mnuWksnPauseDropDown = design::popupMenu(owner, QStringLiteral("mnuWksnPauseDropDown"));
    p.mnuWksnPauseOne = menuItem(p.mnuWksnPauseDropDown, QStringLiteral("mnuWksnPauseOne"));
    p.mnuWksnLockOne = menuItem(p.mnuWksnPauseDropDown, QStringLiteral("mnuWksnLockOne"));
    p.mnuWksnFollowOne = menuItem(p.mnuWksnPauseDropDown, QStringLiteral("mnuWksnFollowOne"));
    p.mnuWksnPauseOne->setEnabled(false);
    p.mnuWksnLockOne->setEnabled(false);
    p.mnuWksnPauseDropDown->setDefaultAction(p.mnuWksnPauseOne);
}

}  // namespace console
