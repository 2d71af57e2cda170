#include "server/traffic_boxes.h"

#include "core/app_error.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/resources.h"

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
    QString logSource;  // whose log budget its follow-ups count against
    QString text;
    QStringList texts;  // each text shown whole
    int lineBreaks = 0;
    bool full = false;  // shows all it may
    int notShown = 0;   // texts that found no room, each in the log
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
    const logbudget::Scope logSource(box.logSource);
    for (auto& f : box.afterClose)
        if (f) guardLog(QStringLiteral("trafficboxes.pumpError"), [&] { f(); });
}

// Adds what fits of the text (on a line of its own when the box shows some
// already); false when nothing of it is shown.
bool append(Box& box, const QString& text) {
    if (box.full) return false;
    const qsizetype lead = box.texts.isEmpty() ? 0 : 2;
    const QString added = lead ? QStringLiteral("\r\n") + text : text;
    const qsizetype room = kMaxText - box.text.size();
    qsizetype end = 0;
    for (; end < added.size() && end < room; ++end)
        if (added.at(end) == u'\n' && ++box.lineBreaks >= kMaxLines) break;
    if (end == added.size()) {
        box.text += added;
        box.texts << text;
        return true;
    }
    box.text += added.left(end).chopped(end > 0 && added.at(end - 1) == u'\r' ? 1 : 0) + QStringLiteral("…");
    box.full = true;
    return end > lead;  // the line break before it is none of the text
}

// A text its workstation's box has no room for: the operator learns from
// the box how many there were, the log keeps each.
void noRoom(Box& box, const QString& text) {
    ++box.notShown;
    modGlobalFunctions::subWriteLog(QStringLiteral("modMessageManager: box %1 of %2 is full, not shown: %3")
                                        .arg(box.number)
                                        .arg(box.owner, modGlobalFunctions::funLogText(text)));
}

QString shownText(const Box& box) {
    if (box.notShown == 0) return box.text;
    return box.text + QStringLiteral("\r\n\r\n") +
           modFunctions::funLoadResString(11041, QString::number(box.notShown), QString::number(logbudget::kLinesPerMinute));
}

void show(const Box& box) {
    guardLog(QStringLiteral("trafficboxes.pumpError"),
             [&] { modMessageManager::funMsg(box.number, shownText(box), QString(), QString()); });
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
        show(*box);
        followUp(*box);
        onScreen.reset();
    }
    showing = false;
}
}  // namespace

void post(qint32 number, const QString& text, std::function<void()> afterClose, const QString& owner) {
    if (const auto waiting = waitingBoxOf(owner, number)) {
        if (waiting->texts.contains(text) || append(*waiting, text)) {
            waiting->afterClose.push_back(std::move(afterClose));
            return;
        }
        noRoom(*waiting, text);
        if (afterClose) guardLog(QStringLiteral("trafficboxes.pumpError"), [&] { afterClose(); });
        return;
    }
    // A box shows the start of a long text: a megabyte would freeze the
    // program while it is laid out, and queued boxes would hold it all.
    auto box = std::make_shared<Box>();
    box->number = number;
    box->owner = owner;
    box->logSource = logbudget::current();
    append(*box, text);
    box->afterClose.push_back(std::move(afterClose));
    if (modMessageManager::boxesLogged()) {
        show(*box);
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
                                            .arg(modGlobalFunctions::funLogText(shownText(*onScreen))));
        followUp(*onScreen);
    }
    while (!queue.empty()) {
        const std::shared_ptr<Box> box = std::move(queue.front());
        queue.pop_front();
        show(*box);
        followUp(*box);
    }
}

int pending() { return static_cast<int>(queue.size()); }

void clear() { queue.clear(); }
}  // namespace trafficboxes
