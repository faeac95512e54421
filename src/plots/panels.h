// The five panels, each drawn into its bounds on the page from the sample
// as draw() prepared it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "plots/canvas.h"
#include "plots/plots.h"

namespace plots {

// The observations ready to plot: ascending, and for discrete data each at
// its integer.
struct Sample {
    std::vector<double> owned;  // the values when they had to be sorted or rounded
    const double* x = nullptr;
    size_t n = 0;
    bool discrete = false;
    const Histogram* histogram = nullptr;  // the caller's, or null
};

// The ranks (1 to n) that the Q-Q and P-P plots draw: every one up to
// MAX_QUANTILES values, else the rank nearest each of MAX_QUANTILES evenly
// spaced probabilities.
std::vector<size_t> plotted_ranks(size_t n);

// Each panel appends to *notes what it thinned, in the words of draw()'s
// note.
void draw_density(Canvas& canvas, const Rect& bounds, const Sample& sample,
                  const std::vector<PlotFit>& fits);
void draw_cdf(Canvas& canvas, const Rect& bounds, const Sample& sample,
              const std::vector<PlotFit>& fits, std::vector<std::string>* notes);
void draw_qq(Canvas& canvas, const Rect& bounds, const Sample& sample,
             const std::vector<PlotFit>& fits, std::vector<std::string>* notes);
void draw_pp(Canvas& canvas, const Rect& bounds, const Sample& sample,
             const std::vector<PlotFit>& fits, std::vector<std::string>* notes);
void draw_cullen_frey(Canvas& canvas, const Rect& bounds, const SampleShape& shape);

}  // namespace plots
