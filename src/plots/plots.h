// The plots an analyst looks at beside the figures of fit, drawn with cairo
// into an SVG, PDF or PNG file: the histogram with the fitted densities
// (probability masses for discrete data), the empirical distribution
// function with the fitted ones, the Q-Q and P-P plots of each fit, and the
// Cullen-Frey view of where the sample's skewness and kurtosis sit among the
// families.
//
// Plain data in, a file out.  Several kinds go into one figure as panels of
// a grid, in the order given; one kind alone fills the figure.  Fits are the
// catalogue's types in its parameters (p1, p2, p3 as the fit table holds
// them), so a fit of the program and a maximum-likelihood fit are drawn
// alike.  Every function and value a plot shows comes from the catalogue's
// exact functions (dist_cdf, dist_log_density); a theoretical quantile is
// the distribution function inverted on the type's support.
//
// For large samples the Q-Q and P-P plots draw MAX_QUANTILES evenly spaced
// quantiles instead of every observation, and the empirical distribution
// function is drawn through as many of its steps; `note` and the panel
// itself say so.
//
// The file is written through a temporary file in its folder and renamed
// over the name only once complete (machine::write_file): a write that fails
// leaves what stood at the name as it was.
//
// This floor is built for the native programs only (cairo).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stats/catalogue.h"

namespace plots {

enum class Kind { Density, Cdf, Qq, Pp, CullenFrey };

// The names a command line gives the kinds: "density", "cdf", "qq", "pp",
// "cullen-frey".
const char* kind_name(Kind kind);
// A comma-separated list of those names ("density,cdf,qq,pp"), each at most
// once; false with the reason in *error for an unknown or repeated name or
// an empty list.
bool parse_kinds(const std::string& list, std::vector<Kind>* kinds, std::string* error);

// The most points a Q-Q or P-P plot draws for each fit, and the most steps
// of the empirical distribution function drawn.
constexpr size_t MAX_QUANTILES = 1000;

struct PlotFit {
    int16_t type = 0;  // a dist_code
    dist_params params{};
    std::string label;  // the legend's entry; empty: the type's name
};

// A histogram of the caller's: bin edges (ascending, one more than the
// counts) and the count of each bin.
struct Histogram {
    std::vector<double> edges;
    std::vector<double> counts;
};

struct PlotData {
    // The observations, finite, in any order (sorted here when they are not
    // ascending).
    const double* values = nullptr;
    size_t n = 0;
    // Counts: each value is taken at the integer the discrete histogram puts
    // it at (x + 0.5 truncated toward zero); the density panel shows the
    // observed proportion of each integer.
    bool discrete = false;
    // The continuous data's histogram.  Empty: equal bins over the data's
    // range, as many as the larger of Sturges' rule (ceil(log2 n) + 1) and
    // the Freedman-Diaconis rule (width 2 IQR n^(-1/3)), at most MAX_BINS.
    Histogram histogram;
};
constexpr size_t MAX_BINS = 100;

// The look of a figure.  Sizes are in points (1/72 inch): an SVG or PDF
// figure is that size, a PNG one is png_dpi / 72 pixels to the point.
struct Style {
    double panel_width_pt = 360;
    double panel_height_pt = 288;
    double png_dpi = 180;
    std::string font_family = "sans-serif";
    double title_pt = 11;  // each panel's title (bold)
    double label_pt = 9;   // the axes' names
    double tick_pt = 8;    // the tick labels
    double legend_pt = 8;  // the legend's entries
    double note_pt = 7;    // the line under a title saying what was thinned
};

// Draws the kinds into one figure at `path`, whose extension (.svg, .pdf or
// .png, in any case) chooses the format.  False with the reason in *error
// (the figure is then not written): an unknown extension, no kinds or a kind
// twice, no observations or one that is not finite, a fit whose type is not
// in the catalogue or whose parameters define no distribution, a Q-Q or P-P
// plot with no fit, a Cullen-Frey plot of fewer than four observations or of
// values that are all equal, a histogram whose edges and counts do not
// match, a file that cannot be written (with the system's reason).  *note,
// when not null, receives what was thinned ("Q-Q plot of 1000 quantiles of
// 3000000 values"; empty when nothing was).
bool draw(const std::vector<Kind>& kinds, const PlotData& data, const std::vector<PlotFit>& fits,
          const std::string& path, std::string* error, std::string* note,
          const Style& style = Style{});

// ---- the numbers behind the plots ------------------------------------------------

// The quantile of a fit at probability 0 < p < 1: the x where its
// distribution function reaches p, found by bracketing on the type's support
// and TOMS 748 on the bracket; for a discrete type the least integer k with
// F(k) >= p.  NaN for parameters that define no distribution or p outside
// (0, 1).
double quantile(int16_t type, const dist_params& params, double p);

// The sample's skewness and kurtosis with the small-sample corrections
// (SciPy's skew and kurtosis with bias=False, fisher=False): the Cullen-Frey
// plot places the sample at (skewness^2, kurtosis).  valid is false for
// fewer than four values or values that are all equal.
struct SampleShape {
    bool valid = false;
    double skewness = 0;
    double kurtosis = 0;
};
SampleShape sample_shape(const double* values, size_t n);

}  // namespace plots
