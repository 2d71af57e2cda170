#pragma once
// Sending on the workstation link: one workstation, all of them, and whole
// files inside the link.

#include <QByteArray>
#include <QString>
#include <functional>

class QTcpSocket;

namespace modGlobalFunctions {
// Hands the bytes of one or more complete messages to the socket in one call
// (or queues them behind a file the socket still streams, see linkoutput).
// False, silently, when the socket is not connected, or when the connection
// was closed for the output it left unsent. A failing send is logged and
// raised as error 4646 with the log flag, returns false without it.
bool funSendData(QTcpSocket* socket, const QByteArray& data, bool logFlag);
// Queues one file message: header, the file's bytes in pieces of 65536 as the
// connection takes them, end tag. True when queued.
bool funSendFile(QTcpSocket* socket, const QString& path, qint32 fileKind, bool showError);
}  // namespace modGlobalFunctions

namespace modFunctions {
// The same bytes to every connected workstation, skipping any that fails.
void subBroadcastData(const QByteArray& data);
}

namespace linkoutput {
// The program's monotonic clock (appclock::monotonicMs), by which the look-up
// throttle counts.
qint64 steadyNowMs();
// A connection whose unsent output (what its socket holds and what waits
// behind a file) passes this is closed, with a log line: a peer
// that takes nothing cannot make the server hold what it is sent.
inline constexpr qsizetype kMaxUnsentBytes = 1 << 20;
// Bytes of the messages waiting behind a file (tests).
qsizetype held(QTcpSocket* socket);
// Lets out at once what the sockets can take (tests).
void releaseDue();
// Closes the connection for what it left waiting, with a log line naming it
// and the reason (" left ...; connection closed"), counted against it.
void closeFor(QTcpSocket* socket, const QString& why);
// Writes the bytes, or queues them behind a file; false
// when the write failed or the unsent output passed the limit (the
// connection is then closed).
bool send(QTcpSocket* socket, const QByteArray& data);
// Queues a file message: the header, the file's bytes read a piece at a
// time as the socket takes them (never the whole file at once), the end tag.
// A file that cannot be read whole (a read fails, or it ends before the
// length it had when opened) is never ended as if whole: the path is
// refused for the rest of the run and the connection is closed, with log
// lines.
void sendFile(QTcpSocket* socket, const QByteArray& header, const QString& path);
// Calls `done(true)` once the connection has nothing left unsent (no file
// streaming, nothing waiting behind one, nothing in its socket's buffer: all
// of it handed to the system), `done(false)` when the connection ends
// first; once, from the event loop. What a file sent before asks for this
// went out whole only when it says true.
void whenAllSent(QTcpSocket* socket, std::function<void(bool)> done);
}  // namespace linkoutput

namespace filetransfer {
inline constexpr qint64 kPieceSize = 65536;

enum class Outcome {
    Sent,          // queued whole: it leaves as the connection takes it
    NotConnected,  // nothing sent, nothing remembered
    Missing,       // reported once per path (message 63), until it is sent again
    Refused,       // its bytes hold the end tag (logged), or unreadable: nothing sent
};
// A path whose file could not be read, when queued or part-way, is logged
// once and refused for the rest of the run.
Outcome sendFile(QTcpSocket* socket, const QString& path, qint32 fileKind, bool showError);
// Forgets which missing paths were reported (tests).
void resetReports();
}  // namespace filetransfer
