#include "server/traffic_boxes.h"

#include "core/app_error.h"
#include "core/logger.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "database/db_main.h"
#include "server/connection_log.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QSet>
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
};

struct Box {
    qint32 number;
    Owner owner;
    logbudget::Source logSource;  // whose share of the log, and reserve, its texts' lines count against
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
    // What the follow-ups write (an event echoed with -l) is no text of the
    // box: it draws on no reserve.
    const logbudget::Scope logSource(logbudget::Source{box.logSource.address, box.logSource.named});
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

// How much of a text a box shows.
enum class Fit { Whole, InPart, None };

// Adds what fits of the text (on a line of its own when the box shows some
// already).
Fit append(Box& box, const QString& text, std::function<void()>& afterClose) {
    if (box.full) return Fit::None;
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
        if (end <= lead) return Fit::None;  // the line break before it is none of the text
    }
    box.entries.push_back(Entry{text.left(kMaxText), text.size(), 1, std::move(afterClose)});
    return whole ? Fit::Whole : Fit::InPart;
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

// Whose a box is, as the log lines name it.
QString whose(const Owner& owner) { return connectionlog::named(owner.key, owner.name, owner.address); }

// The start of a log line about the box: its number and whose it is.
QString boxName(const Box& box) {
    return QStringLiteral("modMessageManager: box ") + QString::number(box.number) +
           (box.owner.key.isEmpty() ? QString() : QStringLiteral(" of ") + whose(box.owner));
}

// A text the box shows only in part ends with "…" there: the rest of the
// customer's words is in the log line, whole.
void shownInPart(const Box& box, const QString& text) {
    const logbudget::Scope source(box.logSource);
    modGlobalFunctions::subWriteLog(boxName(box) + QStringLiteral(" shown in part: ") + logged(text));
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
    const QString name = boxName(box) + u' ' + when;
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

// The entry of `box` holding the text whose first kMaxText characters are
// `start` and whose length is `length`.
Entry* holding(Box& box, const QString& start, qsizetype length) {
    for (Entry& e : box.entries)
        if (e.length == length && e.text == start) return &e;
    return nullptr;
}

// Counts `text` as a repeat when the box holds it already.
bool repeated(Box& box, const QString& text) {
    Entry* e = holding(box, text.left(kMaxText), text.size());
    if (!e) return false;
    ++e->times;
    ++box.repeats;
    return true;
}

// A box whose connection has closed gives way to the bounds: `into` (left by
// a closed connection too) takes its texts as a full box takes a text, a
// repeat of one it holds counted as such (whose follow-ups are then its
// own), any other logged and counted; what `from` was to do once closed is
// done now.
void fold(Box& from, Box& into, const QString& why) {
    const logbudget::Scope source(from.logSource);
    const QString line = QStringLiteral("modMessageManager: box %1 of %2 not shown, %3 (counted in that of %4): ")
                             .arg(QString::number(from.number), whose(from.owner), why, whose(into.owner));
    for (Entry& e : from.entries) {
        if (Entry* same = into.number == from.number ? holding(into, e.text, e.length) : nullptr) {
            same->times += e.times;
            into.repeats += e.times;
            e.afterClose = nullptr;
            continue;
        }
        into.notShown += e.times;
        QString text = line + logged(e.text, e.length);
        if (e.times > 1) text += QStringLiteral(" (came %1 times)").arg(e.times);
        modGlobalFunctions::subWriteLog(text);
    }
    into.notShown += from.notShown;  // logged as they came
    followUp(from);
}

// What the connections that have closed left waiting is bounded: at most
// kBoxesPerAddress boxes for one address and boxesInAll() for all. A box
// past a bound gives way, newest first, to the newest kept box of its
// address (else of all). A connected workstation's boxes (at most one of
// each number, for as long as it holds a place) never give way, so its text
// reaches the operator however many boxes a flood left, also one from its
// own address.
void boundClosedConnections() {
    QSet<quint64> connected;
    for (const auto& e : colWorkstations) connected.insert(e.item->Connection);
    QHash<QString, int> ofAddress;
    QHash<QString, std::shared_ptr<Box>> lastOfAddress;
    int ofAll = 0;
    std::shared_ptr<Box> last;
    struct GivingWay {
        std::shared_ptr<Box> from, into;
        QString why;
    };
    std::vector<GivingWay> folds;
    for (auto it = queue.begin(); it != queue.end();) {
        const std::shared_ptr<Box> box = *it;
        const QString& address = box->owner.address;
        // The program's own boxes, and those of a connected workstation.
        if (address.isEmpty() || connected.contains(box->owner.connection)) {
            ++it;
            continue;
        }
        if (ofAddress.value(address) >= kBoxesPerAddress) {
            folds.push_back({box, lastOfAddress.value(address),
                             QStringLiteral("%1 boxes of closed connections wait for %2 already")
                                 .arg(QString::number(kBoxesPerAddress), address)});
        } else if (ofAll >= boxesInAll()) {
            folds.push_back({box, lastOfAddress.value(address, last),
                             QStringLiteral("%1 boxes of closed connections wait already").arg(QString::number(ofAll))});
        } else {
            ++ofAddress[address];
            ++ofAll;
            lastOfAddress.insert(address, box);
            last = box;
            ++it;
            continue;
        }
        it = queue.erase(it);
    }
    for (const GivingWay& f : folds) fold(*f.from, *f.into, f.why);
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
    return Owner{workstation.Key, workstation.Connection, workstation.PeerAddress, workstation.WorkstationName,
                 connectionlog::namedItself(workstation), connectionlog::reserveOf(workstation)};
}

void post(qint32 number, const QString& text, std::function<void()> afterClose, const Owner& owner) {
    // The lines of a box's texts count against its connection as it is now:
    // one that has named itself since its box was queued is a workstation's
    // and draws on its reserve first, also once it has closed and its box is
    // folded into another.
    const logbudget::Source source = owner.address.isEmpty()
                                         ? logbudget::current()
                                         : logbudget::Source{owner.address, owner.named, owner.reserve, whose(owner)};
    if (const auto waiting = waitingBoxOf(owner, number)) {
        waiting->owner = owner;
        waiting->logSource = source;
        if (repeated(*waiting, text)) return;
        switch (append(*waiting, text, afterClose)) {
        case Fit::Whole: return;
        case Fit::InPart: return shownInPart(*waiting, text);
        case Fit::None: break;
        }
        {
            const logbudget::Scope counted(source);
            noRoom(*waiting, whose(owner) + QStringLiteral(" is full, not shown"), text);
        }
        // What follows the text (its event, echoed with -l) is its input's,
        // as when the box is closed: it draws on no reserve.
        followUpNow(afterClose);
        return;
    }
    // A box shows the start of a long text: a megabyte would freeze the
    // program while it is laid out, and queued boxes would hold it all.
    auto box = std::make_shared<Box>();
    box->number = number;
    box->owner = owner;
    box->logSource = source;
    const Fit fit = append(*box, text, afterClose);
    if (modMessageManager::boxesLogged()) {
        // Its connection's input handled during the shutdown: the text draws
        // on its reserve as one past a full box does.
        const logbudget::Scope counted(source);
        logTexts(*box, QStringLiteral("not shown during the shutdown"));
        followUp(*box);
        return;
    }
    if (fit == Fit::InPart) shownInPart(*box, text);
    queue.push_back(std::move(box));
    // A connection that has closed since its box was queued, or before its
    // text was handled (this one), leaves what the bounds allow.
    boundClosedConnections();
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
