// The distributions of the quadratic statistics of the empirical
// distribution function, Cramer-von Mises' W2 and Anderson-Darling's A2,
// for n values of a continuous distribution fixed in advance, and the
// chi-square statistic's.
//
// W2: Csorgo and Faraway (1996) give the distribution of n values as the
// asymptotic one V(x), a series in the Bessel function K_1/4, with a term
// in 1/n, psi1(x) / n, a series of its own in K_1/4, K_3/4 and K_5/4:
//
//   P(W2 <= x) = V(x) (1 + 1/(12 n)) + psi1'(x) / n     for 1/(12 n) < x < n/3,
//
// (psi1' leaving out the V(x) / 12 that the first term carries), 0 and 1
// outside, where W2 cannot be.  Both series are summed until a term is
// below 1e-17, where SciPy stops at 1e-7; the p-values agree to that.
// The series only approximate the distribution: they say little of a
// p-value below 1e-9 or so, and for W2 above 100 the p-value is taken as
// 0, far below anything they resolve.
//
// A2: Marsaglia and Marsaglia (2004) fit the asymptotic distribution by two
// expressions, one each side of 2, to some 2e-6, and the error of n values
// by a function of that value and n, as goftest's pAD takes them.  Two
// traits of the fit stay: far out, where the asymptotic value is 1 to the
// last digit, the error for n leaves a p-value of about 6e-4 / n however
// large A2 is; and for a small A2 and n the corrected value may pass 1,
// which pAD gives as it is and which is 1 here.

#include <algorithm>
#include <cmath>
#include <limits>

#include "stats/gof.h"
#include "stats/special.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double PI = 3.141592653589793;
constexpr double SQRT_PI = 1.7724538509055160;

// The smallest term of the Cramer-von Mises series that is still added.
constexpr double SERIES_LEAST = 1e-17;
constexpr int SERIES_MOST_TERMS = 1000000;
// The W2 above which the p-value is 0.
constexpr double CVM_TAIL_END = 100;

double clip_probability(double p) {
    return std::min(1.0, std::max(0.0, p));
}

// Gamma(k + 1/2) / k!, by logarithms: both leave the doubles past k = 170.
double half_ratio(int k) {
    return std::exp(log_gamma(k + 0.5) - log_gamma(k + 1.0));
}

// V(x): the sum over k of
//   Gamma(k + 1/2) / (k! pi^(3/2) sqrt(x)) sqrt(4k + 1) e^-q K_1/4(q),
// q = (4k + 1)^2 / (16 x).
double cvm_asymptotic_cdf(double x) {
    double total = 0;
    for (int k = 0; k < SERIES_MOST_TERMS; ++k) {
        const double y = 4.0 * k + 1;
        const double q = y * y / (16 * x);
        const double term = half_ratio(k) / (PI * SQRT_PI * std::sqrt(x)) * std::sqrt(y) *
                            std::exp(-2 * q) * bessel_k_scaled(0.25, q);
        total += term;
        if (std::fabs(term) < SERIES_LEAST) break;
    }
    return total;
}

// The two Bessel combinations of psi1, at z = y^2 / 4:
//   e2(y) = e^-z (y/2)^(3/2) (K_1/4(z) + K_3/4(z)) / sqrt(pi)
//   e3(y) = e^-z (y/2)^(5/2) (2 K_1/4(z) + 3 K_3/4(z) - K_5/4(z)) / sqrt(pi)
double bessel_e2(double y) {
    const double z = y * y / 4;
    return std::exp(-2 * z) * std::pow(y / 2, 1.5) *
           (bessel_k_scaled(0.25, z) + bessel_k_scaled(0.75, z)) / SQRT_PI;
}

double bessel_e3(double y) {
    const double z = y * y / 4;
    return std::exp(-2 * z) * std::pow(y / 2, 2.5) *
           (2 * bessel_k_scaled(0.25, z) + 3 * bessel_k_scaled(0.75, z) -
            bessel_k_scaled(1.25, z)) /
           SQRT_PI;
}

// psi1(x) less V(x) / 12: minus the sum over k of A_k(x) / (pi k!).
double cvm_correction(double x) {
    const double sx = 2 * std::sqrt(x);
    const double y1 = std::pow(x, 0.75);
    const double y2 = std::pow(x, 1.25);
    double total = 0;
    for (int k = 0; k < SERIES_MOST_TERMS; ++k) {
        const double m = 2.0 * k + 1;
        const double r = half_ratio(k);   // Gamma(k + 1/2) / k!
        const double r3 = r * (k + 0.5);  // Gamma(k + 3/2) / k!
        const double e1 = m * r * bessel_e2((4.0 * k + 3) / sx) / (9 * y1);
        const double e2 = r * bessel_e3((4.0 * k + 1) / sx) / (72 * y2);
        const double e3 = 2 * (m + 2) * r3 * bessel_e3((4.0 * k + 5) / sx) / (12 * y2);
        const double e4 = 7 * m * r * bessel_e2((4.0 * k + 1) / sx) / (144 * y1);
        const double e5 = 7 * m * r * bessel_e2((4.0 * k + 5) / sx) / (144 * y1);
        const double term = -(e1 + e2 + e3 + e4 + e5) / PI;
        total += term;
        if (std::fabs(term) < SERIES_LEAST) break;
    }
    return total;
}

// Marsaglia and Marsaglia's asymptotic distribution of A2.
double ad_asymptotic_cdf(double z) {
    if (z < 2) {
        return std::exp(-1.2337141 / z) / std::sqrt(z) *
               (2.00012 +
                (0.247105 - (0.0649821 - (0.0347962 - (0.011672 - 0.00168691 * z) * z) * z) * z) *
                    z);
    }
    return std::exp(-std::exp(
        1.0776 - (2.30695 - (0.43424 - (0.082433 - (0.008056 - 0.0003146 * z) * z) * z) * z) * z));
}

// Their error of n values at the asymptotic value x.
double ad_finite_error(double n, double x) {
    if (x > 0.8) {
        return (-130.2137 +
                (745.2337 - (1705.091 - (1950.646 - (1116.360 - 255.7844 * x) * x) * x) * x) * x) /
               n;
    }
    const double c = 0.01265 + 0.1757 / n;
    if (x < c) {
        double t = x / c;
        t = std::sqrt(t) * (1 - t) * (49 * t - 102);
        return t * (0.0037 / (n * n) + 0.00078 / n + 0.00006) / n;
    }
    double t = (x - c) / (0.8 - c);
    t = -0.00022633 + (6.54034 - (14.6538 - (14.458 - (8.259 - 1.91864 * t) * t) * t) * t) * t;
    return t * (0.04213 + 0.01365 / n) / n;
}

}  // namespace

double cvm_p_value(size_t count, double w) {
    if (count == 0 || std::isnan(w)) return NaN;
    const double n = static_cast<double>(count);
    if (w <= 1 / (12 * n)) return 1;
    if (w >= n / 3 || w > CVM_TAIL_END) return 0;
    const double below = cvm_asymptotic_cdf(w) * (1 + 1 / (12 * n)) + cvm_correction(w) / n;
    return clip_probability(1 - below);
}

double ad_p_value(size_t count, double a) {
    if (count == 0 || std::isnan(a)) return NaN;
    if (a <= 0) return 1;
    if (std::isinf(a)) return 0;
    const double n = static_cast<double>(count);
    const double x = ad_asymptotic_cdf(a);
    return clip_probability(1 - (x + ad_finite_error(n, x)));
}

double chi_square_p_value(double x, int32_t df) {
    if (df < 1 || !(x >= 0)) return NaN;
    return gamma_q(df / 2.0, x / 2);
}
