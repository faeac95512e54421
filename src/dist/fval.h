// The density or probability functions of the eighteen distributions and
// their numeric helpers.
#pragma once

#include <cstdint>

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

extern const double gamma_table[101];

// flag 0: scaled by the type's magnitude; any other value: bare.  255 when
// the value is valid, 0 outside the domain (or for a bad type).
int16_t fval(int16_t type, double x, fit_table_rec* table, int16_t flag, double* result);
double fact(int16_t n);
double factratio(int32_t a, int32_t b);
double bincoef(int32_t n, int32_t k);
double gamfunc(double x);
