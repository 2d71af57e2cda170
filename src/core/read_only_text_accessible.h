#pragma once
// What the reader interfaces of this program's boxes share: a text a reader
// reads but never edits through the interface (the typing goes through the
// box's own keys), and the replacing of the interface Qt made first.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QString>

namespace readonlytext {

// The text interface of a text that is only read: no selection, no
// attributes, no places. `readOnlyText()` is the whole text.
class Interface : public QAccessibleTextInterface {
public:
    QString text(int start, int end) const override { return readOnlyText().mid(start, end - start); }
    int characterCount() const override { return int(readOnlyText().size()); }
    int cursorPosition() const override { return readOnlyCursor(); }
    void setCursorPosition(int) override {}
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = *end = 0;
        return {};
    }

protected:
    virtual QString readOnlyText() const = 0;
    virtual int readOnlyCursor() const { return 0; }
};

// Installs `factory` once, then makes a reader see `object` through the
// interface it makes (`Accessible`): Qt keeps the first interface made for
// an object, and an object tells its changes (so gets one) as soon as a
// reader listens, so one made before is replaced. Installed after the
// application's own factories, which would answer first otherwise.
template <class Accessible>
void adopt(QObject* object, QAccessible::InterfaceFactory factory) {
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    if (!object) return;
    QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(object);
    if (seen && !dynamic_cast<Accessible*>(seen)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(seen));
        QAccessible::queryAccessibleInterface(object);
    }
}

}  // namespace readonlytext
