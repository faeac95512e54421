// The observed information by central differences, and its inverse.
//
// Each free parameter gets a step of its own, a tenth of its standard
// error: the step is found from a pilot second difference and refined until
// it settles, so that a location near 0 beside a scale of 10^6, or a
// Weibull rate of 10^-6 beside a shape of 3, are stepped alike.  Over a
// tenth of a standard error the log-likelihood is close to its quadratic
// (the cubic term is of order 1/sqrt(n) in those units), and Richardson's
// extrapolation of the steps h and h/2 removes the h^2 term of the
// differences; rounding costs about eps |loglik| / 0.01 of the curvature.
// Both together keep the errors within about 1e-7 of their exact values
// (the closed forms, and mpmath's at 30 digits) on samples of hundreds.
//
// The information is scaled to unit diagonal before its Cholesky
// factorisation, so that parameters of very different sizes do not make it
// look singular, and a pivot that vanishes there means two parameters that
// the data cannot tell apart.

#include "likelihood/information.h"

#include <cmath>
#include <cstddef>

#include "likelihood/likelihood.h"

namespace lik {

namespace {

constexpr double STEP_IN_ERRORS = 0.1;  // the step, in standard errors
constexpr double PILOT_STEP = 1e-4;     // relative, before any curvature is known
constexpr int STEP_ROUNDS = 12;
constexpr int SHRINK_ROUNDS = 12;
// A pivot of the scaled information below this: a correlation within about
// 1e-10 of +-1, which leaves no standard error worth printing.
constexpr double SINGULAR_PIVOT = 1e-10;

double& component(dist_params* p, size_t i) {
    return i == 0 ? p->p1 : i == 1 ? p->p2 : p->p3;
}

double component(const dist_params& p, size_t i) {
    return i == 0 ? p.p1 : i == 1 ? p.p2 : p.p3;
}

class Surface {
  public:
    Surface(const std::function<double(const dist_params&)>& loglik, const dist_params& at)
        : loglik_(loglik), at_(at), centre_(loglik(at)) {}

    double centre() const { return centre_; }

    // The log-likelihood at the point moved by di along i and dj along j
    // (j may be i, or none when it is 3).
    double at(size_t i, double di, size_t j = 3, double dj = 0) const {
        dist_params p = at_;
        component(&p, i) += di;
        if (j < 3) component(&p, j) += dj;
        return loglik_(p);
    }

    // The second difference along i over the step h.
    double second(size_t i, double h) const {
        return (at(i, h) - 2 * centre_ + at(i, -h)) / (h * h);
    }

    // The mixed difference along i and j over the steps hi and hj.
    double mixed(size_t i, double hi, size_t j, double hj) const {
        return (at(i, hi, j, hj) - at(i, hi, j, -hj) - at(i, -hi, j, hj) + at(i, -hi, j, -hj)) /
               (4 * hi * hj);
    }

  private:
    const std::function<double(const dist_params&)>& loglik_;
    dist_params at_;
    double centre_;
};

// A step of about a tenth of the standard error of parameter i; 0 when the
// log-likelihood is not concave along it at any step tried.
double step_for(const Surface& s, size_t i, double scale) {
    double h = PILOT_STEP * scale;
    bool settled = false;
    for (int round = 0; round < STEP_ROUNDS && !settled; ++round) {
        const double d = s.second(i, h);
        if (!std::isfinite(d)) {
            h /= 16;  // beyond the parameter's domain: step inside it
            continue;
        }
        if (!(d < 0)) {
            h *= 100;  // rounding alone, or no curvature: a longer step
            continue;
        }
        const double next = STEP_IN_ERRORS / std::sqrt(-d);
        settled = next > 0.5 * h && next < 2 * h;
        h = next;
    }
    if (!settled) return 0;
    return h;
}

Errors not_available(const char* why) {
    Errors e;
    e.message = why;
    return e;
}

}  // namespace

Errors information_errors(const std::function<double(const dist_params&)>& loglik,
                          const dist_params& at, const std::array<bool, 3>& free) {
    size_t index[3];
    size_t m = 0;
    double largest = 0;
    for (size_t i = 0; i < 3; ++i) {
        if (free[i]) index[m++] = i;
        largest = std::fmax(largest, std::fabs(component(at, i)));
    }
    Errors e;
    if (m == 0) {
        e.available = true;
        return e;
    }
    const Surface s(loglik, at);
    if (!std::isfinite(s.centre())) return not_available("the log-likelihood is not finite there");

    double step[3] = {};
    for (size_t k = 0; k < m; ++k) {
        const double x = std::fabs(component(at, index[k]));
        const double scale = x > 0 ? x : largest > 0 ? largest : 1;
        step[k] = step_for(s, index[k], scale);
        if (step[k] == 0) return not_available("the information is not positive definite");
    }

    // The negative Hessian, extrapolated from the steps h and h/2; the steps
    // shrink together when a corner of the differences leaves the domain.
    double info[3][3] = {};
    bool finite = false;
    for (int round = 0; round < SHRINK_ROUNDS && !finite; ++round) {
        finite = true;
        for (size_t a = 0; a < m && finite; ++a) {
            for (size_t b = 0; b <= a && finite; ++b) {
                const size_t i = index[a];
                const size_t j = index[b];
                const double coarse =
                    a == b ? s.second(i, step[a]) : s.mixed(i, step[a], j, step[b]);
                const double fine =
                    a == b ? s.second(i, step[a] / 2) : s.mixed(i, step[a] / 2, j, step[b] / 2);
                const double h = (4 * fine - coarse) / 3;
                finite = std::isfinite(h);
                info[a][b] = info[b][a] = -h;
            }
        }
        if (!finite) {
            for (size_t k = 0; k < m; ++k) step[k] /= 4;
        }
    }
    if (!finite) return not_available("the log-likelihood is not finite around its maximum");

    // Scaled to unit diagonal: r = D^-1/2 I D^-1/2.
    double root[3];
    for (size_t a = 0; a < m; ++a) {
        if (!(info[a][a] > 0)) return not_available("the information is not positive definite");
        root[a] = std::sqrt(info[a][a]);
    }
    double r[3][3];
    for (size_t a = 0; a < m; ++a) {
        for (size_t b = 0; b < m; ++b) r[a][b] = info[a][b] / (root[a] * root[b]);
    }
    // Cholesky: r = L L^T.
    double l[3][3] = {};
    for (size_t a = 0; a < m; ++a) {
        for (size_t b = 0; b <= a; ++b) {
            double sum = r[a][b];
            for (size_t k = 0; k < b; ++k) sum -= l[a][k] * l[b][k];
            if (a == b) {
                if (!(sum > SINGULAR_PIVOT))
                    return not_available("the information is not positive definite");
                l[a][a] = std::sqrt(sum);
            } else {
                l[a][b] = sum / l[b][b];
            }
        }
    }
    // L^-1 (lower triangular), then r^-1 = L^-T L^-1.
    double li[3][3] = {};
    for (size_t a = 0; a < m; ++a) {
        li[a][a] = 1 / l[a][a];
        for (size_t b = 0; b < a; ++b) {
            double sum = 0;
            for (size_t k = b; k < a; ++k) sum -= l[a][k] * li[k][b];
            li[a][b] = sum / l[a][a];
        }
    }
    double inv[3][3] = {};
    for (size_t a = 0; a < m; ++a) {
        for (size_t b = 0; b < m; ++b) {
            double sum = 0;
            for (size_t k = a > b ? a : b; k < m; ++k) sum += li[k][a] * li[k][b];
            inv[a][b] = sum;
        }
    }
    // The covariance is D^-1/2 r^-1 D^-1/2.
    for (size_t a = 0; a < m; ++a) e.se[index[a]] = std::sqrt(inv[a][a]) / root[a];
    for (size_t a = 0; a < m; ++a) {
        for (size_t b = 0; b < m; ++b) {
            e.correlation[index[a]][index[b]] =
                a == b ? 1.0 : inv[a][b] / std::sqrt(inv[a][a] * inv[b][b]);
        }
    }
    e.available = true;
    return e;
}

}  // namespace lik
