// veldrix-fit's run of the system: a fitting session (fitting/session.h)
// reads, plots and fits the data with the program's own steps, without a
// screen, and its records become the report; for --png the program's
// screen is set up as well and drawn by its own plot and Fit command.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "host/fit/fit_options.h"
#include "stats/figures.h"
#include "stats/gof.h"

namespace fitting {
struct FitRecord;
}

namespace vfit {

struct PanelValue {
    std::string letter;
    double value;
    double log_value;  // its logarithm where the value lies beyond a double; else NaN
    // Maximum likelihood's figures of the value: held by --fix, its
    // standard error (NaN: none) and its bootstrap interval (NaN: none).
    bool held = false;
    double se = std::nan("");
    double lower = std::nan(""), upper = std::nan("");
};

struct DistReport {
    int type = 0;
    std::string name;
    bool fitted = false;             // the curve drawn and the panel written
    std::vector<PanelValue> values;  // the parameter lines, in the panel's order
    double mag = 0;
    double mse = -1;                 // as stored in the fit_table; -1: none
    std::string message;             // why the fit was refused or failed
    std::vector<std::string> notes;  // what the program said on a fit that went on
    int rank = 0;                    // place in the Compare ranking; 0: not ranked
    fit_figures figures{};
    // Maximum likelihood: the parameters estimated (not held), why there
    // are no standard errors (empty when there are), the correlations of
    // the estimated parameters in the order of `values` (letters in
    // correlation_letters), and the resamples whose refit failed.
    int free_parameters = 0;
    std::string se_message;
    std::vector<std::string> correlation_letters;
    std::vector<std::vector<double>> correlation;
    int bootstrap_failed = 0;
    // Goodness of fit: the statistics of a continuous fit and their
    // p-values (classical where every parameter was held, from the
    // parametric bootstrap with --gof-bootstrap, else none), the
    // chi-square's p-value of a discrete one.
    gof_figures gof{};
    std::string p_values;  // "bootstrap", "classical" or empty: none
    double ks_p = std::nan(""), cvm_p = std::nan(""), ad_p = std::nan("");
    int gof_failed = 0;
    double chi_square_p = std::nan("");
    int compare_rank = 0;  // place in Compare's order (by mse); 0: none
};

struct Report {
    std::string file;
    Method method = Method::Moments;
    std::vector<FixedParameter> fixed;
    // The bootstrap: resamples (0: none), level, kind, seed.
    int bootstrap = 0;
    double level = 0.95;
    bool parametric = false;
    long seed = 0;
    // Censored observations (no histogram then): the counts by kind.
    bool censored = false;
    long exact = 0, left_censored = 0, right_censored = 0, interval_censored = 0;
    bool discrete = false;
    int bins = 0;
    long observations = 0;
    double xmin = 0, xmax = 0, mean = 0, variance = 0;
    // The natural logarithm of the variance, which stays a number where the
    // variance of values near the ends of the doubles (1e-300, 1e300) does
    // not.
    double log_variance = 0;
    std::vector<DistReport> fits;
    // The ranking by the criterion (aic, bic, ks, cvm, ad or mse): the fits
    // that cover every observation with a finite log-likelihood first, then
    // the others; of each, those without the figure after those with it.
    std::string rank_by = "aic";
    std::vector<int> ranking;        // indices into fits
    std::vector<int> compare_order;  // Compare's: smallest mse first
    int gof_bootstrap = 0;
    sample_shape shape{};
    // The plots' file and what they say of themselves (the quantiles drawn
    // of a large sample); empty: none.
    std::string plot_file, plot_note;
    // The best fit: the ranking's first.
    int best = -1;          // index into fits; -1: none
    int compare_best = -1;  // Compare's own choice, as the screen shows it
    // A fit from a summary: what of the report comes from its fine
    // histogram rather than the observations; empty otherwise.
    std::string summary_note;
};

// Where the messages of the program go while the data are read and plotted
// (standard error in veldrix-fit), and what is told of progress.
struct SessionHooks {
    void (*data_message)(const char* message) = nullptr;
    void (*progress)(const std::string& what) = nullptr;
};

// A fit's entry in the report from the session's record of it: its panel
// lines, or the message that ended it, and the notes the program gave.
DistReport report_of(fitting::FitRecord&& fit);

// Puts veldrix-fit's headless machine under the system (nobody at it,
// pauses that cost no time); run_session does this first.
void install_fit_host();

// Runs the session.  Returns the exit status: 0 with *report filled when a
// distribution was fitted, 1 when the data could not be read or plotted,
// the picture not written, or no fit was possible (the report is filled as
// far as it got); *error then says why when the program itself did not.
// Throws std::bad_alloc when memory runs out anywhere on the way, the
// program's message (such as "Not enough memory to read file NAME.") gone
// to the hook first when it gave one; a picture half written is gone then.
int run_session(const FitOptions& options, const SessionHooks& hooks, Report* report,
                std::string* error);

}  // namespace vfit
