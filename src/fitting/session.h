// A fitting session: the program's reading, histogram and fits, called
// without a screen.  It reads a data file (or standard input, or takes
// values), builds the histogram as Analyze > Continuous or Discrete does,
// fits a list of distributions with the Fit commands' own steps, ranks them
// as Compare does, and hands back records.  What the program would show in
// a message box reaches the session as a message of the step that gave it;
// the Weibull iteration runs on a pass budget through the program's
// weib_watch.
//
// The session works on the program's state (the data list, the histogram,
// the fit table), as the window's commands do, so that the results panel
// and a session's records are the same numbers.  One session at a time:
// it installs its own message table and Weibull watch while it lives, and
// puts back the ones that stood before when it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fitting/fit_steps.h"
#include "stats/figures.h"
#include "stats/observations.h"

struct box_services;
struct weib_watch;

namespace fitting {

// Passes of a Weibull iteration after which the session cancels it, as the
// user would press Cancel: a b that has not settled by then never will.
constexpr long WEIBULL_PASSES = 1000;

// One fit as the session made it.
struct FitRecord {
    int16_t type = 0;
    const char* name = "";
    bool fitted = false;  // the parameters passed every check
    // The results panel's lines: the parameters, then "mag".
    panel_item lines[MAX_PANEL_LINES] = {};
    int16_t line_count = 0;
    double mse = NO_MSE;
    // Every message of the fit in order; the last one of a fit that was
    // refused or failed says why.
    std::vector<std::string> messages;
    bool weibull_cancelled = false;  // the pass budget ran out
    fit_figures figures = {};
};

// What the histogram and the data are, once plotted.
struct DataSummary {
    bool discrete = false;
    int bins = 0;
    long observations = 0;
    double xmin = 0, xmax = 0, mean = 0, variance = 0;
    // The natural logarithm of the variance, which stays a number where the
    // variance of values near the ends of the doubles (1e-300, 1e300) does
    // not.
    double log_variance = 0;
};

// The records of a list of fits in Compare's order.
struct Ranking {
    std::vector<int> order;  // indices of the fits with an mse, smallest first
    int compare_best = -1;   // Compare's choice (the first of the order); -1: none
    // The best fit: Compare's, unless it leaves out observations that a
    // fit of the ranking covers, the first of which is the best then.
    int best = -1;
};

class Session {
  public:
    // listener hears every message as it is given (null: nobody).
    explicit Session(void (*listener)(const char* message) = nullptr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The data, as File Name... reads a file: the name as the program takes
    // it (too long a name is refused with the program's message).  True when
    // the file was read and its values replaced the data.
    bool read_file(const std::string& name);
    // Standard input, read as a file named `shown`.
    bool read_standard_input(const std::string& shown);
    // Values given by the caller, in any order; all must be finite.
    bool take_values(const double* values, size_t n);

    // The histogram of the data: Analyze > Continuous (discrete false) or
    // Discrete, with `bins` as the Number of Bins text when not empty.
    bool plot(bool discrete, const std::string& bins);
    DataSummary summary() const;

    // A fit of one type with the Fit command's steps, and (unless
    // `figures` is false, as for a bootstrap's resample) its figures of fit
    // on the observations.
    FitRecord fit(int16_t type, bool figures = true);
    // The pass budget of the Weibull iteration (WEIBULL_PASSES unless set).
    void set_weibull_passes(long passes) { weibull_passes_ = passes; }

    // A list of fits in Compare's order.
    static Ranking rank(const std::vector<FitRecord>& fits);

    // The messages of the steps since the last call (read, plot), in order.
    std::vector<std::string> take_messages();
    // True when a message said that memory ran out ("Not enough memory
    // ..."): the caller ends there, as the program does.
    bool memory_ran_out() const { return shortages_ != 0; }

    // A message of the program, as its message table gives it.
    void note(const char* message);

    // The observations of the data in ascending order as the raw list holds
    // them: a view of its runs, no copy of the values, rebuilt whenever the
    // list has changed.  It stands until the data change (a read, or
    // take_values).
    const obs_view* observations();

    // The same observations copied into an array, for the callers that
    // need one (made on the first call for the data as they stand).
    const std::vector<double>& values();

  private:
    void (*listener_)(const char*);
    const box_services* boxes_before_;
    const weib_watch* watch_before_;
    std::vector<std::string> messages_;
    long shortages_ = 0;
    long weibull_passes_ = WEIBULL_PASSES;
    // The runs of the raw list, with the list and the count of changes of
    // its pool they were taken at, and how many observations are positive
    // (the values the Weibull iteration walks).
    std::vector<obs_run> runs_;
    obs_view view_ = {nullptr, 0, 0};
    const raw_node* view_head_ = nullptr;
    uint64_t view_changes_ = 0;
    bool view_kept_ = false;
    long positive_ = 0;
    // The copy of the observations, once asked for.
    std::vector<double> values_;
    bool values_kept_ = false;
};

}  // namespace fitting
