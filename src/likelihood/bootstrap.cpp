// Placeholders until written: nothing available.

#include "likelihood/likelihood.h"

namespace lik {

BootstrapResult bootstrap(int16_t, const Sample&, const dist_params&, const Fixed&,
                          const BootstrapOptions&, const Refit&, bool) {
    return BootstrapResult{};
}

}  // namespace lik
