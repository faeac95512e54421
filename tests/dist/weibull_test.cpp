// The Weibull estimator on the headless machine: the iteration to the
// maximum-likelihood shape, its progress box, and the ways it stops (the
// limit, Escape, a click on "Cancel"), with the poll at every 101st value.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/state.h"
#include "dist/estimate.h"
#include "dist/fixtures.h"
#include "dist/fval.h"
#include "machine/memory.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"

namespace {

using dist_test::hand_dist;
using dist_test::HandList;

// Keeps the script alive while the iteration polls: every poll is an input
// query, and a used-up script ends the program at the next one.
const char* const KEEP_ALIVE = "wait 1000000\n";

// Quantiles of a Weibull distribution of shape 1.7 and scale 3, in
// ascending order: a smooth sample whose estimate is known.
std::vector<double> weibull_sample(int n) {
    std::vector<double> x;
    for (int i = 0; i < n; ++i)
        x.push_back(3.0 * std::pow(-std::log(1.0 - (i + 0.5) / n), 1 / 1.7));
    return x;
}

// b after the first pass and after each of `passes` more, by the fixed-point
// rule b = n / (n·S1/S2 − S3) over the positive values, worked here apart
// from the estimator.
double b_after(const std::vector<double>& values, double b0, int passes) {
    double n = 0.0;
    double s3 = 0.0;
    for (double x : values) {
        if (x > 0) {
            n += 1.0;
            s3 += std::log(x);
        }
    }
    double b = b0;
    for (int k = 0; k <= passes; ++k) {
        double s1 = 0.0;
        double s2 = 0.0;
        for (double x : values) {
            if (x > 0) {
                s1 += std::pow(x, b) * std::log(x);
                s2 += std::pow(x, b);
            }
        }
        b = n / (n * s1 / s2 - s3);
    }
    return b;
}

double rate_for(const std::vector<double>& values, double b) {
    double n = 0.0;
    double s2 = 0.0;
    for (double x : values) {
        if (x > 0) {
            n += 1.0;
            s2 += std::pow(x, b);
        }
    }
    return n / s2;
}

std::unique_ptr<dist_test::HandDist> positive_bins() {
    return hand_dist(2.7, 2.6, {{0.5, 20}, {1.5, 60}, {2.5, 80}, {3.5, 70}, {4.5, 40}, {5.5, 30}});
}

void start(const std::string& script, bool mouse) {
    vtest::boot(script, mouse);
    vtest::start();
}

class Weibull : public vtest::Context {};

TEST_F(Weibull, ConvergesToTheMaximumLikelihoodEstimate) {
    // The root of 1/b + mean(ln x) − Σx^b·ln x / Σx^b = 0 for this sample,
    // found by SciPy's brentq (xtol 1e-15), and a = n / Σx^b there:
    // b = 1.7042224496330571, a = 0.1537897657563951.  The iteration stops
    // once b moves by at most 1e-6, within 1e-6 of the root.
    struct Case {
        const char* what;
        std::vector<double> extra;  // non-positive values, which take no part
    };
    const Case cases[] = {
        {"positive values", {}},
        {"with 0 and negatives", {-5, -2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(KEEP_ALIVE, false);
        std::vector<double> values = c.extra;
        for (double x : weibull_sample(300)) values.push_back(x);
        HandList list(values);
        auto h = positive_bins();
        uint64_t idles = vtest::host().idle_calls();
        EXPECT_EQ(weibcalc(&h->fd, &fit_table), 255);
        EXPECT_NEAR(fit_table.p2[DT_WEIBULL], 1.7042224496330571, 1e-6);
        EXPECT_NEAR(fit_table.p1[DT_WEIBULL], 0.1537897657563951, 1e-6);
        EXPECT_GT(fit_table.mag[DT_WEIBULL], 0.0);
        EXPECT_EQ(fit_table.fitted[DT_WEIBULL], -1);
        EXPECT_EQ(dist_test::fit_checked(DT_WEIBULL - 1), 255);
        // Work, not a wait: the iteration never tells the host it is idle.
        EXPECT_EQ(vtest::host().idle_calls(), idles);
    }
}

TEST_F(Weibull, LimitAboveTheFirstChangeStopsAtTheFirstB) {
    start(KEEP_ALIVE, false);
    std::vector<double> values = weibull_sample(300);
    HandList list(values);
    auto h = positive_bins();
    set_field_text(weibull_limit_text, "1000");
    set_field_text(weibull_b_text, "2.5");
    EXPECT_EQ(weibcalc(&h->fd, &fit_table), 255);
    double b1 = b_after(values, 2.5, 0);
    EXPECT_NEAR(fit_table.p2[DT_WEIBULL], b1, 1e-12 * b1);
    EXPECT_NEAR(fit_table.p1[DT_WEIBULL], rate_for(values, b1), 1e-12);
}

TEST_F(Weibull, EscapeEndsThePassInWhichThe101stValueFalls) {
    // The poll comes at every 101st value of the recomputing passes, the
    // count carried from pass to pass; Escape seen there ends the iteration
    // once that pass is done, and its b is kept.
    struct Case {
        int n;
        int passes;  // recomputing passes run, the last one included
    };
    const Case cases[] = {{300, 1}, {101, 1}, {100, 2}, {51, 2}, {50, 3}, {34, 3}, {20, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        start(std::string("key Esc\n") + KEEP_ALIVE, false);
        set_field_text(weibull_limit_text, "0");
        std::vector<double> values = weibull_sample(c.n);
        HandList list(values);
        auto h = positive_bins();
        EXPECT_EQ(weibcalc(&h->fd, &fit_table), 255);
        double b = b_after(values, 1.0, c.passes);
        EXPECT_NEAR(fit_table.p2[DT_WEIBULL], b, 1e-12 * b);
        EXPECT_NEAR(fit_table.p1[DT_WEIBULL], rate_for(values, b), 1e-12);
        EXPECT_EQ(fit_table.fitted[DT_WEIBULL], -1);
    }
}

TEST_F(Weibull, ClickOnCancel) {
    // The progress box and the button as they stand at the first poll, and
    // the screen once the estimator is done.
    start(std::string("click 484 128\n") + KEEP_ALIVE, true);
    set_field_text(weibull_limit_text, "0");
    std::vector<double> values = weibull_sample(300);
    HandList list(values);
    auto h = positive_bins();
    vtest::Watch watch;
    std::vector<std::string> rows;
    // The click turns the inside of the oval white for a moment.
    bool flashed = false;
    // The first look once the button carries its text: the first poll.
    watch.on_look([&] {
        if (vtest::rect_is_colour(474, 125, 494, 131, 15)) flashed = true;
        if (!rows.empty() || vtest::text_at(460, 125, 6, 14) != "Cancel") return;
        // Row 3 up to the button, which stands over the box's right end.
        rows = {vtest::box_row(0, 14), vtest::box_row(1, 14),
                vtest::trimmed(vtest::text_at(116, 105 + 8 * 3, 42, 15))};
    });
    std::vector<uint8_t> before = vtest::screen_snapshot();
    EXPECT_EQ(weibcalc(&h->fd, &fit_table), 255);

    double b1 = b_after(values, 1.0, 0);
    char shown[64];
    snprintf(shown, sizeof shown, "b = %-g", b1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "Parameters of the Weibull distribution are being");
    EXPECT_EQ(rows[1], "calculated.");
    EXPECT_EQ(rows[2], shown);

    EXPECT_TRUE(flashed);

    double b2 = b_after(values, 1.0, 1);
    EXPECT_NEAR(fit_table.p2[DT_WEIBULL], b2, 1e-12 * b2);
    EXPECT_NEAR(fit_table.p1[DT_WEIBULL], rate_for(values, b2), 1e-12);
    // Button and box are gone, and what lay beneath is back.
    EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
}

TEST_F(Weibull, OtherKeysAndClicksElsewhereDoNotCancel) {
    start(std::string("key x\nkey Enter\nclick 300 300\nclick 460 160\n") + KEEP_ALIVE, true);
    std::vector<double> values = weibull_sample(300);
    HandList list(values);
    auto h = positive_bins();
    EXPECT_EQ(weibcalc(&h->fd, &fit_table), 255);
    EXPECT_NEAR(fit_table.p2[DT_WEIBULL], 1.7042224496330571, 1e-6);
}

TEST_F(Weibull, EscapeEndsAnIterationWithoutPositiveValues) {
    // No positive value: b is not a number and never settles, and no counter
    // reaches a poll; Escape must still end it.  The magnitude then fails.
    start(std::string("key Esc\nidle\nkey Enter\n") + KEEP_ALIVE, false);
    vtest::Watch watch;
    HandList list({-3, -1, 0});
    auto h = hand_dist(-1, 2, {{-3, 1}, {-1, 1}, {0, 1}});
    EXPECT_EQ(weibcalc(&h->fd, &fit_table), 0);
    EXPECT_EQ(fit_table.fitted[DT_WEIBULL], 0);
    ASSERT_EQ(watch.messages().size(), 1u);
    EXPECT_EQ(watch.messages()[0], "Denominator = 0 in magcalc().");
}

TEST_F(Weibull, ShortOfMemory) {
    // Allocation k fails, for k = 0, 1, ...: while the box or the button
    // cannot be opened the estimator gives up with the screen untouched;
    // past them, without room to keep the values, the passes read the list
    // again and give the same estimate.
    std::vector<double> values = weibull_sample(300);
    double a = 0.0;
    double b = 0.0;
    {
        start(KEEP_ALIVE, false);
        HandList list(values);
        auto h = positive_bins();
        ASSERT_EQ(weibcalc(&h->fd, &fit_table), 255);
        a = fit_table.p1[DT_WEIBULL];
        b = fit_table.p2[DT_WEIBULL];
    }
    bool fitted = false;
    for (long k = 0; k < 12 && !fitted; ++k) {
        SCOPED_TRACE(k);
        start(KEEP_ALIVE, false);
        HandList list(values);
        auto h = positive_bins();
        std::vector<uint8_t> before = vtest::screen_snapshot();
        machine::mem_fail_after(k);
        int16_t result = weibcalc(&h->fd, &fit_table);
        machine::mem_fail_after(-1);
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
        if (result == 0) {
            EXPECT_EQ(fit_table.fitted[DT_WEIBULL], 0);
            continue;
        }
        fitted = true;
        EXPECT_EQ(fit_table.p2[DT_WEIBULL], b);
        EXPECT_EQ(fit_table.p1[DT_WEIBULL], a);
        EXPECT_GT(k, 0);
    }
    EXPECT_TRUE(fitted);
}

}  // namespace
