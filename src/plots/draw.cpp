// draw(): what it refuses, the grid of panels, the surface of each format
// and the file.  The figure is made whole in memory (an SVG or PDF document,
// or a PNG image, from cairo's stream writers) and only then handed to
// machine::write_file, so a figure that fails to draw writes nothing and a
// write that fails leaves the name as it was.

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machine/output_file.h"
#include "plots/canvas.h"
#include "plots/panels.h"
#include "plots/plots.h"
#include "stats/exact.h"

namespace plots {

namespace {

// Set once from the path's ending by format_of; in draw() it then picks the surface, the scale and
// whether a separate encoding step fills the bytes.
enum class Format { Svg, Pdf, Png };

struct KindName {
    Kind kind;
    const char* name;
};
// One table read both ways: kind_name searches it by kind, parse_kinds by name. The message in
// parse_kinds spells the names out by hand, so a new row needs that text changed too, and a case
// in draw()'s switch.
constexpr KindName KIND_NAMES[] = {
    {Kind::Density, "density"},        {Kind::Cdf, "cdf"}, {Kind::Qq, "qq"}, {Kind::Pp, "pp"},
    {Kind::CullenFrey, "cullen-frey"},
};

// Returns false so that a check can report and leave in one statement. With a null `error` the
// message is dropped but the refusal stands.
bool fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
}

// The last dot counts only when it comes after the last slash: "out.d/plot" has its dot at 3 and
// its slash at 5, so it has no ending. Case is ignored, and `*format` is left as it was when the
// ending is unknown.
bool format_of(const std::string& path, Format* format) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot + 1);
    // tolower is undefined for a negative char other than EOF, hence the cast to unsigned char
    // first.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "svg") *format = Format::Svg;
    if (ext == "pdf") *format = Format::Pdf;
    if (ext == "png") *format = Format::Png;
    return ext == "svg" || ext == "pdf" || ext == "png";
}

// cairo may hand over a document in many pieces, which are joined here in order. `closure` is the
// string given when the surface or PNG stream was set up, so that string must outlive the surface.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// cairo keeps the fonts it has loaded, and fontconfig its configuration,
// until the process ends.  The sanitizer builds give both back at exit, when
// no figure is being drawn, so that the leak checker sees only what the
// program itself leaves.  (Elsewhere nothing is given back: fontconfig
// stops the process if it is finished while anything still holds a font.)
void release_fonts_at_exit() {
#ifdef VELDRIX_SANITIZED
    // draw() comes here for every figure; the flag keeps the exit handler from being registered,
    // and so run, more than once.
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit([] {
            // cairo's cached fonts hold fontconfig objects, so they must go before fontconfig is
            // finished.
            cairo_debug_reset_static_data();
            FcFini();
        });
    });
#endif
}

// A histogram with neither edges nor counts is accepted and means that none was given; the density
// panel then makes its own bars.
bool check_histogram(const Histogram& h, std::string* error) {
    if (h.edges.empty() && h.counts.empty()) return true;
    // The test for empty counts is needed beside the size test: a single edge with no counts would
    // satisfy 1 == 0 + 1.
    if (h.counts.empty() || h.edges.size() != h.counts.size() + 1) {
        return fail(error, "the histogram needs one more bin edge than counts");
    }
    double total = 0;
    for (size_t i = 0; i < h.counts.size(); ++i) {
        if (!std::isfinite(h.edges[i]) || !std::isfinite(h.edges[i + 1]) ||
            !(h.edges[i] < h.edges[i + 1])) {
            return fail(error, "the histogram's bin edges must be finite and ascending");
        }
        // Written as a negated comparison so that a NaN, for which every ordering is false, is
        // refused too.
        if (!(h.counts[i] >= 0) || !std::isfinite(h.counts[i])) {
            return fail(error, "the histogram's counts must be finite and not negative");
        }
        total += h.counts[i];
    }
    // The panel divides each count by the total, so a total of zero would give heights of 0 / 0.
    if (!(total > 0)) return fail(error, "the histogram holds no observations");
    return true;
}

// Each range is stated as what must hold, so a NaN size, font or resolution fails its comparison
// and is refused.
bool check_style(const Style& s, std::string* error) {
    const bool sizes = s.panel_width_pt >= 100 && s.panel_width_pt <= 5000 &&
                       s.panel_height_pt >= 80 && s.panel_height_pt <= 5000;
    const bool fonts = s.title_pt > 0 && s.label_pt > 0 && s.tick_pt > 0 && s.legend_pt > 0 &&
                       s.note_pt > 0 && s.title_pt <= 72 && s.label_pt <= 72 && s.tick_pt <= 72 &&
                       s.legend_pt <= 72 && s.note_pt <= 72;
    if (!sizes) return fail(error, "a panel must be 100 to 5000 points wide and 80 to 5000 high");
    if (!fonts) return fail(error, "font sizes must be above 0 and at most 72 points");
    if (!(s.png_dpi >= 10 && s.png_dpi <= 1200)) {
        return fail(error, "the PNG resolution must be 10 to 1200 dots per inch");
    }
    return true;
}

}  // namespace

const char* kind_name(Kind kind) {
    for (const KindName& k : KIND_NAMES) {
        if (k.kind == kind) return k.name;
    }
    return "";
}

// Splits at the commas and writes `*kinds` only once the whole list has passed, so a refused list
// leaves the caller's vector alone.
bool parse_kinds(const std::string& list, std::vector<Kind>* kinds, std::string* error) {
    std::vector<Kind> found;
    size_t start = 0;
    // The `<=` lets an empty name at the end be seen. "qq,pp" gives starts 0 and 3, then 6, past
    // its size of 5, and stops; "qq," gives start 3, equal to its size, so an empty name is read
    // and refused as unknown.
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, comma - start);
        const KindName* match = nullptr;
        for (const KindName& k : KIND_NAMES) {
            if (name == k.name) match = &k;
        }
        if (match == nullptr) {
            return fail(error, "unknown plot \"" + name +
                                   "\" (the plots are density, cdf, qq, pp and cullen-frey)");
        }
        if (std::find(found.begin(), found.end(), match->kind) != found.end()) {
            return fail(error, "the plot " + name + " is named twice");
        }
        found.push_back(match->kind);
        start = comma + 1;
    }
    *kinds = found;
    return true;
}

bool draw(const std::vector<Kind>& kinds, const PlotData& data, const std::vector<PlotFit>& fits,
          const std::string& path, std::string* error, std::string* note, const Style& style) {
    if (note != nullptr) note->clear();
    Format format = Format::Svg;
    if (!format_of(path, &format)) {
        return fail(error, "the plot file " + path + " must end in .svg, .pdf or .png");
    }
    if (kinds.empty()) return fail(error, "no plot was asked for");
    for (size_t i = 0; i < kinds.size(); ++i) {
        // Searches only the kinds before i, so finding kinds[i] there means a repeat.
        if (std::find(kinds.begin(), kinds.begin() + static_cast<std::ptrdiff_t>(i), kinds[i]) !=
            kinds.begin() + static_cast<std::ptrdiff_t>(i)) {
            return fail(error, std::string("the plot ") + kind_name(kinds[i]) + " is asked twice");
        }
    }
    if (!check_style(style, error)) return false;
    if (data.values == nullptr || data.n == 0) return fail(error, "there are no observations");
    for (size_t i = 0; i < data.n; ++i) {
        // A NaN would break the ordering that sorting relies on, and an infinity would leave the
        // axes without a finite range.
        if (!std::isfinite(data.values[i])) {
            return fail(error, "observation " + std::to_string(i + 1) + " is not a finite number");
        }
    }
    if (!check_histogram(data.histogram, error)) return false;
    for (const PlotFit& fit : fits) {
        // The panels use this row without testing it and index the names by type - 1, so an
        // unknown type has to stop here.
        const dist_row* row = dist_row_of(fit.type);
        if (row == nullptr) {
            return fail(error, "a fit's type " + std::to_string(fit.type) +
                                   " is not a distribution of the catalogue");
        }
        if (!row->valid(&fit.params)) {
            return fail(error, std::string("the parameters of the ") + row->name +
                                   " fit define no distribution");
        }
    }
    const bool wants_fits = std::find(kinds.begin(), kinds.end(), Kind::Qq) != kinds.end() ||
                            std::find(kinds.begin(), kinds.end(), Kind::Pp) != kinds.end();
    if (wants_fits && fits.empty()) return fail(error, "a Q-Q or P-P plot needs a fit");

    Sample sample;
    sample.discrete = data.discrete;
    sample.n = data.n;
    // For discrete data the caller's histogram is checked but not used: the panel draws the
    // proportion of each integer instead.
    if (!data.histogram.counts.empty() && !data.discrete) sample.histogram = &data.histogram;
    // The panels take x[0] and x[n - 1] as the extremes and search by halves, so the sample must
    // ascend. Continuous data already in order is borrowed from the caller; anything else is
    // copied, and discrete data is always copied because its values are rewritten.
    if (data.discrete || !std::is_sorted(data.values, data.values + data.n)) {
        sample.owned.assign(data.values, data.values + data.n);
        if (data.discrete) {
            for (double& v : sample.owned) v = histogram_integer(v);
        }
        std::sort(sample.owned.begin(), sample.owned.end());
        // Points into `owned`, which must not grow or be reassigned from here on.
        sample.x = sample.owned.data();
    } else {
        sample.x = data.values;
    }
    SampleShape shape;
    if (std::find(kinds.begin(), kinds.end(), Kind::CullenFrey) != kinds.end()) {
        shape = sample_shape(sample.x, sample.n);
        if (!shape.valid) {
            return fail(error,
                        "a Cullen-Frey plot needs at least four observations that are not all "
                        "equal");
        }
    }

    // One panel fills the figure; two sit side by side; more fill a grid
    // of two or three columns.
    const size_t panels = kinds.size();
    // Three panels take 2 columns and (3 + 1) / 2 = 2 rows; five take 3 columns and (5 + 2) / 3 =
    // 2 rows. Cells left over stay blank.
    const size_t columns = panels == 1 ? 1 : panels <= 4 ? 2 : 3;
    const size_t rows = (panels + columns - 1) / columns;
    const double width = style.panel_width_pt * static_cast<double>(columns);
    const double height = style.panel_height_pt * static_cast<double>(rows);

    release_fonts_at_exit();
    std::string bytes;
    std::unique_ptr<cairo_surface_t, SurfaceFree> surface;
    // Pixels per point, a point being 1/72 inch: at 300 dots per inch a panel 360 points wide
    // becomes 1500 pixels. SVG and PDF surfaces are sized in points already.
    const double scale = format == Format::Png ? style.png_dpi / 72 : 1;
    if (format == Format::Png) {
        // cairo's images end at 32767 pixels a side; past 100 million pixels
        // (400 MB) a figure is a mistake, not a picture.
        const double w = std::ceil(width * scale);
        const double h = std::ceil(height * scale);
        // Both limits matter: 12000 x 9000 is within the side limit but holds 108 million pixels.
        // The sums stay in doubles so that nothing overflows before the casts to int below.
        if (w > 32767 || h > 32767 || w * h > 1e8) {
            return fail(error, "the PNG image would be too large (" +
                                   std::to_string(std::lround(w)) + " x " +
                                   std::to_string(std::lround(h)) +
                                   " pixels): lower the resolution or the panels' size");
        }
    }
    switch (format) {
        case Format::Svg:
            surface.reset(cairo_svg_surface_create_for_stream(append, &bytes, width, height));
            break;
        case Format::Pdf:
            surface.reset(cairo_pdf_surface_create_for_stream(append, &bytes, width, height));
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Veldrix");
            break;
        case Format::Png:
            surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                                     static_cast<int>(std::ceil(width * scale)),
                                                     static_cast<int>(std::ceil(height * scale))));
            break;
    }
    // On failure cairo returns a surface in an error state rather than null, so the status is what
    // must be tested.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return fail(error, std::string("cannot make the figure: ") +
                               cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    {
        // The block ends the context's life before the surface is finished and its bytes are used.
        std::unique_ptr<cairo_t, ContextFree> context(cairo_create(surface.get()));
        cairo_t* cr = context.get();
        // From here every panel draws in points, whatever the format.
        cairo_scale(cr, scale, scale);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        Canvas canvas(cr, style);
        std::vector<std::string> notes;
        for (size_t i = 0; i < panels; ++i) {
            // Panels fill the grid row by row: with 3 columns, panel 3 goes to column 0 of row 1.
            const Rect bounds{style.panel_width_pt * static_cast<double>(i % columns),
                              style.panel_height_pt * static_cast<double>(i / columns),
                              style.panel_width_pt, style.panel_height_pt};
            switch (kinds[i]) {
                case Kind::Density:
                    draw_density(canvas, bounds, sample, fits);
                    break;
                case Kind::Cdf:
                    draw_cdf(canvas, bounds, sample, fits, &notes);
                    break;
                case Kind::Qq:
                    draw_qq(canvas, bounds, sample, fits, &notes);
                    break;
                case Kind::Pp:
                    draw_pp(canvas, bounds, sample, fits, &notes);
                    break;
                case Kind::CullenFrey:
                    draw_cullen_frey(canvas, bounds, shape);
                    break;
            }
        }
        // A cairo context keeps its first error and ignores later drawing, so one test after all
        // the panels catches a failure in any of them.
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            return fail(error, std::string("cannot draw the figure: ") +
                                   cairo_status_to_string(cairo_status(cr)));
        }
        if (note != nullptr) {
            for (const std::string& n : notes) *note += (note->empty() ? "" : "; ") + n;
        }
    }
    if (format == Format::Png) {
        // Completes any pending drawing before the pixels are read.
        cairo_surface_flush(surface.get());
        const cairo_status_t written =
            cairo_surface_write_to_png_stream(surface.get(), append, &bytes);
        if (written != CAIRO_STATUS_SUCCESS) {
            return fail(error, std::string("cannot make the PNG image: ") +
                                   cairo_status_to_string(written));
        }
    }
    // The SVG and PDF writers emit the rest of their document only when the surface is finished,
    // so `bytes` is not complete, nor the final status known, before this.
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return fail(error, std::string("cannot make the figure: ") +
                               cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    std::string reason;
    if (!machine::write_file(path, bytes.data(), bytes.size(), &reason)) {
        return fail(error, "cannot write " + path + ": " + reason);
    }
    return true;
}

}  // namespace plots
