// The density or probability functions of the eighteen distributions and
// their numeric helpers.
#pragma once

#include <cstdint>

#include "stats/gamma_table.h"

struct fit_table_rec;

// dist_type codes in Fit-menu order.
enum dist_code : int16_t {
    DT_RECTANGULAR = 1,
    DT_TRIANGULAR,
    DT_NORMAL,
    DT_GAMMA,
    DT_PARETO,
    DT_F,
    DT_BETA,
    DT_LOGNORMAL,
    DT_EXPONENTIAL,
    DT_DOUBLE_EXPONENTIAL,
    DT_GUMBEL,
    DT_CHI_SQUARE,
    DT_LOGISTIC,
    DT_T,
    DT_WEIBULL,
    DT_BINOMIAL,
    DT_POISSON,
    DT_GEOMETRIC,
};

// Indexed by dist_type - 1; the same texts as the Fit menu.
extern const char* const dist_names[18];

// flag 0: scaled by the type's magnitude; any other value: bare.  255 when
// the value is valid, 0 outside the domain (or for a bad type).
int16_t fval(int16_t type, double x, fit_table_rec* table, int16_t flag, double* result);
// fval's answer in full: FV_VALID, FV_OUTSIDE for a point outside the
// domain (or parameters that give no value there, or a bad type), and
// FV_RANGE for a point whose value exists but whose arithmetic leaves the
// range of a double.  The result place is as fval leaves it.
constexpr int16_t FV_OUTSIDE = 0;
constexpr int16_t FV_RANGE = 1;
constexpr int16_t FV_VALID = 255;
int16_t fval_status(int16_t type, double x, fit_table_rec* table, int16_t flag, double* result);
// ln(x / y) for positive x and y; close values through log1p of their
// difference, which keeps the digits in which they differ.
double log_ratio(double x, double y);
// ln a of a fitted Weibull: from the rate a while it is a normal double,
// else from the scale (a = scale^-b) the estimator keeps beside it.
double weibull_log_rate(double a, double b, double scale);
double fact(int16_t n);
double factratio(int32_t a, int32_t b);
double bincoef(int32_t n, int32_t k);
// The gamma function from gamma_table; below 1 by the recurrence
// Γ(x) = Γ(x + 1) / x, infinite at the poles 0, -1, -2, ...
double gamfunc(double x);
