// The frame every estimator runs: the refusal without a histogram, the
// reuse of parameters that stand estimated, and the magnitude and the
// fitted mark after new parameters.

#include "stats/estimate_frame.h"

#include "core/check.h"
#include "core/report.h"
#include "core/state.h"
#include "data/freq.h"
#include "stats/fitstat.h"
#include "stats/fval.h"

int16_t est_begin(struct freq_dist* fd, fit_table_rec* table, int16_t type) {
    // The type indexes the fit table; only the estimators call this, each
    // with its own.
    VX_CHECK(type >= DT_RECTANGULAR && type <= DT_GEOMETRIC);
    if (fd == nullptr) {
        error_box("Data must be plotted before it can be fit.");
        return EST_FAILED;
    }
    if (table->fitted[type] == -1) return EST_DONE;
    return EST_COMPUTE;
}

int16_t est_finish(struct freq_dist* fd, fit_table_rec* table, int16_t type, bool valid) {
    VX_CHECK(type >= DT_RECTANGULAR && type <= DT_GEOMETRIC);
    if (valid) {
        double magnitude = 0.0;
        if (!magcalc(fd->bins, type, table, &magnitude)) return 0;
        table->mag[type] = magnitude;
    }
    table->fitted[type] = -1;
    return 255;
}
