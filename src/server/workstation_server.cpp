#include "server/workstation_server.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/ip_helper.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/workstation.h"
#include "database/journal.h"
#include "platform/accept_waiting.h"
#include "platform/peer_gone.h"
#include "platform/udp_adapter_bind.h"
#include "server/admission.h"
#include "server/carried_commands.h"
#include "server/connection_log.h"
#include "server/kept_resumes.h"
#include "server/link_dispatch.h"
#include "server/link_send.h"
#include "server/places_held.h"
#include "server/protocol.h"
#include "server/server_hooks.h"
#include "server/session_engine.h"
#include "server/traffic_boxes.h"

#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QThread>

bool blnServerRunning = false;
bool blnInternetConnected = false;

namespace {
WorkstationServer* theServer = nullptr;

QString keyOf(int index) { return QStringLiteral("Key: ") + QString::number(index); }

// Shows message 44 for a failure caused by a workstation's traffic without
// nesting one box per failure; the workstation has one such box at a time.
void reportTraffic(const QString& procText, const trafficboxes::Owner& owner) {
    trafficboxes::post(44, procText, {}, owner);
}

// The address a connection came from, as the system gave it at the accept (a
// socket whose peer has gone no longer knows it). What a workstation's
// traffic writes to the log counts against it, so that connecting anew gives
// it no fresh allowance.
QString peerOf(const QTcpSocket& socket) { return socket.property(WorkstationServer::kPeerProperty).toString(); }
}  // namespace

namespace winsock {
int errorNumber(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return 10054;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::NetworkError: return 10050;
    default: return 10000 + static_cast<int>(error);
    }
}
}  // namespace winsock

WorkstationServer::WorkstationServer(QObject* parent) : QObject(parent) {
    theServer = this;
    keptresumes::beginRun();
    // Every workstation of a café may connect in the same second (after a
    // power cut); the platform's default queue of 50 would make the rest wait
    // for their connection retries.
    wskServ0_.setListenBacklogSize(512);
    wskServLoopback_.setListenBacklogSize(512);
    tmrActivateServer.setInterval(2000);
    tmrStateUpdade.setInterval(500);
    tmrCnxTest.setInterval(5000);
    tmrScreenCapture.setInterval(10000);
    tmrBackupDBToWorkstation.setInterval(60000);
    connect(&tmrActivateServer, &QTimer::timeout, this, &WorkstationServer::tmrActivateServer_Timer);
    // The state tick runs as a call its timer posts, not inside the timer's
    // signal: Qt fires no timer again while its handler runs, so a box opened
    // within a tick (by a workstation's message that the tick's pump handles,
    // by a close that re-applies a lock-down) would hold every later tick
    // until the operator answers it. Posted, the ticks that follow run in that
    // box's event loop. A call posted before the timer was stopped is dropped.
    // Only a box (a nested event loop) lets a tick run inside another: a tick
    // that comes while one runs at the same loop level, which pumps events
    // through a longer piece of work, is dropped, so ticks never pile up.
    connect(&tmrStateUpdade, &QTimer::timeout, this, [this] {
        if (!tmrStateUpdade.isActive()) return;
        const int level = QThread::currentThread()->loopLevel();
        if (tickLoopLevel_ >= level) return;
        const int outer = std::exchange(tickLoopLevel_, level);
        const auto restore = qScopeGuard([&] { tickLoopLevel_ = outer; });
        tmrStateUpdade_Timer();
    }, Qt::QueuedConnection);
    connect(&tmrCnxTest, &QTimer::timeout, this, &WorkstationServer::tmrCnxTest_Timer);
    connect(&tmrScreenCapture, &QTimer::timeout, this, &WorkstationServer::tmrScreenCapture_Timer);
    connect(&tmrBackupDBToWorkstation, &QTimer::timeout, this, &WorkstationServer::tmrBackupDBToWorkstation_Timer);

    tmrAcceptWaiting_.setSingleShot(true);
    tmrAcceptWaiting_.setInterval(100);
    connect(&tmrAcceptWaiting_, &QTimer::timeout, this, [this] {
        for (const auto& notifier : {acceptNotifier_.get(), loopbackNotifier_.get()})
            if (notifier) notifier->setEnabled(true);
    });
    connect(&wskFindWorkstation_, &QUdpSocket::readyRead, this, &WorkstationServer::wskFindWorkstation_DataArrival);
    connect(&wskCnxTest_, &QTcpSocket::connected, this, &WorkstationServer::wskCnxTest_Connect);
    connect(&wskCnxTest_, &QTcpSocket::disconnected, this, &WorkstationServer::wskCnxTest_Close);
    connect(&wskCnxTest_, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { wskCnxTest_Error(winsock::errorNumber(e)); });
}

WorkstationServer::~WorkstationServer() {
    for (auto it = sockets_.begin(); it != sockets_.end(); ++it)
        if (it.value()) it.value()->disconnect(this);
    if (theServer == this) theServer = nullptr;
}

WorkstationServer* WorkstationServer::instance() { return theServer; }

int WorkstationServer::indexOf(const clsWorkstation& workstation) {
    return workstation.Key.startsWith(QLatin1String("Key: ")) ? workstation.Key.mid(5).toInt() : 0;
}

qint64 WorkstationServer::livenessLimitMs() { return qint64(conConstRecord.srvHeartBeatCheck) * 1000; }

bool WorkstationServer::silentPastLiveness(const clsWorkstation& workstation, qint64 nowMs) {
    return workstation.LastStateUpdateMs + livenessLimitMs() < nowMs;
}

// ---------------------------------------------------------------- listener

void WorkstationServer::closeListener() {
    tmrAcceptWaiting_.stop();
    acceptNotifier_.reset();
    loopbackNotifier_.reset();
    wskServ0_.close();
    wskServLoopback_.close();
}

// The listener bound to an adapter's address is out of reach of the
// computer's own loopback, where a newcomer starts the simulator: it listens
// on 127.0.0.1 at the same port too. A failure there (another program holds
// the port on loopback) is logged; the workstations' listener runs on.
void WorkstationServer::listenOnLoopback(const QHostAddress& address) {
    if (address == QHostAddress::Any || address.isLoopback()) return;
    if (!wskServLoopback_.listen(QHostAddress::LocalHost, wskServ0_.serverPort())) {
        modGlobalFunctions::subWriteLog(QStringLiteral("modFunctions.subInitServer: not listening on 127.0.0.1:%1 beside %2 (%3)")
                                            .arg(wskServ0_.serverPort())
                                            .arg(address.toString(), wskServLoopback_.errorString()));
        return;
    }
    wskServLoopback_.pauseAccepting();
    loopbackNotifier_ = std::make_unique<QSocketNotifier>(wskServLoopback_.socketDescriptor(), QSocketNotifier::Read);
    connect(loopbackNotifier_.get(), &QSocketNotifier::activated, this, [this] { wskServ_ConnectionRequest(0); });
}

void WorkstationServer::subInitServer() {
    closeListener();
    wskFindWorkstation_.close();
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
    QString description;
    const bool ok = guardLog(QStringLiteral("modFunctions.subInitServerError"), [&] {
        strServerIPAddress = modIPHelper::funGetIPfromMac(strServerMacAddress);
        QHostAddress address = QHostAddress::Any;
        if (endpoints_.bindAddress) address = *endpoints_.bindAddress;
        else if (!strServerIPAddress.isEmpty()) address = QHostAddress(strServerIPAddress);

        const qint64 port = endpoints_.tcpPort ? *endpoints_.tcpPort : (blnAutoWksnConnection ? 4646 : lngServerPort);
        if (port < 0 || port > 65535) throw AppError(10049, QStringLiteral("Invalid port number"));
        if (!wskServ0_.listen(address, static_cast<quint16>(port))) {
            error = wskServ0_.serverError();
            description = wskServ0_.errorString();
            if (error == QAbstractSocket::AddressInUseError) return false;
            throw AppError(winsock::errorNumber(error), description);
        }
        // The listener's queue is read by wskServ_ConnectionRequest itself.
        wskServ0_.pauseAccepting();
        acceptNotifier_ = std::make_unique<QSocketNotifier>(wskServ0_.socketDescriptor(), QSocketNotifier::Read);
        connect(acceptNotifier_.get(), &QSocketNotifier::activated, this, [this] { wskServ_ConnectionRequest(0); });
        if (!endpoints_.bindAddress) listenOnLoopback(address);
        if (blnAutoWksnConnection) {
            const quint16 udp = endpoints_.discoveryPort ? *endpoints_.discoveryPort
                                                         : static_cast<quint16>(conConstRecord.cnxUdpPortServer);
            // Workstations broadcast their request: a socket bound to the
            // adapter's own address would never see it.
            std::optional<platform::SocketFailure> failed;
            if (address == QHostAddress::Any) {
                if (!wskFindWorkstation_.bind(address, udp))
                    failed = platform::SocketFailure{wskFindWorkstation_.error(), wskFindWorkstation_.errorString()};
            } else {
                failed = platform::bindUdpToAdapter(wskFindWorkstation_, address, udp);
            }
            if (failed) {
                error = failed->error;
                description = failed->text;
                if (error == QAbstractSocket::AddressInUseError) return false;
                throw AppError(winsock::errorNumber(error), description);
            }
        }
        blnServerRunning = true;
        return true;
    });
    // Before the first connection: what waited when an earlier run was
    // killed is decided now.
    if (ok && blnDBOpen)
        guardLog(QStringLiteral("modFunctions.subInitServerError (kept reports)"), [] {
            keptresumes::decideLeftByEarlierRun();
            return true;
        });
    if (ok) return;

    guardLog(QStringLiteral("modFunctions.subInitServerError"), [&] {
        if (error == QAbstractSocket::AddressInUseError) {
            closeListener();
            wskFindWorkstation_.close();
            if (modMessageManager::funMsg(16) == modMessageManager::kYes) serverHooks().shutdownApplication();
        } else {
            blnServerRunning = false;
            modMessageManager::funMsg(53);
        }
        using modFunctions::funLoadResString;
        modFunctions::funStatusBarMessageAdd(funLoadResString(10369) + funLoadResString(10000) +
                                                 funLoadResString(10370) + u'(' + funLoadResString(10496) + u')',
                                             4, QStringLiteral("NO_NET"));
    });
}

void WorkstationServer::subStopServer() {
    for (QTimer* timer : {&tmrActivateServer, &tmrStateUpdade, &tmrCnxTest, &tmrScreenCapture, &tmrBackupDBToWorkstation,
                          &tmrAcceptWaiting_})
        timer->stop();
    closeListener();
    // What waits beyond the places is let go: a place that frees as the
    // shutdown closes the workstations would take one in after the waits
    // below were decided, and leave the session it resumed open.
    while (!beyond_.empty()) letGo(beyond_.front().get(), QString());
    wskFindWorkstation_.close();
    const QSignalBlocker quiet(&wskCnxTest_);
    wskCnxTest_.abort();
    // No tick decides the resumes that wait any more: their wait is cut
    // short, so that what their connections kept is booked before the
    // sessions close.
    if (blnDBOpen)
        guardLog(QStringLiteral("modFunctions.subStopServerError (kept reports)"), [] {
            keptresumes::cutShort();
            return true;
        });
    // Then what the operator gave a connection that a decided resume
    // replaced is done on the one that took its session.
    if (blnDBOpen)
        guardLog(QStringLiteral("modFunctions.subStopServerError (carried commands)"), [] {
            carriedcommands::atStop();
            return true;
        });
}

void WorkstationServer::tmrActivateServer_Timer() {
    guardShow(QStringLiteral("frmMain.tmrActivateServer_TimerError"), [&] {
        subInitServer();
        subInitCnxTesting();
        tmrActivateServer.stop();
    });
}

// ------------------------------------------------------------ connections

// One run takes the waiting connections one after the other. An admission
// lets pending events run, and the listener signals connections that arrive
// meanwhile: those are left to the run under way, which takes them when the
// admission is over (taking them there, one inside the other, nested without
// bound under a stream of connections and exhausted the stack). Only when the
// admission waits in an event loop of its own (a box that its workstation's
// messages raised, open while the operator thinks) does a run at that loop's
// level take them, so that the box holds up no other workstation; such runs
// nest no deeper than the boxes do. The listener signals as long as a
// connection waits, so a box that opens later takes it too.
//
// The connections are taken from the system's queue here, each with the
// address the system gives at its accept: a peer that connects and resets at
// once has no address any more by the time a socket is made for it, and such
// a flood would count against no address. Of a newcomer whose peer has gone
// already nothing is kept: it takes a free place (what it sent is handled),
// never another connection's.
void WorkstationServer::wskServ_ConnectionRequest(int index) {
    if (index != 0 || !wskServ0_.isListening()) return;
    const int level = QThread::currentThread()->loopLevel();
    if (acceptingLevels_.contains(level)) return;
    acceptingLevels_.insert(level);
    const auto over = qScopeGuard([&] { acceptingLevels_.remove(level); });
    // A stream of connections faster than they are taken holds the event
    // loop no longer than this many: the listener signals again on the
    // next turn for the rest.
    constexpr int kTakenPerTurn = 64;
    bool refused = false;
    for (int taken = 0; taken < kTakenPerTurn; ++taken) {
        // The adapter's listener and the one on loopback take turns, as they
        // are now: an admission lets events run, and the settings may have
        // rebuilt them meanwhile.
        if (!wskServ0_.isListening()) break;
        QList<qintptr> listeners{wskServ0_.socketDescriptor()};
        if (wskServLoopback_.isListening()) listeners << wskServLoopback_.socketDescriptor();
        std::optional<platform::WaitingConnection> waiting;
        for (qsizetype k = 0; k < listeners.size() && !waiting && !refused; ++k)
            waiting = platform::acceptWaiting(listeners.at((taken + k) % listeners.size()), &refused);
        if (!waiting) break;
        const qintptr descriptor = waiting->descriptor;
        connectPace_.note(waiting->peer);
        // Connections held beyond the places take a free place first.
        if (!beyond_.empty() && places::anyFree()) judgeBeyond();
        if (!places::anyFree()) freeClosedPlaces();
        if (!places::anyFree() && platform::peersGone({descriptor}).isEmpty()) freeNamelessPlace(waiting->peer);
        if (!places::anyFree()) {
            // Every place held by a named connection: held beyond them
            // until it names itself (server/beyond_places.cpp), or refused.
            holdBeyond(descriptor, modIPHelper::plainAddress(waiting->peer).toString());
            continue;
        }
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            platform::closeConnection(descriptor);
            continue;
        }
        socket->setProperty(kPeerProperty, modIPHelper::plainAddress(waiting->peer).toString());
        acceptOne(socket);
    }
    // The system would not hand over a connection that waits (no descriptor
    // left): looked at again shortly, not at every turn of the event loop.
    if (refused && acceptNotifier_) {
        for (const auto& notifier : {acceptNotifier_.get(), loopbackNotifier_.get()})
            if (notifier) notifier->setEnabled(false);
        tmrAcceptWaiting_.start();
    }
}

// A workstation whose link broke often connects again at once, and the
// system may hand over the new connection before the old one's close has
// been handled: its events wait in the queue, or the socket has not read up
// to the close yet. A connection whose peer has gone holds no place: it is
// closed before the limit is counted, after what it sent before it went has
// been handled, as its own events would have done.
void WorkstationServer::freeClosedPlaces() {
    const auto open = sockets_;  // the closes change the map
    QList<qintptr> descriptors;
    for (const auto& socket : open)
        if (socket && socket->state() == QAbstractSocket::ConnectedState) descriptors << socket->socketDescriptor();
    const QSet<qintptr> gone = platform::peersGone(descriptors);
    for (auto it = open.cbegin(); it != open.cend(); ++it) {
        const int n = it.key();
        const QPointer<QTcpSocket> socket = it.value();
        const auto still = [&] { return socket && sockets_.value(n) == socket; };
        if (!still() || closing_.contains(n)) continue;
        if (socket->state() == QAbstractSocket::ConnectedState && !gone.contains(socket->socketDescriptor())) continue;
        handleHeldInput(n, socket);
        if (still()) wskServ_Close(n);
    }
}

// What the socket holds is handled, then what the system still holds for it
// is read (or the close noticed), until nothing moves. The socket is read
// only when the system holds something: a wait that finds nothing reports a
// time-out as the socket's error, which would close it.
void WorkstationServer::handleHeldInput(int index, const QPointer<QTcpSocket>& socket) {
    const auto still = [&] { return socket && sockets_.value(index) == socket; };
    while (still()) {
        const qint64 held = socket->bytesAvailable();
        if (held > 0) wskServ_DataArrival(index);
        else if (socket->state() != QAbstractSocket::ConnectedState ||
                 !platform::inputWaiting(socket->socketDescriptor()) || !socket->waitForReadyRead(0))
            break;
        if (still() && socket->bytesAvailable() == held) break;
    }
}

// Every place held, and none by a peer that has gone: a connection that has
// not named itself gives its place to the newcomer when it has had time to
// name itself (kNamingGraceMs), or at once when its address connects more
// often than the newcomer's (ConnectPace). A peer that connects over and
// over therefore keeps no workstation out: a workstation that reconnects
// after its link broke takes the place such a peer holds, and keeps it in
// the moment before its names are handled, however many such peers go on
// connecting. Of several, the one whose address connects most often gives
// way, then the oldest. A connection that has named itself never gives its
// place, so the limit still refuses everyone once every place is named. For
// a workstation held beyond the places that named itself with its adapter
// (no newcomer's address) none keeps its place.
void WorkstationServer::freeNamelessPlace(const std::optional<QHostAddress>& newcomer) {
    const auto open = sockets_;  // handling what they hold may close some
    // Whether connection n is still that socket and has still said nothing.
    const auto nameless = [this](int n, const QPointer<QTcpSocket>& socket) {
        if (!socket || sockets_.value(n) != socket || closing_.contains(n)) return false;
        const auto record = colWorkstations.item(keyOf(n));
        return record && !connectionlog::namedItself(*record);
    };
    int chosen = 0;
    QPointer<QTcpSocket> chosenSocket;
    double chosenPace = 0;
    qint64 chosenSince = 0;
    for (auto it = open.cbegin(); it != open.cend(); ++it) {
        const int n = it.key();
        const QPointer<QTcpSocket> socket = it.value();
        if (!nameless(n, socket)) continue;
        // Its names may wait unhandled in the socket.
        handleHeldInput(n, socket);
        if (!nameless(n, socket)) continue;
        // Handling what a connection held may have opened a box: the time
        // is read anew, and the counts compared as of that time.
        const qint64 now = appclock::monotonicMs();
        const double pace = connectPace_.of(QHostAddress(peerOf(*socket)), now);
        const qint64 since = acceptedMs_.value(n, now);
        if (newcomer && now - since < kNamingGraceMs && pace <= connectPace_.of(*newcomer, now)) continue;
        if (chosen == 0 || pace > chosenPace || (pace == chosenPace && since < chosenSince)) {
            chosen = n;
            chosenSocket = socket;
            chosenPace = pace;
            chosenSince = since;
        }
    }
    // Handling another connection's input may have opened a box, and while
    // it was open the chosen connection may have named itself, or closed and
    // left its index to a workstation that connected meanwhile.
    if (chosen != 0 && nameless(chosen, chosenSocket)) wskServ_Close(chosen);
}

void WorkstationServer::acceptOne(QTcpSocket* socket, const QByteArray& alreadyRead) {
    const int n = sockets_.isEmpty() ? 1 : sockets_.lastKey() + 1;
    modGlobalFunctions::subDebugTrace(QStringLiteral("wskServ_ConnectionRequest requestID:") +
                                      QString::number(socket->socketDescriptor()));
    socket->setParent(this);
    const QString peer = peerOf(*socket);
    // What the server has not handled yet waits in the system's buffers, and
    // a peer that sends faster than it is served is slowed down by TCP.
    socket->setReadBufferSize(kReadSlice);
    sockets_.insert(n, socket);
    acceptedMs_.insert(n, appclock::monotonicMs());
    // Late signals of a socket that was closed already must not reach the
    // connection that took its index since.
    const auto live = [this, n, socket] { return sockets_.value(n) == socket; };
    // Queued: the handlers run from the event loop, not inside the socket's
    // signals. A data handler that waits in a message box must not keep the
    // rest of this workstation's messages from being handled meanwhile (a
    // socket does not signal new data while its signal's handler runs); the
    // close and error handlers are queued too, so that they come after the
    // data that arrived before them.
    connect(socket, &QTcpSocket::readyRead, this, [=, this] { if (live()) wskServ_DataArrival(n); },
            Qt::QueuedConnection);
    connect(socket, &QTcpSocket::disconnected, this, [=, this] { if (live()) wskServ_Close(n); },
            Qt::QueuedConnection);
    connect(socket, &QTcpSocket::errorOccurred, this, [=, this](QAbstractSocket::SocketError e) {
        if (live()) wskServ_Error(n, winsock::errorNumber(e));
    }, Qt::QueuedConnection);
    // A connection that waited to be taken has read what came meanwhile and
    // signalled it to no one; it signals again only when more comes. A
    // workstation sends its version and names at once after it connects and
    // then waits for its push, so what is there is handled as if just come.
    // So does one held beyond the places, with what it sent while held.
    if (socket->bytesAvailable() > 0 || !alreadyRead.isEmpty())
        QMetaObject::invokeMethod(this, [=, this] { if (live()) wskServ_DataArrival(n); }, Qt::QueuedConnection);

    auto record = std::make_shared<clsWorkstation>();
    record->CnxIncomingBuffer = alreadyRead;
    record->Key = keyOf(n);
    record->PeerAddress = peer;
    record->Cnx = socket;
    record->LastStateUpdateDate = appclock::nowDay();
    record->LastStateUpdateMs = appclock::monotonicMs();

    // What the admission writes (a push that fails) is the connection's.
    const logbudget::Scope logSource(logbudget::Source{peer, false});
    const bool pushed = guardLog(
        QStringLiteral("frmMain.wskServ_ConnectionRequestError (lngNewCnxIndex: %1)").arg(n),
        [&] { return modFunctions::funWorkstationAdd(record); });
    if (pushed) return;
    // The push did not go through: the workstation may connect again.
    if (live()) {
        socket->flush();
        dropSocket(n, socket);
    }
    if (colWorkstations.item(record->Key) == record) colWorkstations.remove(record->Key);
    connectionlog::noteClosed(*record);
}

void WorkstationServer::dropSocket(int index, QTcpSocket* socket) {
    sockets_.remove(index);
    acceptedMs_.remove(index);
    if (!socket) return;
    readLater_.remove(socket);
    socket->disconnect(this);
    socket->abort();
    // A handler of this socket's data may still run further up the stack (it
    // waits in a message box whose event loop closed the connection): the
    // socket is deleted once that handler has returned.
    if (handling_.value(socket) > 0) dropWhenIdle_.insert(socket);
    else socket->deleteLater();
}

void WorkstationServer::wskServ_DataArrival(int index) {
    const QString procText = QStringLiteral("frmMain.wskServ_DataArrivalError");
    QTcpSocket* const handled = sockets_.value(index);
    ++handling_[handled];
    const quint64 run = ++lastRun_;
    runsUnderWay_.insert(run);
    const auto done = qScopeGuard([&] {
        runsUnderWay_.remove(run);
        if (--handling_[handled] > 0) return;
        handling_.remove(handled);
        if (dropWhenIdle_.remove(handled)) handled->deleteLater();
    });
    goOnWhileWaiting(index, handled, run);
    // Every line the handling of this input writes (a failure, a text past a
    // full box, an event) counts against the connection's share of the log.
    std::shared_ptr<clsWorkstation> record = colWorkstations.item(keyOf(index));
    const QString adapterBefore = record ? record->ComputerMacAddress : QString();
    const logbudget::Scope logSource(record ? connectionlog::sourceOf(*record)
                                            : logbudget::Source{handled ? peerOf(*handled) : QString(), false});
    const bool ok = guardLog(procText, [&] {
        QTcpSocket* socket = sockets_.value(index);
        record = colWorkstations.item(keyOf(index));
        if (!socket || !record) throw AppError(5, QStringLiteral("No workstation under ") + keyOf(index));
        record->CnxIncomingBuffer += socket->read(kReadSlice);
        modFunctions::subWorkstationProcessData(*record);
        return true;
    });
    if (record) connectionlog::noteNamed(*record);
    // Named as the workstation of an earlier connection from its address,
    // it shares that connection's place (server/places_held.h): the place it
    // held goes to a connection held beyond the places now.
    if (record && !beyond_.empty() && record->ComputerMacAddress != adapterBefore) judgeBeyondSoon();
    if (!ok)
        reportTraffic(procText, record ? trafficboxes::ownerOf(*record)
                                       : trafficboxes::Owner{keyOf(index), 0, logbudget::current().address, {}, false, 0});

    // What is left after the run is at most the start of one message, or
    // the messages kept behind a refused version or a failure. A peer that
    // never ends a message, or keeps its messages waiting that way, would
    // make the buffer grow without bound.
    // A message of a megabyte leaves its room in the buffer once it is
    // handled (taking it only moves the buffer's start): given back, so that
    // a connection keeps no more than it holds, or a peer's connections
    // that never name themselves kept a megabyte or two each.
    // A connection that has not named itself is kept to what such a
    // connection may have to say: the start of each field of the message it
    // has begun (a run that stopped early leaves whole messages, which wait
    // as they are).
    const bool nameless = record && !connectionlog::namedItself(*record) &&
                          record->CnxBufferScanned >= record->CnxIncomingBuffer.size();
    if (nameless) {
        if (const qsizetype dropped = protocol::cutOpenFrame(record->CnxIncomingBuffer, kNamelessFieldBytes)) {
            record->CnxBufferDropped += dropped;
            record->CnxBufferScanned = 0;
        }
    }
    if (record && record->CnxIncomingBuffer.capacity() > kKeptBufferBytes &&
        record->CnxIncomingBuffer.size() <= kKeptBufferBytes / 2)
        record->CnxIncomingBuffer.squeeze();
    // A message longer than the limit closes it whether its bytes were kept
    // or not.
    const bool tooLong = record && record->CnxIncomingBuffer.size() + record->CnxBufferDropped > kMaxPendingBytes;
    const bool tooMuchKept = nameless && record->CnxIncomingBuffer.size() > kMaxNamelessPendingBytes;
    if ((tooLong || tooMuchKept) && sockets_.contains(index)) {
        modGlobalFunctions::subWriteLog(procText + QStringLiteral(": ") + connectionlog::named(*record) +
                                        (tooLong ? QStringLiteral(" left more than 1 MiB unprocessed; connection closed")
                                                 : QStringLiteral(" left more than 64 KiB of a message unprocessed before "
                                                                  "naming itself; connection closed")));
        wskServ_Close(index);
    }
    // What the handling answered leaves now. Qt writes a socket's bytes from
    // a call it posts, which runs at the event loop's next turn, after
    // everything read in that turn and a state tick due in it: an honest
    // look-up's answer waited behind them.
    if (handled && sockets_.value(index) == handled && handled->bytesToWrite() > 0) handled->flush();
    if (handled && sockets_.value(index) == handled && handled->bytesAvailable() > 0) readOnLaterTurn(index, handled);
}

// A workstation's socket holds at most one slice; more waits in the
// system's buffer and the socket signals it on the next turn. A connection
// that waited for its admission may hold more (what came meanwhile): the
// socket signals nothing for what it holds already, so the rest is read on
// a later turn of its own, after what the others sent meanwhile.
void WorkstationServer::readOnLaterTurn(int index, QTcpSocket* socket) {
    if (readLater_.contains(socket)) return;
    readLater_.insert(socket);
    QMetaObject::invokeMethod(this, [this, index, socket = QPointer<QTcpSocket>(socket)] {
        if (!socket) return;
        readLater_.remove(socket.data());
        if (sockets_.value(index) == socket) wskServ_DataArrival(index);
    }, Qt::QueuedConnection);
}

// A handler that waits in a box (an event loop of its own, open while the
// operator reads it) holds up its run, and with it the messages that came in
// with its message: the socket signals only new input. A look queued when
// the run starts finds the run over in the usual case and does nothing;
// when the run still waits, a run of its own goes on with the messages left
// in the buffer, as one started by new input would. A run that stopped by
// itself (a refused version, a failure) is over, and what it left waits for
// the next input.
void WorkstationServer::goOnWhileWaiting(int index, QTcpSocket* socket, quint64 run) {
    if (!socket) return;
    QMetaObject::invokeMethod(this, [this, index, run, socket = QPointer<QTcpSocket>(socket)] {
        if (!runsUnderWay_.contains(run) || !socket || sockets_.value(index) != socket) return;
        const auto record = colWorkstations.item(keyOf(index));
        // Bytes past those known to hold no end tag may hold a message.
        if (record && record->CnxIncomingBuffer.size() > record->CnxBufferScanned) wskServ_DataArrival(index);
    }, Qt::QueuedConnection);
}

void WorkstationServer::wskServ_Close(int index) {
    if (index < 1) return;
    QPointer<QTcpSocket> socket = sockets_.value(index);
    if (!socket) return;  // closed already
    // The session close may wait in a box (the lock-down's warning); the
    // connection's own close or error event arriving meanwhile finds this
    // close under way and leaves the rest to it.
    if (closing_.contains(index)) return;
    closing_.insert(index);
    const auto closed = qScopeGuard([&] { closing_.remove(index); });
    const QString key = keyOf(index);
    const auto record = colWorkstations.item(key);
    // What the close writes (its event echoed with -l, a failure) is the
    // connection's, as what its input wrote: a flood of connections that
    // connect and close wrote one event each, counted against no one.
    const logbudget::Scope logSource(record ? connectionlog::sourceOf(*record)
                                            : logbudget::Source{peerOf(*socket), false});
    const auto failText = [&](const char* step) {
        const QString who = record ? connectionlog::named(*record) : key;
        return QStringLiteral("frmMain.wskServ_CloseError (%1 - NextStep: %2)").arg(who, QLatin1String(step));
    };
    bool ok = true;
    if (record) {
        ok = guardLog(failText("SessionClose"), [&] {
            modFunctions::subSessionClose(*record);
            // Its echo in the log names the connection as its other lines do.
            const modFunctionsDB::EchoedAbout about(connectionlog::named(*record));
            serverHooks().addEvent(50, 0, 0, QString(), 0,
                                   modFunctions::funLoadResString(10562) + record->WorkstationName, 10);
            return true;
        });
        if (!ok) reportTraffic(failText("SessionClose"), trafficboxes::ownerOf(*record));
    }
    // Whatever failed above, the socket goes and the record with it, so that
    // no dead connection stays counted against the workstation limit.
    if (sockets_.value(index) == socket) dropSocket(index, socket);
    if (record) {
        if (colWorkstations.item(key) == record) colWorkstations.remove(key);
        // A resume that waits for an earlier connection stays with what was
        // kept behind it, for the session.
        guardLog(failText("KeptReports"), [&] {
            keptresumes::connectionGone(record);
            return true;
        });
        connectionlog::noteClosed(*record);
        // A workstation that has connected again meanwhile stays connected.
        const auto reconnected = [&] {
            for (const auto& e : colWorkstations)
                if (e.item->ComputerMacAddress == record->ComputerMacAddress) return true;
            return false;
        };
        if (!record->ComputerMacAddress.isEmpty() && !reconnected())
            if (auto known = colKnownWorkstations.item(record->ComputerMacAddress)) known->CurrentlyConnected = false;
    }
    // The place it held goes to a connection held beyond the places now,
    // not at the next tick.
    if (!beyond_.empty()) judgeBeyondSoon();
}

void WorkstationServer::wskServ_Error(int index, int errorNumber) {
    Q_UNUSED(errorNumber);
    if (index != 0) wskServ_Close(index);
}

// -------------------------------------------------------------- discovery

void WorkstationServer::wskFindWorkstation_DataArrival() {
    // Errors of the discovery answer are ignored: a request that cannot be
    // answered gets no reply.
    try {
        while (wskFindWorkstation_.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = wskFindWorkstation_.receiveDatagram();
            if (datagram.data() != QByteArrayView(protocol::kDiscoveryRequest)) continue;
            const QHostAddress sender = modIPHelper::plainAddress(datagram.senderAddress());
            wskHandshakeWorkstation_.close();
            wskHandshakeWorkstation_.writeDatagram(
                QByteArray(protocol::kDiscoveryReply) + protocol::toWire(strServerComputerName.toLower()), sender,
                static_cast<quint16>(conConstRecord.cnxUdpPortWksn));
        }
    } catch (...) {
    }
}

// ------------------------------------------------- Internet connection test

void WorkstationServer::subInitCnxTesting() {
    if (!blnServerRunning) return;
    const bool ok = guardLog(QStringLiteral("modFunctions.subInitCnxTestingError"), [&] {
        {
            const QSignalBlocker quiet(&wskCnxTest_);
            wskCnxTest_.abort();
        }
        cnxTestHost_ = strCnxTestServer;
        const qint32 port = protocol::readInt32(strCnxTestPort);
        if (port < 0 || port > 65535) throw AppError(10049, QStringLiteral("Invalid port number"));
        cnxTestPort_ = static_cast<quint16>(port);
        if (blnDBOpen) {
            if (intCnxTestActive == 1) tmrCnxTest.start();
            else tmrCnxTest.stop();
        }
        return true;
    });
    if (!ok) tmrCnxTest.stop();
}

void WorkstationServer::tmrCnxTest_Timer() {
    const bool ok = guardShow(QStringLiteral("frmMain.tmrCnxTest_TimerError"), [&] {
        if (wskCnxTest_.state() != QAbstractSocket::ConnectedState) {
            {
                // An attempt still under way is abandoned without events.
                const QSignalBlocker quiet(&wskCnxTest_);
                wskCnxTest_.abort();
            }
            wskCnxTest_.connectToHost(cnxTestHost_, cnxTestPort_);
        }
        return true;
    });
    if (!ok) tmrCnxTest.stop();
}

void WorkstationServer::wskCnxTest_Connect() {
    guardShow(QStringLiteral("frmMain.wskCnxTest_ConnectError"), [&] {
        tmrCnxTest.stop();
        if (blnInternetConnected) return;
        blnInternetConnected = true;
        modFunctions::subStatusBarMessageRemove(QStringLiteral("NO_CNX"));
        serverHooks().addEvent(40, 0, 0, QString(), 0,
                               modFunctions::funLoadResString(10000) + modFunctions::funLoadResString(10377), 0);
        if (intCnxTestNotify == 1) modFunctions::subBroadcastData(protocol::encode(protocol::out::NotifyInetCnx));
    });
}

void WorkstationServer::wskCnxTest_Close() {
    guardShow(QStringLiteral("frmMain.wskCnxTest_CloseError"), [&] { tmrCnxTest.start(); });
}

void WorkstationServer::wskCnxTest_Error(int errorNumber) {
    guardShow(QStringLiteral("frmMain.wskCnxTest_ErrorError"), [&] {
        tmrCnxTest.start();
        if (errorNumber == 10053 || errorNumber == 10054) return;
        blnInternetConnected = false;
        const QString label = modFunctions::funLoadResString(10000) + modFunctions::funLoadResString(10207);
        if (modFunctions::funStatusBarMessageAdd(label, 3, QStringLiteral("NO_CNX")))
            serverHooks().addEvent(41, 0, 0, QString(), 0, label, 0);
        if (intCnxTestNotify == 1) modFunctions::subBroadcastData(protocol::encode(protocol::out::NotifyNoInetCnx));
    });
}

namespace modFunctions {
void subInitServer() {
    if (auto* s = WorkstationServer::instance()) s->subInitServer();
}
void subInitCnxTesting() {
    if (auto* s = WorkstationServer::instance()) s->subInitCnxTesting();
}
}  // namespace modFunctions
