// The special functions behind the exact distribution functions: the
// logarithm of the gamma function and the regularised incomplete gamma and
// beta functions.  All are pure and may run on the machine's workers side
// by side.
#pragma once

// ln |Γ(x)|, without the shared sign that std::lgamma sets.
double log_gamma(double x);

// The regularised lower incomplete gamma function P(a, x) and its
// complement Q(a, x) = 1 - P(a, x), the smaller of the two computed
// directly so that it keeps its digits; both NaN unless a > 0 and x >= 0.
void incomplete_gamma(double a, double x, double* p, double* q);
// P(a, x) alone; NaN outside its domain.
double gamma_p(double a, double x);
// The regularised incomplete beta function I_x(a, b); NaN unless a > 0,
// b > 0 and 0 <= x <= 1.
double beta_i(double x, double a, double b);
