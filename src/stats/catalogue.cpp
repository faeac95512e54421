// The eighteen rows of the catalogue, in Fit-menu order.  Each row points at
// the type's estimator (estimate.cpp, weibull.cpp), its density as the
// program computes it (fval.cpp) and its exact functions (exact.cpp); the
// two small functions only a row needs, the Binomial's refusal of its data
// and the Weibull's logarithm of its rate, are here.
//
// The parameter lines, the limits and the domains are those of the Fit
// command and its results panel: a limit's letter and bound text are what
// the refusal writes, in the order the checks are made.

#include "stats/catalogue.h"

#include <cmath>

#include "core/check.h"
#include "data/freq.h"
#include "stats/estimate.h"
#include "stats/exact.h"
#include "stats/fval.h"
#include "stats/weibull.h"

// Ties each distribution type number to one constant row holding its panel layout, limits and
// functions. Type numbers count from 1 and the arrays from 0, so names and rows are found at type
// - 1, and a compile-time check holds the two tables to that order. A caller fetches a row by
// type, copies the fitted values of that type out of a fit table, and turns a panel line's source
// code into a number with those values. The tables never change at run time, so the lookups need
// no set-up and no order of calls.
constexpr const char* const dist_names[NUM_DIST_TYPES] = {
    "Rectangular", "Triangular", "Normal",    "Gamma",       "Pareto",
    "F",           "Beta",       "Lognormal", "Exponential", "Double Exponential",
    "Gumbel",      "Chi-square", "Logistic",  "t",           "Weibull",
    "Binomial",    "Poisson",    "Geometric",
};

namespace {

// A binomial has mean np and variance np(1 - p), so variance over mean is 1 - p and must lie below
// 1 for p to be positive. A mean of 4 with variance 3 gives p = 0.25 and n = 16; a variance of 5
// would need p = -0.25. The test looks at the data's moments alone, before any parameter is known.
const char* binomial_refusal(const struct freq_dist* fd) {
    // The comparison is negated rather than written as variance >= mean so that a NaN in either
    // moment, which makes every ordering false, is refused too. Equal moments are also refused:
    // they would mean p = 0 and no finite n. Data that are all zeros have 0 for both and end here
    // as well.
    if (!(fd->variance < fd->mean)) return "Can't calculate Binomial if mean <= variance.";
    // Null means the data are accepted; otherwise the result is a string literal, which nobody has
    // to free. The other rows hold a null refuse_data instead of a function that accepts
    // everything, so the pointer must be tested before it is called.
    return nullptr;
}

// The rate a of a fitted Weibull may lie beyond the range of a double; the
// estimator then keeps the scale beside it in p3.
double weibull_first_log_value(const dist_params* p) {
    // All three stored values are needed, although the Weibull row shows only two parameters.
    // Whoever fills the dist_params must therefore carry p3 along with p1 and p2, as
    // dist_params_of does for each type.
    return weibull_log_rate(p->p1, p->p2, p->p3);
}

// Turns a type number into the very pointer held in dist_names, not a copy of the text;
// rows_in_order relies on that when it compares names. There is no range check, but the rows use
// it in a constant expression, where an index outside the array does not compile.
constexpr const char* name_of(int16_t type) {
    return dist_names[type - 1];
}

// Fills the unused places among a row's three panel lines, always after the used ones. A loop over
// the lines should stop at a null text or after three, not at parameter_count: Binomial counts 2
// parameters but has 3 lines, and Geometric counts 1 but has 2, because the complement q is shown
// without being a parameter of its own. The zeros here are fillers, not a source or a panel row to
// use.
constexpr dist_parameter NO_LINE = {nullptr, nullptr, 0, 0};
// Fills the unused places among a row's two limits. It never stands before a real limit, so the
// first LIMIT_NONE ends the list; Triangular and Normal, for instance, have no limits at all. Its
// bound of 0.0 has no meaning, and its texts are null and not to be printed.
constexpr param_limit NO_LIMIT = {LIMIT_NONE, 0, nullptr, 0.0, nullptr};

// Panel rows: the parameter lines at 1, 3 (and 5), then mag and mse.
constexpr uint16_t LINE_1 = 1;
// One-parameter rows such as Exponential have no line here yet keep mag at 5 and mse at 7, the
// same places as in the two-parameter rows.
constexpr uint16_t LINE_2 = 3;
// This is the row where two-parameter types put mag, so a type that uses a third line has to move
// mag and mse down to 7 and 9, as Triangular and Binomial do. Nothing at compile time checks for
// such a clash.
constexpr uint16_t LINE_3 = 5;

// Several fields depend on each other. Continuous rows set survival and leave upper_tail null;
// discrete rows do the reverse, so a caller must choose by what is set. A limit gives its bound
// twice, as number and as text, and both must change together. The order of two limits decides
// which refusal comes first when both fail: Pareto tests b before a. Line order is not storage
// order either: Binomial shows n first but keeps it in p2. Only Weibull sets first_log_value.
constexpr dist_row ROWS[NUM_DIST_TYPES] = {
    {
        .type = DT_RECTANGULAR,
        .name = name_of(DT_RECTANGULAR),
        .parameter_count = 2,
        .discrete = false,
        .parameters = {{"a", "lower end", SRC_P1, LINE_1},
                       {"b", "upper end", SRC_P2, LINE_2},
                       NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_P1_TO_P2,
        .data_domain = DOMAIN_ANY,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = nullptr,
        .limits = {{LIMIT_ABOVE_P1, SRC_P2, "b", 0.0, "a"}, NO_LIMIT},
        .estimate = rectcalc,
        .density = rectangular_density,
        .valid = rectangular_valid,
        .log_density = rectangular_log_density,
        .cdf = rectangular_cdf,
        .survival = rectangular_survival,
        .upper_tail = nullptr,
        .first_log_value = nullptr,
    },
    {
        .type = DT_TRIANGULAR,
        .name = name_of(DT_TRIANGULAR),
        .parameter_count = 3,
        .discrete = false,
        .parameters = {{"a", "lower end", SRC_P1, LINE_1},
                       {"b", "upper end", SRC_P2, LINE_2},
                       {"m", "mode", SRC_P3, LINE_3}},
        .mag_row = 7,
        .mse_row = 9,
        .support = SUPPORT_P1_TO_P2,
        .data_domain = DOMAIN_ANY,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = nullptr,
        .limits = {NO_LIMIT, NO_LIMIT},
        .estimate = tricalc,
        .density = triangular_density,
        .valid = triangular_valid,
        .log_density = triangular_log_density,
        .cdf = triangular_cdf,
        .survival = triangular_survival,
        .upper_tail = nullptr,
        .first_log_value = nullptr,
    },
    {
        .type = DT_NORMAL,
        .name = name_of(DT_NORMAL),
        .parameter_count = 2,
        .discrete = false,
        .parameters = {{"u", "mean", SRC_P1, LINE_1},
                       {"s", "standard deviation", SRC_P2, LINE_2},
                       NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_REAL,
        .data_domain = DOMAIN_ANY,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = nullptr,
        .limits = {NO_LIMIT, NO_LIMIT},
        .estimate = normcalc,
        .density = normal_density,
        .valid = location_scale_valid,
        .log_density = normal_log_density,
        .cdf = normal_cdf,
        .survival = normal_survival,
        .upper_tail = nullptr,
        .first_log_value = nullptr,
    },
    {
        .type = DT_GAMMA,
        .name = name_of(DT_GAMMA),
        .parameter_count = 2,
        .discrete = false,
        .parameters = {{"C", "rate", SRC_P1, LINE_1}, {"r", "shape", SRC_P2, LINE_2}, NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_NONNEGATIVE,
        .data_domain = DOMAIN_NONNEGATIVE,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = nullptr,
        .limits = {{LIMIT_ABOVE, SRC_P1, "C", 0.0, "0.0"}, {LIMIT_ABOVE, SRC_P2, "r", 0.0, "0.0"}},
        .estimate = gamcalc,
        .density = gamma_density,
        .valid = two_positive_valid,
        .log_density = gamma_log_density,
        .cdf = gamma_cdf,
        .survival = gamma_survival,
        .upper_tail = nullptr,
        .first_log_value = nullptr,
    },
    {
        .type = DT_PARETO,
        .name = name_of(DT_PARETO),
        .parameter_count = 2,
        .discrete = false,
        .parameters = {{"a", "shape", SRC_P1, LINE_1}, {"b", "scale", SRC_P2, LINE_2}, NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_FROM_P2,
        .data_domain = DOMAIN_ANY,
        .fitted_domain = DOMAIN_FROM_P2,
        .refuse_data = nullptr,
        .limits = {{LIMIT_ABOVE, SRC_P2, "b", 1.0, "1.0"}, {LIMIT_ABOVE, SRC_P1, "a", 2.0, "2.0"}},
        .estimate = parcalc,
        .density = pareto_density,
        .valid = two_positive_valid,
        .log_density = pareto_log_density,
        .cdf = pareto_cdf,
        .survival = pareto_survival,
        .upper_tail = nullptr,
        .first_log_value = nullptr,
    },
    {
        .type = DT_F,
        .name = name_of(DT_F),
        .parameter_count = 2,
        .discrete = false,
        .parameters = {{"m", "numerator degrees of freedom", SRC_P1, LINE_1},
                       {"n", "denominator degrees of freedom", SRC_P2, LINE_2},
                       NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_NONNEGATIVE,
        .data_domain = DOMAIN_ANY,
        .fitted_domain = DOMAIN_NONNEGATIVE,
        .refuse_data = nullptr,
        .limits = {{LIMIT_AT_LEAST, SRC_P2, "n", 4.0, "4.0"},
                   {LIMIT_ABOVE, SRC_P1, "m", 1.0, "1.0"}},
        .estimate = fcalc,
        .density = f_density,
        .valid = two_positive_valid,
        .log_density = f_log_density,
        .cdf = f_cdf,
        .survival = f_survival,
        .upper_tail = nullptr,
        .first_log_value = nullptr,
    },
    {
        .type = DT_BETA,
        .name = name_of(DT_BETA),
        .parameter_count = 2,
        .discrete = false,
        .parameters = {{"a", "first shape", SRC_P1, LINE_1},
                       {"b", "second shape", SRC_P2, LINE_2},
                       NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_UNIT,
        .data_domain = DOMAIN_ANY,
        .fitted_domain = DOMAIN_UNIT,
        .refuse_data = nullptr,
        .limits = {{LIMIT_AT_LEAST, SRC_P1, "a", 0.0, "0.0"},
                   {LIMIT_AT_LEAST, SRC_P2, "b", 0.0, "0.0"}},
        .estimate = betacalc,
        .density = beta_density,
        .valid = two_positive_valid,
        .log_density = beta_log_density,
        .cdf = beta_cdf,
        .survival = beta_survival,
        .upper_tail = nullptr,
        .first_log_value = nullptr,
    },
    {
        .type = DT_LOGNORMAL,
        .name = name_of(DT_LOGNORMAL),
        .parameter_count = 2,
        .discrete = false,
        .parameters = {{"m", "mean of the logarithm", SRC_P1, LINE_1},
                       {"r", "standard deviation of the logarithm", SRC_P2, LINE_2},
                       NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_POSITIVE,
        .data_domain = DOMAIN_POSITIVE,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = nullptr,
        .limits = {NO_LIMIT, NO_LIMIT},
        .estimate = logncalc,
        .density = lognormal_density,
        .valid = location_scale_valid,
        .log_density = lognormal_log_density,
        .cdf = lognormal_cdf,
        .survival = lognormal_survival,
        .upper_tail = nullptr,
        .first_log_value = nullptr,
    },
    {
        .type = DT_EXPONENTIAL,
        .name = name_of(DT_EXPONENTIAL),
        .parameter_count = 1,
        .discrete = false,
        .parameters = {{"C", "rate", SRC_P1, LINE_1}, NO_LINE, NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_NONNEGATIVE,
        .data_domain = DOMAIN_NONNEGATIVE,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = nullptr,
        .limits = {{LIMIT_ABOVE, SRC_P1, "C", 0.0, "0.0"}, NO_LIMIT},
        .estimate = expcalc,
        .density = exponential_density,
        .valid = one_positive_valid,
        .log_density = exponential_log_density,
        .cdf = exponential_cdf,
        .survival = exponential_survival,
        .upper_tail = nullptr,
        .first_log_value = nullptr,
    },
    {
        .type = DT_DOUBLE_EXPONENTIAL,
        .name = name_of(DT_DOUBLE_EXPONENTIAL),
        .parameter_count = 2,
        .discrete = false,
        .parameters = {{"a", "location", SRC_P1, LINE_1}, {"b", "scale", SRC_P2, LINE_2}, NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_REAL,
        .data_domain = DOMAIN_ANY,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = nullptr,
        .limits = {NO_LIMIT, NO_LIMIT},
        .estimate = dexpcalc,
        .density = double_exponential_density,
        .valid = location_scale_valid,
        .log_density = double_exponential_log_density,
        .cdf = double_exponential_cdf,
        .survival = double_exponential_survival,
        .upper_tail = nullptr,
        .first_log_value = nullptr,
    },
    {
        .type = DT_GUMBEL,
        .name = name_of(DT_GUMBEL),
        .parameter_count = 2,
        .discrete = false,
        .parameters = {{"a", "location", SRC_P1, LINE_1}, {"b", "scale", SRC_P2, LINE_2}, NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_REAL,
        .data_domain = DOMAIN_ANY,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = nullptr,
        .limits = {NO_LIMIT, NO_LIMIT},
        .estimate = gumbcalc,
        .density = gumbel_density,
        .valid = location_scale_valid,
        .log_density = gumbel_log_density,
        .cdf = gumbel_cdf,
        .survival = gumbel_survival,
        .upper_tail = nullptr,
        .first_log_value = nullptr,
    },
    {
        .type = DT_CHI_SQUARE,
        .name = name_of(DT_CHI_SQUARE),
        .parameter_count = 1,
        .discrete = false,
        .parameters = {{"k", "degrees of freedom", SRC_P1, LINE_1}, NO_LINE, NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_NONNEGATIVE,
        .data_domain = DOMAIN_NONNEGATIVE,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = nullptr,
        .limits = {{LIMIT_AT_LEAST, SRC_P1, "k", 0.0, "0.0"}, NO_LIMIT},
        .estimate = chicalc,
        .density = chi_square_density,
        .valid = one_positive_valid,
        .log_density = chi_square_log_density,
        .cdf = chi_square_cdf,
        .survival = chi_square_survival,
        .upper_tail = nullptr,
        .first_log_value = nullptr,
    },
    {
        .type = DT_LOGISTIC,
        .name = name_of(DT_LOGISTIC),
        .parameter_count = 2,
        .discrete = false,
        .parameters = {{"a", "location", SRC_P1, LINE_1}, {"b", "scale", SRC_P2, LINE_2}, NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_REAL,
        .data_domain = DOMAIN_ANY,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = nullptr,
        .limits = {NO_LIMIT, NO_LIMIT},
        .estimate = logicalc,
        .density = logistic_density,
        .valid = location_scale_valid,
        .log_density = logistic_log_density,
        .cdf = logistic_cdf,
        .survival = logistic_survival,
        .upper_tail = nullptr,
        .first_log_value = nullptr,
    },
    {
        .type = DT_T,
        .name = name_of(DT_T),
        .parameter_count = 1,
        .discrete = false,
        .parameters = {{"k", "degrees of freedom", SRC_P1, LINE_1}, NO_LINE, NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_REAL,
        .data_domain = DOMAIN_ANY,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = nullptr,
        .limits = {{LIMIT_AT_LEAST, SRC_P1, "k", 2.0, "2.0"}, NO_LIMIT},
        .estimate = tcalc,
        .density = t_density,
        .valid = one_positive_valid,
        .log_density = t_log_density,
        .cdf = t_cdf,
        .survival = t_survival,
        .upper_tail = nullptr,
        .first_log_value = nullptr,
    },
    {
        .type = DT_WEIBULL,
        .name = name_of(DT_WEIBULL),
        .parameter_count = 2,
        .discrete = false,
        .parameters = {{"a", "rate", SRC_P1, LINE_1}, {"b", "shape", SRC_P2, LINE_2}, NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_NONNEGATIVE,
        .data_domain = DOMAIN_POSITIVE,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = nullptr,
        .limits = {NO_LIMIT, NO_LIMIT},
        .estimate = weibcalc,
        .density = weibull_density,
        .valid = weibull_valid,
        .log_density = weibull_log_density,
        .cdf = weibull_cdf,
        .survival = weibull_survival,
        .upper_tail = nullptr,
        .first_log_value = weibull_first_log_value,
    },
    {
        .type = DT_BINOMIAL,
        .name = name_of(DT_BINOMIAL),
        .parameter_count = 2,
        .discrete = true,
        .parameters = {{"n", "trials", SRC_P2, LINE_1},
                       {"p", "probability", SRC_P1, LINE_2},
                       {"q", "complement", SRC_ONE_MINUS_P1, LINE_3}},
        .mag_row = 7,
        .mse_row = 9,
        .support = SUPPORT_COUNTS_TO_P2,
        .data_domain = DOMAIN_NONNEGATIVE,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = binomial_refusal,
        .limits = {{LIMIT_IN_UNIT, SRC_P1, "p", 0.0, "[0,1]"},
                   {LIMIT_ABOVE, SRC_P2, "n", 0.0, "0.0"}},
        .estimate = binocalc,
        .density = binomial_density,
        .valid = binomial_valid,
        .log_density = binomial_log_density,
        .cdf = binomial_cdf,
        .survival = nullptr,
        .upper_tail = binomial_upper_tail,
        .first_log_value = nullptr,
    },
    {
        .type = DT_POISSON,
        .name = name_of(DT_POISSON),
        .parameter_count = 1,
        .discrete = true,
        .parameters = {{"C", "mean", SRC_P1, LINE_1}, NO_LINE, NO_LINE},
        .mag_row = 5,
        .mse_row = 7,
        .support = SUPPORT_COUNTS,
        .data_domain = DOMAIN_NONNEGATIVE,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = nullptr,
        .limits = {{LIMIT_ABOVE, SRC_P1, "C", 0.0, "0.0"}, NO_LIMIT},
        .estimate = poiscalc,
        .density = poisson_density,
        .valid = one_positive_valid,
        .log_density = poisson_log_density,
        .cdf = poisson_cdf,
        .survival = nullptr,
        .upper_tail = poisson_upper_tail,
        .first_log_value = nullptr,
    },
    {
        .type = DT_GEOMETRIC,
        .name = name_of(DT_GEOMETRIC),
        .parameter_count = 1,
        .discrete = true,
        .parameters = {{"p", "probability", SRC_P1, LINE_1},
                       {"q", "complement", SRC_ONE_MINUS_P1, LINE_2},
                       NO_LINE},
        .mag_row = 7,
        .mse_row = 9,
        .support = SUPPORT_COUNTS,
        .data_domain = DOMAIN_NONNEGATIVE,
        .fitted_domain = DOMAIN_ANY,
        .refuse_data = nullptr,
        .limits = {{LIMIT_IN_UNIT, SRC_P1, "p", 0.0, "[0,1]"}, NO_LIMIT},
        .estimate = geomcalc,
        .density = geometric_density,
        .valid = geometric_valid,
        .log_density = geometric_log_density,
        .cdf = geometric_cdf,
        .survival = nullptr,
        .upper_tail = geometric_upper_tail,
        .first_log_value = nullptr,
    },
};

// Each row stands at its type's place.  (That the discrete types are the
// ones with an upper tail is the catalogue test's: a function's address is
// no constant in every build.)
constexpr bool rows_in_order() {
    // The loop counts type numbers, from 1 up to and including NUM_DIST_TYPES, because the type is
    // what each row is compared with.
    for (int16_t t = 1; t <= NUM_DIST_TYPES; ++t) {
        // This is the same type - 1 step that dist_row_of takes, so what is proved here holds for
        // that lookup.
        const dist_row& row = ROWS[t - 1];
        // The names are compared as pointers, which works because both sides come from dist_names;
        // a row that spelled out its own literal would not match dependably. Testing both fields
        // also catches a copied row whose type was changed but whose name_of argument was not.
        // With the Normal and Gamma rows swapped, t = 3 would meet type 4 and the result would be
        // false.
        if (row.type != t || row.name != dist_names[t - 1]) return false;
    }
    return true;
}
// A misplaced row stops the build instead of silently giving one distribution the functions of
// another. A new type therefore needs its number, its name and its row at the same place in all
// three.
static_assert(rows_in_order(), "the rows stand in Fit-menu order");

}  // namespace

// Hands out a pointer into the constant table: it stays valid for the whole run, must not be
// freed, and is the same for every call with the same type.
const dist_row* dist_row_of(int16_t type) {
    // Without this test type 0 would read the element before the table and type 19 the one after
    // it. The answer for such a number is null, so callers with an unchecked type must test the
    // result.
    if (type < 1 || type > NUM_DIST_TYPES) return nullptr;
    // No search is needed: type 3 gives ROWS[2], the Normal row.
    return &ROWS[type - 1];
}

// Gathers one type's values from the table's three parallel arrays into a small struct returned by
// value, so later changes to the table do not reach it. The table pointer is used untested and
// must not be null.
dist_params dist_params_of(int16_t type, const fit_table_rec* table) {
    // Unlike dist_row_of, this has no null to return, so a valid type is a precondition. The
    // bounds name the first and last types; one added after Geometric would need the upper bound
    // moved.
    VX_CHECK(type >= DT_RECTANGULAR && type <= DT_GEOMETRIC);
    // These arrays are indexed by the type itself, not by type - 1: Beta, type 7, reads element 7
    // here but stands at ROWS[6]. All three values are copied whatever the type's parameter count,
    // which is how the Weibull's p3 gets through.
    return {table->p1[type], table->p2[type], table->p3[type]};
}

double param_value(const dist_params* p, int16_t source) {
    switch (source) {
        case SRC_P1:
            return p->p1;
        case SRC_P2:
            return p->p2;
        // Among the rows only Triangular's mode is read this way; the Weibull's p3 has no line and
        // is used through first_log_value.
        case SRC_P3:
            return p->p3;
        case SRC_ONE_MINUS_P1:
            // The complement is worked out on each request and not stored, so q cannot disagree
            // with p. Binomial and Geometric both show it.
            return 1.0 - p->p1;
        default:
            // An unknown code gives NaN, which cannot pass for a real parameter: it spreads
            // through arithmetic, and any ordering test against a bound comes out false.
            return std::nan("");
    }
}
