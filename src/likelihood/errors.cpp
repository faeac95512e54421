// Placeholders until written: nothing available.

#include "likelihood/likelihood.h"

namespace lik {

Errors standard_errors(int16_t, const MlFit&, const Sample&, const Fixed&) {
    Errors e;
    e.message = "standard errors are not available";
    return e;
}

Errors standard_errors_censored(int16_t, const MlFit&, const CensoredSample&, const Fixed&) {
    Errors e;
    e.message = "standard errors are not available";
    return e;
}

}  // namespace lik
