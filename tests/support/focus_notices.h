#pragma once
// The focus notices the grids give a screen reader, recorded while a
// FocusNotices lives (Qt drops every notice while no client listens): each
// as "row NAME" or "cell NAME", the role and name of the object told. They
// are read as a screen reader reads them: the name of an object is asked
// the first time the object is told and kept for it (by its id), so a
// notice of the same object later says the name kept.

#include <QAccessible>
#include <QMetaObject>
#include <QList>
#include <QStringList>
#include <utility>

class QListView;

class FocusNotices {
public:
    FocusNotices();
    ~FocusNotices();
    FocusNotices(const FocusNotices&) = delete;
    FocusNotices& operator=(const FocusNotices&) = delete;

    // The notices given since the last take, and none kept.
    QStringList take();
};

// Every notice the program gives a screen reader by itself
// (core/reader_notices.h), as its kind and the object told, recorded while
// a ToldNotices lives.
class ToldNotices {
public:
    using Told = std::pair<QAccessible::Event, QObject*>;
    ToldNotices();
    ~ToldNotices();
    ToldNotices(const ToldNotices&) = delete;
    ToldNotices& operator=(const ToldNotices&) = delete;

    // The notices given since the last take (or since it was made).
    QList<Told> take();
    // Those given since, kept for the next take.
    const QList<Told>& told() const;
};

// What a screen reader hears of a list while a HeardNotices lives: the
// program's own notices (a row's tick changed) and the focus Qt tells on the
// list's current row whenever it changes while the list has the focus (Qt
// tells its own only to a reader that listens, which no offscreen test
// has): each with its kind, the object told (its id, as a reader keeps it)
// and what the object said of itself when told.
class HeardNotices {
public:
    struct Heard {
        QAccessible::Event type;
        QAccessible::Id id = 0;
        QString name;
        bool tick = false;  // for a tick told: the object's tick then
        // Whether the object told is there still, or was dropped since.
        bool stays() const;
        // "Focus: NAME", "checked: NAME", "unchecked: NAME" or "<type>: NAME".
        QString said() const;
    };
    explicit HeardNotices(QListView* list);
    ~HeardNotices();
    HeardNotices(const HeardNotices&) = delete;
    HeardNotices& operator=(const HeardNotices&) = delete;

    // The notices given since the last take (or since it was made).
    QList<Heard> take();

private:
    QMetaObject::Connection following_;
};
