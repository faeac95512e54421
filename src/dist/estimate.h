// The parameter estimators of the eighteen distributions.
#pragma once

#include <cstdint>

// Each estimator derives its type's parameters from the histogram or the raw data, stores them in
// the table and returns 255, or 0 on failure. A type still marked as fitted returns 255 without
// recomputing, so its mark must be cleared before new data count. A result of 255 does not promise
// a magnitude, as invalid parameters get none.
struct freq_dist;
struct fit_table_rec;

// Indexed by dist_type - 1; the same texts as the Fit menu.
extern const char* const dist_names[18];

int16_t rectcalc(struct freq_dist* fd, fit_table_rec* table);
int16_t tricalc(struct freq_dist* fd, fit_table_rec* table);
int16_t normcalc(struct freq_dist* fd, fit_table_rec* table);
int16_t gamcalc(struct freq_dist* fd, fit_table_rec* table);
int16_t parcalc(struct freq_dist* fd, fit_table_rec* table);
int16_t fcalc(struct freq_dist* fd, fit_table_rec* table);
int16_t betacalc(struct freq_dist* fd, fit_table_rec* table);
int16_t logncalc(struct freq_dist* fd, fit_table_rec* table);
int16_t expcalc(struct freq_dist* fd, fit_table_rec* table);
int16_t dexpcalc(struct freq_dist* fd, fit_table_rec* table);
int16_t gumbcalc(struct freq_dist* fd, fit_table_rec* table);
int16_t chicalc(struct freq_dist* fd, fit_table_rec* table);
int16_t logicalc(struct freq_dist* fd, fit_table_rec* table);
int16_t tcalc(struct freq_dist* fd, fit_table_rec* table);
int16_t weibcalc(struct freq_dist* fd, fit_table_rec* table);
int16_t binocalc(struct freq_dist* fd, fit_table_rec* table);
int16_t poiscalc(struct freq_dist* fd, fit_table_rec* table);
int16_t geomcalc(struct freq_dist* fd, fit_table_rec* table);
// What the Weibull iteration asks of the program while it runs: a progress
// box, each new b shown in it, and whether to go on (the user may cancel).
// The program installs its watch at start-up; without one the iteration
// runs unwatched until b settles.
struct weib_watch {
    // Opens the progress box; 255, or 0 when it cannot be shown (the fit
    // then stops).
    int16_t (*open)();
    // Shows the b of the pass just made.
    void (*show)(double b);
    // One poll for a cancel: 255 to go on, 0 once the user has cancelled
    // (the iteration stops after the pass in progress and asks no more).
    int16_t (*go_on)();
    // Closes the progress box.
    void (*close)();
};
void install_weib_watch(const weib_watch* watch);

// The estimator of a type (a switch over the eighteen); 0 for a bad type.
int16_t estimate(int16_t type, struct freq_dist* fd, fit_table_rec* table);
