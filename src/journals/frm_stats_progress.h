#pragma once
// The progress window of a statistics run: borderless, owned by the main
// window, the view being computed, its bar, the run's bar (one unit per
// view) and Stop, which only sets blnStatsStop.

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class frmStatsProgress : public QWidget {
    Q_OBJECT
public:
    explicit frmStatsProgress(QWidget* owner);
    ~frmStatsProgress() override;

    // The loaded window, nullptr outside a run.
    static frmStatsProgress* current();

    void Form_Load();
    Q_INVOKABLE void subLocalizeInterface();
    void cmdStop_Click();

    QFrame* shpFormOutline;
    QFrame* shp0;  // frame of the view's bar
    QFrame* shp1;  // frame of the run's bar
    QLabel* lblType;
    QLabel* lbl0;
    QProgressBar* pgbStatProgress;  // 0 to 100
    QProgressBar* pgbStatType;      // 0 to 5 views, held in hundredths (0 to 500)
    QPushButton* cmdStop;
};
