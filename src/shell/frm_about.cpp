/*
 * Shows a modal about box whose credits start 40 pixels apart per character and tighten by one
 * pixel on every tick until the extra spacing reaches 0. Form_Load, run from the constructor,
 * starts the twelve-second single-shot quit timer and the first animation through Picture1_Click.
 * CreditsView reads strCharSpace from the dialog on each paint, so decrementing that field and
 * repainting makes up the whole animation.
 */
#include "shell/frm_about.h"

#include "core/logger.h"
#include "core/resources.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The picture area: draws the credits with the window's current spacing and
// restarts the animation when clicked. It is a label holding the credits, so
// that a screen reader reads them as the box's text; the drawing is its own.
class CreditsView : public QLabel {
public:
    CreditsView(frmAbout* about, QWidget* parent) : QLabel(parent), about_(about) {
        setObjectName(QStringLiteral("Picture1"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
        setMinimumSize(360, 170);
        setTextFormat(Qt::PlainText);
        // The label text uses LF without a trailing break for screen readers; it is never painted,
        // since paintEvent draws its own text.
        setText(frmAbout::creditsText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed());
    }

protected:
    // The credits end with CR LF, so the split gives an empty last element that both the loop and
    // blockHeight leave out, e.g. seven lines of height 16 form a 112-pixel block centred
    // vertically.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont font = p.font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, about_->strCharSpace);
        p.setFont(font);
        const QStringList lines = frmAbout::creditsText().split(QStringLiteral("\r\n"));
        const int lineHeight = p.fontMetrics().height();
        const int blockHeight = lineHeight * static_cast<int>(lines.size() - 1);
        int y = (height() - blockHeight) / 2;
        for (int i = 0; i + 1 < lines.size(); ++i, y += lineHeight)
            p.drawText(QRect(0, y, width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, lines[i]);
    }
    // Any mouse release restarts the animation at spacing 40.
    void mouseReleaseEvent(QMouseEvent*) override { about_->Picture1_Click(); }

private:
    frmAbout* about_;
};
}  // namespace

frmAbout::frmAbout(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);
    Picture2 = new QLabel(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setFixedHeight(8);
    Picture2->setAutoFillBackground(true);
    Picture2->setBackgroundRole(QPalette::Highlight);
    fraCredits = new QFrame(this);
    fraCredits->setFrameShape(QFrame::StyledPanel);
    Picture1 = new CreditsView(this, fraCredits);
    auto* inner = new QVBoxLayout(fraCredits);
    inner->addWidget(Picture1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Picture2);
    column->addWidget(fraCredits, 1);
    column->addLayout(buttons);

    // A 1 ms interval asks for the fastest redraw; a full run is 40 ticks, each with a synchronous
    // repaint.
    tmrProgTimer.setInterval(1);
    tmrQuit.setInterval(12000);
    tmrQuit.setSingleShot(true);
    connect(&tmrProgTimer, &QTimer::timeout, this, &frmAbout::tmrProgTimer_Timer);
    connect(&tmrQuit, &QTimer::timeout, this, &frmAbout::tmrQuit_Timer);
    connect(btnOK, &QPushButton::clicked, this, &frmAbout::btnOK_Click);
    Form_Load();
}

QString frmAbout::creditsText() {
    const QString nl = QStringLiteral("\r\n");
    return QStringLiteral("RorizArur-Servers") + appinfo::programVersion() + nl +  //
           QStringLiteral("Written by the RorizArur developers") + nl +            //
           nl +                                                                     //
           QStringLiteral("Home page: https://rorizarur.example") + nl +           //
           QStringLiteral("Chat room: #rorizarur") + nl +                           //
           QStringLiteral("Messenger: rorizarur@example.org") + nl +                //
           QStringLiteral("E-mail: team@rorizarur.example") + nl;
}

void frmAbout::Form_Load() {
    // What the menu item that opens it says, without its "...": the title
    // and " - " alone ended in a dash with nothing after it.
    setWindowTitle(modFunctions::funLoadResString(10153) + modFunctions::funLoadResString(10000));
    tmrQuit.start();
    Picture1_Click();
}

void frmAbout::Picture1_Click() {
    // Resets the spacing even mid-animation; starting a running timer restarts it.
    strCharSpace = 40;
    subDrawCredits();
    tmrProgTimer.start();
}

void frmAbout::tmrProgTimer_Timer() {
    --strCharSpace;
    subDrawCredits();
    // The last drawing has no extra spacing; a later click begins again at 40.
    if (strCharSpace == 0) tmrProgTimer.stop();
}

void frmAbout::subDrawCredits() {
    ++drawings_;
    // repaint draws immediately rather than queuing, so every spacing value is shown; one full run
    // from a click counts 41 drawings.
    Picture1->repaint();
}

void frmAbout::btnOK_Click() { accept(); }
// OK and the quit timer both accept, so the dialog's result cannot tell the two apart.
void frmAbout::tmrQuit_Timer() { accept(); }
