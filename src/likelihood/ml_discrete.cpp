// The discrete fits, over the counts the observations round to (v + 0.5
// truncated toward zero): the Poisson's mean, the Geometric's
// p = 1 / (1 + mean), and the Binomial, whose n is a whole number at least
// the largest count: p = mean / n for each n, and the likelihood profiled
// over n.  That profile has a maximum only when the counts vary less than
// their mean; otherwise it keeps rising towards the Poisson's as n grows.

#include <cmath>
#include <vector>

#include "likelihood/families.h"
#include "likelihood/solve.h"
#include "stats/exact.h"
#include "stats/special.h"

namespace lik {

namespace {

// The distinct counts of the sample with how often each occurs, ascending.
struct Counts {
    std::vector<double> value;
    std::vector<double> times;
    size_t negative = 0;
    double n = 0;
    double mean = 0;
    double variance = 0;  // divisor n
    double largest = 0;
};

Counts counts_of(const Sample& sample) {
    Counts c;
    double sum = 0;
    for (size_t i = 0; i < sample.n; ++i) {
        const double k = histogram_integer(sample.values[i]);
        if (k < 0) ++c.negative;
        if (!c.value.empty() && c.value.back() == k) {
            c.times.back() += 1;
        } else {
            c.value.push_back(k);
            c.times.push_back(1);
        }
        sum += k;
    }
    c.n = static_cast<double>(sample.n);
    c.mean = sum / c.n;
    for (size_t j = 0; j < c.value.size(); ++j)
        c.variance += c.times[j] * (c.value[j] - c.mean) * (c.value[j] - c.mean);
    c.variance /= c.n;
    c.largest = c.value.back();
    return c;
}

MlFit negative_counts(int16_t type, size_t count) {
    return outside_support(type, count, "at or below -1.5 (negative counts)");
}

}  // namespace

MlFit ml_poisson(const Sample& sample, const Fixed& fixed, const dist_params&) {
    MlFit refusal;
    if (!held_acceptable(DT_POISSON, fixed, {Domain::Positive}, &refusal)) return refusal;
    const Counts c = counts_of(sample);
    if (c.negative > 0) return negative_counts(DT_POISSON, c.negative);
    if (fixed.held[0]) return fit_at(DT_POISSON, with_held(fixed, {}), sample, fixed);
    if (c.mean == 0)
        return no_maximum(
            "all the observations are 0: the likelihood keeps rising as the mean C falls to 0");
    return fit_at(DT_POISSON, {c.mean, 0, 0}, sample, fixed);
}

MlFit ml_geometric(const Sample& sample, const Fixed& fixed, const dist_params&) {
    MlFit refusal;
    if (!held_acceptable(DT_GEOMETRIC, fixed, {Domain::Probability}, &refusal)) return refusal;
    const Counts c = counts_of(sample);
    if (c.negative > 0) return negative_counts(DT_GEOMETRIC, c.negative);
    if (fixed.held[0]) return fit_at(DT_GEOMETRIC, with_held(fixed, {}), sample, fixed);
    if (c.mean == 0)
        return no_maximum(
            "all the observations are 0: the likelihood keeps rising as p rises to 1");
    return fit_at(DT_GEOMETRIC, {1 / (1 + c.mean), 0, 0}, sample, fixed);
}

MlFit ml_binomial(const Sample& sample, const Fixed& fixed, const dist_params&) {
    MlFit refusal;
    if (!held_acceptable(DT_BINOMIAL, fixed, {Domain::Probability, Domain::Positive}, &refusal))
        return refusal;
    const Counts c = counts_of(sample);
    if (c.negative > 0) return negative_counts(DT_BINOMIAL, c.negative);
    if (fixed.held[1] && fixed.value[1] < c.largest) {
        size_t above = 0;
        for (size_t j = 0; j < c.value.size(); ++j)
            if (c.value[j] > fixed.value[1]) above += static_cast<size_t>(c.times[j]);
        return no_maximum(std::to_string(above) +
                          (above == 1 ? " observation exceeds" : " observations exceed") +
                          " the held " + parameter_text(DT_BINOMIAL, 1, fixed.value[1]));
    }
    if (all_held(DT_BINOMIAL, fixed))
        return fit_at(DT_BINOMIAL, with_held(fixed, {}), sample, fixed);
    if (c.largest == 0)
        return no_maximum(
            "all the observations are 0: the likelihood keeps rising as p falls to 0");
    if (fixed.held[1]) {
        if (c.mean == fixed.value[1])
            return no_maximum("every observation equals the held " +
                              parameter_text(DT_BINOMIAL, 1, fixed.value[1]) +
                              ": the likelihood keeps rising as p rises to 1");
        return fit_at(DT_BINOMIAL, {c.mean / fixed.value[1], fixed.value[1], 0}, sample, fixed);
    }
    // sum ln C(n, k) over the counts, for a whole n at least the largest.
    auto log_choose_sum = [&](double n) {
        double sum = 0;
        for (size_t j = 0; j < c.value.size(); ++j)
            sum += c.times[j] *
                   (log_gamma(n + 1) - log_gamma(c.value[j] + 1) - log_gamma(n - c.value[j] + 1));
        return sum;
    };
    if (fixed.held[0]) {
        // ln L(n + 1) - ln L(n) = sum ln((n + 1)/(n + 1 - k)) + N ln(1 - p)
        // falls as n grows: n is the first whole number where it is <= 0.
        const double log_q = c.n * std::log1p(-fixed.value[0]);
        auto rise = [&](double n) {
            double sum = log_q;
            for (size_t j = 0; j < c.value.size(); ++j)
                sum += c.times[j] * std::log((n + 1) / (n + 1 - c.value[j]));
            return sum;
        };
        double lo = c.largest;
        if (rise(lo) > 0) {
            double hi = lo + 1;
            while (rise(hi) > 0) {
                lo = hi;
                hi = lo * 2;
            }
            // rise(lo) > 0 >= rise(hi): the answer lies in (lo, hi].
            while (hi - lo > 1) {
                const double mid = std::floor(lo + (hi - lo) / 2);
                (rise(mid) > 0 ? lo : hi) = mid;
            }
            lo = hi;
        }
        return fit_at(DT_BINOMIAL, {fixed.value[0], lo, 0}, sample, fixed);
    }
    if (c.variance == 0)
        return no_maximum(
            "every observation is " + number(c.largest) +
            ": the likelihood keeps rising as p rises to 1 with n = " + number(c.largest));
    if (c.variance >= c.mean)
        return no_maximum(
            "the likelihood keeps rising as n grows without bound: the data are over-dispersed "
            "for a Binomial (their variance " +
            number(c.variance) + " is not below their mean " + number(c.mean) + ")");
    auto profile = [&](double n) {
        const double p = c.mean / n;
        return log_choose_sum(n) + c.n * (c.mean * std::log(p) + (n - c.mean) * std::log1p(-p));
    };
    // The slope of the profile in a real n: sum (ψ(n + 1) - ψ(n - k + 1)) +
    // N ln(1 - mean / n).  It is positive below the maximum and negative
    // beyond it.
    auto slope = [&](double n) {
        double sum = c.n * std::log1p(-c.mean / n);
        for (size_t j = 0; j < c.value.size(); ++j)
            sum += c.times[j] * (digamma(n + 1) - digamma(n - c.value[j] + 1));
        return sum;
    };
    double best_n = c.largest;
    if (slope(best_n) > 0) {
        double lo = c.largest;
        double hi = 2 * lo;
        for (int i = 0; i < 200 && slope(hi) > 0; ++i) {
            lo = hi;
            hi *= 2;
        }
        const double root = root_between(slope, lo, hi);
        if (std::isnan(root)) return failed("the Binomial's profile over n has no summit");
        best_n = std::floor(root);
        if (best_n < c.largest) best_n = c.largest;
        if (profile(best_n + 1) > profile(best_n)) best_n += 1;
    }
    return fit_at(DT_BINOMIAL, {c.mean / best_n, best_n, 0}, sample, fixed);
}

}  // namespace lik
