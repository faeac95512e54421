// The fits of two or three parameters that no single equation gives: the
// Beta, the Logistic and the F by the damped Newton search of solve.h on
// their analytic gradients and Hessians, and the Triangular, whose mode's
// best value for given ends is one of the observations, by turns of the
// best mode for the ends and the best ends for the mode.  A held parameter
// leaves a score equation in the other, solved on a bracket.
//
// Each search starts from the program's estimate when it gives a
// distribution, and from the fit's own starts besides where the likelihood
// may have more than one summit (the F, the Triangular); the best summit is
// taken, and a search that ends below its start is a failure.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "likelihood/families.h"
#include "likelihood/solve.h"
#include "stats/special.h"

namespace lik {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double LN_2 = 0.69314718055994530942;
constexpr double PI = 3.14159265358979323846;

constexpr Coordinate POSITIVE = {0, 1, 1e300};
// What one more Newton step may add at a maximum (log-likelihood units).
constexpr double GAIN_AT_MAXIMUM = 1e-7;

bool usable(double v) {
    return std::isfinite(v) && v > 0;
}

// The fit at a search's summit, or why there is none.
MlFit summit(int16_t type, const SearchResult& found, const dist_params& p, double start_value,
             const Sample& sample, const Fixed& fixed) {
    if (found.outcome == SearchResult::NoStart)
        return failed("the search found no starting point with a finite likelihood");
    if (found.outcome != SearchResult::Converged || !(found.gain < GAIN_AT_MAXIMUM))
        return failed("the search stopped short of the maximum (one more step would add " +
                      number(found.gain) + " to the log-likelihood)");
    if (found.f < start_value - 1e-9 * std::fabs(start_value))
        return failed("the search ended below its starting point");
    return fit_at(type, p, sample, fixed);
}

}  // namespace

// ---- Beta -------------------------------------------------------------------------

MlFit ml_beta(const Sample& sample, const Fixed& fixed, const dist_params& start) {
    MlFit refusal;
    if (!held_acceptable(DT_BETA, fixed, {Domain::Positive, Domain::Positive}, &refusal))
        return refusal;
    const size_t outside = count_below(sample, 0) + count_above(sample, 1);
    if (outside > 0) return outside_support(DT_BETA, outside, "outside [0, 1]");
    if (edge_refuses(DT_BETA, count_at_or_below(sample, 0), "at 0", fixed, 0, 1, "first shape a",
                     &refusal) ||
        edge_refuses(DT_BETA, count_at_or_above(sample, 1), "at 1", fixed, 1, 1, "second shape b",
                     &refusal))
        return refusal;
    if (all_held(DT_BETA, fixed)) return fit_at(DT_BETA, with_held(fixed, {}), sample, fixed);
    // The sufficient statistics: the means of ln x and ln(1 - x) (finite:
    // the ends pass only with their shape held at 1, whose term is then 0).
    const double count = static_cast<double>(sample.n);
    double s1 = 0;
    double s2 = 0;
    for (size_t i = 0; i < sample.n; ++i) {
        const double x = sample.values[i];
        if (x > 0) s1 += std::log(x);
        if (x < 1) s2 += std::log1p(-x);
    }
    s1 /= count;
    s2 /= count;
    if (fixed.held[0] || fixed.held[1]) {
        // ψ(a + b) - ψ(free) + mean ln(its side) = 0, decreasing in the free shape.
        const int free = fixed.held[0] ? 1 : 0;
        const double held = fixed.value[1 - free];
        const double side = free == 1 ? s2 : s1;
        const double shape =
            root_of_decreasing([&](double v) { return digamma(v + held) - digamma(v) + side; }, 1);
        if (!(shape > 0)) return failed("the Beta's shape equation has no root");
        dist_params p = with_held(fixed, {shape, shape, 0});
        return fit_at(DT_BETA, p, sample, fixed);
    }
    if (sample.values[0] == sample.values[sample.n - 1]) return all_equal("the spread");
    auto objective = [&](const Vec3& x, double* f, Vec3* g, Mat3* h) {
        const double a = x[0];
        const double b = x[1];
        *f = count * (log_gamma(a + b) - log_gamma(a) - log_gamma(b) + (a - 1) * s1 + (b - 1) * s2);
        const double dab = digamma(a + b);
        (*g)[0] = count * (dab - digamma(a) + s1);
        (*g)[1] = count * (dab - digamma(b) + s2);
        const double tab = trigamma(a + b);
        (*h)[0][0] = count * (tab - trigamma(a));
        (*h)[1][1] = count * (tab - trigamma(b));
        (*h)[0][1] = (*h)[1][0] = count * tab;
        return true;
    };
    // The moments' start: a + b = m(1 - m)/v - 1; the uniform one where
    // that gives no Beta.
    Vec3 x0 = {start.p1, start.p2, 0};
    if (!usable(x0[0]) || !usable(x0[1])) {
        const double m = mean_of(sample);
        const double sd = rms_about(sample, m);
        const double total = m * (1 - m) / (sd * sd) - 1;
        x0 = {m * total, (1 - m) * total, 0};
        if (!usable(x0[0]) || !usable(x0[1])) x0 = {1, 1, 0};
    }
    double start_value = 0;
    Vec3 unused_g;
    Mat3 unused_h;
    objective(x0, &start_value, &unused_g, &unused_h);
    const SearchResult found = maximise(2, objective, {POSITIVE, POSITIVE, POSITIVE}, x0);
    return summit(DT_BETA, found, {found.x[0], found.x[1], 0}, start_value, sample, fixed);
}

// ---- Logistic ---------------------------------------------------------------------

// In η = 1/b and τ = a/b the log-likelihood n ln η + sum φ(η x - τ), with
// φ(z) = -z - 2 ln(1 + e^-z), is concave: Newton's search there finds the
// one maximum.  The values are taken about a centre near the fitted a and
// in units of their spread, so that η x - τ keeps its digits and the
// Hessian stays within the range of a double.
MlFit ml_logistic(const Sample& sample, const Fixed& fixed, const dist_params& start) {
    MlFit refusal;
    if (!held_acceptable(DT_LOGISTIC, fixed, {Domain::Any, Domain::Positive}, &refusal))
        return refusal;
    if (all_held(DT_LOGISTIC, fixed))
        return fit_at(DT_LOGISTIC, with_held(fixed, {}), sample, fixed);
    const size_t n = sample.n;
    const double count = static_cast<double>(n);
    // φ'(z) = -tanh(z/2), φ''(z) = -(1 - tanh²(z/2)) / 2.
    auto slope = [](double z) { return -std::tanh(z / 2); };
    if (fixed.held[1]) {
        // The location: sum tanh((x - a) / 2b) = 0, falling in a.
        const double b = fixed.value[1];
        auto score = [&](double a) {
            double sum = 0;
            for (size_t i = 0; i < n; ++i) sum -= slope((sample.values[i] - a) / b);
            return sum;
        };
        const double a = root_between(score, sample.values[0], sample.values[n - 1]);
        if (std::isnan(a)) return failed("the Logistic's location equation has no root");
        return fit_at(DT_LOGISTIC, {a, b, 0}, sample, fixed);
    }
    if (fixed.held[0]) {
        // The scale: n/η + sum (x - a) φ'(η (x - a)) = 0, falling in η.
        const double a = fixed.value[0];
        auto score = [&](double eta) {
            double sum = 0;
            for (size_t i = 0; i < n; ++i) {
                const double d = sample.values[i] - a;
                sum += d * slope(eta * d);
            }
            return count / eta + sum;
        };
        const double spread = rms_about(sample, a);
        const double eta = spread > 0 ? root_of_decreasing(score, PI / (std::sqrt(3.0) * spread))
                                      : std::numeric_limits<double>::quiet_NaN();
        if (!(eta > 0) || !std::isfinite(eta))
            return no_maximum("all the observations equal the held " +
                              parameter_text(DT_LOGISTIC, 0, a) +
                              ": the likelihood grows without bound as b shrinks to 0");
        return fit_at(DT_LOGISTIC, {a, 1 / eta, 0}, sample, fixed);
    }
    if (sample.values[0] == sample.values[n - 1]) return all_equal("the scale b");
    const size_t half = n / 2;
    const double median = sample.values[half];
    double a0 = std::isfinite(start.p1) ? start.p1 : median;
    if (!(a0 >= sample.values[0] && a0 <= sample.values[n - 1])) a0 = median;
    const double centre = a0;
    const double unit = rms_about(sample, centre);
    double b0 = start.p2;
    if (!usable(b0)) b0 = std::sqrt(3.0) * unit / PI;
    std::vector<double> d(n);
    for (size_t i = 0; i < n; ++i) d[i] = (sample.values[i] - centre) / unit;
    auto objective = [&](const Vec3& x, double* f, Vec3* g, Mat3* h) {
        const double eta = x[0];
        const double tau = x[1];
        double value = count * std::log(eta);
        double s = 0, sx = 0, c = 0, cx = 0, cxx = 0;
        for (double v : d) {
            const double z = eta * v - tau;
            const double az = std::fabs(z);
            value += -az - 2 * std::log1p(std::exp(-az));
            const double t = std::tanh(z / 2);
            const double curve = -(1 - t * t) / 2;
            s += -t;
            sx += -t * v;
            c += curve;
            cx += curve * v;
            cxx += curve * v * v;
        }
        *f = value;
        (*g)[0] = count / eta + sx;
        (*g)[1] = -s;
        (*h)[0][0] = -count / (eta * eta) + cxx;
        (*h)[0][1] = (*h)[1][0] = -cx;
        (*h)[1][1] = c;
        return std::isfinite(value);
    };
    const Vec3 x0 = {unit / b0, 0, 0};
    double start_value = 0;
    Vec3 unused_g;
    Mat3 unused_h;
    objective(x0, &start_value, &unused_g, &unused_h);
    const SearchResult found = maximise(2, objective, {POSITIVE, Coordinate{}, Coordinate{}}, x0);
    const double b = unit / found.x[0];
    return summit(DT_LOGISTIC, found, {centre + found.x[1] / found.x[0] * unit, b, 0}, start_value,
                  sample, fixed);
}

// ---- F ----------------------------------------------------------------------------

namespace {

// The F's log-likelihood in m (numerator) and d (denominator degrees of
// freedom) with its derivatives:
//   n [lnΓ(h) - lnΓ(m/2) - lnΓ(d/2) + (m/2) ln(m/d)] + (m/2 - 1) sum ln x
//   - h sum ln(1 + m x / d),   h = (m + d) / 2.
struct FLikelihood {
    const Sample& sample;
    double count;
    double sum_log;

    bool operator()(const Vec3& p, double* f, Vec3* g, Mat3* h) const {
        const double m = p[0];
        const double d = p[1];
        const double half = (m + d) / 2;
        double a = 0, b0 = 0, b1 = 0, c00 = 0, c10 = 0, c11 = 0;
        for (size_t i = 0; i < sample.n; ++i) {
            const double x = sample.values[i];
            const double t = d + m * x;
            a += std::log1p(m * x / d);
            const double inv = 1 / t;
            b0 += inv;
            b1 += x * inv;
            c00 += inv * inv;
            c10 += x * inv * inv;
            c11 += x * x * inv * inv;
        }
        *f = count *
                 (log_gamma(half) - log_gamma(m / 2) - log_gamma(d / 2) + m / 2 * std::log(m / d)) +
             (m / 2 - 1) * sum_log - half * a;
        const double dh = digamma(half);
        (*g)[0] = count * (dh - digamma(m / 2) + std::log(m / d) + 1) / 2 + sum_log / 2 - a / 2 -
                  half * b1;
        (*g)[1] = count * (dh - digamma(d / 2) - m / d) / 2 - a / 2 + half * m / d * b1;
        const double th = trigamma(half);
        (*h)[0][0] = count * ((th - trigamma(m / 2)) / 4 + 1 / (2 * m)) - b1 + half * c11;
        (*h)[1][1] = count * ((th - trigamma(d / 2)) / 4 + 1 / (2 * d)) - b0 + half * c00;
        (*h)[0][1] = (*h)[1][0] = count * th / 4 - (b0 + b1) / 2 + half * c10;
        return std::isfinite(*f);
    }
};

// Beyond this many degrees of freedom a search is taken to run off: the
// log-likelihood there is flat to within its own rounding (the log-gammas
// of n/2 and (m + n)/2 nearly cancel), and the limits below decide.
constexpr double F_CEILING = 1e6;
// A search that has not settled in this many steps is left to the limits
// too: it is creeping along the flat ridge towards one of them.
constexpr int F_STEPS = 100;

// The F's limits as one parameter grows without bound: with n, a Gamma of
// shape and rate m/2 (a Chi-square over its degrees of freedom); with m,
// the reciprocal of one with shape and scale n/2.  Both have the form
// sum [k ln k - lnΓ(k) + (k - 1) ln y - k y] less the Jacobian's sum ln x
// for y = 1/x, with k = m/2 or n/2, held (`held_k` > 0) or at its best:
// ln k - ψ(k) = mean (y - 1 - ln y).
double f_limit(const Sample& sample, bool reciprocal, double held_k) {
    const double count = static_cast<double>(sample.n);
    double sum_y = 0, sum_log_y = 0, excess = 0, jacobian = 0;
    for (size_t i = 0; i < sample.n; ++i) {
        const double x = sample.values[i];
        const double y = reciprocal ? 1 / x : x;
        sum_y += y;
        sum_log_y += std::log(y);
        // y - 1 - ln y, which keeps its digits near y = 1.
        excess += (y - 1) - std::log1p(y - 1);
        if (reciprocal) jacobian += 2 * std::log(x);
    }
    double k = held_k;
    if (!(k > 0)) {
        const double s = excess / count;
        if (!(s > 0)) return INF;
        k = root_of_decreasing([s](double v) { return log_minus_digamma(v) - s; }, 0.5 / s);
        if (!(k > 0)) return INF;
    }
    return count * (k * std::log(k) - log_gamma(k)) + (k - 1) * sum_log_y - k * sum_y - jacobian;
}

}  // namespace

MlFit ml_f(const Sample& sample, const Fixed& fixed, const dist_params& start) {
    MlFit refusal;
    if (!held_acceptable(DT_F, fixed, {Domain::Positive, Domain::Positive}, &refusal))
        return refusal;
    if (nonnegative_refuses(DT_F, sample, fixed, 0, 2, "numerator degrees of freedom m", &refusal))
        return refusal;
    if (all_held(DT_F, fixed)) return fit_at(DT_F, with_held(fixed, {}), sample, fixed);
    if (sample.values[0] == sample.values[sample.n - 1]) return all_equal("the spread");
    double sum_log = 0;
    for (size_t i = 0; i < sample.n; ++i)
        if (sample.values[i] > 0) sum_log += std::log(sample.values[i]);
    const FLikelihood full{sample, static_cast<double>(sample.n), sum_log};
    // The free parameters alone, the held one kept.
    const int free_count = 2 - fixed.held[0] - fixed.held[1];
    const int first_free = fixed.held[0] ? 1 : 0;
    auto objective = [&](const Vec3& x, double* f, Vec3* g, Mat3* h) {
        Vec3 p = {fixed.value[0], fixed.value[1], 0};
        if (free_count == 2) {
            p = x;
        } else {
            p[first_free] = x[0];
        }
        Vec3 gp{};
        Mat3 hp{};
        if (!full(p, f, &gp, &hp)) return false;
        if (free_count == 2) {
            *g = gp;
            *h = hp;
        } else {
            (*g)[0] = gp[first_free];
            (*h)[0][0] = hp[first_free][first_free];
        }
        return true;
    };
    // Starts: the program's estimate, the moments (mean d/(d - 2), then m
    // from the variance), and two plain ones.
    std::vector<Vec3> starts;
    if (usable(start.p1) && usable(start.p2)) starts.push_back({start.p1, start.p2, 0});
    const double mean = mean_of(sample);
    const double sd = rms_about(sample, mean);
    const double variance = sd * sd;
    if (mean > 1) {
        const double d = 2 * mean / (mean - 1);
        double m = 2;
        if (d > 4) {
            const double denom = variance * (d - 2) * (d - 2) * (d - 4) - 2 * d * d;
            if (denom > 0) m = 2 * d * d * (d - 2) / denom;
        }
        starts.push_back({m, d, 0});
    }
    starts.push_back({2, 10, 0});
    starts.push_back({10, 10, 0});
    const Coordinate degrees = {0, 1, F_CEILING};
    MlFit best = failed("the search found no maximum");
    double best_value = -INF;
    for (const Vec3& s : starts) {
        const Vec3 x0 = free_count == 2 ? s : Vec3{s[first_free], 0, 0};
        const SearchResult found =
            maximise(free_count, objective, {degrees, degrees, degrees}, x0, F_STEPS);
        // A search that runs off says nothing by its last value, which
        // loses its digits out there: the limits below decide.
        if (found.outcome != SearchResult::Converged || !(found.f > best_value)) continue;
        Vec3 p = {fixed.value[0], fixed.value[1], 0};
        if (free_count == 2) {
            p = found.x;
        } else {
            p[first_free] = found.x[0];
        }
        best_value = found.f;
        best = summit(DT_F, found, {p[0], p[1], 0}, -INF, sample, fixed);
    }
    // The likelihood's supremum as n, or m, grows without bound: a summit
    // below it is no maximum.
    const double n_limit =
        fixed.held[1] ? -INF : f_limit(sample, false, fixed.held[0] ? fixed.value[0] / 2 : 0);
    const double m_limit =
        fixed.held[0] ? -INF : f_limit(sample, true, fixed.held[1] ? fixed.value[1] / 2 : 0);
    if (!(best_value >= std::max(n_limit, m_limit))) {
        return no_maximum(n_limit >= m_limit
                              ? "the F's denominator degrees of freedom n grow without bound: the "
                                "data look like a Chi-square divided by its degrees of freedom"
                              : "the F's numerator degrees of freedom m grow without bound: the "
                                "data look like the reciprocal of a Chi-square divided by its "
                                "degrees of freedom");
    }
    if (usable(start.p1) && usable(start.p2)) {
        double start_value = 0;
        Vec3 g;
        Mat3 h;
        const Vec3 x0 =
            free_count == 2 ? Vec3{start.p1, start.p2, 0} : Vec3{first_free ? start.p2 : start.p1};
        if (objective(x0, &start_value, &g, &h) &&
            best_value < start_value - 1e-9 * std::fabs(start_value))
            return failed("the search ended below its starting point");
    }
    return best;
}

// ---- Triangular -------------------------------------------------------------------

namespace {

// The Triangular's log-likelihood over the ends a, b and the mode m:
//   n ln 2 - n ln(b - a) + sum_{x < m} ln((x - a)/(m - a))
//   + sum_{x > m} ln((b - x)/(b - m)).
// For given ends it is convex in m between two observations, so the best
// mode is an observation; for a given mode the ends come from a Newton
// search.
class TriangleFit {
  public:
    TriangleFit(const Sample& sample, const Fixed& fixed)
        : x_(sample.values),
          n_(sample.n),
          count_(static_cast<double>(sample.n)),
          fixed_(fixed),
          suffix_(sample.n + 1) {}

    // The best mode among the observations for ends a and b (all within
    // them), with its log-likelihood; `current` wins ties.
    double best_mode(double a, double b, double current, double* value) {
        suffix_[n_] = 0;
        for (size_t i = n_; i-- > 0;) suffix_[i] = suffix_[i + 1] + std::log(b - x_[i]);
        const double base = count_ * LN_2 - count_ * std::log(b - a);
        double best = current;
        double best_value = -INF;
        bool current_seen = false;
        double prefix = 0;
        size_t i = 0;
        while (i < n_) {
            size_t j = i;
            while (j < n_ && x_[j] == x_[i]) ++j;
            const double m = x_[i];
            const double left = static_cast<double>(i);
            const double right = static_cast<double>(n_ - j);
            double v = base + prefix + suffix_[j];
            if (i > 0) v -= left * std::log(m - a);
            if (j < n_) v -= right * std::log(b - m);
            if (m == current) {
                current_seen = true;
                if (v >= best_value) {
                    best_value = v;
                    best = m;
                }
            } else if (v > best_value) {
                best_value = v;
                best = m;
            }
            for (size_t k = i; k < j; ++k) prefix += std::log(x_[k] - a);
            i = j;
        }
        // A current mode between the observations (a held one, or a
        // start's) is never better than the best of them; it wins only ties.
        if (!current_seen) {
            const double v = value_at(a, b, current);
            if (v >= best_value) {
                best_value = v;
                best = current;
            }
        }
        *value = best_value;
        return best;
    }

    // The log-likelihood at a, b, m.
    double value_at(double a, double b, double m) const {
        double v = count_ * LN_2 - count_ * std::log(b - a);
        for (size_t i = 0; i < n_; ++i) {
            if (x_[i] < m) {
                v += std::log((x_[i] - a) / (m - a));
            } else if (x_[i] > m) {
                v += std::log((b - x_[i]) / (b - m));
            }
        }
        return v;
    }

    // The best free ends for mode m from *a, *b; false when the search
    // fails (then the log-likelihood at the point reached is in *value).
    bool best_ends(double m, double* a, double* b, double* value) {
        const size_t left = static_cast<size_t>(std::lower_bound(x_, x_ + n_, m) - x_);
        const size_t right_from = static_cast<size_t>(std::upper_bound(x_, x_ + n_, m) - x_);
        bool a_free = !fixed_.held[0];
        bool b_free = !fixed_.held[1];
        // With no observation below the mode the likelihood rises as a
        // comes up to it; so for b above the mode.
        if (a_free && left == 0) {
            *a = m;
            a_free = false;
        }
        if (b_free && right_from == n_) {
            *b = m;
            b_free = false;
        }
        const double lowest = x_[0];
        const double highest = x_[n_ - 1];
        const double gap = std::max((highest - lowest) / count_, 1e-12);
        if (a_free && !(*a < lowest)) *a = lowest - gap;
        if (b_free && !(*b > highest)) *b = highest + gap;
        const int dims = a_free + b_free;
        if (dims == 0) {
            *value = value_at(*a, *b, m);
            return true;
        }
        const double n_left = static_cast<double>(left);
        const double n_right = static_cast<double>(n_ - right_from);
        auto objective = [&](const Vec3& x, double* f, Vec3* g, Mat3* h) {
            const double ea = a_free ? x[0] : *a;
            const double eb = b_free ? x[a_free ? 1 : 0] : *b;
            const double w = eb - ea;
            double v = count_ * LN_2 - count_ * std::log(w);
            double ga = count_ / w, gb = -count_ / w;
            double haa = count_ / (w * w), hbb = haa;
            const double hab = -count_ / (w * w);
            if (a_free) {
                v -= n_left * std::log(m - ea);
                ga += n_left / (m - ea);
                haa += n_left / ((m - ea) * (m - ea));
                for (size_t i = 0; i < left; ++i) {
                    const double t = x_[i] - ea;
                    v += std::log(t);
                    ga -= 1 / t;
                    haa -= 1 / (t * t);
                }
            }
            if (b_free) {
                v -= n_right * std::log(eb - m);
                gb -= n_right / (eb - m);
                hbb += n_right / ((eb - m) * (eb - m));
                for (size_t i = right_from; i < n_; ++i) {
                    const double t = eb - x_[i];
                    v += std::log(t);
                    gb += 1 / t;
                    hbb -= 1 / (t * t);
                }
            }
            // The held sides' own terms do not move with the free ends.
            *f = v;
            if (a_free && b_free) {
                *g = {ga, gb, 0};
                (*h)[0] = {haa, hab, 0};
                (*h)[1] = {hab, hbb, 0};
            } else if (a_free) {
                *g = {ga, 0, 0};
                (*h)[0] = {haa, 0, 0};
            } else {
                *g = {gb, 0, 0};
                (*h)[0] = {hbb, 0, 0};
            }
            return std::isfinite(v);
        };
        const Coordinate below = {lowest, -1, 1e300};
        const Coordinate above = {highest, 1, 1e300};
        Vec3 x0{};
        std::array<Coordinate, 3> coordinates{};
        int k = 0;
        if (a_free) {
            x0[k] = *a;
            coordinates[k++] = below;
        }
        if (b_free) {
            x0[k] = *b;
            coordinates[k++] = above;
        }
        const SearchResult found = maximise(dims, objective, coordinates, x0);
        k = 0;
        if (found.outcome != SearchResult::NoStart) {
            if (a_free) *a = found.x[k++];
            if (b_free) *b = found.x[k++];
        }
        *value = value_at(*a, *b, m);
        return found.outcome == SearchResult::Converged && found.gain < GAIN_AT_MAXIMUM;
    }

  private:
    const double* x_;
    size_t n_;
    double count_;
    const Fixed& fixed_;
    std::vector<double> suffix_;
};

}  // namespace

MlFit ml_triangular(const Sample& sample, const Fixed& fixed, const dist_params& start) {
    MlFit refusal;
    if (!held_acceptable(DT_TRIANGULAR, fixed, {}, &refusal)) return refusal;
    const size_t n = sample.n;
    const double lowest = sample.values[0];
    const double highest = sample.values[n - 1];
    if (held_ends_refuse(DT_TRIANGULAR, sample, fixed, &refusal)) return refusal;
    if (fixed.held[0] && fixed.held[1] && !(fixed.value[0] < fixed.value[1]))
        return not_available("the held a must lie below the held b");
    if (fixed.held[2] && ((fixed.held[0] && fixed.value[2] < fixed.value[0]) ||
                          (fixed.held[1] && fixed.value[2] > fixed.value[1])))
        return not_available("the held mode m must lie between the ends a and b");
    if (all_held(DT_TRIANGULAR, fixed))
        return fit_at(DT_TRIANGULAR, with_held(fixed, {}), sample, fixed);
    if (lowest == highest && !fixed.held[0] && !fixed.held[1]) return all_equal("b - a");

    // The search runs on the values from the smallest in units of their
    // range, where its sums and their squares keep to the range of a
    // double whatever the data's scale.
    double unit = highest - lowest;
    if (!(unit > 0)) {
        if (fixed.held[0]) unit = lowest - fixed.value[0];
        if (fixed.held[1]) unit = std::max(unit, fixed.value[1] - highest);
        if (!(unit > 0)) unit = 1;
    }
    auto scaled = [&](double v) { return (v - lowest) / unit; };
    std::vector<double> values(n);
    for (size_t i = 0; i < n; ++i) values[i] = scaled(sample.values[i]);
    Fixed held = fixed;
    for (int i = 0; i < 3; ++i)
        if (held.held[i]) held.value[i] = scaled(fixed.value[i]);

    TriangleFit fit({values.data(), n}, held);
    // From ends (a, b) and a mode: turns of the best mode for the ends and
    // the best ends for the mode until the mode stays.  Each turn raises
    // the likelihood or leaves it, so the turns end.
    struct Summit {
        double a, b, m, value;
        bool converged;
    };
    auto climb = [&](double a, double b, double m) {
        a = held.held[0] ? held.value[0] : a;
        b = held.held[1] ? held.value[1] : b;
        m = held.held[2] ? held.value[2] : m;
        Summit s{a, b, m, -INF, false};
        for (int turn = 0; turn < 200; ++turn) {
            s.converged = fit.best_ends(s.m, &s.a, &s.b, &s.value);
            if (!s.converged || held.held[2]) break;
            double value = 0;
            const double mode = fit.best_mode(s.a, s.b, s.m, &value);
            if (mode == s.m) break;
            s.m = mode;
        }
        return s;
    };
    const double top = values[n - 1];
    const double gap = 1 / static_cast<double>(n);
    std::vector<Summit> summits;
    // The nearest ends with their best mode; the program's estimate, when it
    // is a Triangular that covers the data; then wider ends with the modes at
    // the ends, the quartiles and the middle.
    {
        const double a = held.held[0] ? held.value[0] : -gap;
        const double b = held.held[1] ? held.value[1] : top + gap;
        double value = 0;
        summits.push_back(climb(a, b, fit.best_mode(a, b, values[n / 2], &value)));
    }
    if (std::isfinite(start.p1) && std::isfinite(start.p2) && start.p1 < lowest &&
        start.p2 > highest && start.p3 >= start.p1 && start.p3 <= start.p2) {
        const double a = scaled(start.p1);
        const double b = scaled(start.p2);
        double value = 0;
        summits.push_back(climb(a, b, fit.best_mode(a, b, scaled(start.p3), &value)));
    }
    if (!held.held[2]) {
        for (double m : {values[0], top, values[n / 4], values[(3 * n) / 4]})
            summits.push_back(climb(-0.25 - gap, top + 0.25 + gap, m));
    }
    const Summit* best = nullptr;
    for (const Summit& s : summits)
        if (s.converged && (best == nullptr || s.value > best->value)) best = &s;
    if (best == nullptr)
        return failed("the search for the Triangular's ends stopped short of the maximum");
    // A free mode is an observation: the one it was found at.
    const double mode =
        held.held[2]
            ? fixed.value[2]
            : sample
                  .values[std::lower_bound(values.begin(), values.end(), best->m) - values.begin()];
    const dist_params p =
        with_held(fixed, {lowest + unit * best->a, lowest + unit * best->b, mode});
    return fit_at(DT_TRIANGULAR, p, sample, fixed);
}

}  // namespace lik
