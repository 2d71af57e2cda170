#include "console/uc_workstation.h"

#include "console/console_pictures.h"
#include "console/console_support.h"
#include "console/tile_accessible.h"
#include "core/app_error.h"
#include "core/context_keys.h"
#include "core/constants.h"
#include "core/design.h"
#include "core/reader_notices.h"
#include "core/resources.h"
#include "core/statusbar.h"
#include "core/twips.h"

#include <QAccessible>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QTextBoundaryFinder>

namespace {
struct StateRow {
    int picture;
    qint16 severity;
    qint32 longText, shortText;
};
// By state 0 to 11.
constexpr StateRow kStates[] = {
    {1, 4, 10171, 10887}, {1, 4, 10172, 10888}, {1, 1, 10173, 10889}, {1, 3, 10179, 10895},
    {1, 3, 10178, 10894}, {2, 1, 10175, 10891}, {3, 1, 10174, 10890}, {3, 1, 10620, 10896},
    {2, 3, 10176, 10892}, {2, 3, 10177, 10893}, {2, 3, 10596, 10897}, {2, 1, 10626, 10898},
};

bool announced(qint16 state) { return state == 1 || state == 3 || state == 4 || state == 8 || state == 9 || state == 10; }


void setText(QLabel* l, const QString& text) {
    if (l->text() != text) l->setText(text);
}

qint16 shiftState(Qt::KeyboardModifiers m) {
    qint16 s = 0;
    if (m & Qt::ShiftModifier) s |= 1;
    if (m & Qt::ControlModifier) s |= 2;
    if (m & Qt::AltModifier) s |= 4;
    return s;
}

const QString kDefaultCaption = QStringLiteral("Workstation Name");
const QString kDefaultStateText = QStringLiteral("Workstation State");
}  // namespace

void TileNameLabel::setShared(const tilenames::Shared& shared) {
    if (shared_ == shared) return;
    shared_ = shared;
    update();
}

const TileNameLabel::Shown& TileNameLabel::shown() const {
    const int room = contentsRect().width();
    if (shown_.room == room && shown_.text == text() && shown_.font == font() && shown_.shared == shared_) return shown_;
    shown_.text = text();
    shown_.room = room;
    shown_.font = font();
    shown_.shared = shared_;
    // The font, a quarter of a point at a time smaller, down to the least
    // size, in which the text fits; the least size where none does.
    const auto fitting = [&](const QString& candidate, bool& fits) {
        QFont smaller = font();
        for (qreal points = smaller.pointSizeF() - 0.25;
             points >= kLeastPointSize && QFontMetrics(smaller).horizontalAdvance(candidate) > room; points -= 0.25)
            smaller.setPointSizeF(points);
        fits = QFontMetrics(smaller).horizontalAdvance(candidate) <= room;
        return smaller;
    };
    // The whole name; where it does not fit, its own part (what it shares
    // with the other names too wide for their tiles left out), elided in its
    // middle only when even that does not fit.
    bool fits = false;
    shown_.shownFont = fitting(text(), fits);
    shown_.shownText = text();
    if (fits) return shown_;
    const QString own = tilenames::ownPart(text(), shared_);
    if (own != text()) shown_.shownFont = fitting(own, fits);
    const QFontMetrics metrics(shown_.shownFont);
    // Qt elides a text that the advance lets fit ("…door" became "……r").
    shown_.shownText = fits ? own : metrics.elidedText(own, Qt::ElideMiddle, room);
    if (fits || own == text()) return shown_;
    // An own part elided between its marks, which stay: elided as a whole,
    // "Workstation number 10…" lost its number to the mark at its end
    // ("W……"). What is elided is what tells the name from the others that
    // share its start and end (`inner`).
    const QChar mark(0x2026);
    const QString& name = shown_.text;
    const qsizetype start = shared_.prefix.size(), end = shared_.suffix.size();
    QString inner = name.mid(start, name.size() - start - end);
    const QString trail = end > 0 ? QString(mark) : QString();
    QString lead = start > 0 ? QString(mark) : QString();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const QString first = name.left(std::max<qsizetype>(1, graphemes.toNextBoundary()));
    const auto elide = [&](const QString& part, Qt::TextElideMode mode, const QString& beside) {
        return metrics.elidedText(part, mode, room - metrics.horizontalAdvance(beside));
    };
    if (shared_.keepsStart) {
        // A name that keeps its start (its kind, where kinds of names came
        // to the same own part) keeps the start's first character, then as
        // much of the start's end as fits before the whole of what tells it
        // apart ("W…tation number 10…"); where that does not fit, the first
        // character stands for the start, and what tells it apart is elided
        // as any own part is (kept by its end alone, "Gaming seat alpha…"
        // and "Gaming seat Alpha…" both read "G…ha…").
        const QString kept = elide(name.mid(first.size(), name.size() - first.size() - end), Qt::ElideLeft, first + trail);
        if (kept.size() > inner.size() && kept.endsWith(inner)) {
            shown_.shownText = first + kept + trail;
            return shown_;
        }
        lead = start > first.size() ? first + mark : shared_.prefix;
    } else if (start == 0) {
        // An own part that is the name's start ("Desk 12…") keeps its first
        // character and as much of its end, where it is told apart, as fits
        // ("D…12…"); where the end is what it shares with another own part,
        // it keeps its start, the elision's mark standing for the end's
        // ("Count…" beside "Cente…", both "C…de…" by their end).
        if (shared_.keepsOwnStart) {
            const QString kept = elide(inner + trail, Qt::ElideRight, {});
            if (!kept.isEmpty() && !kept.startsWith(mark)) {
                shown_.shownText = kept;
                return shown_;
            }
        }
        shown_.shownText = first + elide(inner.mid(first.size()), Qt::ElideLeft, first + trail) + trail;
        return shown_;
    }
    // Elided in its middle, a narrow tile's own part may keep nothing of its
    // start, where it parts from the names that share the start, or nothing
    // at all: "…Alpha…", "…ALPHA…" and "…alpha…" all read "………". It keeps
    // its start then, the elision's mark standing for the end's ("…Alp…").
    const QString elided = elide(inner, Qt::ElideMiddle, lead + trail);
    if (elided.startsWith(mark) && !inner.startsWith(mark)) {
        const QString kept = elide(inner + trail, Qt::ElideRight, lead);
        if (!kept.startsWith(mark)) {
            shown_.shownText = lead + kept;
            return shown_;
        }
    }
    if (!elided.isEmpty()) shown_.shownText = lead + elided + trail;
    return shown_;
}

bool TileNameLabel::shortened() const { return elided() || shownFont() != font(); }

bool TileNameLabel::elided() const { return shownText() != text(); }

QString TileNameLabel::shownText() const { return shown().shownText; }

QFont TileNameLabel::shownFont() const { return shown().shownFont; }

void TileNameLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(shownFont());
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

template <class F>
void ucWorkstation::trap(const char* procedure, F&& body) const {
    // The refresh sets a dozen properties on every tile twice a second: the
    // failure's name is put together only when there is a failure.
    guardNamed([procedure] { return QStringLiteral("ucWorkstation.") + QLatin1String(procedure) + QStringLiteral("Error"); },
               LogMode::Show, std::forward<F>(body));
}

ucWorkstation::ucWorkstation(QWidget* parent) : QWidget(parent) {
    // The commands put the keyboard focus here when they end, so that a key
    // pressed next reaches no command button; a click gives it too. Tab
    // stops at the one tile its owner chooses.
    setFocusPolicy(Qt::ClickFocus);
    // The z-order, bottom to top: shpBack, imgWorkstations, imgSessionType,
    // lblName, shpBorder, imgStatus, lblState.
    shpBack = design::frame(this, QStringLiteral("shpBack"), 0, 0, kNormalWidth, kHeight);
    shpBack->setAutoFillBackground(true);
    shpBack->setBackgroundRole(QPalette::Button);
    imgWorkstations = design::label(this, QStringLiteral("imgWorkstations"), 60, 60, 480, 480);
    imgSessionType = design::label(this, QStringLiteral("imgSessionType"), 60, 60, 480, 480);
    lblName = design::make<TileNameLabel>(this, QStringLiteral("lblName"), 600, 60, kNormalWidth - 600, 195);
    lblName->setTextFormat(Qt::PlainText);
    shpBorder = design::shape(this, QStringLiteral("shpBorder"), 0, 0, kNormalWidth, kHeight);
    shpBorder->raise();
    shpBorder->setForegroundRole(QPalette::Mid);
    imgStatus = design::label(this, QStringLiteral("imgStatus"), 60, 60, 480, 480);
    lblState = design::label(this, QStringLiteral("lblState"), 600, 300, kNormalWidth - 600, 195);
    for (QLabel* picture : {imgWorkstations, imgSessionType, imgStatus}) picture->setAlignment(Qt::AlignCenter);
    // The labels stand the focus's border further left, as wide as designed,
    // so that they end inside that border (layoutFor): the focused compact
    // tile's border covered the last column of "PC 149".
    for (QLabel* l : {static_cast<QLabel*>(lblName), lblState})
        twips::setLeft(l, twips::left(l) - twips::fromPixelsX(kFocusBorder));
    // The session mark raises nothing, and the rectangles count as the tile.
    for (QWidget* w : {static_cast<QWidget*>(shpBack), static_cast<QWidget*>(imgSessionType)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget* w : {static_cast<QWidget*>(lblName), static_cast<QWidget*>(lblState),
                       static_cast<QWidget*>(imgStatus), static_cast<QWidget*>(imgWorkstations)})
        w->installEventFilter(this);

    QFont bold = lblName->font();
    bold.setBold(true);
    bold.setPointSizeF(8.25);
    lblName->setFont(bold);
    lblName->setProperty("charset", 222);
    QPalette grey = lblState->palette();
    grey.setColor(QPalette::WindowText, grey.color(QPalette::Disabled, QPalette::WindowText));
    lblState->setPalette(grey);
    setNameText(kDefaultCaption);
    lblState->setText(kDefaultStateText);

    tmrStatus.setInterval(500);
    connect(&tmrStatus, &QTimer::timeout, this, [this] { tmrStatus_Timer(); });
    twips::place(this, 0, 0, kNormalWidth, kHeight);
    InitProperties();
}

// ------------------------------------------------------------ properties

QString ucWorkstation::Caption() const { return caption_; }

void ucWorkstation::Caption(const QString& value) {
    trap("Caption", [&] {
        caption_ = value;
        setNameText(size_ == 1 || conConstRecord.srvGuiDispWksnNameInCompactView != 0 ? value : shortName());
        nameMayHaveChanged();
        emit PropertyChanged(QStringLiteral("Caption"));
    });
}

qint16 ucWorkstation::State() const { return state_; }

void ucWorkstation::State(qint16 value) {
    trap("State", [&] {
        const bool changed = value != state_;
        if (changed) modFunctions::subStatusBarMessageRemove(connectionIndex_);
        state_ = value;
        subUpdateState(changed);
        nameMayHaveChanged();
        emit PropertyChanged(QStringLiteral("State"));
    });
}

QString ucWorkstation::ConnectionIndex() const { return connectionIndex_; }

void ucWorkstation::ConnectionIndex(const QString& value) {
    trap("ConnectionIndex", [&] {
        if (value != connectionIndex_) modFunctions::subStatusBarMessageRemove(connectionIndex_);
        connectionIndex_ = value;
        emit PropertyChanged(QStringLiteral("ConnectionIndex"));
    });
}

qint16 ucWorkstation::Status() const { return status_; }

void ucWorkstation::Status(qint16 value) {
    trap("Status", [&] {
        if (value == 0) return;
        status_ = value;
        if (value > statusGUI_) StatusGUI(value);
        emit PropertyChanged(QStringLiteral("Status"));
    });
}

qint16 ucWorkstation::StatusGUI() const { return statusGUI_; }

void ucWorkstation::StatusGUI(qint16 value) {
    trap("StatusGUI", [&] {
        if (value == 0) return;
        statusGUI_ = value;
        if (value >= status_ && value != statusPicture_) {
            imgStatus->setPixmap(consolepictures::status(value));
            statusPicture_ = value;
        }
        emit PropertyChanged(QStringLiteral("StatusGUI"));
    });
}

qint16 ucWorkstation::Size() const { return size_; }

void ucWorkstation::Size(qint16 value) {
    trap("Size", [&] {
        size_ = value;
        layoutFor(value);
        subUpdateState(false);
        nameMayHaveChanged();
        emit PropertyChanged(QStringLiteral("Size"));
    });
}

qint16 ucWorkstation::SessionType() const { return sessionType_; }

void ucWorkstation::SessionType(qint16 value) {
    trap("SessionType", [&] {
        sessionType_ = value;
        if (value != sessionTypePicture_) {
            imgSessionType->setPixmap(consolepictures::sessionType(value));
            sessionTypePicture_ = value;
        }
        emit PropertyChanged(QStringLiteral("SessionType"));
    });
}

qint16 ucWorkstation::WorkstationIndex() const { return workstationIndex_; }

void ucWorkstation::WorkstationIndex(qint16 value) {
    trap("WorkstationIndex", [&] {
        workstationIndex_ = value;
        nameMayHaveChanged();  // the name of a place without a workstation
        emit PropertyChanged(QStringLiteral("WorkstationIndex"));
    });
}

QString ucWorkstation::StateText() const { return lblState->text(); }

void ucWorkstation::StateText(const QString& value) {
    trap("StateText", [&] {
        setText(lblState, value);
        emit PropertyChanged(QStringLiteral("StateText"));
    });
}

bool ucWorkstation::StatusBlink() const { return tmrStatus.isActive(); }

void ucWorkstation::StatusBlink(bool value) {
    trap("StatusBlink", [&] {
        if (value) tmrStatus.start();
        else tmrStatus.stop();
        imgStatus->setVisible(true);
        emit PropertyChanged(QStringLiteral("StatusBlink"));
    });
}

qint32 ucWorkstation::StatusBlinkSpeed() const { return tmrStatus.interval(); }

void ucWorkstation::StatusBlinkSpeed(qint32 value) {
    trap("StatusBlinkSpeed", [&] {
        tmrStatus.setInterval(value);
        emit PropertyChanged(QStringLiteral("StatusBlinkSpeed"));
    });
}

bool ucWorkstation::Active() const { return active_; }

void ucWorkstation::Active(bool value) {
    trap("Active", [&] {
        const bool changed = value != active_;
        active_ = value;
        if (changed) {
            // A screen reader follows the selection: the tile's selected
            // state changed, and the tile selected is the list's selection.
            QAccessible::State selected;
            selected.selected = true;
            QAccessibleStateChangeEvent stateChange(this, selected);
            readernotices::tell(&stateChange);
            if (value) {
                QAccessibleEvent selection(this, QAccessible::Selection);
                readernotices::tell(&selection);
            }
        }
        // Button highlight for the selected tile, button face otherwise.
        const QPalette::ColorRole role = value ? QPalette::Light : QPalette::Button;
        if (shpBack->backgroundRole() != role) shpBack->setBackgroundRole(role);
        emit PropertyChanged(QStringLiteral("Active"));
    });
}

QString ucWorkstation::ComputerName() const { return computerName_; }

void ucWorkstation::ComputerName(const QString& value) {
    trap("ComputerName", [&] {
        if (value != computerName_) {
            computerName_ = value;
            updateNameTip();
        }
        emit PropertyChanged(QStringLiteral("ComputerName"));
    });
}

QString ucWorkstation::CustomerID() const { return customerId_; }

void ucWorkstation::CustomerID(const QString& value) {
    trap("CustomerID", [&] {
        setTips({imgSessionType, imgStatus, imgWorkstations}, customerId_, value);
        emit PropertyChanged(QStringLiteral("CustomerID"));
    });
}

QString ucWorkstation::CustomerInfo() const { return customerInfo_; }

void ucWorkstation::CustomerInfo(const QString& value) {
    trap("CustomerInfo", [&] {
        setTips({lblState}, customerInfo_, value);
        updateStateTip();
        emit PropertyChanged(QStringLiteral("CustomerInfo"));
    });
}

QString ucWorkstation::Notice() const { return notice_; }

void ucWorkstation::Notice(const QString& value) {
    trap("Notice", [&] {
        if (value == notice_) return;
        // The notice given before, when it is what the status bar shows under the key.
        const auto shown = colStatusBarMessages.item(connectionIndex_);
        const bool ownShown = shown && !notice_.isEmpty() && shown->Text == noticeText();
        notice_ = value;
        subUpdateState(false);
        if (!value.isEmpty() || ownShown) modFunctions::subStatusBarMessageRemove(connectionIndex_);
        // Put before whatever the state announced under the key.
        if (!value.isEmpty()) announceNotice();
        nameMayHaveChanged();
        emit PropertyChanged(QStringLiteral("Notice"));
    });
}

QString ucWorkstation::spokenName() const {
    QStringList parts;
    // What the tile shows ("PC 7" in a compact tile), then the whole name
    // where that differs: a reader said "SIM-63" for the tile a colleague
    // reads as "PC 111". A place without a workstation says its number:
    // every one of them read "ไม่พบ" alone.
    const QString shown = lblName->text();
    if (!shown.isEmpty()) parts << shown;
    if (!caption_.isEmpty() && caption_ != shown) parts << caption_;
    if (parts.isEmpty() && workstationIndex_ > 0) parts << modFunctions::funLoadResString(10886, QString::number(workstationIndex_));
    // The long state text, also in a compact tile ("N/Pres" says little).
    QString state = state_ >= 0 && state_ <= 11 ? modFunctions::funLoadResString(kStates[state_].longText) : lblState->text();
    if (!notice_.isEmpty()) state += QStringLiteral(" - ") + notice_;
    if (!state.isEmpty()) parts << state;
    return parts.join(QStringLiteral(", "));
}

void ucWorkstation::nameMayHaveChanged() {
    // Twice a second on every tile: nothing but the focus is asked of the others.
    if (nameCheckDue_ || !hasFocus()) return;
    nameCheckDue_ = true;
    QTimer::singleShot(0, this, [this] {
        nameCheckDue_ = false;
        if (hasFocus()) tellNameChanged();
    });
}

void ucWorkstation::tellNameChanged() {
    // A reader on the tile heard its name when the focus came; the tile tells
    // it when that name changes (the workstation, its state, its notice), or
    // the reader goes on saying what is no longer on the screen.
    const QString name = spokenName();
    if (name == heardName_) return;
    heardName_ = name;
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    readernotices::tell(&changed);
}

void ucWorkstation::tellFocusAgain() {
    heardName_ = spokenName();
    readernotices::focusAgain(this);
}

QString ucWorkstation::spokenDescription() const {
    QStringList parts;
    for (const QString& text : {customerId_, customerInfo_, computerName_})
        if (!text.isEmpty()) parts << text;
    return parts.join(QStringLiteral(", "));
}

// ------------------------------------------------------------ drawing

void ucWorkstation::subUpdateState(bool stateChanged) {
    trap("subUpdateState", [&] {
        if (state_ < 0 || state_ > 11) return;
        const StateRow& row = kStates[state_];
        setStatePicture(row.picture);
        // A notice warns whatever the state.
        StatusGUI(notice_.isEmpty() ? row.severity : std::max<qint16>(row.severity, 3));
        if (state_ == 1 || state_ == 2) SessionType(1);
        QString text = modFunctions::funLoadResString(size_ == 1 ? row.longText : row.shortText);
        if (!notice_.isEmpty()) text += QStringLiteral(" - ") + notice_;
        setText(lblState, text);
        if (state_ <= 3) setTips({lblState}, customerInfo_, QString());
        updateStateTip();
        if (state_ == 0) SessionType(1);
        // The state change removed the notice under the key: it stays, unless
        // the new state is one announced.
        if (!notice_.isEmpty() && stateChanged && !announced(state_)) announceNotice();
        if (announced(state_) && stateChanged) {
            auto notice = std::make_shared<clsStatusBarMessage>();
            notice->ImageIndex = statusGUI_;
            QString longText = modFunctions::funLoadResString(row.longText);
            if (!notice_.isEmpty()) longText += QStringLiteral(" - ") + notice_;
            notice->Text = noticeName() + QStringLiteral(" - ") + longText;
            modFunctions::funStatusBarMessageAdd(notice, connectionIndex_);
        }
    });
}

QString ucWorkstation::noticeName() const {
    // The status bar says the workstation as a normal tile shows it, whatever
    // this tile's size: a compact one said "PC 4 - D/Act" where the window
    // says "SIM-04 - ห้ามใช้".
    return caption_.isEmpty() ? lblName->text() : caption_;
}

QString ucWorkstation::noticeText() const { return noticeName() + QStringLiteral(" - ") + notice_; }

void ucWorkstation::announceNotice() {
    auto notice = std::make_shared<clsStatusBarMessage>();
    notice->ImageIndex = 3;
    notice->Text = noticeText();
    modFunctions::funStatusBarMessageAdd(notice, connectionIndex_);
}

void ucWorkstation::updateStateTip() {
    // A state text with a notice seldom fits its label: the tooltip says it
    // whole, after the customer's. Nothing is done for tiles without one,
    // which the refresh passes twice a second.
    if (notice_.isEmpty() && !stateTipNoticed_) return;
    stateTipNoticed_ = !notice_.isEmpty();
    QString tip = customerInfo_;
    if (stateTipNoticed_) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + lblState->text();
    const QString plain = console::plainTipText(tip);
    if (lblState->toolTip() != plain) lblState->setToolTip(plain);
}

void ucWorkstation::setTips(std::initializer_list<QWidget*> controls, QString& kept, const QString& text) {
    if (kept == text) return;
    kept = text;
    const QString tip = console::plainTipText(text);
    for (QWidget* w : controls) w->setToolTip(tip);
}

void ucWorkstation::setStatePicture(int index) {
    if (index == statePicture_) return;
    imgWorkstations->setPixmap(consolepictures::state(index));
    statePicture_ = index;
}

QString ucWorkstation::shortName() const {
    return caption_.isEmpty() ? QString() : modFunctions::funLoadResString(10886, QString::number(workstationIndex_));
}

void ucWorkstation::setNameText(const QString& text) {
    if (lblName->text() == text) return;
    lblName->setText(text);
    updateNameTip();
}

void ucWorkstation::updateNameTip() {
    const QString tip = lblName->shortened() ? lblName->text() + (computerName_.isEmpty() ? QString() : u'\n' + computerName_)
                                          : computerName_;
    const QString plain = console::plainTipText(tip);
    if (lblName->toolTip() != plain) lblName->setToolTip(plain);
}

void ucWorkstation::layoutFor(qint16 size) {
    int width = 0;
    if (size == 1) width = kNormalWidth;
    else if (size == 2) width = kCompactWidth;
    else return;
    for (QWidget* shape : {static_cast<QWidget*>(shpBorder), static_cast<QWidget*>(shpBack)}) twips::setWidth(shape, width);
    for (QLabel* l : {static_cast<QLabel*>(lblName), lblState})
        twips::setWidth(l, width - twips::left(l) - twips::fromPixelsX(kFocusBorder));
    setNameText(size == 1 ? caption_ : shortName());
    updateNameTip();  // the same name may fit the other width
}

void ucWorkstation::tmrStatus_Timer() {
    trap("tmrStatus_Timer", [&] {
        blinkPhase_ = !blinkPhase_;
        imgStatus->setVisible(blinkPhase_);
    });
}

// ------------------------------------------------------------ stored values

void ucWorkstation::InitProperties() {
    trap("UserControl_InitProperties", [&] {
        Size(1);
        Status(1);
        State(0);
        active_ = false;
        SessionType(1);
    });
}

void ucWorkstation::ReadProperties(const QVariantMap& bag) {
    trap("UserControl_ReadProperties", [&] {
        setNameText(bag.value(QStringLiteral("Caption"), kDefaultCaption).toString());
        state_ = static_cast<qint16>(bag.value(QStringLiteral("State"), 0).toInt());
        status_ = static_cast<qint16>(bag.value(QStringLiteral("Status"), 1).toInt());
        statusGUI_ = static_cast<qint16>(bag.value(QStringLiteral("StatusGUI"), 1).toInt());
        size_ = static_cast<qint16>(bag.value(QStringLiteral("GUISize"), 1).toInt());
        lblState->setText(bag.value(QStringLiteral("StateText"), kDefaultStateText).toString());
        if (bag.value(QStringLiteral("StatusBlink"), false).toBool()) tmrStatus.start();
        else tmrStatus.stop();
        tmrStatus.setInterval(bag.value(QStringLiteral("StatusBlinkSpeed"), 500).toInt());
        active_ = bag.value(QStringLiteral("Active"), false).toBool();
        connectionIndex_ = bag.value(QStringLiteral("ConnectionIndex"), QStringLiteral("Key: 0")).toString();
        sessionType_ = static_cast<qint16>(bag.value(QStringLiteral("SessionType"), 1).toInt());
        computerName_ = bag.value(QStringLiteral("ComputerName")).toString();
        updateNameTip();
        setTips({imgSessionType}, customerId_, bag.value(QStringLiteral("CustomerID")).toString());
        setTips({lblState}, customerInfo_, bag.value(QStringLiteral("CustomerInfo")).toString());
        workstationIndex_ = static_cast<qint16>(bag.value(QStringLiteral("WorkstationIndex"), 0).toInt());
    });
}

QVariantMap ucWorkstation::WriteProperties() const {
    QVariantMap bag;
    trap("UserControl_WriteProperties", [&] {
        const auto put = [&bag](const char* name, const QVariant& value, const QVariant& byDefault) {
            if (value != byDefault) bag.insert(QLatin1String(name), value);
        };
        put("Caption", lblName->text(), kDefaultCaption);
        put("State", state_, 0);
        put("Status", status_, 1);
        put("StatusGUI", statusGUI_, 1);
        put("GUISize", size_, 1);
        put("StateText", lblState->text(), kDefaultStateText);
        put("StatusBlink", tmrStatus.isActive(), false);
        put("StatusBlinkSpeed", tmrStatus.interval(), 500);
        put("Active", active_, false);
        put("ConnectionIndex", connectionIndex_, QStringLiteral("Key: 0"));
        put("SessionType", sessionType_, 1);
        put("ComputerName", ComputerName(), QString());
        put("CustomerID", CustomerID(), QString());
        put("CustomerInfo", CustomerInfo(), QString());
        put("WorkstationIndex", workstationIndex_, 0);
    });
    return bag;
}

// ------------------------------------------------------------ mouse

void ucWorkstation::UserControl_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, float x, float y) {
    trap("UserControl_MouseDown", [&] {
        if (button == Qt::RightButton) emit RightClick(shiftState(modifiers), x, y);
    });
}

void ucWorkstation::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    UserControl_MouseDown(event->button(), event->modifiers(), static_cast<float>(at.x() * twips::perPixelX()),
                          static_cast<float>(at.y() * twips::perPixelY()));
}

void ucWorkstation::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        trap("UserControl_Click", [&] { emit Click(); });
}

void ucWorkstation::keyPressEvent(QKeyEvent* event) {
    static const QSet<int> moves = {Qt::Key_Up,   Qt::Key_Down, Qt::Key_Left,   Qt::Key_Right,
                                    Qt::Key_Home, Qt::Key_End,  Qt::Key_PageUp, Qt::Key_PageDown};
    static const QSet<int> presses = {Qt::Key_Space, Qt::Key_Select, Qt::Key_Return, Qt::Key_Enter};
    const int key = event->key();
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (plain && presses.contains(key)) {
        // What a click on the tile does: it is chosen.
        if (!event->isAutoRepeat()) Press();
        return;
    }
    if (!moves.contains(key) || !plain) {
        QWidget::keyPressEvent(event);
        return;
    }
    trap("UserControl_KeyDown", [&] { emit KeyDown(key); });
}

void ucWorkstation::Press() { trap("UserControl_Click", [&] { emit Click(); }); }

void ucWorkstation::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    showFocus(true);
    heardName_ = spokenName();  // what a reader is told with the focus
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        trap("UserControl_GotFocus", [&] { emit EnteredByKeyboard(); });
    // Back from the tile's menu (Escape, or an item taken): the focus never
    // left the tile, and the reader, last on the menu, is told it is here.
    if (event->reason() == Qt::PopupFocusReason) {
        readernotices::focusBackFromMenu(this);
    }
}

void ucWorkstation::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    showFocus(false);
}

void ucWorkstation::showFocus(bool focused) {
    // The keyboard's place: the border drawn in the highlight colour, twice
    // as thick. A tile that had the focus but was not the chosen one looked
    // like every other tile.
    shpBorder->setForegroundRole(focused ? QPalette::Highlight : QPalette::Mid);
    shpBorder->setLineWidth(focused ? kFocusBorder : 1);
}

bool ucWorkstation::event(QEvent* event) {
    if (!contextkeys::opensMenu(event)) return QWidget::event(event);
    event->accept();
    trap("UserControl_MenuKey", [&] { emit MenuKey(); });
    return true;
}

void ucWorkstation::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) trap("UserControl_DblClick", [&] { emit DblClick(); });
}

bool ucWorkstation::eventFilter(QObject* watched, QEvent* event) {
    auto* inner = qobject_cast<QWidget*>(watched);
    if (!inner) return false;
    const QString name = inner->objectName();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The control's coordinates moved into the tile's.
        auto* m = static_cast<QMouseEvent*>(event);
        trap((name + QStringLiteral("_MouseDown")).toLatin1().constData(), [&] {
            UserControl_MouseDown(m->button(), m->modifiers(),
                                  static_cast<float>(twips::left(inner) + m->position().x() * twips::perPixelX()),
                                  static_cast<float>(twips::top(inner) + m->position().y() * twips::perPixelY()));
        });
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::LeftButton && inner->rect().contains(m->position().toPoint()))
            trap((name + QStringLiteral("_Click")).toLatin1().constData(), [&] { emit Click(); });
        return true;
    }
    case QEvent::MouseButtonDblClick:
        return true;  // raises nothing on the inner controls
    case QEvent::FontChange:
        // A window-wide font reset gives every control the plain face; the
        // name stays bold.
        if (watched == lblName && !lblName->font().bold()) {
            QFont bold = lblName->font();
            bold.setBold(true);
            lblName->setFont(bold);
        }
        if (watched == lblName) updateNameTip();  // another face may fit the name, or not
        return false;
    default: return false;
    }
}
