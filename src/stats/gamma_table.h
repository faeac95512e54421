// The gamma function on [1, 2] in steps of 0.01, to five decimals: the
// table behind gamfunc.
#pragma once

// Entry i holds the rounded value of the gamma function at 1 + i/100.
extern const double gamma_table[101];
