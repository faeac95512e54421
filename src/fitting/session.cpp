#include "fitting/session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"
#include "data/blocks.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "machine/console.h"
#include "machine/files.h"
#include "stats/catalogue.h"
#include "stats/fitstat.h"
#include "stats/weibull.h"

namespace fitting {

namespace {

// The Weibull iteration polls its watch at every 101st positive value of a
// pass.
constexpr long WEIBULL_POLL_SPACING = 101;

// The beginning of every message that says memory ran out.
constexpr char NO_MEMORY[] = "Not enough memory";

Session* g_session = nullptr;

// The session's message table: every message goes to the session, status
// boxes stand open unseen.
int16_t hear(const char* message) {
    if (g_session != nullptr) g_session->note(message);
    return 255;
}
window* unseen_box(const char*) {
    return unseen_status_box();
}
int16_t close_unseen(window** box) {
    *box = nullptr;
    return 255;
}
const box_services BOXES = {hear, unseen_box, close_unseen};

// The session's Weibull watch: no box to show, and a budget of polls after
// which the iteration is cancelled.
long g_polls_left = 0;
bool g_cancelled = false;

int16_t watch_open() {
    return 255;
}
void watch_show(double) {}
int16_t watch_go_on() {
    if (g_polls_left > 0 && --g_polls_left == 0) {
        g_cancelled = true;
        return 0;
    }
    return 255;
}
void watch_close() {}
const weib_watch WATCH = {watch_open, watch_show, watch_go_on, watch_close};

// A name as the program takes it from its command line: whole or not at
// all, since a name cut to what fits would open some other file.
bool take_name(const std::string& name) {
    if (name.size() > FILE_NAME_LEN) {
        error_boxf("File name is longer than %zu characters.", FILE_NAME_LEN);
        return false;
    }
    set_field_text(file_name, name.c_str());
    return true;
}

}  // namespace

Session::Session(void (*listener)(const char* message))
    : listener_(listener),
      boxes_before_(installed_box_services()),
      watch_before_(installed_weib_watch()) {
    g_session = this;
    install_box_services(&BOXES);
    install_weib_watch(&WATCH);
}

Session::~Session() {
    install_box_services(boxes_before_);
    install_weib_watch(watch_before_);
    g_session = nullptr;
}

void Session::note(const char* message) {
    messages_.emplace_back(message);
    if (std::strncmp(message, NO_MEMORY, sizeof NO_MEMORY - 1) == 0) ++shortages_;
    if (listener_ != nullptr) listener_(message);
}

std::vector<std::string> Session::take_messages() {
    std::vector<std::string> taken;
    taken.swap(messages_);
    return taken;
}

bool Session::read_file(const std::string& name) {
    values_kept_ = false;
    view_kept_ = false;
    if (!take_name(name)) return false;
    set_field_text(current_file, file_name);
    return read_data_file() != 0;
}

bool Session::read_standard_input(const std::string& shown) {
    values_kept_ = false;
    view_kept_ = false;
    if (!take_name(shown)) return false;
    machine::File* f = machine::file_open_standard_input();
    if (f == nullptr) {
        error_boxf("Can't open file %s.", file_name);
        return false;
    }
    const int16_t read = read_data_stream(f, file_name);
    machine::file_close(f);
    return read != 0;
}

bool Session::take_values(const double* values, size_t n) {
    values_kept_ = false;
    view_kept_ = false;
    std::vector<double> sorted(values, values + n);
    for (double v : sorted) {
        if (!std::isfinite(v)) return false;
    }
    std::sort(sorted.begin(), sorted.end());
    raw_node* fresh = nullptr;
    if (n > 0 && raw_list_build(sorted.data(), n, &fresh) == 0) {
        error_box("Not enough memory to take the values.");
        return false;
    }
    replace_data(fresh);
    return true;
}

bool Session::plot(bool discrete, const std::string& bins) {
    if (!bins.empty()) set_field_text(bins_text, bins.c_str());
    double min_x = 0.0;
    double max_x = 0.0;
    bool no_memory = false;
    const int16_t built = plot_histogram(discrete ? PLOT_DISCRETE : PLOT_CONTINUOUS, true, &min_x,
                                         &max_x, &no_memory);
    if (no_memory) error_box("Not enough memory to plot the data.");
    return built != 0 && freq_dist != nullptr;
}

DataSummary Session::summary() const {
    DataSummary s;
    if (freq_dist == nullptr) return s;
    s.discrete = freq_dist->kind != PLOT_CONTINUOUS;
    s.bins = static_cast<int>(text_to_long(bins_text));
    // Counted piece by piece on the workers, not by a walk of every link.
    size_t count = 0;
    raw_list_sum(
        raw_list,
        [](double, double* term) {
            *term = 0;
            return true;
        },
        &count);
    s.observations = static_cast<long>(count);
    s.xmin = freq_dist->xmin;
    s.xmax = freq_dist->xmax;
    s.mean = freq_dist->mean;
    s.variance = freq_dist->variance;
    s.log_variance = freq_dist->log_variance;
    return s;
}

const obs_view* Session::observations() {
    if (view_kept_ && view_head_ == raw_list && view_changes_ == raw_node_pool.changes) {
        return &view_;
    }
    values_kept_ = false;
    runs_.clear();
    size_t runs = obs_list_runs(raw_list, runs_.data(), 0);
    runs_.resize(runs);
    runs = obs_list_runs(raw_list, runs_.data(), runs_.size());
    view_.runs = runs_.data();
    view_.run_count = runs;
    view_.n = runs > 0 ? runs_[runs - 1].start + runs_[runs - 1].count : 0;
    positive_ = static_cast<long>(view_.n - obs_first_positive(&view_));
    view_head_ = raw_list;
    view_changes_ = raw_node_pool.changes;
    view_kept_ = true;
    return &view_;
}

const std::vector<double>& Session::values() {
    const obs_view* view = observations();
    if (values_kept_) return values_;
    values_.clear();
    values_.resize(view->n);
    double* to = values_.data();
    obs_each(view, 0, view->n, [to](size_t i, double x) { to[i] = x; });
    values_kept_ = true;
    return values_;
}

FitRecord Session::fit(int16_t type, bool figures) {
    FitRecord r;
    const dist_row* row = dist_row_of(type);
    if (row == nullptr) return r;
    const obs_view* observed = observations();
    r.type = type;
    r.name = row->name;
    messages_.clear();
    const long per_pass = positive_ / WEIBULL_POLL_SPACING;
    g_polls_left = type == DT_WEIBULL ? weibull_passes_ * (per_pass > 0 ? per_pass : 1) : 0;
    g_cancelled = false;
    // The estimators ring the bell when memory runs out, and only then.
    const uint64_t bells = machine::console_bell_count();
    r.fitted = fit_estimate(type, freq_dist, &fit_table) != 0;
    r.weibull_cancelled = g_cancelled;
    g_polls_left = 0;
    g_cancelled = false;
    if (r.fitted) {
        uint16_t mse_row = 0;
        r.line_count = fit_panel(type, &fit_table, r.lines, &mse_row);
        fit_table.mse[type] = mse(freq_dist->bins, type, &fit_table);
        r.mse = fit_table.mse[type];
        const dist_params p = dist_params_of(type, &fit_table);
        if (figures) {
            compute_figures(type, &p, observed, &r.figures);
        } else {
            clear_figures(type, &r.figures);
        }
    } else {
        if (machine::console_bell_count() != bells) {
            char what[96];
            std::snprintf(what, sizeof what, "Not enough memory to fit the %s distribution.",
                          row->name);
            error_box(what);
        }
        clear_figures(type, &r.figures);
    }
    r.messages = take_messages();
    return r;
}

Ranking Session::rank(const std::vector<FitRecord>& fits) {
    Ranking ranking;
    // Compare's order: the smallest mse first, of equal ones the earliest
    // in the Fit menu, which is the order the list is fitted in.
    for (size_t i = 0; i < fits.size(); ++i) {
        if (fits[i].mse != NO_MSE) ranking.order.push_back(static_cast<int>(i));
    }
    std::stable_sort(ranking.order.begin(), ranking.order.end(),
                     [&](int a, int b) { return fits[a].mse < fits[b].mse; });
    // Compare's choice, as compare_choice takes it from the fit table.
    for (size_t i = 0; i < fits.size(); ++i) {
        const double m = fits[i].mse;
        if (m == NO_MSE) continue;
        if (ranking.compare_best < 0 || m < fits[ranking.compare_best].mse)
            ranking.compare_best = static_cast<int>(i);
    }
    // A fit that leaves observations out (a Lognormal of the positive part
    // of data with negative values) is no best while one covers them all.
    ranking.best = ranking.compare_best;
    if (ranking.best >= 0 && fits[ranking.best].figures.uncovered > 0) {
        for (int i : ranking.order) {
            if (fits[i].figures.uncovered == 0) {
                ranking.best = i;
                break;
            }
        }
    }
    return ranking;
}

}  // namespace fitting
