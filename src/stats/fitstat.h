// The magnitude and the mean squared error of a fit against the histogram.
#pragma once

#include <cstdint>

struct freq_bin;
struct fit_table_rec;

int16_t magcalc(freq_bin* first, int16_t type, fit_table_rec* table, double* magnitude);
double mse(freq_bin* first, int16_t type, fit_table_rec* table);
