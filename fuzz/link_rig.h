#pragma once
// The server as the link's fuzz target runs it: the real listener and
// sockets on 127.0.0.1, up to three workstations connecting to it, the
// half-second tick, the payment, a cancelled charge and a sale at the
// counter, over a database that holds cards, a member and closed sessions of
// three computers (put back before every run). Nothing waits for time: the
// clocks stand still unless a step moves them, and after every step the
// event loop runs until every byte sent has been handled.

#include "link_script.h"
#include "money_rules.h"

#include <QStringList>

namespace fuzzlink {

enum class Variant {
    AsSent,     // the script as it is
    Reference,  // message by message, a write-back pass after each message and each step at the
                // counter (and before a sale) while every session runs, the credits reported while
                // paused left out
    WithoutSales
};

struct Outcome {
    Books end;            // once every link has dropped and every session ended
    QStringList broken;   // the money rules broken on the way
    bool comparable = true;  // no run over a workstation's input stopped early
    int sessionsOpened = 0;
    bool sold = false;  // the script sold time
    SaleWatch sales;
};

// Sets up the program's state once (settings, database, message boxes).
void setUpRig(int* argc, char*** argv);
Outcome runScript(const Script& script, Variant variant);
// Removes the rig's folder; for a process about to abort.
void removeRigFolder();

}  // namespace fuzzlink
