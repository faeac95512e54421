// Build > Estimate...: a sample built from expert estimates.
#pragma once

#include <cstdint>

int16_t estimate_custom();
