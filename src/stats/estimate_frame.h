// The frame shared by the estimators of estimate.cpp and weibull.cpp.
#pragma once

#include <cstdint>

struct freq_dist;
struct fit_table_rec;

// What est_begin found: the estimator returns EST_FAILED (0) or EST_DONE
// (255) as its result, or computes the parameters on EST_COMPUTE.
constexpr int16_t EST_FAILED = 0;
constexpr int16_t EST_DONE = 255;
constexpr int16_t EST_COMPUTE = 1;

// Refuses a missing frequency distribution with its message, and finds
// parameters that stand estimated for the current histogram.
int16_t est_begin(struct freq_dist* fd, fit_table_rec* table, int16_t type);
// After the parameters are stored: fits and stores the magnitude when they
// are valid and marks the type as fitted.  255, or 0 when the magnitude
// could not be fitted (fitted flag unchanged).
int16_t est_finish(struct freq_dist* fd, fit_table_rec* table, int16_t type, bool valid);
