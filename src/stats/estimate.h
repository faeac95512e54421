// The parameter estimators of the eighteen distributions.
#pragma once

#include <cstdint>

#include "stats/fval.h"
#include "stats/weibull.h"

// Estimators with one shared signature, so that a catalogue row can point to any of them and
// estimate() can call it by type. Each writes its parameters into the type's column of the table
// and returns 255, or 0 on failure. A type already marked fitted returns 255 at once, so new data
// need the mark cleared first.
struct freq_dist;
struct fit_table_rec;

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
// From the moments, p = 1 - variance / mean and n = mean / p, rounded: mean 4 and variance 2 give
// 0.5 and 8.
int16_t binocalc(struct freq_dist* fd, fit_table_rec* table);
int16_t poiscalc(struct freq_dist* fd, fit_table_rec* table);
int16_t geomcalc(struct freq_dist* fd, fit_table_rec* table);
// The estimator of a type (its row's); 0 for a bad type.
int16_t estimate(int16_t type, struct freq_dist* fd, fit_table_rec* table);
