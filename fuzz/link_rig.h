#pragma once
// The server as the link's fuzz target runs it: the real listener and
// sockets on 127.0.0.1, up to three workstations connecting to it, the
// half-second tick, the payment, a cancelled charge, a sale and the
// deletion of a sale at the counter, over a database that holds cards, a
// member and closed sessions of three computers. Every run starts from a
// clean data folder and settings and a database just created with those
// rows. Nothing waits for time: the clocks stand still unless a step moves
// them, and after every step the event loop runs until every byte sent has
// been handled; then the books are read and held to the one-sided rules of
// money (money_rules.h) and to what the model predicts (money_model.h).

#include "link_script.h"
#include "money_rules.h"

#include <QStringList>

namespace fuzzlink {

struct Outcome {
    // The rules broken on the way, and where the books first differed from
    // the model's prediction.
    QStringList broken;
    int sessionsOpened = 0;
    // A card or member look-up came to wait its turn (and was given it).
    bool lookupsWaited = false;
};

// Sets up the program's state once (settings, message boxes, the blank
// database each run copies).
void setUpRig(int* argc, char*** argv);
Outcome runScript(const Script& script);
// Removes the rig's folder; for a process about to abort.
void removeRigFolder();

}  // namespace fuzzlink
