// The likelihood of censored observations and its maximum.
//
// An observation contributes ln f(x) when it is exact (the catalogue's exact
// log-density), ln F(right) when it is left censored, ln S(left) = ln(1 -
// F(left)) when it is right censored and ln(F(right) - F(left)) for an
// interval.  The catalogue's distribution functions lose their digits where
// they come close to 1, so this file keeps, for each type it fits, both
// tails in logarithms (tails_*): each from the side whose value is small,
// the other as ln(1 - e^t) of it, and in closed forms or series where the
// small tail would fall below the smallest double.  An interval takes the
// difference of the upper tails beyond the median and of the lower ones
// before it, and the integral of the density (Gauss-Legendre) where the two
// ends are too close for a difference to keep its digits.
//
// The fit maximises the log-likelihood over the free parameters with
// NLopt's BOBYQA (a quadratic model of the function, no derivatives: the
// tails of the Gamma, Beta, F and t have no handy derivatives in their
// shapes), in coordinates where each parameter is unbounded and of the
// order of one: a location in units of the starting scale, the logarithm
// of a scale or shape relative to its starting value, and for the Weibull
// the logarithm of its scale instead of its rate.  The search is repeated
// from where it stopped until it stops in place.  The start is the better
// of the caller's, the pseudo-values' moments (exact values, the midpoints
// of intervals, the finite ends of censored observations) and the exact fit
// of those pseudo-values.  A search that runs to the edge of its
// coordinates, or stops where the likelihood does not curve down in every
// direction, has found no maximum and says so.
//
// Eleven of the fifteen continuous types are fitted.  The Rectangular, the
// Triangular and the Pareto's b have their maxima on the edge of their
// support, where a search by a quadratic model does not go, and the Double
// Exponential's likelihood has a corner at each exact value of its
// location; they are left out.
//
// Repeated observations are taken once with their count, and the sum over
// them runs on the machine's workers in fixed pieces combined in order, so
// that the digits do not depend on the number of workers.

#include <nlopt.h>

#include <algorithm>
#include <array>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "likelihood/information.h"
#include "likelihood/likelihood.h"
#include "machine/cpu.h"

namespace lik {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double LN_HALF = -0.69314718055994530942;
constexpr double LN_SQRT_2PI = 0.91893853320467274178;
constexpr double SQRT_HALF = 0.70710678118654752440;
constexpr double PI = 3.14159265358979323846;
constexpr double EULER_GAMMA = 0.57721566490153286061;

// ---- logarithms of the tails ----------------------------------------------------

// ln F(x) and ln S(x) = ln(1 - F(x)) of a distribution at x.
struct Tails {
    double log_cdf;
    double log_sf;
};

// ln(1 - e^t) for t <= 0, without cancellation on either side of ln 2.
double log1mexp(double t) {
    return t > LN_HALF ? std::log(-std::expm1(t)) : std::log1p(-std::exp(t));
}

// ln(1 + e^u) without overflow.
double log1pexp(double u) {
    if (u > 35) return u + std::exp(-u);
    if (u < -37) return std::exp(u);
    return std::log1p(std::exp(u));
}

// Both tails from the logarithm of one of them.
Tails from_log_cdf(double log_cdf) {
    return {log_cdf, log1mexp(log_cdf)};
}
Tails from_log_sf(double log_sf) {
    return {log1mexp(log_sf), log_sf};
}

// The tails of a distribution whose survival function is e^-H, from ln H
// (the Exponential, the Weibull, the lower tail of the Gumbel): F = 1 -
// e^-H keeps its digits for a small H only through ln H itself.
Tails from_log_hazard(double log_h) {
    const double h = std::exp(log_h);
    const double log_cdf = log_h < -20 ? log_h - h / 2 : std::log(-std::expm1(-h));
    return {log_cdf, -h};
}

// ln Φ(z) of the standard normal distribution.  Below -30 the Mills ratio
// Φ(z)/φ(z) comes from its continued fraction, which converges fast there,
// so that the logarithm stays a number where Φ itself is below the
// smallest double.
double log_normal_cdf(double z) {
    if (z < -30) {
        const double x = -z;
        double fraction = x;
        for (int k = 40; k >= 1; --k) fraction = x + k / fraction;
        return -0.5 * z * z - LN_SQRT_2PI - std::log(fraction);
    }
    if (z < 1) return std::log(0.5 * std::erfc(-z * SQRT_HALF));
    return std::log1p(-0.5 * std::erfc(z * SQRT_HALF));
}

Tails normal_tails(double z) {
    return {log_normal_cdf(z), log_normal_cdf(-z)};
}

// The special functions take Boost's defaults but for errors, which give
// NaN or a limit instead of an exception; doubles are not promoted to long
// double (the likelihood needs no more than a double's digits, and the sums
// over 10^5 observations run several times faster).
using Policy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::pole_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>,
    boost::math::policies::promote_double<false>>;

// Tails below this are taken from their logarithms instead of their values.
constexpr double SMALLEST_TAIL = 1e-280;
constexpr int MOST_TERMS = 100000;
constexpr double SERIES_EPSILON = 1e-17;

// ln P(a, y) from its series where P is below the smallest double (y well
// below a): P = y^a e^-y / Γ(a + 1) · Σ y^n / ((a + 1) ... (a + n)).
double log_gamma_p_series(double a, double y) {
    double term = 1;
    double sum = 1;
    for (int n = 1; n < MOST_TERMS; ++n) {
        term *= y / (a + n);
        sum += term;
        if (term < sum * SERIES_EPSILON) break;
    }
    return a * std::log(y) - y - std::lgamma(a + 1) + std::log(sum);
}

// ln Q(a, y) from Legendre's continued fraction (modified Lentz) where Q is
// below the smallest double (y well above a).
double log_gamma_q_fraction(double a, double y) {
    constexpr double TINY = 1e-300;
    double b = y + 1 - a;
    double c = 1 / TINY;
    double d = 1 / b;
    double h = d;
    for (int i = 1; i < MOST_TERMS; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < TINY) d = TINY;
        c = b + an / c;
        if (std::fabs(c) < TINY) c = TINY;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < SERIES_EPSILON) break;
    }
    return a * std::log(y) - y - std::lgamma(a) + std::log(h);
}

// The tails of the gamma distribution of shape a at y = rate · x.
Tails gamma_tails(double a, double y) {
    if (!(y > 0)) return {-INF, 0};
    if (y < a) {
        const double p = boost::math::gamma_p(a, y, Policy());
        if (p > SMALLEST_TAIL) return {std::log(p), std::log1p(-p)};
        return from_log_cdf(log_gamma_p_series(a, y));
    }
    const double q = boost::math::gamma_q(a, y, Policy());
    if (q > SMALLEST_TAIL) return {std::log1p(-q), std::log(q)};
    return from_log_sf(log_gamma_q_fraction(a, y));
}

// ln I_x(a, b) from the hypergeometric series where it is below the
// smallest double (x well below the mean): I_x(a, b) = x^a (1 - x)^b /
// (a B(a, b)) · Σ (a + b)_n / (a + 1)_n x^n, with y = 1 - x given.
double log_beta_series(double a, double b, double x, double y) {
    double term = 1;
    double sum = 1;
    for (int n = 0; n < MOST_TERMS; ++n) {
        term *= (a + b + n) / (a + 1 + n) * x;
        sum += term;
        if (term < sum * SERIES_EPSILON) break;
    }
    const double log_beta = std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
    return a * std::log(x) + b * std::log(y) - std::log(a) - log_beta + std::log(sum);
}

// The tails of the beta distribution (a, b) at x, with y = 1 - x computed
// by the caller without rounding away its digits: the lower tail I_x(a, b)
// below the mean, the upper one I_y(b, a) above it, each from its own
// small argument.
Tails beta_tails(double a, double b, double x, double y) {
    if (!(x > 0)) return {-INF, 0};
    if (!(y > 0)) return {0, -INF};
    if (x * (a + b) < a) {
        const double lower = boost::math::ibeta(a, b, x, Policy());
        if (lower > SMALLEST_TAIL) return {std::log(lower), std::log1p(-lower)};
        return from_log_cdf(log_beta_series(a, b, x, y));
    }
    const double upper = boost::math::ibeta(b, a, y, Policy());
    if (upper > SMALLEST_TAIL) return {std::log1p(-upper), std::log(upper)};
    return from_log_sf(log_beta_series(b, a, y, x));
}

// ---- the tails of each type ------------------------------------------------------

Tails tails_normal(const dist_params& p, double x) {
    return normal_tails((x - p.p1) / p.p2);
}

Tails tails_lognormal(const dist_params& p, double x) {
    if (!(x > 0)) return {-INF, 0};
    return normal_tails((std::log(x) - p.p1) / p.p2);
}

Tails tails_gamma(const dist_params& p, double x) {
    return gamma_tails(p.p2, p.p1 * x);
}

Tails tails_chi_square(const dist_params& p, double x) {
    return gamma_tails(p.p1 / 2, x / 2);
}

Tails tails_beta(const dist_params& p, double x) {
    return beta_tails(p.p1, p.p2, x, 1 - x);
}

Tails tails_f(const dist_params& p, double x) {
    if (!(x > 0)) return {-INF, 0};
    const double mx = p.p1 * x;
    return beta_tails(p.p1 / 2, p.p2 / 2, mx / (mx + p.p2), p.p2 / (mx + p.p2));
}

// The t's tail beyond |x| is I_w(k/2, 1/2) / 2 with w = k / (k + x²).
Tails tails_t(const dist_params& p, double x) {
    const double k = p.p1;
    const double x2 = x * x;
    const Tails beta = beta_tails(k / 2, 0.5, k / (k + x2), x2 / (k + x2));
    const double log_far = LN_HALF + beta.log_cdf;
    const double log_near = std::log1p(-0.5 * std::exp(beta.log_cdf));
    return x < 0 ? Tails{log_far, log_near} : Tails{log_near, log_far};
}

Tails tails_exponential(const dist_params& p, double x) {
    if (!(x > 0)) return {-INF, 0};
    return from_log_hazard(std::log(p.p1) + std::log(x));
}

Tails tails_weibull(const dist_params& p, double x) {
    if (!(x > 0)) return {-INF, 0};
    // The rate where it is a normal double, else the scale in p3, as the
    // catalogue's Weibull takes them.
    if (std::isnormal(p.p1) && p.p1 > 0)
        return from_log_hazard(std::log(p.p1) + p.p2 * std::log(x));
    return from_log_hazard(p.p2 * (std::log(x) - std::log(p.p3)));
}

Tails tails_gumbel(const dist_params& p, double x) {
    const double z = (x - p.p1) / p.p2;
    return {-std::exp(-z), from_log_hazard(-z).log_cdf};
}

Tails tails_logistic(const dist_params& p, double x) {
    const double z = (x - p.p1) / p.p2;
    return {-log1pexp(-z), -log1pexp(z)};
}

// ---- the types fitted ------------------------------------------------------------

// How a parameter becomes a coordinate of the search.
enum class Coordinate : int8_t {
    None,      // no such parameter (or the Weibull's p3, which follows)
    Location,  // (p - start) / scale
    Positive,  // ln(p / start)
    Rate,      // the Weibull's rate a = scale^-b, searched as ln(scale / start)
};

// The moments of the pseudo-values (all of them, and the logarithms of the
// positive ones), from which a start is made.
struct Moments {
    double mean, sd, mean_log, sd_log;
};

struct Family {
    int16_t type;
    Tails (*tails)(const dist_params& p, double x);
    std::array<Coordinate, 3> coordinates;
    // The parameters whose small values give the density a pole at the
    // lower end of the support (or at either end, for the Beta): the
    // likelihood grows without bound when an exact observation sits there.
    std::array<bool, 3> pole_shapes;
    // The largest value of each parameter the search tries (0: no limit):
    // the t's and F's degrees of freedom, beyond which they are their
    // limits (the standard normal, a chi-square) to a millionth and the
    // log-gamma differences of their densities lose digits.
    std::array<double, 3> most;
    dist_params (*start)(const Moments& m);
};

constexpr Coordinate NONE = Coordinate::None;
constexpr Coordinate LOCATION = Coordinate::Location;
constexpr Coordinate POSITIVE = Coordinate::Positive;

dist_params start_normal(const Moments& m) {
    return {m.mean, m.sd, 0};
}
dist_params start_gamma(const Moments& m) {
    const double v = m.sd * m.sd;
    return {m.mean / v, m.mean * m.mean / v, 0};
}
dist_params start_f(const Moments& m) {
    const double n = m.mean > 1.05 ? 2 * m.mean / (m.mean - 1) : 40;
    return {5, n, 0};
}
dist_params start_beta(const Moments& m) {
    const double mean = std::clamp(m.mean, 0.01, 0.99);
    const double common = mean * (1 - mean) / (m.sd * m.sd) - 1;
    return common > 0 ? dist_params{mean * common, (1 - mean) * common, 0} : dist_params{1, 1, 0};
}
dist_params start_lognormal(const Moments& m) {
    return {m.mean_log, m.sd_log, 0};
}
dist_params start_exponential(const Moments& m) {
    return {1 / m.mean, 0, 0};
}
dist_params start_gumbel(const Moments& m) {
    const double b = m.sd * std::sqrt(6.0) / PI;
    return {m.mean - EULER_GAMMA * b, b, 0};
}
dist_params start_chi_square(const Moments& m) {
    return {m.mean, 0, 0};
}
dist_params start_logistic(const Moments& m) {
    return {m.mean, m.sd * std::sqrt(3.0) / PI, 0};
}
dist_params start_t(const Moments& m) {
    const double v = m.sd * m.sd;
    return {v > 1.05 ? 2 * v / (v - 1) : 40, 0, 0};
}
dist_params start_weibull(const Moments& m) {
    const double b = PI / (m.sd_log * std::sqrt(6.0));
    const double scale = std::exp(m.mean_log + EULER_GAMMA / b);
    return {std::exp(-b * std::log(scale)), b, scale};
}

constexpr double MOST_DF = 1e6;

constexpr Family FAMILIES[] = {
    {DT_NORMAL, tails_normal, {LOCATION, POSITIVE, NONE}, {}, {}, start_normal},
    {DT_GAMMA, tails_gamma, {POSITIVE, POSITIVE, NONE}, {false, true, false}, {}, start_gamma},
    {DT_F,
     tails_f,
     {POSITIVE, POSITIVE, NONE},
     {true, false, false},
     {MOST_DF, MOST_DF, 0},
     start_f},
    {DT_BETA, tails_beta, {POSITIVE, POSITIVE, NONE}, {true, true, false}, {}, start_beta},
    {DT_LOGNORMAL, tails_lognormal, {LOCATION, POSITIVE, NONE}, {}, {}, start_lognormal},
    {DT_EXPONENTIAL, tails_exponential, {POSITIVE, NONE, NONE}, {}, {}, start_exponential},
    {DT_GUMBEL, tails_gumbel, {LOCATION, POSITIVE, NONE}, {}, {}, start_gumbel},
    {DT_CHI_SQUARE,
     tails_chi_square,
     {POSITIVE, NONE, NONE},
     {true, false, false},
     {},
     start_chi_square},
    {DT_LOGISTIC, tails_logistic, {LOCATION, POSITIVE, NONE}, {}, {}, start_logistic},
    {DT_T, tails_t, {POSITIVE, NONE, NONE}, {}, {MOST_DF, 0, 0}, start_t},
    {DT_WEIBULL,
     tails_weibull,
     {Coordinate::Rate, POSITIVE, NONE},
     {false, true, false},
     {},
     start_weibull},
};

const Family* family_of(int16_t type) {
    for (const Family& f : FAMILIES)
        if (f.type == type) return &f;
    return nullptr;
}

// The Weibull's scale always stands in p3 beside its rate and shape; where
// the rate is below the smallest double (a shape of hundreds), the scale
// stays as it was set and the rate is 0, as the catalogue's Weibull takes
// them.
void complete(int16_t type, dist_params* p) {
    if (type == DT_WEIBULL && std::isnormal(p->p1) && p->p1 > 0)
        p->p3 = std::exp(-std::log(p->p1) / p->p2);
}

// ---- the observations, grouped --------------------------------------------------

// Equal observations once, with their count.
struct Group {
    double left, right;
    double count;
};

struct Prepared {
    const dist_row* row;
    const Family* family;
    std::vector<Group> groups;
};

Prepared prepare(const dist_row* row, const Family* family, const CensoredSample& sample) {
    Prepared prep{row, family, {}};
    std::vector<Censored> sorted = sample.data;
    std::sort(sorted.begin(), sorted.end(), [](const Censored& a, const Censored& b) {
        return a.left < b.left || (a.left == b.left && a.right < b.right);
    });
    for (const Censored& c : sorted) {
        if (!prep.groups.empty() && prep.groups.back().left == c.left &&
            prep.groups.back().right == c.right) {
            prep.groups.back().count += 1;
        } else {
            prep.groups.push_back({c.left, c.right, 1});
        }
    }
    return prep;
}

// The nodes and weights of the 8-point Gauss-Legendre rule on [-1, 1].
constexpr double GL_NODES[4] = {0.18343464249564980494, 0.52553240991632898582,
                                0.79666647741362673959, 0.96028985649753623168};
constexpr double GL_WEIGHTS[4] = {0.36268378337836198297, 0.31370664587788728734,
                                  0.22238103445337447054, 0.10122853629037625915};

// ln ∫ f over [l, r] by the rule, for an interval too narrow for the
// difference of its ends' tails.
double log_integral(const Prepared& prep, const dist_params& p, double l, double r) {
    const double mid = 0.5 * (l + r);
    const double half = 0.5 * (r - l);
    double logs[8];
    double top = -INF;
    for (int i = 0; i < 4; ++i) {
        const double lw = std::log(GL_WEIGHTS[i]);
        logs[2 * i] = lw + prep.row->log_density(&p, mid - half * GL_NODES[i]);
        logs[2 * i + 1] = lw + prep.row->log_density(&p, mid + half * GL_NODES[i]);
        top = std::max({top, logs[2 * i], logs[2 * i + 1]});
    }
    if (top == -INF) return -INF;
    double sum = 0;
    for (double v : logs) sum += std::exp(v - top);
    return std::log(half) + top + std::log(sum);
}

// Where the ends' tails differ by less than this fraction, the interval's
// probability is integrated (a difference would keep fewer than 13 digits).
constexpr double NARROW = 1e-3;

double log_interval(const Prepared& prep, const dist_params& p, double l, double r) {
    const Tails tl = prep.family->tails(p, l);
    const Tails tr = prep.family->tails(p, r);
    double lead;
    double ratio;  // the probability is e^lead (1 - e^ratio)
    if (tl.log_sf < LN_HALF) {
        lead = tl.log_sf;
        ratio = tr.log_sf - tl.log_sf;
    } else {
        lead = tr.log_cdf;
        ratio = tl.log_cdf - tr.log_cdf;
    }
    if (lead == -INF) return -INF;
    if (!(ratio < -NARROW)) return log_integral(prep, p, l, r);
    return lead + log1mexp(ratio);
}

double log_term(const Prepared& prep, const dist_params& p, const Group& g) {
    if (g.left == g.right) return prep.row->log_density(&p, g.left);
    if (g.left == -INF) return prep.family->tails(p, g.right).log_cdf;
    if (g.right == INF) return prep.family->tails(p, g.left).log_sf;
    return log_interval(prep, p, g.left, g.right);
}

// Groups per piece of the parallel sum; fixed, so that the sum does not
// depend on the number of workers.
constexpr size_t PIECE = 2048;

double sum_log(const Prepared& prep, const dist_params& p) {
    if (!prep.row->valid(&p)) return NaN;
    const size_t n = prep.groups.size();
    const size_t pieces = (n + PIECE - 1) / PIECE;
    std::vector<double> sums(pieces);
    machine::parallel_for(pieces, 1, [&](size_t begin, size_t end) {
        for (size_t piece = begin; piece < end; ++piece) {
            double sum = 0;
            const size_t last = std::min(n, (piece + 1) * PIECE);
            for (size_t i = piece * PIECE; i < last; ++i) {
                const Group& g = prep.groups[i];
                sum += g.count * log_term(prep, p, g);
            }
            sums[piece] = sum;
        }
    });
    double total = 0;
    for (double s : sums) total += s;
    return total;
}

}  // namespace

bool censoring_supported(int16_t type) {
    return family_of(type) != nullptr;
}

double log_likelihood_censored(int16_t type, const dist_params& p, const CensoredSample& sample) {
    const Family* family = family_of(type);
    if (family == nullptr) return NaN;
    return sum_log(prepare(dist_row_of(type), family, sample), p);
}

namespace {

// ---- the search ------------------------------------------------------------------

// The free parameters of a search and the point its coordinates start
// from: held values stay as given, the others come from the coordinates.
struct Search {
    const Prepared* prep = nullptr;
    dist_params origin{};
    std::array<int, 3> index{};  // the parameter of each coordinate
    int dims = 0;
    std::array<double, 3> lower{}, upper{};  // the coordinates' bounds
    int evaluations = 0;
    bool infinite = false;  // a point where the likelihood is +infinity was met
};

// A location's coordinate counts in units of the starting scale, which is
// p2 of the types with a location.
double location_unit(const dist_params& origin) {
    return origin.p2;
}

double& param(dist_params& p, int i) {
    return i == 0 ? p.p1 : i == 1 ? p.p2 : p.p3;
}

dist_params point_of(const Search& s, const double* theta) {
    dist_params p = s.origin;
    const std::array<Coordinate, 3>& kinds = s.prep->family->coordinates;
    bool scale_free = false;
    double log_scale = 0;
    for (int j = 0; j < s.dims; ++j) {
        const int i = s.index[j];
        switch (kinds[i]) {
            case Coordinate::Location:
                param(p, i) += theta[j] * location_unit(s.origin);
                break;
            case Coordinate::Positive:
                param(p, i) *= std::exp(theta[j]);
                break;
            case Coordinate::Rate:
                scale_free = true;
                log_scale = std::log(s.origin.p3) + theta[j];
                break;
            case Coordinate::None:
                break;
        }
    }
    if (scale_free) {
        p.p1 = std::exp(-p.p2 * log_scale);
        p.p3 = std::exp(log_scale);
    } else {
        complete(s.prep->row->type, &p);
    }
    return p;
}

// The coordinates' bounds: a location within 10^5 starting scales of its
// start, a scale or shape within a factor e^46 (about 10^20) and below the
// family's largest value.  A search that ends on one has found no maximum.
constexpr double LOCATION_REACH = 1e5;
constexpr double LOG_REACH = 46;
constexpr double AT_EDGE = 1e-3;

void set_bounds(Search& s) {
    for (int j = 0; j < s.dims; ++j) {
        const int i = s.index[j];
        if (s.prep->family->coordinates[i] == Coordinate::Location) {
            s.lower[j] = -LOCATION_REACH;
            s.upper[j] = LOCATION_REACH;
            continue;
        }
        s.lower[j] = -LOG_REACH;
        s.upper[j] = LOG_REACH;
        const double most = s.prep->family->most[i];
        if (most > 0) s.upper[j] = std::min(LOG_REACH, std::log(most / param(s.origin, i)));
    }
}

double value_at(Search& s, const double* theta) {
    ++s.evaluations;
    const double v = sum_log(*s.prep, point_of(s, theta));
    if (v == INF) s.infinite = true;
    return v;
}

double objective(unsigned, const double* theta, double*, void* data) {
    Search& s = *static_cast<Search*>(data);
    const double v = value_at(s, theta);
    // BOBYQA's model takes numbers only: a point without a likelihood is
    // as bad as any, and a point where it is infinite ends the search.
    if (s.infinite) return std::numeric_limits<double>::max();
    return std::isfinite(v) ? v : -std::numeric_limits<double>::max();
}

// The search's rounds: each runs BOBYQA from where the last one stopped,
// the first with steps of 0.3 and the others of 10^-4, until a round gains
// nothing.  A round stops when its steps fall below 10^-9 (a billionth of a
// scale or shape) or the likelihood changes by less than 10^-14 (which
// only a likelihood near 1 can show: a search running off to a limit where
// every observation is certain).
constexpr int MOST_ROUNDS = 8;
constexpr int MOST_EVALUATIONS = 4000;
constexpr double STOP_STEP = 1e-9;
constexpr double STOP_CHANGE = 1e-14;

struct Outcome {
    nlopt_result result;
    double value;
    bool converged;
};

using Point = std::array<double, 3>;

Outcome run_search(Search& s, Point& theta) {
    Outcome out{NLOPT_SUCCESS, value_at(s, theta.data()), false};
    nlopt_opt opt = nlopt_create(NLOPT_LN_BOBYQA, static_cast<unsigned>(s.dims));
    double step[3];
    nlopt_set_lower_bounds(opt, s.lower.data());
    nlopt_set_upper_bounds(opt, s.upper.data());
    nlopt_set_max_objective(opt, objective, &s);
    nlopt_set_xtol_abs1(opt, STOP_STEP);
    nlopt_set_ftol_abs(opt, STOP_CHANGE);
    for (int round = 0; round < MOST_ROUNDS && !s.infinite; ++round) {
        for (int j = 0; j < s.dims; ++j) step[j] = round == 0 ? 0.3 : 1e-4;
        nlopt_set_initial_step(opt, step);
        nlopt_set_maxeval(opt, std::max(1, MOST_EVALUATIONS - s.evaluations));
        Point x = theta;
        double value = 0;
        out.result = nlopt_optimize(opt, x.data(), &value);
        if (out.result < 0 && out.result != NLOPT_ROUNDOFF_LIMITED) break;
        if (out.result == NLOPT_MAXEVAL_REACHED) break;
        const bool gained = value > out.value + 1e-13 * std::max(1.0, std::fabs(out.value));
        if (value >= out.value) {
            theta = x;
            out.value = value;
        }
        if (!gained) {
            out.converged = true;
            break;
        }
    }
    nlopt_destroy(opt);
    return out;
}

// The curvature of the log-likelihood at the point the search found, from
// second differences in the coordinates: the largest and smallest
// eigenvalues of the Hessian (of at most two coordinates).
constexpr double CURVE_STEP = 1e-3;

struct Curvature {
    double largest, smallest;
};

Curvature curvature(Search& s, const Point& theta, double centre) {
    double h[2][2] = {};
    auto at = [&](double d0, double d1) {
        Point x = theta;
        x[0] += d0;
        if (s.dims > 1) x[1] += d1;
        return value_at(s, x.data());
    };
    const double e = CURVE_STEP;
    h[0][0] = (at(e, 0) - 2 * centre + at(-e, 0)) / (e * e);
    if (s.dims == 1) return {h[0][0], h[0][0]};
    h[1][1] = (at(0, e) - 2 * centre + at(0, -e)) / (e * e);
    h[0][1] = h[1][0] = (at(e, e) - at(e, -e) - at(-e, e) + at(-e, -e)) / (4 * e * e);
    const double mean = 0.5 * (h[0][0] + h[1][1]);
    const double spread = std::hypot(0.5 * (h[0][0] - h[1][1]), h[0][1]);
    return {mean + spread, mean - spread};
}

// The letter of parameter i in the type's panel lines.
std::string letter_of(const dist_row* row, int i) {
    for (const dist_parameter& line : row->parameters)
        if (line.letter != nullptr && line.source == i + 1) return line.letter;
    std::string name = "p";
    name += static_cast<char>('1' + i);
    return name;
}

// Where the likelihood keeps growing as coordinate j goes up or down.
std::string growing(const Search& s, int j, bool up) {
    const int i = s.index[j];
    const Coordinate kind = s.prep->family->coordinates[i];
    const std::string name = kind == Coordinate::Rate ? "the scale" : letter_of(s.prep->row, i);
    if (kind == Coordinate::Location)
        return "as " + name + (up ? " grows without bound" : " goes to minus infinity");
    return "as " + name + (up ? " grows without bound" : " goes to 0");
}

std::string no_maximum(const std::string& how) {
    return "the likelihood has no maximum: it keeps growing " + how;
}

// ---- where the fit starts --------------------------------------------------------

// The ends of a type's support, as far as the fit needs them.
struct Support {
    double low, high;
    bool low_included;
};

Support support_of(const dist_row* row) {
    switch (row->support) {
        case SUPPORT_NONNEGATIVE:
            return {0, INF, true};
        case SUPPORT_POSITIVE:
            return {0, INF, false};
        case SUPPORT_UNIT:
            return {0, 1, true};
        default:
            return {-INF, INF, true};
    }
}

// Whether every distribution of the type gives the group probability 0.
bool impossible(const Support& sup, const Group& g) {
    if (g.left == g.right)
        return g.left < sup.low || g.left > sup.high || (g.left == sup.low && !sup.low_included);
    return g.right <= sup.low || g.left >= sup.high;
}

std::string support_words(const Support& sup) {
    if (sup.high == 1) return "outside 0 to 1";
    return sup.low_included ? "below 0" : "at or below 0";
}

// The value an observation stands for in a start: itself, an interval's
// midpoint, a censored one's finite end; NaN when it lies outside the
// support's interior.
double pseudo_value(const Support& sup, const Group& g) {
    double v = g.left == -INF ? g.right : g.right == INF ? g.left : 0.5 * (g.left + g.right);
    if (!(v > sup.low) && sup.low > -INF) return NaN;
    if (!(v < sup.high) && sup.high < INF) return NaN;
    return v;
}

Moments moments_of(const Prepared& prep, const Support& sup, std::vector<double>* values) {
    double n = 0, sum = 0, sum2 = 0, n_log = 0, sum_log = 0, sum_log2 = 0;
    for (const Group& g : prep.groups) {
        const double v = pseudo_value(sup, g);
        if (std::isnan(v)) continue;
        values->insert(values->end(), static_cast<size_t>(g.count), v);
        n += g.count;
        sum += g.count * v;
        sum2 += g.count * v * v;
        if (v > 0) {
            const double l = std::log(v);
            n_log += g.count;
            sum_log += g.count * l;
            sum_log2 += g.count * l * l;
        }
    }
    std::sort(values->begin(), values->end());
    Moments m{};
    m.mean = n > 0 ? sum / n : sup.high == 1 ? 0.5 : 1;
    const double var = n > 1 ? (sum2 - sum * sum / n) / n : 0;
    m.sd = var > 0 ? std::sqrt(var) : std::max(0.1 * std::fabs(m.mean), 1e-3);
    m.mean_log = n_log > 0 ? sum_log / n_log : 0;
    const double var_log = n_log > 1 ? (sum_log2 - sum_log * sum_log / n_log) / n_log : 0;
    m.sd_log = var_log > 0 ? std::sqrt(var_log) : 0.1;
    return m;
}

// A candidate start with the held values in place; false when it defines
// no distribution.
bool with_held(int16_t type, const Fixed& fixed, const dist_row* row, dist_params* p) {
    for (int i = 0; i < 2; ++i)
        if (fixed.held[i]) param(*p, i) = fixed.value[i];
    complete(type, p);
    return row->valid(p);
}

// ---- the Weibull's errors ---------------------------------------------------------

// The errors of the Weibull's rate, shape and scale.  Its rate a = scale^-b
// moves with b by a factor ln(scale) of its own size, so that a and b are
// nearly one parameter to the information; the information is taken over
// the scale and b instead (or over b alone when a is held), and carried to
// a, b and the scale by their derivatives (the delta method, exact for the
// observed information at the maximum).
Errors weibull_errors(const Prepared& prep, const dist_params& at,
                      const std::array<bool, 3>& free) {
    const double a = at.p1;
    const double b = at.p2;
    const double scale = at.p3;
    // d(a, b, scale) / d(the two coordinates).
    double jacobian[3][2];
    Errors inner;
    if (free[0]) {
        // Coordinates (scale, b) in p1 and p2.
        inner = information_errors(
            [&](const dist_params& q) {
                return sum_log(prep, {std::exp(-q.p2 * std::log(q.p1)), q.p2, q.p1});
            },
            {scale, b, 0}, {true, free[1], false});
        jacobian[0][0] = -b * a / scale;
        jacobian[0][1] = -a * std::log(scale);
        jacobian[1][0] = 0;
        jacobian[1][1] = 1;
        jacobian[2][0] = 1;
        jacobian[2][1] = 0;
    } else {
        // Coordinate b with a held.
        inner = information_errors(
            [&](const dist_params& q) {
                return sum_log(prep, {a, q.p2, std::exp(-std::log(a) / q.p2)});
            },
            at, {false, free[1], false});
        jacobian[0][0] = jacobian[0][1] = 0;
        jacobian[1][0] = 0;
        jacobian[1][1] = 1;
        jacobian[2][0] = 0;
        jacobian[2][1] = scale * std::log(a) / (b * b);
    }
    if (!inner.available) return inner;
    double cov[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) cov[i][j] = inner.correlation[i][j] * inner.se[i] * inner.se[j];
    double full[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 2; ++k)
                for (int l = 0; l < 2; ++l)
                    full[i][j] += jacobian[i][k] * cov[k][l] * jacobian[j][l];
    Errors e;
    e.available = true;
    for (int i = 0; i < 3; ++i) e.se[i] = std::sqrt(full[i][i]);
    // A rate below the smallest double has an error of 0 and no
    // correlation.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (!(e.se[i] > 0) || !(e.se[j] > 0)) continue;
            e.correlation[i][j] = i == j ? 1.0 : full[i][j] / (e.se[i] * e.se[j]);
        }
    }
    return e;
}

}  // namespace

MlFit fit_ml_censored(int16_t type, const CensoredSample& sample, const Fixed& fixed,
                      const dist_params& start) {
    MlFit fit;
    const dist_row* row = dist_row_of(type);
    const Family* family = family_of(type);
    if (row == nullptr) {
        fit.status = Status::NotAvailable;
        fit.message = "no such distribution";
        return fit;
    }
    if (family == nullptr) {
        fit.status = Status::NotAvailable;
        fit.message =
            std::string("censored data are not available for the ") + row->name + " distribution";
        return fit;
    }
    if (sample.data.empty()) {
        fit.status = Status::NotAvailable;
        fit.message = "no observations";
        return fit;
    }
    const Prepared prep = prepare(row, family, sample);
    const Support sup = support_of(row);
    for (const Group& g : prep.groups) {
        if (impossible(sup, g)) {
            fit.status = Status::NoMaximum;
            fit.message = std::string("every ") + row->name +
                          " distribution gives probability 0 to an observation " +
                          support_words(sup);
            fit.log_likelihood = -INF;
            return fit;
        }
    }

    Search s;
    s.prep = &prep;
    for (int i = 0; i < row->parameter_count; ++i)
        if (!fixed.held[i]) s.index[s.dims++] = i;
    fit.free_parameters = s.dims;

    // The candidates: the pseudo-values' moments, the caller's start, the
    // exact fit of the pseudo-values; the one of the highest likelihood.
    std::vector<double> pseudo;
    const Moments m = moments_of(prep, sup, &pseudo);
    std::vector<dist_params> candidates = {family->start(m), start};
    if (!pseudo.empty()) {
        const MlFit exact = fit_ml(type, Sample{pseudo.data(), pseudo.size()}, fixed, start);
        if (exact.status == Status::Done) candidates.push_back(exact.params);
    }
    bool any_valid = false;
    double best = NaN;
    for (dist_params c : candidates) {
        for (int j = 0; j < s.dims; ++j) {
            const int i = s.index[j];
            const double most = family->most[i];
            if (most > 0 && !(param(c, i) < most / 10)) param(c, i) = most / 10;
        }
        if (!with_held(type, fixed, row, &c)) continue;
        any_valid = true;
        const double v = sum_log(prep, c);
        if (std::isnan(best) || v > best) {
            best = v;
            s.origin = c;
        }
    }
    if (!any_valid) {
        fit.status = Status::NotAvailable;
        fit.message = std::string("the held values define no ") + row->name + " distribution";
        return fit;
    }
    fit.params = s.origin;
    fit.log_likelihood = best;
    if (best == INF) {
        fit.status = Status::NoMaximum;
        fit.message = "the likelihood is infinite at the held values";
        return fit;
    }
    if (s.dims == 0) {
        fit.status = Status::Done;
        return fit;
    }
    // An exact observation at the end of the support where a free shape
    // below 1 gives the density a pole: the likelihood is unbounded there.
    for (int j = 0; j < s.dims; ++j) {
        const int i = s.index[j];
        if (!family->pole_shapes[i]) continue;
        dist_params probe = s.origin;
        param(probe, i) = 0.5;
        complete(type, &probe);
        if (sum_log(prep, probe) == INF) {
            fit.status = Status::NoMaximum;
            fit.message = "the likelihood has no maximum: it grows without bound as " +
                          letter_of(row, i) + " goes to 0 (an exact observation at " +
                          (sup.high == 1 ? "an end of the support)" : "0)");
            return fit;
        }
    }

    if (!(best > -INF)) {
        fit.status = Status::NoMaximum;
        fit.message = std::string("no ") + row->name +
                      " distribution found gives every observation a probability above 0";
        return fit;
    }
    set_bounds(s);
    Point theta = {0, 0, 0};
    const Outcome out = run_search(s, theta);
    fit.params = point_of(s, theta.data());
    fit.log_likelihood = out.value;
    if (s.infinite) {
        fit.status = Status::NoMaximum;
        fit.message = "the likelihood has no maximum: it grows without bound";
        return fit;
    }
    if (!out.converged) {
        fit.status = Status::Failed;
        fit.message = "the search for the maximum did not converge (" +
                      std::to_string(s.evaluations) + " evaluations, log-likelihood " +
                      std::to_string(out.value) + ")";
        return fit;
    }
    for (int j = 0; j < s.dims; ++j) {
        const bool at_lower = theta[j] < s.lower[j] + AT_EDGE;
        if (at_lower || theta[j] > s.upper[j] - AT_EDGE) {
            fit.status = Status::NoMaximum;
            fit.message = no_maximum(growing(s, j, !at_lower));
            return fit;
        }
    }
    // The likelihood must curve down in every direction; where it levels
    // off, the search has only come as far as the rounding lets it toward a
    // maximum that no parameters reach.
    const Curvature c = curvature(s, theta, out.value);
    const double noise = 1e-6 * std::max(1.0, std::fabs(out.value));
    if (!(c.largest < -noise) || !(c.largest < -1e-9 * std::fabs(c.smallest))) {
        fit.status = Status::NoMaximum;
        int j = 0;
        if (s.dims > 1 && std::fabs(theta[1]) > std::fabs(theta[0])) j = 1;
        fit.message = std::fabs(theta[j]) > 1 ? no_maximum(growing(s, j, theta[j] > 0))
                                              : no_maximum("toward a limit no parameters reach");
        return fit;
    }
    fit.status = Status::Done;
    return fit;
}

Errors standard_errors_censored(int16_t type, const MlFit& fit, const CensoredSample& sample,
                                const Fixed& fixed) {
    Errors e;
    const dist_row* row = dist_row_of(type);
    const Family* family = family_of(type);
    if (row == nullptr || family == nullptr) {
        e.message = "censored data are not available for this distribution";
        return e;
    }
    if (fit.status != Status::Done) {
        e.message = "there is no maximum-likelihood fit";
        return e;
    }
    const Prepared prep = prepare(row, family, sample);
    std::array<bool, 3> free{};
    for (int i = 0; i < row->parameter_count; ++i) free[i] = !fixed.held[i];
    if (type == DT_WEIBULL) return weibull_errors(prep, fit.params, free);
    return information_errors([&](const dist_params& q) { return sum_log(prep, q); }, fit.params,
                              free);
}

}  // namespace lik
