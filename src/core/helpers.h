#pragma once
// Small routines the whole program shares: texts and arrays, controls, shell
// folders and documents, the single-instance check, waiting with the event
// loop running.

#include "core/collection.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class QLineEdit;
class QTableView;
class QLabel;
class QUrl;

namespace modGlobalFunctions {
// Empty parts between delimiters and at the start stay; one empty part at the
// end is dropped: "a##b#" gives a, "", b.
QStringList funSplitString(const QString& text, const QString& delimiter);
QString funJoinArray(const QStringList& items, const QString& delimiter);  // "" with an empty delimiter
int funArrayCount(const QStringList& items);
// Replaces every forbidden character typed into the box; true only when
// nothing was replaced. Setting the text raises the box's change signal again.
bool funFilterChars(QLineEdit* box, const QStringList& forbidden, const QString& replacement);
bool funSetFocus(QWidget* control);  // false for a hidden or disabled control
// Names the control for a screen reader after a text the window shows on or
// beside it; blanks and a colon at the text's end are dropped ("Find:").
void subNameAfter(QWidget* control, const QString& caption);
template <class T>
bool funCollectionHasKey(const KeyedCollection<T>& collection, const QString& key) { return collection.contains(key); }
// Lets the operator choose a file for the box (see apphooks::setFileChooser);
// a cancelled choice leaves the box unchanged.
void subBrowseFile(QLineEdit* box, const QString& currentPath, const QString& defaultFolder,
                   const QString& filter, const QString& title, bool fullPath);
// Loads the picture into the box on a button-face background; an empty path
// clears the picture. Raises 4646 when the file is not a readable picture.
bool funLoadImg(const QString& path, QLabel* pictureBox);
// Waits the given seconds with the event loop running.
void subWait(double seconds);
// Opens a local document with its default program: above 32 on success,
// 2 when the file does not exist, 31 when no program opened it.
int funStartDoc(const QString& path);
// The eighteen characters a login may not hold, in their order.
const QStringList& loginForbiddenChars();
}  // namespace modGlobalFunctions

namespace modFunctions {
// The text before its count-th line break, and " ..."; the whole text when it
// has fewer breaks. CR LF and a lone LF each count as one break.
QString funTruncateLines(const QString& text, int count);
// Header row (the horizontal header labels, when the header is shown), then
// every row as shown; cells joined by TAB, rows by CR LF. Takes any table
// view: the journal grids (whose row 0 is the header) and plain tables.
QString funExportFlexGrigToText(const QTableView* grid);
QString funGetDefaultPrinterName();  // "" when there is none
// When another instance runs (a lock file in the data folder held by a live
// process), shows message 38 and ends the process at once.
void subCheckForRunningServer();
void subQuitPassword(QWidget* owner);  // the quit-password window, modal
}  // namespace modFunctions

namespace modSpecialFolders {
inline constexpr int CSIDL_DESKTOP = 0, CSIDL_COMMON_APPDATA = 35, CSIDL_WINDOWS = 36;
// 35: the generic data location (the data folder's parent); 0: the desktop;
// 36: the system's wallpaper folder (/usr/share/backgrounds), else the home
// folder. "" for other numbers.
QString funGetSpecialFolderPath(int folder);
}  // namespace modSpecialFolders

namespace modWebAccess {
// Whether the address is a web page (http or https with a host): the only
// addresses the program hands to the desktop.
bool funIsWebAddress(const QString& address);
// Opens http and https addresses with the default browser; any other address
// (they come from workstations) is refused: logged and raised as 4646.
// Callers that take addresses from workstations test funIsWebAddress first
// and tell the operator.
void subGotoWeb(const QString& address);
}  // namespace modWebAccess

namespace modConstDef {
void subInitCommonControls();  // nothing to initialise with Qt
void subNoOp();
}  // namespace modConstDef

// Replaceable pieces of the helpers above: the program installs the real
// windows, tests install fakes. Passing nullptr restores the default.
namespace apphooks {
// Opens a URL outside the program; default QDesktopServices::openUrl.
using UrlOpener = std::function<bool(const QUrl& url)>;
void setUrlOpener(UrlOpener opener);
// Asks for a file to open; returns "" when cancelled. Default QFileDialog.
// `startPath` is a file or a folder; `filter` is in Qt's form.
using FileChooser = std::function<QString(QWidget* parent, const QString& title, const QString& startPath, const QString& filter)>;
void setFileChooser(FileChooser chooser);
// Ends the process when another instance runs; default platform::endProcess(0).
void setProcessEnder(std::function<void()> ender);
// Shows the quit-password window modally over the owner; set by the
// operators code, default nothing.
void setQuitPasswordDialog(std::function<void(QWidget* owner)> dialog);
}  // namespace apphooks
