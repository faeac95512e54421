// The report's fits by maximum likelihood (likelihood/likelihood.h) beside
// the program's own: their parameters with the panel's letters, their mag
// and mse against the session's histogram (so that Compare's order still
// ranks them), their figures of fit with the estimated parameters counted,
// standard errors and correlations, and bootstrap intervals for either
// method.  And the run over censored observations, which has no histogram.
#pragma once

#include <string>
#include <vector>

#include "fitting/session.h"
#include "host/fit/fit_options.h"
#include "host/fit/fit_session.h"

namespace vfit {

// The parameters --fix holds for a type, by p1..p3.
struct HeldParameters {
    bool held[3] = {false, false, false};
    double value[3] = {0, 0, 0};
};
HeldParameters held_for(int type, const FitOptions& options);

// The maximum-likelihood fit of a type over the session's observations
// (ascending), started from the program's estimate where it made one.
// The program's estimate stands in the fit table when it was made.
DistReport ml_fit_report(int16_t type, const FitOptions& options,
                         const std::vector<double>& values);

// Bootstrap intervals for the fit of every report entry (the program's
// estimators refitted through the session, one resample after the other;
// maximum likelihood on all cores).  The session's data are the report's
// again when it returns.
void add_bootstrap(const FitOptions& options, const std::vector<double>& values,
                   fitting::Session* session, std::vector<DistReport>* fits);

// The goodness of fit of every fitted entry: the KS, Cramer-von Mises and
// Anderson-Darling statistics of a continuous one with their p-values
// (classical when every parameter was held, by the parametric bootstrap
// with --gof-bootstrap), the chi-square's p-value of a discrete one.  The
// session's data are the report's again when it returns.  The statistics
// walk the session's list itself; its values are copied only before a
// bootstrap's refits replace them.
void add_goodness(const FitOptions& options, fitting::Session* session,
                  std::vector<DistReport>* fits);

// The report's ranking by its criterion (rank_by), and its best, the
// ranking's first.
void rank_report(Report* report);

// The fitted parameters of a report entry, back from its lines.
dist_params fitted_params(const DistReport& r);

// The plots of --plot: of the --dist fits, or of the ranking's best three;
// false with the reason when they cannot be drawn or written.
bool draw_plots(const FitOptions& options, const std::vector<double>& values, Report* report,
                std::string* error);

// veldrix-fit over censored observations: the two-column file read, each
// type that censored data can take fitted by maximum likelihood, ranked by
// AIC.  The exit status as run_session gives it.
int run_censored(const FitOptions& options, const SessionHooks& hooks, Report* report,
                 std::string* error);

}  // namespace vfit
