/*
 * Stores each tab's key as its tab data and finds tabs by scanning them in order. The first exact
 * match wins, so when two tabs share a key the later one is never found by key.
 */
#include "shell/keyed_tab_strip.h"

#include "core/app_error.h"

KeyedTabStrip::KeyedTabStrip(QWidget* parent) : QTabBar(parent) {
    setExpanding(false);
    setDrawBase(true);
}

int KeyedTabStrip::indexOfKey(const QString& key) const {
    for (int i = 0; i < count(); ++i)
        if (tabData(i).toString() == key) return i;
    return -1;
}

QString KeyedTabStrip::keyAt(int index) const { return tabData(index).toString(); }

// Returns an empty key while no tab is selected, when currentIndex is -1.
QString KeyedTabStrip::selectedKey() const { return currentIndex() < 0 ? QString() : keyAt(currentIndex()); }

void KeyedTabStrip::addKeyedTab(int position, const QString& key, const QString& caption, const QIcon& picture) {
    // With 3 tabs, position 2 inserts at index 1, while position 0 or position 4 appends at index
    // 3.
    const int index = (position < 1 || position > count()) ? count() : position - 1;
    insertTab(index, picture, caption);
    setTabData(index, key);
}

bool KeyedTabStrip::removeKey(const QString& key) {
    const int index = indexOfKey(key);
    if (index < 0) return false;
    removeTab(index);
    return true;
}

int KeyedTabStrip::requireKey(const QString& key) const {
    const int index = indexOfKey(key);
    // Callers that can tolerate a missing tab, such as the function-tab captioning, must catch
    // this error.
    if (index < 0) throw AppError(35601, QStringLiteral("Element not found"));
    return index;
}

void KeyedTabStrip::selectKey(const QString& key) { setCurrentIndex(requireKey(key)); }
