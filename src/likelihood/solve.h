// What the families' fits share: the records of their outcomes, the checks
// of held parameters and of the support, the special functions of their
// score equations, one-dimensional root finding on a bracket, and a damped
// Newton search for the fits of two or three parameters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "likelihood/likelihood.h"

namespace lik {

// ---- outcomes -----------------------------------------------------------------

// The fit at `found` with the held values put back exactly: the
// log-likelihood of the sample there and the number of free parameters;
// NoMaximum when held values give some observation probability 0, Failed
// when the values define no distribution or give no finite log-likelihood,
// which a family's own arithmetic never should.
MlFit fit_at(int16_t type, const dist_params& found, const Sample& sample, const Fixed& fixed);
MlFit no_maximum(const std::string& message);
MlFit failed(const std::string& message);
MlFit not_available(const std::string& message);

// A value as a message writes it: six significant digits.
std::string number(double value);
// A parameter as the results panel names it ("a = 1.5").
std::string parameter_text(int16_t type, int index, double value);
// "1 observation lies", "3 observations lie".
std::string observations_lie(size_t count);

// Where a parameter's values lie on their own (a relation between two, as
// the Rectangular's a < b, is left to the fit).
enum class Domain { Any, Positive, Probability };
// Whether the held values may be taken at all: each held index is one of the
// type's parameters (the Weibull's scale in p3 is not: it follows from a and
// b) and holds a finite value in its domain.  When not, *refusal says why.
bool held_acceptable(int16_t type, const Fixed& fixed, const std::array<Domain, 3>& domains,
                     MlFit* refusal);
// All of the type's parameters are held.
bool all_held(int16_t type, const Fixed& fixed);
// The parameters as far as they are held, the rest from `free_values`.
dist_params with_held(const Fixed& fixed, const dist_params& free_values);

// ---- the sample ---------------------------------------------------------------

// Counts of the (ascending) values below, at or below, above and at or above
// a bound.
size_t count_below(const Sample& sample, double bound);
size_t count_at_or_below(const Sample& sample, double bound);
size_t count_above(const Sample& sample, double bound);
size_t count_at_or_above(const Sample& sample, double bound);
// The data lie outside a support that no parameter moves: the fit that says
// so ("3 observations lie at or below 0, where every Lognormal has density
// 0").  `where` is the place of the values ("below 0", "at or below 0").
MlFit outside_support(int16_t type, size_t count, const char* where);
// Observations at an end of the support (`where`: "at 0") where the density
// is infinite for a shape parameter (p1..p3 by index) below `edge` and 0
// above it: no maximum unless the shape is held at the edge.  False when the
// fit may go on; else *refusal says why.
bool edge_refuses(int16_t type, size_t count, const char* where, const Fixed& fixed, int index,
                  double edge, const char* shape, MlFit* refusal);
// The checks of a type on x >= 0 whose density at 0 turns on a shape
// parameter: values below 0 leave no maximum (outside_support), values at 0
// what edge_refuses says.  False when the fit may go on.
bool nonnegative_refuses(int16_t type, const Sample& sample, const Fixed& fixed, int index,
                         double edge, const char* shape, MlFit* refusal);
// Held ends a (p1) and b (p2) of a support that moves with them (the
// Rectangular's, the Triangular's): observations beyond them leave no
// maximum.  False when the fit may go on.
bool held_ends_refuse(int16_t type, const Sample& sample, const Fixed& fixed, MlFit* refusal);
// Every value is the same: the likelihood grows without bound as the spread
// (named) shrinks to 0.
MlFit all_equal(const char* spread);

// The mean of the values, and the root mean square of their deviations from
// a centre (the standard deviation with divisor n about the mean, or about a
// held value), taken in units of the largest deviation so that neither
// squares of tiny nor of huge values leave the range of a double.
double mean_of(const Sample& sample);
double rms_about(const Sample& sample, double centre);

// ---- special functions ----------------------------------------------------------

double digamma(double x);
double trigamma(double x);
// ln x - ψ(x), which keeps its digits for large x where the two nearly meet.
double log_minus_digamma(double x);
// The x > 0 with ψ(x) = y.
double inverse_digamma(double y);

// ---- roots ------------------------------------------------------------------------

// The root of a function of one variable that is positive below it and
// negative above it (or the other way), between lo and hi where the signs
// differ, to nearly full precision (Boost's TOMS 748).  NaN when the signs at
// the ends do not differ.
double root_between(const std::function<double(double)>& f, double lo, double hi);
// The root of a function that decreases through 0 on (0, infinity): the
// bracket is found by doubling and halving from `guess`, then
// root_between.  NaN when no sign change is found within 2^±1000 of it.
double root_of_decreasing(const std::function<double(double)>& f, double guess);

// ---- the Newton search ----------------------------------------------------------

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// How a searched coordinate maps to its parameter: as it is, or as
// origin + side * exp(u), which keeps a parameter on one side of its
// origin (side +1 above, -1 below) and makes a scale's search relative.
struct Coordinate {
    double origin = 0;
    double side = 0;  // 0: the parameter is the coordinate itself
    // Beyond this magnitude the parameter is said to run off (the F's
    // degrees of freedom growing without bound, say).
    double ceiling = 1e300;
};

// The log-likelihood with its gradient and Hessian in the parameters at x
// (the first `dims` entries); false where x gives no finite value.
using Objective = std::function<bool(const Vec3& x, double* f, Vec3* g, Mat3* h)>;

struct SearchResult {
    enum Outcome { Converged, RanOff, Stalled, NoStart } outcome = NoStart;
    Vec3 x{};            // the parameters reached
    double f = 0;        // the log-likelihood there
    double gain = 0;     // what one more Newton step would add (0 at the maximum)
    int ran_off = -1;    // the coordinate that passed its ceiling (RanOff)
    int iterations = 0;  // Newton steps taken
};

// A damped Newton search for the maximum from x0: each step solves with the
// Hessian made negative definite where it is not (by a multiple of the
// identity), then halves until the log-likelihood rises enough.  It stops
// when one more step would add less than the rounding of the log-likelihood,
// when a parameter passes its coordinate's ceiling, when no step rises, or
// after `max_steps` steps (Stalled).
SearchResult maximise(int dims, const Objective& objective,
                      const std::array<Coordinate, 3>& coordinates, const Vec3& x0,
                      int max_steps = 500);

}  // namespace lik
