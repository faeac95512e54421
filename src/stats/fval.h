// The density or probability functions of the eighteen distributions and
// their numeric helpers.
#pragma once

#include <cstdint>

#include "stats/catalogue.h"
#include "stats/gamma_table.h"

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
static_assert(DENSITY_NO_VALUE != FV_OUTSIDE && DENSITY_NO_VALUE != FV_RANGE &&
                  DENSITY_NO_VALUE != FV_VALID,
              "a density without a value is told apart from fval's answers");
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

// The densities of the rows (bare): the value at x with FV_VALID, FV_OUTSIDE
// for an x outside the domain of a type whose domain test reports failure,
// FV_RANGE where the value exists but cannot be computed, DENSITY_NO_VALUE
// where no number comes out.
dist_value rectangular_density(double x, const dist_params* p);
dist_value triangular_density(double x, const dist_params* p);
dist_value normal_density(double x, const dist_params* p);
dist_value gamma_density(double x, const dist_params* p);
dist_value pareto_density(double x, const dist_params* p);
dist_value f_density(double x, const dist_params* p);
dist_value beta_density(double x, const dist_params* p);
dist_value lognormal_density(double x, const dist_params* p);
dist_value exponential_density(double x, const dist_params* p);
dist_value double_exponential_density(double x, const dist_params* p);
dist_value gumbel_density(double x, const dist_params* p);
dist_value chi_square_density(double x, const dist_params* p);
dist_value logistic_density(double x, const dist_params* p);
dist_value t_density(double x, const dist_params* p);
dist_value weibull_density(double x, const dist_params* p);
dist_value binomial_density(double x, const dist_params* p);
dist_value poisson_density(double x, const dist_params* p);
dist_value geometric_density(double x, const dist_params* p);
