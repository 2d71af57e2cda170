// The chat line's text belongs to the workstation it was typed for. One line
// serves every tile; a line left in it (refused while its workstation's
// resume waited, or not sent yet) went with the next line to whichever
// workstation was chosen then. Each connected workstation keeps its own
// draft, by its adapter address (one adapter, one workstation, also across a
// new connection), else by its connection (one that names no adapter):
// put aside when another is shown, back when it is shown again, dropped
// once the workstation has left.
#include "console/console.h"

#include "core/workstation.h"
#include "server/chat_history.h"

#include <QLineEdit>

namespace console {

namespace {
bool connected(const QString& owner) {
    if (owner.isEmpty()) return false;
    for (const auto& e : colWorkstations)
        if (chathistory::ownerOf(*e.item) == owner) return true;
    return false;
}
}  // namespace

void WorkstationConsole::followChatDraft(const clsWorkstation& shown) {
    // Checked at every refresh, so that a workstation that left and came
    // back between two choices of its tile finds no draft of before.
    for (auto it = chatDrafts_.begin(); it != chatDrafts_.end();) it = connected(it.key()) ? std::next(it) : chatDrafts_.erase(it);
    const QString owner = connected(chathistory::ownerOf(shown)) ? chathistory::ownerOf(shown) : QString();
    if (owner == chatLineFor_) return;
    const QString typed = p.txtWksnChat->text();
    if (connected(chatLineFor_) && !typed.isEmpty()) chatDrafts_.insert(chatLineFor_, typed);
    chatLineFor_ = owner;
    const QString draft = chatDrafts_.take(owner);
    if (typed != draft) p.txtWksnChat->setText(draft);
}

bool WorkstationConsole::chatLineIsFor(const clsWorkstation& w) const {
    return !chatLineFor_.isEmpty() && chatLineFor_ == chathistory::ownerOf(w);
}

}  // namespace console
