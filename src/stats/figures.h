// The figures of fit that the results panel does not show, computed from a
// fitted distribution's parameters on the raw observations: the
// log-likelihood with AIC and BIC, the Kolmogorov-Smirnov statistic of the
// continuous distributions and the chi-square statistic of the discrete
// ones.
//
// The densities here are the exact ones of the catalogue (log-gamma,
// regularised incomplete gamma and beta functions), in the parameters the
// Fit menu estimates, so the figures are the ones SciPy or R give for the
// same parameters.  Discrete distributions take each observation at the
// integer the discrete histogram rounds it to (v + 0.5 truncated toward
// zero).
#pragma once

#include <cstddef>
#include <cstdint>

#include "stats/catalogue.h"

struct obs_view;

constexpr size_t CHI_SQUARE_NOTE_SIZE = 128;

struct fit_figures {
    int16_t parameters;  // the number of estimated parameters
    bool has_log_likelihood;
    double log_likelihood;
    double aic;
    double bic;
    bool has_ks;  // continuous distributions
    double ks;
    bool has_chi_square;  // discrete distributions
    double chi_square;
    int32_t chi_square_df;
    int32_t chi_square_cells;
    // Why a discrete distribution has no chi-square although its cells were
    // formed (they leave no degrees of freedom); empty otherwise.
    char chi_square_note[CHI_SQUARE_NOTE_SIZE];
    // Observations where the fitted density is 0 (outside its support, such
    // as the values at or below 0 that a Lognormal fitted to the positive
    // part leaves out); 0 when the fit covers every observation.
    size_t uncovered;
};

// The figures of nothing fitted: no figure, the type's parameter count.
void clear_figures(int16_t type, fit_figures* f);

// The exact log-density and distribution function of a type at x: NaN when
// the parameters define no distribution (or for a bad type).
double dist_log_density(int16_t type, const dist_params* p, double x);
double dist_cdf(int16_t type, const dist_params* p, double x);
// 1 - F(x) of a continuous type, with its digits where F is near 1; NaN for
// the discrete types, bad parameters or a bad type.
double dist_survival(int16_t type, const dist_params* p, double x);

// The Kolmogorov-Smirnov statistic sup |F_n(x) - F(x)| over the n values in
// ascending order (the figure compute_figures gives a continuous type); NaN
// when F is not defined or there are no values.
double ks_statistic(int16_t type, const dist_params* p, const double* values, size_t n);
double ks_statistic(int16_t type, const dist_params* p, const obs_view* values);

// The log-likelihood of the n values: the sum of the exact log-densities in
// the fixed pieces below; NaN when the parameters define no distribution
// (or for a bad type) and there are values, 0 for none.
double dist_log_likelihood(int16_t type, const dist_params* p, const double* values, size_t n);

// The figures over the n values, which stand in ascending order.  The
// per-value work is spread over the machine's workers in fixed pieces whose
// results are combined in order, so any number of workers gives the same
// digits.
void compute_figures(int16_t type, const dist_params* p, const double* values, size_t n,
                     fit_figures* f);
// The same over the observations of a view (stats/observations.h): the
// raw list itself, without a copy of its values.
void compute_figures(int16_t type, const dist_params* p, const obs_view* values, fit_figures* f);
