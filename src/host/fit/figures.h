// The figures of fit that the results panel does not show, computed from a
// fitted distribution's parameters on the raw observations: the
// log-likelihood with AIC and BIC, the Kolmogorov-Smirnov statistic of the
// continuous distributions and the chi-square statistic of the discrete
// ones.
//
// The densities here are the exact ones (log-gamma, regularised incomplete
// gamma and beta functions), in the parameters the Fit menu estimates, so
// the figures are the ones SciPy or R give for the same parameters.
// Discrete distributions take each observation at the integer the discrete
// histogram rounds it to (v + 0.5 truncated toward zero).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vfit {

struct FitParameters {
    int type;  // dist_type, 1 to 18
    double p1, p2, p3;
};

struct Figures {
    int parameters = 0;  // the number of estimated parameters
    bool has_log_likelihood = false;
    double log_likelihood = 0, aic = 0, bic = 0;
    bool has_ks = false;  // continuous distributions
    double ks = 0;
    bool has_chi_square = false;  // discrete distributions
    double chi_square = 0;
    int chi_square_df = 0;
    int chi_square_cells = 0;
    // Why a discrete distribution has no chi-square although its cells were
    // formed (they leave no degrees of freedom); empty otherwise.
    std::string chi_square_note;
    // Observations where the fitted density is 0 (outside its support, such
    // as the values at or below 0 that a Lognormal fitted to the positive
    // part leaves out); 0 when the fit covers every observation.
    size_t uncovered = 0;
};

// True for Binomial, Poisson and Geometric.
bool is_discrete_type(int type);
// The number of parameters the estimator of a type fits (for AIC and BIC).
int parameter_count(int type);

// The natural logarithm of the density (or probability) at x: -infinity
// where it is 0, NaN when the parameters define no distribution.
double log_density(const FitParameters& d, double x);
// The distribution function at x; NaN when the parameters define no
// distribution.
double distribution_function(const FitParameters& d, double x);

// The figures over the n values, which stand in ascending order.  The
// per-value work is spread over the machine's workers in fixed pieces whose
// results are combined in order, so any number of workers gives the same
// digits.
Figures compute_figures(const FitParameters& d, const double* values, size_t n);

// The special functions, for their tests: the regularised lower incomplete
// gamma function P(a, x) and the regularised incomplete beta function
// I_x(a, b); NaN outside their domains.
double gamma_p(double a, double x);
double beta_i(double x, double a, double b);

}  // namespace vfit
