// The fits whose maximum has a closed form: the Normal and the Lognormal
// (the mean and the root mean square deviation, divisor n), the Exponential
// (one over the mean), the Rectangular (the smallest and largest values),
// the Pareto (b the smallest value, a = n / sum ln(x/b)) and the Double
// Exponential (a median and the mean absolute deviation from it).  A held
// parameter leaves the same forms for the others, about the held value.

#include <cmath>
#include <vector>

#include "likelihood/families.h"
#include "likelihood/solve.h"

namespace lik {

namespace {

constexpr std::array<Domain, 3> LOCATION_SCALE = {Domain::Any, Domain::Positive, Domain::Any};

// The mean and root mean square deviation of `values`, either held.
MlFit fit_location_scale(int16_t type, const Sample& values, const Sample& sample,
                         const Fixed& fixed, const char* spread) {
    const double centre = fixed.held[0] ? fixed.value[0] : mean_of(values);
    double scale = fixed.value[1];
    if (!fixed.held[1]) {
        scale = rms_about(values, centre);
        if (scale == 0) {
            if (fixed.held[0])
                return no_maximum(std::string("all the observations equal the held ") +
                                  parameter_text(type, 0, centre) +
                                  ": the likelihood grows without bound as " + spread +
                                  " shrinks to 0");
            return all_equal(spread);
        }
    }
    return fit_at(type, {centre, scale, 0}, sample, fixed);
}

}  // namespace

MlFit ml_normal(const Sample& sample, const Fixed& fixed, const dist_params&) {
    MlFit refusal;
    if (!held_acceptable(DT_NORMAL, fixed, LOCATION_SCALE, &refusal)) return refusal;
    return fit_location_scale(DT_NORMAL, sample, sample, fixed, "the standard deviation s");
}

MlFit ml_lognormal(const Sample& sample, const Fixed& fixed, const dist_params&) {
    MlFit refusal;
    if (!held_acceptable(DT_LOGNORMAL, fixed, LOCATION_SCALE, &refusal)) return refusal;
    const size_t outside = count_at_or_below(sample, 0);
    if (outside > 0) return outside_support(DT_LOGNORMAL, outside, "at or below 0");
    std::vector<double> logs(sample.n);
    for (size_t i = 0; i < sample.n; ++i) logs[i] = std::log(sample.values[i]);
    return fit_location_scale(DT_LOGNORMAL, {logs.data(), logs.size()}, sample, fixed,
                              "the standard deviation of the logarithms r");
}

MlFit ml_exponential(const Sample& sample, const Fixed& fixed, const dist_params&) {
    MlFit refusal;
    if (!held_acceptable(DT_EXPONENTIAL, fixed, {Domain::Positive}, &refusal)) return refusal;
    const size_t outside = count_below(sample, 0);
    if (outside > 0) return outside_support(DT_EXPONENTIAL, outside, "below 0");
    double rate = fixed.value[0];
    if (!fixed.held[0]) {
        const double mean = mean_of(sample);
        if (mean == 0)
            return no_maximum(
                "all the observations are 0: the likelihood grows without bound as the rate C "
                "grows");
        rate = 1 / mean;
    }
    return fit_at(DT_EXPONENTIAL, {rate, 0, 0}, sample, fixed);
}

MlFit ml_rectangular(const Sample& sample, const Fixed& fixed, const dist_params&) {
    MlFit refusal;
    if (!held_acceptable(DT_RECTANGULAR, fixed, {}, &refusal)) return refusal;
    const double lowest = sample.values[0];
    const double highest = sample.values[sample.n - 1];
    if (held_ends_refuse(DT_RECTANGULAR, sample, fixed, &refusal)) return refusal;
    const dist_params p = with_held(fixed, {lowest, highest, 0});
    if (!(p.p1 < p.p2) && !(fixed.held[0] && fixed.held[1]))
        return no_maximum(
            "all the observations are equal: the likelihood grows without bound as b - a "
            "shrinks to 0");
    if (!(p.p1 < p.p2)) return not_available("the held a must lie below the held b");
    return fit_at(DT_RECTANGULAR, p, sample, fixed);
}

MlFit ml_pareto(const Sample& sample, const Fixed& fixed, const dist_params&) {
    MlFit refusal;
    if (!held_acceptable(DT_PARETO, fixed, {Domain::Positive, Domain::Positive}, &refusal))
        return refusal;
    // b is the smallest value, or held at most that: the likelihood rises
    // with b as far as the data allow it.
    double scale = sample.values[0];
    if (fixed.held[1]) {
        scale = fixed.value[1];
        if (scale > sample.values[0])
            return no_maximum(observations_lie(count_below(sample, scale)) + " below the held " +
                              parameter_text(DT_PARETO, 1, scale));
    } else if (scale <= 0) {
        return outside_support(DT_PARETO, count_at_or_below(sample, 0), "at or below 0");
    }
    double shape = fixed.value[0];
    if (!fixed.held[0]) {
        double sum = 0;
        for (size_t i = 0; i < sample.n; ++i) sum += std::log(sample.values[i] / scale);
        if (sum == 0)
            return no_maximum(
                "all the observations are at the scale b: the likelihood grows without bound as "
                "the shape a grows");
        shape = static_cast<double>(sample.n) / sum;
    }
    return fit_at(DT_PARETO, {shape, scale, 0}, sample, fixed);
}

MlFit ml_double_exponential(const Sample& sample, const Fixed& fixed, const dist_params&) {
    MlFit refusal;
    if (!held_acceptable(DT_DOUBLE_EXPONENTIAL, fixed, LOCATION_SCALE, &refusal)) return refusal;
    // Any a between the two middle values of an even count gives the same
    // likelihood; the fit takes their midpoint, the usual median.
    double centre = fixed.value[0];
    if (!fixed.held[0]) {
        const size_t half = sample.n / 2;
        centre = sample.n % 2 == 1 ? sample.values[half]
                                   : sample.values[half - 1] +
                                         (sample.values[half] - sample.values[half - 1]) / 2;
    }
    double scale = fixed.value[1];
    if (!fixed.held[1]) {
        double sum = 0;
        for (size_t i = 0; i < sample.n; ++i) sum += std::fabs(sample.values[i] - centre);
        scale = sum / static_cast<double>(sample.n);
        if (scale == 0) return all_equal("the scale b");
    }
    return fit_at(DT_DOUBLE_EXPONENTIAL, {centre, scale, 0}, sample, fixed);
}

}  // namespace lik
