/*
 * Holds the statistics run's stop flag and the one shared set of result grids. It also has the
 * helpers the computations and fills call: sizing a grid in steps that yield to the event loop, a
 * yield that reports the stop flag, and the progress window's two bars.
 */
#include "journals/stats.h"

#include "journals/flex_grid.h"
#include "journals/frm_stats_progress.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <cmath>

bool blnStatsStop = false;

namespace journals {

ResultGrids& resultGrids() {
    // A function-local static, built on the first call, so every caller shares one set.
    static ResultGrids grids;
    return grids;
}

bool growRows(FlexGrid* grid, int rows, const bool* stop) {
    constexpr int kStep = 100000;
    // Checked before reserving, so a stop already asked for leaves the grid untouched.
    if (stop && *stop) return false;
    grid->reserveRows(rows);
    // Grows in steps of 100000 rows. From 0 to 250000 rows it sets 100000 and then 200000, stops
    // because 300000 is not below 250000, and finally sets 250000.
    for (int now = grid->rows(); now + kStep < rows; now += kStep) {
        grid->setRows(now + kStep);
        QCoreApplication::processEvents();
        if (stop && *stop) return false;
    }
    grid->setRows(rows);
    return true;
}

bool yieldAndStopped() {
    QCoreApplication::processEvents();
    return blnStatsStop;
}

void setProgress(double view, double run) {
    frmStatsProgress* w = frmStatsProgress::current();
    if (!w) return;
    const auto set = [](QProgressBar* bar, double share) {
        // The share scales the bar's maximum and is clamped into the bar's range: with maximum
        // 100, 0.37 gives 37, and 1.2 pins the bar at 100.
        const float value = static_cast<float>(bar->maximum() * share);
        bar->setValue(std::clamp(static_cast<int>(value), bar->minimum(), bar->maximum()));
    };
    set(w->pgbStatProgress, view);
    set(w->pgbStatType, run);
}

}  // namespace journals
