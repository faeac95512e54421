// The maximum-likelihood fit of a type through its family's function, and
// the log-likelihood of exact observations.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "likelihood/families.h"
#include "likelihood/likelihood.h"
#include "machine/cpu.h"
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

// Values per piece of the parallel sum; fixed, so that the sum does not
// depend on the number of workers.
constexpr size_t PIECE = 65536;

}  // namespace

double log_likelihood(int16_t type, const dist_params& p, const Sample& sample) {
    const size_t pieces = (sample.n + PIECE - 1) / PIECE;
    std::vector<double> sums(pieces);
    machine::parallel_for(pieces, 1, [&](size_t begin, size_t end) {
        for (size_t piece = begin; piece < end; ++piece) {
            double sum = 0;
            const size_t last = std::min(sample.n, (piece + 1) * PIECE);
            for (size_t i = piece * PIECE; i < last; ++i)
                sum += dist_log_density(type, &p, sample.values[i]);
            sums[piece] = sum;
        }
    });
    double total = 0;
    for (double s : sums) total += s;
    return total;
}

MlFit fit_ml(int16_t type, const Sample& sample, const Fixed& fixed, const dist_params& start) {
    MlFit fit;
    if (dist_row_of(type) == nullptr) {
        fit.status = Status::NotAvailable;
        fit.message = "no such distribution";
        return fit;
    }
    if (sample.n == 0) {
        fit.status = Status::NotAvailable;
        fit.message = "no observations";
        return fit;
    }
    return FAMILIES[type - 1](sample, fixed, start);
}

}  // namespace lik
