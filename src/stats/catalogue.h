// The eighteen distributions, one row each: everything the program knows of
// a distribution beyond its own functions.  The Fit commands, the
// estimators' dispatch, the curve, the results panel, the figures of fit and
// the command-line report all read the row of a type instead of switching on
// it; a nineteenth distribution is one more row and its functions.
#pragma once

#include <cstdint>

#include "core/state.h"

struct freq_dist;

// dist_type codes in Fit-menu order.
enum dist_code : int16_t {
    DT_RECTANGULAR = 1,
    DT_TRIANGULAR,
    DT_NORMAL,
    DT_GAMMA,
    DT_PARETO,
    DT_F,
    DT_BETA,
    DT_LOGNORMAL,
    DT_EXPONENTIAL,
    DT_DOUBLE_EXPONENTIAL,
    DT_GUMBEL,
    DT_CHI_SQUARE,
    DT_LOGISTIC,
    DT_T,
    DT_WEIBULL,
    DT_BINOMIAL,
    DT_POISSON,
    DT_GEOMETRIC,
};
static_assert(DT_GEOMETRIC == NUM_DIST_TYPES, "one code for each type of the fit table");

// Indexed by dist_type - 1; the same texts as the Fit menu (each row's name
// is its entry here).
extern const char* const dist_names[NUM_DIST_TYPES];

// A type's three values as the fit table holds them (p1, p2, p3 of its
// column).
struct dist_params {
    double p1;
    double p2;
    double p3;
};
dist_params dist_params_of(int16_t type, const fit_table_rec* table);

// Which value of the table a parameter line shows.
enum param_source : int16_t {
    SRC_P1 = 1,
    SRC_P2,
    SRC_P3,
    SRC_ONE_MINUS_P1,  // the q = 1 - p of the Binomial and the Geometric
};
double param_value(const dist_params* p, int16_t source);

// One parameter line of the results panel.
struct dist_parameter {
    const char* letter;  // as the panel writes it ("C", "r", ...); null: no line
    const char* name;    // the parameter in words ("rate", "shape", ...)
    int16_t source;
    uint16_t row;  // the panel row of its line
};

// The values x at which the exact density may be positive.  The discrete
// types take x at the integer the discrete histogram rounds it to (x + 0.5
// truncated toward zero).
enum support_kind : int16_t {
    SUPPORT_REAL,
    SUPPORT_NONNEGATIVE,   // x >= 0
    SUPPORT_POSITIVE,      // x > 0
    SUPPORT_UNIT,          // 0 <= x <= 1
    SUPPORT_P1_TO_P2,      // p1 <= x <= p2 (Rectangular, Triangular)
    SUPPORT_FROM_P2,       // x >= p2 (the Pareto's b)
    SUPPORT_COUNTS,        // the integers 0, 1, 2, ...
    SUPPORT_COUNTS_TO_P2,  // the integers 0 to p2 (the Binomial's n)
};

// What the data must meet for the Fit command not to say "Ignoring data
// points that are in undefined domains.": checked on the histogram's ends,
// before the estimate (data_domain, ahead of refuse_data) or after it
// (fitted_domain, once every limit is met).  The message is a warning: the
// fit goes on.
enum domain_check : int16_t {
    DOMAIN_ANY,
    DOMAIN_NONNEGATIVE,  // xmin >= 0
    DOMAIN_POSITIVE,     // xmin > 0
    DOMAIN_UNIT,         // xmin >= 0 and xmax <= 1
    DOMAIN_FROM_P2,      // xmin >= p2
};

// A limit the estimated parameters must meet before the curve is drawn.
enum limit_kind : int16_t {
    LIMIT_NONE,
    LIMIT_ABOVE,     // value > bound: "Can't fit NAME Dist: L = V must be greater than TEXT."
    LIMIT_AT_LEAST,  // value >= bound, the same message
    LIMIT_IN_UNIT,   // 0 < value < 1: "Can't fit NAME Dist: p = V must be in interval [0,1]"
    LIMIT_ABOVE_P1,  // value > p1: "Can't fit NAME Dist: b=V must be greater than P1=a."
};
struct param_limit {
    int16_t kind;
    int16_t source;
    const char* letter;
    double bound;
    // The bound as the message writes it ("0.0", "4.0"); "[0,1]" for
    // LIMIT_IN_UNIT, and the letter of p1 ("a") for LIMIT_ABOVE_P1, whose
    // bound is p1 itself.
    const char* bound_text;
};
constexpr int MAX_PARAM_LIMITS = 2;

// A value of the program's density (fval): its status is one of fval.h's
// FV_VALID, FV_OUTSIDE, FV_RANGE, or DENSITY_NO_VALUE for a pole or
// parameters that give no number at x (fval decides what that means).
struct dist_value {
    double value;
    int16_t status;
};
constexpr int16_t DENSITY_NO_VALUE = 2;

struct dist_row {
    int16_t type;
    const char* name;              // the Fit menu's text
    int16_t parameter_count;       // the parameters the estimator fits (AIC, BIC)
    bool discrete;                 // Binomial, Poisson, Geometric
    dist_parameter parameters[3];  // the panel's parameter lines in order
    uint16_t mag_row;
    uint16_t mse_row;
    int16_t support;
    int16_t data_domain;
    int16_t fitted_domain;
    // A refusal of the data before the estimate, after the data_domain
    // warning: the message, or null when the data may be fitted (the
    // Binomial's "Can't calculate Binomial if mean <= variance."); the
    // function is null for the types that refuse no data.
    const char* (*refuse_data)(const struct freq_dist* fd);
    param_limit limits[MAX_PARAM_LIMITS];  // checked in order
    // The program's estimator (255/0).
    int16_t (*estimate)(struct freq_dist* fd, fit_table_rec* table);
    // The density as the program computes it for the curve, the magnitude
    // and the mse (bare, not scaled by the magnitude).
    dist_value (*density)(double x, const dist_params* p);
    // Whether the parameters define a distribution for the exact functions.
    bool (*valid)(const dist_params* p);
    // The exact natural logarithm of the density or probability at x
    // (-infinity where it is 0); called with valid parameters only.
    double (*log_density)(const dist_params* p, double x);
    // The exact distribution function at x; valid parameters only.
    double (*cdf)(const dist_params* p, double x);
    // 1 - F(x) of a continuous type, with its digits where F is near 1;
    // null for the discrete ones, whose tails are upper_tail's.
    double (*survival)(const dist_params* p, double x);
    // P(X >= k) for an integer k >= 1 of a discrete type (the Binomial's
    // sums its probabilities from k to n); null for the continuous ones.
    double (*upper_tail)(const dist_params* p, double k);
    // The natural logarithm of the first parameter line's value where that
    // value may lie beyond the range of a double (the Weibull's rate); null
    // for the types whose values are always doubles.
    double (*first_log_value)(const dist_params* p);
};

// The row of a type; null outside 1 to NUM_DIST_TYPES.
const dist_row* dist_row_of(int16_t type);
