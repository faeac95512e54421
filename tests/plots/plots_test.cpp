// The plots of a fit, read back as a reader of the figure reads them: an
// SVG's markers, lines and bars where they stand against the axes' tick
// labels, its text read back through the font (each glyph's outline matched
// to the outline cairo gives the same character), and a PNG's pixels.
// Quantiles, probabilities and the sample's shape come from SciPy
// (tests/plots/reference_plots.py, SciPy 1.10, Debian's python3-scipy) or
// from closed forms written out here.

#include "plots/plots.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "stats/catalogue.h"
#include "support/context.h"
#include "support/hostile.h"

namespace {

// ---- reading an SVG back ---------------------------------------------------------

struct Rgb {
    // Channels are fractions from 0 to 1, not bytes: style_colour divides cairo's percentages by
    // 100 to get them, and near_colour multiplies by 255 to compare them with PNG pixels.
    double r = 0, g = 0, b = 0;
};

// The tolerance is a little more than one step of an eight-bit channel (1/255 is about 0.0039), so
// colours one step apart count as the same and colours two steps apart (0.0078) do not. All three
// channels must agree.
bool same_colour(const Rgb& a, const Rgb& b) {
    return std::fabs(a.r - b.r) < 0.004 && std::fabs(a.g - b.g) < 0.004 &&
           std::fabs(a.b - b.b) < 0.004;
}

// A rectangle in page points, where y grows downward as in SVG, so top is the smaller y and bottom
// the larger.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    // The edges count as inside. A positive margin widens the box by that much on all four sides,
    // and a negative one would shrink it.
    bool contains(double x, double y, double margin = 0) const {
        return x >= left - margin && x <= right + margin && y >= top - margin &&
               y <= bottom + margin;
    }
};

// A path as drawn: its paint and the points of its outline (control points
// included, which cairo places symmetrically about a circle's centre).
struct Shape {
    // Fill and stroke are independent, since one path may have both. The helpers below rely on the
    // difference: a frame must be stroked and not filled, while a marker or a bar must be filled.
    bool filled = false;
    bool stroked = false;
    bool dashed = false;
    // Set when some enclosing group carries a clip path. The tests ask for it when they look for
    // curves and step functions, which tells a curve from its short sample in the legend.
    bool clipped = false;
    Rgb fill, stroke;
    double stroke_width = 0;
    std::vector<std::pair<double, double>> points;
    // The path's raw text is kept beside the points because the points lose the command letters,
    // and pieces_of needs the moves to split a path of several bars.
    std::string d;
    Box box;
    double cx() const { return (box.left + box.right) / 2; }
    double cy() const { return (box.top + box.bottom) / 2; }
    // The longer side of the box. Size is what separates markers (under 10 points) and legend
    // samples (under 30) from curves, bars and frames of the same colour.
    double extent() const { return std::max(box.right - box.left, box.bottom - box.top); }
};

// One run of glyphs (one string the figure shows), its first glyph's
// baseline origin, and its size and extents as cairo measures the string in
// the font the glyphs matched.
struct Text {
    // A glyph whose outline matches no known character is read as '?', so a wrong font or size
    // shows up as a text that fails to compare instead of being passed over.
    std::string s;
    double x = 0, y = 0;
    // Size, width and ink extents stay 0 when no glyph of the run could be matched to a font,
    // because only a matched run is measured.
    double size = 0;
    bool bold = false;
    double width = 0, ink_top = 0, ink_height = 0;
    double cx() const { return x + width / 2; }
    // The middle of the ink, not of the baseline. Cairo's bearing is negative for ink above the
    // baseline: with y = 100, ink_top = -6 and ink_height = 6 the centre is 97. Tick labels and
    // legend samples are lined up by this value.
    double cy() const { return y + ink_top + ink_height / 2; }
};

struct Picture {
    double width = 0, height = 0;
    std::vector<Shape> shapes;
    std::vector<Text> texts;
};

// One tag as it stands in the text. An element that closes itself, such as a path or a use, gives
// a single Tag with closing false, just like an opening tag. A missing attribute reads as the
// empty string.
struct Tag {
    std::string name;
    bool closing = false;
    std::map<std::string, std::string> attributes;
    std::string get(const std::string& key) const {
        const auto it = attributes.find(key);
        return it == attributes.end() ? "" : it->second;
    }
};

// A scanner for the plain SVG that cairo writes, not a general XML parser: it takes attribute
// values to be in double quotes and to hold no '>'. Text between tags is dropped, as are
// declarations and comments. For example <use xlink:href="#g" x="5"/> gives the name "use" and the
// attributes xlink:href = "#g" and x = "5".
std::vector<Tag> tags_of(const std::string& xml) {
    std::vector<Tag> tags;
    size_t at = 0;
    while ((at = xml.find('<', at)) != std::string::npos) {
        const size_t end = xml.find('>', at);
        if (end == std::string::npos) break;
        std::string inside = xml.substr(at + 1, end - at - 1);
        at = end + 1;
        if (inside.empty() || inside[0] == '?' || inside[0] == '!') continue;
        Tag tag;
        if (inside[0] == '/') {
            tag.closing = true;
            inside.erase(0, 1);
        }
        size_t i = 0;
        while (i < inside.size() && !std::isspace(static_cast<unsigned char>(inside[i])) &&
               inside[i] != '/') {
            tag.name += inside[i++];
        }
        // Each turn takes one name="value" pair and moves i just past its closing quote. The loop
        // ends when no '=' is left, which is also how the slash of a self-closing tag is dropped.
        while (i < inside.size()) {
            const size_t eq = inside.find('=', i);
            if (eq == std::string::npos) break;
            size_t name_start = i;
            while (name_start < eq &&
                   std::isspace(static_cast<unsigned char>(inside[name_start]))) {
                ++name_start;
            }
            const std::string key = inside.substr(name_start, eq - name_start);
            const size_t open = inside.find('"', eq);
            const size_t close = inside.find('"', open + 1);
            tag.attributes[key] = inside.substr(open + 1, close - open - 1);
            i = close + 1;
        }
        tags.push_back(tag);
    }
    return tags;
}

// "rgb(0%,44.705882%,69.803922%)" after `key` in a style; false for none.
bool style_colour(const std::string& style, const std::string& key, Rgb* out) {
    // The key includes its colon, so "fill:" followed by "none" finds nothing and the shape counts
    // as not filled. The check for a preceding '-' rejects a longer property name that merely ends
    // in the key.
    const size_t at = style.find(key + "rgb(");
    if (at == std::string::npos || (at > 0 && style[at - 1] == '-')) return false;
    // The 4 skips "rgb(" after the key. Each strtod then stops at a '%', and end + 2 steps over
    // "%," to the next number, so 44.705882% becomes about 0.447.
    const char* p = style.c_str() + at + key.size() + 4;
    char* end = nullptr;
    out->r = std::strtod(p, &end) / 100;
    out->g = std::strtod(end + 2, &end) / 100;
    out->b = std::strtod(end + 2, &end) / 100;
    return true;
}

// Pulls out the numbers in order and pairs them as x and y, whatever the command letters are: "M 1
// 2 L 3 4 Z" gives (1, 2) and (3, 4). This holds for commands that take absolute coordinate pairs;
// a command with a single coordinate would shift every later pair.
std::vector<std::pair<double, double>> path_points(const std::string& d) {
    std::vector<double> numbers;
    const char* p = d.c_str();
    while (*p != '\0') {
        if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.') {
            char* end = nullptr;
            numbers.push_back(std::strtod(p, &end));
            p = end;
        } else {
            ++p;
        }
    }
    std::vector<std::pair<double, double>> points;
    // The bound i + 1 leaves out a last number without a partner.
    for (size_t i = 0; i + 1 < numbers.size(); i += 2)
        points.emplace_back(numbers[i], numbers[i + 1]);
    return points;
}

struct Glyph {
    char c;
    double size;
    bool bold;
};

// Glyph outlines (an SVG symbol's path) to what they show, for every
// printable character at the sizes of the default style, as cairo writes
// them for that font.
class GlyphReader {
  public:
    // Learns the outlines of the style's fonts, the title in bold and the other four sizes in the
    // regular weight. A text drawn at a size outside this list would read as question marks, so a
    // new text size in the style needs a line here.
    GlyphReader() {
        const plots::Style style;
        add_font(style.title_pt, true);
        for (double size : {style.label_pt, style.tick_pt, style.legend_pt, style.note_pt}) {
            add_font(size, false);
        }
        // Nothing is drawn on this surface. Its context exists to measure strings, so 8 by 8
        // pixels are enough.
        measure_surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
        measure_ = cairo_create(measure_surface_);
        // Unhinted, as on the vector surfaces: extents to the fraction.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_set_font_options(measure_, options);
        cairo_font_options_destroy(options);
    }
    ~GlyphReader() {
        cairo_destroy(measure_);
        cairo_surface_destroy(measure_surface_);
    }
    // The class owns two raw cairo objects and releases them in its destructor, so a copy would
    // release them twice.
    GlyphReader(const GlyphReader&) = delete;
    GlyphReader& operator=(const GlyphReader&) = delete;

    // Returns null for an unknown outline. The pointer leads into the map, which is filled by the
    // constructor alone, so it stays valid as long as the reader lives.
    const Glyph* glyph(const std::string& outline) const {
        const auto it = outlines_.find(outline);
        return it == outlines_.end() ? nullptr : &it->second;
    }
    // Needs the text's string, size and weight to be set already. The width is the advance, which
    // also counts spaces, while ink_top and ink_height describe the drawn part and are measured
    // from the baseline.
    void measure(Text* text) {
        cairo_select_font_face(measure_, plots::Style{}.font_family.c_str(),
                               CAIRO_FONT_SLANT_NORMAL,
                               text->bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(measure_, text->size);
        cairo_text_extents_t e;
        cairo_text_extents(measure_, text->s.c_str(), &e);
        text->width = e.x_advance;
        text->ink_top = e.y_bearing;
        text->ink_height = e.height;
    }

  private:
    // Draws the printable characters one by one into an SVG held in memory, then reads that SVG
    // back to learn which outline stands for which character. Because the figure is drawn by the
    // same cairo with the same font, equal path text means the same character at the same size and
    // weight.
    void add_font(double size, bool bold) {
        std::string svg;
        // The surface writes through the callback into the string, so svg must outlive it. The
        // page is wide enough for the whole row: 94 characters stand 20 points apart, the last one
        // at 10 + 20 * 93 = 1870 of 2000.
        cairo_surface_t* surface = cairo_svg_surface_create_for_stream(
            [](void* closure, const unsigned char* data, unsigned int length) {
                static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data),
                                                           length);
                return CAIRO_STATUS_SUCCESS;
            },
            &svg, 2000, 100);
        cairo_t* cr = cairo_create(surface);
        cairo_select_font_face(cr, plots::Style{}.font_family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, size);
        std::string shown;
        // From '!' to '~'. The space is left out because it has no ink to compare, and it gets its
        // own entry at the end. Each character is a separate show_text call, so their order on the
        // page is the order in shown.
        for (char c = 33; c < 127; ++c) {
            const char one[2] = {c, 0};
            cairo_move_to(cr, 10.0 + 20 * (c - 33), 50);
            cairo_show_text(cr, one);
            shown += c;
        }
        cairo_destroy(cr);
        // Finishing the surface makes cairo write the rest of the document through the callback.
        // The string must not be parsed before this point, or it would lack its end.
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        std::map<std::string, std::string> symbols;
        std::string symbol;
        size_t next = 0;
        for (const Tag& tag : tags_of(svg)) {
            if (tag.name == "symbol" && !tag.closing) symbol = tag.get("id");
            if (tag.name == "path" && !symbol.empty()) symbols[symbol] = tag.get("d");
            if (tag.name == "symbol" && tag.closing) symbol.clear();
            // The n-th use in the document belongs to the n-th character drawn, which is why next
            // advances only here. The href is "#" followed by the symbol's id, hence substr(1),
            // and the symbol's path must have been read before its use.
            if (tag.name == "use" && next < shown.size()) {
                outlines_[symbols[tag.get("xlink:href").substr(1)]] = {shown[next++], size, bold};
            }
        }
        // A space has no path, so its outline is the empty string at whatever size. Each call
        // overwrites this entry, so its size and weight are those of the last font added and say
        // nothing about a text; read_svg does not take the font from a space.
        outlines_[""] = {' ', size, bold};
    }

    std::map<std::string, Glyph> outlines_;
    cairo_surface_t* measure_surface_;
    cairo_t* measure_;
};

// The reader is built on the first call and then shared by the tests in this process, since
// drawing and parsing five fonts for each figure would be wasted work.
GlyphReader& glyphs() {
    static GlyphReader reader;
    return reader;
}

// Walks the tags once, keeping the current symbol, the clip state and a stack of open groups.
// Paths inside a symbol become glyph outlines, groups of uses become texts, and the remaining
// paths outside clip definitions become shapes. One pass is enough because the symbols stand
// before the glyphs that use them.
Picture read_svg(const std::string& svg) {
    Picture picture;
    std::map<std::string, std::string> symbols;
    std::string symbol;
    // A path inside a clipPath element is a limit for drawing and not something drawn, so it must
    // not appear among the shapes, where it could pass for a frame.
    bool in_clip_path = false;
    // What each open <g> is: 't' a run of glyphs, 'c' a clip, 'o' other.
    std::vector<char> groups;
    Text text;
    bool text_has_font = false;
    for (const Tag& tag : tags_of(svg)) {
        if (tag.name == "svg" && !tag.closing) {
            // The number is read up to its unit, so "432pt" would give 432.
            picture.width = std::strtod(tag.get("width").c_str(), nullptr);
            picture.height = std::strtod(tag.get("height").c_str(), nullptr);
        } else if (tag.name == "symbol") {
            symbol = tag.closing ? "" : tag.get("id");
        } else if (tag.name == "clipPath") {
            in_clip_path = !tag.closing;
        } else if (tag.name == "g" && !tag.closing) {
            // A run of glyphs is recognised by the fill colour on its group; the paths carry their
            // colour in their own style. The test for it comes before the one for a clip path, so
            // a group with both counts as a text.
            const bool glyph_run = tag.get("style").find("fill:rgb(") != std::string::npos;
            groups.push_back(glyph_run ? 't' : !tag.get("clip-path").empty() ? 'c' : 'o');
            if (glyph_run) {
                text = Text{};
                text_has_font = false;
            }
        } else if (tag.name == "g" && tag.closing && !groups.empty()) {
            // The text is complete when its group closes. It is measured first if a glyph told its
            // font; otherwise it is kept with zero extents, so that its question marks can still
            // be seen. A group without glyphs leaves no text.
            if (groups.back() == 't' && !text.s.empty()) {
                if (text_has_font) glyphs().measure(&text);
                picture.texts.push_back(text);
            }
            groups.pop_back();
        } else if (tag.name == "use" && !groups.empty() && groups.back() == 't') {
            const std::string outline = symbols[tag.get("xlink:href").substr(1)];
            const Glyph* g = glyphs().glyph(outline);
            // The first glyph gives the origin of the whole string. Later glyphs add their
            // character and nothing else.
            if (text.s.empty()) {
                text.x = std::strtod(tag.get("x").c_str(), nullptr);
                text.y = std::strtod(tag.get("y").c_str(), nullptr);
            }
            text.s += g == nullptr ? '?' : g->c;
            // The font comes from the first known glyph that is not a space, because the entry for
            // the space does not hold a meaningful size or weight.
            if (g != nullptr && g->c != ' ' && !text_has_font) {
                text.size = g->size;
                text.bold = g->bold;
                text_has_font = true;
            }
        } else if (tag.name == "path" && !symbol.empty()) {
            // A path inside a symbol is an outline to be looked up by id later, not a shape on the
            // page.
            symbols[symbol] = tag.get("d");
        } else if (tag.name == "path" && !in_clip_path) {
            Shape shape;
            const std::string style = tag.get("style");
            shape.filled = style_colour(style, "fill:", &shape.fill);
            shape.stroked = style_colour(style, "stroke:", &shape.stroke);
            shape.dashed = style.find("stroke-dasharray") != std::string::npos;
            const size_t width = style.find("stroke-width:");
            if (width != std::string::npos) {
                // The 13 is the length of "stroke-width:".
                shape.stroke_width = std::strtod(style.c_str() + width + 13, nullptr);
            }
            // The whole stack is searched, not just the innermost group, because a clip holds for
            // everything nested below it.
            shape.clipped = std::find(groups.begin(), groups.end(), 'c') != groups.end();
            shape.d = tag.get("d");
            shape.points = path_points(shape.d);
            // A path without coordinates has no box. Kept, it would carry the inverted start
            // values set below into the size and position tests.
            if (shape.points.empty()) continue;
            // The box starts inside out, so the first point replaces all four sides.
            shape.box = {1e300, 1e300, -1e300, -1e300};
            for (const auto& [x, y] : shape.points) {
                shape.box.left = std::min(shape.box.left, x);
                shape.box.right = std::max(shape.box.right, x);
                shape.box.top = std::min(shape.box.top, y);
                shape.box.bottom = std::max(shape.box.bottom, y);
            }
            picture.shapes.push_back(shape);
        }
    }
    return picture;
}

// ---- what a reader finds in a panel ---------------------------------------------

const Rgb BLACK{0, 0, 0};

// The plot areas: black outlined rectangles, largest first.
std::vector<Box> frames_of(const Picture& p) {
    // Finds rectangles by their geometry: a black outline without fill, at least 50 points each
    // way, whose points are all corners of its own box. The count may be 4, 5 or 6 because closing
    // a path can repeat its starting point.
    std::vector<Box> frames;
    for (const Shape& s : p.shapes) {
        if (!s.stroked || s.filled || !same_colour(s.stroke, BLACK)) continue;
        const double w = s.box.right - s.box.left;
        const double h = s.box.bottom - s.box.top;
        if (w < 50 || h < 50 || s.points.size() < 4 || s.points.size() > 6) continue;
        bool on_edges = true;
        // A point has to lie on a vertical edge and on a horizontal edge at once, which leaves the
        // four corners. This keeps out a black curve or line that happens to have few points.
        for (const auto& [x, y] : s.points) {
            const bool edge_x =
                std::fabs(x - s.box.left) < 1e-6 || std::fabs(x - s.box.right) < 1e-6;
            const bool edge_y =
                std::fabs(y - s.box.top) < 1e-6 || std::fabs(y - s.box.bottom) < 1e-6;
            on_edges = on_edges && edge_x && edge_y;
        }
        if (on_edges) frames.push_back(s.box);
    }
    // Largest area first, so that front() is the plot area even if a smaller black rectangle is
    // drawn as well.
    std::sort(frames.begin(), frames.end(), [](const Box& a, const Box& b) {
        return (a.right - a.left) * (a.bottom - a.top) > (b.right - b.left) * (b.bottom - b.top);
    });
    return frames;
}

bool as_number(const std::string& s, double* value) {
    // Without this check an empty string would pass, since strtod would stop at its end at once.
    if (s.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(s.c_str(), &end);
    // The whole string must be used up. A text such as "1000 quantiles of 3000000 values" starts
    // with a number but is no tick label, and is refused here.
    return *end == '\0';
}

// A linear map from the page to the data, read off tick labels.
struct Scale {
    // With label 0 at page position 50 and label 10 at 250, per_point is 10 / 200 = 0.05, and page
    // position 150 reads as 5. On an upright axis whose values grow upward per_point is negative,
    // because page y grows downward; that is why the tests take its absolute value for tolerances.
    double page0 = 0, value0 = 0, per_point = 1;
    double value(double page) const { return value0 + (page - page0) * per_point; }
    double page(double value) const { return page0 + (value - value0) / per_point; }
};

// One panel's plot area with the two scales that turn page positions inside it into data values.
// Page order means left to right for x and top to bottom for y, so on an ordinary axis y_labels
// starts with the largest value.
struct Axes {
    Box frame;
    Scale x, y;
    std::vector<double> x_labels, y_labels;  // the tick labels' values, in page order
};

// The axes of the panel whose plot area is `frame`: the numbers under it
// (centred on their ticks) and those to its left (centred on theirs), each
// within a third of a point of the straight line through the outer two.
Axes read_axes(const Picture& p, const Box& frame) {
    Axes axes;
    axes.frame = frame;
    std::vector<std::pair<double, double>> xs;
    std::vector<std::pair<double, double>> ys;
    for (const Text& t : p.texts) {
        double v = 0;
        if (!as_number(t.s, &v)) continue;
        // A number counts as an x label if its ink begins below the frame, its baseline is less
        // than 20 points under it, and its centre is at most slightly outside the sides. The
        // limits keep out numbers that belong to a neighbouring panel or stand elsewhere in the
        // figure.
        if (t.y + t.ink_top > frame.bottom && t.y < frame.bottom + 20 && t.cx() > frame.left - 20 &&
            t.cx() < frame.right + 20) {
            xs.emplace_back(t.cx(), v);
        }
        // A y label ends within 12 points to the left of the frame. Its right edge is tested and
        // not its centre, so labels of different lengths pass alike.
        if (t.x + t.width < frame.left && t.x + t.width > frame.left - 12 &&
            t.cy() > frame.top - 6 && t.cy() < frame.bottom + 6) {
            ys.emplace_back(t.cy(), v);
        }
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    EXPECT_GE(xs.size(), 2u);
    EXPECT_GE(ys.size(), 2u);
    // The expectations above report too few labels but do not stop the function. Returning here
    // avoids reading a scale off a missing label or dividing by zero; the caller gets the default
    // scales.
    if (xs.size() < 2 || ys.size() < 2) return axes;
    // The outer two labels define the line and the inner ones are then checked against it. Taking
    // the widest span makes small errors in the measured positions matter least, and a label that
    // stands at the wrong tick is reported by its value.
    const auto fit = [](const std::vector<std::pair<double, double>>& labels) {
        Scale s;
        s.page0 = labels.front().first;
        s.value0 = labels.front().second;
        s.per_point = (labels.back().second - labels.front().second) /
                      (labels.back().first - labels.front().first);
        for (const auto& [page, value] : labels) EXPECT_NEAR(s.page(value), page, 0.34) << value;
        return s;
    };
    axes.x = fit(xs);
    axes.y = fit(ys);
    for (const auto& l : xs) axes.x_labels.push_back(l.second);
    for (const auto& l : ys) axes.y_labels.push_back(l.second);
    return axes;
}

// The texts inside a plot area (the legend's entries).
std::multiset<std::string> texts_inside(const Picture& p, const Box& frame) {
    // Where a text starts decides, not its full extent. A multiset keeps repeats, so a legend
    // entry drawn twice would not compare equal to one drawn once.
    std::multiset<std::string> found;
    for (const Text& t : p.texts) {
        if (frame.contains(t.x, t.y)) found.insert(t.s);
    }
    return found;
}

// The result points into the picture's own list, so the picture must outlive it and must not be
// changed meanwhile. Null means no such text starts within the box.
const Text* find_text(const Picture& p, const std::string& s, const Box& within) {
    for (const Text& t : p.texts) {
        if (t.s == s && within.contains(t.x, t.y)) return &t;
    }
    return nullptr;
}

// The colour of a legend entry: the sample drawn just left of its text.
Rgb legend_colour(const Picture& p, const Box& frame, const std::string& label) {
    // The tests learn a fit's colour here instead of naming it, so the palette can change without
    // touching them. The sample is the first small shape whose centre is less than 30 points left
    // of the text and within 3 points of its middle height. A missing entry or sample is recorded
    // as a failure and black is returned.
    const Text* t = find_text(p, label, frame);
    EXPECT_NE(t, nullptr) << "no legend entry " << label;
    if (t == nullptr) return {};
    for (const Shape& s : p.shapes) {
        if (s.cx() < t->x && s.cx() > t->x - 30 && std::fabs(s.cy() - t->cy()) < 3 &&
            s.extent() < 30) {
            return s.filled ? s.fill : s.stroke;
        }
    }
    ADD_FAILURE() << "no sample beside " << label;
    return {};
}

// Small filled shapes of a colour: the markers.
std::vector<const Shape*> markers_of(const Picture& p, const Rgb& colour) {
    // The pointers lead into the picture's shapes, so the picture has to stay alive while they are
    // used. The limit of 10 points leaves out bars and other large filled areas of the same
    // colour.
    std::vector<const Shape*> found;
    for (const Shape& s : p.shapes) {
        if (s.filled && same_colour(s.fill, colour) && s.extent() < 10) found.push_back(&s);
    }
    return found;
}

// The markers of a colour that are not the legend's.
std::vector<const Shape*> plotted_markers(const Picture& p, const Box& frame, const Rgb& colour,
                                          const std::string& label) {
    // Uses the same window beside the label as legend_colour. Only the sample of this one label is
    // taken out; samples of other entries that share the colour remain in the result.
    const Text* t = find_text(p, label, frame);
    std::vector<const Shape*> found;
    for (const Shape* s : markers_of(p, colour)) {
        const bool in_legend = t != nullptr && s->cx() < t->x && s->cx() > t->x - 30 &&
                               std::fabs(s->cy() - t->cy()) < 3;
        if (!in_legend) found.push_back(s);
    }
    return found;
}

// The boxes of a path's pieces (each begun by a move): a path of bars holds
// one rectangle a piece; a bar of no height is a line along the axis.
std::vector<Box> pieces_of(const Shape& s) {
    // Cuts the path's text at each 'M' and takes the box of the points up to the next one. It
    // works on the text because path_points alone would run all the bars together into one list.
    std::vector<Box> boxes;
    size_t at = 0;
    while ((at = s.d.find('M', at)) != std::string::npos) {
        const size_t next = s.d.find('M', at + 1);
        const auto points =
            path_points(s.d.substr(at, next == std::string::npos ? next : next - at));
        at = next;
        // A move with nothing after it has one point and encloses nothing, so it is skipped. If it
        // was the last piece, at is already npos and the search in the loop's condition ends the
        // loop.
        if (points.size() < 2) continue;
        Box b{1e300, 1e300, -1e300, -1e300};
        for (const auto& [x, y] : points) {
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
        boxes.push_back(b);
        if (next == std::string::npos) break;
    }
    return boxes;
}

// ---- the figures ---------------------------------------------------------------------

class Plots : public vtest::Context {
  protected:
    // Draws into the test's folder and reads the SVG back.
    Picture svg_of(const std::vector<plots::Kind>& kinds, const plots::PlotData& data,
                   const std::vector<plots::PlotFit>& fits, std::string* note = nullptr) {
        // The same file name is used for each call, so a second figure in one test replaces the
        // first. The picture returned is parsed from the text and does not depend on the file
        // afterwards.
        const std::string path = dir_ / "figure.svg";
        std::string error;
        EXPECT_TRUE(plots::draw(kinds, data, fits, path, &error, note)) << error;
        return read_svg(vtest::contents(path));
    }
    vtest::TempDir dir_{"veldrix-plots"};
};

class PlotNumbers : public vtest::Context {};

// The result borrows the vector's storage: it holds a pointer and a count. The vector must
// therefore outlive the PlotData and must not be resized while a figure is drawn from it.
plots::PlotData data_of(const std::vector<double>& values, bool discrete = false) {
    plots::PlotData data;
    data.values = values.data();
    data.n = values.size();
    data.discrete = discrete;
    return data;
}

// Twenty different values in ascending order. The tests depend on both properties: they use
// CONT[i] as the i-th smallest value, front() and back() as the range, and 1/20 as the height of
// each step.
const std::vector<double> CONT = {0.42, 0.95, 1.3, 1.71, 2.05, 2.4, 2.77, 3.1,  3.3, 3.62,
                                  4.01, 4.45, 4.9, 5.3,  5.8,  6.4, 7.1,  8.05, 9.2, 11.5};
// Forty counts from 0 to 11 with no 10 among them, which gives the histogram of counts one empty
// place inside its range. Each observation adds 0.025 to a proportion.
const std::vector<double> COUNTS = {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3,
                                    3, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 7, 7, 8, 9, 11};

// The Gamma of rate 0.5 and shape 2.2 that several figures fit, and its
// density in closed form.
const plots::PlotFit GAMMA{DT_GAMMA, {0.5, 2.2, 0}, "Gamma fit"};
// The rate 0.5 and shape 2.2 of GAMMA are written out again here, with 1.2 being the shape less
// one. If GAMMA's parameters change, this function has to change with them.
double gamma_pdf(double x) {
    return x <= 0 ? 0
                  : std::pow(0.5, 2.2) * std::pow(x, 1.2) * std::exp(-0.5 * x) / std::tgamma(2.2);
}

// Compares quantile with tabulated values in both tails, at the median and between. The table also
// fixes the meaning of the parameters: the Exponential of 0.4 has its median at ln 2 / 0.4 =
// 1.7329, so its parameter is a rate and not a mean. Locations of plus and minus a million and a
// rate of a million test the search far from ordinary scales.
TEST_F(PlotNumbers, QuantilesMatchSciPyForEveryDistribution) {
    struct Case {
        int16_t type;
        dist_params params;
        double q[5];
    };
    const double P[5] = {0.001, 0.3, 0.5, 0.9, 0.999};
    // From reference_plots.py: SciPy's ppf of the same distribution,
    // polished on SciPy's cdf.
    const Case cases[] = {
        {DT_RECTANGULAR, {2, 5, 0}, {2.003, 2.9, 3.5, 4.7, 4.997}},
        {DT_TRIANGULAR,
         {1, 4, 2},
         {1.0547722557505166, 1.9486832980505138, 2.267949192431123, 3.2254033307585166,
          3.9225403330758515}},
        {DT_NORMAL,
         {10, 2.5, 0},
         {2.274419234580467, 8.688998718229898, 10.0, 13.203878913861502, 17.725580765419533}},
        {DT_NORMAL,
         {1000000.0, 1, 0},
         {999996.9097676938, 999999.4755994873, 1000000.0, 1000001.2815515655, 1000003.0902323062}},
        {DT_NORMAL,
         {-1000000.0, 1, 0},
         {-1000003.0902323062, -1000000.5244005127, -1000000.0, -999998.7184484345,
          -999996.9097676938}},
        {DT_GAMMA,
         {0.5, 2.2, 0},
         {0.13216758354062969, 2.5135192664416177, 3.7542823667180167, 8.369168578007269,
          19.301109424717488}},
        {DT_PARETO,
         {3, 1.5, 0},
         {1.5005003335928089, 1.6893718206654091, 1.8898815748423097, 3.2316520350478255,
          14.999999999999993}},
        {DT_F,
         {5, 12, 0},
         {0.0378530271227652, 0.6018390885923895, 0.9212415098174859, 2.3940222568422342,
          8.892109207464914}},
        {DT_BETA,
         {2.5, 1.5, 0},
         {0.04779777051399196, 0.5094974124283411, 0.6475477201228691, 0.8984626744524908,
          0.9955614743117241}},
        {DT_LOGNORMAL,
         {1.3, 0.7, 0},
         {0.4218258978893267, 2.5419198477766045, 3.6692966676192444, 8.998753753198038,
          31.917760626764874}},
        {DT_EXPONENTIAL,
         {0.4, 0, 0},
         {0.002501250833958834, 0.8916873598468309, 1.7328679513998633, 5.756462732485115,
          17.26938819745534}},
        {DT_EXPONENTIAL,
         {1000000.0, 0, 0},
         {1.0005003335835334e-09, 3.566749439387323e-07, 6.931471805599452e-07,
          2.302585092994046e-06, 6.9077552789821355e-06}},
        {DT_DOUBLE_EXPONENTIAL,
         {1, 2, 0},
         {-11.429216196844383, -0.021651247531981443, 1.0, 4.218875824868201, 13.429216196844381}},
        {DT_GUMBEL,
         {3, 1.5, 0},
         {0.10103289912590162, 2.721559861706451, 3.5497693808724966, 6.375550990968668,
          13.360882605785406}},
        {DT_CHI_SQUARE,
         {4, 0, 0},
         {0.09080403553897909, 2.194698421406983, 3.3566939800333224, 7.779440339734858,
          18.46682695290317}},
        {DT_LOGISTIC,
         {2, 0.8, 0},
         {-3.525403822918843, 1.3221617116902369, 2.0, 3.7577796618689767, 7.525403822918932}},
        {DT_T,
         {5, 0, 0},
         {-5.893429531356009, -0.5594296444693608, 6.976003623003317e-17, 1.4758840488244807,
          5.893429531356095}},
        {DT_WEIBULL,
         {0.1, 1.8, 3.593813663804627},
         {0.07744788754929408, 2.026833678399338, 2.9317386746164353, 5.711977574652344,
          10.5160794226725}},
        {DT_WEIBULL,
         {0, 300, 32},
         {31.271643211677283, 31.890222816226412, 31.9609291599438, 32.08908723952721,
          32.20681422038676}},
        {DT_BINOMIAL, {0.3, 12, 0}, {0.0, 3.0, 4.0, 6.0, 9.0}},
        {DT_POISSON, {3.875, 0, 0}, {0.0, 3.0, 4.0, 6.0, 11.0}},
        {DT_GEOMETRIC, {0.25, 0, 0}, {0.0, 1.0, 2.0, 8.0, 24.0}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i) {
            const double got = plots::quantile(c.type, c.params, P[i]);
            // Inverting a distribution function correct to about 1e-15 gives
            // the quantile to a few parts in 1e12 where the density is not
            // tiny; the counts are integers and must agree exactly.
            if (dist_row_of(c.type)->discrete) {
                EXPECT_EQ(got, c.q[i]) << dist_names[c.type - 1] << " at " << P[i];
            } else {
                // The tolerance is relative for large quantiles and absolute below 1. At a million
                // it allows 1e-4; near zero it stays 1e-10, without which the median of the t
                // distribution, tabulated as about 7e-17, would have to match rounding noise.
                EXPECT_NEAR(got, c.q[i], 1e-10 * std::max(1.0, std::fabs(c.q[i])))
                    << dist_names[c.type - 1] << " at " << P[i];
            }
        }
    }
    // No quantile of parameters that define no distribution, or outside (0, 1).
    EXPECT_TRUE(std::isnan(plots::quantile(DT_NORMAL, {0, -1, 0}, 0.5)));
    // The ends are refused as well, although the Normal could answer them with infinities, so a
    // caller must keep its probabilities strictly between 0 and 1. Type 0 below is no type either:
    // the numbering starts at 1, as dist_names[c.type - 1] shows.
    EXPECT_TRUE(std::isnan(plots::quantile(DT_NORMAL, {0, 1, 0}, 0)));
    EXPECT_TRUE(std::isnan(plots::quantile(DT_NORMAL, {0, 1, 0}, 1)));
    EXPECT_TRUE(std::isnan(plots::quantile(0, {0, 1, 0}, 0.5)));
}

TEST_F(PlotNumbers, SampleShapeMatchesSciPyAndNeedsFourValuesThatDiffer) {
    // SciPy's skew and kurtosis with bias=False, fisher=False.
    const plots::SampleShape shape = plots::sample_shape(CONT.data(), CONT.size());
    ASSERT_TRUE(shape.valid);
    EXPECT_NEAR(shape.skewness, 0.8439910514361155, 1e-12);
    EXPECT_NEAR(shape.kurtosis, 3.354710184615722, 1e-12);
    // The corrected kurtosis divides by (n - 2)(n - 3), which is zero for three values, and both
    // measures divide by a power of the spread, which is zero for equal ones. Such samples have to
    // come back as not valid, since there is no number to give.
    const std::vector<double> three = {1, 2, 4};
    const std::vector<double> equal = {2, 2, 2, 2, 2};
    EXPECT_FALSE(plots::sample_shape(three.data(), three.size()).valid);
    EXPECT_FALSE(plots::sample_shape(equal.data(), equal.size()).valid);
}

TEST_F(PlotNumbers, KindsAreReadFromACommaSeparatedList) {
    using plots::Kind;
    struct Case {
        const char* list;
        bool ok;
        std::vector<Kind> kinds;
    };
    const Case cases[] = {
        {"density,cdf,qq,pp", true, {Kind::Density, Kind::Cdf, Kind::Qq, Kind::Pp}},
        {"cullen-frey", true, {Kind::CullenFrey}},
        {"pp,density", true, {Kind::Pp, Kind::Density}},
        {"", false, {}},
        {"qq,", false, {}},
        {"qq,qq", false, {}},
        {"histogram", false, {}},
        {"QQ", false, {}},
    };
    // The refused lists cover an empty list, an empty last item, a kind given twice, an unknown
    // name and a name in capitals. A refusal must also explain itself in error.
    for (const Case& c : cases) {
        std::vector<Kind> kinds;
        std::string error;
        EXPECT_EQ(plots::parse_kinds(c.list, &kinds, &error), c.ok) << c.list;
        if (c.ok) {
            EXPECT_EQ(kinds, c.kinds) << c.list;
            // Each kind's own name has to parse back to just that kind, so the names shown to a
            // user and the names accepted from one cannot drift apart.
            for (Kind k : kinds) {
                std::string back;
                std::vector<Kind> one;
                EXPECT_TRUE(plots::parse_kinds(plots::kind_name(k), &one, &back));
                EXPECT_EQ(one, std::vector<Kind>{k});
            }
        } else {
            EXPECT_FALSE(error.empty()) << c.list;
        }
    }
}

TEST_F(Plots, QqPlotHasOneMarkerPerObservationAtSciPysQuantiles) {
    // The values are out of order on purpose, with 9.2 first, so the plot has to sort them itself
    // before pairing them with quantiles.
    const std::vector<double> values = {9.2, 0.42, 0.95, 1.3,  1.71, 2.05,
                                        2.4, 2.77, 3.1,  3.62, 4.45, 5.8};
    const plots::PlotFit lognormal{DT_LOGNORMAL, {1.1, 0.6, 0}, "Lognormal fit"};
    // The note starts out filled to show that draw clears it when there is nothing to report.
    std::string note = "left over";
    const Picture p = svg_of({plots::Kind::Qq}, data_of(values), {GAMMA, lognormal}, &note);
    EXPECT_EQ(note, "");  // nothing thinned
    const std::vector<Box> frames = frames_of(p);
    ASSERT_FALSE(frames.empty());
    const Box frame = frames.front();
    const Axes axes = read_axes(p, frame);
    EXPECT_EQ(texts_inside(p, frame), (std::multiset<std::string>{"Gamma fit", "Lognormal fit"}));
    // The sample's quantiles across, each fit's (SciPy's ppf at
    // (i - 0.5) / 12) up; the tick labels span both.
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::vector<double> gamma_q = {
        0.7975303856727323, 1.4483152835301893, 1.971619740885107,  2.4644909982915193,
        2.9597801187564494, 3.479096449176286,  4.0438438346460694, 4.682029465359268,
        5.438468771903419,  6.39987792755664,   7.784593334523063,  10.581706255830332};
    const std::vector<double> lognormal_q = {
        1.062900362203702,  1.5065019466797325, 1.8453506600848992, 2.1616820173232623,
        2.4813837830983823, 2.821362506589166,  3.1988138632864813, 3.6370889343707367,
        4.174995872246509,  4.890676712370161,  5.990708156285411,  8.49093087213052};
    // The x labels must reach from the least observation, 0.42, to the largest Gamma quantile,
    // about 10.58, and the y labels must cover the same range.
    EXPECT_LE(axes.x_labels.front(), 0.42);
    EXPECT_GE(axes.x_labels.back(), 10.581706255830332);
    EXPECT_LE(axes.y_labels.back(), 0.42);  // page order: the top label is the largest
    EXPECT_GE(axes.y_labels.front(), 10.581706255830332);
    for (const auto& [label, q] :
         {std::pair{"Gamma fit", gamma_q}, std::pair{"Lognormal fit", lognormal_q}}) {
        const Rgb colour = legend_colour(p, frame, label);
        const std::vector<const Shape*> marks = plotted_markers(p, frame, colour, label);
        // An assertion and not an expectation, because the loop below indexes q and sorted by the
        // marker's number.
        ASSERT_EQ(marks.size(), values.size()) << label;
        std::vector<std::pair<double, double>> at;
        for (const Shape* m : marks) at.emplace_back(axes.x.value(m->cx()), axes.y.value(m->cy()));
        // Markers may be drawn in whatever order. Sorted by x they line up with the tables, since
        // the fit's quantiles and the sorted sample both rise with i.
        std::sort(at.begin(), at.end());
        // A tenth of a point on the page.
        const double tol_x = 0.1 * std::fabs(axes.x.per_point);
        const double tol_y = 0.1 * std::fabs(axes.y.per_point);
        for (size_t i = 0; i < at.size(); ++i) {
            // The fit's quantiles across, the sample's up, as R's qqcomp.
            EXPECT_NEAR(at[i].first, q[i], tol_x) << label << " " << i;
            EXPECT_NEAR(at[i].second, sorted[i], tol_y) << label << " " << i;
        }
    }
}

TEST_F(Plots, LargeSamplesDrawAFixedNumberOfQuantilesAndSaySo) {
    // Three million exponential values (the quantiles of evenly spaced
    // probabilities, ascending).
    const size_t n = 3000000;
    std::vector<double> values(n);
    for (size_t i = 0; i < n; ++i) {
        // The inverse of 1 - exp(-x) at the probability (i + 0.5) / n. The half keeps the
        // probability below 1 for the last value, where the logarithm would be infinite, and log1p
        // keeps the digits of the very small probabilities at the start.
        values[i] = -std::log1p(-(static_cast<double>(i) + 0.5) / static_cast<double>(n));
    }
    const plots::PlotFit exponential{DT_EXPONENTIAL, {1, 0, 0}, "Exponential"};
    const plots::PlotFit weibull{DT_WEIBULL, {1, 1.2, 1}, "Weibull"};
    for (plots::Kind kind : {plots::Kind::Qq, plots::Kind::Pp}) {
        std::string note;
        const Picture p = svg_of({kind}, data_of(values), {exponential, weibull}, &note);
        const bool qq = kind == plots::Kind::Qq;
        EXPECT_EQ(note,
                  std::string(qq ? "Q-Q" : "P-P") + " plot of 1000 quantiles of 3000000 values");
        const Box frame = frames_of(p).front();
        bool said = false;
        for (const Text& t : p.texts) said = said || t.s == "1000 quantiles of 3000000 values";
        EXPECT_TRUE(said) << "the panel says what it drew";
        for (const char* label : {"Exponential", "Weibull"}) {
            const Rgb colour = legend_colour(p, frame, label);
            // The number of markers must not grow with the sample: each fit gets the fixed
            // maximum, once in the Q-Q plot and once in the P-P plot.
            EXPECT_EQ(plotted_markers(p, frame, colour, label).size(), plots::MAX_QUANTILES)
                << label;
        }
    }
    // The distribution function is drawn through as many steps, and says so.
    std::string note;
    const Picture p = svg_of({plots::Kind::Cdf}, data_of(values), {exponential}, &note);
    EXPECT_NE(note.find("through 1001 of its 3000000 steps"), std::string::npos) << note;
    // The longest path in the figure stands for the step function. A step needs about two points,
    // so 1001 steps take roughly 2000 and stay under the limit, while drawing all three million
    // would exceed it by far.
    size_t longest = 0;
    for (const Shape& s : p.shapes) longest = std::max(longest, s.points.size());
    EXPECT_LT(longest, 4 * plots::MAX_QUANTILES);
}

TEST_F(Plots, CountsShowTheirProportionsBesideTheFittedProbabilities) {
    const plots::PlotFit poisson{DT_POISSON, {3.875, 0, 0}, "Poisson"};
    const Picture p = svg_of({plots::Kind::Density}, data_of(COUNTS, true), {poisson});
    const Box frame = frames_of(p).front();
    const Axes axes = read_axes(p, frame);
    bool titled = false;
    for (const Text& t : p.texts) titled = titled || t.s == "Observed and fitted probabilities";
    EXPECT_TRUE(titled);
    // SciPy's poisson(3.875).pmf at 0 to 20.
    const double pmf[21] = {0.020754337873699742,   0.08042305926058647,    0.15581967731738633,
                            0.20126708320162406,    0.19497748685157323,    0.15110755230996928,
                            0.09759029420018851,    0.054023198575104285,   0.02616748680981615,
                            0.011266556820893085,   0.00436579076809606,    0.0015379490205792948,
                            0.0004966293712287321,  0.00014803375488548759, 4.0973628584375755e-05,
                            1.058485405096374e-05,  2.5635193404677815e-06, 5.843316143713334e-07,
                            1.2579361142716246e-07, 2.5655276014750128e-08, 4.970709727857844e-09};
    // One fitted probability at each integer from 0 to the axis's end, at
    // the height of its probability.
    const Rgb colour = legend_colour(p, frame, "Poisson");
    std::vector<std::pair<double, double>> masses;
    for (const Shape* m : plotted_markers(p, frame, colour, "Poisson")) {
        masses.emplace_back(axes.x.value(m->cx()), axes.y.value(m->cy()));
    }
    std::sort(masses.begin(), masses.end());
    // The axis ends a little beyond the last count (11), before the next.
    const double last = std::floor(axes.x.value(frame.right));
    // The axis has to reach at least 12, past the greatest count. A marker is then due at each
    // integer from 0 to last, for instance 13 markers for an axis ending between 12 and 13. The
    // pmf table covers 0 to 20, so it serves axes that end below 21.
    EXPECT_GT(last, 11);
    ASSERT_EQ(masses.size(), static_cast<size_t>(last) + 1);
    const double tol_x = 0.1 * std::fabs(axes.x.per_point);
    const double tol_y = 0.1 * std::fabs(axes.y.per_point);
    for (size_t k = 0; k < masses.size(); ++k) {
        EXPECT_NEAR(masses[k].first, static_cast<double>(k), tol_x);
        EXPECT_NEAR(masses[k].second, pmf[k], tol_y) << k;
    }
    // The observed proportion of each integer as a bar about it.
    const Rgb bar_grey{0.85, 0.85, 0.85};
    // The count 3 occurs nine times, so its proportion is 9 * 0.025 = 0.225. Looking up an integer
    // that was not observed inserts 0, which is the height expected of the bar at 10.
    std::map<long, double> proportion;
    for (double v : COUNTS) proportion[std::lround(v)] += 1.0 / static_cast<double>(COUNTS.size());
    size_t bars = 0;
    for (const Shape& s : p.shapes) {
        if (!s.filled || !same_colour(s.fill, bar_grey)) continue;
        // The bars may share one path or have one each; splitting into pieces handles both. A
        // bar's centre tells its integer and its top edge tells the proportion.
        for (const Box& bar : pieces_of(s)) {
            const double k = axes.x.value((bar.left + bar.right) / 2);
            EXPECT_NEAR(k, std::round(k), tol_x);
            EXPECT_NEAR(axes.y.value(bar.top), proportion[std::lround(k)], tol_y) << k;
            ++bars;
        }
    }
    EXPECT_EQ(bars, 12u);  // 0 to 11; no 10 was observed, and its bar has no height
}

TEST_F(Plots, HistogramIsOnTheDensityScaleUnderTheFittedCurve) {
    const Picture p = svg_of({plots::Kind::Density}, data_of(CONT), {GAMMA});
    const Box frame = frames_of(p).front();
    const Axes axes = read_axes(p, frame);
    EXPECT_LE(axes.x_labels.front(), 0.42);
    EXPECT_GE(axes.x_labels.back(), 11.5);
    // The bars' areas add up to one: each holds a whole number of the
    // values, all of them together, from the least to the greatest.
    const Rgb bar_grey{0.85, 0.85, 0.85};
    double area = 0;
    double held = 0;
    double from = 1e300;
    double to = -1e300;
    for (const Shape& s : p.shapes) {
        if (!s.filled || !same_colour(s.fill, bar_grey)) continue;
        for (const Box& bar : pieces_of(s)) {
            const double lo = axes.x.value(bar.left);
            const double hi = axes.x.value(bar.right);
            // Width times height, with the height read off the axis at the bar's top. A bar 2 wide
            // at density 0.15 has a share of 0.3 and so holds 0.3 * 20 = 6 values. A histogram of
            // counts or proportions put on this axis would fail the whole-number check or the
            // total area.
            const double share = (hi - lo) * axes.y.value(bar.top);
            const double values = share * static_cast<double>(CONT.size());
            EXPECT_NEAR(values, std::round(values), 0.05) << "bar from " << lo;
            area += share;
            held += values;
            from = std::min(from, lo);
            to = std::max(to, hi);
        }
    }
    EXPECT_NEAR(area, 1.0, 0.003);
    EXPECT_NEAR(held, static_cast<double>(CONT.size()), 0.05);
    EXPECT_NEAR(from, CONT.front(), 0.1 * std::fabs(axes.x.per_point));
    EXPECT_NEAR(to, CONT.back(), 0.1 * std::fabs(axes.x.per_point));
    // The curve follows the Gamma density through the plot area.
    const Rgb colour = legend_colour(p, frame, "Gamma fit");
    size_t vertices = 0;
    for (const Shape& s : p.shapes) {
        // Asking for a clipped path leaves out the legend's sample, which has the curve's colour
        // but does not follow the density.
        if (!s.stroked || !same_colour(s.stroke, colour) || !s.clipped) continue;
        for (const auto& [px, py] : s.points) {
            // The path may run past the plot area and be cut off there, so points outside it are
            // not compared.
            if (!frame.contains(px, py)) continue;
            EXPECT_NEAR(axes.y.value(py), gamma_pdf(axes.x.value(px)),
                        0.1 * std::fabs(axes.y.per_point));
            ++vertices;
        }
    }
    // Guards against a pass with nothing checked: if no curve had been found, the loop above would
    // have made no comparison.
    EXPECT_GT(vertices, 100u);
}

TEST_F(Plots, DistributionFunctionsStepAtEachValueAndFollowTheFits) {
    const plots::PlotFit exponential{DT_EXPONENTIAL, {0.25, 0, 0}, "Exponential"};
    const Picture p = svg_of({plots::Kind::Cdf}, data_of(CONT), {exponential});
    const Box frame = frames_of(p).front();
    const Axes axes = read_axes(p, frame);
    // The labels run from top to bottom of the page, so back() is the bottom of the axis.
    EXPECT_EQ(axes.y_labels.back(), 0.0);
    EXPECT_EQ(axes.y_labels.front(), 1.0);
    EXPECT_LE(axes.x_labels.front(), 0.42);
    EXPECT_GE(axes.x_labels.back(), 11.5);
    // The black step function rises by 1/20 at each value, and only there.
    const Shape* steps = nullptr;
    for (const Shape& s : p.shapes) {
        // The number of points tells the step function from other black lines: the frame has at
        // most 6, and twenty steps need more than 20.
        if (s.stroked && same_colour(s.stroke, BLACK) && s.clipped && s.points.size() > 20) {
            steps = &s;
        }
    }
    ASSERT_NE(steps, nullptr);
    std::vector<std::pair<double, double>> rises;  // where, and by how much
    for (size_t i = 1; i < steps->points.size(); ++i) {
        const auto& [x0, y0] = steps->points[i - 1];
        const auto& [x1, y1] = steps->points[i];
        // Neighbouring points at different heights form a riser, and those at the same height a
        // tread. Risers must be upright, or the function would climb between the values instead of
        // at them.
        if (std::fabs(y1 - y0) > 0.01) {
            EXPECT_NEAR(x0, x1, 1e-6) << "a step is upright";
            rises.emplace_back(axes.x.value(x1), axes.y.value(y1) - axes.y.value(y0));
        }
    }
    // One riser for each observation holds because the values in CONT all differ; equal values
    // would share a single taller riser.
    ASSERT_EQ(rises.size(), CONT.size());
    for (size_t i = 0; i < CONT.size(); ++i) {
        EXPECT_NEAR(rises[i].first, CONT[i], 0.1 * std::fabs(axes.x.per_point));
        EXPECT_NEAR(rises[i].second, 0.05, 0.1 * std::fabs(axes.y.per_point));
    }
    // The fit's function is 1 - exp(-x / 4).
    const Rgb colour = legend_colour(p, frame, "Exponential");
    size_t vertices = 0;
    for (const Shape& s : p.shapes) {
        if (!s.stroked || !same_colour(s.stroke, colour) || !s.clipped) continue;
        for (const auto& [px, py] : s.points) {
            const double x = axes.x.value(px);
            // Below zero the Exponential has no probability, so the curve has to lie on the axis
            // there. Elsewhere expm1 gives 1 - exp(-x / 4) without losing digits at small x; at x
            // = 4 it is about 0.632.
            EXPECT_NEAR(axes.y.value(py), x <= 0 ? 0 : -std::expm1(-0.25 * x),
                        0.1 * std::fabs(axes.y.per_point));
            ++vertices;
        }
    }
    EXPECT_GT(vertices, 100u);
}

TEST_F(Plots, PpPlotSetsEachFitsProbabilityAgainstTheSamples) {
    const plots::PlotFit exponential{DT_EXPONENTIAL, {0.25, 0, 0}, "Exponential"};
    const Picture p = svg_of({plots::Kind::Pp}, data_of(CONT), {exponential});
    const Box frame = frames_of(p).front();
    const Axes axes = read_axes(p, frame);
    EXPECT_EQ(axes.x_labels.front(), 0.0);
    EXPECT_EQ(axes.x_labels.back(), 1.0);
    const Rgb colour = legend_colour(p, frame, "Exponential");
    std::vector<std::pair<double, double>> at;
    for (const Shape* m : plotted_markers(p, frame, colour, "Exponential")) {
        at.emplace_back(axes.x.value(m->cx()), axes.y.value(m->cy()));
    }
    std::sort(at.begin(), at.end());
    ASSERT_EQ(at.size(), CONT.size());
    for (size_t i = 0; i < at.size(); ++i) {
        // The fit's probabilities across, the sample's up, as R's ppcomp.
        EXPECT_NEAR(at[i].first, -std::expm1(-0.25 * CONT[i]), 0.002);
        // The i-th smallest of 20 values has the probability (i + 0.5) / 20. The first marker
        // therefore stands at 0.025 up and at 1 - exp(-0.105), about 0.0997, across.
        EXPECT_NEAR(at[i].second, (static_cast<double>(i) + 0.5) / 20, 0.002);
    }
    // The identity line from corner to corner.
    bool identity = false;
    for (const Shape& s : p.shapes) {
        if (s.stroked && same_colour(s.stroke, BLACK) && s.points.size() == 2) {
            identity =
                std::fabs(axes.x.value(s.points[0].first) - axes.y.value(s.points[0].second)) <
                    1e-3 &&
                std::fabs(axes.x.value(s.points[1].first) - axes.y.value(s.points[1].second)) <
                    1e-3;
        }
    }
    EXPECT_TRUE(identity);
}

TEST_F(Plots, CullenFreyPlacesTheSampleAmongTheFamilies) {
    const Picture p = svg_of({plots::Kind::CullenFrey}, data_of(CONT), {});
    const Box frame = frames_of(p).front();
    const Axes axes = read_axes(p, frame);
    // Kurtosis grows downward.
    EXPECT_LT(axes.y_labels.front(), axes.y_labels.back());
    EXPECT_EQ(texts_inside(p, frame),
              (std::multiset<std::string>{"Observation", "Normal", "Uniform", "Exponential",
                                          "Logistic", "Beta", "Lognormal", "Gamma"}));
    const double tol_x = std::fabs(axes.x.per_point);  // a point on the page
    const double tol_y = std::fabs(axes.y.per_point);
    // The sample at SciPy's skewness squared and kurtosis.
    const Rgb observed = legend_colour(p, frame, "Observation");
    const std::vector<const Shape*> marks = plotted_markers(p, frame, observed, "Observation");
    ASSERT_EQ(marks.size(), 1u);
    // The axis carries the square of the skewness: 0.844 squared is about 0.712. The sign of the
    // skewness is lost in this plot.
    EXPECT_NEAR(axes.x.value(marks[0]->cx()), 0.8439910514361155 * 0.8439910514361155, 0.1 * tol_x);
    EXPECT_NEAR(axes.y.value(marks[0]->cy()), 3.354710184615722, 0.1 * tol_y);
    // The families without a shape: Normal (0, 3), Uniform (0, 1.8),
    // Exponential (4, 9), Logistic (0, 4.2).
    for (const auto& [name, s2, k] :
         {std::tuple{"Normal", 0.0, 3.0}, std::tuple{"Uniform", 0.0, 1.8},
          std::tuple{"Exponential", 4.0, 9.0}, std::tuple{"Logistic", 0.0, 4.2}}) {
        // These families share the colour black, and only the named entry's own legend sample is
        // removed. The samples of the others are still in the list, so the test asks whether one
        // marker stands at the right place and not whether all do.
        const std::vector<const Shape*> at = plotted_markers(p, frame, BLACK, name);
        bool found = false;
        for (const Shape* m : at) {
            found = found || (std::fabs(axes.x.value(m->cx()) - s2) < tol_x &&
                              std::fabs(axes.y.value(m->cy()) - k) < tol_y);
        }
        EXPECT_TRUE(found) << name;
    }
    // The Gamma line, kurtosis = 3 + 1.5 skewness^2, dashed; the Lognormal
    // line, dotted, where w = exp(sigma^2) gives skewness^2 = (w + 2)^2 (w - 1)
    // and kurtosis = w^4 + 2 w^3 + 3 w^2 - 3.
    size_t gamma_points = 0;
    size_t lognormal_points = 0;
    for (const Shape& s : p.shapes) {
        if (!s.dashed || !s.clipped || !same_colour(s.stroke, BLACK)) continue;
        for (const auto& [px, py] : s.points) {
            const double s2 = axes.x.value(px);
            const double k = axes.y.value(py);
            // Both lines start at the Normal's point, (0, 3), since w = 1 gives 1 + 2 + 3 - 3 = 3.
            // So close to it a point could belong to either, and it is left out.
            if (!frame.contains(px, py) || s2 < 0.01) continue;
            if (std::fabs(k - (3 + 1.5 * s2)) < 0.5 * tol_y) {
                ++gamma_points;
                continue;
            }
            // Solves (w + 2)^2 (w - 1) = s2 for w by halving the interval; the left side rises
            // steadily from 0 at w = 1, so there is one answer. For s2 = 16 it finds w = 2, and
            // the kurtosis expected is 16 + 16 + 12 - 3 = 41. The upper end of 10 covers s2 up to
            // 144 * 9 = 1296, and 200 halvings go beyond what a double can resolve.
            double lo = 1;
            double hi = 10;
            for (int i = 0; i < 200; ++i) {
                const double w = (lo + hi) / 2;
                ((w + 2) * (w + 2) * (w - 1) < s2 ? lo : hi) = w;
            }
            const double w = lo;
            EXPECT_NEAR(k, w * w * w * w + 2 * w * w * w + 3 * w * w - 3, 0.5 * tol_y)
                << "a point of neither line at " << s2;
            ++lognormal_points;
        }
    }
    // A straight line can be drawn with two points, but the Lognormal's is curved and needs more.
    // The counts also make sure that both lines were found.
    EXPECT_GE(gamma_points, 2u);
    EXPECT_GT(lognormal_points, 10u);
}

TEST_F(Plots, PanelsShareOneFigureEachWithItsTitleAndLegend) {
    // With an empty label the legend falls back on the name of the distribution, which is why
    // "Lognormal" is expected in each panel below.
    const plots::PlotFit lognormal{DT_LOGNORMAL, {1.1, 0.6, 0}, ""};  // named by its type
    const Picture p =
        svg_of({plots::Kind::Density, plots::Kind::Cdf, plots::Kind::Qq, plots::Kind::Pp},
               data_of(CONT), {GAMMA, lognormal});
    const plots::Style style;
    EXPECT_EQ(p.width, 2 * style.panel_width_pt);
    EXPECT_EQ(p.height, 2 * style.panel_height_pt);
    std::vector<Box> frames = frames_of(p);
    ASSERT_EQ(frames.size(), 4u);
    std::multiset<std::string> titles;
    for (const Text& t : p.texts) {
        // Titles are told from other texts by weight and size. The size can be compared exactly
        // because GlyphReader took it from this same style value.
        if (t.bold && t.size == style.title_pt) titles.insert(t.s);
    }
    EXPECT_EQ(titles, (std::multiset<std::string>{"Histogram and fitted densities",
                                                  "Empirical and fitted distribution functions",
                                                  "Q-Q plot", "P-P plot"}));
    for (const Box& frame : frames) {
        EXPECT_EQ(texts_inside(p, frame), (std::multiset<std::string>{"Gamma fit", "Lognormal"}));
        // Two fits that a reader tells apart.
        EXPECT_FALSE(same_colour(legend_colour(p, frame, "Gamma fit"),
                                 legend_colour(p, frame, "Lognormal")));
    }
}

// ---- pixels ----------------------------------------------------------------------------

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB
    // Rows follow one another from the top without padding. The position is not checked, so the
    // caller has to stay within width and height.
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Pixels read_png(const std::string& path) {
    Pixels px;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        px.width = cairo_image_surface_get_width(s);
        px.height = cairo_image_surface_get_height(s);
        // A row in cairo's memory may be longer than four bytes a pixel, so rows are found through
        // the stride and not through the width.
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < px.height; ++y) {
            for (int x = 0; x < px.width; ++x) {
                // Cairo stores a pixel as a 32-bit number in the machine's own byte order, so
                // copying it whole gives the same layout everywhere. The mask drops the top byte,
                // which is alpha or unused.
                uint32_t v;
                std::memcpy(&v, data + static_cast<size_t>(y) * stride + 4 * x, 4);
                px.rgb.push_back(v & 0xFFFFFF);
            }
        }
    }
    cairo_surface_destroy(s);
    return px;
}

// Compares in eight-bit steps, channel by channel. A tolerance above 0 admits pixels that
// antialiasing has blended slightly with their surroundings.
bool near_colour(uint32_t pixel, const Rgb& c, int tolerance) {
    const int r = static_cast<int>((pixel >> 16) & 0xFF);
    const int g = static_cast<int>((pixel >> 8) & 0xFF);
    const int b = static_cast<int>(pixel & 0xFF);
    return std::abs(r - static_cast<int>(std::lround(c.r * 255))) <= tolerance &&
           std::abs(g - static_cast<int>(std::lround(c.g * 255))) <= tolerance &&
           std::abs(b - static_cast<int>(std::lround(c.b * 255))) <= tolerance;
}

// All three channels must be low, so a strong blue or red is not taken for the black of the frame.
bool dark(uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) < 100 && ((pixel >> 8) & 0xFF) < 100 && (pixel & 0xFF) < 100;
}

TEST_F(Plots, APngShowsTheCurvesInsideTheFrameAndNothingOutside) {
    // A Gamma of shape 0.5 has a pole at 0: its curve leaves the frame
    // through the top, and must not be seen beyond it.
    const plots::PlotFit pole{DT_GAMMA, {0.25, 0.5, 0}, "Gamma with a pole"};
    const plots::PlotFit lognormal{DT_LOGNORMAL, {1.1, 0.6, 0}, "Lognormal"};
    std::string error;
    ASSERT_TRUE(plots::draw({plots::Kind::Density}, data_of(CONT), {pole, lognormal},
                            dir_ / "density.png", &error, nullptr))
        << error;
    ASSERT_TRUE(plots::draw({plots::Kind::Density}, data_of(CONT), {pole, lognormal},
                            dir_ / "density.svg", &error, nullptr))
        << error;
    // A PNG has no text to search, so the same figure is also drawn as SVG and the fits' colours
    // are read from the legend there.
    const Picture svg = read_svg(vtest::contents(dir_ / "density.svg"));
    const Box svg_frame = frames_of(svg).front();
    const Rgb pole_colour = legend_colour(svg, svg_frame, "Gamma with a pole");
    const Rgb lognormal_colour = legend_colour(svg, svg_frame, "Lognormal");

    const Pixels px = read_png(dir_ / "density.png");
    const plots::Style style;
    // A point is 1/72 inch, so points times dots per inch over 72 gives pixels, and a fraction is
    // rounded up so that the panel's edge is not cut off.
    EXPECT_EQ(px.width, static_cast<int>(std::ceil(style.panel_width_pt * style.png_dpi / 72)));
    // The frame: the outermost rows and columns that are dark across most of
    // the picture.
    int top = px.height, bottom = -1, left = px.width, right = -1;
    for (int y = 0; y < px.height; ++y) {
        int count = 0;
        for (int x = 0; x < px.width; ++x) count += dark(px.at(x, y)) ? 1 : 0;
        // Only a long straight line is dark across more than half of a row. Text and curves do not
        // fill that much, so the first and last such rows are the frame's top and bottom; the
        // columns are treated alike.
        if (count > px.width / 2) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    for (int x = 0; x < px.width; ++x) {
        int count = 0;
        for (int y = 0; y < px.height; ++y) count += dark(px.at(x, y)) ? 1 : 0;
        if (count > px.height / 2) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    // If no frame was found, top and left still hold the picture's size and bottom and right are
    // -1, so the test stops here instead of counting pixels against nonsense limits.
    ASSERT_LT(top + 100, bottom);
    ASSERT_LT(left + 100, right);
    for (const Rgb& colour : {pole_colour, lognormal_colour}) {
        size_t inside = 0;
        size_t outside = 0;
        size_t near_top = 0;
        for (int y = 0; y < px.height; ++y) {
            for (int x = 0; x < px.width; ++x) {
                if (!near_colour(px.at(x, y), colour, 24)) continue;
                // Pixels on the frame's line and right beside it count as neither inside nor
                // outside, because there the curve's colour is mixed with the frame's. Near the
                // top means the five rows from top + 3 to top + 7.
                if (x > left + 2 && x < right - 2 && y > top + 2 && y < bottom - 2) {
                    ++inside;
                    near_top += y < top + 8 ? 1 : 0;
                } else if (x < left - 3 || x > right + 3 || y < top - 3 || y > bottom + 3) {
                    ++outside;
                }
            }
        }
        EXPECT_GT(inside, 300u);
        EXPECT_EQ(outside, 0u);
        if (same_colour(colour, pole_colour)) {
            EXPECT_GT(near_top, 0u) << "the pole reaches the top";
        }
    }
}

// ---- formats and files --------------------------------------------------------------

TEST_F(Plots, EachFormatIsChosenByItsExtension) {
    const std::vector<plots::Kind> all = {plots::Kind::Density, plots::Kind::Cdf, plots::Kind::Qq,
                                          plots::Kind::Pp, plots::Kind::CullenFrey};
    struct Case {
        const char* name;
        std::string starts, ends;
    };
    // The first bytes show that the extension chose the format, in capitals too, and the last
    // bytes show that the file was written through to its end.
    const Case cases[] = {
        {"all.svg", "<?xml", "</svg>\n"},
        {"ALL.SVG", "<?xml", "</svg>\n"},
        {"all.pdf", "%PDF-", "%%EOF\n"},
        {"all.png", "\x89PNG\r\n\x1a\n", std::string("IEND\xae\x42\x60\x82", 8)},
    };
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(plots::draw(all, data_of(CONT), {GAMMA}, dir_ / c.name, &error, nullptr))
            << c.name << ": " << error;
        const std::string bytes = vtest::contents(dir_ / c.name);
        EXPECT_EQ(bytes.substr(0, c.starts.size()), c.starts) << c.name;
        // Has to stop the test for a shorter file, since the subtraction below is unsigned and
        // would wrap around.
        ASSERT_GE(bytes.size(), c.ends.size());
        EXPECT_EQ(bytes.substr(bytes.size() - c.ends.size()), c.ends) << c.name;
    }
    // Five panels: three columns, two rows.
    const Pixels px = read_png(dir_ / "all.png");
    const plots::Style style;
    EXPECT_EQ(px.width, static_cast<int>(std::ceil(3 * style.panel_width_pt * style.png_dpi / 72)));
    EXPECT_EQ(px.height,
              static_cast<int>(std::ceil(2 * style.panel_height_pt * style.png_dpi / 72)));
    // Nothing but the figures was left in the folder.
    EXPECT_EQ(vtest::names_in(dir_.path()),
              (std::vector<std::string>{"ALL.SVG", "all.pdf", "all.png", "all.svg"}));
}

TEST_F(Plots, RefusesWhatItCannotDrawAndWritesNothing) {
    using plots::Kind;
    const std::vector<double> nan_values = {1, 2, std::nan(""), 4};
    const std::vector<double> three = {1, 2, 3};
    plots::PlotData bad_histogram = data_of(CONT);
    // The last edge, 4, lies below the one before it. The counts add up to the 20 observations, so
    // the order of the edges is what is wrong here.
    bad_histogram.histogram.edges = {0, 5, 4};
    bad_histogram.histogram.counts = {10, 10};
    struct Case {
        const char* what;
        std::vector<Kind> kinds;
        plots::PlotData data;
        std::vector<plots::PlotFit> fits;
        const char* name;
    };
    const Case cases[] = {
        {"no extension", {Kind::Density}, data_of(CONT), {GAMMA}, "figure"},
        {"an unknown extension", {Kind::Density}, data_of(CONT), {GAMMA}, "figure.jpg"},
        {"no kind", {}, data_of(CONT), {GAMMA}, "figure.svg"},
        {"a kind twice", {Kind::Qq, Kind::Qq}, data_of(CONT), {GAMMA}, "figure.svg"},
        {"no observations", {Kind::Density}, plots::PlotData{}, {GAMMA}, "figure.svg"},
        {"a value that is no number", {Kind::Density}, data_of(nan_values), {GAMMA}, "figure.svg"},
        {"a type outside the catalogue",
         {Kind::Density},
         data_of(CONT),
         {{99, {1, 1, 0}, "x"}},
         "figure.svg"},
        {"parameters of no distribution",
         {Kind::Density},
         data_of(CONT),
         {{DT_GAMMA, {-1, 2, 0}, "x"}},
         "figure.svg"},
        {"a Q-Q plot with no fit", {Kind::Qq}, data_of(CONT), {}, "figure.svg"},
        {"a P-P plot with no fit", {Kind::Density, Kind::Pp}, data_of(CONT), {}, "figure.svg"},
        {"a Cullen-Frey plot of three values",
         {Kind::CullenFrey},
         data_of(three),
         {},
         "figure.svg"},
        {"edges that fall", {Kind::Density}, bad_histogram, {GAMMA}, "figure.svg"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(plots::draw(c.kinds, c.data, c.fits, dir_ / c.name, &error, nullptr))
            << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // The folder is empty before each case, so this catches both a half-written figure and a
        // leftover temporary file.
        EXPECT_TRUE(vtest::names_in(dir_.path()).empty()) << c.what;
    }
    // Nor a picture of a size no image can have.
    plots::Style huge;
    // 2000 points at 1200 dots an inch are 2000 * 1200 / 72, about 33334 pixels, more than the
    // 32767 that a cairo image surface can have on a side.
    huge.png_dpi = 1200;
    huge.panel_width_pt = 2000;
    std::string error;
    EXPECT_FALSE(plots::draw({Kind::Density}, data_of(CONT), {GAMMA}, dir_ / "huge.png", &error,
                             nullptr, huge));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_TRUE(vtest::names_in(dir_.path()).empty());
}

// Makes the write fail in three ways: at the folder, at the device and partway through the file.
// After each one the error must name the path and the system's reason, and the folder must be as
// it was.
TEST_F(Plots, AFailedWriteLeavesNothingBehind) {
    const std::string before = "the figure of an earlier run\n";
    struct Case {
        const char* what;
        // Lays out the folder; returns the path to draw at, or "" with *skip
        // set when this machine cannot make the case.
        std::function<std::string(const vtest::TempDir&, std::string* skip)> setup;
        const char* reason;  // in the error
        // What stands at the path afterwards ("" for nothing).
        bool old_file_stays;
    };
    const Case cases[] = {
        {"a folder that does not exist",
         [](const vtest::TempDir& dir, std::string*) { return dir / "missing/figure.svg"; },
         "No such file or directory", false},
        {"a device that takes no byte",
         [](const vtest::TempDir& dir, std::string* skip) {
             return vtest::make_full_device(dir / "full.png", skip) ? dir / "full.png"
                                                                    : std::string();
         },
         "No space left on device", false},
        {"a file-size limit below the figure",
         [&](const vtest::TempDir& dir, std::string*) {
             vtest::put_contents(dir / "figure.pdf", before);
             return dir / "figure.pdf";
         },
         "File too large", true},
    };
    for (const Case& c : cases) {
        vtest::TempDir dir("veldrix-plots-write");
        std::string skip;
        const std::string path = c.setup(dir, &skip);
        // An empty path means that the setup could not be made on this machine. The case is
        // reported and passed over, and the others still run.
        if (path.empty()) {
            std::printf("skipped %s: %s\n", c.what, skip.c_str());
            continue;
        }
        // Taken after the setup and before the drawing, so the file or device that the setup made
        // belongs to what must remain.
        const std::vector<std::string> names = vtest::names_in(dir.path());
        std::string error;
        bool ok = true;
        if (c.old_file_stays) {
            // The size limit holds for the whole process, so the old value is saved first and put
            // back right after the draw, before an expectation can write output of its own.
            rlimit saved{};
            ::getrlimit(RLIMIT_FSIZE, &saved);
            struct sigaction ignore {};
            struct sigaction previous {};
            // A write beyond the limit raises SIGXFSZ, which ends the process by default. With the
            // signal ignored the write fails with an error instead, and that error is what the
            // test wants draw to report.
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGXFSZ, &ignore, &previous);
            rlimit limited = saved;
            // Lowers just the soft limit. The hard limit stays as it was, which is what allows an
            // ordinary process to raise the soft one again. The case counts on the figure being
            // larger than 4096 bytes.
            limited.rlim_cur = 4096;
            ::setrlimit(RLIMIT_FSIZE, &limited);
            ok = plots::draw({plots::Kind::Qq}, data_of(CONT), {GAMMA}, path, &error, nullptr);
            ::setrlimit(RLIMIT_FSIZE, &saved);
            ::sigaction(SIGXFSZ, &previous, nullptr);
        } else {
            ok = plots::draw({plots::Kind::Qq}, data_of(CONT), {GAMMA}, path, &error, nullptr);
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(error.find(path), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // No temporary file stays, and the folder holds what it held.
        EXPECT_EQ(vtest::names_in(dir.path()), names) << c.what;
        if (c.old_file_stays) {
            // The earlier figure must survive byte for byte. A draw that opened the target itself
            // for writing would already have emptied it by the time the limit was hit.
            EXPECT_EQ(vtest::contents(path), before) << c.what;
        }
    }
}

}  // namespace
