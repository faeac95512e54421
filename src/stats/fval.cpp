// The density or probability functions of the eighteen distributions as
// the program computes them (each row of the catalogue points at its own),
// fval over them, and the factorial, falling product, binomial coefficient
// and gamma function that serve them.  The exact functions of the figures of
// fit are apart, in exact.cpp.
//
// fval is evaluated for every bin of each magnitude and error computation
// and for every pixel column of a plotted curve, so the helpers are plain
// product loops and the gamma function is a reduction to [1, 2) followed by
// one lookup in gamma_table, without interpolation.
//
// Each density is first taken as the product its formula writes.  Where a
// factor of that product leaves the range of a double (a power of a large
// shape, a factorial past 170!, a rate a that only its logarithm can hold),
// the same density is taken from the sum of the factors' logarithms, with
// the logarithm of the same gamma function (std::lgamma where the table's
// product overflows).  A sum whose terms are so large that its rounding
// would show in the density's sixth digit gives no value: the point is then
// beyond the range of the arithmetic, which the magnitude reports.

#include "stats/fval.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double PI = 3.141592653589793;
// |Γ(x)| stays below 1e-300 for every x under -180.
constexpr double GAMMA_NEGLIGIBLE_BELOW = -180.0;

dist_value outside() {
    return {0.0, FV_OUTSIDE};
}
dist_value defined_as(double v) {
    return {v, FV_VALID};
}
dist_value beyond_range() {
    return {0.0, FV_RANGE};
}
// No number came out: a pole, or parameters without a value here.  fval
// leaves such a point out; where a parameter is infinite (an estimate that
// divided by 0) the arithmetic has left the range.
dist_value no_value() {
    return {0.0, DENSITY_NO_VALUE};
}

// A sum of logarithms whose terms reach this size has a rounding error of
// about 2e-7 in the density it gives.
constexpr double LOG_TERMS_LIMIT = 1e9;

// Whether the factors of a density's product are all normal doubles, so
// that the product as written is right to its rounding.
bool all_normal(std::initializer_list<double> factors) {
    for (double f : factors) {
        if (!std::isnormal(f)) return false;
    }
    return true;
}

// The density from its logarithm, the sum of terms whose magnitudes add up
// to `size`.  A logarithm that is no number or +infinity (a pole, or
// parameters without a value here) gives no value, as the product did.
dist_value from_log(double log_value, double size) {
    if (std::isnan(log_value) || log_value == std::numeric_limits<double>::infinity()) {
        return no_value();
    }
    double v = std::exp(log_value);
    if (v != 0.0 && size > LOG_TERMS_LIMIT) return beyond_range();
    return defined_as(v);
}

// The logarithm of the gamma function the densities use: the table's value
// while its product is a normal positive double, std::lgamma beyond.
double log_gamfunc(double x) {
    double g = gamfunc(x);
    if (std::isnormal(g) && g > 0) return std::log(g);
    if (std::isinf(g)) return std::lgamma(x);
    return std::numeric_limits<double>::quiet_NaN();
}

// The magnitudes of a sum's terms, added up.
double terms_size(std::initializer_list<double> terms) {
    double size = 0.0;
    for (double t : terms) size += std::fabs(t);
    return size;
}

dist_value sum_of_logs(std::initializer_list<double> terms) {
    double sum = 0.0;
    for (double t : terms) sum += t;
    return from_log(sum, terms_size(terms));
}

// The logarithms of the factorial and the binomial coefficient: of the
// product loops' values while they are normal doubles, through std::lgamma
// once they overflow.
double log_fact(int16_t k) {
    double f = fact(k);
    if (std::isnormal(f)) return std::log(f);
    return std::lgamma(static_cast<double>(k) + 1.0);
}

double log_bincoef(int32_t n, int32_t k) {
    double c = bincoef(n, k);
    if (std::isnormal(c)) return std::log(c);
    const double nd = n;
    const double kd = k;
    return std::lgamma(nd + 1.0) - std::lgamma(kd + 1.0) - std::lgamma(nd - kd + 1.0);
}

}  // namespace

dist_value rectangular_density(double x, const dist_params* p) {
    const double a = p->p1;
    const double b = p->p2;
    if (x < a || x > b) return defined_as(0.0);
    return defined_as(1.0 / (b - a));
}

dist_value triangular_density(double x, const dist_params* p) {
    const double a = p->p1;
    const double b = p->p2;
    const double m = p->p3;
    if (x < a || x > b) return defined_as(0.0);
    if (x < m) return defined_as(2.0 * (x - a) / ((m - a) * (b - a)));
    // With the mode at the upper end both factors of the falling side are 0
    // at the mode itself; the density there is the peak, 2 / (b - a).
    if (m == b) return defined_as(2.0 / (b - a));
    return defined_as(2.0 * (b - x) / ((b - m) * (b - a)));
}

dist_value normal_density(double x, const dist_params* p) {
    const double u = p->p1;
    const double s = p->p2;
    double d = x - u;
    return defined_as(std::exp(-d * d / (2.0 * s * s)) / (s * std::sqrt(TWO_PI)));
}

dist_value gamma_density(double x, const dist_params* p) {
    const double c = p->p1;
    const double r = p->p2;
    if (x < 0) return outside();
    const double cr = std::pow(c, r);
    const double xr = std::pow(x, r - 1.0);
    const double e = std::exp(-c * x);
    const double g = gamfunc(r);
    const double v = cr * xr * e / g;
    if (all_normal({cr, xr, e, g}) && std::isfinite(v)) return defined_as(v);
    return sum_of_logs({r * std::log(c), (r - 1.0) * std::log(x), -c * x, -log_gamfunc(r)});
}

dist_value pareto_density(double x, const dist_params* p) {
    const double a = p->p1;
    const double b = p->p2;
    if (x <= b) return outside();
    const double ba = std::pow(b, a);
    const double xa = std::pow(x, a + 1.0);
    const double v = a * ba / xa;
    if (all_normal({a, ba, xa}) && std::isfinite(v)) return defined_as(v);
    // a·b^a / x^(a+1) = a/x · (b/x)^a, whose logarithm has no large terms
    // that cancel even for a shape in the millions.
    return sum_of_logs({std::log(a), -std::log(x), a * log_ratio(b, x)});
}

dist_value f_density(double x, const dist_params* p) {
    const double m = p->p1;
    const double n = p->p2;
    if (x < 0) return outside();
    double ratio = m / n;
    const double g_sum = gamfunc((m + n) / 2.0);
    const double g_m = gamfunc(m / 2.0);
    const double g_n = gamfunc(n / 2.0);
    const double pr = std::pow(ratio, m / 2.0);
    const double px = std::pow(x, (m - 2.0) / 2.0);
    const double pd = std::pow(1.0 + ratio * x, (m + n) / 2.0);
    double v = g_sum / (g_m * g_n) * pr * px / pd;
    if (all_normal({g_sum, g_m, g_n, g_m * g_n, pr, px, pd}) && std::isfinite(v)) {
        return defined_as(v);
    }
    return sum_of_logs({log_gamfunc((m + n) / 2.0), -log_gamfunc(m / 2.0), -log_gamfunc(n / 2.0),
                        m / 2.0 * std::log(ratio), (m - 2.0) / 2.0 * std::log(x),
                        -(m + n) / 2.0 * std::log1p(ratio * x)});
}

dist_value beta_density(double x, const dist_params* p) {
    const double a = p->p1;
    const double b = p->p2;
    if (x < 0 || x > 1) return outside();
    const double g_sum = gamfunc(a + b);
    const double g_a = gamfunc(a);
    const double g_b = gamfunc(b);
    const double px = std::pow(x, a - 1.0);
    const double qx = std::pow(1.0 - x, b - 1.0);
    const double v = g_sum / (g_a * g_b) * px * qx;
    if (all_normal({g_sum, g_a, g_b, g_a * g_b, px, qx}) && std::isfinite(v)) return defined_as(v);
    return sum_of_logs({log_gamfunc(a + b), -log_gamfunc(a), -log_gamfunc(b),
                        (a - 1.0) * std::log(x), (b - 1.0) * std::log1p(-x)});
}

dist_value lognormal_density(double x, const dist_params* p) {
    const double m = p->p1;
    const double r = p->p2;
    if (x <= 0) return outside();
    double d = std::log(x) - m;
    return defined_as(std::exp(-d * d / (2.0 * r * r)) / (x * r * std::sqrt(TWO_PI)));
}

dist_value exponential_density(double x, const dist_params* p) {
    const double c = p->p1;
    if (x < 0) return outside();
    return defined_as(c * std::exp(-c * x));
}

dist_value double_exponential_density(double x, const dist_params* p) {
    const double a = p->p1;
    const double b = p->p2;
    return defined_as(std::exp(-std::fabs(x - a) / b) / (2.0 * b));
}

// The Gumbel and Logistic curves are their densities, so that the fitted
// curve has the shape of the histogram it is scaled to.  Both are written so
// that no intermediate overflows far from the location: exp(-z) grows without
// bound for large negative z, but in the Gumbel it only drives the outer
// exponential to 0, and the Logistic uses its symmetry in z.
dist_value gumbel_density(double x, const dist_params* p) {
    const double a = p->p1;
    const double b = p->p2;
    double z = (x - a) / b;
    return defined_as(std::exp(-z - std::exp(-z)) / b);
}

dist_value logistic_density(double x, const dist_params* p) {
    const double a = p->p1;
    const double b = p->p2;
    double e = std::exp(-std::fabs((x - a) / b));
    return defined_as(e / (b * (1.0 + e) * (1.0 + e)));
}

dist_value chi_square_density(double x, const dist_params* p) {
    const double k = p->p1;
    if (x < 0) return outside();
    const double px = std::pow(x, k / 2.0 - 1.0);
    const double e = std::exp(-x / 2.0);
    const double ph = std::pow(0.5, k / 2.0);
    const double g = gamfunc(k / 2.0);
    const double v = px * e * ph / g;
    if (all_normal({px, e, ph, g}) && std::isfinite(v)) return defined_as(v);
    return sum_of_logs(
        {(k / 2.0 - 1.0) * std::log(x), -x / 2.0, k / 2.0 * std::log(0.5), -log_gamfunc(k / 2.0)});
}

dist_value t_density(double x, const dist_params* p) {
    const double k = p->p1;
    const double g_up = gamfunc((k + 1.0) / 2.0);
    const double g_k = gamfunc(k / 2.0);
    const double root = std::sqrt(k * PI);
    const double pw = std::pow(1.0 + x * x / k, (k + 1.0) / 2.0);
    const double v = g_up / g_k / root / pw;
    if (all_normal({g_up, g_k, root, pw}) && std::isfinite(v)) return defined_as(v);
    return sum_of_logs({log_gamfunc((k + 1.0) / 2.0), -log_gamfunc(k / 2.0),
                        -0.5 * std::log(k * PI), -(k + 1.0) / 2.0 * std::log1p(x * x / k)});
}

// The rate a of a fitted Weibull may lie beyond the range of a double (a
// shape in the thousands makes a = scale^-b); the estimator then leaves it
// at 0 or infinity and keeps the scale in the type's p3 row, from which the
// density is b/x · (x/scale)^b · exp(-(x/scale)^b).
dist_value weibull_density(double x, const dist_params* p) {
    const double a = p->p1;
    const double b = p->p2;
    const double scale = p->p3;
    if (x <= 0) return outside();
    const double pb1 = std::pow(x, b - 1.0);
    const double pb = std::pow(x, b);
    const double e = std::exp(-a * pb);
    const double v = a * b * pb1 * e;
    if (all_normal({a, b, pb1, pb, e}) && std::isfinite(v)) return defined_as(v);
    // z = ln(a·x^b), from a while a is a normal double, from the scale
    // where only the scale holds it.  Rounding the scale to a double moves
    // z by about b·1e-16, which counts with the terms.
    const double lx = std::log(x);
    double z = 0.0;
    double rounding = 0.0;
    if (std::isnormal(a) && a > 0) {
        z = std::log(a) + b * lx;
        rounding = std::fabs(std::log(a)) + std::fabs(b * lx);
    } else if (beyond_double(a, weibull_log_rate(a, b, scale))) {
        z = b * log_ratio(x, scale);
        rounding = std::fabs(z) + std::fabs(b);
    } else {
        return defined_as(v);
    }
    const double u = std::exp(z);
    return from_log(std::log(b) - lx + z - u, terms_size({std::log(b), lx, u}) + rounding);
}

// The discrete types take the coefficient and the factorial at the
// truncated x but the powers at x itself.  An n or x too large for the
// integer they are truncated into has no value the arithmetic can give.
dist_value binomial_density(double x, const dist_params* params) {
    const double p = params->p1;
    const double n = params->p2;
    if (x < 0) return outside();
    int32_t trials = 0;
    int32_t k = 0;
    if (!std::isfinite(n) || !std::isfinite(x)) return outside();
    if (!trunc_i32(n, &trials) || !trunc_i32(x, &k)) return beyond_range();
    const double c = bincoef(trials, k);
    const double pp = std::pow(p, x);
    const double pq = std::pow(1.0 - p, n - x);
    const double v = c * pp * pq;
    if (c == 0.0 || (all_normal({c, pp, pq}) && std::isfinite(v))) return defined_as(v);
    return sum_of_logs({log_bincoef(trials, k), x * std::log(p), (n - x) * std::log1p(-p)});
}

dist_value poisson_density(double x, const dist_params* p) {
    const double c = p->p1;
    if (x < 0) return outside();
    int16_t k = 0;
    if (!std::isfinite(x)) return outside();
    if (!trunc_i16(x, &k)) return beyond_range();
    const double pc = std::pow(c, x);
    const double e = std::exp(-c);
    const double f = fact(k);
    const double v = pc * e / f;
    if (all_normal({pc, e, f}) && std::isfinite(v)) return defined_as(v);
    return sum_of_logs({x * std::log(c), -c, -log_fact(k)});
}

dist_value geometric_density(double x, const dist_params* params) {
    const double p = params->p1;
    if (x < 0) return outside();
    return defined_as(p * std::pow(1.0 - p, x));
}

namespace {

// Whether a parameter the type's estimator fits is infinite while none is
// NaN.
bool infinite_parameter(const dist_row* row, const dist_params* p) {
    const double used[3] = {p->p1, row->parameter_count >= 2 ? p->p2 : 0.0,
                            row->parameter_count == 3 ? p->p3 : 0.0};
    bool infinite = false;
    for (double v : used) {
        if (std::isnan(v)) return false;
        if (std::isinf(v)) infinite = true;
    }
    return infinite;
}

}  // namespace

double log_ratio(double x, double y) {
    const double q = x / y;
    if (q > 0.5 && q < 2.0) return std::log1p((x - y) / y);
    return std::log(x) - std::log(y);
}

double weibull_log_rate(double a, double b, double scale) {
    if (std::isnormal(a) && a > 0) return std::log(a);
    return -b * std::log(scale);
}

int16_t fval(int16_t type, double x, fit_table_rec* table, int16_t flag, double* result) {
    return fval_status(type, x, table, flag, result) == FV_VALID ? 255 : 0;
}

int16_t fval_status(int16_t type, double x, fit_table_rec* table, int16_t flag, double* result) {
    const dist_row* row = dist_row_of(type);
    if (row == nullptr) {
        error_boxf("bad distribution type = %d in fval()", type);
        return FV_OUTSIDE;
    }
    const dist_params p = dist_params_of(type, table);
    dist_value pv = row->density(x, &p);
    *result = 0.0;
    if (pv.status == FV_VALID && !std::isfinite(pv.value)) pv.status = DENSITY_NO_VALUE;
    if (pv.status == DENSITY_NO_VALUE) return infinite_parameter(row, &p) ? FV_RANGE : FV_OUTSIDE;
    if (pv.status != FV_VALID) return pv.status;
    double v = pv.value;
    if (flag == 0) v *= table->mag[type];
    // A value that is not a number or not finite (parameters the estimators
    // could not make sense of, a pole such as a Gamma density with a shape
    // below 1 at 0) is left out like a point outside the domain, so that the
    // magnitude, the error and the curve all pass over it.
    if (!std::isfinite(v)) return FV_OUTSIDE;
    *result = v;
    return FV_VALID;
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
    if (x < 1) {
        // Below 1 the recurrence Γ(x) = Γ(x + 1) / x carries the table's
        // values down.  The integers 0, -1, -2, ... are its poles, where
        // it is taken as infinite so that 1/Γ, which the densities divide
        // by, is 0; far below 0 the function is smaller than any double.
        if (x == std::floor(x)) return std::numeric_limits<double>::infinity();
        if (x < GAMMA_NEGLIGIBLE_BELOW) return 0.0;
        double divisor = 1.0;
        double a = x;
        while (a < 1) {
            divisor *= a;
            a += 1.0;
        }
        return gamfunc(a) / divisor;
    }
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
