// The drawing underneath every panel: fit looks, text, axes, clipping and
// the legend.  Everything is in points on the page; cairo's context carries
// the PNG's pixels-per-point scale, so the panels never see it.

#include "plots/canvas.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace plots {

namespace {

// Draws the parts of a plot panel on a cairo context. The margins are measured first, from the
// widest y label, and give the plot area; grid, axes, curves and legend are then placed from that
// area and the tick positions in the frame. The context's colour, line style, font and current
// path are shared by all these functions, so each drawing step sets what it needs just before
// using it. Fit numbers choose colour, dash and marker by remainder, which lets a curve and its
// legend sample agree without passing a style around.
constexpr double PI = 3.14159265358979323846;

// Okabe and Ito (2008), "Color universal design": blue, vermillion, bluish
// green, reddish purple, orange, sky blue.  Their yellow is left out: it is
// lost on white paper.
constexpr std::array<Colour, 6> FIT_COLOURS = {{
    {0.0, 0x72 / 255.0, 0xB2 / 255.0},
    {0xD5 / 255.0, 0x5E / 255.0, 0.0},
    {0.0, 0x9E / 255.0, 0x73 / 255.0},
    {0xCC / 255.0, 0x79 / 255.0, 0xA7 / 255.0},
    {0xE6 / 255.0, 0x9F / 255.0, 0.0},
    {0x56 / 255.0, 0xB4 / 255.0, 0xE9 / 255.0},
}};

// Solid, dashed, dotted, dash-dot, long dash, dash-dot-dot (points).
const std::array<std::vector<double>, 6> FIT_DASHES = {{
    {},
    {6, 3},
    {1.5, 2},
    {6, 2, 1.5, 2},
    {11, 3},
    {5, 2, 1.5, 2, 1.5, 2},
}};

// Markers repeat with the same period as the colours, so fits 0 and 6 share both; in a drawn line
// the dash tells them apart.
constexpr std::array<Marker, 6> FIT_MARKERS = {Marker::Circle,           Marker::Square,
                                               Marker::Triangle,         Marker::Diamond,
                                               Marker::InvertedTriangle, Marker::Star};

// The dash moves on one extra step each time the colours start again. Fit 0 has colour 0 and dash
// 0, fit 6 has colour 0 and dash (6 + 1) % 6 = 1, and fit 7 has colour 1 and dash 2. Colour and
// dash together first repeat at fit 36. This relies on both tables having six entries.
size_t dash_of(size_t fit) {
    return (fit + fit / FIT_COLOURS.size()) % FIT_DASHES.size();
}

// Adds a closed outline to the current path without clearing or painting it; the caller does both.
// The start angle is in radians, and since y grows down the page, -PI / 2 puts the first corner at
// the top.
void regular_polygon(cairo_t* cr, double x, double y, double radius, int sides, double start) {
    for (int i = 0; i < sides; ++i) {
        const double angle = start + 2 * PI * i / sides;
        const double px = x + radius * std::cos(angle);
        const double py = y + radius * std::sin(angle);
        if (i == 0) {
            cairo_move_to(cr, px, py);
        } else {
            cairo_line_to(cr, px, py);
        }
    }
    cairo_close_path(cr);
}

}  // namespace

const Colour& fit_colour(size_t fit) {
    return FIT_COLOURS[fit % FIT_COLOURS.size()];
}

Marker fit_marker(size_t fit) {
    return FIT_MARKERS[fit % FIT_MARKERS.size()];
}

// Resets every line setting used here, including the dash, so no pattern leaks in from the
// previous line. A caller that wants dashes must set them after this call.
void Canvas::set_line(const Colour& c, double width) {
    set_colour(c);
    cairo_set_line_width(cr_, width);
    cairo_set_dash(cr_, nullptr, 0, 0);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
}

void Canvas::set_fit_line(size_t fit) {
    set_line(fit_colour(fit), CURVE_WIDTH);
    const std::vector<double>& dash = FIT_DASHES[dash_of(fit)];
    // An empty pattern passes a count of 0, which cairo takes as a solid line.
    cairo_set_dash(cr_, dash.data(), static_cast<int>(dash.size()), 0);
}

void Canvas::marker(Marker shape, double x, double y, double radius) {
    cairo_new_path(cr_);
    switch (shape) {
        case Marker::Circle:
            cairo_arc(cr_, x, y, radius, 0, 2 * PI);
            break;
        case Marker::Square:
            cairo_rectangle(cr_, x - 0.85 * radius, y - 0.85 * radius, 1.7 * radius, 1.7 * radius);
            break;
        case Marker::Triangle:
            // About its centre a triangle reaches 1.2 radius up but only 0.6 down. The shift of
            // 0.15 evens this out to 1.05 and 0.75, so the marker looks closer to centred on its
            // point.
            regular_polygon(cr_, x, y + 0.15 * radius, 1.2 * radius, 3, -PI / 2);
            break;
        case Marker::InvertedTriangle:
            regular_polygon(cr_, x, y - 0.15 * radius, 1.2 * radius, 3, PI / 2);
            break;
        case Marker::Diamond:
            regular_polygon(cr_, x, y, 1.2 * radius, 4, 0);
            break;
        case Marker::Star:
            for (int i = 0; i < 10; ++i) {
                const double angle = -PI / 2 + PI * i / 5;
                // Ten corners 36 degrees apart, alternating between the outer and inner radius,
                // make five points with the first one upwards.
                const double r = i % 2 == 0 ? 1.35 * radius : 0.6 * radius;
                const double px = x + r * std::cos(angle);
                const double py = y + r * std::sin(angle);
                if (i == 0) {
                    cairo_move_to(cr_, px, py);
                } else {
                    cairo_line_to(cr_, px, py);
                }
            }
            cairo_close_path(cr_);
            break;
    }
    cairo_fill(cr_);
}

void Canvas::font(double size_pt, bool bold) {
    cairo_select_font_face(cr_, style_.font_family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size_pt);
}

// Returns the advance width, which counts the spaces at the ends of the string, and leaves this
// font selected in the context.
double Canvas::text_width(const std::string& s, double size_pt, bool bold) {
    font(size_pt, bold);
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, s.c_str(), &extents);
    return extents.x_advance;
}

// The point (x, y) is the anchor: the start, centre or end of the string according to align, on
// the baseline unless middle is set. Any path under construction is discarded, so callers must
// stroke or fill theirs first.
void Canvas::text(const std::string& s, double x, double y, double size_pt, Align align,
                  bool middle, bool bold, double degrees) {
    if (s.empty()) return;
    font(size_pt, bold);
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, s.c_str(), &extents);
    double dx = 0;
    if (align == Align::Centre) dx = -extents.x_advance / 2;
    if (align == Align::End) dx = -extents.x_advance;
    // Centred on the height of a digit, so that a tick label sits on its tick.
    const double dy = middle ? 0.36 * size_pt : 0;
    cairo_save(cr_);
    cairo_new_path(cr_);
    // Moving the origin to the anchor before rotating makes the text turn about the anchor, and dx
    // and dy then act along and across the text itself.
    cairo_translate(cr_, x, y);
    if (degrees != 0) cairo_rotate(cr_, degrees * PI / 180);
    cairo_move_to(cr_, dx, dy);
    cairo_show_text(cr_, s.c_str());
    // Showing text leaves a current point behind, and cairo_restore does not bring back or clear
    // the path, so it is emptied here.
    cairo_new_path(cr_);
    cairo_restore(cr_);
}

// ---- panels ---------------------------------------------------------------------

namespace {

constexpr double TICK_LENGTH = 4;
constexpr double GAP = 6;

}  // namespace

// Reserves the margins that draw_axes later fills, so the offsets in the two functions must change
// together. The bounds must be larger than the margins, or the area gets a negative size.
Rect plot_area(Canvas& canvas, const Rect& bounds, const Axis& y) {
    const Style& style = canvas.style();
    double widest = 0;
    for (const std::string& label : y.labels) {
        widest = std::max(widest, canvas.text_width(label, style.tick_pt));
    }
    Rect area;
    // From the left: gap, axis name, gap, widest tick label, 2 points of air, tick. With a
    // 10-point name and labels 20 points wide this is 6 + 10 + 6 + 20 + 2 + 4 = 48.
    area.x = bounds.x + GAP + style.label_pt + GAP + widest + 2 + TICK_LENGTH;
    // Room for the note is kept even when a panel has none, so panels with equal bounds and style
    // have their plot areas start at the same height.
    const double top = bounds.y + 8 + style.title_pt + style.note_pt + 10;
    const double bottom =
        bounds.bottom() - (TICK_LENGTH + 2 + style.tick_pt + GAP + style.label_pt + GAP);
    area.y = top;
    area.w = bounds.right() - 16 - area.x;
    area.h = bottom - top;
    return area;
}

void draw_grid(Canvas& canvas, const Frame& frame) {
    cairo_t* cr = canvas.cr();
    canvas.set_line(GRID, 0.5);
    // All grid lines are gathered into one path and stroked once.
    cairo_new_path(cr);
    for (double t : frame.x.ticks) {
        cairo_move_to(cr, frame.px(t), frame.area.y);
        cairo_line_to(cr, frame.px(t), frame.area.bottom());
    }
    for (double t : frame.y.ticks) {
        cairo_move_to(cr, frame.area.x, frame.py(t));
        cairo_line_to(cr, frame.area.right(), frame.py(t));
    }
    cairo_stroke(cr);
}

// The tick label lists are read by tick index, so each must be at least as long as its list of
// ticks.
void draw_axes(Canvas& canvas, const Frame& frame, const Rect& bounds, const PanelText& text) {
    cairo_t* cr = canvas.cr();
    const Style& style = canvas.style();
    const Rect& a = frame.area;
    canvas.set_line(INK, 0.8);
    cairo_new_path(cr);
    cairo_rectangle(cr, a.x, a.y, a.w, a.h);
    cairo_stroke(cr);

    cairo_new_path(cr);
    for (double t : frame.x.ticks) {
        cairo_move_to(cr, frame.px(t), a.bottom());
        cairo_line_to(cr, frame.px(t), a.bottom() + TICK_LENGTH);
    }
    for (double t : frame.y.ticks) {
        cairo_move_to(cr, a.x, frame.py(t));
        cairo_line_to(cr, a.x - TICK_LENGTH, frame.py(t));
    }
    cairo_stroke(cr);

    canvas.set_colour(INK);
    // This is a baseline, so about three quarters of the text size is added to keep the tops of
    // the digits clear of the ticks.
    const double x_labels = a.bottom() + TICK_LENGTH + 2 + 0.75 * style.tick_pt;
    for (size_t i = 0; i < frame.x.ticks.size(); ++i) {
        canvas.text(frame.x.labels[i], frame.px(frame.x.ticks[i]), x_labels, style.tick_pt,
                    Align::Centre);
    }
    for (size_t i = 0; i < frame.y.ticks.size(); ++i) {
        canvas.text(frame.y.labels[i], a.x - TICK_LENGTH - 2, frame.py(frame.y.ticks[i]),
                    style.tick_pt, Align::End, true);
    }
    canvas.text(text.x_name, a.x + a.w / 2, bounds.bottom() - GAP, style.label_pt, Align::Centre);
    // Turned by -90 degrees, the name reads upwards, and its x is now the baseline, 0.8 of the
    // text size in from the gap.
    canvas.text(text.y_name, bounds.x + GAP + 0.8 * style.label_pt, a.y + a.h / 2, style.label_pt,
                Align::Centre, false, false, -90);
    canvas.text(text.title, bounds.x + bounds.w / 2, bounds.y + 6 + style.title_pt, style.title_pt,
                Align::Centre, false, true);
    if (!text.note.empty()) {
        canvas.set_colour(GREY_TEXT);
        // With a 12-point title and an 8-point note, the baselines lie 18 and 29 points below the
        // top of the bounds, and the plot area begins at 38.
        canvas.text(text.note, bounds.x + bounds.w / 2,
                    bounds.y + 6 + style.title_pt + 3 + style.note_pt, style.note_pt,
                    Align::Centre);
    }
}

// Must be paired with unclip, which pops the state saved here. Colour, line and font settings made
// in between are lost at that point, and nested clips intersect.
void clip_to(Canvas& canvas, const Rect& area) {
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, area.x, area.y, area.w, area.h);
    cairo_clip(cr);
}

void unclip(Canvas& canvas) {
    cairo_restore(canvas.cr());
}

// Strokes with the line style already set on the canvas. The extra values of the longer list are
// ignored, and NaN in either coordinate breaks the curve. A lone point between two breaks leaves
// no mark, as it has no segment to stroke.
void polyline(Canvas& canvas, const Frame& frame, const std::vector<double>& xs,
              const std::vector<double>& ys) {
    cairo_t* cr = canvas.cr();
    const Rect& a = frame.area;
    cairo_new_path(cr);
    bool drawing = false;
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
        if (std::isnan(ys[i]) || std::isnan(xs[i])) {
            drawing = false;
            continue;
        }
        // Far-off points are pulled in to four plot widths or heights beyond the area, since
        // cairo's fixed-point coordinates cannot hold very large values. With an area from 50 to
        // 350 the limits are -1150 and 1550. The segment still leaves the area, so the caller
        // clips.
        const double x = std::clamp(frame.px(xs[i]), a.x - 4 * a.w, a.right() + 4 * a.w);
        const double y = std::clamp(frame.py(ys[i]), a.y - 4 * a.h, a.bottom() + 4 * a.h);
        if (drawing) {
            cairo_line_to(cr, x, y);
        } else {
            cairo_move_to(cr, x, y);
            drawing = true;
        }
    }
    cairo_stroke(cr);
}

// The ink points are in page coordinates, like the box they are tested against. The box is painted
// opaque, so the legend belongs after the curves.
void draw_legend(Canvas& canvas, const Frame& frame, const std::vector<LegendEntry>& entries,
                 const std::vector<std::pair<double, double>>& ink) {
    if (entries.empty()) return;
    cairo_t* cr = canvas.cr();
    const double size = canvas.style().legend_pt;
    const double pad = 5;
    const double sample = 22;
    const double row = 1.5 * size;
    double widest = 0;
    for (const LegendEntry& e : entries)
        widest = std::max(widest, canvas.text_width(e.label, size));
    const double w = pad + sample + pad + widest + pad;
    // The last row needs less than its full pitch, hence the deduction. Three entries at 8 points
    // give 5 + 36 + 5 - 2.4 = 43.6.
    const double h = pad + row * static_cast<double>(entries.size()) + pad - 0.3 * size;
    const Rect& a = frame.area;
    const double inset = 6;
    // Top right, top left, bottom right, bottom left: the first that covers
    // the fewest points.
    const std::array<std::pair<double, double>, 4> corners = {{
        {a.right() - inset - w, a.y + inset},
        {a.x + inset, a.y + inset},
        {a.right() - inset - w, a.bottom() - inset - h},
        {a.x + inset, a.bottom() - inset - h},
    }};
    size_t best = 0;
    size_t best_count = static_cast<size_t>(-1);
    for (size_t c = 0; c < corners.size(); ++c) {
        const Rect box{corners[c].first, corners[c].second, w, h};
        size_t count = 0;
        for (const auto& [x, y] : ink) count += box.contains(x, y) ? 1 : 0;
        // The strict comparison lets the earlier corner win a tie: counts of 4, 2, 2 and 3 choose
        // the top left, and with no ink at all the legend goes top right.
        if (count < best_count) {
            best = c;
            best_count = count;
        }
    }
    const Rect box{corners[best].first, corners[best].second, w, h};
    cairo_new_path(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    canvas.set_colour(PAPER);
    // The path is kept after filling so that the same rectangle can be stroked as the edge.
    cairo_fill_preserve(cr);
    canvas.set_line(LEGEND_EDGE, 0.5);
    cairo_stroke(cr);

    for (size_t i = 0; i < entries.size(); ++i) {
        const LegendEntry& e = entries[i];
        // The middle line shared by the sample and its label. At 8 points the first lies 5 + 2.8 =
        // 7.8 below the top of the box, and each further one 12 lower.
        const double mid = box.y + pad + row * static_cast<double>(i) + 0.35 * size;
        const double x0 = box.x + pad;
        const bool line =
            e.sample == LegendEntry::Sample::Line || e.sample == LegendEntry::Sample::LineAndMarker;
        const bool mark = e.sample == LegendEntry::Sample::Marker ||
                          e.sample == LegendEntry::Sample::LineAndMarker;
        if (e.sample == LegendEntry::Sample::Patch) {
            cairo_new_path(cr);
            cairo_rectangle(cr, x0 + 2, mid - 0.4 * size, sample - 4, 0.8 * size);
            canvas.set_colour(e.colour);
            cairo_fill(cr);
        }
        if (line) {
            if (e.own_look) {
                canvas.set_line(e.colour, 1.0);
                // Has to follow set_line, which clears the dash.
                cairo_set_dash(cr, e.dash.data(), static_cast<int>(e.dash.size()), 0);
            } else {
                canvas.set_fit_line(e.fit);
            }
            cairo_new_path(cr);
            cairo_move_to(cr, x0, mid);
            cairo_line_to(cr, x0 + sample, mid);
            cairo_stroke(cr);
        }
        if (mark) {
            canvas.set_colour(e.own_look ? e.colour : fit_colour(e.fit));
            canvas.marker(e.own_look ? e.marker : fit_marker(e.fit), x0 + sample / 2, mid,
                          MARKER_RADIUS);
        }
        // The sample may have changed the source colour, so it is set again for every label.
        canvas.set_colour(INK);
        canvas.text(e.label, x0 + sample + pad, mid, size, Align::Start, true);
    }
}

}  // namespace plots
