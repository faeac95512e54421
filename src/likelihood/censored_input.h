// Censored observations as veldrix-fit reads them: two columns, the left and
// right bounds of each observation.
#pragma once

#include <string>

#include "likelihood/likelihood.h"

namespace lik {

// The whole text of a file of bounds into *out (its observations and their
// counts by kind); false with a message naming the line otherwise.
bool parse_censored(const std::string& text, CensoredSample* out, std::string* error);

}  // namespace lik
