// Round-number axes, after Heckbert's "Nice numbers for graph labels"
// (Graphics Gems, 1990): the step is the nice number nearest the range over
// the ticks wanted, and the axis runs between the multiples of the step just
// outside the data.

#include "plots/ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plots {

namespace {

// 1, 2 or 5 times a power of ten near x > 0: rounded to the nearest when
// `round`, else the least of them at or above x.
double nice_number(double x, bool round) {
    const double exponent = std::floor(std::log10(x));
    const double power = std::pow(10.0, exponent);
    const double fraction = x / power;
    double nice;
    if (round) {
        nice = fraction < 1.5 ? 1 : fraction < 3 ? 2 : fraction < 7 ? 5 : 10;
    } else {
        nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    }
    return nice * power;
}

}  // namespace

namespace {

Axis make_axis(double lo, double hi, int target, bool loose) {
    if (hi < lo) std::swap(lo, hi);
    if (hi - lo <= 1e-12 * std::max(std::fabs(lo), std::fabs(hi))) {
        // One value: an axis a tenth of its size (or one unit) about it.
        const double half = lo == 0 ? 1 : 0.1 * std::fabs(lo);
        lo -= half;
        hi += half;
    }
    Axis axis;
    const double range = nice_number(hi - lo, false);
    axis.step = nice_number(range / std::max(target - 1, 1), true);
    const double first = loose ? std::floor(lo / axis.step) : std::ceil(lo / axis.step);
    const double last = loose ? std::ceil(hi / axis.step) : std::floor(hi / axis.step);
    axis.lo = loose ? first * axis.step : lo;
    axis.hi = loose ? last * axis.step : hi;
    const double largest = std::max(std::fabs(axis.lo), std::fabs(axis.hi));
    for (double k = first; k <= last; ++k) {
        // Each tick from its own multiple, so no rounding gathers along the axis.
        const double value = k * axis.step;
        axis.ticks.push_back(value);
        axis.labels.push_back(tick_label(value, axis.step, largest));
    }
    return axis;
}

}  // namespace

Axis nice_axis(double lo, double hi, int target) {
    return make_axis(lo, hi, target, true);
}

Axis tight_axis(double lo, double hi, int target) {
    return make_axis(lo, hi, target, false);
}

std::string tick_label(double value, double step, double largest_magnitude) {
    if (std::fabs(value) < 1e-9 * step) value = 0;
    char text[64];
    const double step_exponent = std::floor(std::log10(step) + 1e-9);
    if (largest_magnitude >= 1e6 || (largest_magnitude > 0 && largest_magnitude < 1e-4)) {
        // Powers of ten: as many digits after the point as the step needs
        // beside the largest value's exponent.
        const double top_exponent = std::floor(std::log10(largest_magnitude) + 1e-9);
        const int digits = static_cast<int>(std::clamp(top_exponent - step_exponent, 0.0, 15.0));
        std::snprintf(text, sizeof text, "%.*e", digits, value);
        return text;
    }
    const int decimals = static_cast<int>(std::clamp(-step_exponent, 0.0, 15.0));
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace plots
