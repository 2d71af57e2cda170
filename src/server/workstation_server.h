#pragma once
// The server side of the workstation link: the TCP listener and one socket
// per workstation, UDP discovery, the Internet connection test and the
// timers that drive liveness, the heartbeat, the follow-mode screen and the
// backup sent to a workstation. Created by the start-up and reachable from
// the main window; it runs without any window.

#include "server/connect_pace.h"
#include "server/quiet_trim.h"

#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class clsWorkstation;

// True once the listener listens; false after a failed set-up other than a
// port in use.
extern bool blnServerRunning;
// The last result of the Internet connection test.
extern bool blnInternetConnected;

class WorkstationServer : public QObject {
    Q_OBJECT
public:
    // Where to listen. The program leaves every value unset and the settings
    // decide; tests bind 127.0.0.1 and free ports.
    struct Endpoints {
        std::optional<QHostAddress> bindAddress;  // else the address of the "Mac address" adapter, else any
        std::optional<quint16> tcpPort;           // else 4646, or "Port" when automatic connection is off
        std::optional<quint16> discoveryPort;     // else the constant cnxUdpPortServer
    };

    // A receive buffer left above this size after a run closes the connection.
    static constexpr qsizetype kMaxPendingBytes = 1 << 20;
    // Before a connection names itself, the message it has begun keeps the
    // first and the last kNamelessFieldBytes of each field, more than any
    // field a workstation sends then holds (a login cut so reads as none),
    // and is read so however it came (whole in one read or cut as it came,
    // protocol::cutFields); one whose
    // start still passes kMaxNamelessPendingBytes closes the connection, and
    // one longer than kMaxPendingBytes in all does as it would have. So a
    // peer's nameless connections that each send a megabyte hold a few
    // kilobytes each, not the megabyte.
    static constexpr qsizetype kNamelessFieldBytes = 4096;
    static constexpr qsizetype kMaxNamelessPendingBytes = 64 * 1024;
    // One run reads at most this much of a connection's input and handles
    // the messages in it; more waits for a later turn of the event loop, so
    // that one peer's flood does not hold up the others.
    static constexpr qsizetype kReadSlice = 16 * 1024;
    // Room a receive buffer keeps between runs when it holds little.
    static constexpr qsizetype kKeptBufferBytes = 4 * kReadSlice;
    // At the connection limit a connection that has not named itself holds
    // its place this long against any newcomer; after that the next
    // connection request takes it. A workstation sends its names as soon as
    // it is connected.
    static constexpr qint64 kNamingGraceMs = 5000;
    // Every place held by a named connection, a newcomer is held beyond the
    // places, unanswered (no push, no record), until it names itself with
    // its adapter (a workstation sends its names as soon as it is
    // connected): each keeps at most kBeyondBytes of what it sent, and has
    // kNamingGraceMs to name itself. One from the address of a connection
    // that holds a place may be that workstation back from a broken link:
    // it waits apart, as many from an address as the places its connections
    // hold (so the café no more than it has places), and named as that
    // workstation it takes its place as the liveness check drops the old
    // connection, or at once when that connection is gone; a switch
    // restarted at a full café drops none of the workstations that come back
    // at once. The others share a room of kBeyondPlaces: a peer claiming
    // live workstations' names from another address, or connecting over and
    // over, holds no more. A place that frees goes to a workstation named
    // with its adapter that holds none first; one whose workstation's
    // connection holds a place from its address takes no other (taken
    // while places were free, it shares that place: server/places_held.h). Every refusal has
    // its line (server/beyond_places.cpp).
    static constexpr int kBeyondPlaces = 4;
    static constexpr qsizetype kBeyondBytes = 16 * 1024;
    // The socket property holding the address a connection came from, as the
    // system gave it at the accept.
    static constexpr char kPeerProperty[] = "peer";

    explicit WorkstationServer(QObject* parent = nullptr);
    ~WorkstationServer() override;

    // The one instance, set by the constructor (nullptr when none exists).
    static WorkstationServer* instance();

    void setEndpoints(const Endpoints& endpoints) { endpoints_ = endpoints; }
    quint16 listeningPort() const { return wskServ0_.serverPort(); }
    quint16 discoveryPort() const { return wskFindWorkstation_.localPort(); }
    bool isListening() const { return wskServ0_.isListening(); }
    // The socket of connection n (wskServ(n)), nullptr when none.
    QTcpSocket* wskServ(int index) const { return sockets_.value(index); }
    // Socket index of a record ("Key: n"), 0 when it has none.
    static int indexOf(const clsWorkstation& workstation);
    // The workstation has sent no state report for longer than the
    // liveness limit (srvHeartBeatCheck) as of `nowMs` (monotonic): the
    // state tick drops it. A live workstation always reports within it.
    static bool silentPastLiveness(const clsWorkstation& workstation, qint64 nowMs);
    static qint64 livenessLimitMs();

    // Timers of the main window that drive the link; the main window's
    // set-up starts them (intervals as at design).
    QTimer tmrActivateServer;
    QTimer tmrStateUpdade;
    QTimer tmrCnxTest;
    QTimer tmrScreenCapture;
    QTimer tmrBackupDBToWorkstation;

    // The datagram socket the console's Wake-on-LAN packets go out on.
    QUdpSocket wskWakeOnLan;

    // Connections held beyond the places (tests): how many, and whether the
    // one whose peer's port is `peerPort` is one of them.
    int heldBeyondPlaces() const { return static_cast<int>(beyond_.size()); }
    bool holdsBeyondPlaces(quint16 peerPort) const;
    // Since when (monotonic ms) a connection held beyond the places, named
    // with the adapter of `workstation` from its address, has waited for its
    // place: that workstation back from a broken link. None when none has.
    std::optional<qint64> heldApartFor(const clsWorkstation& workstation) const;

    // Listener and discovery socket set-up; never raises.
    void subInitServer();
    // Arms the Internet connection test; never raises.
    void subInitCnxTesting();
    // The shutdown's first step: stops the link's timers and closes the
    // listener, the discovery socket and the connection test, so that no
    // workstation connects or is dropped while the program ends. The
    // workstations' own connections stay open.
    void subStopServer();

    void tmrActivateServer_Timer();
    void wskServ_ConnectionRequest(int index);
    void wskServ_DataArrival(int index);
    void wskServ_Close(int index);
    void wskServ_Error(int index, int errorNumber);
    void wskFindWorkstation_DataArrival();
    void tmrCnxTest_Timer();
    void wskCnxTest_Connect();
    void wskCnxTest_Close();
    void wskCnxTest_Error(int errorNumber);
    void tmrStateUpdade_Timer();
    void tmrScreenCapture_Timer();
    void tmrBackupDBToWorkstation_Timer();

private:
    void closeListener();
    void listenOnLoopback(const QHostAddress& address);
    void acceptOne(QTcpSocket* socket, const QByteArray& alreadyRead = {});
    // A connection held beyond the places: what it sent so far, since when,
    // and once it named itself, its adapter and when; whether it waits apart
    // from the room (its address holds a place).
    struct Beyond {
        QPointer<QTcpSocket> socket;
        QString peer;
        QByteArray bytes;
        qint64 since = 0;
        QString mac;
        qint64 namedAt = -1;
        bool apart = false;
    };
    void holdBeyond(qintptr descriptor, const QString& peer);
    bool apartFor(const QString& peer);
    void letGoThoseGone(const std::vector<QPointer<QTcpSocket>>& held);
    void readBeyond(Beyond* held);
    void judgeBeyond();
    void judgeBeyondSoon();
    int heldInTheRoom() const;
    // Whether a place is held by a connection that has not named itself.
    bool namelessPlaceHeld() const;
    void letGo(Beyond* held, const QString& why);
    void admitBeyond(Beyond* held);
    Beyond* heldOf(const QTcpSocket* socket) const;
    void freeClosedPlaces();
    // For a newcomer from `newcomer`; std::nullopt: for a workstation named
    // with its adapter, before which no connection that has not named itself
    // keeps its place.
    void freeNamelessPlace(const std::optional<QHostAddress>& newcomer);
    void handleHeldInput(int index, const QPointer<QTcpSocket>& socket);
    void dropSocket(int index, QTcpSocket* socket);
    void readOnLaterTurn(int index, QTcpSocket* socket);
    void goOnWhileWaiting(int index, QTcpSocket* socket, quint64 run);
    void setUpFailed(QAbstractSocket::SocketError error, const QString& description);
    bool tickStep(const char* name, const std::function<void()>& body);
    // The backup copy went out whole to the workstation of that computer
    // name: the note, "Last workstation location" and the event say so.
    void backupTaken(const QString& computerName, const QDateTime& modified);

    Endpoints endpoints_;
    QTcpServer wskServ0_;
    // Beside an adapter's address, the same port on 127.0.0.1: the counter
    // computer's own programs (the simulator) reach the listener there
    // whichever adapter the settings chose; nothing outside the computer does.
    QTcpServer wskServLoopback_;
    QUdpSocket wskFindWorkstation_;
    QUdpSocket wskHandshakeWorkstation_;
    QTcpSocket wskCnxTest_;
    QString cnxTestHost_;
    quint16 cnxTestPort_ = 0;
    QMap<int, QPointer<QTcpSocket>> sockets_;
    QHash<int, qint64> acceptedMs_;       // monotonic time each connection was taken
    ConnectPace connectPace_;             // how often each address has connected lately
    QHash<QTcpSocket*, int> handling_;    // data handlers running per socket
    QSet<QTcpSocket*> dropWhenIdle_;      // closed while a handler ran
    QSet<QTcpSocket*> readLater_;         // input left for a later turn
    quint64 lastRun_ = 0;                 // serial number of the last data handler's run
    QSet<quint64> runsUnderWay_;          // runs that have not returned yet
    QSet<int> closing_;                   // connections whose close is under way
    QSet<int> acceptingLevels_;           // event-loop levels with a run of the accept under way
    std::unique_ptr<QSocketNotifier> acceptNotifier_;  // the listener has a connection waiting
    std::unique_ptr<QSocketNotifier> loopbackNotifier_;  // so has the one on 127.0.0.1
    QTimer tmrAcceptWaiting_;             // watches the listener again after the system refused a connection
    QSet<QString> failingTickSteps_;
    int tickLoopLevel_ = -1;             // event-loop level of the tick that runs, -1: none
    QuietTrim quietTrim_;                 // hands freed memory back once the café is quiet
    std::vector<std::unique_ptr<Beyond>> beyond_;  // connections held beyond the places, oldest first
    bool judgeQueued_ = false;            // a look at those held is queued
    bool backupOnItsWay_ = false;         // a backup copy goes to a workstation
    QHash<QString, int> backupCuts_;      // copies cut this run, by the adapter they went to
};

namespace modFunctions {
// The listener and connection-test set-up of the running server (nothing
// when no server object exists).
void subInitServer();
void subInitCnxTesting();
}  // namespace modFunctions

namespace winsock {
// The platform's socket error numbers (10048 address in use, 10053/10054
// connection aborted/reset, …) for Qt's socket errors.
int errorNumber(QAbstractSocket::SocketError error);
}
