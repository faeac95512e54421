// Placeholders until written: nothing available.

#include "likelihood/information.h"
#include "likelihood/likelihood.h"

namespace lik {

Errors standard_errors(int16_t, const MlFit&, const Sample&, const Fixed&) {
    Errors e;
    e.message = "standard errors are not available";
    return e;
}

}  // namespace lik
