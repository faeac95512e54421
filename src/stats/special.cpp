// The incomplete gamma and beta functions are the classic pairs of a power
// series and a continued fraction (the latter by the modified Lentz
// method), each used on the side of its argument where it converges fast.
// The Bessel function is its integral over the real line taken by the
// trapezoidal rule, which converges geometrically for an integrand that is
// analytic about the line and falls off this fast.

#include "stats/special.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double LN_SQRT_2PI = 0.91893853320467274178;
constexpr double EPSILON = 1e-16;
constexpr double TINY = 1e-300;
constexpr int MAX_TERMS = 1000000;

// log(x^a e^-x / Γ(a)).  For a large shape the three terms are each far
// larger than their sum; Stirling's series then takes Γ(a) apart so that
// the large parts cancel exactly: a ln x - x - ln Γ(a) =
// a (ln(1 + t) - t) + ln(a) / 2 - ln √(2π) - s(a), with t = (x - a) / a
// and s(a) the remainder of Stirling's series.
double gamma_front_log(double a, double x) {
    if (a < 10) return a * std::log(x) - x - log_gamma(a);
    const double t = (x - a) / a;
    const double r = 1 / a;
    const double r2 = r * r;
    const double stirling = r * (1.0 / 12 - r2 * (1.0 / 360 - r2 * (1.0 / 1260 - r2 / 1680)));
    return a * (std::log1p(t) - t) + 0.5 * std::log(a) - LN_SQRT_2PI - stirling;
}

// The continued fraction of the incomplete beta function.
double beta_fraction(double a, double b, double x) {
    const double qab = a + b;
    const double qap = a + 1;
    const double qam = a - 1;
    double c = 1;
    double d = 1 - qab * x / qap;
    if (std::fabs(d) < TINY) d = TINY;
    d = 1 / d;
    double h = d;
    for (int m = 1; m < MAX_TERMS; ++m) {
        const int m2 = 2 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1 + aa * d;
        if (std::fabs(d) < TINY) d = TINY;
        c = 1 + aa / c;
        if (std::fabs(c) < TINY) c = TINY;
        d = 1 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1 + aa * d;
        if (std::fabs(d) < TINY) d = TINY;
        c = 1 + aa / c;
        if (std::fabs(c) < TINY) c = TINY;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < EPSILON) break;
    }
    return h;
}

}  // namespace

double log_gamma(double x) {
    int sign = 0;
    return ::lgamma_r(x, &sign);
}

void incomplete_gamma(double a, double x, double* p, double* q) {
    if (!(a > 0) || !(x >= 0) || std::isnan(x)) {
        *p = *q = NaN;
        return;
    }
    if (x == 0) {
        *p = 0;
        *q = 1;
        return;
    }
    if (std::isinf(x)) {
        *p = 1;
        *q = 0;
        return;
    }
    const double front = std::exp(gamma_front_log(a, x));
    if (x < a + 1) {
        double term = 1.0 / a;
        double sum = term;
        double ap = a;
        for (int i = 0; i < MAX_TERMS; ++i) {
            ap += 1;
            term *= x / ap;
            sum += term;
            if (std::fabs(term) < std::fabs(sum) * EPSILON) break;
        }
        *p = std::min(1.0, sum * front);
        *q = 1.0 - *p;
        return;
    }
    double b = x + 1 - a;
    double c = 1 / TINY;
    double d = 1 / b;
    double h = d;
    for (int i = 1; i < MAX_TERMS; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < TINY) d = TINY;
        c = b + an / c;
        if (std::fabs(c) < TINY) c = TINY;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < EPSILON) break;
    }
    *q = std::min(1.0, front * h);
    *p = 1.0 - *q;
}

double gamma_p(double a, double x) {
    double p = 0;
    double q = 0;
    incomplete_gamma(a, x, &p, &q);
    return p;
}

double gamma_q(double a, double x) {
    double p = 0;
    double q = 0;
    incomplete_gamma(a, x, &p, &q);
    return q;
}

double beta_i(double x, double a, double b) {
    if (!(a > 0) || !(b > 0) || !(x >= 0 && x <= 1)) return NaN;
    if (x == 0) return 0;
    if (x == 1) return 1;
    const double front = std::exp(log_gamma(a + b) - log_gamma(a) - log_gamma(b) + a * std::log(x) +
                                  b * std::log1p(-x));
    if (x < (a + 1) / (a + b + 2)) return front * beta_fraction(a, b, x) / a;
    return 1 - front * beta_fraction(b, a, 1 - x) / b;
}

double bessel_k_scaled(double nu, double z) {
    if (!(nu >= 0 && nu <= 2) || !(z > 0) || std::isinf(z)) return NaN;
    // e^z K_nu(z) = the integral over t >= 0 of exp(-z (cosh t - 1)) cosh(nu t),
    // with cosh t - 1 = 2 sinh^2(t/2) to keep its digits near 0 and the
    // term taken through its logarithm, whose two factors alone may leave
    // the doubles far out.  The step resolves the peak at 0, whose width is
    // about 1/sqrt(z) for a large z; past the peak, at asinh(nu/z) or
    // before, the terms fall faster than geometrically.
    const double h = std::min(0.125, 0.5 / std::sqrt(z));
    const double peak = std::asinh(nu / z);
    double sum = 0.5;  // the half weight of the term at t = 0, which is 1
    for (int k = 1; k < MAX_TERMS; ++k) {
        const double t = k * h;
        const double s = std::sinh(t / 2);
        const double log_term =
            -2 * z * s * s + nu * t + std::log1p(std::exp(-2 * nu * t)) - std::log(2.0);
        const double term = std::exp(log_term);
        sum += term;
        if (t > peak && term < sum * EPSILON * 1e-2) break;
    }
    return sum * h;
}
