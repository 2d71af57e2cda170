/*
 * Builds the statistics progress window from design coordinates in twips, then shows it. The
 * constructor lays out the outline, the two framed bars, the labels and Stop. Form_Load must run
 * after the constructor: it fits each bar inside its frame, empties both bars, localizes the
 * texts, centres the window on its owner and only then publishes it through current(). The
 * destructor withdraws that pointer only when it still names this window, and Stop's click does
 * nothing but set blnStatsStop.
 */
#include "journals/frm_stats_progress.h"

#include "core/app_error.h"
#include "core/helpers.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "journals/stats.h"
#include "core/twips.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
// The window current() returns; set only in Form_Load, so a window that was constructed but never
// loaded is not reported.
frmStatsProgress* loaded = nullptr;

// Left and width convert on the x axis, top and height on the y axis.
QRect twipsRect(int left, int top, int width, int height) {
    using namespace twips;
    return {toPixelsX(left), toPixelsY(top), toPixelsX(width), toPixelsY(height)};
}
}  // namespace

frmStatsProgress::frmStatsProgress(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmStatsProgress"));
    // A close hides the window rather than deleting it, so deletion stays with its owner or its
    // creator.
    setAttribute(Qt::WA_DeleteOnClose, false);
    shpFormOutline = new QFrame(this);
    shpFormOutline->setObjectName(QStringLiteral("shpFormOutline"));
    shpFormOutline->setFrameShape(QFrame::Box);
    shpFormOutline->setGeometry(twipsRect(0, 0, 4560, 1860));
    lblType = new QLabel(this);
    lblType->setObjectName(QStringLiteral("lblType"));
    lblType->setGeometry(twipsRect(120, 120, 4320, 255));
    shp0 = new QFrame(this);
    shp0->setObjectName(QStringLiteral("shp_0"));
    shp0->setFrameShape(QFrame::Box);
    shp0->setGeometry(twipsRect(120, 420, 4320, 255));
    pgbStatProgress = new QProgressBar(this);
    pgbStatProgress->setObjectName(QStringLiteral("pgbStatProgress"));
    pgbStatProgress->setRange(0, 100);
    pgbStatProgress->setTextVisible(false);
    lbl0 = new QLabel(this);
    lbl0->setObjectName(QStringLiteral("lbl_0"));
    lbl0->setGeometry(twipsRect(120, 780, 4320, 255));
    shp1 = new QFrame(this);
    shp1->setObjectName(QStringLiteral("shp_1"));
    shp1->setFrameShape(QFrame::Box);
    shp1->setGeometry(twipsRect(120, 1080, 4320, 255));
    pgbStatType = new QProgressBar(this);
    pgbStatType->setObjectName(QStringLiteral("pgbStatType"));
    pgbStatType->setRange(0, 500);  // the run's five views, in hundredths of a view
    pgbStatType->setTextVisible(false);
    cmdStop = new QPushButton(this);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    cmdStop->setGeometry(twipsRect(3360, 1410, 1080, 345));
    connect(cmdStop, &QPushButton::clicked, this, &frmStatsProgress::cmdStop_Click);
}

frmStatsProgress::~frmStatsProgress() {
    // Clears the pointer only when it names this window, so destroying some other instance leaves
    // the loaded one published.
    if (loaded == this) loaded = nullptr;
}

frmStatsProgress* frmStatsProgress::current() { return loaded; }

void frmStatsProgress::Form_Load() {
    guardShow(QStringLiteral("frmStatsProgress.Form_LoadError"), [&] {
        modGlobalFunctions::subResetFonts(this);
        // The window takes the outline's size (4560 x 1860 twips in pixels), so the outline's box
        // is the window's border.
        resize(shpFormOutline->size());
        // Each bar one pixel inside its frame and two pixels smaller.
        pgbStatProgress->setGeometry(shp0->geometry().adjusted(1, 1, -1, -1));
        pgbStatType->setGeometry(shp1->geometry().adjusted(1, 1, -1, -1));
        // Both bars start at their minimum, 0, before the run reports anything.
        pgbStatProgress->setValue(pgbStatProgress->minimum());
        pgbStatType->setValue(pgbStatType->minimum());
        subLocalizeInterface();
        // The window moves by the gap between the owner's centre and its own centre; with no owner
        // it stays where it is.
        if (QWidget* owner = parentWidget()) {
            const QRect frame = owner->geometry();
            move(frame.center() - rect().center());
        }
        // Published only after its layout and texts are set, just before it shows.
        loaded = this;
        show();
        raise();
        modGlobalFunctions::funSetFocus(cmdStop);
    });
}

void frmStatsProgress::subLocalizeInterface() {
    guardShow(QStringLiteral("frmStatsProgress.subLocalizeInterfaceError"), [&] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        lbl0->setText(modFunctions::funLoadResString(10434));
        cmdStop->setText(modFunctions::funLoadResString(10435));
        modGlobalFunctions::subNameControls(this);
    });
}

void frmStatsProgress::cmdStop_Click() {
    // Only the flag changes; the window stays open and nothing here waits for the run.
    guardShow(QStringLiteral("frmStatsProgress.cmdStop_ClickError"), [] { blnStatsStop = true; });
}
