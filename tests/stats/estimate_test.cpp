// The estimators of the method of moments, the Triangular and the
// Lognormal, with the frame they share, on the headless machine.
//
// Expected parameters come from the moments of known distributions (for
// example M = 2, V = 4/3 are the mean and variance of the Pareto with a = 3,
// b = 4/3), so the estimate must give those parameters back.

#include "stats/estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/state.h"
#include "machine/console.h"
#include "machine/memory.h"
#include "stats/fixtures.h"
#include "stats/fval.h"
#include "support/context.h"
#include "support/harness.h"

namespace {

using dist_test::enters;
using dist_test::fit_checked;
using dist_test::hand_dist;
using dist_test::HandList;

constexpr double PI = 3.141592653589793;
constexpr double UNSET = -7.0;  // a magnitude no estimate can leave behind
const double NaN = std::numeric_limits<double>::quiet_NaN();

void start(const std::string& script = "") {
    vtest::boot(script, /*mouse=*/false);
    vtest::start();
}

void expect_close(double got, double expected, const char* what) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << what << " = " << got;
    } else {
        EXPECT_NEAR(got, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
    }
}

class Estimators : public vtest::Context {};

TEST_F(Estimators, RefuseWhenNothingIsPlotted) {
    start(enters(NUM_DIST_TYPES));
    vtest::Watch watch;
    for (int16_t t = 1; t <= NUM_DIST_TYPES; ++t) {
        SCOPED_TRACE(dist_names[t - 1]);
        EXPECT_EQ(estimate(t, nullptr, &fit_table), 0);
        EXPECT_EQ(fit_table.fitted[t], 0);
    }
    ASSERT_EQ(watch.messages().size(), 18u);
    for (const std::string& m : watch.messages()) {
        EXPECT_EQ(m, "Data must be plotted before it can be fit.");
    }
}

TEST_F(Estimators, MomentsGiveTheParametersBack) {
    struct Case {
        const char* what;
        int16_t type;
        double mean, variance;
        std::vector<std::pair<double, double>> bins;  // x, count
        double p1, p2;
        bool magnitude;  // the parameters pass the validity test
    };
    const double gumbel_v = 4.0 * PI * PI / 6.0;    // b = 2
    const double logistic_v = 4.0 * PI * PI / 3.0;  // b = 2
    const Case cases[] = {
        {"rectangular 5, 3", DT_RECTANGULAR, 5, 3, {{3, 1}, {5, 2}, {7, 1}}, 2, 8, true},
        {"normal 3, 4", DT_NORMAL, 3, 4, {{1, 1}, {3, 2}, {5, 1}}, 3, 2, true},
        {"gamma 2, 1", DT_GAMMA, 2, 1, {{1, 1}, {2, 2}, {3, 1}}, 2, 4, true},
        {"pareto 2, 4/3", DT_PARETO, 2, 4.0 / 3.0, {{1.5, 2}, {2, 1}, {3, 1}}, 3, 4.0 / 3.0, true},
        {"F 1.25, 65/48", DT_F, 1.25, 65.0 / 48.0, {{0.5, 2}, {1, 2}, {2, 1}}, 5, 10, true},
        {"beta 0.4, 0.04", DT_BETA, 0.4, 0.04, {{0.2, 1}, {0.4, 2}, {0.6, 1}}, 2, 3, true},
        {"exponential 0.5", DT_EXPONENTIAL, 0.5, 0.25, {{0.25, 2}, {0.75, 1}}, 2, 0, true},
        {"double exponential 1, 8",
         DT_DOUBLE_EXPONENTIAL,
         1,
         8,
         {{-1, 1}, {1, 2}, {3, 1}},
         1,
         2,
         true},
        {"gumbel 3", DT_GUMBEL, 3, gumbel_v, {{1, 1}, {3, 2}, {5, 1}}, 3 - 0.577216 * 2, 2, true},
        {"chi-square 4", DT_CHI_SQUARE, 4, 8, {{2, 1}, {4, 2}, {6, 1}}, 4, 0, true},
        {"logistic 1", DT_LOGISTIC, 1, logistic_v, {{-1, 1}, {1, 2}, {3, 1}}, 1, 2, true},
        {"t with V = 3", DT_T, 0, 3, {{-1, 1}, {0, 2}, {1, 1}}, 3, 0, true},
        {"binomial 4, 2.4", DT_BINOMIAL, 4, 2.4, {{3, 1}, {4, 2}, {5, 1}}, 0.4, 10, true},
        {"poisson 2.5", DT_POISSON, 2.5, 2.5, {{1, 1}, {2, 2}, {3, 1}}, 2.5, 0, true},
        {"geometric 1, 4", DT_GEOMETRIC, 1, 4, {{0, 2}, {1, 1}, {2, 1}}, 0.25, 0, true},
        // Parameters that fail the validity test stay in the table without a
        // magnitude, and the type still counts as fitted.
        {"binomial mean = variance", DT_BINOMIAL, 2, 2, {{1, 1}, {2, 2}}, 0, NaN, false},
        // rnd truncates toward zero after adding 0.5: M/p = -4 gives -3.
        {"binomial mean < variance", DT_BINOMIAL, 2, 3, {{1, 1}, {2, 2}}, -0.5, -3, false},
        {"t with V below 1", DT_T, 0, 0.5, {{-1, 1}, {0, 2}}, -2, 0, false},
        {"gamma with a negative mean", DT_GAMMA, -2, 1, {{-2, 1}, {-1, 2}}, -2, 4, false},
        {"pareto b below 1",
         DT_PARETO,
         0.5,
         1,
         {{1, 1}, {2, 2}},
         1 + std::sqrt(1.25),
         0.5 * std::sqrt(1.25) / (1 + std::sqrt(1.25)),
         false},
        {"F with M = 1", DT_F, 1, 1, {{0.5, 1}, {1, 2}}, NaN, NaN, false},
        {"beta too wide", DT_BETA, 0.5, 0.5, {{0.2, 1}, {0.5, 2}}, -0.25, -0.25, false},
        {"exponential negative mean", DT_EXPONENTIAL, -1, 1, {{-1, 1}, {0, 2}}, -1, 0, false},
        {"chi-square zero mean", DT_CHI_SQUARE, 0, 1, {{-1, 1}, {1, 1}}, 0, 0, false},
        {"poisson zero mean", DT_POISSON, 0, 1, {{0, 2}, {1, 1}}, 0, 0, false},
        {"geometric mean above variance", DT_GEOMETRIC, 4, 2, {{3, 1}, {4, 2}}, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        auto h = hand_dist(c.mean, c.variance, c.bins);
        fit_table.mag[c.type] = UNSET;
        ASSERT_EQ(fit_checked(static_cast<int16_t>(c.type - 1)), 0);

        EXPECT_EQ(estimate(c.type, &h->fd, &fit_table), 255);
        expect_close(fit_table.p1[c.type], c.p1, "p1");
        if (c.type != DT_EXPONENTIAL && c.type != DT_CHI_SQUARE && c.type != DT_T &&
            c.type != DT_POISSON && c.type != DT_GEOMETRIC) {
            expect_close(fit_table.p2[c.type], c.p2, "p2");
        }
        EXPECT_EQ(fit_table.fitted[c.type], -1);
        EXPECT_EQ(fit_checked(static_cast<int16_t>(c.type - 1)), 255);
        if (c.magnitude) {
            EXPECT_GT(fit_table.mag[c.type], 0.0);
        } else {
            EXPECT_EQ(fit_table.mag[c.type], UNSET);
        }
    }
}

TEST_F(Estimators, SecondFitReusesTheStoredEstimate) {
    start();
    auto h = hand_dist(3, 4, {{1, 1}, {3, 2}, {5, 1}});
    ASSERT_EQ(normcalc(&h->fd, &fit_table), 255);
    double mag = fit_table.mag[DT_NORMAL];
    // Other data under the same histogram must not be looked at again.
    h->fd.mean = 10;
    h->fd.variance = 100;
    h->bins[1].count = 50;
    EXPECT_EQ(normcalc(&h->fd, &fit_table), 255);
    EXPECT_EQ(fit_table.p1[DT_NORMAL], 3.0);
    EXPECT_EQ(fit_table.p2[DT_NORMAL], 2.0);
    EXPECT_EQ(fit_table.mag[DT_NORMAL], mag);
    // The mark is not toggled off by the second call.
    EXPECT_EQ(fit_checked(DT_NORMAL - 1), 255);
}

TEST_F(Estimators, FailedMagnitudeLeavesTheTypeUnfitted) {
    // C = 2 is valid, but every bin lies where the density is undefined.
    start(enters(1));
    vtest::Watch watch;
    auto h = hand_dist(0.5, 1, {{-2, 1}, {-1, 2}});
    fit_table.mag[DT_EXPONENTIAL] = UNSET;
    EXPECT_EQ(expcalc(&h->fd, &fit_table), 0);
    EXPECT_EQ(fit_table.fitted[DT_EXPONENTIAL], 0);
    EXPECT_EQ(fit_checked(DT_EXPONENTIAL - 1), 0);
    EXPECT_EQ(fit_table.mag[DT_EXPONENTIAL], UNSET);
    ASSERT_EQ(watch.messages().size(), 1u);
    EXPECT_EQ(watch.messages()[0], "Denominator = 0 in magcalc().");
}

class Triangular : public vtest::Context {};

TEST_F(Triangular, ModeFromTheHighestBin) {
    // a = 0, b = 4, m = 1: mean 5/3, variance (16 + 1 - 4) / 18 = 13/18.
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> bins;
        double mode;
    };
    const Case cases[] = {
        {"single highest", {{0.5, 2}, {1, 6}, {2, 4}, {3, 2}}, 1},
        {"tie takes the left", {{0.5, 2}, {1, 6}, {2, 6}, {3, 2}}, 1},
        {"tie at the start", {{1, 6}, {2, 6}, {3, 2}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        auto h = hand_dist(5.0 / 3.0, 13.0 / 18.0, c.bins);
        EXPECT_EQ(tricalc(&h->fd, &fit_table), 255);
        EXPECT_EQ(fit_table.p3[DT_TRIANGULAR], c.mode);
        expect_close(fit_table.p1[DT_TRIANGULAR], 0.0, "a");
        expect_close(fit_table.p2[DT_TRIANGULAR], 4.0, "b");
        EXPECT_GT(fit_table.mag[DT_TRIANGULAR], 0.0);
        EXPECT_EQ(fit_table.fitted[DT_TRIANGULAR], -1);
    }
    // A mode off the middle: a = 2, b = 10, m = 8 (mean 20/3, variance
    // (4 + 100 + 64 - 20 - 16 - 80) / 18 = 52/18).
    start();
    auto h = hand_dist(20.0 / 3.0, 52.0 / 18.0, {{3, 1}, {5, 2}, {8, 4}, {9, 3}});
    EXPECT_EQ(tricalc(&h->fd, &fit_table), 255);
    expect_close(fit_table.p1[DT_TRIANGULAR], 2.0, "a");
    expect_close(fit_table.p2[DT_TRIANGULAR], 10.0, "b");
    EXPECT_EQ(fit_table.p3[DT_TRIANGULAR], 8.0);
}

TEST_F(Triangular, NoBinWithTheHighestCount) {
    start(enters(1));
    vtest::Watch watch;
    auto h = hand_dist(2, 1, {{1, 2}, {2, 5}, {3, 2}});
    h->fd.ymax = 7;
    fit_table.p3[DT_TRIANGULAR] = 42;
    EXPECT_EQ(tricalc(&h->fd, &fit_table), 0);
    EXPECT_EQ(fit_table.p3[DT_TRIANGULAR], 42);
    EXPECT_EQ(fit_table.fitted[DT_TRIANGULAR], 0);
    ASSERT_EQ(watch.messages().size(), 1u);
    EXPECT_EQ(watch.messages()[0], "Max bin different than header = 7 in tricalc().");
}

class Lognormal : public vtest::Context {};

TEST_F(Lognormal, UsesThePositiveValuesOnly) {
    const double e = std::exp(1.0);
    struct Case {
        const char* what;
        std::vector<double> values;
    };
    // ln of the positive values: 0, 1, 2, so m = 1 and r = √(2/3) with the
    // divisor n = 3 whatever else the list holds.
    const Case cases[] = {
        {"positive only", {1, e, e * e}},
        {"with 0 and negatives", {-3, -1, 0, 1, e, e * e}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        HandList list(c.values);
        auto h = hand_dist(3, 9, {{1, 1}, {3, 1}, {7, 1}});
        EXPECT_EQ(logncalc(&h->fd, &fit_table), 255);
        expect_close(fit_table.p1[DT_LOGNORMAL], 1.0, "m");
        expect_close(fit_table.p2[DT_LOGNORMAL], std::sqrt(2.0 / 3.0), "r");
        EXPECT_GT(fit_table.mag[DT_LOGNORMAL], 0.0);
        EXPECT_EQ(fit_checked(DT_LOGNORMAL - 1), 255);
    }
}

TEST_F(Lognormal, ValuesOfATinySpreadBesideTheirSize) {
    // The logarithm of a value near 1e15 carries a rounding of about 1e-14,
    // more than the whole spread of the logarithms of values a few units
    // apart: r must still be right to a trillionth of itself.  References
    // from mpmath at 60 digits (the mean and the root mean square distance
    // of the logarithms of the doubles).
    struct Case {
        const char* what;
        std::vector<double> values;
        double m;
        double r;
    };
    std::vector<double> quarters;
    for (int i = 0; i <= 100000; ++i) quarters.push_back(1.7e15 + 0.25 * i);
    std::vector<double> evens;
    for (int i = 0; i <= 100; ++i) evens.push_back(9007199254740992.0 + 2.0 * i);
    std::vector<double> readings;
    for (int i = 0; i <= 1000; ++i) readings.push_back(1e12 * (1 + i * std::ldexp(1.0, -30)));
    const Case cases[] = {
        {"1.7e15 + i/4", quarters, 35.06940464598021, 4.2452650195529794e-12},
        {"2^53 + 2i", evens, 36.736800569677115, 6.473657049138865e-15},
        {"1e12 (1 + i 2^-30)", readings, 27.631021581589692, 2.6911825963927186e-07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The estimate stands before its magnitude over this hand-made
        // histogram, whose box Enter answers, is taken.
        start("key Enter\n");
        HandList list(c.values);
        auto h = hand_dist(3, 9, {{1, 1}, {3, 1}, {7, 1}});
        (void)logncalc(&h->fd, &fit_table);
        EXPECT_NEAR(fit_table.p1[DT_LOGNORMAL], c.m, 4e-16 * c.m);
        EXPECT_NEAR(fit_table.p2[DT_LOGNORMAL], c.r, 1e-13 * c.r);
    }
}

TEST_F(Lognormal, StatusBoxOverTheWorkAndClosedAfter) {
    // The magnitude fails (no bin where the density is defined), so an
    // error box opens over the status box; while it opens, the status box's
    // first row is still to be seen beneath it.  Afterwards the screen is as
    // it was.
    start(enters(1));
    vtest::Watch watch;
    std::set<std::string> first_rows;
    watch.on_look([&first_rows] { first_rows.insert(vtest::box_row(0, 14)); });
    HandList list({1, 2, 3});
    auto h = hand_dist(2, 1, {{-2, 1}, {-1, 1}});
    std::vector<uint8_t> before = vtest::screen_snapshot();
    EXPECT_EQ(logncalc(&h->fd, &fit_table), 0);
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    EXPECT_EQ(first_rows.count("Parameters of the Lognormal distribution are being"), 1u);
    ASSERT_EQ(watch.messages().size(), 1u);
    EXPECT_EQ(watch.messages()[0], "Denominator = 0 in magcalc().");
    EXPECT_EQ(fit_table.fitted[DT_LOGNORMAL], 0);
}

TEST_F(Lognormal, NoStatusBoxRingsThreeBells) {
    start();
    HandList list({1, 2, 3});
    auto h = hand_dist(2, 1, {{1, 1}, {2, 1}});
    uint64_t bells = machine::console_bell_count();
    machine::mem_fail_after(0);
    EXPECT_EQ(logncalc(&h->fd, &fit_table), 0);
    machine::mem_fail_after(-1);
    // One bell from the window that could not be opened, three from the
    // estimator.
    EXPECT_EQ(machine::console_bell_count() - bells, 4u);
    EXPECT_EQ(fit_table.fitted[DT_LOGNORMAL], 0);
}

class Estimate : public vtest::Context {};

TEST_F(Estimate, DispatchesByType) {
    // Each type's estimator writes its own parameters and no other type's.
    // Some of these fits fail their magnitude on this data, each with a box.
    start(enters(NUM_DIST_TYPES));
    vtest::Watch watch;
    auto h = hand_dist(2, 1, {{1, 1}, {2, 2}, {3, 1}});
    HandList list({1, 2, 3});
    constexpr double MARK = 12345.0;
    for (int16_t t = 1; t <= NUM_DIST_TYPES; ++t) {
        if (t == DT_WEIBULL) continue;  // with its progress box: weibull_test.cpp
        SCOPED_TRACE(dist_names[t - 1]);
        for (int16_t u = 1; u <= NUM_DIST_TYPES; ++u) fit_table.p1[u] = MARK;
        estimate(t, &h->fd, &fit_table);
        for (int16_t u = 1; u <= NUM_DIST_TYPES; ++u) {
            if (u == t) {
                EXPECT_NE(fit_table.p1[u], MARK);
            } else {
                EXPECT_EQ(fit_table.p1[u], MARK) << dist_names[u - 1];
            }
        }
    }
    EXPECT_EQ(estimate(0, &h->fd, &fit_table), 0);
    EXPECT_EQ(estimate(19, &h->fd, &fit_table), 0);
}

}  // namespace

namespace {

TEST_F(Estimators, MomentsBeyondTheDoublesAreRefusedWithTheirReason) {
    // A variance beyond the doubles (values near 1e200 a unit of 1e200
    // apart) or below them (near 1e-300) leaves the methods of moments
    // nothing to work with; a count of trials or of degrees of freedom
    // beyond 16 bits cannot be held.  Each estimator says which fit and
    // why, and leaves the type unfitted.
    const double INF = std::numeric_limits<double>::infinity();
    struct Case {
        int16_t type;
        double mean, variance;
        const char* message;
    };
    const char* const OUTSIDE = "the variance of these data is outside the range of numbers.";
    std::vector<Case> cases;
    for (int16_t t :
         {DT_RECTANGULAR, DT_TRIANGULAR, DT_NORMAL, DT_GAMMA, DT_PARETO, DT_F, DT_BETA,
          DT_DOUBLE_EXPONENTIAL, DT_GUMBEL, DT_LOGISTIC, DT_T, DT_BINOMIAL, DT_GEOMETRIC}) {
        cases.push_back({t, 2e200, INF, OUTSIDE});
        cases.push_back({t, 2e-300, 0.0, OUTSIDE});
    }
    // 2M / (M - 1) = 200002 for M = 1.00001; with n = 10 and V = 0.52084,
    // m = 2n²(n - 2) / ((n - 4)V(n - 2)² - 2n²) = 625000; M / (1 - V/M) for
    // M = 4e12, V = 2.5e10 is 4.02516e12.
    cases.push_back({DT_F, 1.00001, 1, "n = 200002 must be at most 32767."});
    cases.push_back({DT_F, 1.25, 0.52084, "m = 625000 must be at most 32767."});
    cases.push_back({DT_BINOMIAL, 4e12, 2.5e10, "n = 4.02516e+12 must be at most 32767."});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << dist_names[c.type - 1] << " " << c.variance);
        start(enters(1));
        auto h = hand_dist(c.mean, c.variance, {{1, 1}, {2, 2}, {3, 1}});
        vtest::Watch watch;
        EXPECT_EQ(estimate(c.type, &h->fd, &fit_table), 0);
        EXPECT_EQ(fit_table.fitted[c.type], 0);
        EXPECT_EQ(watch.messages(),
                  std::vector<std::string>{std::string("Can't fit ") + dist_names[c.type - 1] +
                                           " Dist: " + c.message});
    }
}

}  // namespace
