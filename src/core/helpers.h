#pragma once
// Small routines the whole program shares: texts and arrays, shell folders and
// documents, waiting with the event loop running.

#include <QString>
#include <QStringList>

class QWidget;
class QLineEdit;
class QTableWidget;
class QLabel;
class QFileDialog;

namespace modGlobalFunctions {
QStringList funSplitString(const QString& text, const QString& delimiter);
QString funJoinArray(const QStringList& items, const QString& delimiter);
int funArrayCount(const QStringList& items);
bool funFilterChars(QLineEdit* box, const QStringList& forbidden, const QString& replacement);
bool funSetFocus(QWidget* control);
void subWait(double seconds);
int funStartDoc(const QString& path);
void subBrowseFile(QLineEdit* box, const QString& currentPath, const QString& defaultFolder,
                   const QString& filter, const QString& title, bool fullPath);
bool funLoadImg(const QString& path, QLabel* pictureBox);
// The eighteen characters a login may not hold, in their order.
const QStringList& loginForbiddenChars();
}  // namespace modGlobalFunctions

namespace modFunctions {
QString funTruncateLines(const QString& text, int count);
QString funExportFlexGrigToText(const QTableWidget* grid);
QString funGetDefaultPrinterName();
void subCheckForRunningServer();        // message 38 and exit when another instance runs
void subQuitPassword(QWidget* owner);
}  // namespace modFunctions

namespace modSpecialFolders {
inline constexpr int CSIDL_DESKTOP = 0, CSIDL_COMMON_APPDATA = 35, CSIDL_WINDOWS = 36;
QString funGetSpecialFolderPath(int folder);
}

namespace modWebAccess {
// Opens http and https addresses with the default browser; refuses the rest.
void subGotoWeb(const QString& address);
}

namespace modConstDef {
void subInitCommonControls();
void subNoOp();
}
