#include "host/fit/fit_session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include "app/plot.h"
#include "app/program.h"
#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"
#include "data/columns.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "gfx/window.h"
#include "host/common/cli.h"
#include "machine/console.h"
#include "machine/files.h"
#include "machine/host.h"
#include "machine/mouse.h"
#include "machine/output_file.h"
#include "picture/screen_png.h"
#include "stats/estimate.h"
#include "stats/fval.h"
#include "ui/menu.h"

namespace vfit {

namespace {

constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEscape = 27;
// The Analyze menu's two scale items, whose marks Manual Scale swaps.
constexpr int16_t kItemAutoScale = 3;
constexpr int16_t kItemManualScale = 4;
// Passes of the Weibull iteration after which the report's user presses
// Cancel: a b that has not settled by then never will (in the window the
// user would have pressed it long before).
constexpr long kWeibullPasses = 1000;
// The Weibull iteration polls for Cancel at every 101st positive value.
constexpr long kWeibullPollSpacing = 101;

// The user at the headless machine: every message box is acknowledged the
// moment it waits, and a Weibull iteration that does not settle is
// cancelled.  Pauses cost no time.
class FitHost final : public machine::Host {
  public:
    void input_query() override {
        if (queries_left_ <= 0) return;
        if (--queries_left_ == 0) {
            machine::console_push_key(kKeyEscape);
            cancelled_ = true;
        }
    }
    void idle() override {
        if (machine::console_buffered() == 0) machine::console_push_key(kKeyEnter);
    }
    void delay_unit() override {}
    uint64_t time_of_day_ms() override { return 36000000; }
    void bell() override {}
    void shutdown() override {}

    // Watches the input queries of a Weibull fit over `positive` values.
    void watch_weibull(long positive) {
        const long per_pass = positive / kWeibullPollSpacing;
        queries_left_ = kWeibullPasses * (per_pass > 0 ? per_pass : 1);
        cancelled_ = false;
    }
    // True when the watched fit had to be cancelled.
    bool end_watch() {
        queries_left_ = 0;
        const bool was = cancelled_;
        cancelled_ = false;
        return was;
    }

  private:
    long queries_left_ = 0;
    bool cancelled_ = false;
};

// Where the messages of the boxes go: into the list of the fit being run,
// and on to the hook while the data are read and plotted.
std::vector<std::string>* g_messages = nullptr;
void (*g_forward)(const char*) = nullptr;

void hear(const char* message) {
    if (g_messages != nullptr) g_messages->push_back(message);
    if (g_forward != nullptr) g_forward(message);
}

void tell(const SessionHooks& hooks, const std::string& what) {
    if (hooks.progress != nullptr) hooks.progress(what);
}

// Standard input read as the File Name command reads a file; false (after
// the program's message) when it cannot be had, as a device is refused by
// name, or could not be read whole.
bool read_standard_input() {
    machine::File* f = machine::file_open_standard_input();
    if (f == nullptr) {
        error_boxf("Can't open file %s.", file_name);
        return false;
    }
    const int16_t read = read_data_stream(f, file_name);
    machine::file_close(f);
    return read != 0;
}

void set_scale(const FitOptions& options) {
    if (auto_scale == 255) {
        auto_scale = 0;
        check_item(main_menubar, MENU_ANALYZE, kItemAutoScale);
        check_item(main_menubar, MENU_ANALYZE, kItemManualScale);
    }
    set_field_text(scale_min_x, options.scale_min.c_str());
    set_field_text(scale_max_x, options.scale_max.c_str());
}

// The program said that memory ran out (a file too large for it, a plot or
// a fit that found none): the report ends there, as on every other way
// memory runs out in it.
void end_if_memory_ran_out() {
    if (memory_shortages() != 0) throw std::bad_alloc();
}

bool plot(int16_t mode) {
    const bool plotted = replot_data(mode) != 0 && freq_dist != nullptr;
    end_if_memory_ran_out();
    return plotted;
}

// Writes the screen as a PNG in the palette of the hosts, through an output
// file (what stood at the path stays when the picture cannot be written);
// false when it cannot be written.  Memory that runs out for the picture
// ends the report (std::bad_alloc) as it does everywhere else.
bool write_picture(const std::string& path) {
    std::vector<uint8_t> indices(static_cast<size_t>(machine::kScreenWidth) *
                                 machine::kScreenHeight);
    machine::snapshot(indices.data());
    std::vector<uint8_t> rgb(indices.size() * 3);
    for (size_t i = 0; i < indices.size(); ++i) {
        const vhost::Rgb& c = vhost::kEgaPalette[indices[i] & 0x0F];
        rgb[i * 3] = c.r;
        rgb[i * 3 + 1] = c.g;
        rgb[i * 3 + 2] = c.b;
    }
    std::vector<uint8_t> png;
    if (!vhost::encode_png(rgb.data(), machine::kScreenWidth, machine::kScreenHeight, 3, &png)) {
        throw std::bad_alloc();
    }
    machine::OutputFile file;
    if (file.open(path) && file.write(png.data(), png.size()) && file.commit()) return true;
    if (file.error() == ENOMEM) throw std::bad_alloc();
    return false;
}

DistReport fit_one(int16_t t, FitHost* host, long positive, const std::vector<double>& values) {
    DistReport r;
    r.type = t;
    r.name = dist_names[t - 1];
    std::vector<std::string> messages;
    g_messages = &messages;
    if (t == DT_WEIBULL) host->watch_weibull(positive);
    r.fitted = fit_distribution(t) != 0;
    const bool cancelled = host->end_watch();
    g_messages = nullptr;
    if (r.fitted) {
        panel_item lines[MAX_PANEL_LINES];
        uint16_t mse_row = 0;
        const int16_t count = fit_panel(t, &fit_table, lines, &mse_row);
        for (int16_t i = 0; i + 1 < count; ++i)
            r.values.push_back({lines[i].letter, lines[i].value, lines[i].log_value});
        r.mag = lines[count - 1].value;
        r.mse = fit_table.mse[t];
        r.notes = messages;
        const FitParameters d{t, fit_table.p1[t], fit_table.p2[t], fit_table.p3[t]};
        r.figures = compute_figures(d, values.data(), values.size());
    } else {
        r.message = messages.empty() ? "The fit could not be completed." : messages.back();
        if (!messages.empty()) messages.pop_back();
        r.notes = messages;
        r.figures.parameters = parameter_count(t);
    }
    if (cancelled) {
        r.notes.push_back("The Weibull iteration was cancelled: b had not settled after " +
                          std::to_string(kWeibullPasses) + " passes.");
    }
    return r;
}

[[noreturn]] void ended(int) {
    std::fputs("veldrix-fit: the program ended unexpectedly\n", stderr);
    std::_Exit(1);
}

}  // namespace

int run_session(const FitOptions& options, const SessionHooks& hooks, Report* report,
                std::string* error) {
    // The host lives as long as the process: the machine may call it up to
    // its end.
    static FitHost host;
    machine::set_terminate_hook(ended);
    machine::mouse_install(false);
    machine::install_host(&host);
    set_box_listener(hear);
    g_forward = hooks.data_message;
    if (!options.column.empty()) {
        set_data_column(vhost::column_number(options.column), options.column.c_str(),
                        options.delimiter);
    }

    // The program starts as `veldrix FILE` does and reads the file named on
    // its command line; standard input is read as a file of that name.
    report->file = options.file == "-" ? "(standard input)" : options.file;
    report->discrete = options.discrete;
    tell(hooks, "reading " + report->file);
    static char program[] = "veldrix-fit";
    std::string named = options.file;
    char* argv[] = {program, named.data(), nullptr};
    if (start_up(options.file == "-" ? 1 : 2, argv) == 0) {
        *error = "the program could not start";
        return 1;
    }
    if (options.file == "-") {
        set_field_text(file_name, report->file.c_str());
        info_field(INFO_FILE_ROW, file_name);
        const bool read = read_standard_input();
        end_if_memory_ran_out();
        if (!read) {
            *error = "error reading the standard input";
            return 1;
        }
        info_field(INFO_FILE_ROW, current_file);
    }
    if (!options.bins.empty()) set_field_text(bins_text, options.bins.c_str());
    if (!options.seed.empty()) {
        // As Analyze > Constants... takes a new seed.
        set_field_text(seed_text, options.seed.c_str());
        random_seed = seed_from_text();
        rand_seed(static_cast<uint16_t>(random_seed));
    }
    end_if_memory_ran_out();
    if (raw_list == nullptr) return 1;

    tell(hooks, "plotting");
    bool plotted = plot(options.discrete ? PLOT_DISCRETE : PLOT_CONTINUOUS);
    if (plotted && options.has_scale) {
        set_scale(options);
        plotted = plot(PLOT_SAME);
    }
    if (!plotted) return 1;
    report->bins = static_cast<int>(text_to_long(bins_text));
    report->observations = raw_count(raw_list);
    report->xmin = freq_dist->xmin;
    report->xmax = freq_dist->xmax;
    report->mean = freq_dist->mean;
    report->variance = freq_dist->variance;
    report->log_variance = freq_dist->log_variance;
    g_forward = nullptr;

    std::vector<double> values;
    values.reserve(static_cast<size_t>(report->observations));
    long positive = 0;
    for (const raw_node* node = raw_list; node != nullptr; node = node->next) {
        values.push_back(node->value);
        if (node->value > 0) ++positive;
    }

    const size_t count = options.types.size();
    for (size_t i = 0; i < count; ++i) {
        const auto t = static_cast<int16_t>(options.types[i]);
        tell(hooks, "fitting " + std::string(dist_names[t - 1]) + " (" + std::to_string(i + 1) +
                        " of " + std::to_string(count) + ")");
        report->fits.push_back(fit_one(t, &host, positive, values));
        end_if_memory_ran_out();
    }

    // Compare's order: the smallest mse first, of equal ones the earliest
    // in the Fit menu; its best is the first.
    for (size_t i = 0; i < report->fits.size(); ++i) {
        if (fit_table.mse[report->fits[i].type] != -1.0)
            report->ranking.push_back(static_cast<int>(i));
    }
    std::stable_sort(report->ranking.begin(), report->ranking.end(), [&](int a, int b) {
        return fit_table.mse[report->fits[a].type] < fit_table.mse[report->fits[b].type];
    });
    for (size_t place = 0; place < report->ranking.size(); ++place)
        report->fits[report->ranking[place]].rank = static_cast<int>(place + 1);
    const int16_t compare_choice = compare_best();
    for (size_t i = 0; i < report->fits.size(); ++i) {
        if (report->fits[i].type == compare_choice) report->compare_best = static_cast<int>(i);
    }
    // A fit that leaves observations out (a Lognormal of the positive part
    // of data with negative values) is no best while one covers them all.
    report->best = report->compare_best;
    if (report->best >= 0 && report->fits[report->best].figures.uncovered > 0) {
        for (int i : report->ranking) {
            if (report->fits[i].figures.uncovered == 0) {
                report->best = i;
                break;
            }
        }
    }
    const int16_t best = report->best >= 0 ? report->fits[report->best].type : 0;

    if (!options.png.empty()) {
        // The screen as the window shows it after the data are plotted
        // again and the best distribution fitted.
        tell(hooks, "drawing " + options.png);
        std::vector<std::string> ignored;
        g_messages = &ignored;
        plot(PLOT_SAME);
        if (best != 0) fit_distribution(best);
        g_messages = nullptr;
        end_if_memory_ran_out();
        if (!write_picture(options.png)) {
            *error = "cannot write the picture " + options.png;
            return 1;
        }
    }
    return report->best >= 0 ? 0 : 1;
}

}  // namespace vfit
