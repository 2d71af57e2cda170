#include "server/traffic_boxes.h"

#include "core/app_error.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace trafficboxes {
namespace {
// A text the box shows (whole, or the start it had room for) and how often
// it came: a repeat costs a count, not a copy.
struct Entry {
    QString text;          // its first kMaxText characters
    qsizetype length = 0;  // of the whole text
    qint64 times = 1;
    std::function<void()> afterClose;  // of its first coming; runs once for each

    bool is(const QString& other) const { return other.size() == length && other.startsWith(text); }
};

struct Box {
    qint32 number;
    Owner owner;
    QString logSource;  // whose log budget its follow-ups count against
    QString text;       // as shown
    std::vector<Entry> entries;
    int lineBreaks = 0;
    bool full = false;   // shows all it may
    qint64 notShown = 0;  // texts that found no room, each in the log
    qint64 repeats = 0;  // texts that came again
    bool done = false;   // closed, or settled by the shutdown
};
std::deque<std::shared_ptr<Box>> queue;
std::shared_ptr<Box> onScreen;
bool showing = false;
bool scheduled = false;

void followUp(Box& box) {
    if (box.done) return;
    box.done = true;
    const logbudget::Scope logSource(box.logSource);
    for (Entry& e : box.entries) {
        if (!e.afterClose) continue;
        guardLog(QStringLiteral("trafficboxes.pumpError"), [&] {
            // A text that came many times has as many follow-ups (a
            // customer's message writes its event each time): together they
            // take a moment, where a commit each held the program for half a
            // minute after a flood.
            std::optional<sqlite::Transaction> together;
            if (e.times > 1 && dbMain.isOpen()) together.emplace(dbMain);
            for (qint64 i = 0; i < e.times; ++i)
                guardLog(QStringLiteral("trafficboxes.pumpError"), [&] { e.afterClose(); });
            if (together) together->commit();
        });
    }
}

// Adds what fits of the text (on a line of its own when the box shows some
// already); false when nothing of it is shown.
bool append(Box& box, const QString& text, std::function<void()>& afterClose) {
    if (box.full) return false;
    const qsizetype lead = box.entries.empty() ? 0 : 2;
    const qsizetype room = kMaxText - box.text.size();
    const QString added = (lead ? QStringLiteral("\r\n") : QString()) + text.left(room);
    qsizetype end = 0;
    for (; end < added.size() && end < room; ++end)
        if (added.at(end) == u'\n' && ++box.lineBreaks >= kMaxLines) break;
    const bool whole = end == lead + text.size();
    if (whole) {
        box.text += added;
    } else {
        box.text += added.left(end).chopped(end > 0 && added.at(end - 1) == u'\r' ? 1 : 0) + QStringLiteral("…");
        box.full = true;
        if (end <= lead) return false;  // the line break before it is none of the text
    }
    box.entries.push_back(Entry{text.left(kMaxText), text.size(), 1, std::move(afterClose)});
    return true;
}

// A text as the log keeps it when no box shows it: whole, as far as a box
// would show it (a customer's text is at most that long).
QString logged(const QString& text, qsizetype length) {
    return length <= text.size() ? text : text + QStringLiteral("… (%1 characters)").arg(length);
}
QString logged(const QString& text) { return logged(text.left(kMaxText), text.size()); }

// A text a box has no room for (the box is full, or the workstations have
// as many boxes waiting as they may): the operator learns from the box how many there
// were, the log keeps each. `why` says whose text it is and why it is not
// shown.
void noRoom(Box& box, const QString& why, const QString& text) {
    ++box.notShown;
    modGlobalFunctions::subWriteLog(QStringLiteral("modMessageManager: box %1 of %2: %3")
                                        .arg(QString::number(box.number), why, logged(text)));
}

QString shownText(const Box& box) {
    QString text = box.text;
    if (box.repeats > 0)
        text += QStringLiteral("\r\n\r\n") + modFunctions::funLoadResString(11043, QString::number(box.repeats));
    if (box.notShown > 0)
        text += QStringLiteral("\r\n\r\n") + modFunctions::funLoadResString(11041, QString::number(box.notShown));
    return text;
}

void show(const Box& box) {
    guardLog(QStringLiteral("trafficboxes.pumpError"),
             [&] { modMessageManager::funMsg(box.number, shownText(box), QString(), QString()); });
}

// A box no one will answer: each of its texts gets a line of its own (a
// single line would cut away all but the start of the first), with how
// often it came, and the count of those it had no room for.
void logTexts(const Box& box, const QString& when) {
    const QString name = QStringLiteral("modMessageManager: box %1%2 %3")
                             .arg(QString::number(box.number),
                                  box.owner.key.isEmpty() ? QString() : QStringLiteral(" of ") + box.owner.key, when);
    for (const Entry& e : box.entries) {
        // The entry keeps the start of a long text; the line says how long it was.
        QString line = name + QStringLiteral(": ") + logged(e.text, e.length);
        if (e.times > 1) line += QStringLiteral(" (came %1 times)").arg(e.times);
        modGlobalFunctions::subWriteLog(line);
    }
    if (box.notShown > 0)
        modGlobalFunctions::subWriteLog(
            name + QStringLiteral(": texts it had no room for, each logged as it came: %1").arg(box.notShown));
}

std::shared_ptr<Box> waitingBoxOf(const Owner& owner, qint32 number) {
    if (owner.connection == 0) return nullptr;
    for (const auto& box : queue)
        if (box->owner.connection == owner.connection && box->number == number) return box;
    return nullptr;
}

// The box that takes, as a text it has no room for, what `owner` raises now
// that the workstations at its address have as many boxes waiting as they
// may, or all workstations together: the newest of its address, else the
// newest of all. nullptr while one more box may wait; `why` says which bound
// holds.
std::shared_ptr<Box> boxWithoutRoomFor(const Owner& owner, QString& why) {
    if (owner.address.isEmpty()) return nullptr;
    int ofAddress = 0, ofAll = 0;
    std::shared_ptr<Box> lastOfAddress, last;
    for (const auto& box : queue) {
        if (box->owner.address.isEmpty()) continue;  // the program's own
        ++ofAll;
        last = box;
        if (box->owner.address != owner.address) continue;
        ++ofAddress;
        lastOfAddress = box;
    }
    if (ofAddress >= kBoxesPerAddress) {
        why = QStringLiteral("%1 boxes wait for %2 already").arg(QString::number(ofAddress), owner.address);
        return lastOfAddress;
    }
    if (ofAll >= boxesInAll()) {
        why = QStringLiteral("%1 boxes wait for workstations already").arg(QString::number(ofAll));
        return lastOfAddress ? lastOfAddress : last;
    }
    return nullptr;
}

// Counts `text` as a repeat when the box holds it already.
bool repeated(Box& box, const QString& text) {
    for (Entry& e : box.entries) {
        if (!e.is(text)) continue;
        ++e.times;
        ++box.repeats;
        return true;
    }
    return false;
}

void followUpNow(std::function<void()>& afterClose) {
    if (afterClose) guardLog(QStringLiteral("trafficboxes.pumpError"), [&] { afterClose(); });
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

int boxesInAll() { return std::max(2 * lngWorkstationCount, kBoxesPerAddress); }

Owner ownerOf(const clsWorkstation& workstation) {
    return Owner{workstation.Key, workstation.Connection, workstation.PeerAddress};
}

void post(qint32 number, const QString& text, std::function<void()> afterClose, const Owner& owner) {
    if (const auto waiting = waitingBoxOf(owner, number)) {
        if (repeated(*waiting, text) || append(*waiting, text, afterClose)) return;
        noRoom(*waiting, owner.key + QStringLiteral(" is full, not shown"), text);
        followUpNow(afterClose);
        return;
    }
    QString why;
    if (const auto taker = modMessageManager::boxesLogged() ? nullptr : boxWithoutRoomFor(owner, why)) {
        // A repeat is its first's only in a box of its kind, whose
        // follow-ups are those of its kind.
        if (taker->number == number && repeated(*taker, text)) return;
        noRoom(*taker, QStringLiteral("%1 not shown, %2 (counted in that of %3)").arg(owner.key, why, taker->owner.key),
               text);
        followUpNow(afterClose);
        return;
    }
    // A box shows the start of a long text: a megabyte would freeze the
    // program while it is laid out, and queued boxes would hold it all.
    auto box = std::make_shared<Box>();
    box->number = number;
    box->owner = owner;
    box->logSource = owner.address.isEmpty() ? logbudget::current() : owner.address;
    append(*box, text, afterClose);
    if (modMessageManager::boxesLogged()) {
        logTexts(*box, QStringLiteral("not shown during the shutdown"));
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
        logTexts(*onScreen, QStringLiteral("open when the shutdown began"));
        followUp(*onScreen);
    }
    while (!queue.empty()) {
        const std::shared_ptr<Box> box = std::move(queue.front());
        queue.pop_front();
        logTexts(*box, QStringLiteral("not shown during the shutdown"));
        followUp(*box);
    }
}

int pending() { return static_cast<int>(queue.size()); }

void clear() { queue.clear(); }
}  // namespace trafficboxes
