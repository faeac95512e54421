// veldrix-fit's runs on summaries: --stream, which reads the data once into
// a summary and fits from it, --from-summaries, which fits from the merge
// of summary files, and --summary-out, which writes the summary of the data
// of any run.
#pragma once

#include <string>
#include <vector>

#include "host/fit/fit_session.h"
#include "summary/exact_sum.h"

struct data_summary;

namespace fitting {
class Session;
}

namespace vfit {

// The report of a fit from a summary, as run_session's (same exit status).
int run_summary_session(const FitOptions& options, const SessionHooks& hooks, Report* report,
                        std::string* error);

// What a fit from a summary asks of the observations behind it, where it
// can reach them again: their counts in the program's bins, and the sums of
// a pass of the Weibull iteration.
class SummarySource {
  public:
    virtual ~SummarySource() = default;
    // True when the observations can be read again.
    virtual bool can_pass() const = 0;
    // Why the Weibull cannot be fitted when they cannot.
    virtual std::string no_pass_message() const = 0;
    // counts[k] += the values of bin k (tops as summary_bin_tops gives them).
    virtual bool count_bins(const double* tops, int32_t ntops, bool discrete, double* counts,
                            std::string* error) = 0;
    // The four sums of a Weibull pass (weibull_sums_add) over every value.
    virtual bool weibull_pass(double b, double top, double sums[4]) = 0;
};

// The sums of a Weibull pass over values x above 0, with w = (x/top)^b and
// l = ln(x/top): w, w l, w l^2 and l, each exact, so that the parts of the
// values give the same sums in any order and grouping.
struct WeibullSums {
    exact_sum sums[4];
    bool started = false;  // cleared once (a pass's piece starts it)
};
void weibull_sums_clear(WeibullSums* w);
void weibull_sums_add(WeibullSums* w, double x, double b, double top);
void weibull_sums_merge(WeibullSums* w, const WeibullSums* other);
void weibull_sums_values(const WeibullSums* w, double values[4]);

// The fits from the summary s on the running session: the histogram (its
// bins counted by the source where it can reach the values), the
// estimators, the figures the fine bins bound, the rankings.  Same exit
// status as run_session.
int fit_from_summary(const FitOptions& options, fitting::Session& session, data_summary* s,
                     SummarySource* source, const SessionHooks& hooks, Report* report,
                     std::string* error);

// Whether the data file, a regular file, would take more than the memory
// budget of the data (machine::data_memory_budget, 16 bytes a value) as a
// list, judged by its size and the bytes a line of its first part takes;
// and the options allow a fit from a summary.
bool beyond_memory_budget(const FitOptions& options);

// Writes the summary of the observations to `path`; false with *error set.
bool write_values_summary(const std::vector<double>& values, const std::string& path,
                          std::string* error);

}  // namespace vfit
