// The maximum-likelihood fit of each type, one function a type, and the
// table fit_ml reads them from (fit_ml.cpp).  A new distribution adds its
// function here and its entry in the table.
#pragma once

#include "likelihood/likelihood.h"

namespace lik {

// One type's fit over a sample that is not empty: the parameters (held ones
// as given), the log-likelihood there, the number of free parameters, and a
// status with its message.
using MlFamily = MlFit (*)(const Sample& sample, const Fixed& fixed, const dist_params& start);

MlFit ml_rectangular(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_triangular(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_normal(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_gamma(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_pareto(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_f(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_beta(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_lognormal(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_exponential(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_double_exponential(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_gumbel(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_chi_square(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_logistic(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_t(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_weibull(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_binomial(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_poisson(const Sample& sample, const Fixed& fixed, const dist_params& start);
MlFit ml_geometric(const Sample& sample, const Fixed& fixed, const dist_params& start);

}  // namespace lik
