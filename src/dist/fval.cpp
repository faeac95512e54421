// The density or probability functions of the eighteen distributions, and
// the factorial, falling product, binomial coefficient and gamma function
// that serve them.
//
// fval is evaluated for every bin of each magnitude and error computation
// and for every pixel column of a plotted curve, so the helpers are plain
// product loops and the gamma function is a reduction to [1, 2) followed by
// one lookup in gamma_table, without interpolation.

#include "dist/fval.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double PI = 3.141592653589793;

// The value of a distribution at x.  `defined` is cleared where x lies
// outside the domain of a type whose domain test reports failure.
struct point_value {
    double value;
    bool defined;
};

point_value outside() {
    return {0.0, false};
}
point_value defined_as(double v) {
    return {v, true};
}

point_value rectangular(double x, double a, double b) {
    if (x < a || x > b) return defined_as(0.0);
    return defined_as(1.0 / (b - a));
}

point_value triangular(double x, double a, double b, double m) {
    if (x < a || x > b) return defined_as(0.0);
    if (x < m) return defined_as(2.0 * (x - a) / ((m - a) * (b - a)));
    // With the mode at the upper end both factors of the falling side are 0
    // at the mode itself; the density there is the peak, 2 / (b - a).
    if (m == b) return defined_as(2.0 / (b - a));
    return defined_as(2.0 * (b - x) / ((b - m) * (b - a)));
}

point_value normal(double x, double u, double s) {
    double d = x - u;
    return defined_as(std::exp(-d * d / (2.0 * s * s)) / (s * std::sqrt(TWO_PI)));
}

point_value gamma_density(double x, double c, double r) {
    if (x < 0) return outside();
    return defined_as(std::pow(c, r) * std::pow(x, r - 1.0) * std::exp(-c * x) / gamfunc(r));
}

point_value pareto(double x, double a, double b) {
    if (x <= b) return outside();
    return defined_as(a * std::pow(b, a) / std::pow(x, a + 1.0));
}

point_value f_density(double x, double m, double n) {
    if (x < 0) return outside();
    double ratio = m / n;
    double v = gamfunc((m + n) / 2.0) / (gamfunc(m / 2.0) * gamfunc(n / 2.0)) *
               std::pow(ratio, m / 2.0) * std::pow(x, (m - 2.0) / 2.0) /
               std::pow(1.0 + ratio * x, (m + n) / 2.0);
    return defined_as(v);
}

point_value beta_density(double x, double a, double b) {
    if (x < 0 || x > 1) return outside();
    return defined_as(gamfunc(a + b) / (gamfunc(a) * gamfunc(b)) * std::pow(x, a - 1.0) *
                      std::pow(1.0 - x, b - 1.0));
}

point_value lognormal(double x, double m, double r) {
    if (x <= 0) return outside();
    double d = std::log(x) - m;
    return defined_as(std::exp(-d * d / (2.0 * r * r)) / (x * r * std::sqrt(TWO_PI)));
}

point_value exponential(double x, double c) {
    if (x < 0) return outside();
    return defined_as(c * std::exp(-c * x));
}

point_value double_exponential(double x, double a, double b) {
    return defined_as(std::exp(-std::fabs(x - a) / b) / (2.0 * b));
}

// The Gumbel and Logistic curves are their densities, so that the fitted
// curve has the shape of the histogram it is scaled to.  Both are written so
// that no intermediate overflows far from the location: exp(-z) grows without
// bound for large negative z, but in the Gumbel it only drives the outer
// exponential to 0, and the Logistic uses its symmetry in z.
point_value gumbel(double x, double a, double b) {
    double z = (x - a) / b;
    return defined_as(std::exp(-z - std::exp(-z)) / b);
}

point_value logistic(double x, double a, double b) {
    double e = std::exp(-std::fabs((x - a) / b));
    return defined_as(e / (b * (1.0 + e) * (1.0 + e)));
}

point_value chi_square(double x, double k) {
    if (x < 0) return outside();
    return defined_as(std::pow(x, k / 2.0 - 1.0) * std::exp(-x / 2.0) * std::pow(0.5, k / 2.0) /
                      gamfunc(k / 2.0));
}

point_value t_density(double x, double k) {
    return defined_as(gamfunc((k + 1.0) / 2.0) / gamfunc(k / 2.0) / std::sqrt(k * PI) /
                      std::pow(1.0 + x * x / k, (k + 1.0) / 2.0));
}

point_value weibull(double x, double a, double b) {
    if (x <= 0) return outside();
    return defined_as(a * b * std::pow(x, b - 1.0) * std::exp(-a * std::pow(x, b)));
}

// The discrete types take the coefficient and the factorial at the
// truncated x but the powers at x itself.  An n or x too large for the
// integer they are truncated into lies outside the domain.
point_value binomial(double x, double p, double n) {
    if (x < 0) return outside();
    int32_t trials = 0;
    int32_t k = 0;
    if (!trunc_i32(n, &trials) || !trunc_i32(x, &k)) return outside();
    return defined_as(bincoef(trials, k) * std::pow(p, x) * std::pow(1.0 - p, n - x));
}

point_value poisson(double x, double c) {
    if (x < 0) return outside();
    int16_t k = 0;
    if (!trunc_i16(x, &k)) return outside();
    return defined_as(std::pow(c, x) * std::exp(-c) / fact(k));
}

point_value geometric(double x, double p) {
    if (x < 0) return outside();
    return defined_as(p * std::pow(1.0 - p, x));
}

point_value evaluate(int16_t type, double x, const fit_table_rec* t) {
    double p1 = t->p1[type];
    double p2 = t->p2[type];
    switch (type) {
        case DT_RECTANGULAR:
            return rectangular(x, p1, p2);
        case DT_TRIANGULAR:
            return triangular(x, p1, p2, t->p3[type]);
        case DT_NORMAL:
            return normal(x, p1, p2);
        case DT_GAMMA:
            return gamma_density(x, p1, p2);
        case DT_PARETO:
            return pareto(x, p1, p2);
        case DT_F:
            return f_density(x, p1, p2);
        case DT_BETA:
            return beta_density(x, p1, p2);
        case DT_LOGNORMAL:
            return lognormal(x, p1, p2);
        case DT_EXPONENTIAL:
            return exponential(x, p1);
        case DT_DOUBLE_EXPONENTIAL:
            return double_exponential(x, p1, p2);
        case DT_GUMBEL:
            return gumbel(x, p1, p2);
        case DT_CHI_SQUARE:
            return chi_square(x, p1);
        case DT_LOGISTIC:
            return logistic(x, p1, p2);
        case DT_T:
            return t_density(x, p1);
        case DT_WEIBULL:
            return weibull(x, p1, p2);
        case DT_BINOMIAL:
            return binomial(x, p1, p2);
        case DT_POISSON:
            return poisson(x, p1);
        case DT_GEOMETRIC:
            return geometric(x, p1);
        default:
            return outside();
    }
}

}  // namespace

int16_t fval(int16_t type, double x, fit_table_rec* table, int16_t flag, double* result) {
    if (type < DT_RECTANGULAR || type > DT_GEOMETRIC) {
        error_boxf("bad distribution type = %d in fval()", type);
        return 0;
    }
    point_value pv = evaluate(type, x, table);
    *result = 0.0;
    if (!pv.defined) return 0;
    double v = pv.value;
    if (flag == 0) v *= table->mag[type];
    // A value that is not a number or not finite (parameters the estimators
    // could not make sense of, a pole such as a Gamma density with a shape
    // below 1 at 0) is left out like a point outside the domain, so that the
    // magnitude, the error and the curve all pass over it.
    if (!std::isfinite(v)) return 0;
    *result = v;
    return 255;
}

double fact(int16_t n) {
    double product = 1.0;
    for (int d = n; d > 1; --d) {
        product *= d;
        // Past 170! the double range has ended; the product stays infinite.
        if (std::isinf(product)) break;
    }
    return product;
}

double factratio(int32_t a, int32_t b) {
    double product = 1.0;
    for (int64_t d = a; d > b; --d) {
        product *= static_cast<double>(d);
        // Once the product has overflowed, or met the factor 0, it cannot
        // come back; stopping there keeps wide ranges from running through
        // billions of factors.
        if (std::isinf(product) || product == 0.0) break;
    }
    return product;
}

double bincoef(int32_t n, int32_t k) {
    if (k < 0) return 0.0;
    if (k == 0) return 1.0;
    if (k > n) return 0.0;
    int64_t rest = int64_t{n} - k;
    int64_t smaller = rest >= k ? k : rest;
    // The smaller of k and n - k goes to the factorial, which takes a 16-bit
    // argument.  A coefficient whose smaller side does not fit there is far
    // beyond the double range.
    if (smaller > INT16_MAX) return std::numeric_limits<double>::infinity();
    if (rest >= k) return factratio(n, static_cast<int32_t>(rest)) / fact(static_cast<int16_t>(k));
    return factratio(n, k) / fact(static_cast<int16_t>(rest));
}

double gamfunc(double x) {
    if (x < 1) return -1.0;
    double a = x;
    double product = 1.0;
    while (a >= 2) {
        a -= 1.0;
        product *= a;
        // A huge or infinite x would otherwise never come down to [1, 2):
        // its gamma function is infinite.
        if (std::isinf(product)) return product;
    }
    int16_t index = 0;
    if (!trunc_i16((a - 1.0) * 100.0 + 0.5000001, &index) || index < 0 || index > 100) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return product * gamma_table[index];
}
