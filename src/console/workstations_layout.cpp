// Layout of the workstations page: the console row, the tile viewport and its
// scroll bar, and the two right-hand panels (the selected workstation and the
// group console), which share one rectangle. Tiles, the strip's height and
// the scroll range are the tile area's own.
#include "console/console.h"
#include "console/console_support.h"

#include "core/settings.h"
#include "core/twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <cmath>

namespace console {
// Packs the shown tool buttons from 60 twips with 30-twip gaps, so hidden buttons leave no hole.
// Each width is the larger of the design width and the size hint in twips, so a long text widens
// its button: a 700-twip hint gives 700 and moves the next button 730 along. The check box lands
// 60 twips past the last button's right edge.
void packToolButtons(WorkstationPage& p) {
    // Charge and cancel, then resume and end the pause, are never shown together.
    static constexpr int kOrder[] = {0, 1, 15, 2, 3, 14, 4, 5, 6, 7, 8, 9, 10};
    int left = 60;
    for (int i : kOrder) {
        QPushButton* b = p.cmdWksnButtons[i];
        if (!ownShown(b)) continue;
        const int design = i == 6 ? 255 : 585;
        // The size hint comes in pixels and is converted to twips before being compared with the
        // design width.
        const int width = std::max(design, twips::fromPixelsX(b->sizeHint().width()));
        twips::setLeft(b, left);
        twips::setWidth(b, width);
        left += width + 30;
    }
    twips::setLeft(p.chkWksnConnect, left + 30);
}

// The steps run in order because later steps read sizes that earlier ones set, such as V and the
// panel widths. The container's top depends on blnConsoleActive, so this runs again after the
// console is toggled.
void WorkstationConsole::subResizeWorkstations() {
    WorkstationPage* w = &p;
    using namespace twips;
    const QFrame* page = host.fraFunctions1;
    const int PW = width(page), PH = height(page);
    int V = 0;

    // Tile viewport and scroll bar.
    step([&] { setWidth(w->fraWksnContainer, static_cast<int>(std::lround(2415 + perPixelX()))); });
    // With the console row shown, the container starts 60 twips below it: 615+60=675 at design.
    step([&] { setTop(w->fraWksnContainer, blnConsoleActive ? height(w->fraWksnConsole) + 60 : 0); });
    step([&] { setHeight(w->fraWksnContainer, PH - top(w->fraWksnContainer)); });
    step([&] {
        setTop(w->fsbWksn, top(w->fraWksnContainer));
        setHeight(w->fsbWksn, height(w->fraWksnContainer));
    });
    // The scroll range is fitted only after the viewport's height is final.
    step([&] { fitTileScrollRange(); });

    // The two right-hand panels.
    const auto panel = [&](QFrame* f) {
        setHeight(f, PH);
        setLeft(f, left(w->fsbWksn) + width(w->fsbWksn) + 60);
        // The panel width is PW-strip-scroll bar-90. For PW 9600 with a 2475 strip and a 255
        // scroll bar, that gives 6780.
        setWidth(f, PW - width(w->fraWksn) - width(w->fsbWksn) - 120 + 30);
    };
    step([&] { panel(w->fraWksnControls); });
    step([&] { place(w->shpWksnControlsBorder, 0, 0, width(w->fraWksnControls), PH); });
    step([&] { panel(w->fraWksnConsoleControls); });
    step([&] { place(w->shpWksnConsoleControlsBorder, 0, 0, width(w->fraWksnControls), PH); });

    // Console panel labels.
    step([&] {
        // The value width is the panel width minus the caption width minus 200. A 6750 panel with
        // a 2355 caption gives 4195.
        const int width1 = width(w->fraWksnConsoleControls) - width(w->lblWksnCaption[31]) - 180 - 20;
        for (int i = 1; i <= 3; ++i) setWidth(w->lblConsoleSel[i], width1);
    });

    // Detail panel labels.
    step([&] { setWidth(w->lblWksnSel[0], width(w->fraWksnControls)); });
    step([&] {
        // Later steps reuse V for the values, the history width and the button positions.
        V = width(w->fraWksnControls) - width(w->lblWksnCaption[0]) - 180 - 20;
        for (int i = 1; i <= 4; ++i) setWidth(w->lblWksnSel[i], V);
    });
    step([&] {
        QPushButton* b = w->cmdWksnButtons[11];
        setWidth(w->lblWksnSel[6], V - width(b) - 60);
        // Button 11's left is V plus the caption width plus 100, minus its own width. With V 4195,
        // a 2295 caption and a 375 button, it lands at 6215.
        setLeft(b, V + width(w->lblWksnCaption[3]) - width(b) + 100);
        for (int i : {7, 5, 9, 8}) setWidth(w->lblWksnSel[i], V);
    });
    step([&] {
        QPushButton* b = w->cmdWksnButtons[12];
        setWidth(w->lblWksnSel[13], V - width(b) - 60);
        setLeft(b, V + width(w->lblWksnCaption[48]) - width(b) + 100);
        for (int i : {12, 11, 10, 14}) setWidth(w->lblWksnSel[i], V);
    });

    // Detail panel frames.
    step([&] {
        const QFrame* border = w->shpWksnControlsBorder;
        // The buttons frame is pinned 60 twips above the border's bottom.
        setTop(w->fraWksnButtons, height(border) - height(w->fraWksnButtons) - 60);
        setLeft(w->fraWksnButtons, left(border) + 60);
        setWidth(w->fraWksnButtons, width(border) - 120);
    });
    step([&] {
        setHeight(w->fraWksnSessionInfo, top(w->fraWksnButtons) - top(w->fraWksnSessionInfo) - 60);
        setWidth(w->fraWksnSessionInfo, width(w->fraWksnControls) - 120);
        for (QFrame* f : {w->fraWksnCrdInfo, w->fraWksnCliInfo, w->fraWksnSelfserveInfo, w->fraWksnSelfservePrepaidInfo,
                          w->fraWksnChat})
            setWidth(f, width(w->fraWksnSessionInfo));
    });
    step([&] {
        QFrame* chat = w->fraWksnChat;
        QFrame* entry = w->fraWksnChatEntry;
        QPlainTextEdit* history = w->txtWksnChatHist;
        QPushButton* send = w->cmdWksnButtons[13];
        // The chat takes the rest of the session info below its own top.
        setHeight(chat, height(w->fraWksnSessionInfo) - top(chat) - 60);
        setWidth(entry, width(chat));
        setTop(entry, height(chat) - height(entry));
        setWidth(history, V);
        setHeight(history, height(chat) - height(entry) - top(history) - 60);
        // The history shows its end.
        history->moveCursor(QTextCursor::End);
        history->ensureCursorVisible();
        setWidth(w->txtWksnChat, width(chat) - left(w->txtWksnChat) - width(send) - 120);
        setLeft(send, width(history) + left(history) - width(send));
        setWidth(w->shpWksnChatHist, width(history) - width(send) - 60);
    });

    // The tool row is repacked after the buttons frame has its width.
    step([&] { packToolButtons(p); });

    // Console panel frames.
    step([&] { setWidth(w->lblConsoleSel[0], width(w->fraWksnControls)); });
    step([&] {
        const QFrame* border = w->shpWksnConsoleControlsBorder;
        setTop(w->fraWksnConsoleButtons, height(border) - height(w->fraWksnConsoleButtons) - 60);
        setLeft(w->fraWksnConsoleButtons, left(border) + 60);
        setWidth(w->fraWksnConsoleButtons, width(border) - 120);
    });
}
}  // namespace console

namespace modFunctions {
void subResizeWorkstations() {
    // Forwards to the console when one exists. Otherwise it does nothing.
    if (auto* c = console::WorkstationConsole::instance()) c->subResizeWorkstations();
}
}  // namespace modFunctions
