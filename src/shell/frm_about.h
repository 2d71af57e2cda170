#pragma once
// The about box: the product line with the program's version and the credits,
// drawn widely spaced and contracting to normal spacing. It closes with OK
// or by itself twelve seconds after it opened. Its texts are fixed: it has no
// re-localisation.

#include <QDialog>
#include <QTimer>

class QFrame;
class QLabel;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner = nullptr);

    // The extra spacing between characters (pixels) of the next drawing.
    qint16 strCharSpace = 40;

    QLabel* Picture2;
    QFrame* fraCredits;
    QWidget* Picture1;
    QPushButton* btnOK;
    QTimer tmrProgTimer;
    QTimer tmrQuit;

    // The credits, lines separated and ended by CR LF.
    static QString creditsText();

    void Form_Load();
    void Picture1_Click();
    void tmrProgTimer_Timer();
    void subDrawCredits();
    void btnOK_Click();
    void tmrQuit_Timer();

    int drawings() const { return drawings_; }

private:
    int drawings_ = 0;
};
