// Placeholders of the families' fits until each is written: not available.

#include "likelihood/families.h"

namespace lik {

namespace {
MlFit not_yet() {
    MlFit fit;
    fit.status = Status::NotAvailable;
    fit.message = "maximum likelihood is not available for this distribution";
    return fit;
}
}  // namespace

MlFit ml_binomial(const Sample&, const Fixed&, const dist_params&) {
    return not_yet();
}
MlFit ml_poisson(const Sample&, const Fixed&, const dist_params&) {
    return not_yet();
}
MlFit ml_geometric(const Sample&, const Fixed&, const dist_params&) {
    return not_yet();
}

}  // namespace lik
