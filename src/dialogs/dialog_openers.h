#pragma once
// How the workstation console and the card, member and goods lists open the
// card and member dialogs. Each opener shows its dialog modally over the
// owner and returns when it has closed; the caller has made the subject
// current in objSelectedCard or objSelectedClient first. Until the dialogs
// are plugged in, every opener opens nothing; tests replace an opener to play
// a sale.

#include <QtGlobal>
#include <functional>

class QWidget;

namespace dialogs {

struct Openers {
    // The recharge dialog: 1 the card objSelectedCard, 2 the member account
    // objSelectedClient, 3 the self-service pre-paid balance objSelectedClient.
    std::function<void(QWidget* owner, qint32 type)> showRecharge;
    // The history window: 1 of objSelectedCard, 2 of the member objSelectedClient.
    std::function<void(QWidget* owner, qint32 type)> showCardHistory;
    // The member editor: a new member, or objSelectedClient modified.
    std::function<void(QWidget* owner, bool modify)> showClientConfig;
    // The batch card generation window.
    std::function<void(QWidget* owner)> showCardMassAdd;
};

Openers& openers();
// Back to the defaults (tests).
void resetOpeners();

}  // namespace dialogs
