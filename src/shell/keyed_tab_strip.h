#pragma once
// A tab strip whose tabs carry keys ("k1" …) as well as positions, so that
// tabs can be added and removed while code keeps finding them by key.

#include <QTabBar>

class KeyedTabStrip : public QTabBar {
    Q_OBJECT
public:
    explicit KeyedTabStrip(QWidget* parent = nullptr);

    // 0-based index of the tab with this key (exact comparison), -1 when absent.
    int indexOfKey(const QString& key) const;
    QString keyAt(int index) const;
    QString selectedKey() const;
    // Inserts at the 1-based position (appends beyond the end).
    void addKeyedTab(int position, const QString& key, const QString& caption, const QIcon& picture);
    // False when no tab has the key.
    bool removeKey(const QString& key);
    // Raises error 35601 (element not found) when no tab has the key.
    void selectKey(const QString& key);
    // The tab of the key, raising 35601 when absent.
    int requireKey(const QString& key) const;
};
