#pragma once
// The main window's status bar stbStatus: panel 1 shows the notices one after
// the other, panel 2 the operator logged on (and logs off when clicked), and
// panel 3, shown only then, a notice that stays in view (an alarm).
//
// A panel's text that does not fit ends with an ellipsis where it is cut;
// the whole text is the panel's tip and what a screen reader reads of it.
// The panels once cut a long text with no sign ("Not every workstation
// place has a connected wo"), the notices' whole text nowhere.

#include <QFrame>
#include <QList>

class QLabel;
class CutLabel;

class StatusPanel : public QFrame {
    Q_OBJECT
public:
    enum class Bevel { None, Inset, Raised };

    StatusPanel(int index, QWidget* parent);

    int index() const { return index_; }
    // A picture of the status-bar image list (raises 35600 for a number it lacks).
    void setPicture(int imageIndex);
    int picture() const { return picture_; }
    // The whole text (text() gives it back whole, however it is shown); its
    // tip and the name a reader reads are the text, or the idle tip while
    // there is none.
    void setText(const QString& text);
    QString text() const;
    // What the panel shows as it stands: the text, or its start and "…".
    QString shownText() const;
    void setIdleTip(const QString& tip);
    void setBevel(Bevel bevel);
    Bevel bevel() const { return bevel_; }

signals:
    void clicked(int index);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int index_;
    int picture_ = 0;
    Bevel bevel_ = Bevel::None;
    QLabel* image_;
    CutLabel* text_;
    QString idleTip_;
};

class StatusBarPanels : public QFrame {
    Q_OBJECT
public:
    explicit StatusBarPanels(QWidget* parent = nullptr);

    // Panel 1 (notices), 2 (operator) or 3 (alarm); raises error 35600 for
    // another number.
    StatusPanel* panel(int index) const;
    int panelCount() const { return static_cast<int>(panels_.size()); }

signals:
    void panelClicked(StatusPanel* panel);

private:
    QList<StatusPanel*> panels_;
};
