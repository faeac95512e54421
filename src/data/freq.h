// The frequency distribution (histogram) of the observations.
#pragma once

#include <cstdint>

struct raw_node;

struct freq_bin {
    double lo;
    double x;
    double count;
    freq_bin* next;
};

struct freq_dist {
    int16_t kind;  // 2 continuous, else discrete
    double xmin;
    double xmax;
    double ymin;
    double ymax;
    double bin_width;
    int16_t discrete;
    double total;
    double mean;
    double variance;
    freq_bin* bins;
    // The natural logarithm of the variance, which stays a number where the
    // variance of values near the ends of the double range does not.
    double log_variance;
};

// Forgets every fit: no type stands fitted or has an mse.  A new bin count
// does this, since the magnitudes and errors were taken against bins that
// no longer exist, and so do a new data file and a new sample built by
// Estimate....  Then it tells the program, which takes what it shows of the
// fits off the screen (the check marks of the Fit menu, the results panel,
// the Current Fit field) through the routine it installed.
void void_fits();
// Installs the routine void_fits calls once the fits are forgotten (null
// removes it); the program installs its own at start-up.
void install_fits_forgotten(void (*shown)());
int16_t makebins(raw_node* first, struct freq_dist** place, int16_t* numbins, int16_t kind);
int16_t free_freq_dist(struct freq_dist** place);
int16_t raw_mean(raw_node* first, double* mean);
int16_t raw_variance(raw_node* first, double mean, double* variance);
