#include "host/fit/fit_session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/plot.h"
#include "app/program.h"
#include "core/state.h"
#include "data/columns.h"
#include "fitting/session.h"
#include "gfx/window.h"
#include "host/common/cli.h"
#include "host/fit/ml_report.h"
#include "host/fit/summary_session.h"
#include "machine/files.h"
#include "machine/host.h"
#include "machine/mouse.h"
#include "machine/output_file.h"
#include "picture/screen_png.h"
#include "stats/catalogue.h"

namespace vfit {

namespace {

// The headless machine under the session: nobody at it, and pauses cost no
// time.  Nothing the session runs waits for a key; the picture is drawn
// with the session's message table, which shows no box.
class FitHost final : public machine::Host {
  public:
    void input_query() override {}
    void idle() override {}
    void delay_unit() override {}
    uint64_t time_of_day_ms() override { return 36000000; }
    void bell() override {}
    void shutdown() override {}
};

void tell(const SessionHooks& hooks, const std::string& what) {
    if (hooks.progress != nullptr) hooks.progress(what);
}

// Where the messages of the data's read and plot go as they are given.
void (*g_forward)(const char*) = nullptr;

void forward(const char* message) {
    if (g_forward != nullptr) g_forward(message);
}

// The program said that memory ran out (a file too large for it, a plot or
// a fit that found none): the report ends there, as on every other way
// memory runs out in it.
void end_if_memory_ran_out(const fitting::Session& session) {
    if (session.memory_ran_out()) throw std::bad_alloc();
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

// The screen as the window shows it after the data are plotted and the
// best distribution fitted, drawn by the program's own plot and Fit
// command; the session's message table stays, so no box is drawn over it.
bool draw_picture(const FitOptions& options, const fitting::Session& session, int16_t best) {
    info_field(INFO_FILE_ROW, current_file);
    replot_data(options.discrete ? PLOT_DISCRETE : PLOT_CONTINUOUS);
    if (options.has_scale) {
        // Manual Scale takes the x range and keeps the y range of the
        // automatic plot before it (the menu's marks are not in the
        // picture).
        auto_scale = 0;
        set_field_text(scale_min_x, options.scale_min.c_str());
        set_field_text(scale_max_x, options.scale_max.c_str());
        replot_data(PLOT_SAME);
    }
    if (best != 0) fit_distribution(best);
    end_if_memory_ran_out(session);
    return write_picture(options.png);
}

[[noreturn]] void ended(int) {
    std::fputs("veldrix-fit: the program ended unexpectedly\n", stderr);
    std::_Exit(1);
}

}  // namespace

DistReport report_of(fitting::FitRecord&& fit) {
    DistReport r;
    r.type = fit.type;
    r.name = fit.name;
    r.fitted = fit.fitted;
    r.figures = fit.figures;
    if (fit.fitted) {
        for (int16_t i = 0; i + 1 < fit.line_count; ++i)
            r.values.push_back({fit.lines[i].letter, fit.lines[i].value, fit.lines[i].log_value});
        r.mag = fit.lines[fit.line_count - 1].value;
        r.mse = fit.mse;
        r.notes = std::move(fit.messages);
    } else {
        r.message = fit.messages.empty() ? "The fit could not be completed." : fit.messages.back();
        if (!fit.messages.empty()) fit.messages.pop_back();
        r.notes = std::move(fit.messages);
    }
    if (fit.weibull_cancelled) {
        r.notes.push_back("The Weibull iteration was cancelled: b had not settled after " +
                          std::to_string(fitting::WEIBULL_PASSES) + " passes.");
    }
    return r;
}

void install_fit_host() {
    // The host lives as long as the process: the machine may call it up to
    // its end.
    static FitHost host;
    machine::mouse_install(false);
    machine::install_host(&host);
}

int run_session(const FitOptions& options, const SessionHooks& hooks, Report* report,
                std::string* error) {
    machine::set_terminate_hook(ended);
    install_fit_host();
    report->method = options.method;
    report->fixed = options.fixed;
    report->bootstrap = options.bootstrap;
    report->level = options.level;
    report->parametric = options.parametric;
    report->seed = options.seed.empty() ? 0 : std::strtol(options.seed.c_str(), nullptr, 10);
    report->rank_by = options.rank;
    report->gof_bootstrap = options.gof_bootstrap;
    if (options.censored) return run_censored(options, hooks, report, error);
    if (options.stream || options.from_summaries) {
        return run_summary_session(options, hooks, report, error);
    }
    if (beyond_memory_budget(options)) {
        // The list would not fit: the fit comes from one pass instead.
        FitOptions streamed = options;
        streamed.stream = true;
        const int status = run_summary_session(streamed, hooks, report, error);
        report->summary_note =
            "streamed, the data being beyond the memory budget; " + report->summary_note;
        return status;
    }
    g_forward = hooks.data_message;
    fitting::Session session(forward);
    // The picture is the program's screen: it is laid out first, as the
    // program starts without a file, under the session's message table,
    // and drawn once the fits are made.
    if (!options.png.empty() && start_screen(nullptr) == 0) {
        *error = "the program could not start";
        return 1;
    }
    if (!options.column.empty()) {
        set_data_column(vhost::column_number(options.column), options.column.c_str(),
                        options.delimiter);
    }

    report->file = options.file == "-" ? "(standard input)" : options.file;
    report->discrete = options.discrete;
    tell(hooks, "reading " + report->file);
    const bool read = options.file == "-" ? session.read_standard_input(report->file)
                                          : session.read_file(options.file);
    end_if_memory_ran_out(session);
    if (!read && options.file == "-") {
        *error = "error reading the standard input";
        return 1;
    }
    if (!options.seed.empty()) {
        // As Analyze > Constants... takes a new seed.
        set_field_text(seed_text, options.seed.c_str());
        random_seed = seed_from_text();
        rand_seed(static_cast<uint16_t>(random_seed));
    }
    if (raw_list == nullptr) return 1;

    if (!options.summary_out.empty() &&
        !write_values_summary(session.values(), options.summary_out, error)) {
        return 1;
    }
    tell(hooks, "plotting");
    const bool plotted = session.plot(options.discrete, options.bins);
    end_if_memory_ran_out(session);
    if (!plotted) return 1;
    const fitting::DataSummary data = session.summary();
    report->bins = data.bins;
    report->observations = data.observations;
    report->xmin = data.xmin;
    report->xmax = data.xmax;
    report->mean = data.mean;
    report->variance = data.variance;
    report->log_variance = data.log_variance;
    g_forward = nullptr;

    std::vector<fitting::FitRecord> fits;
    const size_t count = options.types.size();
    for (size_t i = 0; i < count; ++i) {
        const auto t = static_cast<int16_t>(options.types[i]);
        tell(hooks, "fitting " + std::string(dist_row_of(t)->name) + " (" + std::to_string(i + 1) +
                        " of " + std::to_string(count) + ")");
        fitting::FitRecord fit = session.fit(t);
        end_if_memory_ran_out(session);
        if (options.method == Method::Mle) {
            // Started from the program's estimate, which the fit table
            // holds now; ranked by the mse of its own parameters.
            report->fits.push_back(ml_fit_report(t, options, session.values()));
            session.take_messages();
            fit.mse = report->fits.back().mse;
            fit.figures = report->fits.back().figures;
        } else {
            report->fits.push_back(report_of(fitting::FitRecord(fit)));
        }
        fits.push_back(std::move(fit));
    }
    // Compare's order, as the screen ranks the fits.
    const fitting::Ranking compare = fitting::Session::rank(fits);
    report->compare_order = compare.order;
    report->compare_best = compare.compare_best;
    for (size_t place = 0; place < compare.order.size(); ++place)
        report->fits[compare.order[place]].compare_rank = static_cast<int>(place + 1);
    if (options.bootstrap > 0) {
        tell(hooks, "bootstrap: " + std::to_string(options.bootstrap) + " resamples");
        add_bootstrap(options, session.values(), &session, &report->fits);
        end_if_memory_ran_out(session);
    }
    tell(hooks, "goodness of fit");
    add_goodness(options, &session, &report->fits);
    end_if_memory_ran_out(session);
    describe_sample(session.observations(), &report->shape);
    rank_report(report);
    if (!options.plot.empty()) {
        tell(hooks, "drawing " + options.plot_file);
        if (!draw_plots(options, session.values(), report, error)) return 1;
    }
    const int16_t best =
        report->best >= 0 ? static_cast<int16_t>(report->fits[report->best].type) : int16_t{0};

    if (!options.png.empty()) {
        tell(hooks, "drawing " + options.png);
        if (!draw_picture(options, session, best)) {
            *error = "cannot write the picture " + options.png;
            return 1;
        }
    }
    return report->best >= 0 ? 0 : 1;
}

}  // namespace vfit
