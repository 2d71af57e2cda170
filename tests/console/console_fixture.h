#pragma once
// The workstation console on a window of its own, in front of a running
// link: the workstations page as the console designs it, a stand-in for the
// tab strip and the start-session controls of the card and member pages,
// fake workstations over loopback and a fresh database. The recharge and
// history dialogs are recorders (tests replace them to play a sale).

#include "console/console.h"
#include "console/uc_workstation.h"
#include "support/session_fixture.h"
#include "support/string_table.h"

#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QUdpSocket>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (const QString& s : list) *os << " \"" << s.toStdString() << '"';
    *os << " }";
}

class ConsoleTest : public SessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the tile area for `count` places of the given size mode.
    void places(int count, int size = 1);
    // A workstation that has reported its names: "PC-n", computer "pcN",
    // adapter address `mac` (by default defaultMac(n)).
    std::unique_ptr<FakeWorkstation> station(int n, const QString& mac = {});
    static QString defaultMac(int n);  // "0200000000" and n in two hexadecimal digits
    // Reports a state (and, with a session type above 0, the session type).
    void report(FakeWorkstation& w, int state, int sessionType = 0);
    // One refresh of the tile area, as the state timer runs it.
    void tick() { console->subUpdateUIWorkstations(); }
    ucWorkstation* tile(int i) const { return console->ucWorkstations[i]; }
    // The tags received since the last clear, in order (heartbeats left out).
    static QList<QByteArray> tags(const FakeWorkstation& w);

    std::unique_ptr<QMainWindow> window;
    console::WorkstationPage page;
    ControlArray<QLabel> lbl;
    QFrame* fraFunctions1 = nullptr;
    QWidget* tabs = nullptr;
    QAction* mnuFunctions1 = nullptr;
    QMenu* startMenu = nullptr;
    QAction* startFirst = nullptr;
    QMap<int, QAction*> startItems;
    QAction* startCommand = nullptr;      // stands for mnuCrd(6) and the like
    QPushButton* startButton = nullptr;   // stands for cmdCrdButtons(6) and the like
    QAction* startTwin = nullptr;         // stands for mnuCrdDD(6)
    QPushButton* defaultButton = nullptr;
    console::WorkstationConsole* console = nullptr;
    // The dialogs opened: "recharge 1", "history 2", ...
    QStringList dialogsOpened;
};

// A loopback socket that receives the Wake-on-LAN packets while it lives
// (the environment switch points them at it).
class MagicPacketCatcher {
public:
    MagicPacketCatcher();
    ~MagicPacketCatcher();
    // The adapter addresses of the packets received so far, as 12 hexadecimal digits.
    QStringList addresses();

private:
    QUdpSocket socket_;
    QStringList got_;
};
