// Ascending draws from the eighteen types through Boost.Math's quantile
// functions, and ascending resamples of a sample.
//
// The n ascending uniforms are the partial sums S_1 .. S_n of n + 1
// exponential spacings over their total: U_(i) = S_i / S_(n+1) has the law
// of the i-th of n sorted uniforms.  The lower half is taken from the sums
// from the left, the upper half from the sums from the right as 1 - U_(i),
// through the quantile's complement, so that the upper tail keeps its
// digits (1 - U of a uniform near 1 would keep only those of the
// difference).  A discrete type's quantile is the smallest k whose
// distribution function reaches u (whose upper tail falls to 1 - u); the
// ascending uniforms keep k until they pass F(k), so that the quantile
// function is asked once for each distinct value drawn.
//
// The parameters are the catalogue's and Boost's own differ: the Gamma's
// rate C is 1 / scale, the Weibull's scale is p3 (a^(-1/b)), the Pareto's
// scale b comes first in Boost, the Triangular's mode is Boost's middle
// argument, the Gumbel is Boost's extreme_value, the Double Exponential its
// laplace.

#include "likelihood/draws.h"

#include <algorithm>
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/extreme_value.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/geometric.hpp>
#include <boost/math/distributions/laplace.hpp>
#include <boost/math/distributions/logistic.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/pareto.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <boost/math/distributions/uniform.hpp>
#include <boost/math/distributions/weibull.hpp>
#include <cmath>
#include <limits>

#include "machine/cpu.h"
#include "stats/catalogue.h"

namespace lik {

namespace {

namespace bm = boost::math;
namespace bp = boost::math::policies;

// Errors give NaN or infinity, which the draws check, instead of
// exceptions; doubles are not promoted (the draws need no more digits than
// a double holds); a discrete quantile is rounded up (the Geometric's is
// not: it is taken as a real number), then whole and checked.
using Policy =
    bp::policy<bp::domain_error<bp::ignore_error>, bp::pole_error<bp::ignore_error>,
               bp::overflow_error<bp::ignore_error>, bp::underflow_error<bp::ignore_error>,
               bp::evaluation_error<bp::ignore_error>, bp::rounding_error<bp::ignore_error>,
               bp::promote_double<false>, bp::discrete_quantile<bp::integer_round_up>>;

uint64_t splitmix64(uint64_t* x) {
    uint64_t z = (*x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

// Fills out[0, n) with the quantiles of n ascending uniforms: lower(u) for
// those below one half, upper(v) with v = 1 - u for the others.
template <class Lower, class Upper>
void ascending(Generator* g, size_t n, double* out, Lower&& lower, Upper&& upper) {
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
        out[i] = -std::log(g->uniform());
        total += out[i];
    }
    const double last = -std::log(g->uniform());
    total += last;
    const double half = total / 2;
    size_t split = 0;
    double sum = 0;
    while (split < n && sum + out[split] <= half) {
        sum += out[split];
        out[split] = lower(sum / total);
        ++split;
    }
    double tail = last;
    for (size_t i = n; i-- > split;) {
        const double spacing = out[i];
        out[i] = upper(tail / total);
        tail += spacing;
    }
    // The two halves meet at a rounding of the sums; nothing is smaller
    // than the draw before it.
    for (size_t i = 1; i < n; ++i) out[i] = std::max(out[i], out[i - 1]);
}

bool all_finite(const double* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

template <class Dist>
bool continuous(const Dist& d, Generator* g, size_t n, double* out) {
    ascending(
        g, n, out, [&](double u) { return bm::quantile(d, u); },
        [&](double v) { return bm::quantile(bm::complement(d, v)); });
    return all_finite(out, n);
}

// The smallest whole k from 0 to top with F(k) >= u, for ascending u: k
// stays while F(k) reaches u, and is found again from the quantile
// function when it does not.
template <class Dist>
struct LowerCounts {
    const Dist& d;
    double top;
    double k = -1;
    double fk = 0;

    double operator()(double u) {
        if (k >= 0 && fk >= u) return k;
        double q = std::floor(bm::quantile(d, u));
        if (!(q >= 0)) q = 0;
        k = std::min(std::max(q, k), top);
        fk = bm::cdf(d, k);
        while (fk < u && k < top) fk = bm::cdf(d, ++k);
        while (k > 0 && bm::cdf(d, k - 1) >= u) fk = bm::cdf(d, --k);
        return k;
    }
};

// The smallest whole k from 0 to top with P(X > k) <= v, for v rising (the
// draws from the largest down): k stays while P(X > k - 1) is above v.
template <class Dist>
struct UpperCounts {
    const Dist& d;
    double top;
    double k = -1;
    double tail_below = 1;  // P(X > k - 1); 1 for k = 0

    double operator()(double v) {
        if (k >= 0 && tail_below > v) return k;
        double q = std::floor(bm::quantile(bm::complement(d, v)));
        if (!(q >= 0)) q = 0;
        k = k >= 0 ? std::min(q, k) : std::min(q, top);
        while (k < top && bm::cdf(bm::complement(d, k)) > v) ++k;
        while (k > 0 && bm::cdf(bm::complement(d, k - 1)) <= v) --k;
        tail_below = k > 0 ? bm::cdf(bm::complement(d, k - 1)) : 1;
        return k;
    }
};

template <class Dist>
bool discrete(const Dist& d, double top, Generator* g, size_t n, double* out) {
    LowerCounts<Dist> lower{d, top};
    UpperCounts<Dist> upper{d, top};
    ascending(g, n, out, lower, upper);
    return all_finite(out, n);
}

constexpr double UNBOUNDED = 9007199254740992.0;  // 2^53: every whole double below

using Drawer = bool (*)(const dist_params& p, Generator* g, size_t n, double* out);

// The types whose Boost distribution takes p1 (and p2) as they are.
template <template <class, class> class Dist>
bool from_p1(const dist_params& p, Generator* g, size_t n, double* out) {
    return continuous(Dist<double, Policy>(p.p1), g, n, out);
}
template <template <class, class> class Dist>
bool from_p1_p2(const dist_params& p, Generator* g, size_t n, double* out) {
    return continuous(Dist<double, Policy>(p.p1, p.p2), g, n, out);
}

bool triangular(const dist_params& p, Generator* g, size_t n, double* out) {
    return continuous(bm::triangular_distribution<double, Policy>(p.p1, p.p3, p.p2), g, n, out);
}
bool gamma(const dist_params& p, Generator* g, size_t n, double* out) {
    return continuous(bm::gamma_distribution<double, Policy>(p.p2, 1 / p.p1), g, n, out);
}
bool pareto(const dist_params& p, Generator* g, size_t n, double* out) {
    return continuous(bm::pareto_distribution<double, Policy>(p.p2, p.p1), g, n, out);
}

// F(m, n) = (n / m) X / (1 - X) with X ~ Beta(m/2, n/2), and 1 - X ~
// Beta(n/2, m/2) for the upper half (as Boost's fisher_f computes it, whose
// complement quantile GCC cannot see through with errors ignored).
bool fisher_f(const dist_params& p, Generator* g, size_t n, double* out) {
    const double m = p.p1;
    const double k = p.p2;
    const bm::beta_distribution<double, Policy> x(m / 2, k / 2);
    const bm::beta_distribution<double, Policy> y(k / 2, m / 2);
    ascending(
        g, n, out,
        [&](double u) {
            const double q = bm::quantile(x, u);
            return k * q / (m * (1 - q));
        },
        [&](double v) {
            const double q = bm::quantile(y, v);
            return k * (1 - q) / (m * q);
        });
    return all_finite(out, n);
}

bool weibull(const dist_params& p, Generator* g, size_t n, double* out) {
    const double scale = p.p3 > 0 && std::isfinite(p.p3) ? p.p3 : std::pow(p.p1, -1 / p.p2);
    return continuous(bm::weibull_distribution<double, Policy>(p.p2, scale), g, n, out);
}
bool binomial(const dist_params& p, Generator* g, size_t n, double* out) {
    return discrete(bm::binomial_distribution<double, Policy>(p.p2, p.p1), std::floor(p.p2), g, n,
                    out);
}
bool poisson(const dist_params& p, Generator* g, size_t n, double* out) {
    return discrete(bm::poisson_distribution<double, Policy>(p.p1), UNBOUNDED, g, n, out);
}
bool geometric(const dist_params& p, Generator* g, size_t n, double* out) {
    return discrete(bm::geometric_distribution<double, Policy>(p.p1), UNBOUNDED, g, n, out);
}

// In Fit-menu order.
constexpr Drawer DRAWERS[NUM_DIST_TYPES] = {
    from_p1_p2<bm::uniform_distribution>,
    triangular,
    from_p1_p2<bm::normal_distribution>,
    gamma,
    pareto,
    fisher_f,
    from_p1_p2<bm::beta_distribution>,
    from_p1_p2<bm::lognormal_distribution>,
    from_p1<bm::exponential_distribution>,
    from_p1_p2<bm::laplace_distribution>,        // the Double Exponential
    from_p1_p2<bm::extreme_value_distribution>,  // the Gumbel
    from_p1<bm::chi_squared_distribution>,
    from_p1_p2<bm::logistic_distribution>,
    from_p1<bm::students_t_distribution>,
    weibull,
    binomial,
    poisson,
    geometric,
};

}  // namespace

Generator::Generator(uint64_t seed, uint64_t stream) {
    uint64_t x = seed;
    x = splitmix64(&x) ^ stream;
    for (uint64_t& s : state_) s = splitmix64(&x);
}

uint64_t Generator::next() {
    const uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

double Generator::uniform() {
    return (static_cast<double>(next() >> 11) + 0.5) * 0x1p-53;
}

uint64_t Generator::below(uint64_t bound) {
    if (bound <= 0xffffffffULL) {
        // Lemire's multiply and shift on 32 random bits, its few
        // products that would favour some results drawn again.
        const uint64_t threshold = (0x100000000ULL - bound) % bound;
        for (;;) {
            const uint64_t product = (next() >> 32) * bound;
            if ((product & 0xffffffffULL) >= threshold) return product >> 32;
        }
    }
    const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    for (;;) {
        const uint64_t x = next();
        if (x < limit) return x % bound;
    }
}

bool draw_sorted(int16_t type, const dist_params& p, Generator* g, size_t n, double* out) {
    const dist_row* row = dist_row_of(type);
    if (row == nullptr || !row->valid(&p)) return false;
    return DRAWERS[type - 1](p, g, n, out);
}

void resample_sorted(const Sample& sample, Generator* g, double* out,
                     std::vector<uint32_t>* counts) {
    const size_t n = sample.n;
    counts->assign(n, 0);
    for (size_t i = 0; i < n; ++i) ++(*counts)[g->below(n)];
    size_t k = 0;
    for (size_t j = 0; j < n; ++j) {
        for (uint32_t c = (*counts)[j]; c > 0; --c) out[k++] = sample.values[j];
    }
}

void for_resamples(size_t count, bool parallel, const std::function<void(size_t, size_t)>& run) {
    if (!parallel) {
        run(0, count);
        return;
    }
    const size_t chunk = std::max<size_t>(1, count / (4 * size_t{machine::cpu_workers()}));
    machine::parallel_for(count, chunk, run);
}

}  // namespace lik
