// What the panels draw with: a cairo context in points, a panel's frame and
// its mapping from data to the page, the look of each fit (colour, dash and
// marker), text placed by its anchor, and the legend.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <string>
#include <vector>

#include "plots/plots.h"
#include "plots/ticks.h"

namespace plots {

struct Colour {
    double r, g, b;
};

// The fits' colours (Okabe and Ito's palette for colour-blind readers) and
// dash patterns; fit i takes colour i and dash i, and after the sixth fit
// the dashes shift so that no two fits look alike.
const Colour& fit_colour(size_t fit);
enum class Marker { Circle, Square, Triangle, Diamond, InvertedTriangle, Star };
Marker fit_marker(size_t fit);

constexpr Colour INK{0, 0, 0};
constexpr Colour GREY_TEXT{0.3, 0.3, 0.3};
constexpr Colour GRID{0.9, 0.9, 0.9};
constexpr Colour BAR_FILL{0.85, 0.85, 0.85};
constexpr Colour BAR_EDGE{0.55, 0.55, 0.55};
constexpr Colour LEGEND_EDGE{0.6, 0.6, 0.6};
constexpr Colour PAPER{1, 1, 1};
constexpr double CURVE_WIDTH = 1.6;
constexpr double MARKER_RADIUS = 2.3;

struct Rect {
    double x, y, w, h;
    double right() const { return x + w; }
    double bottom() const { return y + h; }
    bool contains(double px, double py) const {
        return px >= x && px <= right() && py >= y && py <= bottom();
    }
};

enum class Align { Start, Centre, End };

class Canvas {
  public:
    Canvas(cairo_t* cr, const Style& style) : cr_(cr), style_(style) {}
    cairo_t* cr() const { return cr_; }
    const Style& style() const { return style_; }

    void set_colour(const Colour& c) { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }
    // The fit's colour, width and dash for its curves.
    void set_fit_line(size_t fit);
    void set_line(const Colour& c, double width);
    // A filled marker about (x, y), each its own path.
    void marker(Marker shape, double x, double y, double radius);
    // Text at (x, y): horizontally by `align`, vertically on its baseline,
    // or centred on y when `middle`; `degrees` turns it (the y axis's name).
    void text(const std::string& s, double x, double y, double size_pt, Align align,
              bool middle = false, bool bold = false, double degrees = 0);
    double text_width(const std::string& s, double size_pt, bool bold = false);

  private:
    void font(double size_pt, bool bold);

    cairo_t* cr_;
    const Style& style_;
};

// A panel's plot area and its axes: data coordinates to the page.  The y
// axis runs upward unless `y_down` (the Cullen-Frey plot's kurtosis).
struct Frame {
    Rect area;
    Axis x;
    Axis y;
    bool y_down = false;
    double px(double v) const { return area.x + (v - x.lo) / (x.hi - x.lo) * area.w; }
    double py(double v) const {
        const double t = (v - y.lo) / (y.hi - y.lo);
        return y_down ? area.y + t * area.h : area.bottom() - t * area.h;
    }
};

// The parts of a panel around its plot area.
struct PanelText {
    std::string title;
    std::string note;  // under the title; empty for none
    std::string x_name;
    std::string y_name;
};

// The plot area that a panel of `bounds` leaves inside its title, tick
// labels (those of the y axis measured) and axis names.
Rect plot_area(Canvas& canvas, const Rect& bounds, const Axis& y);
// The frame's background grid at the ticks.
void draw_grid(Canvas& canvas, const Frame& frame);
// The frame, its ticks and labels, the axes' names and the title.
void draw_axes(Canvas& canvas, const Frame& frame, const Rect& bounds, const PanelText& text);

// Clips what follows to the plot area until unclip().
void clip_to(Canvas& canvas, const Rect& area);
void unclip(Canvas& canvas);

// A polyline through the points; a NaN y breaks it.  Points are in data
// coordinates; y is held within a wide band about the frame so that a pole
// draws as a steep line leaving the frame.
void polyline(Canvas& canvas, const Frame& frame, const std::vector<double>& xs,
              const std::vector<double>& ys);

// One legend entry: its text and how its sample is drawn.
struct LegendEntry {
    std::string label;
    enum class Sample { Line, Marker, LineAndMarker, Patch } sample = Sample::Line;
    size_t fit = 0;  // the look of fit `fit` for Line, Marker, LineAndMarker
    // Patch: a filled box of this colour; or a line and marker of their own
    // when `own_look` (the Cullen-Frey plot's families).
    Colour colour{0, 0, 0};
    bool own_look = false;
    Marker marker = Marker::Circle;
    std::vector<double> dash;  // own_look lines; empty: solid
};

// The legend in whichever corner of the plot area covers the fewest of the
// points (page coordinates) that the panel drew there.
void draw_legend(Canvas& canvas, const Frame& frame, const std::vector<LegendEntry>& entries,
                 const std::vector<std::pair<double, double>>& ink);

}  // namespace plots
