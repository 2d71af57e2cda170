#include "server/traffic_boxes.h"

#include "core/app_error.h"
#include "core/messages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <deque>

namespace trafficboxes {
namespace {
struct Box {
    qint32 number;
    QString text;
    std::function<void()> afterClose;
};
std::deque<Box> queue;
bool showing = false;
bool scheduled = false;

void pump() {
    scheduled = false;
    if (showing) return;  // the running pump takes what was queued meanwhile
    showing = true;
    while (!queue.empty()) {
        Box box = std::move(queue.front());
        queue.pop_front();
        guardLog(QStringLiteral("trafficboxes.pumpError"), [&] {
            modMessageManager::funMsg(box.number, box.text, QString(), QString());
            if (box.afterClose) box.afterClose();
        });
    }
    showing = false;
}
}  // namespace

void post(qint32 number, const QString& text, std::function<void()> afterClose) {
    // A box shows the start of a long text: a megabyte would freeze the
    // program while it is laid out, and queued boxes would hold it all.
    QString shown = text.size() > kMaxText ? text.left(kMaxText) + QStringLiteral("…") : text;
    queue.push_back({number, std::move(shown), std::move(afterClose)});
    if (showing || scheduled || !QCoreApplication::instance()) return;
    scheduled = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &pump, Qt::QueuedConnection);
}

int pending() { return static_cast<int>(queue.size()); }

void clear() { queue.clear(); }
}  // namespace trafficboxes
