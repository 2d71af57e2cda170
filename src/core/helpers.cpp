#include "core/helpers.h"

#include "core/app_error.h"
#include "core/clock.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

namespace modGlobalFunctions {

QStringList funSplitString(const QString& text, const QString& delimiter) {
    QStringList out;
    if (text.isEmpty() || delimiter.isEmpty()) return out;
    QString rest = text;
    int pos;
    while (!rest.isEmpty() && (pos = rest.indexOf(delimiter)) >= 0) {
        out << rest.left(pos);
        rest = rest.mid(pos + delimiter.size());
    }
    if (!rest.isEmpty()) out << rest;
    return out;
}

QString funJoinArray(const QStringList& items, const QString& delimiter) {
    if (delimiter.isEmpty()) return {};
    return items.join(delimiter);
}

int funArrayCount(const QStringList& items) { return static_cast<int>(items.size()); }

bool funFilterChars(QLineEdit*, const QStringList&, const QString&) { return false; }
bool funSetFocus(QWidget*) { return false; }

void subWait(double seconds) {
    const double end = appclock::nowDay() + seconds / 86400.0;
    while (appclock::nowDay() <= end) {
        QThread::msleep(100);
        QCoreApplication::processEvents();
    }
}

int funStartDoc(const QString&) { return 0; }
void subBrowseFile(QLineEdit*, const QString&, const QString&, const QString&, const QString&, bool) {}
bool funLoadImg(const QString&, QLabel*) { return false; }

const QStringList& loginForbiddenChars() {
    static const QStringList chars = {QStringLiteral("\\"), QStringLiteral("?"), QStringLiteral("/"), QStringLiteral(":"),
                                      QStringLiteral("*"), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("|"),
                                      QStringLiteral("\""), QStringLiteral(" "), QStringLiteral("'"), QStringLiteral("#"),
                                      QStringLiteral("~"), QStringLiteral("จ"), QStringLiteral("^"), QStringLiteral("`"),
                                      QStringLiteral("%"), QStringLiteral("$")};
    return chars;
}

}  // namespace modGlobalFunctions

namespace modFunctions {
QString funTruncateLines(const QString& text, int) { return text; }
QString funExportFlexGrigToText(const QTableWidget*) { return {}; }
QString funGetDefaultPrinterName() { return {}; }
void subCheckForRunningServer() {}
void subQuitPassword(QWidget*) {}
}  // namespace modFunctions

namespace modSpecialFolders {
QString funGetSpecialFolderPath(int folder) {
    switch (folder) {
    case CSIDL_COMMON_APPDATA: return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case CSIDL_DESKTOP: return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    default: return {};
    }
}
}  // namespace modSpecialFolders

namespace modWebAccess {
void subGotoWeb(const QString& address) {
    guardRaise(QStringLiteral("modWebAccess.subGotoWebError"), [&] {
        const QUrl url(address, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            throw AppError(5, QStringLiteral("Only http and https addresses are opened: %1").arg(address));
        QDesktopServices::openUrl(url);
    });
}
}  // namespace modWebAccess

namespace modConstDef {
void subInitCommonControls() {}
void subNoOp() {}
}  // namespace modConstDef
