// The special functions behind the exact distribution functions and the
// distributions of the goodness-of-fit statistics: the logarithm of the
// gamma function, the regularised incomplete gamma and beta functions and
// the modified Bessel function of the second kind.  All are pure and may
// run on the machine's workers side by side.
#pragma once

// ln |Γ(x)|, without the shared sign that std::lgamma sets.
double log_gamma(double x);

// The regularised lower incomplete gamma function P(a, x) and its
// complement Q(a, x) = 1 - P(a, x), the smaller of the two computed
// directly so that it keeps its digits; both NaN unless a > 0 and x >= 0.
void incomplete_gamma(double a, double x, double* p, double* q);
// P(a, x) alone, and Q(a, x) alone; NaN outside their domain.
double gamma_p(double a, double x);
double gamma_q(double a, double x);
// The regularised incomplete beta function I_x(a, b); NaN unless a > 0,
// b > 0 and 0 <= x <= 1.
double beta_i(double x, double a, double b);

// e^z K_nu(z), the modified Bessel function of the second kind scaled so
// that it stays a double for large z, for 0 <= nu <= 2 and z > 0 (NaN
// elsewhere); to about 1e-15 relative.
double bessel_k_scaled(double nu, double z);
