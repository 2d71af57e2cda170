#pragma once
// What the options dialog needs of the layers above it and beside it: the
// start-up's re-initialisation of the views (the shell's calls, so that they
// reach the tiles, lists and journals whichever of them is built), the main
// window, the console's shutdown dialog, and the tariff, reference and goods
// editors of the set-up pages. The shell sets the first three groups at
// start-up (startup::installHooks); the console and the set-up set theirs.
// Every hook has a harmless default: it does nothing, or the layer's own work.

#include <QString>
#include <functional>

class QWidget;
class frmOptions;

struct OptionsHooks {
    // Re-initialisation of the views, in the order saving calls them.
    std::function<void()> initCards;
    std::function<void()> initClients;
    std::function<void()> initWorkstations;
    std::function<void(bool setDates)> initSessions;
    std::function<void()> initFrmMain;

    // The main window.
    // Tile 1 selected, the single-workstation controls shown, the console's hidden.
    std::function<void()> showSingleWorkstationView;
    // Its ordinary closing (it asks, and the orderly shutdown ends the
    // program); returns when the operator refuses.
    std::function<void()> closeMainWindow;
    // subLocalizeInterface of every loaded window, by name; throws when a
    // window lacks it.
    std::function<void()> localizeAllWindows;

    // The console: the workstation shutdown dialog, shown modally over the
    // owner with "all workstations" and "restart" chosen.
    std::function<void(QWidget* owner)> showWksnShutdownAllRestart;

    // The settings store's writer (modFunctions::subSetSystemSettings).
    std::function<void()> setSystemSettings;
    // The folder browser: the chosen folder, or "" when cancelled.
    std::function<QString(QWidget* owner, const QString& title, const QString& prompt, const QString& start)> browseFolder;

    // The set-up's editors on pages 3, 5 and 6.
    std::function<void(frmOptions& dialog)> connectEditors;    // once, when the dialog is built
    // When the dialog is destroyed, before its controls go: the editors
    // watch those controls and must not outlive the dialog's destructor.
    std::function<void(frmOptions& dialog)> disconnectEditors;
    std::function<void(frmOptions& dialog)> fillRecharges;     // the tariff grid
    std::function<void(frmOptions& dialog)> fillLocalServices; // the goods grid
    std::function<void(frmOptions& dialog)> initPostpaidSs;    // the reference list, each time page 3 is shown
};

OptionsHooks& optionsHooks();
// Back to the defaults (tests).
void resetOptionsHooks();
