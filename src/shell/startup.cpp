#include "shell/startup.h"

#include "core/app_error.h"
#include "core/constants.h"
#include "core/logger.h"
#include "core/resources.h"
#include "core/settings.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

qint16 intEventLevel = 0;
bool blnLogEvents = false;
bool blnDebugMode = false;

namespace {
int signalPipe[2] = {-1, -1};
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}
}  // namespace

namespace modFunctions {
int Main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    strDataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + resources::registryName();
    QDir().mkpath(strDataFolder);
    modGlobalFunctions::funInitSettings(5);
    modGlobalFunctions::subGetConstServ(conConstRecord);
    modFunctions::subGetSystemSettings();
    modFunctions::subGetUserSettings();
    modGlobalFunctions::subWriteLog(QStringLiteral("App startup"));

    // A request of the system or the terminal to end the program ends it in order.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QApplication::quit(); });
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }
    QMainWindow window;
    window.setWindowTitle(modFunctions::funLoadResString(10000));
    window.resize(782, 500);
    window.show();
    const int rc = app.exec();
    modGlobalFunctions::subWriteLog(QStringLiteral("App shutdown"));
    return rc;
}
}  // namespace modFunctions
