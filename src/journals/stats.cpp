#include "journals/stats.h"

#include "journals/frm_stats_progress.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <cmath>

bool blnStatsStop = false;

namespace journals {

ResultGrids& resultGrids() {
    static ResultGrids grids;
    return grids;
}

bool yieldAndStopped() {
    QCoreApplication::processEvents();
    return blnStatsStop;
}

void setProgress(double view, double run) {
    frmStatsProgress* w = frmStatsProgress::current();
    if (!w) return;
    const auto set = [](QProgressBar* bar, double share) {
        const float value = static_cast<float>(bar->maximum() * share);
        bar->setValue(std::clamp(static_cast<int>(value), bar->minimum(), bar->maximum()));
    };
    set(w->pgbStatProgress, view);
    set(w->pgbStatType, run);
}

}  // namespace journals
