#pragma once
// One workstation place as a tile: a framed rectangle holding three stacked
// 32 x 32 pictures (the state, the session type and a severity badge), the
// workstation's name and a state text. The tile knows no workstation record:
// everything it shows comes from its properties, which its owner sets twice
// a second. It announces a change into a state worth the operator's eye in
// the status bar, under its connection key, and raises Click (also for
// Space, Return and Enter), DblClick and RightClick (coordinates in twips of
// the tile), and KeyDown for an arrow key.
//
// A property is a getter and a setter of the same name (Caption() and
// Caption(text)). Every setter and getter traps its own failure: it is
// logged, message 44 names it, and the caller goes on.

#include "console/tile_names.h"

#include <QTimer>
#include <QLabel>
#include <QVariantMap>
#include <QWidget>

class QFrame;

// The tile's name: its whole text at the label's size, or, where it does not
// fit, drawn smaller, down to a size still legible; where it does not fit
// even so, its own part: what the names too wide for their tiles share at
// their start and end left out and marked ("…12…" for "Workstation number 12 by the
// window"), drawn smaller in the same way, and only then elided in its
// middle. Elided whole, such names all read alike ("Workstati…he window");
// a compact tile showed every place from 100 on as "PC 1…", and a name cut
// short without the mark reads as another place ("PC 13" for PC 139). The
// text itself, and so what a screen reader and the status bar get, stays
// whole.
class TileNameLabel : public QLabel {
    Q_OBJECT
public:
    // The least size a name is drawn at, in points.
    static constexpr qreal kLeastPointSize = 7.0;

    using QLabel::QLabel;
    // What the name shares with the other names too wide for their tiles
    // (the tile area's), left out where it does not fit.
    void setShared(const tilenames::Shared& shared);
    // The name is not shown whole at the label's size: drawn smaller, its
    // own part, or elided.
    bool shortened() const;
    // The name shows other than whole: its own part, or elided.
    bool elided() const;
    // What the label shows, and in which font.
    QString shownText() const;
    QFont shownFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The font and text shown, worked out again when the text, the room or
    // the font changed.
    struct Shown {
        QString text;
        int room = -1;
        QFont font;
        tilenames::Shared shared;
        QFont shownFont;
        QString shownText;
    };
    const Shown& shown() const;
    mutable Shown shown_;
    tilenames::Shared shared_;
};

class ucWorkstation : public QWidget {
    Q_OBJECT
public:
    // Tile widths of the two sizes and the tile height, in twips.
    static constexpr int kNormalWidth = 2415, kCompactWidth = 1185, kHeight = 615;
    // The border of the tile that has the focus, in pixels (else 1).
    static constexpr int kFocusBorder = 2;

    explicit ucWorkstation(QWidget* parent = nullptr);

    QString Caption() const;
    void Caption(const QString& value);
    qint16 State() const;
    void State(qint16 value);
    QString ConnectionIndex() const;
    void ConnectionIndex(const QString& value);
    qint16 Status() const;
    void Status(qint16 value);
    qint16 StatusGUI() const;
    void StatusGUI(qint16 value);
    qint16 Size() const;
    void Size(qint16 value);
    qint16 SessionType() const;
    void SessionType(qint16 value);
    qint16 WorkstationIndex() const;
    void WorkstationIndex(qint16 value);
    QString StateText() const;
    void StateText(const QString& value);
    bool StatusBlink() const;
    void StatusBlink(bool value);
    qint32 StatusBlinkSpeed() const;
    void StatusBlinkSpeed(qint32 value);
    bool Active() const;
    void Active(bool value);
    QString ComputerName() const;
    void ComputerName(const QString& value);
    QString CustomerID() const;
    void CustomerID(const QString& value);
    QString CustomerInfo() const;
    void CustomerInfo(const QString& value);
    // Why the workstation was told to close its session (its account is
    // empty), "" for none: the state text reads it after the state, the
    // badge warns, and the status bar says it under the connection key, also
    // after the state change that the close brings.
    QString Notice() const;
    void Notice(const QString& value);

    // What a screen reader says of the tile: what its name shows ("PC 7" in
    // a compact tile), the whole name where that differs, a place without a
    // workstation its number ("PC 7"), then the state; and, as the tile's
    // description, the customer, the session and the computer.
    QString spokenName() const;
    // A click made by the keyboard (Space, Return, Enter) or a reader's press.
    void Press();
    QString spokenDescription() const;
    // The focus stays on the tile while what is around it was built anew: a
    // reader is told again that it is here.
    void tellFocusAgain();

    // A new tile: size 1, status 1, state 0 (drawn), not active, no session.
    void InitProperties();
    // The stored values, under their names; a tile read from them draws
    // nothing until its owner sets it.
    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;

    // The inner controls (for the owner's tests and screenshots).
    QFrame *shpBack, *shpBorder;
    QLabel *imgWorkstations, *imgSessionType, *imgStatus, *lblState;
    TileNameLabel* lblName;
    QTimer tmrStatus;
    // Picture numbers shown now (0: none yet).
    int statePicture() const { return statePicture_; }
    int sessionTypePicture() const { return sessionTypePicture_; }
    int statusPicture() const { return statusPicture_; }

signals:
    void DblClick();
    void Click();
    void RightClick(qint16 shift, float x, float y);
    // A key that moves the selection pressed on the tile: an arrow
    // (Qt::Key_Up, _Down, _Left or _Right), Qt::Key_Home, _End, _PageUp or
    // _PageDown.
    void KeyDown(int key);
    // The Menu key or Shift+F10 on the tile (core/context_keys.h): what a
    // right press on it opens.
    void MenuKey();
    // The focus came by Tab or Shift+Tab: the keyboard is on this tile (a
    // screen reader says it), as a click on it puts the mouse there.
    void EnteredByKeyboard();
    // The host's cue that a property changed.
    void PropertyChanged(const QString& name);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void subUpdateState(bool stateChanged);
    // What a reader says of the tile may have changed: while the tile has
    // the focus, a reader is told its new name once the events in hand are
    // done (a refresh sets the name and the state one after the other, and
    // a rebuild draws the tile empty before it fills it again).
    void nameMayHaveChanged();
    void tellNameChanged();
    void showFocus(bool focused);
    void layoutFor(qint16 size);
    QString shortName() const;
    void setNameText(const QString& text);
    // The name's tooltip: the computer name, after the whole name when the
    // name is not shown whole at its size.
    void updateNameTip();
    void setStatePicture(int index);
    // The notice in the status bar, under the connection key, and its text.
    void announceNotice();
    QString noticeText() const;
    // The workstation as the status bar names it: the whole name, at either size.
    QString noticeName() const;
    // The state label's tooltip: the customer information, then, while there
    // is a notice, the whole state text.
    void updateStateTip();
    // Sets the tooltip of the inner controls, kept as given in `kept`.
    void setTips(std::initializer_list<QWidget*> controls, QString& kept, const QString& text);
    void UserControl_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, float x, float y);
    void tmrStatus_Timer();
    template <class F>
    void trap(const char* procedure, F&& body) const;

    QString caption_;
    qint16 state_ = 0;
    QString connectionIndex_;
    qint16 status_ = 1;
    qint16 statusGUI_ = 1;
    qint16 size_ = 1;
    qint16 sessionType_ = 1;
    qint16 workstationIndex_ = 0;
    bool active_ = false;
    bool blinkPhase_ = false;
    int statePicture_ = 0, sessionTypePicture_ = 0, statusPicture_ = 0;
    QString computerName_, customerId_, customerInfo_;  // the tooltips as given
    QString notice_;
    bool stateTipNoticed_ = false;  // the state label's tooltip holds the notice
    QString heardName_;  // the name a reader was last told while the tile had the focus
    bool nameCheckDue_ = false;
};
