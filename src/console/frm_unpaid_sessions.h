#pragma once
// The post-paid sessions the counter has not settled, but those still
// running: each with its workstation, computer, start, time used and amount
// due, the latest first. The operator takes the payment of the one chosen,
// or cancels its charge while its time is within the post-paid grace time,
// as the tile's buttons do for a workstation's last session. So no amount is
// out of the counter's reach once its computer has gone on to another
// session, or left and never came back.

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

class frmUnpaidSessions : public QDialog {
    Q_OBJECT
public:
    explicit frmUnpaidSessions(QWidget* owner = nullptr);

    static void showOver(QWidget* owner);

    Q_INVOKABLE void subLocalizeInterface();
    // Reads the sessions again, the line at `row` (0-based) chosen.
    void fill(int row = 0);

    QLabel* lblSessions;
    QLabel* lblNone;            // shown while there is none
    QTreeWidget* lstSessions;   // item data: the session's number; cancellable
    QPushButton* cmdPay;
    QPushButton* cmdCancelCharge;
    QPushButton* cmdClose;

    void cmdPay_Click();
    void cmdCancelCharge_Click();

private:
    void settle(bool paid, const QString& procedure);
    void chosenChanged();
};
