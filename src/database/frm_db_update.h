#pragma once
// The progress window of the schema upgrade: a picture, a text and a
// progress bar inside a frame; shown without being modal, above every window.

#include <QDialog>

class QLabel;
class QFrame;
class QProgressBar;

class frmDBUpdate : public QDialog {
    Q_OBJECT
public:
    explicit frmDBUpdate(QWidget* parent = nullptr);

    Q_INVOKABLE void subLocalizeInterface();

    QLabel* img;
    QLabel* lbl;
    QFrame* shp1;  // the frame around the progress bar
    QProgressBar* pgbDBUpgrade;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void placeProgressBar();
};
