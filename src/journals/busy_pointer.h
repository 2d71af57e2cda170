#pragma once
// The arrow-and-hourglass pointer on the screen and on some grids while a
// long operation of a journal tab runs; the default pointers come back when
// it ends, on every way out.

#include <QList>
#include <QPointer>
#include <QWidget>

class BusyPointer {
public:
    explicit BusyPointer(const QList<QWidget*>& grids, Qt::CursorShape shape = Qt::BusyCursor);
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    QList<QPointer<QWidget>> grids_;
    bool screen_ = false;
};
