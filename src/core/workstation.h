#pragma once
// One connected workstation and one known workstation.

#include "core/collection.h"
#include "core/records.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include <QTcpSocket>

// A number for each connection's record, never given twice in a run.
quint64 newConnectionNumber();

class clsWorkstation {
public:
    QString WorkstationName;
    QString ComputerName;
    QString ComputerMacAddress;
    QString UserName;
    QString Key;                       // "Key: " and the socket index
    // Tells this connection from every other, also from a later one that
    // takes its Key: what it raised stays its own.
    quint64 Connection = newConnectionNumber();
    QString PeerAddress;               // the peer's address, as it was when the connection came
    QPointer<QTcpSocket> Cnx;
    qint16 State = 0;
    qint16 OldState = 0;
    double LastStateUpdateDate = 0;    // day number, for display
    qint64 LastStateUpdateMs = 0;      // monotonic, for liveness
    QByteArray CnxIncomingBuffer;
    // "SessionResume" reports that came before the workstation named its
    // computer (the fields their decision reads, each cut to what a
    // workstation writes there), and since when they wait (monotonic).
    QList<QStringList> ResumesAwaitingName;
    qint64 ResumesAwaitingNameSinceMs = 0;
    // "SessionResume" reports whose session an earlier connection of the
    // same workstation holds while it still reports (a live workstation
    // keeps its session): the fields, and since when each waits (monotonic)
    // and how many sessions the record had taken then (SessionsTaken).
    struct ResumeWait {
        qint64 SinceMs = -1;  // -1: a resume decided as it comes
        quint64 SessionsTakenBefore = 0;
        double SinceDay = 0;  // the moment it began to wait (day number)
        // Decided now, its wait cut short (the program stops): an earlier
        // connection that has not reported since it began to wait is taken
        // for a link that broke, and one that has is a live workstation.
        bool CutShort = false;
        // The address of the earlier connection it waits for: one from
        // another address takes the session only when none from that one
        // comes (sessionengine::awaitedHolderDone).
        QString HolderAddress;
    };
    struct AwaitedResume {
        QStringList Fields;
        ResumeWait Wait;
        // As last stored: the earlier connection holding its session has
        // reported since it began to wait.
        bool HolderReported = false;
        // When its earlier connection was first found gone or silent
        // (monotonic; -1 not yet).
        qint64 HolderDoneMs = -1;
    };
    QList<AwaitedResume> ResumesAwaitingHolder;
    // Resumes asked of the look-up throttle and not yet decided (their turn
    // has not come).
    int ResumesInTurn = 0;
    // What the workstation reported on its session, or asked of one, while
    // a resume of this connection was undecided (waiting for the name, for
    // an earlier connection, or for its turn): a message's kind (the link's
    // own numbering) and text, in the order they came, handled once no
    // resume is undecided any more, so that the session the resume takes
    // gets what its workstation counted, amounted and ended meanwhile; and
    // the moment each came (day number), as of which its count is read.
    struct KeptReport {
        int Kind = 0;
        QString Payload;
        double At = 0;
    };
    QList<KeptReport> ReportsAwaitingResume;
    // While a kept report is handled, the moment it came (day number); 0
    // otherwise: a count and a state it reports are read as of then.
    double KeptReportAt = 0;
    // What is stored of the resumes that wait for an earlier connection and
    // the reports kept behind them (server/kept_resumes.h): whether the
    // database holds them, and whether they changed since it was written.
    // Since when (monotonic ms) they changed unstored (0: not changed), and
    // whether what is stored holds an end.
    bool KeptStored = false;
    qint64 KeptChangedMs = 0;
    bool KeptEndStored = false;
    // The moment (day number) its connection went while a resume of it
    // waited for an earlier connection: the record then stands for the
    // workstation, away from colWorkstations, until that resume is decided,
    // and the session it takes is closed as of then. 0 while connected.
    double GoneAt = 0;
    // Sessions the record has taken (opened, or resumed): a resume that has
    // waited since before the last of them is one its workstation has left.
    quint64 SessionsTaken = 0;
    qsizetype CnxBufferScanned = 0;    // leading bytes of the buffer known to hold no end tag
    qsizetype CnxBufferDropped = 0;    // bytes of the message begun in the buffer that were not kept
    quint64 CnxRunsStopped = 0;        // runs over the buffer that stopped early (a refused version, a failure)
    qint16 Status = 1;                 // 2 while a chat message waits
    double ElapsedTime = 0;
    // The amount due its post-paid workstation reported last (what a pass or
    // the close may book, within the session's bounds).
    float UserBalance = 0;
    // The amount due the session's income row holds, as the session engine
    // last wrote or read it: what the tile and the detail panel show, and
    // what a payment settles.
    float BookedBalance = 0;
    // The kinds of difference between a report and what was booked (an
    // amount lower or higher, times beyond the clock) that the log has said
    // for the session the record holds (once each).
    quint8 ReportsNotTaken = 0;
    double RemainingTimeAparent = 0;
    qint16 ConnectionForced = 0;
    // Journal row of the open session; -1 when none is open. A new record
    // starts at -1 too, so that a record that never had a session holds no
    // account and names no income row.
    qint32 SessionID = -1;
    qint32 StickySessionID = -1;       // the last session opened; -1 once settled
    // The member session this connection opened by log-on, its password
    // given and found right here (-1: none): only it may change the
    // member's password.
    qint32 LoggedOnSessionID = -1;
    // Of the session the record holds (server/session_booking.h keeps
    // them): the workstation has reported it running (or a pass or a resume
    // found it so), so that it is booked at its close even when no pass saw
    // it running.
    bool SessionRan = false;
    double ConnectedTime = 0;
    double ConnectedTimeOffPeak = 0;
    double DisconnectedTime = 0;
    qint16 SessionType = 0;
    bool UnlimitedPlay = false;
    double StartTime = 0;
    std::shared_ptr<clsCard> CurrentCard = std::make_shared<clsCard>();
    std::shared_ptr<clsClient> CurrentClient = std::make_shared<clsClient>();
    std::shared_ptr<clsClient> SelfServicePrePaid = std::make_shared<clsClient>();
    // The count of the card or member session (what its workstation counts
    // from, as the server last took it) and what the session used since its
    // use was last booked. The account record's TimeCredit is what the
    // windows show: the credit the workstation reports.
    clsSessionCount Counted;
    QString LastVisitedURL;
    QString LastVisitedTitle;
    double LastDBBackupDate = 0;
    QStringList ChatHistory{QString()};
    qint16 AllowLockdown = 0;
    bool AllowGroupControl = true;
    bool AuthenticationInProgress = false;
    bool ReadyForServerScreen = false;
    bool UserRightsUnlocked = false;
};

class clsMacAddress {
public:
    QString MacAddress;
    QString WorkstationName;
    double DateLastConnection = 0;
    bool CurrentlyConnected = false;
    // This run: the address and the connection whose report brought the
    // entry into the list (empty and 0 for one loaded, or added otherwise).
    QString BroughtBy;
    quint64 BroughtByConnection = 0;
    // Brought by a workstation's report and not made its own by one of the
    // café's regulars: a newcomer's, not yet one of the café's (kept with
    // the list).
    bool Unconfirmed = false;
};

extern KeyedCollection<clsWorkstation> colWorkstations;
extern KeyedCollection<clsMacAddress> colKnownWorkstations;
