// The figures of fit beyond the results panel.
//
//   log_density, distribution_function   the eighteen distributions, exact
//   compute_figures                      log-likelihood, AIC, BIC, KS, chi-square
//   gamma_p, beta_i                      regularised incomplete gamma and beta
//
// The incomplete functions are the classic pairs of a power series and a
// continued fraction (the latter by the modified Lentz method), each used
// on the side of its argument where it converges fast.

#include "host/fit/figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "machine/cpu.h"

namespace vfit {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;
constexpr double kLnSqrt2Pi = 0.91893853320467274178;
constexpr double kEpsilon = 1e-16;
constexpr double kTiny = 1e-300;
constexpr int kMaxTerms = 1000000;

// The codes FitParameters::type carries, counting up from 1 to 18. The order is part of the
// interface: moving an entry makes every switch below apply another distribution's formula to the
// same parameters.
enum : int {
    RECTANGULAR = 1,
    TRIANGULAR,
    NORMAL,
    GAMMA,
    PARETO,
    F_DIST,
    BETA,
    LOGNORMAL,
    EXPONENTIAL,
    DOUBLE_EXPONENTIAL,
    GUMBEL,
    CHI_SQUARE,
    LOGISTIC,
    T_DIST,
    WEIBULL,
    BINOMIAL,
    POISSON,
    GEOMETRIC,
};

// log Γ(x), safe to call from the workers side by side (std::lgamma may
// set the shared signgam).
double log_gamma(double x) {
    // The sign is dropped because the callers here pass positive arguments, where Γ is positive.
    int sign = 0;
    return ::lgamma_r(x, &sign);
}

// The integer the discrete histogram puts a value at.
double histogram_integer(double x) {
    // Truncation goes toward zero, so 2.5 gives 3, while -1.4 gives trunc(-0.9), which is zero.
    // The tests for k < 0 below therefore reject only values of -1.5 and less.
    return std::trunc(x + 0.5);
}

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
    return a * (std::log1p(t) - t) + 0.5 * std::log(a) - kLnSqrt2Pi - stirling;
}

// P(a, x) and Q(a, x) = 1 - P(a, x), the one that is small computed
// directly.
void incomplete_gamma(double a, double x, double* p, double* q) {
    if (!(a > 0) || !(x >= 0) || std::isnan(x)) {
        *p = *q = kNaN;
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
        for (int i = 0; i < kMaxTerms; ++i) {
            ap += 1;
            term *= x / ap;
            sum += term;
            if (std::fabs(term) < std::fabs(sum) * kEpsilon) break;
        }
        *p = std::min(1.0, sum * front);
        *q = 1.0 - *p;
        return;
    }
    double b = x + 1 - a;
    double c = 1 / kTiny;
    double d = 1 / b;
    double h = d;
    for (int i = 1; i < kMaxTerms; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < kEpsilon) break;
    }
    *q = std::min(1.0, front * h);
    *p = 1.0 - *q;
}

// The continued fraction of the incomplete beta function.
double beta_fraction(double a, double b, double x) {
    const double qab = a + b;
    const double qap = a + 1;
    const double qam = a - 1;
    double c = 1;
    double d = 1 - qab * x / qap;
    if (std::fabs(d) < kTiny) d = kTiny;
    d = 1 / d;
    double h = d;
    for (int m = 1; m < kMaxTerms; ++m) {
        const int m2 = 2 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1 + aa * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = 1 + aa / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1 + aa * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = 1 + aa / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < kEpsilon) break;
    }
    return h;
}

// erfc keeps the digits of the far left tail: at z = -10, computing 1 + erf would round to 0.
double normal_cdf(double z) {
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// The Weibull's rate a = scale^-b is a normal double; where it is not (a
// very large shape), the density and the distribution function are taken
// from the scale in p3.
bool weibull_rate_in_range(const FitParameters& d) {
    // isnormal turns away zero, subnormals, infinity and NaN. With scale 10 and shape 400, for
    // example, the rate would be 1e-400, which underflows to 0.
    return std::isnormal(d.p1) && d.p1 > 0;
}

// The gate for every formula below: log_density and distribution_function call it first, then
// divide by parameters and take their logarithms without further tests. NaN parameters fail too,
// as comparisons with NaN are false. A new distribution needs a case here or it is refused by the
// default.
bool valid(const FitParameters& d) {
    const double p1 = d.p1;
    const double p2 = d.p2;
    switch (d.type) {
        case RECTANGULAR:
            return std::isfinite(p1) && std::isfinite(p2) && p1 < p2;
        // The mode p3 may coincide with either end, which leaves one of the two slopes with no
        // width; the formulas must keep clear of that side.
        case TRIANGULAR:
            return std::isfinite(p1) && std::isfinite(p2) && p1 < p2 && d.p3 >= p1 && d.p3 <= p2;
        case NORMAL:
        case LOGNORMAL:
        case DOUBLE_EXPONENTIAL:
        case GUMBEL:
        case LOGISTIC:
            return std::isfinite(p1) && p2 > 0 && std::isfinite(p2);
        // Either a usable rate in p1 or a usable scale in p3 is enough, matching the two forms
        // that weibull_rate_in_range chooses between.
        case WEIBULL:
            return p2 > 0 && std::isfinite(p2) &&
                   ((std::isnormal(p1) && p1 > 0) || (d.p3 > 0 && std::isfinite(d.p3)));
        case GAMMA:
        case PARETO:
        case F_DIST:
        case BETA:
            return p1 > 0 && p2 > 0 && std::isfinite(p1) && std::isfinite(p2);
        case EXPONENTIAL:
        case CHI_SQUARE:
        case T_DIST:
        case POISSON:
            return p1 > 0 && std::isfinite(p1);
        case BINOMIAL:
            return p1 > 0 && p1 < 1 && p2 > 0 && std::isfinite(p2);
        case GEOMETRIC:
            return p1 > 0 && p1 < 1;
        default:
            return false;
    }
}

// log C(n, k) p^k (1 - p)^(n - k).
double binomial_log(double n, double p, double k) {
    if (k < 0 || k > n) return -kInf;
    return log_gamma(n + 1) - log_gamma(k + 1) - log_gamma(n - k + 1) + k * std::log(p) +
           (n - k) * std::log1p(-p);
}

}  // namespace

bool is_discrete_type(int type) {
    return type == BINOMIAL || type == POISSON || type == GEOMETRIC;
}

// The count enters AIC, BIC and the chi-square degrees of freedom. The Weibull counts as two
// although p3 is also read: its scale only restates the rate p1 for the given shape p2.
int parameter_count(int type) {
    switch (type) {
        case TRIANGULAR:
            return 3;
        case EXPONENTIAL:
        case CHI_SQUARE:
        case T_DIST:
        case POISSON:
        case GEOMETRIC:
            return 1;
        default:
            return 2;
    }
}

double gamma_p(double a, double x) {
    double p = 0;
    double q = 0;
    incomplete_gamma(a, x, &p, &q);
    return p;
}

double beta_i(double x, double a, double b) {
    if (!(a > 0) || !(b > 0) || !(x >= 0 && x <= 1)) return kNaN;
    if (x == 0) return 0;
    if (x == 1) return 1;
    const double front = std::exp(log_gamma(a + b) - log_gamma(a) - log_gamma(b) + a * std::log(x) +
                                  b * std::log1p(-x));
    if (x < (a + 1) / (a + b + 2)) return front * beta_fraction(a, b, x) / a;
    return 1 - front * beta_fraction(b, a, 1 - x) / b;
}

double log_density(const FitParameters& d, double x) {
    if (!valid(d)) return kNaN;
    const double p1 = d.p1;
    const double p2 = d.p2;
    switch (d.type) {
        case RECTANGULAR:
            return x < p1 || x > p2 ? -kInf : -std::log(p2 - p1);
        case TRIANGULAR: {
            const double a = p1;
            const double b = p2;
            const double m = d.p3;
            if (x < a || x > b) return -kInf;
            if (x < m) return std::log(2 * (x - a) / ((m - a) * (b - a)));
            if (m == b) return std::log(2 / (b - a));
            return std::log(2 * (b - x) / ((b - m) * (b - a)));
        }
        case NORMAL: {
            const double z = (x - p1) / p2;
            return -0.5 * z * z - std::log(p2) - kLnSqrt2Pi;
        }
        case GAMMA:
            if (x < 0) return -kInf;
            return p2 * std::log(p1) + (p2 - 1) * std::log(x) - p1 * x - log_gamma(p2);
        case PARETO:
            if (x < p2) return -kInf;
            return std::log(p1) + p1 * std::log(p2) - (p1 + 1) * std::log(x);
        case F_DIST: {
            if (x < 0) return -kInf;
            const double m = p1;
            const double n = p2;
            return log_gamma((m + n) / 2) - log_gamma(m / 2) - log_gamma(n / 2) +
                   m / 2 * std::log(m / n) + (m / 2 - 1) * std::log(x) -
                   (m + n) / 2 * std::log1p(m * x / n);
        }
        case BETA:
            if (x < 0 || x > 1) return -kInf;
            return log_gamma(p1 + p2) - log_gamma(p1) - log_gamma(p2) + (p1 - 1) * std::log(x) +
                   (p2 - 1) * std::log1p(-x);
        case LOGNORMAL: {
            if (x <= 0) return -kInf;
            const double z = (std::log(x) - p1) / p2;
            return -0.5 * z * z - std::log(x * p2) - kLnSqrt2Pi;
        }
        case EXPONENTIAL:
            return x < 0 ? -kInf : std::log(p1) - p1 * x;
        case DOUBLE_EXPONENTIAL:
            return -std::log(2 * p2) - std::fabs(x - p1) / p2;
        case GUMBEL: {
            const double z = (x - p1) / p2;
            return -std::log(p2) - z - std::exp(-z);
        }
        case CHI_SQUARE:
            if (x < 0) return -kInf;
            return (p1 / 2 - 1) * std::log(x) - x / 2 - p1 / 2 * std::log(2.0) - log_gamma(p1 / 2);
        case LOGISTIC: {
            const double z = std::fabs(x - p1) / p2;
            return -z - std::log(p2) - 2 * std::log1p(std::exp(-z));
        }
        case T_DIST:
            return log_gamma((p1 + 1) / 2) - log_gamma(p1 / 2) - 0.5 * std::log(p1 * kPi) -
                   (p1 + 1) / 2 * std::log1p(x * x / p1);
        case WEIBULL:
            if (x < 0) return -kInf;
            if (!weibull_rate_in_range(d)) {
                // The rate lies beyond a double; the scale a^(-1/b) does not.
                return std::log(p2) - p2 * std::log(d.p3) + (p2 - 1) * std::log(x) -
                       std::pow(x / d.p3, p2);
            }
            return std::log(p1 * p2) + (p2 - 1) * std::log(x) - p1 * std::pow(x, p2);
        case BINOMIAL:
            return binomial_log(p2, p1, histogram_integer(x));
        case POISSON: {
            const double k = histogram_integer(x);
            if (k < 0) return -kInf;
            return k * std::log(p1) - p1 - log_gamma(k + 1);
        }
        case GEOMETRIC: {
            const double k = histogram_integer(x);
            if (k < 0) return -kInf;
            return std::log(p1) + k * std::log1p(-p1);
        }
        default:
            return kNaN;
    }
}

double distribution_function(const FitParameters& d, double x) {
    if (!valid(d)) return kNaN;
    const double p1 = d.p1;
    const double p2 = d.p2;
    switch (d.type) {
        case RECTANGULAR:
            return x <= p1 ? 0 : x >= p2 ? 1 : (x - p1) / (p2 - p1);
        case TRIANGULAR: {
            const double a = p1;
            const double b = p2;
            const double m = d.p3;
            if (x <= a) return 0;
            if (x >= b) return 1;
            if (x <= m) return (x - a) * (x - a) / ((b - a) * (m - a));
            return 1 - (b - x) * (b - x) / ((b - a) * (b - m));
        }
        case NORMAL:
            return normal_cdf((x - p1) / p2);
        case GAMMA:
            return x <= 0 ? 0 : gamma_p(p2, p1 * x);
        case PARETO:
            return x <= p2 ? 0 : -std::expm1(p1 * std::log(p2 / x));
        case F_DIST:
            return x <= 0 ? 0 : beta_i(p1 * x / (p1 * x + p2), p1 / 2, p2 / 2);
        case BETA:
            return x <= 0 ? 0 : x >= 1 ? 1 : beta_i(x, p1, p2);
        case LOGNORMAL:
            return x <= 0 ? 0 : normal_cdf((std::log(x) - p1) / p2);
        case EXPONENTIAL:
            return x <= 0 ? 0 : -std::expm1(-p1 * x);
        case DOUBLE_EXPONENTIAL: {
            const double z = (x - p1) / p2;
            return z < 0 ? 0.5 * std::exp(z) : 1 - 0.5 * std::exp(-z);
        }
        case GUMBEL:
            return std::exp(-std::exp(-(x - p1) / p2));
        case CHI_SQUARE:
            return x <= 0 ? 0 : gamma_p(p1 / 2, x / 2);
        case LOGISTIC:
            return 1 / (1 + std::exp(-(x - p1) / p2));
        case T_DIST: {
            // Near the centre the tail is close to a half, and 1 - I_z with
            // z near 1 keeps only the digits of the difference: the half
            // about the centre comes from the complementary function there.
            const double t2 = x * x;
            if (t2 < p1) {
                const double half = 0.5 * beta_i(t2 / (p1 + t2), 0.5, p1 / 2);
                return x > 0 ? 0.5 + half : 0.5 - half;
            }
            const double tail = 0.5 * beta_i(p1 / (p1 + t2), p1 / 2, 0.5);
            return x > 0 ? 1 - tail : tail;
        }
        case WEIBULL:
            if (x <= 0) return 0;
            if (!weibull_rate_in_range(d)) return -std::expm1(-std::pow(x / d.p3, p2));
            return -std::expm1(-p1 * std::pow(x, p2));
        case BINOMIAL: {
            const double k = histogram_integer(x);
            if (k < 0) return 0;
            if (k >= p2) return 1;
            return beta_i(1 - p1, p2 - k, k + 1);
        }
        case POISSON: {
            const double k = histogram_integer(x);
            if (k < 0) return 0;
            double p = 0;
            double q = 0;
            incomplete_gamma(k + 1, p1, &p, &q);
            return q;
        }
        case GEOMETRIC: {
            const double k = histogram_integer(x);
            if (k < 0) return 0;
            return -std::expm1((k + 1) * std::log1p(-p1));
        }
        default:
            return kNaN;
    }
}

namespace {

// Values per piece of the parallel passes; fixed, so that the sums do not
// depend on the number of workers.
constexpr size_t kPiece = 65536;
// The widest range of integers the chi-square statistic walks.
constexpr double kMostCells = 1 << 20;
// The smallest expected count of a chi-square cell.
constexpr double kLeastExpected = 5;

size_t pieces_of(size_t n) {
    return (n + kPiece - 1) / kPiece;
}

double log_likelihood(const FitParameters& d, const double* values, size_t n) {
    std::vector<double> sums(pieces_of(n));
    machine::parallel_for(sums.size(), 1, [&](size_t begin, size_t end) {
        for (size_t piece = begin; piece < end; ++piece) {
            double sum = 0;
            const size_t last = std::min(n, (piece + 1) * kPiece);
            for (size_t i = piece * kPiece; i < last; ++i) sum += log_density(d, values[i]);
            sums[piece] = sum;
        }
    });
    double total = 0;
    for (double s : sums) total += s;
    return total;
}

// The number of values at which the density is 0.
size_t uncovered_values(const FitParameters& d, const double* values, size_t n) {
    std::vector<size_t> counts(pieces_of(n));
    machine::parallel_for(counts.size(), 1, [&](size_t begin, size_t end) {
        for (size_t piece = begin; piece < end; ++piece) {
            size_t count = 0;
            const size_t last = std::min(n, (piece + 1) * kPiece);
            for (size_t i = piece * kPiece; i < last; ++i) {
                if (log_density(d, values[i]) == -kInf) ++count;
            }
            counts[piece] = count;
        }
    });
    size_t total = 0;
    for (size_t c : counts) total += c;
    return total;
}

// sup |F_n(x) - F(x)| over the sorted values; NaN when F is not defined.
double ks_statistic(const FitParameters& d, const double* values, size_t n) {
    std::vector<double> most(pieces_of(n));
    const double count = static_cast<double>(n);
    machine::parallel_for(most.size(), 1, [&](size_t begin, size_t end) {
        for (size_t piece = begin; piece < end; ++piece) {
            double m = 0;
            const size_t last = std::min(n, (piece + 1) * kPiece);
            for (size_t i = piece * kPiece; i < last; ++i) {
                const double f = distribution_function(d, values[i]);
                if (std::isnan(f)) {
                    m = kNaN;
                    break;
                }
                const double above = static_cast<double>(i + 1) / count - f;
                const double below = f - static_cast<double>(i) / count;
                m = std::max(m, std::max(above, below));
            }
            most[piece] = m;
        }
    });
    double d_max = 0;
    for (double m : most) {
        if (std::isnan(m)) return kNaN;
        d_max = std::max(d_max, m);
    }
    return d_max;
}

// P(X >= k) of a discrete distribution, k >= 1.
double upper_tail(const FitParameters& d, double k) {
    switch (d.type) {
        case POISSON:
            return gamma_p(k, d.p1);
        case GEOMETRIC:
            return std::exp(k * std::log1p(-d.p1));
        default: {
            double sum = 0;
            for (double j = k; j <= d.p2; ++j) sum += std::exp(log_density(d, j));
            return sum;
        }
    }
}

// The chi-square statistic over the integers from the smallest to the
// largest observation (the first cell takes the lower tail, the last the
// upper one), neighbouring cells joined from the left until each expects at
// least five observations (a short remainder joins the cell before it).
void chi_square(const FitParameters& d, const double* values, size_t n, Figures* f) {
    const double lo = histogram_integer(values[0]);
    const double hi = histogram_integer(values[n - 1]);
    if (lo < 0 || (d.type == BINOMIAL && hi > d.p2) || !(hi - lo < kMostCells) || lo == hi) return;
    const double total = static_cast<double>(n);
    std::vector<double> observed;
    std::vector<double> expected;
    double o = 0;
    double e = 0;
    size_t i = 0;
    for (double k = lo; k <= hi; ++k) {
        double count = 0;
        while (i < n && histogram_integer(values[i]) == k) {
            ++count;
            ++i;
        }
        double p = 0;
        if (k == lo) {
            for (double j = 0; j <= lo; ++j) p += std::exp(log_density(d, j));
        } else if (k == hi) {
            p = upper_tail(d, hi);
        } else {
            p = std::exp(log_density(d, k));
        }
        o += count;
        e += total * p;
        if (e >= kLeastExpected) {
            observed.push_back(o);
            expected.push_back(e);
            o = 0;
            e = 0;
        }
    }
    if (o > 0 || e > 0) {
        if (observed.empty()) {
            observed.push_back(o);
            expected.push_back(e);
        } else {
            observed.back() += o;
            expected.back() += e;
        }
    }
    if (observed.size() < 2) return;
    double sum = 0;
    for (size_t c = 0; c < observed.size(); ++c) {
        const double diff = observed[c] - expected[c];
        sum += diff * diff / expected[c];
    }
    if (!std::isfinite(sum)) return;
    const int cells = static_cast<int>(observed.size());
    const int df = cells - 1 - f->parameters;
    if (df <= 0) {
        // A statistic without degrees of freedom has no distribution to be
        // read against: none is given, and the report says why.
        f->chi_square_note = "no chi-square: its " + std::to_string(cells) +
                             " cells leave no degrees of freedom for " +
                             std::to_string(f->parameters) + " estimated parameter" +
                             (f->parameters == 1 ? "." : "s.");
        return;
    }
    f->has_chi_square = true;
    f->chi_square = sum;
    f->chi_square_cells = cells;
    f->chi_square_df = df;
}

}  // namespace

Figures compute_figures(const FitParameters& d, const double* values, size_t n) {
    Figures f;
    f.parameters = parameter_count(d.type);
    if (n == 0 || !valid(d)) return f;
    const double ll = log_likelihood(d, values, n);
    if (std::isfinite(ll)) {
        const double k = f.parameters;
        f.has_log_likelihood = true;
        f.log_likelihood = ll;
        f.aic = 2 * k - 2 * ll;
        f.bic = k * std::log(static_cast<double>(n)) - 2 * ll;
    } else if (ll == -kInf) {
        f.uncovered = uncovered_values(d, values, n);
    }
    if (is_discrete_type(d.type)) {
        chi_square(d, values, n, &f);
    } else {
        const double ks = ks_statistic(d, values, n);
        if (!std::isnan(ks)) {
            f.has_ks = true;
            f.ks = ks;
        }
    }
    return f;
}

}  // namespace vfit
