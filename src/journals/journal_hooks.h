#pragma once
// What the journals ask of the windows above them and of the desktop. Every
// hook has a working default; tests and later windows replace them.

#include <QString>
#include <functional>

class QWidget;

struct JournalHooks {
    // The save dialog of an export: explorer style, asking before an
    // existing file is overwritten, no default suffix. "" when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& initialPath, const QString& filter)> chooseSaveFile;
    // The card and member history window: whether it is open, and the URL
    // of its highlighted visited-URL row ("" when none). The URL pop-up menu
    // acts on that window's grid while it is open.
    std::function<bool()> historyWindowOpen;
    std::function<QString()> historyUrl;
};

JournalHooks& journalHooks();
void resetJournalHooks();
