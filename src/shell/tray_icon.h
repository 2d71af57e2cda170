#pragma once
// The notification-area icon of the main window (nidSystTray): one picture of
// the tray image list and a tip, added once at the end of the main window's
// set-up, modified by the tray timer and removed at shutdown.

#include <QObject>
#include <QString>

class QSystemTrayIcon;

class TrayIconRecord : public QObject {
    Q_OBJECT
public:
    // Room of the tip field: 63 characters and the closing zero.
    static constexpr int kTipField = 64;

    explicit TrayIconRecord(QObject* parent = nullptr);
    ~TrayIconRecord() override;

    // The record's fields; they reach the shell only with add() or modify().
    int iconIndex = 1;
    QString tip;

    // The tip as the shell shows it: at most 63 characters.
    static QString shownTip(const QString& text);

    void add();      // shows the icon (again a no-op when added)
    void modify();   // applies the fields; nothing visible before add()
    void remove();
    bool isAdded() const { return added_; }
    // What the shell currently shows (for the tray code and its tests).
    int shownIcon() const { return shownIcon_; }
    QString shownTipText() const { return shownTipText_; }

    // Whether the desktop offers a notification area.
    static bool available();

signals:
    void doubleClicked();
    void rightPressed();

private:
    void apply();

    QSystemTrayIcon* icon_ = nullptr;  // a child of the record
    bool added_ = false;
    int shownIcon_ = 0;
    QString shownTipText_;
};
