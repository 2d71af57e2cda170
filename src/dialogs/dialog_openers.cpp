/*
 * Keeps one process-wide table of dialog openers, built on first use with openers that do nothing;
 * resetOpeners puts those back, dropping installed or test ones.
 */
#include "dialogs/dialog_openers.h"

namespace dialogs {

namespace {
Openers defaults() {
    Openers o;
    o.showRecharge = [](QWidget*, qint32) {};
    o.showCardHistory = [](QWidget*, qint32) {};
    o.showClientConfig = [](QWidget*, bool) {};
    o.showCardMassAdd = [](QWidget*) {};
    return o;
}
}  // namespace

Openers& openers() {
    static Openers table = defaults();
    return table;
}

void resetOpeners() { openers() = defaults(); }

}  // namespace dialogs
