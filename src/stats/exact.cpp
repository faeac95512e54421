// The exact functions of the eighteen distributions, in the parameters the
// Fit menu estimates: log-gamma and the regularised incomplete gamma and
// beta functions (special.h) where the program's densities (fval.cpp) take
// the gamma table, so that they give the figures SciPy or R give for the
// same parameters.  They live here, apart from fval.cpp, because they serve
// the figures of fit and the exact likelihood, never the curve, and share
// none of the program's arithmetic.
//
//   *_valid          whether the parameters define a distribution
//   *_log_density    ln of the density or probability; -infinity where it is 0
//   *_cdf            the distribution function
//   *_survival       1 - F of the continuous types, without the subtraction
//   *_upper_tail     P(X >= k) of the discrete types

#include "stats/exact.h"

#include <cmath>
#include <limits>

#include "stats/special.h"

namespace {

// e·ln(x) of a density's power x^e, which is 1 wherever e is 0: also at
// x = 0, where the product would be 0·(-infinity).
double power_log(double e, double x) {
    return e == 0 ? 0.0 : e * std::log(x);
}
// e·ln(1 + y), likewise 0 for e = 0 at y = -1.
double power_log1p(double e, double y) {
    return e == 0 ? 0.0 : e * std::log1p(y);
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double PI = 3.141592653589793;
constexpr double LN_SQRT_2PI = 0.91893853320467274178;

double standard_normal_cdf(double z) {
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// The Weibull's rate a = scale^-b is a normal double; where it is not (a
// very large shape), the density and the distribution function are taken
// from the scale in p3.
bool weibull_rate_in_range(const dist_params* p) {
    return std::isnormal(p->p1) && p->p1 > 0;
}

// log C(n, k) p^k (1 - p)^(n - k).
double binomial_log(double n, double p, double k) {
    if (k < 0 || k > n) return -INF;
    return log_gamma(n + 1) - log_gamma(k + 1) - log_gamma(n - k + 1) + k * std::log(p) +
           (n - k) * std::log1p(-p);
}

}  // namespace

double histogram_integer(double x) {
    return std::trunc(x + 0.5);
}

// ---- validity -----------------------------------------------------------------

bool rectangular_valid(const dist_params* p) {
    return std::isfinite(p->p1) && std::isfinite(p->p2) && p->p1 < p->p2;
}

bool triangular_valid(const dist_params* p) {
    return std::isfinite(p->p1) && std::isfinite(p->p2) && p->p1 < p->p2 && p->p3 >= p->p1 &&
           p->p3 <= p->p2;
}

bool location_scale_valid(const dist_params* p) {
    return std::isfinite(p->p1) && p->p2 > 0 && std::isfinite(p->p2);
}

bool two_positive_valid(const dist_params* p) {
    return p->p1 > 0 && p->p2 > 0 && std::isfinite(p->p1) && std::isfinite(p->p2);
}

bool one_positive_valid(const dist_params* p) {
    return p->p1 > 0 && std::isfinite(p->p1);
}

bool weibull_valid(const dist_params* p) {
    return p->p2 > 0 && std::isfinite(p->p2) &&
           ((std::isnormal(p->p1) && p->p1 > 0) || (p->p3 > 0 && std::isfinite(p->p3)));
}

bool binomial_valid(const dist_params* p) {
    return p->p1 > 0 && p->p1 < 1 && p->p2 > 0 && std::isfinite(p->p2);
}

bool geometric_valid(const dist_params* p) {
    return p->p1 > 0 && p->p1 < 1;
}

// ---- log-densities --------------------------------------------------------------

double rectangular_log_density(const dist_params* p, double x) {
    return x < p->p1 || x > p->p2 ? -INF : -std::log(p->p2 - p->p1);
}

double triangular_log_density(const dist_params* p, double x) {
    const double a = p->p1;
    const double b = p->p2;
    const double m = p->p3;
    if (x < a || x > b) return -INF;
    if (x < m) return std::log(2 * (x - a) / ((m - a) * (b - a)));
    if (m == b) return std::log(2 / (b - a));
    return std::log(2 * (b - x) / ((b - m) * (b - a)));
}

double normal_log_density(const dist_params* p, double x) {
    const double z = (x - p->p1) / p->p2;
    return -0.5 * z * z - std::log(p->p2) - LN_SQRT_2PI;
}

double gamma_log_density(const dist_params* p, double x) {
    if (x < 0) return -INF;
    return p->p2 * std::log(p->p1) + power_log(p->p2 - 1, x) - p->p1 * x - log_gamma(p->p2);
}

double pareto_log_density(const dist_params* p, double x) {
    if (x < p->p2) return -INF;
    return std::log(p->p1) + p->p1 * std::log(p->p2) - (p->p1 + 1) * std::log(x);
}

double f_log_density(const dist_params* p, double x) {
    if (x < 0) return -INF;
    const double m = p->p1;
    const double n = p->p2;
    return log_gamma((m + n) / 2) - log_gamma(m / 2) - log_gamma(n / 2) + m / 2 * std::log(m / n) +
           power_log(m / 2 - 1, x) - (m + n) / 2 * std::log1p(m * x / n);
}

double beta_log_density(const dist_params* p, double x) {
    const double a = p->p1;
    const double b = p->p2;
    if (x < 0 || x > 1) return -INF;
    return log_gamma(a + b) - log_gamma(a) - log_gamma(b) + power_log(a - 1, x) +
           power_log1p(b - 1, -x);
}

double lognormal_log_density(const dist_params* p, double x) {
    if (x <= 0) return -INF;
    const double z = (std::log(x) - p->p1) / p->p2;
    return -0.5 * z * z - std::log(x * p->p2) - LN_SQRT_2PI;
}

double exponential_log_density(const dist_params* p, double x) {
    return x < 0 ? -INF : std::log(p->p1) - p->p1 * x;
}

double double_exponential_log_density(const dist_params* p, double x) {
    return -std::log(2 * p->p2) - std::fabs(x - p->p1) / p->p2;
}

double gumbel_log_density(const dist_params* p, double x) {
    const double z = (x - p->p1) / p->p2;
    return -std::log(p->p2) - z - std::exp(-z);
}

double chi_square_log_density(const dist_params* p, double x) {
    const double k = p->p1;
    if (x < 0) return -INF;
    return power_log(k / 2 - 1, x) - x / 2 - k / 2 * std::log(2.0) - log_gamma(k / 2);
}

double logistic_log_density(const dist_params* p, double x) {
    const double z = std::fabs(x - p->p1) / p->p2;
    return -z - std::log(p->p2) - 2 * std::log1p(std::exp(-z));
}

double t_log_density(const dist_params* p, double x) {
    const double k = p->p1;
    return log_gamma((k + 1) / 2) - log_gamma(k / 2) - 0.5 * std::log(k * PI) -
           (k + 1) / 2 * std::log1p(x * x / k);
}

double weibull_log_density(const dist_params* p, double x) {
    const double a = p->p1;
    const double b = p->p2;
    if (x < 0) return -INF;
    if (!weibull_rate_in_range(p)) {
        // The rate lies beyond a double; the scale a^(-1/b) does not.
        return std::log(b) - b * std::log(p->p3) + power_log(b - 1, x) - std::pow(x / p->p3, b);
    }
    return std::log(a * b) + power_log(b - 1, x) - a * std::pow(x, b);
}

double binomial_log_density(const dist_params* p, double x) {
    return binomial_log(p->p2, p->p1, histogram_integer(x));
}

double poisson_log_density(const dist_params* p, double x) {
    const double k = histogram_integer(x);
    if (k < 0) return -INF;
    return k * std::log(p->p1) - p->p1 - log_gamma(k + 1);
}

double geometric_log_density(const dist_params* p, double x) {
    const double k = histogram_integer(x);
    if (k < 0) return -INF;
    return std::log(p->p1) + k * std::log1p(-p->p1);
}

// ---- distribution functions -------------------------------------------------------

double rectangular_cdf(const dist_params* p, double x) {
    const double a = p->p1;
    const double b = p->p2;
    return x <= a ? 0 : x >= b ? 1 : (x - a) / (b - a);
}

double triangular_cdf(const dist_params* p, double x) {
    const double a = p->p1;
    const double b = p->p2;
    const double m = p->p3;
    if (x <= a) return 0;
    if (x >= b) return 1;
    if (x <= m) return (x - a) * (x - a) / ((b - a) * (m - a));
    return 1 - (b - x) * (b - x) / ((b - a) * (b - m));
}

double normal_cdf(const dist_params* p, double x) {
    return standard_normal_cdf((x - p->p1) / p->p2);
}

double gamma_cdf(const dist_params* p, double x) {
    return x <= 0 ? 0 : gamma_p(p->p2, p->p1 * x);
}

double pareto_cdf(const dist_params* p, double x) {
    return x <= p->p2 ? 0 : -std::expm1(p->p1 * std::log(p->p2 / x));
}

double f_cdf(const dist_params* p, double x) {
    const double m = p->p1;
    const double n = p->p2;
    return x <= 0 ? 0 : beta_i(m * x / (m * x + n), m / 2, n / 2);
}

double beta_cdf(const dist_params* p, double x) {
    return x <= 0 ? 0 : x >= 1 ? 1 : beta_i(x, p->p1, p->p2);
}

double lognormal_cdf(const dist_params* p, double x) {
    return x <= 0 ? 0 : standard_normal_cdf((std::log(x) - p->p1) / p->p2);
}

double exponential_cdf(const dist_params* p, double x) {
    return x <= 0 ? 0 : -std::expm1(-p->p1 * x);
}

double double_exponential_cdf(const dist_params* p, double x) {
    const double z = (x - p->p1) / p->p2;
    return z < 0 ? 0.5 * std::exp(z) : 1 - 0.5 * std::exp(-z);
}

double gumbel_cdf(const dist_params* p, double x) {
    return std::exp(-std::exp(-(x - p->p1) / p->p2));
}

double chi_square_cdf(const dist_params* p, double x) {
    return x <= 0 ? 0 : gamma_p(p->p1 / 2, x / 2);
}

double logistic_cdf(const dist_params* p, double x) {
    return 1 / (1 + std::exp(-(x - p->p1) / p->p2));
}

double t_cdf(const dist_params* p, double x) {
    const double k = p->p1;
    // Near the centre the tail is close to a half, and 1 - I_z with z near 1
    // keeps only the digits of the difference: the half about the centre
    // comes from the complementary function there.
    const double t2 = x * x;
    if (t2 < k) {
        const double half = 0.5 * beta_i(t2 / (k + t2), 0.5, k / 2);
        return x > 0 ? 0.5 + half : 0.5 - half;
    }
    const double tail = 0.5 * beta_i(k / (k + t2), k / 2, 0.5);
    return x > 0 ? 1 - tail : tail;
}

double weibull_cdf(const dist_params* p, double x) {
    if (x <= 0) return 0;
    if (!weibull_rate_in_range(p)) return -std::expm1(-std::pow(x / p->p3, p->p2));
    return -std::expm1(-p->p1 * std::pow(x, p->p2));
}

double binomial_cdf(const dist_params* p, double x) {
    const double k = histogram_integer(x);
    if (k < 0) return 0;
    if (k >= p->p2) return 1;
    return beta_i(1 - p->p1, p->p2 - k, k + 1);
}

double poisson_cdf(const dist_params* p, double x) {
    const double k = histogram_integer(x);
    if (k < 0) return 0;
    double lower = 0;
    double upper = 0;
    incomplete_gamma(k + 1, p->p1, &lower, &upper);
    return upper;
}

double geometric_cdf(const dist_params* p, double x) {
    const double k = histogram_integer(x);
    if (k < 0) return 0;
    return -std::expm1((k + 1) * std::log1p(-p->p1));
}

// ---- survival functions ---------------------------------------------------------
//
// Each is its type's distribution function turned about: the complementary
// special function (Q for P, I_(1-x)(b, a) for I_x(a, b), erfc of the other
// sign), the other exponential, or the mirror image of a symmetric type.

double rectangular_survival(const dist_params* p, double x) {
    const double a = p->p1;
    const double b = p->p2;
    return x <= a ? 1 : x >= b ? 0 : (b - x) / (b - a);
}

double triangular_survival(const dist_params* p, double x) {
    const double a = p->p1;
    const double b = p->p2;
    const double m = p->p3;
    if (x <= a) return 1;
    if (x >= b) return 0;
    // Below the mode, (b - a)(m - a) - (x - a)^2 taken apart into two
    // products that are never negative, so that a mode near b loses no
    // digits to the subtraction.
    if (x <= m) return ((m - a) * (b - m) + (m - x) * (m + x - 2 * a)) / ((b - a) * (m - a));
    return (b - x) * (b - x) / ((b - a) * (b - m));
}

double normal_survival(const dist_params* p, double x) {
    return standard_normal_cdf(-(x - p->p1) / p->p2);
}

double gamma_survival(const dist_params* p, double x) {
    return x <= 0 ? 1 : gamma_q(p->p2, p->p1 * x);
}

double pareto_survival(const dist_params* p, double x) {
    return x <= p->p2 ? 1 : std::exp(p->p1 * std::log(p->p2 / x));
}

double f_survival(const dist_params* p, double x) {
    const double m = p->p1;
    const double n = p->p2;
    return x <= 0 ? 1 : beta_i(n / (m * x + n), n / 2, m / 2);
}

double beta_survival(const dist_params* p, double x) {
    return x <= 0 ? 1 : x >= 1 ? 0 : beta_i(1 - x, p->p2, p->p1);
}

double lognormal_survival(const dist_params* p, double x) {
    return x <= 0 ? 1 : standard_normal_cdf(-(std::log(x) - p->p1) / p->p2);
}

double exponential_survival(const dist_params* p, double x) {
    return x <= 0 ? 1 : std::exp(-p->p1 * x);
}

double double_exponential_survival(const dist_params* p, double x) {
    const double z = (x - p->p1) / p->p2;
    return z < 0 ? 1 - 0.5 * std::exp(z) : 0.5 * std::exp(-z);
}

double gumbel_survival(const dist_params* p, double x) {
    return -std::expm1(-std::exp(-(x - p->p1) / p->p2));
}

double chi_square_survival(const dist_params* p, double x) {
    return x <= 0 ? 1 : gamma_q(p->p1 / 2, x / 2);
}

double logistic_survival(const dist_params* p, double x) {
    return 1 / (1 + std::exp((x - p->p1) / p->p2));
}

double t_survival(const dist_params* p, double x) {
    return t_cdf(p, -x);
}

double weibull_survival(const dist_params* p, double x) {
    if (x <= 0) return 1;
    if (!weibull_rate_in_range(p)) return std::exp(-std::pow(x / p->p3, p->p2));
    return std::exp(-p->p1 * std::pow(x, p->p2));
}

// ---- upper tails --------------------------------------------------------------------

double binomial_upper_tail(const dist_params* p, double k) {
    double sum = 0;
    for (double j = k; j <= p->p2; ++j) sum += std::exp(binomial_log_density(p, j));
    return sum;
}

double poisson_upper_tail(const dist_params* p, double k) {
    return gamma_p(k, p->p1);
}

double geometric_upper_tail(const dist_params* p, double k) {
    return std::exp(k * std::log1p(-p->p1));
}
