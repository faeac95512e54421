/*
 * Fits distributions from a compact summary of the data instead of a list of its values.
 * run_summary_session fills the summary from one streamed pass or by merging summary files, may
 * write it out, and hands it to fit_from_summary, which builds the histogram, fits each requested
 * type and ranks the results. Where the fine bins are not enough, for uncertain histogram bins or
 * the Weibull iteration, a SummarySource goes back to the observations; FileSource does so by
 * reopening the data file. The fits work through the program's shared state (freq_dist, fit_table,
 * bins_text), so the histogram and any estimate found here have to be in place before session.fit
 * runs.
 */
#include "host/fit/summary_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/numconv.h"
#include "core/report.h"
#include "core/state.h"
#include "data/columns.h"
#include "data/freq.h"
#include "fitting/fit_steps.h"
#include "fitting/session.h"
#include "host/common/cli.h"
#include "host/fit/ml_report.h"
#include "host/fit/report_format.h"
#include "machine/files.h"
#include "stats/catalogue.h"
#include "stats/estimate_frame.h"
#include "stats/fval.h"
#include "stats/gof.h"
#include "summary/file_pieces.h"
#include "summary/stream.h"
#include "summary/summary.h"
#include "summary/summary_fit.h"

namespace vfit {

namespace {

// The hook behind forward, kept at file scope because the session is given a plain function with
// no context. run_summary_session sets it before reading starts, and fit_from_summary sets it back
// to null before the first fit, from where forward drops what it is given.
void (*g_forward)(const char*) = nullptr;

void forward(const char* message) {
    if (g_forward != nullptr) g_forward(message);
}

// summary_free wants the address of a pointer, so the deleter passes that of its own parameter.
struct SummaryFree {
    void operator()(data_summary* s) const { summary_free(&s); }
};
using SummaryPtr = std::unique_ptr<data_summary, SummaryFree>;

// A null from summary_new becomes bad_alloc here, so callers can use the result unchecked.
SummaryPtr new_summary() {
    SummaryPtr s(summary_new());
    if (s == nullptr) throw std::bad_alloc();
    return s;
}

// The program's words for a stream that could not be read whole.
std::string stream_failure(stream_outcome outcome, const std::string& name, machine::File* f) {
    // Running out of memory leaves by exception, while the other outcomes come back as text. An
    // interrupted read gives an empty text, which callers take as a reason to end without a
    // message.
    switch (outcome) {
        case STREAM_NO_MEMORY:
            throw std::bad_alloc();
        case STREAM_READ_ERROR:
            return "Error reading file " + name + ": " + std::strerror(machine::file_error_code(f));
        case STREAM_CHANGED:
            return "Error reading file " + name + ": it changed while it was read";
        case STREAM_INTERRUPTED:
            return "";
        default:
            return "";
    }
}

// One pass over the data file (or standard input): the values into s, or,
// with s null, counted into the bins.  False with *error set (empty for a
// quit request).
bool stream_pass(const FitOptions& options, data_summary* s, const double* tops, int32_t ntops,
                 bool discrete, double* counts, std::string* error) {
    const bool standard = options.file == "-";
    const std::string name = standard ? "(standard input)" : options.file;
    machine::File* f = standard ? machine::file_open_standard_input()
                                : machine::file_open_read(options.file.c_str());
    if (f == nullptr) {
        *error = machine::file_exists(options.file.c_str()) ? "Can't open file " + name + "."
                                                            : "File " + name + " not found.";
        return false;
    }
    const stream_outcome outcome = summary_read_stream(f, s, tops, ntops, discrete, counts);
    // The text has to be made before the file is closed, since a read error's code is asked of f.
    if (outcome != STREAM_READ) *error = stream_failure(outcome, name, f);
    machine::file_close(f);
    return outcome == STREAM_READ;
}

// Whether the data file can be read a second time: a regular file.
bool can_read_again(const FitOptions& options) {
    // Standard input is refused by its name alone, even when it is redirected from a regular file.
    if (options.file == "-") return false;
    machine::File* f = machine::file_open_read(options.file.c_str());
    if (f == nullptr) return false;
    const bool regular = machine::file_positioned(f);
    machine::file_close(f);
    return regular;
}

// Writes the bounds as "[lo, hi]", so 0.25 and 0.5 give "[0.25, 0.5]"; number_text keeps each
// bound exact when read back.
std::string interval_text(const bounded& b) {
    std::string text = "[";
    text += number_text(b.lo);
    text += ", ";
    text += number_text(b.hi);
    text += "]";
    return text;
}

// The statistics of the empirical distribution function, which the fine
// histogram bounds: each is given as the middle of its bounds, and the note
// says what the bounds are.
void add_bounded_figures(int16_t type, const data_summary* s, DistReport* d) {
    const dist_params p = dist_params_of(type, &fit_table);
    bounded ks{};
    bounded cvm{};
    bounded ad{};
    summary_gof_bounds(type, &p, s, &ks, &cvm, &ad);
    d->figures.uncovered = static_cast<size_t>(summary_uncovered(type, &p, s));
    clear_gof(&d->gof);
    // Without known bounds the fit keeps its uncovered count, but its goodness-of-fit figures stay
    // cleared and no note is added.
    if (!ks.known) return;
    d->figures.has_ks = true;
    // Bounds of 0.04 and 0.06 are reported as 0.05, at most half the interval's width from the
    // true value. The same number goes into d->gof below, so both places agree.
    d->figures.ks = (ks.lo + ks.hi) / 2;
    d->gof.has_ks = true;
    d->gof.ks = d->figures.ks;
    d->gof.has_cvm = true;
    d->gof.cvm = (cvm.lo + cvm.hi) / 2;
    d->gof.has_ad = true;
    // An interval with no finite upper end has no middle, so the statistic is given as infinite.
    d->gof.ad = std::isinf(ad.hi) ? ad.hi : (ad.lo + ad.hi) / 2;
    d->notes.push_back("from the fine histogram: KS in " + interval_text(ks) +
                       ", Cramer-von Mises in " + interval_text(cvm) + ", Anderson-Darling in " +
                       interval_text(ad) + ".");
}

// Adapts weibull_pass to the callback summary_weibull takes. The ctx must have been passed as a
// SummarySource pointer, because that is the type it is cast back to. The order of the four sums
// is the one weibull_sums_add fills, and on failure the outputs are left untouched.
bool weibull_source_pass(void* ctx, double b, double top, double* weights, double* weighted_logs,
                         double* weighted_squares, double* logs) {
    double sums[4] = {0, 0, 0, 0};
    if (!static_cast<SummarySource*>(ctx)->weibull_pass(b, top, sums)) return false;
    *weights = sums[0];
    *weighted_logs = sums[1];
    *weighted_squares = sums[2];
    *logs = sums[3];
    return true;
}

// The data file (or standard input) under a stream's summary: a regular
// file is read again for the bins and the Weibull's passes.
class FileSource final : public SummarySource {
  public:
    // Whether the file can be read again is settled once, here; with from_summaries set the file
    // is not even opened. The options are held by reference and must outlive this object.
    explicit FileSource(const FitOptions& options)
        : options_(options), again_(!options.from_summaries && can_read_again(options)) {}
    bool can_pass() const override { return again_; }
    std::string no_pass_message() const override {
        return options_.from_summaries
                   ? "The Weibull fit needs passes over the observations, which a summary does "
                     "not keep."
                   : "The Weibull fit needs passes over the observations, and standard input "
                     "cannot be read again.";
    }
    bool count_bins(const double* tops, int32_t ntops, bool discrete, double* counts,
                    std::string* error) override {
        // The null summary makes stream_pass count into the bins instead of collecting values.
        return stream_pass(options_, nullptr, tops, ntops, discrete, counts, error);
    }
    // Sums one pass by either of two routes: in pieces handed to workers, or value by value
    // through term. As the sums are exact, both give the same result for the same values. The sums
    // are written even when the pass fails, so they count only if the result is true.
    bool weibull_pass(double b, double top, double sums[4]) override {
        WeibullSums w;
        weibull_sums_clear(&w);
        machine::File* f = machine::file_open_read(options_.file.c_str());
        if (f == nullptr) return false;
        // Pieces need a file that can be positioned and has a known size, and no data column
        // selected; anything else takes the sequential route below.
        if (machine::file_positioned(f) && data_column_on() == 0 && machine::file_size(f) >= 0) {
            // The workers take pieces of the file, each summing its own part.
            const bool read = file_pieces::pass<WeibullSums>(
                f, static_cast<uint64_t>(machine::file_size(f)),
                [&](WeibullSums* part, double x) {
                    // A part's sums are cleared when its first value arrives. A part that met no
                    // value stays unstarted and is skipped in the merge, because its sums were not
                    // cleared.
                    if (!part->started) {
                        weibull_sums_clear(part);
                        part->started = true;
                    }
                    weibull_sums_add(part, x, b, top);
                },
                [&](std::vector<WeibullSums>* parts) {
                    for (const WeibullSums& part : *parts) {
                        if (part.started) weibull_sums_merge(&w, &part);
                    }
                    return true;
                },
                nullptr);
            // The pass counts only if every piece was read, no error was recorded and the file did
            // not change meanwhile. These are asked of f, so they come before the close.
            const bool whole = read && !machine::file_error(f) && machine::file_unchanged(f);
            machine::file_close(f);
            weibull_sums_values(&w, sums);
            return whole;
        }
        // The visitor is a plain function, so the pass's parameters travel through members. sums_
        // points at the local w and is valid only until this call returns, so one FileSource
        // cannot run two such passes at once.
        b_ = b;
        top_ = top;
        sums_ = &w;
        const stream_outcome outcome = summary_visit_stream(f, term, this);
        machine::file_close(f);
        weibull_sums_values(&w, sums);
        return outcome == STREAM_READ;
    }

  private:
    static void term(void* ctx, double x) {
        auto* self = static_cast<FileSource*>(ctx);
        weibull_sums_add(self->sums_, x, self->b_, self->top_);
    }
    const FitOptions& options_;
    bool again_;
    double b_ = 0.0;
    double top_ = 0.0;
    WeibullSums* sums_ = nullptr;
};

}  // namespace

bool beyond_memory_budget(const FitOptions& options) {
    // Each of these options rules out the switch to a summary, whatever the size of the file.
    if (options.file == "-" || options.stream || options.from_summaries || options.censored ||
        options.method == Method::Mle || options.bootstrap > 0 || options.gof_bootstrap > 0 ||
        !options.png.empty() || !options.plot.empty() || options.chi_square) {
        return false;
    }
    machine::File* f = machine::file_open_read(options.file.c_str());
    if (f == nullptr) return false;
    const int64_t size = machine::file_size(f);
    std::vector<char> head(size_t{1} << 16);
    // A size that is zero or negative reads nothing, and the answer is then false.
    const size_t got = size > 0 ? machine::file_read(f, head.data(), head.size()) : 0;
    machine::file_close(f);
    if (got == 0) return false;
    // Estimates the number of values as one per line. If the first 65,536 bytes hold 8,192 line
    // ends, a line takes 8 bytes, and a file of 1,000,000,000 bytes holds about 125,000,000
    // values, or 2,000,000,000 bytes as a list. A first part without a line end counts as one
    // line, which avoids dividing by zero.
    const auto lines = static_cast<double>(std::count(head.begin(), head.begin() + got, '\n'));
    const double per_line = static_cast<double>(got) / std::max(lines, 1.0);
    const double values = static_cast<double>(size) / per_line;
    return values * 16.0 > static_cast<double>(machine::data_memory_budget());
}

// Has to run before the first add or merge into w; it leaves the started flag alone.
void weibull_sums_clear(WeibullSums* w) {
    for (exact_sum& e : w->sums) exact_clear(&e);
}

void weibull_sums_add(WeibullSums* w, double x, double b, double top) {
    // Written as a negation so that NaN is skipped along with zero and the negative values.
    if (!(x > 0)) return;
    const double l = log_ratio(x, top);
    // exp(b * l) is (x/top)^b. For x at half of top and b = 2, l is about -0.693 and the weight
    // 0.25, so the four sums grow by 0.25, -0.173, 0.120 and -0.693. With b at 0 each weight is
    // exactly 1, and the first sum is the count of the positive values.
    const double weight = b == 0.0 ? 1.0 : std::exp(b * l);
    exact_add(&w->sums[0], weight);
    exact_add(&w->sums[1], weight * l);
    exact_add(&w->sums[2], weight * l * l);
    exact_add(&w->sums[3], l);
}

void weibull_sums_merge(WeibullSums* w, const WeibullSums* other) {
    for (int k = 0; k < 4; ++k) exact_merge(&w->sums[k], &other->sums[k]);
}

// The exact sums become doubles here, after all merging, so the way the values were split cannot
// affect the results.
void weibull_sums_values(const WeibullSums* w, double values[4]) {
    for (int k = 0; k < 4; ++k) values[k] = exact_value(&w->sums[k]);
}

bool write_values_summary(const std::vector<double>& values, const std::string& path,
                          std::string* error) {
    SummaryPtr s = new_summary();
    for (double v : values) {
        // A zero from summary_add is treated as memory running out, not as a rejected value.
        if (summary_add(s.get(), v) == 0) throw std::bad_alloc();
    }
    char why[SUMMARY_ERROR_SIZE] = "";
    if (summary_write(s.get(), path.c_str(), why) != 0) return true;
    *error = why;
    return false;
}

int run_summary_session(const FitOptions& options, const SessionHooks& hooks, Report* report,
                        std::string* error) {
    // Set before the session exists, so that messages raised during the reading reach the caller's
    // hook.
    g_forward = hooks.data_message;
    fitting::Session session(forward);
    // The column is chosen before any reading, since the stream passes pick it up from shared
    // state.
    if (!options.column.empty()) {
        set_data_column(vhost::column_number(options.column), options.column.c_str(),
                        options.delimiter);
    }
    SummaryPtr s = new_summary();
    const bool discrete = options.discrete;
    if (options.from_summaries) {
        report->file = options.summary_files.size() == 1
                           ? options.summary_files[0]
                           : std::to_string(options.summary_files.size()) + " summaries";
        if (hooks.progress != nullptr) hooks.progress("merging the summaries");
        for (const std::string& name : options.summary_files) {
            char why[SUMMARY_ERROR_SIZE] = "";
            // Each file is merged into the same summary, and the first one that fails ends the
            // run, so no fit is made from part of the files.
            if (summary_read_merge(name.c_str(), s.get(), why) == 0) {
                *error = why;
                return 1;
            }
        }
    } else {
        report->file = options.file == "-" ? "(standard input)" : options.file;
        if (hooks.progress != nullptr) hooks.progress("reading " + report->file);
        if (!stream_pass(options, s.get(), nullptr, 0, discrete, nullptr, error)) {
            // A failed read is reported as a session note and *error is emptied, so the caller
            // sees status 1 without an error text. After a quit request the text is already empty
            // and no note is made.
            if (!error->empty()) session.note(error->c_str());
            error->clear();
            return 1;
        }
    }
    if (s->count == 0) {
        session.note("No valid data found in input file.");
        return 1;
    }
    FileSource source(options);
    // Written before the fits, so the file exists even if no distribution can be fitted, and a
    // failed write ends the run early. In a run on summary files this is their merge.
    if (!options.summary_out.empty()) {
        char why[SUMMARY_ERROR_SIZE] = "";
        if (summary_write(s.get(), options.summary_out.c_str(), why) == 0) {
            *error = why;
            return 1;
        }
    }

    return fit_from_summary(options, session, s.get(), &source, hooks, report, error);
}

int fit_from_summary(const FitOptions& options, fitting::Session& session, data_summary* given,
                     SummarySource* source, const SessionHooks& hooks, Report* report,
                     std::string* error) {
    data_summary* s = given;
    const bool discrete = options.discrete;
    (void)error;
    // The histogram, as Analyze > Continuous or Discrete builds it.
    if (!options.bins.empty()) set_field_text(bins_text, options.bins.c_str());
    // The count is read from the bins field, which holds the option's text if one was given and
    // otherwise what it held before.
    const int32_t asked = text_to_long(bins_text);
    if (asked > INT16_MAX) {
        session.note("Number of bins must be at most 32767.");
        return 1;
    }
    // Only the low side is clamped, so -40000 becomes -32768; values above 32767 were turned away
    // above.
    int16_t numbins = asked < INT16_MIN ? INT16_MIN : static_cast<int16_t>(asked);
    const int16_t kind = discrete ? PLOT_DISCRETE : PLOT_CONTINUOUS;
    struct freq_dist* fd = nullptr;
    uint64_t uncertain = 0;
    // Passed in as the number asked for and read back as the number the histogram really has.
    int16_t used = numbins;
    if (summary_freq_dist(s, &used, kind, nullptr, &fd, &uncertain) == 0) return 1;
    std::string note;
    // Uncertain values are those in fine bins that straddle a histogram edge. With none the
    // histogram is exact; with some it is recounted from the observations if they can be reached,
    // or else kept with a note of how many are affected.
    if (uncertain > 0 && source->can_pass()) {
        // A second pass counts the values into the program's bins.
        std::vector<double> tops(static_cast<size_t>(used < 2 ? 2 : used));
        const int32_t ntops = summary_bin_tops(fd, tops.data(), static_cast<int32_t>(tops.size()));
        std::vector<double> counts(tops.size() + 1, 0.0);
        if (hooks.progress != nullptr) hooks.progress("counting the bins");
        if (!source->count_bins(tops.data(), ntops, discrete, counts.data(), error)) {
            summary_free_freq_dist(&fd);
            return 1;
        }
        // The first histogram served to supply the bin tops. The second is built from the same
        // request, hence the reset of used, but takes its counts from the pass.
        summary_free_freq_dist(&fd);
        used = numbins;
        if (summary_freq_dist(s, &used, kind, counts.data(), &fd, &uncertain) == 0) return 1;
        uncertain = 0;
        note = "histogram counted in a second pass";
    } else if (uncertain > 0) {
        note = "the histogram's bins hold " + std::to_string(uncertain) +
               " values of fine bins across their edges, each counted in the bin of its "
               "fine bin's lowest value";
    } else {
        note = "histogram exact from the fine bins";
    }
    note +=
        "; KS, Cramer-von Mises and Anderson-Darling bounded by the fine bins (relative "
        "width 2^-" +
        std::to_string(FINE_BITS) + "); no log-likelihood, AIC, BIC, chi-square or sample shape";
    report->summary_note = note;
    // Every fit is new: a summary is new data.
    void_fits();
    last_numbins = used;
    char count_text[16];
    std::snprintf(count_text, sizeof count_text, "%d", used);
    set_field_text(bins_text, count_text);
    // The previous histogram is freed before fd takes its place. From here to the end of the fits
    // freq_dist and fd are the same object, so it must be freed only once.
    free_freq_dist(&freq_dist);
    freq_dist = fd;

    report->discrete = discrete;
    report->bins = used;
    report->observations = static_cast<long>(s->count);
    report->xmin = fd->xmin;
    report->xmax = fd->xmax;
    report->mean = fd->mean;
    report->variance = fd->variance;
    report->log_variance = fd->log_variance;
    g_forward = nullptr;
    // Drops the messages gathered so far, which would otherwise turn up in the record of the first
    // fit.
    session.take_messages();

    std::vector<fitting::FitRecord> fits;
    for (int t : options.types) {
        const auto type = static_cast<int16_t>(t);
        // Types count from 1 and dist_names from 0, so type 1 is named by dist_names[0].
        if (hooks.progress != nullptr) hooks.progress("fitting " + std::string(dist_names[t - 1]));
        const bool weibull_passes =
            type == DT_WEIBULL && !options.from_summaries && can_read_again(options);
        if (type == DT_WEIBULL && !weibull_passes) {
            // A Weibull that cannot be fitted still gets a record, with cleared figures and the
            // reason as its message. Every path through this loop adds one entry to both fits and
            // report->fits, because the ranking below uses positions in one as indexes into the
            // other.
            fitting::FitRecord r;
            r.type = type;
            r.name = dist_row_of(type)->name;
            r.messages.push_back(source->no_pass_message());
            clear_figures(type, &r.figures);
            report->fits.push_back(report_of(fitting::FitRecord(r)));
            fits.push_back(std::move(r));
            continue;
        }
        bool weibull_cancelled = false;
        bool estimated = false;
        // The iteration is tried only with at least two different positive values; otherwise
        // session.fit is left to deal with the type.
        if (weibull_passes && fit_table.fitted[type] != -1 && s->positives > 0 &&
            s->low_positive != s->high_positive) {
            // The iteration's passes read the file again; the estimate then
            // stands for the histogram when the Fit command's steps take it.
            double a = 0.0;
            double b = 0.0;
            double scale = 0.0;
            // summary_weibull runs first and sets weibull_cancelled, so the flag is up to date
            // when it is tested. A cancelled iteration counts as an estimate too, and the values
            // it had reached are stored.
            if (summary_weibull(s, weibull_source_pass, source, fitting::WEIBULL_PASSES, &a, &b,
                                &scale, &weibull_cancelled) != 0 ||
                weibull_cancelled) {
                fit_table.p1[type] = a;
                fit_table.p2[type] = b;
                fit_table.p3[type] = scale;
                estimated = true;
            }
        }
        if (type == DT_LOGNORMAL && fit_table.fitted[type] != -1) {
            // The Lognormal's sums are the summary's: its estimate stands
            // for the histogram before the Fit command's steps take it.
            double m = 0.0;
            double r = 0.0;
            summary_log_moments(s, &m, &r);
            fit_table.p1[type] = m;
            fit_table.p2[type] = r;
            estimated = true;
        }
        if (estimated) {
            // The magnitude as the estimator fits it; where that fails, the
            // fit ends with the estimator's message.
            session.take_messages();
            // The messages were emptied just before, so those taken on failure come from
            // est_finish.
            if (est_finish(fd, &fit_table, type, true) == 0) {
                fitting::FitRecord r;
                r.type = type;
                r.name = dist_row_of(type)->name;
                r.messages = session.take_messages();
                clear_figures(type, &r.figures);
                report->fits.push_back(report_of(fitting::FitRecord(r)));
                fits.push_back(std::move(r));
                continue;
            }
        }
        fitting::FitRecord fit = session.fit(type, false);
        if (session.memory_ran_out()) throw std::bad_alloc();
        // The iteration ran outside session.fit, which cannot know it was cancelled, so the two
        // flags are joined.
        fit.weibull_cancelled = fit.weibull_cancelled || weibull_cancelled;
        DistReport d = report_of(fitting::FitRecord(fit));
        if (fit.fitted) add_bounded_figures(type, s, &d);
        // The bounded KS was added to the report's figures after the fit, so it is copied back for
        // Session::rank, which sees only the records in fits.
        fit.figures = d.figures;
        report->fits.push_back(std::move(d));
        fits.push_back(std::move(fit));
    }
    const fitting::Ranking compare = fitting::Session::rank(fits);
    report->compare_order = compare.order;
    report->compare_best = compare.compare_best;
    // Turns an order into ranks counted from 1: with the order 2, 0, 1, fits[2] gets rank 1,
    // fits[0] rank 2 and fits[1] rank 3.
    for (size_t place = 0; place < compare.order.size(); ++place)
        report->fits[compare.order[place]].compare_rank = static_cast<int>(place + 1);
    // Has to come before rank_report, which is to rank by the replaced criterion.
    if (report->rank_by == "aic" || report->rank_by == "bic") {
        // No log-likelihood: the ranking goes by the KS statistic.
        report->summary_note += "; ranked by KS";
        report->rank_by = "ks";
    }
    rank_report(report);
    // Cleared before fd is freed, so that the shared pointer is not left on freed memory.
    freq_dist = nullptr;
    summary_free_freq_dist(&fd);
    // Success means that the ranking found a best fit; a run in which none was found ends with
    // status 1, though the report is filled in.
    return report->best >= 0 ? 0 : 1;
}

}  // namespace vfit
