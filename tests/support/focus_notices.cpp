#include "support/focus_notices.h"

#include "core/reader_notices.h"

#include <QAccessible>
#include <QHash>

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
