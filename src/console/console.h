#pragma once
// The workstation console: the tiles of the workstation places and their
// half-second refresh, the group console, the detail panel of the selected
// workstation, its tool buttons, chat and menus, and the boot and shutdown
// dialogs. One console drives the workstations page of one main window; the
// shell attaches it when it builds the window and calls its procedures. The
// handlers keep the names the main window's design gives them.
//
// A command acts on the workstation the operator chose: the record is taken
// once, when the command starts, and kept across its questions and dialogs
// (the 500 ms refresh may meanwhile put another workstation in that tile).
// When that record is no longer connected by the time the command would send
// to it, the command fails (message 44) and sends nothing.

#include "console/command_availability.h"
#include "console/tile_names.h"
#include "console/frm_wksn_selection_popup.h"
#include "console/workstation_page.h"
#include "core/control_array.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class QWheelEvent;
class clsWorkstation;
class ucWorkstation;

// The record of the selected tile; set by the refresh and by a click on a
// tile. Never null: an empty record until a tile was selected.
extern std::shared_ptr<clsWorkstation> objSelectedWorkstation;

namespace console {

class WorkstationConsole : public QObject {
    Q_OBJECT
public:
    WorkstationConsole(WorkstationPage& page, ConsoleHost host, QObject* parent = nullptr);
    ~WorkstationConsole() override;

    // The attached console, nullptr when none.
    static WorkstationConsole* instance();

    WorkstationPage& p;
    ConsoleHost host;
    ControlArray<ucWorkstation> ucWorkstations;  // tile i shows place i; tile 1 always exists

    // ---------------------------------------------------------- tile area
    void subInitWorkstations();
    void subUpdateUIWorkstations();
    void ucWorkstations_Click(int index);
    void ucWorkstations_RightClick(int index, qint16 shift, float x, float y);
    // The Menu key or Shift+F10 on a tile: as a right press on it, the menu
    // opening under the tile's left end.
    void ucWorkstations_MenuKey(int index);
    // An arrow key on tile `index` moves the selection as F2 (Down, Right)
    // and Shift+F2 (Up, Left) do; Home and End to the first and the last
    // tile, Page Up and Page Down by the tiles the viewport shows, stopping
    // at the ends. While no tile is chosen (the group console is), the keys
    // go on from the tile the focus is on.
    void ucWorkstations_KeyDown(int index, int key);
    void fsbWksn_Change();
    // The scroll bar's range for the tile strip and the viewport's height:
    // the rows that do not fit, never below 0.
    void fitTileScrollRange();
    // Sets Active on tile `index` and clears it on the others.
    void setActiveTile(int index);
    // Tab reaches the tile list once, at the selected tile (else tile 1, the
    // group console staying chosen); the other tiles take the focus by a
    // click or the arrow keys.
    void keepTileTabStop();
    bool anyActiveTile() const;
    // The index of the selected tile, 0 while none is.
    int selectedTile() const;
    // After a command: the keyboard focus back to the chosen tile (tile 1
    // while none is), brought into view, so that a reader says the
    // workstation the menus and the panel act on and the arrow keys go on
    // from it; a failure is ignored.
    void focusChosenTile();
    // The keyboard focus to tile `index` (the selection moved by the keyboard).
    void focusTile(int index);
    // Scrolls the tile list so that tile `index` is in view.
    void scrollTileIntoView(int index);
    // Tile `index` selected and focused, as the keyboard moves the selection.
    void showTile(int index);
    // The tiles the viewport shows whole or in part at once, at least 1.
    int tilesInView() const;

    // ------------------------------------------------------ group console
    void fraWksnConsole_Click();
    void subUpdateUIConsole();
    void cmdConsoleButtons_Click(int index);
    void optConsoleWorkstationsAll_Click();
    void optConsoleWorkstationsSome_Click();
    frmWksnSelectionPopup* selectionPopup() const { return popup_; }

    // ------------------------------------------------------- detail panel
    void subUpdateUISelectedWorkstation(const clsWorkstation& ws);

    // ------------------------------------------------ tool buttons, chat
    void cmdWksnButtons_Click(int index);
    void cmdWksnButtons_MouseDown(int index);
    void chkWksnConnect_MouseUp();
    void txtWksnChat_GotFocus();
    // What the force-connected toggle shows afterwards.
    void showForceConnected(qint16 forced);
    // True while the operator has this workstation's chat in front of him.
    bool isChatShown(const clsWorkstation& w) const;
    // Whether the chat line holds what was typed for this workstation.
    bool chatLineIsFor(const clsWorkstation& w) const;

    // ------------------------------------------------------------- menus
    void mnuWksnActivate_Click();
    void mnuWksnBloc_Click();
    void mnuWksnUnblock_Click();
    void mnuWksnClose_Click();
    void mnuWksnPause_Click();
    void mnuWksnLock_Click();
    void mnuWksnFollow_Click();
    void mnuWksnPlay_Click();
    void mnuWksnPauseOne_Click();
    void mnuWksnLockOne_Click();
    void mnuWksnFollowOne_Click();
    void mnuWksnPaySession_Click();
    void mnuWksnCancelPaySession_Click();
    void mnuWksnStartSelfServPrePaid_Click();
    void mnuWksnCrdRecharge_Click();
    void mnuWksnCrdDisable_Click();
    void mnuWksnCrdHistory_Click();
    void mnuWksnConnect_Click();
    void mnuWksnUserRelease_Click();
    void mnuWksnKillConnect_Click();
    void mnuWksnShutdown_Click();
    void mnuWksnBoot_Click();
    void mnuWksnShowConsole_Click();
    void mnuWksnShowPrev_Click();
    void mnuWksnShowNext_Click();
    // The tile F2 and Shift+F2 select after and before tile `from` (0: none
    // chosen), wrapping.
    int tileAfter(int from) const;
    int tileBefore(int from) const;
    void mnuWksnActivateConsole_Click();
    void mnuWksnSize_Click(int index);
    void mnuWknControlValue_Click();
    void mnuWksnBootDD_Click();
    // The café's list, the administrator's: the selected connected
    // workstation made one of the café's (asking, in a full list, which
    // workstation that is off it replaces), the selected workstation that is
    // off removed from the list (asked first). The tile then chosen is the
    // one that shows the workstation acted on, or the same place.
    void mnuWksnMakeCafes_Click();
    void mnuWksnRemoveKnown_Click();
    // The post-paid sessions the counter has not settled, paid or their
    // charge cancelled.
    void mnuWksnUnpaid_Click();

    // ------------------------------------------------------------ layout
    void subResizeWorkstations();

    // The refresh memory of the detail panel.
    qint32 lngLastChatLength = 0;
    qint16 intLastSessionType = 0;
    bool blnLastPanelVisible = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    void connectTile(int index);
    ucWorkstation* createTile(int index);
    // Tile `index` chosen whole (the tile, the panel, the selected record, the
    // menus), in view; the keyboard focus on another tile goes along to it.
    void selectTile(int index);
    // Whether place `index` shows a workstation: a known one, or a visitor.
    static bool showsWorkstation(int index);
    // After the tiles were refreshed: the tile that shows `record` chosen
    // (else place `fallback`, or the last), the focus going along as a
    // command leaves it.
    void chooseTileOf(const clsWorkstation& record, int fallback);
    // After a rebuild: place `selected` again when it still exists, else the
    // console when it is shown, else tile 1 (0 stands for the console).
    void reselectAfterRebuild(int selected);
    // Whether the main window's keyboard focus is on a tile, and the tile
    // (nullptr when it is not), also while a dialog over the window is active.
    bool tileHasFocus() const;
    ucWorkstation* focusedTile() const;
    // After a rebuild that found the focus on a tile: the focus on the chosen
    // tile (tile 1 while none is), in view, and a reader told.
    void refocusAfterRebuild();
    // Gives every tile what the names too wide for their tiles share
    // (tilenames), left out of them.
    void shareNames();
    // Fails (AppError) when the record is no longer the connected
    // workstation it was when the command started.
    static void requireConnected(const clsWorkstation& record);
    void openSelectionPopup();
    // A wheel over the tile area, handed to the tile list's scroll bar.
    void forwardWheel(QWheelEvent& wheel);
    void runMenu(const char* procedure, void (WorkstationConsole::*handler)());
    // The chat line follows the workstation the panel shows: what was typed
    // for the one shown before is kept for it, what was kept for this one
    // comes back (chat_drafts.cpp).
    void followChatDraft(const clsWorkstation& shown);

    QPointer<frmWksnSelectionPopup> popup_;
    bool forceReleased_ = false;  // a mouse release over "Force cnx." is toggling it
    QVariantMap tileDesign_;  // the stored values every new tile starts from
    // The chat lines the panel's history box shows (the panel alone writes
    // the box), and the length of their joined text.
    QStringList chatLines_;
    qint32 chatLength_ = 0;
    // The adapter address of the connected workstation the chat line is for
    // ("" for none), and the lines typed and not sent for the others.
    QString chatLineFor_;
    QHash<QString, QString> chatDrafts_;
    // The names the shared parts were last worked out from, and those parts.
    QStringList sharedNames_;
    QHash<QString, tilenames::Shared> sharedParts_;  // by name
};

}  // namespace console

namespace modFunctions {
// The console's procedures; each does nothing while no console is attached.
// Failures are logged and raised (error 4646).
void subInitWorkstations();
void subUpdateUIWorkstations();
void subUpdateUIConsole();
void subUpdateUISelectedWorkstation(const clsWorkstation& ws);
// Lays the workstations page out for the window's size (never raises; a
// step that fails is skipped).
void subResizeWorkstations();
}  // namespace modFunctions

namespace console {
// Creates the console for the page (owned by `host.window`) and points the
// server's console hooks at it.
WorkstationConsole* attach(WorkstationPage& page, const ConsoleHost& host);
// The companion program the workstations menu starts, beside the program.
QString companionProgramPath();
}  // namespace console
