// Standard errors from the observed information: the negative Hessian of a
// log-likelihood at its maximum over the free parameters, inverted.
#pragma once

#include <array>
#include <functional>

#include "likelihood/likelihood.h"

namespace lik {

// The errors of the free parameters (free[i] for p1, p2, p3) of the
// log-likelihood `loglik` at its maximum `at`: the square roots of the
// diagonal of the inverse information, and the correlations from its other
// entries.  Not available (with the reason) when the information is not
// positive definite or the log-likelihood is not finite around the point.
Errors information_errors(const std::function<double(const dist_params&)>& loglik,
                          const dist_params& at, const std::array<bool, 3>& free);

}  // namespace lik
