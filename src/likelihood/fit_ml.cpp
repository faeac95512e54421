// The maximum-likelihood fit of a type through its family's function, and
// the log-likelihood of exact observations.

#include "likelihood/families.h"
#include "likelihood/likelihood.h"
#include "stats/figures.h"

namespace lik {

namespace {

// In Fit-menu order.
constexpr MlFamily FAMILIES[NUM_DIST_TYPES] = {
    ml_rectangular, ml_triangular, ml_normal,    ml_gamma,       ml_pareto,
    ml_f,           ml_beta,       ml_lognormal, ml_exponential, ml_double_exponential,
    ml_gumbel,      ml_chi_square, ml_logistic,  ml_t,           ml_weibull,
    ml_binomial,    ml_poisson,    ml_geometric,
};

}  // namespace

// The parameters go on unchecked: standard_errors, which calls this at trial points, tests them
// with the row's valid() first and takes minus infinity for those that fail.
double log_likelihood(int16_t type, const dist_params& p, const Sample& sample) {
    return dist_log_likelihood(type, &p, sample.values, sample.n);
}

MlFit fit_ml(int16_t type, const Sample& sample, const Fixed& fixed, const dist_params& start) {
    MlFit fit;
    if (dist_row_of(type) == nullptr) {
        fit.status = Status::NotAvailable;
        fit.message = "no such distribution";
        return fit;
    }
    // The families' functions count on at least one observation, so an empty sample must stop
    // before the table is reached.
    if (sample.n == 0) {
        fit.status = Status::NotAvailable;
        fit.message = "no observations";
        return fit;
    }
    // Types count from 1 and the table from 0: type 1 takes entry 0, ml_rectangular, and type 18
    // entry 17, ml_geometric. The index relies on the dist_row_of test above having turned unknown
    // types away.
    return FAMILIES[type - 1](sample, fixed, start);
}

}  // namespace lik
