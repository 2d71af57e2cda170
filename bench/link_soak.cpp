// A long load on the workstation link, measured from outside the program.
//
//   bench_link_soak [--minutes 60] [--after 10] [--stations 150]
//   bench_link_soak --pid PID --port PORT --data DIR [...]   (a program already running)
//   bench_link_soak --stations 130 --lookups 20 [...]      (and honest look-ups timed)
//
// Without --pid it starts a fresh program (build/rorizarur, or --program) in
// a temporary home, on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise, listening on 127.0.0.1 on a free port with
// no discovery and no Internet connection test, with as many places as
// stations (at most 150, the program's own limit); a running program needs
// that many places itself. It then gives the café its
// accounts (cards 900<n>, members soak<n>, password "pw", with days of credit)
// and runs the workstation simulator (build/tools/wksn_simulator) for the given
// minutes:
//   - four fifths of the stations loop sessions: a third on their cards, a
//     third as members, a third post-paid; each session lasts five seconds,
//     with a chat line and a page visited, three seconds apart; every tenth
//     session the workstation drops its link in the middle and resumes;
//   - one fifth churn: they connect for one card session at a time.
// The stations start spread over one such cycle of eight seconds, so that
// some session always runs.
// With --lookups N, N more workstations of the café (at places of their
// own) look their valid card up once a minute (--lookup-every), a third of
// them each time after one or two mistyped numbers (honest_lookups.h);
// each minute's row and the end say the wall time from the valid card's
// enquiry to its answer.
// The stations are numbered from 101 (SIM-101 …), each group a simulator of
// its own; a link the server drops is connected again a second later (and
// counted). The load ends as each station finishes its round after the time;
// then the program is watched at rest for --after minutes.
//
// Every minute it prints the program's resident memory (VmRSS), its anonymous
// part (RssAnon: the allocator's heap, in use or freed and kept; what the
// allocator gives back leaves it), its open files (/proc/PID/fd) and the
// sessions the workstations were given; the workstations time the heartbeat
// every state tick sends, as it reached their sockets (on the loopback, as the
// program sent it) and as they read it. At the end it checks what the
// workstations were told against the database: every session id in the session
// journal and closed, no session row of theirs that none was told of, one
// post-paid income row for each post-paid session and none for the others,
// every session with its time (a post-paid one with its amount) and under the
// name of the station that was told its id, no row without a workstation name,
// and the database's integrity. It prints the two memory figures the load is
// judged by (growth over the last 20 minutes of the set time, or its last half
// when shorter: the least-squares slope through every minute's sample of them;
// the fall from the peak at the end of the rest) and the open files. The
// program is then ended with SIGTERM (one it did not start watched through
// ptrace, for its exit code) and the temporary home removed (--keep keeps it).
// The verdict (support/soak_verdict.h) exits 1 when a check failed, a session
// was refused, one session id was told to two workstations, the server dropped
// a link (a reconnect refused at the limit is one), a connection could not be
// made, the program sent two state ticks more than 0.75 s apart (a gap the
// workstations only read late is printed, not judged), a workstation never
// finished its round, a simulator died or the program did not exit with 0,
// and, for a load of 20 minutes or more, when the memory fell too little at
// rest or open files stayed above their level before the load; for a load of
// an hour or more, when the memory grew over its last 20 minutes.
#include "core/registry_settings.h"
#include "core/resources.h"
#include "platform/registry_store.h"
#include "platform/sqlite_database.h"
#include "support/loopback_program.h"
#include "support/soak_verdict.h"
#include "bench_support.h"
#include "honest_lookups.h"
#include "watched_end.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

constexpr int kFirstStation = 101;
constexpr double kCredit = 30;  // days: no session runs out

enum class Kind { Card, Member, PostPaid, Churn };

struct Group {
    Kind kind;
    int first = 0;
    int count = 0;
};

// The load's groups for `stations` workstations.
std::vector<Group> groups(int stations) {
    const int churn = stations / 5;
    const int looping = stations - churn;
    const int third = looping / 3;
    std::vector<Group> g{{Kind::Card, kFirstStation, looping - 2 * third},
                         {Kind::Member, 0, third},
                         {Kind::PostPaid, 0, third},
                         {Kind::Churn, 0, churn}};
    for (size_t i = 1; i < g.size(); ++i) g[i].first = g[i - 1].first + g[i - 1].count;
    return g;
}

QString request(Kind kind) {
    switch (kind) {
    case Kind::Member: return QStringLiteral("session member soak{n} pw");
    case Kind::PostPaid: return QStringLiteral("session postpaid");
    default: return QStringLiteral("session card 900{n}");
    }
}

constexpr int kCycleMs = 8000;  // a session and the pause after it

// The script of a group: rounds of ten sessions (looping) or of one session
// on a connection of its own (churning), repeated for `seconds`. The
// stations start spread over one cycle, so that sessions end and begin all
// the time, as in a café, rather than all together.
QString script(const Group& g, int stations, int seconds) {
    const Kind kind = g.kind;
    QString s;
    for (int n = g.first; n < g.first + g.count; ++n)
        s += QStringLiteral("@%1 wait %2\n").arg(n).arg((n - kFirstStation) * kCycleMs / stations);
    s += QStringLiteral("repeat 1\n");
    if (kind == Kind::Churn) {
        s += QStringLiteral("connect\n") + request(kind) +
            QStringLiteral("\nawait session\nwait 5000\nend\nwait 500\nclose\nwait 2500\n");
    } else {
        for (int cycle = 1; cycle <= 10; ++cycle) {
            s += request(kind) + QStringLiteral("\nawait session\nwait 2000\nchat hello from {n}\n"
                                                "url Page {n} http://soak.test/{n}/page\n");
            if (cycle == 10) s += QStringLiteral("reconnect\n");
            s += QStringLiteral("wait 3000\nend\nwait 3000\n");
        }
    }
    s += QStringLiteral("repeat for %1\n").arg(seconds);
    if (kind != Kind::Churn) s += QStringLiteral("close\n");
    return s;
}

struct Sample {
    double rssMb = 0;
    double anonMb = 0;
    int openFiles = 0;
    bool ok = false;
};

Sample sample(qint64 pid) {
    Sample s;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return s;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto kb = [&] { return line.simplified().split(' ').value(1).toDouble() / 1024; };
        if (line.startsWith("VmRSS:")) s.rssMb = kb();
        else if (line.startsWith("RssAnon:")) s.anonMb = kb();
    }
    s.openFiles = static_cast<int>(
        QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
    s.ok = true;
    return s;
}

void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool listens(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    const bool up = probe.waitForConnected(500);
    probe.abort();
    return up;
}

struct DatabaseFile {
    QString path;
    QString key;
};

DatabaseFile databaseOf(const QString& dataFolder) {
    DatabaseFile f;
    f.key = databaseKey();
    f.path = modINIFileFunctions::GetRegSettings(resources::registryName(), QStringLiteral("DB"), QStringLiteral("Path"),
                                                 QString())
                 .toString();
    if (f.path.isEmpty()) f.path = dataFolder + QStringLiteral("/rorizarur.mdb");
    return f;
}

// The cards of the honest look-ups: 800001 on.
constexpr qint32 kFirstLookupCard = 800001;

void seedAccounts(const DatabaseFile& f, const std::vector<Group>& all, int lookups) {
    sqlite::Database db;
    db.open(f.path, f.key);
    db.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < lookups; ++i)
        db.run(QStringLiteral("INSERT OR REPLACE INTO cards (ID, time_credit, active, date_expiry, unlimited_play) "
                              "VALUES (?, ?, -1, 80000, 0)"),
               kFirstLookupCard + i, kCredit);
    for (const Group& g : all) {
        for (int n = g.first; n < g.first + g.count; ++n) {
            if (g.kind == Kind::Member)
                db.run(QStringLiteral("INSERT OR REPLACE INTO clients (login, passwd, time_credit, active, date_expiry, "
                                      "unlimited_play) VALUES (?, 'pw', ?, -1, 80000, 0)"),
                       QStringLiteral("soak%1").arg(n), kCredit);
            else if (g.kind != Kind::PostPaid)
                db.run(QStringLiteral("INSERT OR REPLACE INTO cards (ID, time_credit, active, date_expiry, unlimited_play) "
                                      "VALUES (?, ?, -1, 80000, 0)"),
                       900000 + n, kCredit);
        }
    }
    db.exec(QStringLiteral("COMMIT"));
}

// The name a station of the simulator gives itself.
QString stationName(int station) { return QStringLiteral("SIM-%1").arg(station, 2, 10, QLatin1Char('0')); }

// What the workstations said: the sessions they were given, by station.
struct Told {
    std::map<qint32, int> sessions;  // id -> station
    std::set<qint32> sharedIds;      // ids told to more than one station
    int refused = 0;
    int dropped = 0;         // links the server closed
    int failedConnects = 0;  // connections that could not be made
    int thisMinute = 0;
    std::set<int> done;       // stations whose script ran to its end
    int deadSimulators = 0;   // simulators that ended on their own, not with 0
    std::vector<soak::BeatGap> beatGaps;
};

// A heartbeat gap over this is said by the simulators: near misses show too.
constexpr int kReportedBeatGapMs = 600;

class Simulator {
public:
    Simulator(const QString& tool, const Group& g, quint16 port, const QString& scriptFile, const QString& logFile,
              Told& told)
        : told_(told) {
        log_.setFileName(logFile);
        log_.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { read(); });
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process_, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
            if (!killed_ && (status != QProcess::NormalExit || code != 0)) ++told_.deadSimulators;
        });
        process_.start(tool, {QStringLiteral("--server"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                              QString::number(port), QStringLiteral("--first"), QString::number(g.first),
                              QStringLiteral("--count"), QString::number(g.count), QStringLiteral("--script"), scriptFile,
                              QStringLiteral("--reconnect"), QStringLiteral("--beat-gaps"),
                              QString::number(kReportedBeatGapMs)});
    }
    ~Simulator() {
        if (process_.state() != QProcess::NotRunning) {
            kill();
            process_.waitForFinished(5000);
        }
    }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    void kill() {
        killed_ = true;
        process_.kill();
    }

private:
    void read() {
        static const QRegularExpression sessionId(QStringLiteral("^SIM-(\\d+): session id (\\d+)"));
        static const QRegularExpression done(QStringLiteral("^SIM-(\\d+): done"));
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine();
            log_.write(line);
            const QString text = QString::fromUtf8(line);
            const auto m = sessionId.match(text);
            if (m.hasMatch()) {
                const qint32 id = m.captured(2).toInt();
                const int station = m.captured(1).toInt();
                const auto [at, added] = told_.sessions.emplace(id, station);
                if (added) ++told_.thisMinute;
                else if (at->second != station) told_.sharedIds.insert(id);
            } else if (const auto d = done.match(text); d.hasMatch()) {
                told_.done.insert(d.captured(1).toInt());
            } else if (const auto gap = soak::beatGapSaid(text)) {
                told_.beatGaps.push_back(*gap);
            } else if (text.contains(QLatin1String("session refused"))) {
                ++told_.refused;
            } else if (text.contains(QLatin1String("disconnected by the server"))) {
                ++told_.dropped;
            } else if (text.contains(QLatin1String("cannot connect"))) {
                ++told_.failedConnects;
            }
        }
    }

    Told& told_;
    QProcess process_;
    QFile log_;
    bool killed_ = false;  // by the soak, when the time was up
};

struct Row {
    QString label;
    Sample s;
    int sessions = 0;
    qsizetype total = 0;
    std::vector<double> lookupMs;  // the honest look-ups' answer times
};

// "median/95th percentile" of the answer times, ms.
QString answerTimes(const std::vector<double>& ms) {
    if (ms.empty()) return QStringLiteral("-");
    return QStringLiteral("%1/%2").arg(bench::median(ms), 0, 'f', 1).arg(bench::percentile(ms, 95), 0, 'f', 1);
}

void print(const Row& r, bool lookups) {
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6")
                 .arg(r.label, 8)
                 .arg(r.s.rssMb, 8, 'f', 1)
                 .arg(r.s.anonMb, 8, 'f', 1)
                 .arg(r.s.openFiles, 6)
                 .arg(r.sessions, 8)
                 .arg(r.total, 8);
    if (lookups)
        out() << QStringLiteral(" %1 %2").arg(static_cast<int>(r.lookupMs.size()), 7).arg(answerTimes(r.lookupMs), 13);
    out() << Qt::endl;
}

// The database against what the workstations were told, into the verdict's figures.
void check(const DatabaseFile& f, const Told& told, const std::vector<Group>& all, qint32 idBefore,
           soak::Figures& figures) {
    const auto kindOf = [&](int station) {
        for (const Group& g : all)
            if (station >= g.first && station < g.first + g.count) return g.kind;
        return Kind::Card;
    };
    sqlite::Database db;
    db.open(f.path, f.key);
    struct SessionRow {
        bool closed = false;
        bool timed = false;  // some connected time booked
        QString station;     // the workstation's name
    };
    // Every row since the load began: a session told to one station must be
    // that station's, whatever name its row was given.
    std::map<qint32, SessionRow> rows;
    auto q = db.cached(QStringLiteral("SELECT ID, date_end IS NOT NULL, COALESCE(time_connected, 0) > 0, "
                                      "COALESCE(workstation_name, '') FROM journ_sessions WHERE ID > ?"));
    q->bindAll(idBefore);
    while (q->next()) rows[q->value(0).toInt()] = {q->value(1).toBool(), q->value(2).toBool(), q->value(3).toString()};
    struct IncomeRows {
        int count = 0;
        bool billed = false;  // an amount and a time
    };
    std::map<qint32, IncomeRows> income;  // session id -> post-paid income rows
    auto qi = db.cached(QStringLiteral("SELECT session_id, COUNT(*), MIN(COALESCE(income, 0) > 0 AND COALESCE(Time, 0) > "
                                       "0) FROM journ_income WHERE Type = 1 AND session_id > ? GROUP BY session_id"));
    qi->bindAll(idBefore);
    while (qi->next()) income[qi->value(0).toInt()] = {qi->value(1).toInt(), qi->value(2).toBool()};

    int missing = 0, open = 0, untold = 0, badIncome = 0, postPaid = 0, empty = 0, elsewhere = 0, nameless = 0;
    for (const auto& [id, station] : told.sessions) {
        const auto row = rows.find(id);
        if (row == rows.end()) ++missing;
        else if (!row->second.closed) ++open;
        if (row != rows.end() && !row->second.station.isEmpty() && row->second.station != stationName(station))
            ++elsewhere;
        const bool isPostPaid = kindOf(station) == Kind::PostPaid;
        postPaid += isPostPaid;
        const auto in = income.find(id);
        const int count = in == income.end() ? 0 : in->second.count;
        if (count != (isPostPaid ? 1 : 0)) ++badIncome;
        // Every session ran some seconds: its row books time, and a
        // post-paid one's income row an amount.
        if ((row != rows.end() && !row->second.timed) || (isPostPaid && count > 0 && !in->second.billed)) ++empty;
    }
    for (const auto& [id, row] : rows) {
        nameless += row.station.isEmpty();
        // A running program may serve workstations of its own beside the load.
        untold += told.sessions.count(id) == 0 && row.station.startsWith(QLatin1String("SIM-"));
    }
    for (const auto& [id, rowsOf] : income) badIncome += told.sessions.count(id) == 0;
    const QString integrity = db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();

    out() << "sessions told " << told.sessions.size() << " (post-paid " << postPaid << "), journal rows " << rows.size()
          << ", refused " << told.refused << ", links dropped by the server " << told.dropped
          << ", connections that could not be made " << told.failedConnects << Qt::endl;
    const auto verdict = [](bool ok) { return ok ? "ok" : "FAILED"; };
    out() << "  every session told in the journal: " << verdict(missing == 0) << " (" << missing << " missing)" << Qt::endl;
    out() << "  every session closed: " << verdict(open == 0) << " (" << open << " open)" << Qt::endl;
    out() << "  no session row the workstations were not told of: " << verdict(untold == 0) << " (" << untold << ")"
          << Qt::endl;
    out() << "  one income row per post-paid session, none for the others: " << verdict(badIncome == 0) << " ("
          << badIncome << " wrong)" << Qt::endl;
    out() << "  every session with its time (post-paid: and its amount): " << verdict(empty == 0) << " (" << empty
          << " without)" << Qt::endl;
    out() << "  every session row with its workstation's name: " << verdict(nameless == 0) << " (" << nameless
          << " without)" << Qt::endl;
    out() << "  every session's row under the workstation told its id: " << verdict(elsewhere == 0) << " ("
          << elsewhere << " under another)" << Qt::endl;
    out() << "  integrity: " << integrity << Qt::endl;
    // What the database keeps for resumes: the counts and adapters of the
    // sessions that may still be resumed, the ends of those over in runs.
    const auto rowsOf = [&](const char* table) {
        const bool there = db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"),
                                     QString::fromLatin1(table))
                               .toInt() > 0;
        return there ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt() : -1;
    };
    out() << "  kept for resumes: " << rowsOf("session_counts") << " counts, " << rowsOf("session_adapters")
          << " adapters, " << rowsOf("sessions_over") << " runs of sessions over" << Qt::endl;
    figures.emptySessions = empty;
    figures.namelessRows = nameless;
    figures.elsewhereRows = elsewhere;
    figures.missingRows = missing;
    figures.openRows = open;
    figures.untoldRows = untold;
    figures.wrongIncome = badIncome;
    figures.integrityOk = integrity == QLatin1String("ok");
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("A long load on the workstation link, measured from outside"));
    p.addHelpOption();
    const QCommandLineOption minutes(QStringLiteral("minutes"), QStringLiteral("Minutes of load."), QStringLiteral("n"), QStringLiteral("60"));
    const QCommandLineOption after(QStringLiteral("after"), QStringLiteral("Minutes watched after the load."), QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption stations(QStringLiteral("stations"), QStringLiteral("Workstations (5 to 150)."), QStringLiteral("n"), QStringLiteral("150"));
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("The program to start."), QStringLiteral("file"));
    const QCommandLineOption simulator(QStringLiteral("simulator"), QStringLiteral("The workstation simulator."), QStringLiteral("file"));
    const QCommandLineOption pid(QStringLiteral("pid"), QStringLiteral("A running program: its process id."), QStringLiteral("pid"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("A running program: its port."), QStringLiteral("port"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("A running program: its data folder."), QStringLiteral("dir"));
    const QCommandLineOption keep(QStringLiteral("keep"), QStringLiteral("Keep the temporary home and the simulators' output."));
    const QCommandLineOption lookups(QStringLiteral("lookups"),
                                     QStringLiteral("Workstations that look a valid card up once a minute, timed."),
                                     QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption lookupEvery(QStringLiteral("lookup-every"),
                                         QStringLiteral("Seconds between a look-up workstation's look-ups."),
                                         QStringLiteral("s"), QStringLiteral("60"));
    p.addOptions({minutes, after, stations, program, simulator, pid, port, data, keep, lookups, lookupEvery});
    p.process(app);

    const int loadMinutes = std::max(1, p.value(minutes).toInt());
    const int restMinutes = std::max(0, p.value(after).toInt());
    const int stationCount = std::clamp(p.value(stations).toInt(), 5, 150);
    const int lookupCount = std::clamp(p.value(lookups).toInt(), 0, 150 - stationCount);
    const QString build = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    const QString simTool = p.isSet(simulator) ? p.value(simulator) : build + QStringLiteral("/tools/wksn_simulator");
    const bool fresh = !p.isSet(pid);
    if (!fresh && (!p.isSet(port) || !p.isSet(data))) {
        out() << "a running program needs --pid, --port and --data" << Qt::endl;
        return 2;
    }

    QTemporaryDir home;
    home.setAutoRemove(!p.isSet(keep));
    QString dataFolder = p.value(data);
    if (fresh) {
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("HOME", (home.path() + QStringLiteral("/home")).toLocal8Bit());
        QDir().mkpath(home.path() + QStringLiteral("/home/Desktop"));
        dataFolder = home.path() + QStringLiteral("/data/") + resources::registryName();
    } else {
        // The hive of the running program tells its database and key.
        qputenv("XDG_DATA_HOME", QFileInfo(dataFolder).absolutePath().toLocal8Bit());
    }
    platform::RegistryStore::resetAll();
    out() << "working folder " << home.path() << Qt::endl;

    QProcess server;
    quint16 serverPort = static_cast<quint16>(p.value(port).toUInt());
    qint64 serverPid = p.value(pid).toLongLong();
    if (fresh) {
        serverPort = freeLoopbackPort();
        // A café of as many places as stations (a connection beyond them is
        // refused at once).
        keepTheProgramOnLoopback(serverPort, stationCount + lookupCount);
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        if (!e.contains(QStringLiteral("QT_QPA_PLATFORM"))) e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        server.setProcessEnvironment(e);
        server.setStandardOutputFile(home.path() + QStringLiteral("/program.out"));
        server.setStandardErrorFile(home.path() + QStringLiteral("/program.out"), QIODevice::Append);
        server.start(p.isSet(program) ? p.value(program) : build + QStringLiteral("/rorizarur"), {QStringLiteral("-m")});
        if (!server.waitForStarted()) {
            out() << "cannot start the program: " << server.errorString() << Qt::endl;
            return 2;
        }
        serverPid = server.processId();
        QElapsedTimer t;
        t.start();
        while (!listens(serverPort)) {
            if (server.state() == QProcess::NotRunning || t.elapsed() > 60000) {
                out() << "the program does not listen on " << serverPort << Qt::endl;
                return 2;
            }
            pause(200);
        }
    }
    out() << "program " << serverPid << " on 127.0.0.1:" << serverPort << ", " << stationCount << " workstations, "
          << loadMinutes << " minutes of load and " << restMinutes << " after" << Qt::endl;

    const std::vector<Group> all = groups(stationCount);
    const DatabaseFile db = databaseOf(dataFolder);
    qint32 idBefore = 0;
    try {
        seedAccounts(db, all, lookupCount);
        sqlite::Database d;
        d.open(db.path, db.key);
        idBefore = d.scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM journ_sessions")).toInt();
    } catch (const std::exception& e) {
        out() << "cannot prepare the database " << db.path << ": " << e.what() << Qt::endl;
        return 2;
    }
    pause(fresh ? 10000 : 1000);  // let the start-up settle

    out() << "  minute   RSS MB  anon MB  files sessions    total"
          << (lookupCount > 0 ? " look-ups  ms (median/95%)" : "") << Qt::endl;
    std::vector<Row> rows;
    Told told;
    std::unique_ptr<bench::HonestLookups> honest;
    bool gone = false;  // the program under load has ended
    const auto row = [&](const QString& label) {
        Row r{label, sample(serverPid), told.thisMinute, static_cast<qsizetype>(told.sessions.size()),
              honest ? honest->take() : std::vector<double>{}};
        if (!r.s.ok && !gone) {
            gone = true;
            out() << "the program " << serverPid << " is gone" << Qt::endl;
        }
        told.thisMinute = 0;
        rows.push_back(r);
        print(r, lookupCount > 0);
        return r;
    };
    const Row before = row(QStringLiteral("before"));
    double peak = before.s.rssMb;
    QTimer peakWatch;
    QObject::connect(&peakWatch, &QTimer::timeout, [&] { peak = std::max(peak, sample(serverPid).rssMb); });
    peakWatch.start(1000);

    std::vector<std::unique_ptr<Simulator>> sims;
    const QString folder = home.path();
    for (const Group& g : all) {
        if (g.count == 0) continue;
        const QString name = QStringLiteral("%1/group%2").arg(folder).arg(int(g.kind));
        QFile f(name + QStringLiteral(".sim"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(script(g, stationCount, loadMinutes * 60).toUtf8());
        f.close();
        sims.push_back(std::make_unique<Simulator>(simTool, g, serverPort, f.fileName(), name + QStringLiteral(".out"), told));
    }
    if (lookupCount > 0) honest = std::make_unique<bench::HonestLookups>(lookupCount, serverPort, kFirstLookupCard,
                                                                      p.value(lookupEvery).toInt());
    const auto anyRunning = [&] {
        return std::any_of(sims.begin(), sims.end(), [](const auto& s) { return s->running(); });
    };

    // The load: a row a minute until every station has finished its round.
    QElapsedTimer clock;
    clock.start();
    int minute = 0;
    std::vector<double> loadRss;
    while (anyRunning() && !gone) {
        pause(200);
        if (clock.elapsed() >= qint64(minute + 1) * 60000) {
            ++minute;
            // The growth is judged over the set time, while every station
            // loads; the minutes in which they finish their rounds are shown
            // but hold a falling load.
            const double rss = row(QString::number(minute)).s.rssMb;
            if (minute <= loadMinutes) loadRss.push_back(rss);
        }
        if (clock.elapsed() > qint64(loadMinutes + 3) * 60000) {
            out() << "the workstations did not finish within three minutes of the end; stopped" << Qt::endl;
            for (auto& s : sims) s->kill();
            pause(1000);
        }
    }
    if (clock.elapsed() - qint64(minute) * 60000 > 5000) row(QStringLiteral("end"));
    const double peakOfLoad = peak;
    if (honest) {
        honest->stop();
        const std::vector<double>& ms = honest->all();
        out() << "honest look-ups: " << ms.size() << " valid cards answered (" << honest->refusedValid()
              << " refused), the wall time from the enquiry to its answer: median "
              << QString::number(bench::median(ms), 'f', 1) << " ms, 95th percentile "
              << QString::number(bench::percentile(ms, 95), 'f', 1) << " ms, longest "
              << QString::number(ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()), 'f', 1) << " ms" << Qt::endl;
    }

    // At rest.
    clock.restart();
    Row last = rows.back();
    for (int m = 1; m <= restMinutes && !gone; ++m) {
        while (clock.elapsed() < qint64(m) * 60000) pause(200);
        last = row(QStringLiteral("+%1").arg(m));
    }

    // The figures the load is judged by.
    soak::Figures figures;
    figures.loadMinutes = loadMinutes;
    if (const auto growth = soak::growthOfLoad(loadRss)) {
        figures.growthMb = growth->mb;
        out() << "RSS growth over the last " << growth->minutes << (growth->minutes == 1 ? " minute" : " minutes")
              << " of the load: " << QString::number(growth->mb, 'f', 2) << " MB, the slope through its "
              << growth->minutes + 1 << " samples (" << QString::number(growth->perMinuteMb, 'f', 3)
              << " MB a minute) times its length (goal: under " << soak::kMaxGrowthMb << " MB)" << Qt::endl;
    }
    out() << "RSS before the load " << QString::number(before.s.rssMb, 'f', 1) << " MB, peak "
          << QString::number(peakOfLoad, 'f', 1) << " MB, " << restMinutes << " minutes after the load "
          << QString::number(last.s.rssMb, 'f', 1) << " MB: " << QString::number(peakOfLoad - last.s.rssMb, 'f', 1)
          << " MB below the peak (goal: at least 8 MB)" << Qt::endl;
    out() << "open files before " << before.s.openFiles << ", at the end " << last.s.openFiles << Qt::endl;
    figures.peakMb = peakOfLoad;
    figures.afterRestMb = last.s.rssMb;
    figures.openFilesBefore = before.s.openFiles;
    figures.openFilesAfter = last.s.openFiles;
    figures.sessions = static_cast<int>(told.sessions.size());
    figures.refusedSessions = told.refused;
    figures.droppedLinks = told.dropped;
    figures.failedConnects = told.failedConnects;
    figures.sharedSessionIds = static_cast<int>(told.sharedIds.size());
    figures.unfinishedStations = stationCount - static_cast<int>(told.done.size());
    figures.deadSimulators = told.deadSimulators;
    figures.tickGaps = soak::tickGaps(told.beatGaps);
    // Gaps under the simulators' threshold are not said: a longest one
    // below it says only that.
    const auto longest = [](double s) {
        return s * 1000 > kReportedBeatGapMs ? QString::number(s, 'f', 2) + QStringLiteral(" s")
                                             : QStringLiteral("under %1 s").arg(kReportedBeatGapMs / 1000.0);
    };
    const soak::TickGaps& ticks = figures.tickGaps;
    out() << "state ticks as the program sent them: " << ticks.over << " gaps over " << soak::kMaxTickGapS
          << " s, longest " << longest(ticks.longestS) << " (goal: none over " << soak::kMaxTickGapS << " s)"
          << Qt::endl;
    out() << "  as the workstations read them: " << ticks.lateReads << " more over " << soak::kMaxTickGapS
          << " s, longest " << longest(ticks.longestReadS) << "; the simulators' own delay added up to "
          << QString::number(ticks.mostAddedS, 'f', 2) << " s to a gap (not judged)" << Qt::endl;
    out() << "workstations that finished their round " << told.done.size() << " of " << stationCount
          << ", simulators that died " << told.deadSimulators << ", session ids told to two workstations "
          << told.sharedIds.size() << Qt::endl;

    if (gone) return 1;
    bool checked = false;
    try {
        check(db, told, all, idBefore, figures);
        checked = true;
    } catch (const std::exception& e) {
        out() << "cannot check the database: " << e.what() << Qt::endl;
    }
    // The program ends with SIGTERM, as an operator's shutdown of the
    // computer ends it, and must exit with 0; one the soak did not start is
    // watched through ptrace, the only way to its exit code.
    constexpr int kEndMs = 60000;
    if (fresh) {
        server.terminate();
        if (!server.waitForFinished(kEndMs)) {
            server.kill();
            server.waitForFinished();
            figures.endFault = QStringLiteral("it did not end within %1 s of SIGTERM").arg(kEndMs / 1000);
        } else if (server.exitStatus() != QProcess::NormalExit || server.exitCode() != 0) {
            figures.endFault = QStringLiteral("it ended with code %1").arg(server.exitCode());
        }
    } else {
        figures.endFault = terminateAndWatch(serverPid, kEndMs);
    }
    out() << "the program's end on SIGTERM: " << (figures.endFault.isEmpty() ? QStringLiteral("code 0") : figures.endFault)
          << Qt::endl;
    if (!checked) return 2;
    const QStringList missed = soak::missed(figures);
    if (loadMinutes < soak::kLongRunMinutes)
        out() << "(a load under " << soak::kLongRunMinutes << " minutes is not held to the memory and open-file goals)"
              << Qt::endl;
    else if (loadMinutes < soak::kGrowthRunMinutes)
        out() << "(a load under " << soak::kGrowthRunMinutes
              << " minutes is not held to the growth goal: the database's cache still fills in it)" << Qt::endl;
    for (const QString& m : missed) out() << "FAILED: " << m << Qt::endl;
    out() << (missed.isEmpty() ? "all checks passed" : "CHECKS FAILED") << Qt::endl;
    return missed.isEmpty() ? 0 : 1;
}
