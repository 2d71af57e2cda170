#include "console/tile_accessible.h"

#include "console/uc_workstation.h"
#include "core/resources.h"

#include <QAccessibleWidget>

namespace tileaccessible {

namespace {

class TileItem : public QAccessibleWidget {
public:
    explicit TileItem(ucWorkstation* tile) : QAccessibleWidget(tile, QAccessible::ListItem) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return tile()->spokenName();
        if (t == QAccessible::Description) return tile()->spokenDescription();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = tile()->Active();
        s.focusable = true;
        s.focused = tile()->hasFocus();
        if (!inView(tile())) s.invisible = s.offscreen = true;
        return s;
    }
    // One object: what the tile holds is said in its name.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
    ucWorkstation* tile() const { return static_cast<ucWorkstation*>(widget()); }
};

class TileListAccessible : public QAccessibleWidget {
public:
    explicit TileListAccessible(TileList* list) : QAccessibleWidget(list, QAccessible::List) {}

    QString text(QAccessible::Text t) const override {
        // Named as the tab of the workstations, unless a name was given.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return modFunctions::funLoadResString(10589);
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* factory(const QString& key, QObject* object) {
    if (key == QLatin1String("ucWorkstation"))
        if (auto* tile = qobject_cast<ucWorkstation*>(object)) return new TileItem(tile);
    if (key == QLatin1String("TileList"))
        if (auto* list = qobject_cast<TileList*>(object)) return new TileListAccessible(list);
    return nullptr;
}

}  // namespace

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

NoticeSink& noticeSink() {
    static NoticeSink sink = &QAccessible::updateAccessibility;
    return sink;
}

bool inView(const QWidget* widget) {
    if (!widget->isVisible()) return false;
    // The widget's rectangle, cut by every widget that holds it, in the
    // coordinates of each in turn.
    QRect shown = widget->rect();
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        shown &= w->rect();
        if (shown.isEmpty() || w->isWindow()) break;
        shown.translate(w->pos());
    }
    return !shown.isEmpty();
}

}  // namespace tileaccessible
