/*
 * While one of three helpers lives, the sink of the program's reader notices is replaced with a
 * recorder, and QAccessible::updateAccessibility is put back when the helper goes. Each helper
 * keeps its records in a function-local static list, cleared on construction and destruction, and
 * take() swaps that list out and leaves it empty. FocusNotices keeps focus events as text,
 * ToldNotices keeps each event's kind and object, and HeardNotices keeps what a reader would hear,
 * telling focus on a list's current row itself.
 */
#include "support/focus_notices.h"

#include "core/reader_notices.h"

#include <QAccessible>
#include <QHash>
#include <QItemSelectionModel>
#include <QListView>

namespace {
struct Reader {
    QStringList told;
    QHash<QAccessible::Id, QString> kept;  // what was read of each object, by its id
};

Reader& reader() {
    static Reader r;
    return r;
}

QString read(QAccessibleInterface* i) {
    return QStringLiteral("%1 %2").arg(i->role() == QAccessible::Row ? "row" : "cell", i->text(QAccessible::Name));
}

// A name is read only the first time an id is seen, so later notices of that id repeat the kept
// text even if the object's name has changed since. A focus event without an interface is told as
// "none".
void record(QAccessibleEvent* event) {
    if (event->type() != QAccessible::Focus) return;
    QAccessibleInterface* i = event->accessibleInterface();
    if (!i) {
        reader().told << QStringLiteral("none");
        return;
    }
    const QAccessible::Id id = QAccessible::uniqueId(i);
    if (!reader().kept.contains(id)) reader().kept.insert(id, read(i));
    reader().told << reader().kept.value(id);
}
}  // namespace

FocusNotices::FocusNotices() {
    reader() = {};
    readernotices::sink() = record;
}

FocusNotices::~FocusNotices() {
    readernotices::sink() = &QAccessible::updateAccessibility;
    reader() = {};
}

QStringList FocusNotices::take() {
    QStringList told;
    told.swap(reader().told);
    return told;
}

namespace {
QList<ToldNotices::Told>& toldSoFar() {
    static QList<ToldNotices::Told> told;
    return told;
}
void keep(QAccessibleEvent* event) { toldSoFar() << ToldNotices::Told(event->type(), event->object()); }
}  // namespace

ToldNotices::ToldNotices() {
    toldSoFar().clear();
    readernotices::sink() = keep;
}

ToldNotices::~ToldNotices() {
    readernotices::sink() = &QAccessible::updateAccessibility;
    toldSoFar().clear();
}

QList<ToldNotices::Told> ToldNotices::take() {
    QList<Told> told;
    told.swap(toldSoFar());
    return told;
}

const QList<ToldNotices::Told>& ToldNotices::told() const { return toldSoFar(); }

namespace {
QList<HeardNotices::Heard>& heardSoFar() {
    static QList<HeardNotices::Heard> heard;
    return heard;
}
void hearOf(QAccessible::Event type, QAccessibleInterface* i, bool tick) {
    HeardNotices::Heard h{type};
    if (i) {
        h.id = QAccessible::uniqueId(i);
        h.name = i->text(QAccessible::Name);
        h.tick = tick && i->state().checked;
    }
    heardSoFar() << h;
}
// A state change counts as a tick only when the checked state is among those changed. Its tick is
// then whether the object is checked now.
void hear(QAccessibleEvent* event) {
    const bool tick = event->type() == QAccessible::StateChanged &&
                      static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().checked;
    hearOf(tick ? QAccessible::StateChanged : event->type(), event->accessibleInterface(), tick);
}
}  // namespace

// False for an event without an object (id 0), as well as for an object no longer registered.
bool HeardNotices::Heard::stays() const { return id && QAccessible::accessibleInterface(id); }

QString HeardNotices::Heard::said() const {
    if (type == QAccessible::Focus) return QStringLiteral("Focus: ") + name;
    if (type == QAccessible::StateChanged) return (tick ? QStringLiteral("checked: ") : QStringLiteral("unchecked: ")) + name;
    return QStringLiteral("0x%1: ").arg(int(type), 0, 16) + name;
}

HeardNotices::HeardNotices(QListView* list) {
    heardSoFar().clear();
    readernotices::sink() = hear;
    following_ = QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, list,
                                  [list](const QModelIndex& now) {
                                      // Told only while the list has focus and for a valid current
                                      // row, taking that row's accessible child by row number.
                                      if (!list->hasFocus() || !now.isValid()) return;
                                      hearOf(QAccessible::Focus, QAccessible::queryAccessibleInterface(list)->child(now.row()), false);
                                  });
}

HeardNotices::~HeardNotices() {
    QObject::disconnect(following_);
    readernotices::sink() = &QAccessible::updateAccessibility;
    heardSoFar().clear();
}

QList<HeardNotices::Heard> HeardNotices::take() {
    QList<Heard> heard;
    heard.swap(heardSoFar());
    return heard;
}
