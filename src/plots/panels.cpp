// The panels: the histogram with the fitted densities, the empirical and
// fitted distribution functions, the Q-Q and P-P plots, and the Cullen-Frey
// graph.  Each panel computes its axes from what it will draw, draws the
// data and the fits clipped to its plot area, then the axes and the legend
// over them.
//
//   draw_density       bars (density scale; proportions of each integer for
//                      counts) with curves, or stems for discrete fits
//   draw_cdf           the empirical step function with each fit's function
//   draw_qq, draw_pp   one marker per plotted rank and fit, the identity line
//   draw_cullen_frey   the sample among the families' points, lines and the
//                      Beta region

#include "plots/panels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <utility>

#include "stats/figures.h"

namespace plots {

namespace {

using Ink = std::vector<std::pair<double, double>>;

// Samples of a continuous curve across an axis.
constexpr int CURVE_POINTS = 512;
// Discrete fits are drawn as stems when the axis holds at most this many
// integers, and their masses joined by a line when it holds more.
constexpr double MAX_STEMS = 60;
// At most this many integers have a bar, a mass or a step of their own.
constexpr double MAX_INTEGERS = 2000;

std::string fit_label(const PlotFit& fit) {
    if (!fit.label.empty()) return fit.label;
    return dist_names[fit.type - 1];
}

bool is_discrete(const PlotFit& fit) {
    return dist_row_of(fit.type)->discrete;
}

// The density, or for a discrete type the probability of the integer x.
// The catalogue takes a discrete type's x at the integer x + 0.5 truncated
// toward zero, which puts -1 at 0: the counts start at 0, and nothing is
// drawn below.
double density_at(const PlotFit& fit, double x) {
    if (is_discrete(fit) && x < 0) return 0;
    return std::exp(dist_log_density(fit.type, &fit.params, x));
}

double cdf_at(const PlotFit& fit, double x) {
    if (is_discrete(fit) && x < 0) return 0;
    return dist_cdf(fit.type, &fit.params, x);
}

// Where a fit's density may jump: the ends of its support.
std::vector<double> support_ends(const PlotFit& fit) {
    switch (dist_row_of(fit.type)->support) {
        case SUPPORT_NONNEGATIVE:
        case SUPPORT_POSITIVE:
            return {0};
        case SUPPORT_UNIT:
            return {0, 1};
        case SUPPORT_P1_TO_P2:
            return {fit.params.p1, fit.params.p2};
        case SUPPORT_FROM_P2:
            return {fit.params.p2};
        default:
            return {};
    }
}

// Evenly spaced points from lo to hi, with a point just either side of each
// end of the fit's support inside them, so that a jump draws upright.
std::vector<double> curve_xs(double lo, double hi, const PlotFit& fit) {
    std::vector<double> xs;
    for (int i = 0; i <= CURVE_POINTS; ++i) xs.push_back(lo + (hi - lo) * i / CURVE_POINTS);
    const double delta = (hi - lo) * 1e-7;
    for (double end : support_ends(fit)) {
        if (end > lo && end < hi) {
            xs.push_back(end - delta);
            xs.push_back(end);
            xs.push_back(end + delta);
        }
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

// The integers from lo to hi, or about MAX_INTEGERS evenly spread among them
// when there are more.
std::vector<double> integers_in(double lo, double hi) {
    std::vector<double> ks;
    const double first = std::ceil(lo);
    const double last = std::floor(hi);
    if (last < first) return ks;
    const double step = std::max(1.0, std::ceil((last - first + 1) / MAX_INTEGERS));
    for (double k = first; k <= last; k += step) ks.push_back(k);
    return ks;
}

void add_ink(Ink* ink, const Frame& frame, double x, double y) {
    const double px = frame.px(x);
    const double py = frame.py(y);
    if (std::isfinite(px) && std::isfinite(py)) ink->emplace_back(px, py);
}

// The points of a line every few points along it, so that a legend over any
// part of it counts.
void add_line_ink(Ink* ink, const Frame& frame, const std::vector<double>& xs,
                  const std::vector<double>& ys) {
    const Rect& a = frame.area;
    constexpr double NONE = std::numeric_limits<double>::quiet_NaN();
    double last_x = NONE;
    double last_y = NONE;
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
        const double x = std::clamp(frame.px(xs[i]), a.x - a.w, a.right() + a.w);
        const double y = std::clamp(frame.py(ys[i]), a.y - a.h, a.bottom() + a.h);
        if (!std::isfinite(x) || !std::isfinite(y)) {
            last_x = NONE;
            continue;
        }
        if (std::isfinite(last_x)) {
            const double length = std::hypot(x - last_x, y - last_y);
            const int parts = static_cast<int>(std::min(std::ceil(length / 3), 400.0));
            for (int j = 1; j < parts; ++j) {
                const double t = static_cast<double>(j) / parts;
                ink->emplace_back(last_x + t * (x - last_x), last_y + t * (y - last_y));
            }
        }
        ink->emplace_back(x, y);
        last_x = x;
        last_y = y;
    }
}

std::string count_text(size_t n) {
    return std::to_string(n);
}

// ---- the histogram -------------------------------------------------------------

struct Bars {
    std::vector<double> left, right, height;
    bool edges = true;  // each bar outlined
};

Bars caller_bars(const Histogram& h) {
    Bars bars;
    double total = 0;
    for (double c : h.counts) total += c;
    for (size_t i = 0; i < h.counts.size(); ++i) {
        bars.left.push_back(h.edges[i]);
        bars.right.push_back(h.edges[i + 1]);
        bars.height.push_back(h.counts[i] / (total * (h.edges[i + 1] - h.edges[i])));
    }
    return bars;
}

// Equal bins over the data's range: the larger of Sturges' number and the
// Freedman-Diaconis rule's, at most MAX_BINS.
Bars binned_bars(const Sample& s) {
    double lo = s.x[0];
    double hi = s.x[s.n - 1];
    const double count = static_cast<double>(s.n);
    double bins = std::ceil(std::log2(count)) + 1;
    if (hi > lo) {
        const double iqr = s.x[(3 * s.n) / 4] - s.x[s.n / 4];
        if (iqr > 0) {
            const double width = 2 * iqr / std::cbrt(count);
            bins = std::max(bins, std::ceil((hi - lo) / width));
        }
    } else {
        const double half = lo == 0 ? 0.5 : 0.05 * std::fabs(lo);
        lo -= half;
        hi += half;
        bins = 1;
    }
    bins = std::clamp(bins, 1.0, static_cast<double>(MAX_BINS));
    const size_t k = static_cast<size_t>(bins);
    const double width = (hi - lo) / bins;
    std::vector<double> counts(k, 0);
    for (size_t i = 0; i < s.n; ++i) {
        const double at = std::floor((s.x[i] - lo) / width);
        counts[static_cast<size_t>(std::clamp(at, 0.0, bins - 1))] += 1;
    }
    Bars bars;
    for (size_t i = 0; i < k; ++i) {
        bars.left.push_back(lo + width * static_cast<double>(i));
        bars.right.push_back(i + 1 == k ? hi : lo + width * static_cast<double>(i + 1));
        bars.height.push_back(counts[i] / (count * width));
    }
    return bars;
}

// The proportion of each integer, as a bar about it; past MAX_INTEGERS
// integers, bins of whole integers, each at its mean proportion.
Bars integer_bars(const Sample& s) {
    const double first = s.x[0];
    const double last = s.x[s.n - 1];
    const double span = last - first + 1;
    const double width = std::max(1.0, std::ceil(span / MAX_INTEGERS));
    const double bar = span <= MAX_STEMS ? 0.8 : 1.0;
    Bars bars;
    bars.edges = span <= MAX_STEMS * 4;
    const double count = static_cast<double>(s.n);
    size_t i = 0;
    for (double k = first; k <= last; k += width) {
        double in_bin = 0;
        while (i < s.n && s.x[i] < k + width) {
            in_bin += 1;
            ++i;
        }
        const double middle = k + (width - 1) / 2;
        bars.left.push_back(middle - bar * width / 2);
        bars.right.push_back(middle + bar * width / 2);
        bars.height.push_back(in_bin / (count * width));
    }
    return bars;
}

}  // namespace

std::vector<size_t> plotted_ranks(size_t n) {
    std::vector<size_t> ranks;
    if (n <= MAX_QUANTILES) {
        for (size_t k = 1; k <= n; ++k) ranks.push_back(k);
        return ranks;
    }
    const double count = static_cast<double>(n);
    for (size_t j = 1; j <= MAX_QUANTILES; ++j) {
        // The rank whose plotting position (k - 0.5) / n lies nearest
        // (j - 0.5) / MAX_QUANTILES.
        const double p = (static_cast<double>(j) - 0.5) / static_cast<double>(MAX_QUANTILES);
        const double k = std::clamp(std::floor(p * count) + 1, 1.0, count);
        ranks.push_back(static_cast<size_t>(k));
    }
    return ranks;
}

void draw_density(Canvas& canvas, const Rect& bounds, const Sample& s,
                  const std::vector<PlotFit>& fits) {
    const Bars bars = s.histogram != nullptr ? caller_bars(*s.histogram)
                      : s.discrete           ? integer_bars(s)
                                             : binned_bars(s);
    double bar_max = 0;
    for (double h : bars.height) bar_max = std::max(bar_max, h);
    Frame frame;
    frame.x = s.discrete && s.histogram == nullptr
                  ? tight_axis(std::floor(bars.left.front()), std::ceil(bars.right.back()))
                  : nice_axis(bars.left.front(), bars.right.back());
    const double x_lo = frame.x.lo;
    const double x_hi = frame.x.hi;

    // Each fit's values across the axis: a density curve, or the masses at
    // the integers.
    const double integer_span = std::floor(x_hi) - std::ceil(x_lo) + 1;
    const bool stems = integer_span <= MAX_STEMS;
    std::vector<std::vector<double>> xs(fits.size());
    std::vector<std::vector<double>> ys(fits.size());
    double curve_max = 0;
    for (size_t f = 0; f < fits.size(); ++f) {
        xs[f] = is_discrete(fits[f]) ? integers_in(x_lo, x_hi) : curve_xs(x_lo, x_hi, fits[f]);
        for (double x : xs[f]) {
            const double y = density_at(fits[f], x);
            ys[f].push_back(y);
            if (std::isfinite(y)) curve_max = std::max(curve_max, y);
        }
    }
    // A pole (a Gamma's shape below 1 at 0) would flatten the bars: the
    // curves may reach twice the highest bar, and leave the frame beyond.
    const double y_max = std::max(bar_max, std::min(curve_max, 2 * bar_max));

    frame.y = nice_axis(0, y_max > 0 ? y_max : 1);
    frame.y.lo = 0;
    frame.area = plot_area(canvas, bounds, frame.y);
    cairo_t* cr = canvas.cr();
    Ink ink;

    draw_grid(canvas, frame);
    clip_to(canvas, frame.area);
    cairo_new_path(cr);
    for (size_t i = 0; i < bars.height.size(); ++i) {
        const double x0 = frame.px(bars.left[i]);
        const double x1 = frame.px(bars.right[i]);
        const double top = frame.py(bars.height[i]);
        cairo_rectangle(cr, x0, top, x1 - x0, frame.py(0) - top);
        for (int part = 0; part <= 4; ++part) {
            add_ink(&ink, frame, (bars.left[i] + bars.right[i]) / 2, bars.height[i] * part / 4);
        }
    }
    canvas.set_colour(BAR_FILL);
    if (bars.edges) {
        cairo_fill_preserve(cr);
        canvas.set_line(BAR_EDGE, 0.5);
        cairo_stroke(cr);
    } else {
        cairo_fill(cr);
    }

    std::vector<LegendEntry> legend;
    const double count = static_cast<double>(fits.size());
    for (size_t f = 0; f < fits.size(); ++f) {
        LegendEntry entry;
        entry.label = fit_label(fits[f]);
        entry.fit = f;
        if (is_discrete(fits[f]) && stems) {
            // Stems side by side about each integer, one fit after another.
            const double offset = (static_cast<double>(f) - (count - 1) / 2) * 0.12;
            canvas.set_line(fit_colour(f), 1.2);
            cairo_new_path(cr);
            for (size_t i = 0; i < xs[f].size(); ++i) {
                if (!(ys[f][i] > 0 && std::isfinite(ys[f][i]))) continue;
                cairo_move_to(cr, frame.px(xs[f][i] + offset), frame.py(0));
                cairo_line_to(cr, frame.px(xs[f][i] + offset), frame.py(ys[f][i]));
            }
            cairo_stroke(cr);
            for (size_t i = 0; i < xs[f].size(); ++i) {
                if (!(ys[f][i] > 0 && std::isfinite(ys[f][i]))) continue;
                canvas.marker(fit_marker(f), frame.px(xs[f][i] + offset), frame.py(ys[f][i]),
                              MARKER_RADIUS);
                add_ink(&ink, frame, xs[f][i] + offset, ys[f][i]);
            }
            entry.sample = LegendEntry::Sample::Marker;
        } else {
            canvas.set_fit_line(f);
            polyline(canvas, frame, xs[f], ys[f]);
            add_line_ink(&ink, frame, xs[f], ys[f]);
        }
        legend.push_back(entry);
    }
    unclip(canvas);

    PanelText text;
    text.title =
        s.discrete ? "Observed and fitted probabilities" : "Histogram and fitted densities";
    text.x_name = "Data";
    text.y_name = s.discrete ? "Probability" : "Density";
    draw_axes(canvas, frame, bounds, text);
    draw_legend(canvas, frame, legend, ink);
}

void draw_cdf(Canvas& canvas, const Rect& bounds, const Sample& s, const std::vector<PlotFit>& fits,
              std::vector<std::string>* notes) {
    const double* x = s.x;
    const double count = static_cast<double>(s.n);
    size_t distinct = 1;
    for (size_t i = 1; i < s.n; ++i) distinct += x[i] != x[i - 1] ? 1 : 0;

    // The steps: each distinct value with the proportion at or below it;
    // past MAX_QUANTILES of them, those at the plotted ranks.
    std::vector<std::pair<double, double>> steps;
    const auto step_at = [&](size_t index) {
        const double v = x[index];
        const size_t at_or_below = static_cast<size_t>(std::upper_bound(x, x + s.n, v) - x);
        if (steps.empty() || steps.back().first != v) {
            steps.emplace_back(v, static_cast<double>(at_or_below) / count);
        }
    };
    PanelText text;
    if (distinct <= MAX_QUANTILES) {
        for (size_t i = 0; i < s.n; ++i) step_at(i);
    } else {
        for (size_t k : plotted_ranks(s.n)) step_at(k - 1);
        step_at(s.n - 1);
        text.note = count_text(steps.size()) + " of " + count_text(distinct) + " steps drawn";
        notes->push_back("CDF plot of the empirical distribution function through " +
                         count_text(steps.size()) + " of its " + count_text(distinct) + " steps");
    }

    // Room either side for the levels 0 and 1, but no negative values for
    // continuous data that have none.
    const double range = x[s.n - 1] - x[0];
    const double pad = s.discrete ? 1 : 0.04 * range;
    const double x_lo = x[0] >= 0 && !s.discrete ? std::max(0.0, x[0] - pad) : x[0] - pad;
    Frame frame;
    frame.x = s.discrete ? tight_axis(x_lo, x[s.n - 1] + pad) : nice_axis(x_lo, x[s.n - 1] + pad);
    frame.y = nice_axis(0, 1);
    frame.area = plot_area(canvas, bounds, frame.y);
    Ink ink;

    draw_grid(canvas, frame);
    clip_to(canvas, frame.area);
    std::vector<LegendEntry> legend;
    for (size_t f = 0; f < fits.size(); ++f) {
        std::vector<double> xs;
        std::vector<double> ys;
        if (is_discrete(fits[f])) {
            // The fitted function as steps at the integers.
            double level = 0;
            xs.push_back(frame.x.lo);
            ys.push_back(0);
            for (double k : integers_in(frame.x.lo, frame.x.hi)) {
                const double F = cdf_at(fits[f], k);
                xs.insert(xs.end(), {k, k});
                ys.insert(ys.end(), {level, F});
                level = F;
            }
            xs.push_back(frame.x.hi);
            ys.push_back(level);
        } else {
            xs = curve_xs(frame.x.lo, frame.x.hi, fits[f]);
            for (double v : xs) ys.push_back(cdf_at(fits[f], v));
        }
        canvas.set_fit_line(f);
        polyline(canvas, frame, xs, ys);
        add_line_ink(&ink, frame, xs, ys);
        LegendEntry entry;
        entry.label = fit_label(fits[f]);
        entry.fit = f;
        legend.push_back(entry);
    }
    // The sample's function over the fits.
    std::vector<double> xs{frame.x.lo};
    std::vector<double> ys{0};
    double level = 0;
    for (const auto& [v, F] : steps) {
        xs.insert(xs.end(), {v, v});
        ys.insert(ys.end(), {level, F});
        level = F;
    }
    xs.push_back(frame.x.hi);
    ys.push_back(1);
    add_line_ink(&ink, frame, xs, ys);
    canvas.set_line(INK, 1.2);
    polyline(canvas, frame, xs, ys);
    unclip(canvas);

    text.title = "Empirical and fitted distribution functions";
    text.x_name = "Data";
    text.y_name = "Cumulative probability";
    draw_axes(canvas, frame, bounds, text);
    draw_legend(canvas, frame, legend, ink);
}

namespace {

// A Q-Q or P-P panel: the points of each fit, the identity line, one axis
// range for both.
struct PointSet {
    std::vector<double> x, y;
};

void draw_point_panel(Canvas& canvas, const Rect& bounds, const std::vector<PlotFit>& fits,
                      const std::vector<PointSet>& points, const Axis& axis,
                      const PanelText& text) {
    Frame frame;
    frame.x = axis;
    frame.y = axis;
    frame.area = plot_area(canvas, bounds, frame.y);
    cairo_t* cr = canvas.cr();
    Ink ink;

    draw_grid(canvas, frame);
    clip_to(canvas, frame.area);
    canvas.set_line(INK, 0.8);
    cairo_new_path(cr);
    cairo_move_to(cr, frame.px(axis.lo), frame.py(axis.lo));
    cairo_line_to(cr, frame.px(axis.hi), frame.py(axis.hi));
    cairo_stroke(cr);
    unclip(canvas);
    std::vector<LegendEntry> legend;
    for (size_t f = 0; f < fits.size(); ++f) {
        canvas.set_colour(fit_colour(f));
        for (size_t i = 0; i < points[f].x.size(); ++i) {
            const double px = frame.px(points[f].x[i]);
            const double py = frame.py(points[f].y[i]);
            canvas.marker(fit_marker(f), px, py, MARKER_RADIUS);
            ink.emplace_back(px, py);
        }
        LegendEntry entry;
        entry.label = fit_label(fits[f]);
        entry.sample = LegendEntry::Sample::Marker;
        entry.fit = f;
        legend.push_back(entry);
    }
    draw_axes(canvas, frame, bounds, text);
    draw_legend(canvas, frame, legend, ink);
}

std::string thinned(const char* plot, size_t drawn, size_t n) {
    return std::string(plot) + " of " + count_text(drawn) + " quantiles of " + count_text(n) +
           " values";
}

}  // namespace

void draw_qq(Canvas& canvas, const Rect& bounds, const Sample& s, const std::vector<PlotFit>& fits,
             std::vector<std::string>* notes) {
    const std::vector<size_t> ranks = plotted_ranks(s.n);
    const double count = static_cast<double>(s.n);
    std::vector<PointSet> points(fits.size());
    double lo = s.x[0];
    double hi = s.x[s.n - 1];
    for (size_t f = 0; f < fits.size(); ++f) {
        for (size_t k : ranks) {
            const double p = (static_cast<double>(k) - 0.5) / count;
            const double q = quantile(fits[f].type, fits[f].params, p);
            // A quantile beyond the doubles (an extreme Pareto) has no place.
            if (!std::isfinite(q)) continue;
            points[f].x.push_back(q);
            points[f].y.push_back(s.x[k - 1]);
            lo = std::min(lo, q);
            hi = std::max(hi, q);
        }
    }
    PanelText text;
    text.title = "Q-Q plot";
    text.x_name = "Theoretical quantiles";
    text.y_name = "Sample quantiles";
    if (ranks.size() < s.n) {
        text.note = count_text(ranks.size()) + " quantiles of " + count_text(s.n) + " values";
        notes->push_back(thinned("Q-Q plot", ranks.size(), s.n));
    }
    draw_point_panel(canvas, bounds, fits, points, nice_axis(lo, hi), text);
}

void draw_pp(Canvas& canvas, const Rect& bounds, const Sample& s, const std::vector<PlotFit>& fits,
             std::vector<std::string>* notes) {
    const std::vector<size_t> ranks = plotted_ranks(s.n);
    const double count = static_cast<double>(s.n);
    std::vector<PointSet> points(fits.size());
    for (size_t f = 0; f < fits.size(); ++f) {
        for (size_t k : ranks) {
            points[f].x.push_back(cdf_at(fits[f], s.x[k - 1]));
            points[f].y.push_back((static_cast<double>(k) - 0.5) / count);
        }
    }
    PanelText text;
    text.title = "P-P plot";
    text.x_name = "Theoretical probabilities";
    text.y_name = "Empirical probabilities";
    if (ranks.size() < s.n) {
        text.note = count_text(ranks.size()) + " quantiles of " + count_text(s.n) + " values";
        notes->push_back(thinned("P-P plot", ranks.size(), s.n));
    }
    draw_point_panel(canvas, bounds, fits, points, nice_axis(0, 1), text);
}

void draw_cullen_frey(Canvas& canvas, const Rect& bounds, const SampleShape& shape) {
    const double skew2 = shape.skewness * shape.skewness;
    Frame frame;
    frame.x = nice_axis(0, std::max(4.0, std::ceil(skew2)));
    frame.y = nice_axis(0, std::max(10.0, std::ceil(shape.kurtosis)));
    frame.y_down = true;
    frame.area = plot_area(canvas, bounds, frame.y);
    cairo_t* cr = canvas.cr();
    const double x_end = frame.x.hi;
    Ink ink;

    draw_grid(canvas, frame);
    clip_to(canvas, frame.area);
    // The Beta distributions fill the band between the bound every
    // distribution meets, kurtosis = skewness^2 + 1, and the Gamma line.
    const Colour beta_fill{0.8, 0.8, 0.8};
    cairo_new_path(cr);
    cairo_move_to(cr, frame.px(0), frame.py(1));
    cairo_line_to(cr, frame.px(x_end), frame.py(1 + x_end));
    cairo_line_to(cr, frame.px(x_end), frame.py(3 + 1.5 * x_end));
    cairo_line_to(cr, frame.px(0), frame.py(3));
    cairo_close_path(cr);
    canvas.set_colour(beta_fill);
    cairo_fill(cr);
    for (int i = 0; i <= 40; ++i) {
        const double sx = x_end * i / 40;
        for (int j = 1; j < 8; ++j) add_ink(&ink, frame, sx, 1 + sx + (2 + 0.5 * sx) * j / 8);
    }
    add_line_ink(&ink, frame, {0, x_end}, {1, 1 + x_end});
    // The Gamma distributions: skewness^2 = 4 / k, kurtosis = 3 + 6 / k.
    const std::vector<double> gamma_dash{5, 3};
    canvas.set_line(INK, 1.0);
    cairo_set_dash(cr, gamma_dash.data(), static_cast<int>(gamma_dash.size()), 0);
    cairo_new_path(cr);
    cairo_move_to(cr, frame.px(0), frame.py(3));
    cairo_line_to(cr, frame.px(x_end), frame.py(3 + 1.5 * x_end));
    cairo_stroke(cr);
    // The Lognormal distributions, with w = exp(sigma^2):
    // skewness^2 = (w + 2)^2 (w - 1), kurtosis = w^4 + 2 w^3 + 3 w^2 - 3.
    std::vector<double> xs;
    std::vector<double> ys;
    for (double t = 1e-6; t < 50; t *= 1.05) {
        const double w = std::exp(t);
        const double sx = (w + 2) * (w + 2) * std::expm1(t);
        const double ky = w * w * w * w + 2 * w * w * w + 3 * w * w - 3;
        xs.push_back(sx);
        ys.push_back(ky);
        if (sx > 2 * frame.x.hi || ky > 2 * frame.y.hi) break;
    }
    const std::vector<double> lognormal_dash{1.5, 2};
    canvas.set_line(INK, 1.0);
    cairo_set_dash(cr, lognormal_dash.data(), static_cast<int>(lognormal_dash.size()), 0);
    polyline(canvas, frame, xs, ys);
    add_line_ink(&ink, frame, xs, ys);
    add_line_ink(&ink, frame, {0, x_end}, {3, 3 + 1.5 * x_end});
    unclip(canvas);

    // The points of the families with no shape parameter, then the sample's.
    struct Family {
        const char* name;
        double skew2, kurtosis;
        Marker marker;
    };
    const Family families[] = {
        {"Normal", 0, 3, Marker::Star},
        {"Uniform", 0, 1.8, Marker::Triangle},
        {"Exponential", 4, 9, Marker::Square},
        {"Logistic", 0, 4.2, Marker::Diamond},
    };
    std::vector<LegendEntry> legend;
    LegendEntry observed;
    observed.label = "Observation";
    observed.sample = LegendEntry::Sample::Marker;
    observed.own_look = true;
    observed.colour = fit_colour(0);
    observed.marker = Marker::Circle;
    legend.push_back(observed);
    canvas.set_colour(INK);
    for (const Family& family : families) {
        canvas.marker(family.marker, frame.px(family.skew2), frame.py(family.kurtosis),
                      1.3 * MARKER_RADIUS);
        add_ink(&ink, frame, family.skew2, family.kurtosis);
        LegendEntry entry;
        entry.label = family.name;
        entry.sample = LegendEntry::Sample::Marker;
        entry.own_look = true;
        entry.colour = INK;
        entry.marker = family.marker;
        legend.push_back(entry);
    }
    canvas.set_colour(observed.colour);
    canvas.marker(Marker::Circle, frame.px(skew2), frame.py(shape.kurtosis), 1.4 * MARKER_RADIUS);
    add_ink(&ink, frame, skew2, shape.kurtosis);

    LegendEntry beta;
    beta.label = "Beta";
    beta.sample = LegendEntry::Sample::Patch;
    beta.colour = beta_fill;
    legend.push_back(beta);
    LegendEntry lognormal;
    lognormal.label = "Lognormal";
    lognormal.own_look = true;
    lognormal.colour = INK;
    lognormal.dash = lognormal_dash;
    legend.push_back(lognormal);
    LegendEntry gamma;
    gamma.label = "Gamma";
    gamma.own_look = true;
    gamma.colour = INK;
    gamma.dash = gamma_dash;
    legend.push_back(gamma);

    PanelText text;
    text.title = "Cullen and Frey graph";
    char note[96];
    std::snprintf(note, sizeof note, "sample: skewness %.4g, kurtosis %.4g (bias-corrected)",
                  shape.skewness, shape.kurtosis);
    text.note = note;
    text.x_name = "Square of skewness";
    text.y_name = "Kurtosis";
    draw_axes(canvas, frame, bounds, text);
    draw_legend(canvas, frame, legend, ink);
}

}  // namespace plots
