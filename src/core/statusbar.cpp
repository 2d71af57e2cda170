/*
 * Keeps the global queue of status-bar notices keyed by text. Notices are added whole or built
 * from a text and an image index, and are removed by key, with an optional hook told of each
 * removal. The "NO_PWD" notice follows whether the administrator password is empty.
 */
#include "core/statusbar.h"

#include "core/resources.h"

KeyedCollection<clsStatusBarMessage> colStatusBarMessages;

namespace {
std::function<void(const clsStatusBarMessage&)>& removalHook() {
    static std::function<void(const clsStatusBarMessage&)> hook;
    return hook;
}
}  // namespace

namespace modFunctions {
bool funStatusBarMessageAdd(std::shared_ptr<clsStatusBarMessage> notice, const QString& key) {
    return colStatusBarMessages.add(key, std::move(notice));
}

bool funStatusBarMessageAdd(const QString& text, qint16 imageIndex, const QString& key) {
    auto notice = std::make_shared<clsStatusBarMessage>();
    notice->Text = text;
    notice->ImageIndex = imageIndex;
    return funStatusBarMessageAdd(std::move(notice), key);
}

void subStatusBarMessageRemove(const QString& key) {
    // Repeats until the key finds nothing, so every notice queued under that key is taken out. The
    // hook gets each notice after its removal, read through the handle fetched before it.
    while (const auto removed = colStatusBarMessages.item(key)) {
        colStatusBarMessages.remove(key);
        if (removalHook()) removalHook()(*removed);
    }
}

void setStatusBarRemovalHook(std::function<void(const clsStatusBarMessage& removed)> hook) {
    removalHook() = std::move(hook);
}

void subAdminPasswordNotice(const QString& password) {
    if (!password.isEmpty())
        subStatusBarMessageRemove(QStringLiteral("NO_PWD"));
    else
        funStatusBarMessageAdd(funLoadResString(10719), 4, QStringLiteral("NO_PWD"));
}
}  // namespace modFunctions
