// The families' shared pieces: outcomes, checks, special functions, roots
// and the Newton search (solve.h).

#include "likelihood/solve.h"

#include <algorithm>
#include <boost/math/policies/policy.hpp>
#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/trigamma.hpp>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdio>
#include <limits>

#include "stats/catalogue.h"

namespace lik {

namespace {

namespace policies = boost::math::policies;
// Errors come back as values (NaN, infinity) for the searches to see, and
// doubles are computed as doubles.
using Policy = policies::policy<
    policies::domain_error<policies::ignore_error>, policies::pole_error<policies::ignore_error>,
    policies::overflow_error<policies::ignore_error>,
    policies::evaluation_error<policies::ignore_error>, policies::promote_double<false>>;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The digamma function is minus this number at 1, and inverse_digamma uses it in its start for
// very negative y.
constexpr double EULER = 0.57721566490153286061;

// A result without a fit carries minus infinity and NaN instead of zeros, so that it cannot pass
// for a likelihood or parameters that were computed.
MlFit outcome(Status status, const std::string& message) {
    MlFit fit;
    fit.status = status;
    fit.message = message;
    fit.log_likelihood = -INF;
    fit.params = {NaN, NaN, NaN};
    return fit;
}

// SRC_P1 + index picks the entry, so index counts from 0 and the sources of p1 to p3 must be
// consecutive. The first entry with a letter wins, and a parameter without one is written "?".
const char* letter_of(const dist_row* row, int index) {
    for (const dist_parameter& line : row->parameters)
        if (line.letter != nullptr && line.source == SRC_P1 + index) return line.letter;
    return "?";
}

}  // namespace

// ---- outcomes -----------------------------------------------------------------

MlFit fit_at(int16_t type, const dist_params& found, const Sample& sample, const Fixed& fixed) {
    const dist_row* row = dist_row_of(type);
    // The held values as they were given, whatever a family's arithmetic
    // made of them on the way.
    dist_params p = found;
    if (fixed.held[0]) p.p1 = fixed.value[0];
    // A held flag beyond the type's parameter count is passed over here and in the count of free
    // parameters below.
    if (fixed.held[1] && row->parameter_count > 1) p.p2 = fixed.value[1];
    if (fixed.held[2] && row->parameter_count > 2) p.p3 = fixed.value[2];
    // The check comes after the held values are put back, because found values that were valid by
    // themselves may not be so together with the held ones.
    if (!row->valid(&p))
        return failed(std::string("the search ended at values that define no ") + row->name);
    MlFit fit;
    fit.params = p;
    fit.log_likelihood = log_likelihood(type, p, sample);
    int held = 0;
    for (int i = 0; i < row->parameter_count; ++i) held += fixed.held[i];
    // The parameters left to the data: a type with 2 parameters and one held has 1 free.
    fit.free_parameters = row->parameter_count - held;
    // This test has to come before the general one for finiteness, which minus infinity would also
    // fail. With nothing held, minus infinity falls through to Failed, since no choice of the
    // user's explains it.
    if (fit.log_likelihood == -INF && held > 0) {
        fit.status = Status::NoMaximum;
        fit.message = std::string("every ") + row->name +
                      " with the held values gives probability 0 to some observation";
    } else if (!std::isfinite(fit.log_likelihood)) {
        fit.status = Status::Failed;
        fit.message = "the log-likelihood is not a finite number at the values found";
    } else {
        fit.status = Status::Done;
    }
    return fit;
}

MlFit no_maximum(const std::string& message) {
    return outcome(Status::NoMaximum, message);
}

MlFit failed(const std::string& message) {
    return outcome(Status::Failed, message);
}

MlFit not_available(const std::string& message) {
    return outcome(Status::NotAvailable, message);
}

std::string number(double value) {
    char text[32];
    // Six digits with a sign, a point and an exponent, as in -1.23457e-308, take 13 characters,
    // well within the buffer.
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string parameter_text(int16_t type, int index, double value) {
    return std::string(letter_of(dist_row_of(type), index)) + " = " + number(value);
}

std::string observations_lie(size_t count) {
    return std::to_string(count) + (count == 1 ? " observation lies" : " observations lie");
}

bool held_acceptable(int16_t type, const Fixed& fixed, const std::array<Domain, 3>& domains,
                     MlFit* refusal) {
    const dist_row* row = dist_row_of(type);
    for (int i = 0; i < 3; ++i) {
        if (!fixed.held[i]) continue;
        // This comes first because an index past the count has neither a letter nor a domain to be
        // checked against. The refusal counts from 1, so index 2 is reported as p3.
        if (i >= row->parameter_count) {
            *refusal = not_available(std::string("the ") + row->name + " has no parameter p" +
                                     std::to_string(i + 1) + " to hold");
            return false;
        }
        // NaN and the infinities are stopped before the domain tests. Domain::Any has no test of
        // its own, so this is the only one its values meet.
        if (!std::isfinite(fixed.value[i])) {
            *refusal = not_available(std::string("the held ") + letter_of(row, i) +
                                     " is not a finite number");
            return false;
        }
        const double v = fixed.value[i];
        const std::string held = "the held " + parameter_text(type, i, v);
        if (domains[i] == Domain::Positive && !(v > 0)) {
            *refusal = not_available(held + " must be greater than 0");
            return false;
        }
        // Both ends are excluded: a held 0 or 1 is refused as well as anything outside.
        if (domains[i] == Domain::Probability && !(v > 0 && v < 1)) {
            *refusal = not_available(held + " must lie between 0 and 1");
            return false;
        }
    }
    return true;
}

bool all_held(int16_t type, const Fixed& fixed) {
    const dist_row* row = dist_row_of(type);
    for (int i = 0; i < row->parameter_count; ++i)
        if (!fixed.held[i]) return false;
    return true;
}

dist_params with_held(const Fixed& fixed, const dist_params& free_values) {
    // The parameter count is not consulted here, so a held flag past it would be copied too;
    // held_acceptable refuses such flags and belongs before this call.
    return {fixed.held[0] ? fixed.value[0] : free_values.p1,
            fixed.held[1] ? fixed.value[1] : free_values.p2,
            fixed.held[2] ? fixed.value[2] : free_values.p3};
}

// ---- the sample ---------------------------------------------------------------

size_t count_below(const Sample& sample, double bound) {
    // The binary search needs the values in ascending order. For the values 0, 0, 1, 3 and the
    // bound 0, the four counts are 0 below, 2 at or below, 2 above and 4 at or above.
    return static_cast<size_t>(std::lower_bound(sample.values, sample.values + sample.n, bound) -
                               sample.values);
}

size_t count_at_or_below(const Sample& sample, double bound) {
    return static_cast<size_t>(std::upper_bound(sample.values, sample.values + sample.n, bound) -
                               sample.values);
}

size_t count_above(const Sample& sample, double bound) {
    // Taken as a complement, so that a value equal to the bound is counted on exactly one side and
    // the two counts add up to n.
    return sample.n - count_at_or_below(sample, bound);
}

size_t count_at_or_above(const Sample& sample, double bound) {
    return sample.n - count_below(sample, bound);
}

MlFit outside_support(int16_t type, size_t count, const char* where) {
    return no_maximum(observations_lie(count) + " " + where + ", where every " +
                      dist_row_of(type)->name + " has density 0");
}

bool edge_refuses(int16_t type, size_t count, const char* where, const Fixed& fixed, int index,
                  double edge, const char* shape, MlFit* refusal) {
    // Without observations at the edge the shape is unrestricted, whether held or not.
    if (count == 0) return false;
    const std::string there = std::to_string(count) +
                              (count == 1 ? " observation " : " observations ") + where +
                              (count == 1 ? " makes" : " make");
    // A free shape could be moved below the edge by the search, where these observations alone
    // make the likelihood infinite, so there is nothing to maximise.
    if (!fixed.held[index]) {
        *refusal = no_maximum(there + " the likelihood infinite for every " + shape + " below " +
                              number(edge));
        return true;
    }
    const double held = fixed.value[index];
    // The comparison is exact on purpose. With the edge at 1, a held 0.5 gives an infinite
    // likelihood and a held 2 gives 0; only a held 1 lets the fit go on.
    if (held == edge) return false;
    *refusal = no_maximum(there + (held < edge ? " the likelihood infinite" : " the likelihood 0") +
                          " at the held " + parameter_text(type, index, held));
    return true;
}

bool nonnegative_refuses(int16_t type, const Sample& sample, const Fixed& fixed, int index,
                         double edge, const char* shape, MlFit* refusal) {
    // Negative values must be dealt with first: once there are none, the count at or below 0
    // passed to edge_refuses is the count of zeros alone.
    const size_t outside = count_below(sample, 0);
    if (outside > 0) {
        *refusal = outside_support(type, outside, "below 0");
        return true;
    }
    return edge_refuses(type, count_at_or_below(sample, 0), "at 0", fixed, index, edge, shape,
                        refusal);
}

bool held_ends_refuse(int16_t type, const Sample& sample, const Fixed& fixed, MlFit* refusal) {
    // The values ascend, so the first is the smallest and the last the largest, and one comparison
    // at each end is enough. The sample must not be empty. An observation exactly at a held end is
    // accepted.
    if (fixed.held[0] && fixed.value[0] > sample.values[0]) {
        *refusal = no_maximum(observations_lie(count_below(sample, fixed.value[0])) +
                              " below the held " + parameter_text(type, 0, fixed.value[0]));
        return true;
    }
    if (fixed.held[1] && fixed.value[1] < sample.values[sample.n - 1]) {
        *refusal = no_maximum(observations_lie(count_above(sample, fixed.value[1])) +
                              " above the held " + parameter_text(type, 1, fixed.value[1]));
        return true;
    }
    return false;
}

MlFit all_equal(const char* spread) {
    return no_maximum(std::string("all the observations are equal: the likelihood grows without "
                                  "bound as ") +
                      spread + " shrinks to 0");
}

double mean_of(const Sample& sample) {
    double sum = 0;
    for (size_t i = 0; i < sample.n; ++i) sum += sample.values[i];
    const double mean = sum / static_cast<double>(sample.n);
    // One more pass takes out what the first sum rounded away.
    double residual = 0;
    for (size_t i = 0; i < sample.n; ++i) residual += sample.values[i] - mean;
    // About the exact mean the deviations add up to 0, so whatever they add up to here is n times
    // the error of the first mean.
    return mean + residual / static_cast<double>(sample.n);
}

double rms_about(const Sample& sample, double centre) {
    double largest = 0;
    for (size_t i = 0; i < sample.n; ++i)
        largest = std::max(largest, std::fabs(sample.values[i] - centre));
    // A largest deviation of 0 would lead to 0 / 0 below, and an infinite one to infinity /
    // infinity; both are already the answer.
    if (largest == 0 || !std::isfinite(largest)) return largest;
    double sum = 0;
    for (size_t i = 0; i < sample.n; ++i) {
        const double d = (sample.values[i] - centre) / largest;
        sum += d * d;
    }
    // Each scaled deviation lies within -1 and 1, so the sum is at most n. Deviations of 3e200 and
    // 4e200, whose squares would overflow, become 0.75 and 1: the sum is 1.5625, the root of its
    // half 0.884, and the result 3.54e200.
    return largest * std::sqrt(sum / static_cast<double>(sample.n));
}

// ---- special functions ----------------------------------------------------------

double digamma(double x) {
    return boost::math::digamma(x, Policy());
}

double trigamma(double x) {
    return boost::math::trigamma(x, Policy());
}

double log_minus_digamma(double x) {
    // Below 10 the subtraction costs little: at 10 it is 2.302585 - 2.251753 = 0.050833, fewer
    // than two digits lost. The loss grows with x, which is why larger values take the series.
    if (x < 10) return std::log(x) - digamma(x);
    // The asymptotic series, whose next term is below 1e-13 of the sum here.
    const double r = 1 / (x * x);
    // The powers of 1/x² are nested, so the signs alternate by themselves. At x = 10 the first
    // terms are 0.05 + 0.000833333 - 0.000000833 = 0.0508325.
    return 0.5 / x + r * (1.0 / 12 - r * (1.0 / 120 - r * (1.0 / 252 - r * (1.0 / 240 - r / 132))));
}

// Solves ψ(x) = y by Newton's method. For large x, ψ(x) is close to ln(x - 0.5), and near 0 it is
// close to -1/x - EULER; the two starts invert these. For y = -EULER, whose answer is 1, the start
// is 0.561 + 0.5 = 1.061.
double inverse_digamma(double y) {
    // Minka's start, within a few per cent everywhere; Newton's steps on the
    // convex increasing ψ then approach from one side.
    double x = y >= -2.22 ? std::exp(y) + 0.5 : -1 / (y + EULER);
    for (int i = 0; i < 40; ++i) {
        const double step = (digamma(x) - y) / trigamma(x);
        double next = x - step;
        // A step from too far right can land at or below 0, where ψ has its poles and other
        // branches. Dividing by 16 instead keeps x positive and still moves it quickly towards 0.
        if (next <= 0) next = x / 16;
        // The tolerance is relative, about two rounding units of x, so tiny and huge answers are
        // equally precise. If the last digits keep flickering, the 40 rounds end the loop.
        const bool settled = std::fabs(next - x) <= 4e-16 * x;
        x = next;
        if (settled) break;
    }
    return x;
}

// ---- roots ------------------------------------------------------------------------

double root_between(const std::function<double(double)>& f, double lo, double hi) {
    double flo = f(lo);
    double fhi = f(hi);
    // NaN has to be caught before the signs are compared, since NaN > 0 is false and it would pass
    // for a negative value.
    if (std::isnan(flo) || std::isnan(fhi)) return NaN;
    if (flo == 0) return lo;
    if (fhi == 0) return hi;
    // With the zeros returned above, equal answers here mean equal signs and thus no bracket.
    if ((flo > 0) == (fhi > 0)) return NaN;
    // TOMS 748 interpolates through the values at the ends: bisect until
    // both are finite.
    for (int i = 0; i < 200 && (std::isinf(flo) || std::isinf(fhi)); ++i) {
        // Written this way because lo + hi could overflow for two large ends of the same sign.
        const double mid = lo + (hi - lo) / 2;
        const double fmid = f(mid);
        if (std::isnan(fmid)) return NaN;
        if (fmid == 0) return mid;
        // The midpoint replaces the end whose sign it shares, so the two ends keep opposite signs
        // throughout.
        if ((fmid > 0) == (flo > 0)) {
            lo = mid;
            flo = fmid;
        } else {
            hi = mid;
            fhi = fmid;
        }
    }
    if (std::isinf(flo) || std::isinf(fhi)) return NaN;
    // Its interpolation multiplies values: they are taken in units of the
    // larger end's, so that no product leaves the range of a double.
    const double unit = std::max(std::fabs(flo), std::fabs(fhi));
    auto scaled = [&](double x) { return f(x) / unit; };
    // The solver takes this as the limit on its evaluations and writes back the number it used, so
    // it has to be a variable.
    std::uintmax_t iterations = 200;
    const auto bracket = boost::math::tools::toms748_solve(
        scaled, lo, hi, flo / unit, fhi / unit, boost::math::tools::eps_tolerance<double>(50),
        iterations, Policy());
    return bracket.first + (bracket.second - bracket.first) / 2;
}

double root_of_decreasing(const std::function<double(double)>& f, double guess) {
    // The negated test also catches NaN. Any guess that cannot be doubled and halved within the
    // positive numbers gives way to 1.
    if (!(guess > 0) || !std::isfinite(guess)) guess = 1;
    double lo = guess;
    double hi = guess;
    const double at_guess = f(guess);
    if (std::isnan(at_guess)) return NaN;
    // The function decreases, so a positive value puts the root above the guess. A value of
    // exactly 0 takes the other branch, where root_between finds the 0 at the bracket's upper end.
    if (at_guess > 0) {
        for (int i = 0; i < 1000; ++i) {
            // The last point still positive becomes the lower end before hi moves on. From a guess
            // of 1 with the root at 5, the function is tried at 2, 4 and 8, and the bracket is 4
            // to 8.
            lo = hi;
            hi *= 2;
            const double v = f(hi);
            if (std::isnan(v)) return NaN;
            if (v <= 0) return root_between(f, lo, hi);
        }
    } else {
        for (int i = 0; i < 1000; ++i) {
            // The mirror image: from 1 with the root at 0.3, the points 0.5 and 0.25 are tried,
            // and the bracket is 0.25 to 0.5.
            hi = lo;
            lo /= 2;
            const double v = f(lo);
            if (std::isnan(v)) return NaN;
            if (v >= 0) return root_between(f, lo, hi);
        }
    }
    return NaN;
}

// ---- the Newton search ----------------------------------------------------------

namespace {

// The Cholesky factor of an n by n symmetric matrix; false when it is not
// positive definite.
bool cholesky(int n, const Mat3& a, Mat3* l) {
    *l = Mat3{};
    // Column by column, reading only the lower triangle of a. For the rows (4, 2) and (2, 3) the
    // factor has 2 and 1 in its first column, and then d = 3 - 1 = 2 gives the last entry √2.
    for (int j = 0; j < n; ++j) {
        double d = a[j][j];
        for (int k = 0; k < j; ++k) d -= (*l)[j][k] * (*l)[j][k];
        // Written as a negation so that NaN fails too. The factor is then only partly filled and
        // must not be used.
        if (!(d > 0)) return false;
        (*l)[j][j] = std::sqrt(d);
        for (int i = j + 1; i < n; ++i) {
            double s = a[i][j];
            for (int k = 0; k < j; ++k) s -= (*l)[i][k] * (*l)[j][k];
            (*l)[i][j] = s / (*l)[j][j];
        }
    }
    return true;
}

// Solves L Lᵀ x = b in two passes: forward for L y = b, then backward for Lᵀ x = y, where the
// indices of l are swapped to read the transpose. It needs a factor that cholesky accepted, whose
// diagonal is positive.
Vec3 cholesky_solve(int n, const Mat3& l, const Vec3& b) {
    Vec3 y{};
    for (int i = 0; i < n; ++i) {
        double s = b[i];
        for (int k = 0; k < i; ++k) s -= l[i][k] * y[k];
        y[i] = s / l[i][i];
    }
    Vec3 x{};
    for (int i = n - 1; i >= 0; --i) {
        double s = y[i];
        for (int k = i + 1; k < n; ++k) s -= l[k][i] * x[k];
        x[i] = s / l[i][i];
    }
    return x;
}

struct Point {
    Vec3 u{};  // the search's coordinates
    Vec3 x{};  // the parameters
    double f = 0;
    Vec3 g{};  // in u
    Mat3 h{};  // in u
};

// Carries the search between its own coordinates and the parameters: evaluate fills a Point,
// direction gets a step from it, and ran_off checks its parameters. The objective and the
// coordinates are held by reference and must outlive the object.
class Search {
  public:
    Search(int dims, const Objective& objective, const std::array<Coordinate, 3>& coordinates)
        : dims_(dims), objective_(objective), coordinates_(coordinates) {}

    Vec3 to_search(const Vec3& x) const {
        Vec3 u{};
        for (int i = 0; i < dims_; ++i) {
            const Coordinate& c = coordinates_[i];
            // The parameter must lie on its side of the origin. With origin 5 and side -1, x = 3
            // gives ln 2, and evaluate turns that back into 5 - 2 = 3. On the wrong side the
            // logarithm is NaN, which evaluate rejects.
            u[i] = c.side == 0 ? x[i] : std::log((x[i] - c.origin) * c.side);
        }
        return u;
    }

    // The point at u, with the gradient and Hessian carried over from the
    // parameters: x = origin + side e^u has dx/du = d2x/du2 = x - origin.
    bool evaluate(const Vec3& u, Point* p) const {
        p->u = u;
        Vec3 dx{};
        for (int i = 0; i < dims_; ++i) {
            const Coordinate& c = coordinates_[i];
            if (c.side == 0) {
                p->x[i] = u[i];
                dx[i] = 1;
            } else {
                dx[i] = c.side * std::exp(u[i]);
                p->x[i] = c.origin + dx[i];
            }
            // A long step can overflow the exponential; rejecting it here spares the objective an
            // infinite parameter. After any false return the point is only partly written and must
            // be dropped.
            if (!std::isfinite(p->x[i])) return false;
        }
        Vec3 g{};
        Mat3 h{};
        if (!objective_(p->x, &p->f, &g, &h) || !std::isfinite(p->f)) return false;
        for (int i = 0; i < dims_; ++i) {
            p->g[i] = g[i] * dx[i];
            for (int j = 0; j < dims_; ++j) p->h[i][j] = h[i][j] * dx[i] * dx[j];
            // The curvature of the exponential map adds the gradient to the diagonal. With x -
            // origin = 4, slope 3 and second derivative -2, the slope in u is 12 and the second
            // derivative -2 * 16 + 3 * 4 = -20.
            if (coordinates_[i].side != 0) p->h[i][i] += g[i] * dx[i];
        }
        for (int i = 0; i < dims_; ++i) {
            if (!std::isfinite(p->g[i])) return false;
            for (int j = 0; j < dims_; ++j)
                if (!std::isfinite(p->h[i][j])) return false;
        }
        return true;
    }

    // The Newton direction of -H, shifted until positive definite; whether
    // it needed the shift.
    Vec3 direction(const Point& p, bool* shifted) const {
        Mat3 a{};
        double largest = 0;
        for (int i = 0; i < dims_; ++i) {
            for (int j = 0; j < dims_; ++j) a[i][j] = -p.h[i][j];
            largest = std::max(largest, std::fabs(a[i][i]));
        }
        Mat3 l{};
        *shifted = false;
        double shift = 0;
        for (int attempt = 0; attempt < 80; ++attempt) {
            // Each attempt starts again from the unshifted matrix, so the shifts replace one
            // another and do not add up.
            Mat3 b = a;
            for (int i = 0; i < dims_; ++i) b[i][i] += shift;
            if (cholesky(dims_, b, &l)) return cholesky_solve(dims_, l, p.g);
            *shifted = true;
            // The first shift is tiny against the largest diagonal entry, and the factor 8 soon
            // makes it dominate: for an entry of 1 it passes 1 at the twelfth increase. The floor
            // of 1e-300 gets it started when the whole diagonal is 0.
            shift = shift == 0 ? std::max(1e-10 * largest, 1e-300) : shift * 8;
        }
        // No shift helps (the Hessian holds no number): the gradient itself.
        return p.g;
    }

    bool ran_off(const Point& p, int* which) const {
        for (int i = 0; i < dims_; ++i) {
            // The ceiling applies to the parameter itself, not to its logarithm in the search.
            if (std::fabs(p.x[i]) > coordinates_[i].ceiling) {
                *which = i;
                return true;
            }
        }
        return false;
    }

    int dims() const { return dims_; }

  private:
    int dims_;
    const Objective& objective_;
    const std::array<Coordinate, 3>& coordinates_;
};

double dot(int n, const Vec3& a, const Vec3& b) {
    double s = 0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

}  // namespace

SearchResult maximise(int dims, const Objective& objective,
                      const std::array<Coordinate, 3>& coordinates, const Vec3& x0, int max_steps) {
    const Search search(dims, objective, coordinates);
    SearchResult result;
    Point at;
    // A start that cannot be evaluated returns the untouched result, whose outcome is NoStart.
    if (!search.evaluate(search.to_search(x0), &at)) return result;
    auto finish = [&](SearchResult::Outcome outcome, double gain) {
        result.outcome = outcome;
        result.x = at.x;
        result.f = at.f;
        result.gain = gain;
        return result;
    };
    int quiet_steps = 0;
    for (int iteration = 0; iteration < max_steps; ++iteration) {
        result.iterations = iteration;
        bool shifted = false;
        const Vec3 d = search.direction(at, &shifted);
        // The gain the quadratic model promises, half of g.d, against the
        // rounding of the log-likelihood: a sum of many terms loses some
        // 1e-16 of its size in each, and a change below that is noise.
        const double gain = dot(dims, at.g, d) / 2;
        const double size = 1 + std::fabs(at.f);
        const double noise = 1e-13 * size;
        // A shifted step never counts as convergence: at a saddle the gradient also vanishes and
        // promises no gain. For a log-likelihood of -999, size is 1000, the limit here 1e-17 and
        // the noise 1e-10.
        if (!shifted && gain <= 1e-20 * size) return finish(SearchResult::Converged, gain);
        if (!shifted && gain <= noise) {
            // Inside the quadratic region the full steps converge without
            // the log-likelihood, whose changes are lost in its rounding.
            Point next;
            Vec3 u = at.u;
            for (int i = 0; i < dims; ++i) u[i] += d[i];
            // Up to eight such steps are taken over the whole search. The ninth is evaluated but
            // dropped, so that rounding cannot keep the loop going.
            if (!search.evaluate(u, &next) || ++quiet_steps > 8)
                return finish(SearchResult::Converged, gain);
            at = next;
            continue;
        }
        double t = 1;
        bool moved = false;
        // A point that cannot be evaluated is treated like one that does not rise: the step is
        // halved and tried again.
        for (int halving = 0; halving < 60; ++halving, t /= 2) {
            Vec3 u = at.u;
            for (int i = 0; i < dims; ++i) u[i] += t * d[i];
            Point next;
            if (!search.evaluate(u, &next)) continue;
            // Twice the gain is the slope along d, so a step must bring at least 1e-4 of the rise
            // that slope predicts. With a gain of 4, the full step has to add 0.0008.
            if (next.f >= at.f + 1e-4 * t * 2 * gain) {
                at = next;
                moved = true;
                break;
            }
        }
        // The point has not moved, so the current one is reported. At a log-likelihood of -999, an
        // unshifted step that promised at most 1e-7 still counts as Converged.
        if (!moved) {
            // No step rises: at the maximum within rounding, or stuck.
            return finish(
                gain <= 1e3 * noise && !shifted ? SearchResult::Converged : SearchResult::Stalled,
                gain);
        }
        int which = -1;
        // Checked after the move, so the result holds the point beyond the ceiling, while its gain
        // is the one promised before that step.
        if (search.ran_off(at, &which)) {
            result.ran_off = which;
            return finish(SearchResult::RanOff, gain);
        }
    }
    // The last pass moved the point after its direction was computed, so the gain is worked out
    // afresh where the search ended.
    bool shifted = false;
    const Vec3 d = search.direction(at, &shifted);
    return finish(SearchResult::Stalled, dot(dims, at.g, d) / 2);
}

}  // namespace lik
