// Random bytes into the receive side of the workstation link: cutting at end
// tags, decoding, and the handling of every inbound message, arriving in
// pieces as a socket would deliver them.
#include "core/app_error.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/workstation.h"
#include "server/link_dispatch.h"
#include "server/protocol.h"
#include "server/server_hooks.h"
#include "server/session_engine.h"
#include "server/traffic_boxes.h"
#include "server/workstation_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    strDataFolder = home.path();
    strLogFilePath = home.path() + QStringLiteral("/fuzz.log");
    intModifyLockdown = 0;  // no lock-down attempts towards reported computers
    intLogURLs = 1;
    serverHooks().addEvent = [](qint32, qint32, qint32, const QString&, qint32, const QString&, qint32) {};
    serverHooks().addURL = [](qint32, qint32, const QString&, const QString&, qint32, const QString&,
                              const QString&) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Failures write log lines: start the log afresh now and then.
    static int runs = 0;
    if (++runs % 5000 == 0) QFile::remove(strLogFilePath);

    auto record = std::make_shared<clsWorkstation>();
    record->Key = QStringLiteral("Key: 1");
    colWorkstations.add(record->Key, record);

    // The first byte chooses the size of the pieces the rest arrives in.
    const size_t piece = size ? 1 + data[0] % 64 : 1;
    const char* bytes = reinterpret_cast<const char*>(data) + (size ? 1 : 0);
    const size_t length = size ? size - 1 : 0;
    for (size_t at = 0; at < length; at += piece) {
        record->CnxIncomingBuffer.append(bytes + at, static_cast<qsizetype>(std::min(piece, length - at)));
        try {
            modFunctions::subWorkstationProcessData(*record);
        } catch (const AppError& e) {
            if (e.number != kRaisedErrorNumber) std::abort();  // only the documented failure may leave it
        }
        if (record->CnxIncomingBuffer.size() > WorkstationServer::kMaxPendingBytes)
            break;  // the server closes such a connection
    }

    colWorkstations.clear();
    colKnownWorkstations.clear();
    colStatusBarMessages.clear();
    trafficboxes::clear();
    return 0;
}
