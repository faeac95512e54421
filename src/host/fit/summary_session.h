// veldrix-fit's runs on summaries: --stream, which reads the data once into
// a summary and fits from it, --from-summaries, which fits from the merge
// of summary files, and --summary-out, which writes the summary of the data
// of any run.
#pragma once

#include <string>
#include <vector>

#include "host/fit/fit_session.h"

namespace vfit {

// The report of a fit from a summary, as run_session's (same exit status).
int run_summary_session(const FitOptions& options, const SessionHooks& hooks, Report* report,
                        std::string* error);

// Writes the summary of the observations to `path`; false with *error set.
bool write_values_summary(const std::vector<double>& values, const std::string& path,
                          std::string* error);

}  // namespace vfit
