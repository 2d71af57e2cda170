/*
 * Three framed status panels, numbered 1 to 3, sit in one row. Each panel holds a 16×16 picture
 * label and a CutLabel. The CutLabel keeps the whole text and cuts it with an ellipsis again
 * whenever its width or font changes. A left click released inside a panel is passed up as
 * panelClicked with that panel.
 */
#include "shell/status_bar.h"

#include "core/app_error.h"
#include "resources/pictures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QEvent>
#include <QMouseEvent>

// A label whose text, where it does not fit, ends with an ellipsis where it
// is cut; it takes the room the panel gives it, whatever the text's length.
class CutLabel : public QLabel {
public:
    explicit CutLabel(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);  // notices may quote workstation names
        // With an Ignored width the label asks for no room for its text, so a long notice cannot
        // widen the panel; fit() cuts the text to the width it is given instead.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setWhole(const QString& text) {
        whole_ = text;
        setAccessibleName(text);  // a reader reads it whole
        fit();
    }
    const QString& whole() const { return whole_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) fit();
    }

private:
    void fit() {
        // The width is the contents rectangle, so the frame and margins are left out; a text wider
        // than it ends in "…".
        const QString shown = fontMetrics().elidedText(whole_, Qt::ElideRight, contentsRect().width());
        if (shown != text()) QLabel::setText(shown);
    }
    QString whole_;
};

StatusPanel::StatusPanel(int index, QWidget* parent) : QFrame(parent), index_(index) {
    setObjectName(QStringLiteral("stbStatus_Panel_%1").arg(index));
    image_ = new QLabel(this);
    image_->setFixedSize(16, 16);
    text_ = new CutLabel(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 1, 3, 1);
    row->setSpacing(4);
    row->addWidget(image_);
    row->addWidget(text_, 1);
    setBevel(Bevel::Inset);
}

void StatusPanel::setPicture(int imageIndex) {
    image_->setPixmap(pictures::statusBar(imageIndex));
    picture_ = imageIndex;
}

void StatusPanel::setText(const QString& text) {
    text_->setWhole(text);
    // An empty text falls back to the idle tip, so the panel still has a tip and a readable name.
    const QString tip = text.isEmpty() ? idleTip_ : text;
    setToolTip(tip);
    setAccessibleName(tip);
}
QString StatusPanel::text() const { return text_->whole(); }
QString StatusPanel::shownText() const { return text_->text(); }

void StatusPanel::setIdleTip(const QString& tip) {
    idleTip_ = tip;
    // Setting the empty text again makes a new idle tip show at once; a panel with text keeps that
    // text as its tip.
    if (text().isEmpty()) setText(QString());
}

void StatusPanel::setBevel(Bevel bevel) {
    bevel_ = bevel;
    switch (bevel) {
    case Bevel::None: setFrameStyle(QFrame::NoFrame); break;
    case Bevel::Inset: setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    case Bevel::Raised: setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    }
    setLineWidth(1);
}

void StatusPanel::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // A press dragged off the panel and released outside it is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked(index_);
}

StatusBarPanels::StatusBarPanels(QWidget* parent) : QFrame(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Panel i is stored at panels_[i - 1]; panel() undoes that shift.
    for (int i = 1; i <= 3; ++i) {
        auto* p = new StatusPanel(i, this);
        panels_ << p;
        connect(p, &StatusPanel::clicked, this, [this, p] { emit panelClicked(p); });
    }
    // The alarm first, where the eye starts, and twice the room of the
    // notices beside it however long their texts; then the operator.
    for (StatusPanel* p : {panels_[0], panels_[2]}) p->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Panel 3 gets stretch 2 and panel 1 stretch 1, so 300 spare pixels split 200/100; panel 3
    // starts hidden, so panel 1 takes all of them.
    row->addWidget(panels_[2], 2);
    row->addWidget(panels_[0], 1);
    row->addWidget(panels_[1], 0);
    panels_[1]->setMinimumWidth(140);
    panels_[1]->setBevel(StatusPanel::Bevel::None);
    panels_[2]->hide();
}

StatusPanel* StatusBarPanels::panel(int index) const {
    if (index < 1 || index > panels_.size()) throw AppError(35600, QStringLiteral("Index out of bounds"));
    return panels_[index - 1];
}
