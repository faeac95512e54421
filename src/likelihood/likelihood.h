// Maximum likelihood for the eighteen distributions of the catalogue, beside
// the program's own estimators: the fits (closed forms where they exist, a
// root finder or an optimiser started from a given point otherwise), with
// parameters held fixed where asked; standard errors and correlations from
// the observed information; bootstrap intervals; and the likelihood of
// censored observations.
//
// Parameters are the catalogue's: p1, p2, p3 of a type as the fit table
// holds them (the Gamma's rate C and shape r, the Weibull's rate a, shape b
// and, in p3, its scale a^(-1/b), the Binomial's p and n, ...), so that an
// ML fit reads and prints as the program's fit of the same type does.
// Discrete types take each observation at the integer the discrete
// histogram rounds it to (v + 0.5 truncated toward zero), as the figures of
// fit do.
//
// This floor is built for the native programs only (it uses Boost.Math and
// NLopt); the browser build has no maximum likelihood.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "stats/catalogue.h"

namespace lik {

// Which of p1, p2, p3 (index 0, 1, 2) are held at a value.  A type's
// parameters are the sources of its panel lines (SRC_P1 .. SRC_P3); the
// Weibull's p3 (its scale) follows from a and b and is never held.
struct Fixed {
    std::array<bool, 3> held{};
    std::array<double, 3> value{};
    int count() const { return held[0] + held[1] + held[2]; }
};

enum class Status {
    Done,         // the maximum was found
    NoMaximum,    // the likelihood has no maximum here (it grows without bound, or
                  // every parameter gives probability 0 to some observation)
    Failed,       // the search did not converge; message says how far it got
    NotAvailable  // the method does not exist for this type or these data (message)
};

struct MlFit {
    Status status = Status::Failed;
    dist_params params{};       // the fitted (and held) values
    double log_likelihood = 0;  // at params; -infinity when some observation is outside
    int free_parameters = 0;    // estimated, not held (for AIC and BIC)
    std::string message;        // why not Done, in the report's words
};

// The observations as veldrix-fit has them: ascending, finite.
struct Sample {
    const double* values = nullptr;
    size_t n = 0;
};

// The log-likelihood of exact observations, through the catalogue's exact
// log-density (the figures of fit's own sum, in the same fixed pieces).
double log_likelihood(int16_t type, const dist_params& p, const Sample& sample);

// The maximum-likelihood fit of a type.  `start` is where an iterative
// search begins (the program's estimate when it has one; the fit may ignore
// it where a closed form exists); held parameters keep their values.
MlFit fit_ml(int16_t type, const Sample& sample, const Fixed& fixed, const dist_params& start);

// ---- censored observations -------------------------------------------------

// One observation as left and right bounds: equal bounds an exact value;
// -infinity on the left is left censoring (the value is at most `right`),
// +infinity on the right is right censoring (at least `left`), both finite
// and different an interval.
struct Censored {
    double left;
    double right;
};
struct CensoredSample {
    std::vector<Censored> data;
    size_t exact = 0, left = 0, right = 0, interval = 0;  // counts by kind
};
// True for the types whose censored likelihood is available (continuous
// ones with a distribution function in the catalogue).
bool censoring_supported(int16_t type);
double log_likelihood_censored(int16_t type, const dist_params& p, const CensoredSample& sample);
MlFit fit_ml_censored(int16_t type, const CensoredSample& sample, const Fixed& fixed,
                      const dist_params& start);

// ---- standard errors -------------------------------------------------------

struct Errors {
    bool available = false;
    std::array<double, 3> se{};                          // of p1, p2, p3; 0 for a held one
    std::array<std::array<double, 3>, 3> correlation{};  // of the free parameters
    std::string message;                                 // why not available
};
// From the inverse of the observed information (the negative Hessian of the
// log-likelihood at the maximum) over the free parameters, as R's
// summary(fitdist) gives them.  Not available (message) for a fit whose
// maximum lies on the edge of its support in every parameter (Rectangular,
// Triangular) or whose information is singular; available with a NaN
// error, and the message naming it, for a parameter whose maximum alone is
// not smooth (the Pareto's b, the Double Exponential's a, the Binomial's
// whole n), the others then computed with it held.
Errors standard_errors(int16_t type, const MlFit& fit, const Sample& sample, const Fixed& fixed);
Errors standard_errors_censored(int16_t type, const MlFit& fit, const CensoredSample& sample,
                                const Fixed& fixed);

// ---- the bootstrap ---------------------------------------------------------

struct BootstrapOptions {
    int resamples = 0;
    double level = 0.95;
    uint64_t seed = 0;
    bool parametric = false;  // draw from the fitted distribution instead of the data
};
struct Interval {
    double lower, upper, median;
};
struct BootstrapResult {
    int resamples = 0;
    int failed = 0;             // resamples whose fit failed (left out)
    std::array<bool, 3> has{};  // a free parameter of the type
    std::array<Interval, 3> interval{};
};
// Refits one resample (ascending) into *out; false when the fit fails.  The
// refit may be called from several threads at once when `parallel` is true.
using Refit = std::function<bool(const Sample& resample, dist_params* out)>;
// Percentile intervals of the free parameters over the resamples.  Resample
// i draws from its own generator seeded from (seed, i), and the intervals
// are taken from the results in resample order, so that every thread count
// gives the same digits.
BootstrapResult bootstrap(int16_t type, const Sample& sample, const dist_params& fitted,
                          const Fixed& fixed, const BootstrapOptions& options, const Refit& refit,
                          bool parallel);

// ---- goodness of fit by the parametric bootstrap ---------------------------

// The p-values of the Kolmogorov-Smirnov, Cramer-von Mises and
// Anderson-Darling statistics of a continuous fit whose parameters were
// estimated from the same n observations, as SciPy's goodness_of_fit gives
// them: resample i draws n values from the fitted distribution with its own
// generator (seeded from (seed, i), apart from the interval bootstrap's),
// refits them through `refit` and takes the statistics of the refitted
// distribution on the draws; each p-value is (1 + the resamples whose
// statistic is at least the observed one) / (1 + the resamples fitted).
struct GofBootstrap {
    int resamples = 0;
    int failed = 0;             // draws or refits that failed (left out)
    std::array<bool, 3> has{};  // KS, CvM, AD
    std::array<double, 3> p{};
};
GofBootstrap gof_bootstrap(int16_t type, size_t n, const dist_params& fitted,
                           const std::array<double, 3>& observed, int resamples, uint64_t seed,
                           const Refit& refit, bool parallel);

}  // namespace lik
