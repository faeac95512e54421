// Standard errors of a maximum-likelihood fit of exact observations, from
// the observed information of the type's log-likelihood (information.cpp).
//
// Some parameters have none.  The Rectangular's ends, the Pareto's b and the
// Triangular's ends are maxima on the edge of the support: the likelihood
// rises until an observation would fall outside, and has no slope of zero
// there.  The Triangular's mode and the Double Exponential's location lie at
// an observation (or between the two middle ones), where the likelihood has
// a corner.  The Binomial's n is a whole number.  Those parameters get no
// error (NaN) and are held at their fitted values for the others' errors,
// which then are the errors given them: the Pareto's a given b = min, the
// Double Exponential's b given the median, the Binomial's p given n.

#include <cmath>
#include <limits>
#include <string>

#include "likelihood/information.h"
#include "likelihood/likelihood.h"

namespace lik {

namespace {

enum class Edge { None, Support, Corner, Whole };

// Why a parameter of a type has no error of its own.
Edge edge_of(int16_t type, size_t i) {
    switch (type) {
        case DT_RECTANGULAR:
            return i < 2 ? Edge::Support : Edge::None;
        case DT_TRIANGULAR:
            return i < 2 ? Edge::Support : Edge::Corner;
        case DT_PARETO:
            return i == 1 ? Edge::Support : Edge::None;
        case DT_DOUBLE_EXPONENTIAL:
            return i == 0 ? Edge::Corner : Edge::None;
        case DT_BINOMIAL:
            return i == 1 ? Edge::Whole : Edge::None;
        default:
            return Edge::None;
    }
}

const char* edge_text(Edge e) {
    switch (e) {
        case Edge::Support:
            return "its maximum lies at the edge of the support";
        case Edge::Corner:
            return "the likelihood has a corner at its maximum";
        case Edge::Whole:
            return "a whole number has no standard error";
        case Edge::None:
            break;
    }
    return "";
}

// The letters of the parameters in `which` as the panel writes them ("a",
// "a and b").
std::string letters(const dist_row* row, const std::array<bool, 3>& which) {
    std::string text;
    int count = 0;
    int total = which[0] + which[1] + which[2];
    for (const dist_parameter& line : row->parameters) {
        if (line.letter == nullptr || line.source < SRC_P1 || line.source > SRC_P3) continue;
        if (!which[static_cast<size_t>(line.source - SRC_P1)]) continue;
        if (count > 0) text += count + 1 == total ? " and " : ", ";
        text += line.letter;
        ++count;
    }
    return text;
}

}  // namespace

Errors standard_errors(int16_t type, const MlFit& fit, const Sample& sample, const Fixed& fixed) {
    Errors e;
    const dist_row* row = dist_row_of(type);
    if (row == nullptr) {
        e.message = "no such distribution";
        return e;
    }
    if (fit.status != Status::Done) {
        e.message = "the fit found no maximum";
        return e;
    }
    if (type == DT_WEIBULL && !(std::isnormal(fit.params.p1) && fit.params.p1 > 0)) {
        e.message = "the rate lies beyond the range of a double";
        return e;
    }

    // The type's parameters that are not held, and which of them have no
    // error of their own.
    std::array<bool, 3> free{};
    for (const dist_parameter& line : row->parameters) {
        if (line.letter == nullptr) continue;
        const int s = line.source == SRC_ONE_MINUS_P1 ? int{SRC_P1} : int{line.source};
        if (s >= SRC_P1 && s <= SRC_P3) free[static_cast<size_t>(s - SRC_P1)] = true;
    }
    std::array<bool, 3> smooth{};
    std::array<std::array<bool, 3>, 4> by_edge{};
    bool any_smooth = false;
    bool any_edge = false;
    for (size_t i = 0; i < 3; ++i) {
        if (fixed.held[i]) free[i] = false;
        if (!free[i]) continue;
        const Edge edge = edge_of(type, i);
        by_edge[static_cast<size_t>(edge)][i] = true;
        smooth[i] = edge == Edge::None;
        any_smooth = any_smooth || smooth[i];
        any_edge = any_edge || !smooth[i];
    }
    // The message names the parameters when some have errors or the
    // reasons differ.
    int reasons = 0;
    for (const std::array<bool, 3>& which : by_edge) reasons += which[0] || which[1] || which[2];
    std::string message;
    for (const Edge edge : {Edge::Support, Edge::Corner, Edge::Whole}) {
        const std::array<bool, 3>& which = by_edge[static_cast<size_t>(edge)];
        if (!(which[0] || which[1] || which[2])) continue;
        if (!message.empty()) message += "; ";
        if (any_smooth || reasons > 1) message += letters(row, which) + ": ";
        message += edge_text(edge);
    }
    if (any_edge && !any_smooth) {
        e.message = message;
        return e;
    }

    const auto loglik = [&](const dist_params& at) {
        dist_params p = at;
        if (type == DT_WEIBULL) p.p3 = std::pow(p.p1, -1.0 / p.p2);
        if (!row->valid(&p)) return -std::numeric_limits<double>::infinity();
        return log_likelihood(type, p, sample);
    };
    e = information_errors(loglik, fit.params, smooth);
    if (!e.available) return e;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (size_t i = 0; i < 3; ++i) {
        if (!free[i] || smooth[i]) continue;
        e.se[i] = nan;
        for (size_t j = 0; j < 3; ++j) {
            if (free[j]) e.correlation[i][j] = e.correlation[j][i] = nan;
        }
    }
    e.message = message;
    return e;
}

}  // namespace lik
