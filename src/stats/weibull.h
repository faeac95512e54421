// The Weibull estimator, the one estimator that iterates, and the watch
// through which the program follows and may cancel it.
#pragma once

#include <cstdint>

struct freq_dist;
struct fit_table_rec;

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
// The watch installed now (null for none).
const weib_watch* installed_weib_watch();

int16_t weibcalc(struct freq_dist* fd, fit_table_rec* table);
