// Axis lines through the world origin and the tick scales with their labels
// along the bottom and left edges of a window.
//
//   nice_scale    first tick, major step (1, 2 or 5 times a power of ten)
//                 and minor step of a range
//   win_axes      the lines x = 0 and y = 0, where they lie in the window
//   win_dscales   ticks and labels of the x or the y scale: a label at
//                 every major tick, or at every second, fifth, tenth ...
//                 where labels at every tick would touch
//   x_label_point where a label goes under a point of the x scale

#include "gfx/axes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/colours.h"
#include "core/numconv.h"
#include "core/state.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "gfx/world.h"

namespace {

constexpr int16_t LABEL_WIDTH = 80;
// The least blank, in pixels, between the cells of two x labels.
constexpr int32_t LABEL_GAP = 4;

struct candidate {
    int32_t step;
    int32_t parts;
};
constexpr candidate CANDIDATES[3] = {{1, 5}, {2, 4}, {5, 5}};

// The next value of a tick walk.  A step too small to change the value (a
// range far narrower than the spacing of doubles near it) ends the walk.
bool advance(double* v, double step) {
    const double next = *v + step;
    if (next == *v) return false;
    *v = next;
    return true;
}

// Where a label goes along the y scale.  The test against the bottom edge
// uses the label's length in characters, as the x scale does, so a label
// near the bottom is lifted by its length, not by its height.
bool y_label_point(const window* w, double v, int32_t n, double wx, int16_t* px, int16_t* py) {
    int16_t row = 0;
    int16_t reach = 0;
    if (trunc_i16((v - w->wy_min) / w->y_per_px, &row) == 0) return false;
    if (trunc_i16(0.02 * wx / w->x_per_px, &reach) == 0) return false;
    int32_t y = int32_t{w->bottom} - row;
    if (y + 8 * n + 4 > w->bottom) y = w->bottom - 8 * n + 4;
    if (y - 4 < w->top) y = w->top + 4;
    const int32_t x = int32_t{reach} + w->left + 8;
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return false;
    *px = static_cast<int16_t>(x);
    *py = static_cast<int16_t>(y);
    return true;
}

void draw_label(int16_t px, int16_t py) {
    eputs_screen(msgbuf, px, py, LABEL_WIDTH, SCALE_LABEL_COLOUR, 0);
}

// The significant digits of a scale's labels: the six of "%g", or as many
// more (up to the seventeen that tell any two doubles apart) as make every
// label differ from the one before it, so that a range narrow beside its
// values does not read "1e+07" at every tick.  The ticks are walked as the
// drawing walks them.  Where only some ticks carry labels, these keep the
// digits that tell every tick from its neighbour, so that each still reads
// as its own tick's number and not as one of the ticks between.
int label_digits(double first, double major, double hi) {
    char previous[40];
    char label[40];
    for (int digits = 6; digits < 17; ++digits) {
        bool distinct = true;
        double v = first;
        previous[0] = '\0';
        for (bool more = v <= hi; more && distinct; more = advance(&v, major) && v <= hi) {
            std::snprintf(label, sizeof label, "%.*g", digits, v);
            if (std::strcmp(label, previous) == 0) distinct = false;
            std::memcpy(previous, label, sizeof label);
        }
        if (distinct) return digits;
    }
    return 17;
}

// Where the label of the tick at v goes, written with the given digits into
// `text`; false when its point has no 16-bit pixel and the label is left out.
bool place_label(const window* w, bool along_x, double v, int digits, char* text, size_t size,
                 int32_t* n, int16_t* px, int16_t* py) {
    std::snprintf(text, size, "%.*g", digits, v);
    *n = static_cast<int32_t>(std::strlen(text));
    if (along_x) return x_label_point(w, v, *n, px, py) != 0;
    return y_label_point(w, v, *n, w->wx_max - w->wx_min, px, py);
}

// True when the labels of every `every`-th major tick from the first stand
// clear of each other and in the order of their values.  Along the x scale
// each starts at least half a character after the one before it ends: the
// widest blank inside a label of the font is four columns (beside a point or
// a 1), so the five or more between two labels keep them from reading as one
// number.  Up the y scale each stands wholly above the one before it, as the
// rows of a text do.  Narrow ranges give labels wider than their ticks are
// apart, and the edge rules can move several labels onto the same place;
// both show here.
bool labels_clear(const window* w, bool along_x, double first, double major, double hi,
                  int32_t every, int digits) {
    char text[40];
    bool have_previous = false;
    int32_t previous_end = 0;
    int32_t previous_top = 0;
    double v = first;
    int32_t index = 0;
    for (bool more = v <= hi; more; more = advance(&v, major) && v <= hi) {
        if (index++ % every != 0) continue;
        int32_t n = 0;
        int16_t px = 0;
        int16_t py = 0;
        if (!place_label(w, along_x, v, digits, text, sizeof text, &n, &px, &py)) continue;
        if (have_previous) {
            if (along_x && px < previous_end + LABEL_GAP) return false;
            if (!along_x && py + 8 > previous_top) return false;
        }
        have_previous = true;
        previous_end = int32_t{px} + 8 * n;
        previous_top = py;
    }
    return true;
}

// How many major ticks go to each label: every tick where the labels stand
// clear, else every second, fifth, tenth, twentieth ... from the first, the
// smallest such that stands clear.  A step as large as the number of ticks
// leaves the first tick's label alone, which has nothing to touch.
int32_t label_every(const window* w, bool along_x, double first, double major, double hi,
                    int digits) {
    constexpr int32_t GRADES[3] = {1, 2, 5};
    int32_t ticks = 0;
    double v = first;
    for (bool more = v <= hi; more; more = advance(&v, major) && v <= hi) ++ticks;
    for (int32_t decade = 1;; decade *= 10) {
        for (const int32_t grade : GRADES) {
            const int32_t every = grade * decade;
            if (every >= ticks) return every;
            if (labels_clear(w, along_x, first, major, hi, every, digits)) return every;
        }
    }
}

// The ticks of one scale.  `along` picks the x scale (ticks at world x,
// standing up from wy_min) or the y scale (ticks at world y, standing right
// from wx_min).
void draw_scale(window* w, int16_t colour, bool along_x) {
    double first = 0.0;
    double major = 0.0;
    double minor = 0.0;
    const double lo = along_x ? w->wx_min : w->wy_min;
    const double hi = along_x ? w->wx_max : w->wy_max;
    // A range whose ends do not fit the tick arithmetic gets no ticks.
    if (nice_scale(lo, hi, &first, &major, &minor) == 0) return;
    const double wx = w->wx_max - w->wx_min;
    const double wy = w->wy_max - w->wy_min;
    // The ticks' length is measured across the scale.
    const double base = along_x ? w->wy_min : w->wx_min;
    const double minor_len = 0.01 * (along_x ? wy : wx);
    const double major_len = 0.02 * (along_x ? wy : wx);

    auto tick = [&](double at, double length) {
        if (along_x) {
            win_line(w, at, base, at, base + length, colour);
        } else {
            win_line(w, base, at, base + length, at, colour);
        }
    };

    // Minor ticks below the first major tick.
    double t = first - minor;
    while (t >= lo) {
        tick(t, minor_len);
        if (!advance(&t, -minor)) break;
    }

    const int digits = label_digits(first, major, hi);
    const int32_t every = label_every(w, along_x, first, major, hi, digits);
    double v = first;
    int32_t index = 0;
    while (v <= hi) {
        tick(v, major_len);

        int32_t n = 0;
        int16_t px = 0;
        int16_t py = 0;
        if (index++ % every == 0 &&
            place_label(w, along_x, v, digits, msgbuf, MSGBUF_SIZE, &n, &px, &py)) {
            draw_label(px, py);
        }

        // Minor ticks up to the next major tick.
        const double next_major = v + major;
        t = v + minor;
        if (next_major > t) {
            do {
                if (t > hi) break;
                tick(t, minor_len);
                if (!advance(&t, minor)) break;
            } while (t < next_major);
        }

        if (!advance(&v, major)) break;
    }
}

}  // namespace

int16_t x_label_point(const window* w, double v, int32_t n, int16_t* px, int16_t* py) {
    const double wy = w->wy_max - w->wy_min;
    int16_t col = 0;
    int16_t rise = 0;
    if (trunc_i16((v - w->wx_min) / w->x_per_px, &col) == 0) return 0;
    if (trunc_i16(0.02 * wy / w->y_per_px, &rise) == 0) return 0;
    int32_t x = int32_t{col} + w->left - (n / 2) * 8;
    if (x + 8 * n + 4 > w->right) x = w->right - 8 * n + 4;
    if (x - 4 < w->left) x = w->left + 4;
    const int32_t y = int32_t{w->bottom} - 8 - rise;
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return 0;
    *px = static_cast<int16_t>(x);
    *py = static_cast<int16_t>(y);
    return 255;
}

int16_t nice_scale(double low, double high, double* first, double* major, double* minor) {
    const double range = high - low;

    // Bring the range into the band from 3 to 30.01 by powers of ten.  The
    // loops also stop when a factor stops being finite, which only a range
    // that is not a positive number can cause.
    double mul = 1.0;
    double div = 1.0;
    if (range > 30.01) {
        div = 10.0;
        while (range / div > 30.01 && std::isfinite(div)) div *= 10.0;
    } else if (range <= 3.0) {
        mul = 10.0;
        while (range * mul - 0.01 <= 3.0 && std::isfinite(mul)) mul *= 10.0;
    }

    const double a = low * mul / div;
    int32_t b = 0;
    // Scaled ends beyond the 32-bit range have no tick positions.
    if (trunc_i32(high * mul / div, &b) == 0) return 0;

    int32_t best_first = 0;
    int32_t best_index = -1;
    int64_t best_count = 0;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t s = CANDIDATES[i].step;
        double t = a + s;
        if (t == std::trunc(t)) t -= 0.01;
        int32_t f = 0;
        if (trunc_i32(t >= 0 ? t : t - 1, &f) == 0) return 0;
        // f is at most 4 away from a 32-bit value, so 64 bits hold the walk.
        int64_t f64 = f;
        while (f64 % s != 0) --f64;
        if (f64 < INT32_MIN) return 0;
        int64_t count = f64 > b ? 0 : (int64_t{b} - f64) / s + 1;
        if (count < 2) count += 100;
        if (count == 2) count += 50;
        if (best_index < 0 || count < best_count) {
            best_index = i;
            best_count = count;
            best_first = static_cast<int32_t>(f64);
        }
    }

    const candidate& win = CANDIDATES[best_index];
    *first = static_cast<double>(best_first) * div / mul;
    *major = static_cast<double>(win.step) * div / mul;
    *minor = *major / win.parts;
    return 255;
}

int16_t win_axes(window* w, int16_t colour) {
    if (w == nullptr) return no_window("win_axes()");
    win_line(w, 0.0, w->wy_min, 0.0, w->wy_max, colour);
    win_line(w, w->wx_min, 0.0, w->wx_max, 0.0, colour);
    return 255;
}

int16_t win_dscales(window* w, int16_t colour, int16_t axis) {
    if (w == nullptr) return no_window("win_dscales()");
    if (w->x_per_px == 0 || w->y_per_px == 0) return 0;
    draw_scale(w, colour, axis == 1);
    return 255;
}
