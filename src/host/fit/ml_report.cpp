#include "host/fit/ml_report.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "data/freq.h"
#include "likelihood/censored_input.h"
#include "likelihood/likelihood.h"
#include "machine/files.h"
#include "plots/plots.h"
#include "stats/catalogue.h"
#include "stats/figures.h"
#include "stats/fitstat.h"
#include "stats/gof.h"
#include "stats/observations.h"

namespace vfit {

namespace {

lik::Fixed fixed_of(const HeldParameters& held) {
    lik::Fixed f;
    for (int i = 0; i < 3; ++i) {
        f.held[i] = held.held[i];
        f.value[i] = held.value[i];
    }
    return f;
}

// The report's lines of a type's parameters, as the panel writes them,
// from a table that holds them (and the magnitude).
void panel_values(int16_t type, const fit_table_rec& table, DistReport* r) {
    panel_item lines[MAX_PANEL_LINES];
    uint16_t mse_row = 0;
    const int16_t count = fit_panel(type, &table, lines, &mse_row);
    r->values.clear();
    for (int16_t i = 0; i + 1 < count; ++i)
        r->values.push_back({lines[i].letter, lines[i].value, lines[i].log_value});
    r->mag = count > 0 ? lines[count - 1].value : std::nan("");
}

// The source (p1..p3 index, or -1 for q = 1 - p) of each value of a row.
std::vector<int> value_sources(int16_t type) {
    std::vector<int> sources;
    for (const dist_parameter& line : dist_row_of(type)->parameters) {
        if (line.letter == nullptr) continue;
        sources.push_back(line.source == SRC_ONE_MINUS_P1 ? -1 : line.source - SRC_P1);
    }
    return sources;
}

// AIC and BIC with the parameters the fit estimated.
void count_estimated(int free, size_t n, fit_figures* f) {
    f->parameters = static_cast<int16_t>(free);
    if (!f->has_log_likelihood) return;
    f->aic = 2.0 * free - 2.0 * f->log_likelihood;
    f->bic = free * std::log(static_cast<double>(n)) - 2.0 * f->log_likelihood;
}

void add_errors(int16_t type, const lik::Errors& e, const HeldParameters& held, DistReport* r) {
    const std::vector<int> sources = value_sources(type);
    for (size_t i = 0; i < r->values.size() && i < sources.size(); ++i) {
        const int s = sources[i] < 0 ? 0 : sources[i];
        r->values[i].held = held.held[s];
        if (e.available && !held.held[s]) r->values[i].se = e.se[static_cast<size_t>(s)];
    }
    if (!e.available) {
        r->se_message = e.message;
        return;
    }
    // A parameter whose maximum lies where the likelihood is not smooth (the
    // Pareto's b at the smallest value, say) has no error; the note says why.
    if (!e.message.empty()) r->notes.push_back("no standard error of " + e.message);
    std::vector<size_t> with_error;
    for (size_t i = 0; i < sources.size() && i < r->values.size(); ++i) {
        if (sources[i] >= 0 && !std::isnan(r->values[i].se)) with_error.push_back(i);
    }
    for (size_t i : with_error) r->correlation_letters.push_back(r->values[i].letter);
    for (size_t i : with_error) {
        std::vector<double> row;
        for (size_t j : with_error) {
            row.push_back(
                e.correlation[static_cast<size_t>(sources[i])][static_cast<size_t>(sources[j])]);
        }
        r->correlation.push_back(row);
    }
}

DistReport not_fitted(int16_t type, const std::string& message) {
    DistReport r;
    r.type = type;
    r.name = dist_row_of(type)->name;
    r.fitted = false;
    r.message = message;
    clear_figures(type, &r.figures);
    return r;
}

}  // namespace

HeldParameters held_for(int type, const FitOptions& options) {
    HeldParameters held;
    for (const FixedParameter& f : options.fixed) {
        if (f.type != 0 && f.type != type) continue;
        const int i = parameter_index(type, f.letter);
        if (i < 0) continue;
        held.held[i] = true;
        held.value[i] = f.value;
    }
    return held;
}

DistReport ml_fit_report(int16_t type, const FitOptions& options,
                         const std::vector<double>& values) {
    const HeldParameters held = held_for(type, options);
    const lik::Sample sample{values.data(), values.size()};
    const dist_params start = dist_params_of(type, &fit_table);
    const lik::MlFit ml = lik::fit_ml(type, sample, fixed_of(held), start);
    if (ml.status != lik::Status::Done) return not_fitted(type, ml.message);

    DistReport r;
    r.type = type;
    r.name = dist_row_of(type)->name;
    r.fitted = true;
    r.free_parameters = ml.free_parameters;
    fit_table_rec table = {};
    table.p1[type] = ml.params.p1;
    table.p2[type] = ml.params.p2;
    table.p3[type] = ml.params.p3;
    // The magnitude and the mse against the histogram, as the program takes
    // them for its own fits (their messages, such as a magnitude that has no
    // denominator, leave them out).
    double mag = std::nan("");
    if (freq_dist != nullptr && magcalc(freq_dist->bins, type, &table, &mag) != 0) {
        table.mag[type] = mag;
        r.mse = mse(freq_dist->bins, type, &table);
    } else {
        table.mag[type] = std::nan("");
        r.mse = NO_MSE;
    }
    panel_values(type, table, &r);
    compute_figures(type, &ml.params, values.data(), values.size(), &r.figures);
    count_estimated(ml.free_parameters, values.size(), &r.figures);
    add_errors(type, lik::standard_errors(type, ml, sample, fixed_of(held)), held, &r);
    return r;
}

// The fitted parameters of a report entry, back from its lines.
dist_params fitted_params(const DistReport& r) {
    const auto type = static_cast<int16_t>(r.type);
    dist_params fitted{};
    const std::vector<int> sources = value_sources(type);
    for (size_t i = 0; i < sources.size() && i < r.values.size(); ++i) {
        if (sources[i] == 0) fitted.p1 = r.values[i].value;
        if (sources[i] == 1) fitted.p2 = r.values[i].value;
        if (sources[i] == 2) fitted.p3 = r.values[i].value;
    }
    if (type == DT_WEIBULL) fitted.p3 = std::pow(fitted.p1, -1.0 / fitted.p2);
    return fitted;
}

namespace {

// How a resample is fitted as the data were: by maximum likelihood with the
// same held parameters, on all cores, or by the program's estimators
// through the session (which take its data: one resample after the other).
lik::Refit refit_for(int16_t type, const FitOptions& options, fitting::Session* session,
                     const lik::Fixed& fixed, const dist_params& fitted, bool* parallel) {
    if (options.method == Method::Mle) {
        *parallel = true;
        return [type, fixed, fitted](const lik::Sample& s, dist_params* out) {
            const lik::MlFit f = lik::fit_ml(type, s, fixed, fitted);
            if (f.status != lik::Status::Done) return false;
            *out = f.params;
            return true;
        };
    }
    *parallel = false;
    return [type, session, &options](const lik::Sample& s, dist_params* out) {
        if (!session->take_values(s.values, s.n) ||
            !session->plot(options.discrete, options.bins)) {
            session->take_messages();
            return false;
        }
        const fitting::FitRecord f = session->fit(type, false);
        session->take_messages();
        if (!f.fitted) return false;
        *out = dist_params_of(type, &fit_table);
        return true;
    };
}

uint64_t seed_of(const FitOptions& options) {
    return options.seed.empty()
               ? 0
               : static_cast<uint64_t>(std::strtoll(options.seed.c_str(), nullptr, 10));
}

// The session's data back as they were after the refits of resamples.
void restore(const std::vector<double>& values, const FitOptions& options,
             fitting::Session* session) {
    session->take_values(values.data(), values.size());
    session->plot(options.discrete, options.bins);
    session->take_messages();
}

}  // namespace

void add_bootstrap(const FitOptions& options, const std::vector<double>& data,
                   fitting::Session* session, std::vector<DistReport>* fits) {
    if (options.bootstrap <= 0) return;
    // The session's refits replace its data (and the copy it hands out) with
    // each resample: the resamples are drawn from a copy of the data's own.
    const std::vector<double> values = data;
    lik::BootstrapOptions b;
    b.resamples = options.bootstrap;
    b.level = options.level;
    b.parametric = options.parametric;
    b.seed = seed_of(options);
    const lik::Sample sample{values.data(), values.size()};
    for (DistReport& r : *fits) {
        if (!r.fitted) continue;
        const auto type = static_cast<int16_t>(r.type);
        const lik::Fixed fixed = fixed_of(held_for(type, options));
        const dist_params fitted = fitted_params(r);
        bool parallel = false;
        const lik::Refit refit = refit_for(type, options, session, fixed, fitted, &parallel);
        const lik::BootstrapResult result =
            lik::bootstrap(type, sample, fitted, fixed, b, refit, parallel);
        r.bootstrap_failed = result.failed;
        const std::vector<int> sources = value_sources(type);
        for (size_t i = 0; i < sources.size() && i < r.values.size(); ++i) {
            const int s = sources[i] < 0 ? 0 : sources[i];
            if (!result.has[static_cast<size_t>(s)]) continue;
            const lik::Interval& in = result.interval[static_cast<size_t>(s)];
            if (sources[i] < 0) {
                r.values[i].lower = 1.0 - in.upper;
                r.values[i].upper = 1.0 - in.lower;
            } else {
                r.values[i].lower = in.lower;
                r.values[i].upper = in.upper;
            }
        }
    }
    if (options.method == Method::Moments) restore(values, options, session);
}

void add_goodness(const FitOptions& options, fitting::Session* session,
                  std::vector<DistReport>* fits) {
    // The session's own observations, until refits are about to replace
    // them: they are copied then, and read from the copy after.
    obs_view copied_view{};
    obs_run copied_run{};
    std::vector<double> values;
    const obs_view* observed = session->observations();
    bool data_replaced = false;
    for (DistReport& r : *fits) {
        if (!r.fitted) continue;
        const auto type = static_cast<int16_t>(r.type);
        if (dist_row_of(type)->discrete) {
            if (r.figures.has_chi_square)
                r.chi_square_p = chi_square_p_value(r.figures.chi_square, r.figures.chi_square_df);
            continue;
        }
        const dist_params fitted = fitted_params(r);
        compute_gof(type, &fitted, observed, &r.gof);
        const int free =
            options.method == Method::Mle ? r.free_parameters : dist_row_of(type)->parameter_count;
        if (options.chi_square) {
            fit_figures& f = r.figures;
            f.has_chi_square = continuous_chi_square(type, &fitted, observed, free, &f.chi_square,
                                                     &f.chi_square_df, &f.chi_square_cells,
                                                     &r.chi_square_p) != 0 &&
                               f.chi_square_df >= 1;
            if (!f.has_chi_square) r.chi_square_p = std::nan("");
        }
        if (free == 0 && r.gof.has_p_values) {
            // Every parameter held: the distribution was fixed in advance.
            r.p_values = "classical";
            r.ks_p = r.gof.ks_p;
            r.cvm_p = r.gof.cvm_p;
            r.ad_p = r.gof.ad_p;
            continue;
        }
        if (options.gof_bootstrap <= 0 || !(r.gof.has_ks && r.gof.has_cvm && r.gof.has_ad))
            continue;
        const lik::Fixed fixed = fixed_of(held_for(type, options));
        bool parallel = false;
        const lik::Refit refit = refit_for(type, options, session, fixed, fitted, &parallel);
        if (!parallel && !data_replaced) {
            values.assign(observed->n, 0.0);
            double* to = values.data();
            obs_each(observed, 0, observed->n, [to](size_t i, double x) { to[i] = x; });
            obs_of_array(values.data(), values.size(), &copied_run, &copied_view);
            observed = &copied_view;
            data_replaced = true;
        }
        const lik::GofBootstrap g =
            lik::gof_bootstrap(type, observed->n, fitted, {r.gof.ks, r.gof.cvm, r.gof.ad},
                               options.gof_bootstrap, seed_of(options), refit, parallel);
        r.gof_failed = g.failed;
        if (!g.has[0]) continue;
        r.p_values = "bootstrap";
        r.ks_p = g.p[0];
        r.cvm_p = g.p[1];
        r.ad_p = g.p[2];
    }
    if (data_replaced) restore(values, options, session);
}

namespace {

// The figure a criterion ranks by; NaN where the fit has none.
double criterion(const DistReport& d, const std::string& by) {
    const fit_figures& f = d.figures;
    if (by == "aic") return f.has_log_likelihood ? f.aic : std::nan("");
    if (by == "bic") return f.has_log_likelihood ? f.bic : std::nan("");
    if (by == "ks") return d.gof.has_ks ? d.gof.ks : std::nan("");
    if (by == "cvm") return d.gof.has_cvm ? d.gof.cvm : std::nan("");
    if (by == "ad") return d.gof.has_ad ? d.gof.ad : std::nan("");
    return d.mse != NO_MSE ? d.mse : std::nan("");
}

}  // namespace

bool draw_plots(const FitOptions& options, const std::vector<double>& values, Report* report,
                std::string* error) {
    if (options.plot.empty()) return true;
    std::vector<plots::Kind> kinds;
    if (!plots::parse_kinds(options.plot, &kinds, error)) return false;
    std::vector<plots::PlotFit> fits;
    const size_t most = options.dist_given ? report->fits.size() : 3;
    for (int i : report->ranking) {
        const DistReport& d = report->fits[static_cast<size_t>(i)];
        if (fits.size() >= most) break;
        if (!d.fitted || d.figures.uncovered > 0) continue;
        fits.push_back({static_cast<int16_t>(d.type), fitted_params(d), d.name});
    }
    plots::PlotData data;
    data.values = values.data();
    data.n = values.size();
    data.discrete = report->discrete;
    std::string note;
    if (!plots::draw(kinds, data, fits, options.plot_file, error, &note)) return false;
    report->plot_file = options.plot_file;
    report->plot_note = note;
    return true;
}

void rank_report(Report* report) {
    std::vector<DistReport>& fits = report->fits;
    report->ranking.clear();
    for (size_t i = 0; i < fits.size(); ++i) {
        fits[i].rank = 0;
        if (fits[i].fitted) report->ranking.push_back(static_cast<int>(i));
    }
    // Those that cover every observation with a finite log-likelihood
    // first; then those with the criterion's figure; then by the figure,
    // smallest first; of equal ones the earlier in the Fit menu.
    auto covers = [&](int i) {
        return fits[i].figures.uncovered == 0 && fits[i].figures.has_log_likelihood;
    };
    std::stable_sort(report->ranking.begin(), report->ranking.end(), [&](int a, int b) {
        if (covers(a) != covers(b)) return covers(a);
        const double ca = criterion(fits[a], report->rank_by);
        const double cb = criterion(fits[b], report->rank_by);
        if (std::isnan(ca) != std::isnan(cb)) return !std::isnan(ca);
        return ca < cb;
    });
    for (size_t place = 0; place < report->ranking.size(); ++place)
        fits[report->ranking[place]].rank = static_cast<int>(place + 1);
    report->best = report->ranking.empty() ? -1 : report->ranking.front();
}

namespace {

// The whole text of a file (or standard input, "-") through the machine's
// files, as the data reader reads them: a failed read is an error with the
// system's reason, a pipe that waits is waited on, and a text beyond the
// memory budget of the data (VELDRIX_MEMORY) is refused rather than read
// for ever.
bool read_text(const std::string& file, std::string* text, std::string* error) {
    const std::string shown = file == "-" ? "the standard input" : file;
    machine::File* f =
        file == "-" ? machine::file_open_standard_input() : machine::file_open_read(file.c_str());
    if (f == nullptr) {
        *error = "cannot open " + shown + ": " + std::strerror(errno);
        return false;
    }
    const uint64_t budget = machine::data_memory_budget();
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const size_t got = machine::file_read(f, buffer, sizeof buffer);
        if (got == 0) break;
        if (text->size() + got > budget) {
            *error = shown + " is larger than the memory the data may take (VELDRIX_MEMORY)";
            ok = false;
            break;
        }
        text->append(buffer, got);
    }
    if (ok && machine::file_interrupted(f)) {
        *error = "reading " + shown + " was interrupted";
        ok = false;
    } else if (ok && machine::file_error(f)) {
        *error = "error reading " + shown + ": " + std::strerror(machine::file_error_code(f));
        ok = false;
    }
    machine::file_close(f);
    return ok;
}

// A start for a censored fit: the program's own estimate is not there
// (it needs exact data), so the search starts where it finds best.
dist_params no_start() {
    const double nan = std::nan("");
    return {nan, nan, nan};
}

}  // namespace

int run_censored(const FitOptions& options, const SessionHooks& hooks, Report* report,
                 std::string* error) {
    report->file = options.file == "-" ? "(standard input)" : options.file;
    report->method = Method::Mle;
    report->fixed = options.fixed;
    report->censored = true;
    std::string text;
    if (!read_text(options.file, &text, error)) return 1;
    lik::CensoredSample sample;
    if (!lik::parse_censored(text, &sample, error)) return 1;
    report->observations = static_cast<long>(sample.data.size());
    report->exact = static_cast<long>(sample.exact);
    report->left_censored = static_cast<long>(sample.left);
    report->right_censored = static_cast<long>(sample.right);
    report->interval_censored = static_cast<long>(sample.interval);
    const size_t count = options.types.size();
    for (size_t i = 0; i < count; ++i) {
        const auto type = static_cast<int16_t>(options.types[i]);
        if (hooks.progress != nullptr) {
            hooks.progress("fitting " + std::string(dist_row_of(type)->name) + " (" +
                           std::to_string(i + 1) + " of " + std::to_string(count) + ")");
        }
        if (!lik::censoring_supported(type)) {
            report->fits.push_back(
                not_fitted(type, "censored data are not fitted by this distribution"));
            continue;
        }
        const HeldParameters held = held_for(type, options);
        const lik::MlFit ml = lik::fit_ml_censored(type, sample, fixed_of(held), no_start());
        if (ml.status != lik::Status::Done) {
            report->fits.push_back(not_fitted(type, ml.message));
            continue;
        }
        DistReport r;
        r.type = type;
        r.name = dist_row_of(type)->name;
        r.fitted = true;
        r.free_parameters = ml.free_parameters;
        fit_table_rec table = {};
        table.p1[type] = ml.params.p1;
        table.p2[type] = ml.params.p2;
        table.p3[type] = ml.params.p3;
        table.mag[type] = std::nan("");
        panel_values(type, table, &r);
        clear_figures(type, &r.figures);
        r.figures.has_log_likelihood = std::isfinite(ml.log_likelihood);
        r.figures.log_likelihood = ml.log_likelihood;
        count_estimated(ml.free_parameters, sample.data.size(), &r.figures);
        add_errors(type, lik::standard_errors_censored(type, ml, sample, fixed_of(held)), held, &r);
        report->fits.push_back(r);
    }
    // Ranked by AIC or BIC: there is no histogram for an mse.
    report->rank_by = options.rank;
    rank_report(report);
    return report->best >= 0 ? 0 : 1;
}

}  // namespace vfit
