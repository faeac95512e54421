// Placeholders until written: nothing available.

#include "likelihood/likelihood.h"

namespace lik {

bool censoring_supported(int16_t) {
    return false;
}

double log_likelihood_censored(int16_t, const dist_params&, const CensoredSample&) {
    return 0;
}

MlFit fit_ml_censored(int16_t, const CensoredSample&, const Fixed&, const dist_params&) {
    MlFit fit;
    fit.status = Status::NotAvailable;
    fit.message = "censored data are not available";
    return fit;
}

Errors standard_errors_censored(int16_t, const MlFit&, const CensoredSample&, const Fixed&) {
    Errors e;
    e.message = "standard errors are not available";
    return e;
}

}  // namespace lik
