// The axes' ticks: a range widened to round numbers, the round numbers in
// it, and their labels.
#pragma once

#include <string>
#include <vector>

namespace plots {

// An axis from lo to hi with ticks at every multiple of step between them.
struct Axis {
    double lo = 0;
    double hi = 1;
    double step = 0.2;
    std::vector<double> ticks;
    std::vector<std::string> labels;  // one for each tick
};

// The axis over [lo, hi] (lo <= hi, both finite) with about `target` ticks,
// each step 1, 2 or 5 times a power of ten, the ends the multiples of the
// step just outside the range (Heckbert's loose labelling).  A range of one
// value is widened about it.
// Both ends are ticks, so the labels span whatever the axis was made for.
Axis nice_axis(double lo, double hi, int target = 6);
// The axis from lo to hi themselves, with the same round ticks inside it
// (the counts' axes, which end half a bar beyond the first and last count).
Axis tight_axis(double lo, double hi, int target = 6);

// A tick's label: fixed decimals enough for the step, or powers of ten for
// very large or very small values; never "-0".
std::string tick_label(double value, double step, double largest_magnitude);

}  // namespace plots
