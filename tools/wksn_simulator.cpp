// Workstation simulator: N workstation programs that a person (or a test)
// points at a running counter server. Each one connects over TCP, reports
// its version, names and state, keeps reporting its state, and runs a small
// script: sessions, chat, silence, closing.
//
//   wksn_simulator --server 127.0.0.1 [--port 4646] [--count 5]
//   wksn_simulator --discover 127.0.0.1 [--udp-server-port 4647] [--udp-reply-port 4648]
//
// Options:
//   --count N             workstations to simulate (default 1)
//   --first N             number of the first workstation (default 1): its
//                         name SIM-<n>, its adapter address and "{n}" follow
//                         it, so that several simulators make distinct
//                         workstations
//   --state-interval MS   state report period (default 1000)
//   --script FILE         commands run by every workstation, one a line:
//                           wait MS | state N | chat TEXT | message TEXT
//                           session card NUMBER | session member LOGIN PASSWORD
//                           session selfservice | session postpaid
//                           await session | await recharge | await end | end | reconnect
//                           unplug | url TITLE ADDRESS | send TAG [FIELD|FIELD...]
//                           silent | close | connect | quit
//                           repeat ROUNDS | repeat for SECONDS
//                         "{n}" in a line becomes the workstation's number;
//                         a line "@N command" is run by workstation N only.
//   --reconnect           after the server closed the connection, connect
//                         again every second and resume a running session
//   --postpaid-rate R     amount a post-paid session costs per hour (default 20)
//   --record DIR          writes every byte received by workstation n to DIR/wksn<n>.bin
//   --beat-gaps MS        says every gap between two server heartbeats on one
//                         connection longer than MS, as read and as sent
//                         ("heartbeat gap N ms at T, sent M ms apart", T the
//                         last one's arrival in ms since the epoch; see
//                         beat_clock.h)
//   --verbose             prints every message received
// Without a script the workstations report state 2 (available) until stopped.
// A workstation that cannot connect says so with the address and port it
// tried, at once when refused and after 5 s without an answer, and is done,
// unless --reconnect (or a script's "reconnect" or "connect") has it try
// again every second; the simulator then ends with status 1 when one of its
// workstations never connected.
//
// A session runs as the workstation program runs it: after "SessionOK" the
// workstation reports state 6, its session type and account, and with every
// state report its connected time and either the remaining credit (card,
// member, self-service; state 8 when it is used up) or the amount due
// (post-paid). "RechargeCard" adds its time to the credit. A "SessionOpen"
// from the server (a session started at the counter) is answered with the
// same request. "end" sends the final credit ("ForceCardUpdate") and state 2,
// and says what the session counted ("session ended, credit left C", or
// ", amount due A, connected T" as last reported); every time it says
// (a credit, a recharge, the credit left, the connected time) reads as the
// console's clock text, hours, minutes and seconds (12:00:00 for half a
// day);
// "await session" waits until a session runs, "await recharge" until a
// recharge arrived, "await end" until the running session was ended by the
// counter ("SessionClose" or "LockWksn"); "reconnect" drops the
// connection, connects again (every second until it is up), resumes a
// running session and then goes on with the script. "unplug" does what a
// pulled cable does: the connection is left open but silent (neither read
// nor closed, so that the server sees no close and drops it only when the
// liveness check finds it silent), and the workstation connects anew,
// resumes its running session and goes on with the script, as "reconnect"
// does. "close" ends the
// connection and the script goes on: "connect" connects again (as
// "reconnect" does; nothing when connected). A workstation whose script has
// run out after a "close" is done (it says "done"); the simulator ends when
// all are.
// "repeat ROUNDS" runs the lines above it (back to the previous "repeat" or
// the top) until they have run ROUNDS times, "repeat for SECONDS" until that
// much time has passed since they first ran; a round under way always ends
// first, and then the lines below run. A message that cannot be sent (the
// link is down) is said on the output.
//
// The console's commands are answered with the state the workstation program
// then reports: "ActivateWksn" makes a blocked or inactive workstation (or
// one whose post-paid session awaits payment) available (2); "LockWksn" ends
// a session and blocks it (3); "SessionFree" starts a free session (7, type
// 3); "PauseWksn", "PauseLocKWksn" and "PauseFollowWksn" pause a session (9,
// 10, 11) and "UnPauseWksn" resumes it; "ResumeWksn" resumes a session whose
// credit ran out once it has credit again (6); "SessionClose" ends the
// session, a post-paid one into "session ended" (4) until the counter takes
// the payment ("ActivateWksn" and "EmptySerialzdUsr"); "ShutdownWksn" drops
// the link (a restart, mode 2, connects again three seconds later).
// The discovery request goes to the address given, never to a broadcast
// address unless one is given explicitly.

#include "beat_clock.h"
#include "core/conversions.h"
#include "server/protocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUdpSocket>
#include <cmath>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

// Milliseconds on a clock that only goes forward.
qint64 monotonicMs() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

struct Options {
    QHostAddress server;
    quint16 port = 4646;
    int count = 1;
    int first = 1;
    int stateInterval = 1000;
    QStringList script;
    QString recordDir;
    bool verbose = false;
    bool reconnect = false;
    double postPaidRate = 20;
    int beatGapMs = 0;  // heartbeat gaps longer than this are said (0: none)
};

class SimWorkstation : public QObject {
public:
    SimWorkstation(int number, const Options& options) : n_(number), o_(options) {
        connect(&socket_, &QTcpSocket::connected, this, &SimWorkstation::onConnected);
        connect(&socket_, &QTcpSocket::readyRead, this, &SimWorkstation::onData);
        connect(&socket_, &QTcpSocket::disconnected, this, [this] {
            reporting_.stop();
            if (leaving_) {
                // A "connect" that came while a "close" was under way.
                if (awaiting_ == Await::Connection) {
                    leaving_ = false;
                    start();
                }
                return;
            }
            say(QStringLiteral("disconnected by the server"));
            if (o_.reconnect) retry_.start(1000);
            else finish();
        });
        connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (!connecting_ || socket_.state() != QAbstractSocket::UnconnectedState || leaving_) return;
            cannotConnect(socket_.errorString());
        });
        // An attempt the server never answers (a wrong address on the LAN,
        // a full queue) would wait for the system's time-out, minutes.
        connectWait_.setSingleShot(true);
        connect(&connectWait_, &QTimer::timeout, this, [this] {
            if (!connecting_) return;
            connecting_ = false;
            socket_.abort();
            cannotConnect(QStringLiteral("no answer in %1 s").arg(kConnectWaitMs / 1000));
        });
        retry_.setSingleShot(true);
        connect(&retry_, &QTimer::timeout, this, [this] { start(); });
        connect(&reporting_, &QTimer::timeout, this, [this] { reportState(); });
        connect(&step_, &QTimer::timeout, this, [this] { runScript(); });
        step_.setSingleShot(true);
        if (!o_.recordDir.isEmpty()) {
            record_ = std::make_unique<QFile>(o_.recordDir + QStringLiteral("/wksn%1.bin").arg(n_));
            record_->open(QIODevice::WriteOnly | QIODevice::Truncate);
        }
    }

    void start() {
        connecting_ = true;
        connectWait_.start(kConnectWaitMs);
        socket_.connectToHost(o_.server, o_.port);
    }
    bool finished() const { return finished_; }
    bool everConnected() const { return started_; }

private:
    QString name() const { return QStringLiteral("SIM-%1").arg(n_, 2, 10, QLatin1Char('0')); }
    QString mac() const { return QStringLiteral("02000000%1").arg(n_, 4, 16, QLatin1Char('0')).toUpper(); }
    void say(const QString& text) { out() << name() << ": " << text << Qt::endl; }
    void finish() {
        if (std::exchange(finished_, true)) return;
        say(QStringLiteral("done"));
    }

    // Said at every failed attempt, with where it was made.
    void cannotConnect(const QString& why) {
        connecting_ = false;
        connectWait_.stop();
        const QString said = QStringLiteral("cannot connect to %1:%2 (%3)").arg(o_.server.toString()).arg(o_.port).arg(why);
        // A script's "reconnect" waits for its new connection as well.
        if (o_.reconnect || awaiting_ == Await::Connection) {
            say(said + QStringLiteral(", trying again in a second"));
            retry_.start(1000);
        } else {
            say(said);
            finish();
        }
    }

    // A message that cannot go out is said, not dropped without a word.
    void send(QByteArrayView tag, const QStringList& fields = {}, const QString& rawPayload = {}) {
        const auto cannot = [&](const QString& why) {
            say(QStringLiteral("cannot send ") + QString::fromLatin1(tag.data(), tag.size()).remove(u'#').mid(3) +
                QStringLiteral(": ") + why);
        };
        if (socket_.state() != QAbstractSocket::ConnectedState) return cannot(QStringLiteral("not connected"));
        const QByteArray bytes = rawPayload.isEmpty()
                                     ? protocol::encode(tag, fields)
                                     : QByteArray(tag.data(), tag.size()) + protocol::toWire(rawPayload) + protocol::kEndTag;
        if (socket_.write(bytes) != bytes.size()) cannot(socket_.errorString());
    }

    // The server's heartbeat comes with every state tick (500 ms): a gap
    // longer than --beat-gaps between two on the same connection, as read or
    // as sent, is said with the time the last one arrived (ms since the
    // epoch). `end`: where the heartbeat ends in the connection's bytes.
    void noteHeartBeat(qint64 end) {
        if (o_.beatGapMs <= 0) return;
        const qint64 now = monotonicMs();
        const Arrival arrival = arrivals_.of(end, now);
        const auto gap = beats_.beat(now, arrival);
        if (!gap || std::max(gap->readMs, gap->sentMs) <= o_.beatGapMs) return;
        say(gapSaid(*gap, QDateTime::currentMSecsSinceEpoch() - (now - arrival.latestMs)));
    }

    // What the kernel tells of the bytes that came: at every read, and
    // between reads, at every state report, so that a stall of the server's
    // is bounded even where the heartbeat after it came with other bytes.
    void lookAtSocket() {
        if (o_.beatGapMs <= 0 || socket_.state() != QAbstractSocket::ConnectedState) return;
        const qint64 now = monotonicMs();
        arrivals_.look(now, lookAt(socket_.socketDescriptor()), bytesRead_);
    }

    void onConnected() {
        connecting_ = false;
        connectWait_.stop();
        say(QStringLiteral("connected"));
        beats_.reset();
        arrivals_.reset();
        // The new connection's bytes start anew: a frame the old one left
        // unfinished is gone with it.
        buffer_.clear();
        bytesRead_ = 0;
        lookAtSocket();
        using namespace protocol::in;
        send(AppVersion, {QString::number(protocol::kMinWorkstationVersion)});
        send(WorkstationName, {name()});
        send(ComputerName, {name().toLower(), QStringLiteral("customer"), QStringLiteral("1"), mac()});
        if (sessionId_ > 0) {
            // The session went on while the link was down.
            send(SessionResume, {}, QStringLiteral("%1#1#%2#%3#").arg(state_).arg(sessionId_).arg(sessionType_));
            say(QStringLiteral("resumes session %1").arg(sessionId_));
        }
        reportState();
        reporting_.start(o_.stateInterval);
        if (!started_) {
            started_ = true;
            roundClock_.start();
            runScript();
        } else if (awaiting_ == Await::Connection) {
            resume();
        }
    }

    static QString number(double v) { return QString::number(v, 'g', 17); }
    // A time (a day fraction on the link) as the console shows one,
    // "hh:mm:ss"; what is no time is said as it came.
    static QString clock(const QString& days) {
        bool ok = false;
        const double v = days.toDouble(&ok);
        if (!ok || !std::isfinite(v) || std::fabs(v) > 1e9) return days;
        return modGlobalFunctions::funFormatTime(v);
    }
    static QString clock(double days) { return clock(number(days)); }
    bool counting() const { return sessionType_ == 2 || sessionType_ == 4 || sessionType_ == 5; }

    void reportState() {
        using namespace protocol::in;
        lookAtSocket();
        if (state_ >= 5 && state_ < 9) {
            const double step = o_.stateInterval / 86400000.0;
            connected_ += step;
            if (counting()) {
                credit_ = std::max(0.0, credit_ - step);
                if (credit_ == 0 && state_ != 8) state_ = 8;
            }
        }
        send(WorkstationState, {QString::number(state_)});
        if (state_ < 5) return;
        send(SessionType, {QString::number(sessionType_)});
        if (!account_.isEmpty()) send(UserID, {account_});
        send(ConnectedTime, {number(connected_)});
        if (counting()) {
            send(RemainingTime, {number(credit_)});
            send(RemTimeAparent, {number(credit_)});
        }
        else if (sessionType_ == 1) {
            lastAmount_ = QString::number(connected_ * 24 * o_.postPaidRate, 'f', 2);
            send(UserBalance, {lastAmount_});
        }
    }

    void setState(qint16 state) {
        state_ = state;
        send(protocol::in::WorkstationState, {QString::number(state_)});
    }

    void request(const QStringList& fields) {
        sessionType_ = fields.value(0).toInt();
        account_ = fields.value(2);
        send(protocol::in::SessionOpen, {fields.value(0), fields.value(1), fields.value(2), QString::number(state_)});
    }

    // Ends a running session into `next` (2 available, 3 blocked, 4 session
    // ended: a post-paid session awaiting its payment).
    void endSession(qint16 next = 2) {
        if (state_ < 5) return;
        if (sessionType_ == 2 || sessionType_ == 4)
            send(protocol::in::ForceCardUpdate, {number(credit_), number(credit_)});
        sessionId_ = 0;
        // What it counted, as it reported it last: the credit left, or the
        // amount due and the connected time of a post-paid session.
        const QString counted = counting() ? QStringLiteral(", credit left ") + clock(credit_)
                                : sessionType_ == 1 ? QStringLiteral(", amount due %1, connected %2")
                                                          .arg(lastAmount_, clock(connected_))
                                                    : QString();
        if (next != 4) clearCustomer();
        setState(next);
        say(QStringLiteral("session ended") + counted);
        if (awaiting_ == Await::End) resume();
    }

    void clearCustomer() {
        sessionType_ = 0;
        account_.clear();
        connected_ = 0;
        lastAmount_ = QStringLiteral("0.00");
    }

    // The console's commands, answered with the state the workstation then
    // reports.
    bool onCommand(const QByteArray& tag, const QString& payload) {
        using namespace protocol::out;
        if (tag == ActivateWksn) {
            if (state_ == 4) clearCustomer();
            if (state_ < 5) setState(2);
        } else if (tag == LockWksn) {
            if (state_ >= 5) endSession(3);
            else setState(3);
        } else if (tag == SessionClose) {
            endSession(sessionType_ == 1 ? 4 : 2);
        } else if (tag == EmptySerialzdUsr) {
            if (state_ < 5) clearCustomer();
        } else if (tag == SessionFree) {
            clearCustomer();
            sessionType_ = 3;
            setState(7);
            reportState();
            say(QStringLiteral("free session"));
        } else if (tag == PauseWksn || tag == PauseLocKWksn || tag == PauseFollowWksn) {
            if (state_ < 5) return true;
            if (state_ < 9) beforePause_ = state_;
            setState(tag == PauseWksn ? 9 : tag == PauseLocKWksn ? 10 : 11);
        } else if (tag == UnPauseWksn) {
            if (state_ >= 9) setState(beforePause_);
        } else if (tag == ResumeWksn) {
            if (state_ == 8 && credit_ > 0) setState(6);
        } else if (tag == ForceConnected) {
            if (payload != forced_) say(payload == QLatin1String("1") ? QStringLiteral("connected mode forced")
                                                                     : QStringLiteral("connected mode free"));
            forced_ = payload;
        } else if (tag == ShutdownWksn) {
            say(QStringLiteral("shuts down, mode ") + payload);
            // Whatever ran is gone with the computer's session.
            sessionId_ = 0;
            clearCustomer();
            state_ = 2;
            leaving_ = true;
            reporting_.stop();
            socket_.disconnectFromHost();
            if (payload == QLatin1String("2")) {
                QTimer::singleShot(3000, this, [this] {
                    leaving_ = false;
                    start();
                });
            } else {
                finish();
            }
        } else {
            return false;
        }
        return true;
    }

    void onData() {
        const QByteArray bytes = socket_.readAll();
        bytesRead_ += bytes.size();
        lookAtSocket();
        if (record_) {
            record_->write(bytes);
            record_->flush();
        }
        buffer_ += bytes;
        protocol::Frame frame;
        while (protocol::takeFrame(buffer_, frame)) {
            const QString payload = protocol::fromWire(frame.payload);
            const QByteArray tag = frame.tag;
            if (o_.verbose && tag != protocol::out::ServerHeartBeat)
                say(QStringLiteral("received ") + QString::fromLatin1(tag) + u' ' + payload.left(60));
            if (tag == protocol::out::ServerHeartBeat) {
                noteHeartBeat(bytesRead_ - buffer_.size());
            } else if (tag == protocol::out::SessionOK) {
                const QStringList f = protocol::splitFields(payload);
                credit_ = f.size() > 1 ? f[1].toDouble() : 0;
                connected_ = 0;
                lastAmount_ = QStringLiteral("0.00");
                state_ = 6;
                say(QStringLiteral("session accepted, credit ") + (f.size() > 1 ? clock(f[1]) : QString()));
            } else if (tag == protocol::out::SessionNOK) {
                state_ = 2;
                say(QStringLiteral("session refused, reason ") + payload);
            } else if (tag == protocol::out::SessionID) {
                sessionId_ = payload.toInt();
                say(QStringLiteral("session id ") + payload);
                if (awaiting_ == Await::Session) resume();
            } else if (tag == protocol::out::RechargeCard) {
                const QStringList f = protocol::splitFields(payload);
                credit_ += f.value(0).toDouble();
                if (state_ == 8 && credit_ > 0) state_ = 6;
                ++recharges_;
                say(QStringLiteral("recharged by ") + clock(f.value(0)));
                if (awaiting_ == Await::Recharge) resume();
            } else if (tag == protocol::out::SessionOpen) {
                say(QStringLiteral("the counter starts a session"));
                request(protocol::splitFields(payload));
            } else if (tag == protocol::out::ChatMessage) {
                say(QStringLiteral("operator says: ") + payload);
            } else {
                onCommand(tag, payload);
            }
        }
    }

    // The connection stays open as a pulled cable leaves it: a duplicate of
    // its descriptor is kept for the rest of the run, so that dropping the
    // socket sends nothing (no close, no reset), and nothing reads it.
    void unplug() {
        if (socket_.state() == QAbstractSocket::ConnectedState) {
            const int kept = ::dup(static_cast<int>(socket_.socketDescriptor()));
            if (kept >= 0) unplugged_.push_back(kept);
        }
        leaving_ = true;
        socket_.abort();
        leaving_ = false;
        reporting_.stop();
    }

    void resume() {
        awaiting_ = Await::Nothing;
        runScript();
    }

    void runScript() {
        const auto done = qScopeGuard([this] {
            // Run out after its own "close": nothing is left to do.
            if (pc_ >= o_.script.size() && leaving_ && socket_.state() != QAbstractSocket::ConnectedState) finish();
        });
        while (pc_ < o_.script.size()) {
            QString line = o_.script.at(pc_++).trimmed();
            line.replace(QLatin1String("{n}"), QString::number(n_));
            if (line.isEmpty() || line.startsWith(u'#')) continue;
            if (line.startsWith(u'@')) {  // "@N command": workstation N only
                if (line.section(u' ', 0, 0).mid(1).toInt() != n_) continue;
                line = line.section(u' ', 1);
            }
            const QString cmd = line.section(u' ', 0, 0);
            const QString rest = line.section(u' ', 1);
            using namespace protocol::in;
            if (cmd == QLatin1String("wait")) {
                step_.start(rest.toInt());
                return;
            } else if (cmd == QLatin1String("state")) {
                state_ = static_cast<qint16>(rest.toInt());
                reportState();
            } else if (cmd == QLatin1String("chat")) {
                send(ChatMessage, {rest});
            } else if (cmd == QLatin1String("message")) {
                send(MessageSend, {rest});
            } else if (cmd == QLatin1String("url")) {
                send(SessionURL, {QStringLiteral("1"), rest.section(u' ', 0, 0), rest.section(u' ', 1)});
            } else if (cmd == QLatin1String("session")) {
                const QStringList a = rest.split(u' ', Qt::SkipEmptyParts);
                const QString kind = a.value(0);
                if (kind == QLatin1String("card")) request({"2", "", a.value(1)});
                else if (kind == QLatin1String("member")) request({"4", a.value(2), a.value(1)});
                else if (kind == QLatin1String("selfservice")) request({"5", "", ""});
                else if (kind == QLatin1String("postpaid")) request({"1", "", ""});
                else say(QStringLiteral("unknown session kind: ") + kind);
            } else if (cmd == QLatin1String("await")) {
                if (rest == QLatin1String("session") && sessionId_ <= 0) awaiting_ = Await::Session;
                else if (rest == QLatin1String("recharge") && recharges_ == 0) awaiting_ = Await::Recharge;
                else if (rest == QLatin1String("end") && state_ >= 5) awaiting_ = Await::End;
                if (awaiting_ != Await::Nothing) return;
            } else if (cmd == QLatin1String("end")) {
                endSession();
            } else if (cmd == QLatin1String("reconnect")) {
                say(QStringLiteral("reconnects"));
                leaving_ = true;
                socket_.abort();
                leaving_ = false;
                reporting_.stop();
                // The script goes on once the new connection is up.
                awaiting_ = Await::Connection;
                start();
                return;
            } else if (cmd == QLatin1String("unplug")) {
                say(QStringLiteral("pulls its cable"));
                unplug();
                awaiting_ = Await::Connection;
                start();
                return;
            } else if (cmd == QLatin1String("send")) {
                const QByteArray tag = protocol::makeTag(rest.section(u' ', 0, 0).toLatin1());
                const QString fields = rest.section(u' ', 1);
                send(tag, fields.isEmpty() ? QStringList() : fields.split(u'|'));
            } else if (cmd == QLatin1String("silent")) {
                reporting_.stop();
                say(QStringLiteral("stops reporting its state"));
            } else if (cmd == QLatin1String("close")) {
                leaving_ = true;
                reporting_.stop();
                socket_.disconnectFromHost();
            } else if (cmd == QLatin1String("connect")) {
                if (socket_.state() == QAbstractSocket::ConnectedState) continue;
                awaiting_ = Await::Connection;
                // Still closing: the end of the close connects.
                if (socket_.state() == QAbstractSocket::UnconnectedState) {
                    leaving_ = false;
                    start();
                }
                return;
            } else if (cmd == QLatin1String("repeat")) {
                ++rounds_;
                const bool forTime = rest.startsWith(QLatin1String("for "));
                const bool again = forTime ? roundClock_.elapsed() < qint64(rest.mid(4).toDouble() * 1000)
                                           : rounds_ < rest.toInt();
                if (again) {
                    pc_ = roundStart_;
                } else {
                    rounds_ = 0;
                    roundStart_ = pc_;
                    roundClock_.start();
                }
                // A round without a wait must not hold up the other
                // workstations (nor spin for the whole time).
                step_.start(0);
                return;
            } else if (cmd == QLatin1String("quit")) {
                QCoreApplication::quit();
                return;
            } else {
                say(QStringLiteral("unknown command: ") + line);
            }
        }
    }

    int n_;
    const Options& o_;
    QTcpSocket socket_;
    std::vector<int> unplugged_;  // descriptors of connections left half-open by "unplug"
    QTimer reporting_, step_, retry_;
    QByteArray buffer_;
    std::unique_ptr<QFile> record_;
    qint16 state_ = 2;
    qint16 beforePause_ = 6;
    QString forced_ = QStringLiteral("0");
    double credit_ = 0;
    double connected_ = 0;
    QString lastAmount_ = QStringLiteral("0.00");  // the amount due last reported
    qint16 sessionType_ = 0;
    QString account_;
    qint32 sessionId_ = 0;
    int pc_ = 0;
    int roundStart_ = 0;  // the first line of the lines a "repeat" runs again
    int rounds_ = 0;
    QElapsedTimer roundClock_;
    BeatClock beats_;  // the heartbeats on this connection
    ArrivalLog arrivals_;  // of its bytes
    qint64 bytesRead_ = 0;  // on this connection
    bool started_ = false;
    enum class Await { Nothing, Session, Recharge, End, Connection } awaiting_ = Await::Nothing;
    int recharges_ = 0;
    bool leaving_ = false;
    bool finished_ = false;
    bool connecting_ = false;  // an attempt is under way
    static constexpr int kConnectWaitMs = 5000;
    QTimer connectWait_;
};

// Sends the discovery request and waits for the reply marker.
QHostAddress discover(const QHostAddress& target, quint16 serverPort, quint16 replyPort) {
    QUdpSocket reply;
    if (!reply.bind(QHostAddress::AnyIPv4, replyPort)) {
        out() << "cannot bind the reply port " << replyPort << ": " << reply.errorString() << Qt::endl;
        return {};
    }
    QUdpSocket request;
    for (int attempt = 0; attempt < 10; ++attempt) {
        request.writeDatagram(QByteArray(protocol::kDiscoveryRequest), target, serverPort);
        if (reply.waitForReadyRead(500)) {
            const QNetworkDatagram d = reply.receiveDatagram();
            if (d.data().startsWith(protocol::kDiscoveryReply)) {
                const QString name = protocol::fromWire(d.data().mid(20));
                QHostAddress from = d.senderAddress();
                bool v4 = false;
                const quint32 ip = from.toIPv4Address(&v4);
                if (v4) from = QHostAddress(ip);
                out() << "found server \"" << name << "\" at " << from.toString() << Qt::endl;
                return from;
            }
        }
    }
    out() << "no discovery reply from " << target.toString() << " port " << serverPort << " in 5 s (awaited on port "
          << replyPort << ")" << Qt::endl;
    return {};
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated workstations for the counter server"));
    p.addHelpOption();
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Server address."), QStringLiteral("address"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Server TCP port."), QStringLiteral("port"), QStringLiteral("4646"));
    const QCommandLineOption disc(QStringLiteral("discover"), QStringLiteral("Find the server by a discovery request to this address."), QStringLiteral("address"));
    const QCommandLineOption udpServer(QStringLiteral("udp-server-port"), QStringLiteral("Discovery port of the server."), QStringLiteral("port"), QStringLiteral("4647"));
    const QCommandLineOption udpReply(QStringLiteral("udp-reply-port"), QStringLiteral("Port the discovery reply comes to."), QStringLiteral("port"), QStringLiteral("4648"));
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("Number of workstations."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption first(QStringLiteral("first"), QStringLiteral("Number of the first workstation."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption interval(QStringLiteral("state-interval"), QStringLiteral("State report period in ms."), QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption script(QStringLiteral("script"), QStringLiteral("Script file."), QStringLiteral("file"));
    const QCommandLineOption record(QStringLiteral("record"), QStringLiteral("Folder for the received bytes."), QStringLiteral("dir"));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Print every message received."));
    const QCommandLineOption reconnect(QStringLiteral("reconnect"), QStringLiteral("Connect again when the server drops the link."));
    const QCommandLineOption rate(QStringLiteral("postpaid-rate"), QStringLiteral("Post-paid price per hour."), QStringLiteral("amount"), QStringLiteral("20"));
    const QCommandLineOption beatGaps(QStringLiteral("beat-gaps"), QStringLiteral("Say every gap between two heartbeats longer than this."), QStringLiteral("ms"), QStringLiteral("0"));
    p.addOptions({server, port, disc, udpServer, udpReply, count, first, interval, script, record, verbose, reconnect, rate, beatGaps});
    p.process(app);

    Options o;
    o.port = static_cast<quint16>(p.value(port).toUInt());
    o.count = std::max(1, p.value(count).toInt());
    o.first = std::max(1, p.value(first).toInt());
    o.stateInterval = std::max(10, p.value(interval).toInt());
    o.verbose = p.isSet(verbose);
    o.reconnect = p.isSet(reconnect);
    o.postPaidRate = p.value(rate).toDouble();
    o.beatGapMs = std::max(0, p.value(beatGaps).toInt());
    if (p.isSet(record)) {
        o.recordDir = p.value(record);
        QDir().mkpath(o.recordDir);
    }
    if (p.isSet(script)) {
        QFile f(p.value(script));
        if (!f.open(QIODevice::ReadOnly)) {
            out() << "cannot read the script " << f.fileName() << Qt::endl;
            return 2;
        }
        o.script = QString::fromUtf8(f.readAll()).split(u'\n');
    }
    if (p.isSet(disc)) {
        o.server = discover(QHostAddress(p.value(disc)), static_cast<quint16>(p.value(udpServer).toUInt()),
                            static_cast<quint16>(p.value(udpReply).toUInt()));
        if (o.server.isNull()) return 1;
    } else if (p.isSet(server)) {
        o.server = QHostAddress(p.value(server));
    } else {
        out() << "give --server ADDRESS or --discover ADDRESS" << Qt::endl;
        return 2;
    }

    std::vector<std::unique_ptr<SimWorkstation>> stations;
    for (int i = o.first; i < o.first + o.count; ++i) {
        stations.push_back(std::make_unique<SimWorkstation>(i, o));
        stations.back()->start();
    }
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const auto& s : stations)
            if (!s->finished()) return;
        QCoreApplication::quit();
    });
    watch.start(200);
    const int code = app.exec();
    // A workstation that never connected fails the run.
    for (const auto& s : stations)
        if (!s->everConnected()) return 1;
    return code;
}
