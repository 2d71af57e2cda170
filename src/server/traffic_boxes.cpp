#include "server/traffic_boxes.h"

#include "core/app_error.h"
#include "core/logger.h"
#include "core/messages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

namespace trafficboxes {
namespace {
struct Box {
    qint32 number;
    QString owner;
    QString text;
    QStringList texts;  // each text shown whole
    int lineBreaks = 0;
    bool full = false;  // shows all it may
    std::vector<std::function<void()>> afterClose;
    bool done = false;  // closed, or settled by the shutdown
};
std::deque<std::shared_ptr<Box>> queue;
std::shared_ptr<Box> onScreen;
bool showing = false;
bool scheduled = false;

void followUp(Box& box) {
    if (box.done) return;
    box.done = true;
    for (auto& f : box.afterClose)
        if (f) guardLog(QStringLiteral("trafficboxes.pumpError"), [&] { f(); });
}

// Adds what fits of the text (on a line of its own when the box shows some
// already); false when nothing of it is shown.
bool append(Box& box, const QString& text) {
    if (box.full) return false;
    const QString added = box.texts.isEmpty() ? text : QStringLiteral("\r\n") + text;
    const qsizetype room = kMaxText - box.text.size();
    qsizetype end = 0;
    for (; end < added.size() && end < room; ++end)
        if (added.at(end) == u'\n' && ++box.lineBreaks >= kMaxLines) break;
    if (end == added.size()) {
        box.text += added;
        box.texts << text;
    } else {
        box.text += added.left(end).chopped(end > 0 && added.at(end - 1) == u'\r' ? 1 : 0) + QStringLiteral("…");
        box.full = true;
    }
    return true;
}

std::shared_ptr<Box> waitingBoxOf(const QString& owner, qint32 number) {
    if (owner.isEmpty()) return nullptr;
    for (const auto& box : queue)
        if (box->owner == owner && box->number == number) return box;
    return nullptr;
}

void pump() {
    scheduled = false;
    if (showing) return;  // the running pump takes what was queued meanwhile
    showing = true;
    while (!queue.empty()) {
        onScreen = std::move(queue.front());
        queue.pop_front();
        const std::shared_ptr<Box> box = onScreen;
        guardLog(QStringLiteral("trafficboxes.pumpError"),
                 [&] { modMessageManager::funMsg(box->number, box->text, QString(), QString()); });
        followUp(*box);
        onScreen.reset();
    }
    showing = false;
}
}  // namespace

void post(qint32 number, const QString& text, std::function<void()> afterClose, const QString& owner) {
    if (const auto waiting = waitingBoxOf(owner, number)) {
        if (waiting->texts.contains(text) || append(*waiting, text))
            waiting->afterClose.push_back(std::move(afterClose));
        else if (afterClose)
            guardLog(QStringLiteral("trafficboxes.pumpError"), [&] { afterClose(); });
        return;
    }
    // A box shows the start of a long text: a megabyte would freeze the
    // program while it is laid out, and queued boxes would hold it all.
    auto box = std::make_shared<Box>();
    box->number = number;
    box->owner = owner;
    append(*box, text);
    box->afterClose.push_back(std::move(afterClose));
    if (modMessageManager::boxesLogged()) {
        guardLog(QStringLiteral("trafficboxes.pumpError"),
                 [&] { modMessageManager::funMsg(box->number, box->text, QString(), QString()); });
        followUp(*box);
        return;
    }
    queue.push_back(std::move(box));
    if (showing || scheduled || !QCoreApplication::instance()) return;
    scheduled = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &pump, Qt::QueuedConnection);
}

void settleAtShutdown() {
    if (onScreen && !onScreen->done) {
        modGlobalFunctions::subWriteLog(QStringLiteral("modMessageManager: box %1 open when the shutdown began: %2")
                                            .arg(onScreen->number)
                                            .arg(modGlobalFunctions::funLogText(onScreen->text)));
        followUp(*onScreen);
    }
    while (!queue.empty()) {
        const std::shared_ptr<Box> box = std::move(queue.front());
        queue.pop_front();
        guardLog(QStringLiteral("trafficboxes.pumpError"),
                 [&] { modMessageManager::funMsg(box->number, box->text, QString(), QString()); });
        followUp(*box);
    }
}

int pending() { return static_cast<int>(queue.size()); }

void clear() { queue.clear(); }
}  // namespace trafficboxes
