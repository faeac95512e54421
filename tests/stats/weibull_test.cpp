// The Weibull estimator on the headless machine: the iteration to the
// maximum-likelihood shape, its progress box, and the ways it stops (the
// limit, Escape, a click on "Cancel"), with the poll at every 101st value.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/state.h"
#include "data/freq.h"
#include "machine/memory.h"
#include "stats/estimate.h"
#include "stats/fixtures.h"
#include "stats/fval.h"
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

TEST_F(Weibull, NoShapeWithoutTwoDifferentPositiveValues) {
    // With one positive value, or several equal ones, the likelihood grows
    // without bound with b; without any there is nothing to fit.  The
    // estimator says so before any iteration and leaves the screen as it
    // was.
    const std::vector<std::vector<double>> data = {{-3, -1, 0}, {0, 1}, {-1, 3, 3}};
    for (const std::vector<double>& values : data) {
        SCOPED_TRACE(values.size());
        start(dist_test::enters(1) + KEEP_ALIVE, false);
        HandList list(values);
        auto h = hand_dist(-1, 2, {{-3, 1}, {-1, 1}, {0, 1}});
        std::vector<uint8_t> before = vtest::screen_snapshot();
        vtest::Watch watch;
        EXPECT_EQ(weibcalc(&h->fd, &fit_table), 0);
        EXPECT_EQ(fit_table.fitted[DT_WEIBULL], 0);
        EXPECT_EQ(watch.messages(),
                  std::vector<std::string>{
                      "Can't fit Weibull Dist: it needs two or more different positive values."});
        EXPECT_EQ(vtest::count_differences(before, vtest::screen_snapshot()), 0);
    }
}

// The values of a sample file, ascending.
std::vector<double> sample_file(const char* name) {
    std::vector<double> x;
    std::ifstream in(std::string(VELDRIX_SOURCE_DIR) + "/samples/" + name);
    for (double v = 0; in >> v;) x.push_back(v);
    std::sort(x.begin(), x.end());
    return x;
}

// n quantiles of a distribution given by its quantile function.
std::vector<double> quantiles(int n, double (*q)(double)) {
    std::vector<double> x;
    for (int i = 0; i < n; ++i) x.push_back(q((i + 0.5) / n));
    return x;
}

// What an estimate left: its result, b, ln a (a = scale^-b where a itself
// lies beyond the doubles and the scale stands in p3) and the last "b = "
// line of the progress box.
struct WeibullFit {
    int16_t result;
    double b;
    double log_a;
    std::string shown;
};

WeibullFit fit_values(const std::vector<double>& values, const char* b0, const char* limit,
                      long fail_after = -1) {
    const std::string script = KEEP_ALIVE;
    start(script, false);
    if (b0 != nullptr) set_field_text(weibull_b_text, b0);
    if (limit != nullptr) set_field_text(weibull_limit_text, limit);
    HandList list(values);
    struct freq_dist* fd = nullptr;
    int16_t bins = 20;
    EXPECT_EQ(makebins(raw_list, &fd, &bins, 2), 255);
    vtest::Watch watch;
    WeibullFit fit = {0, 0.0, 0.0, ""};
    watch.on_look([&] {
        std::string row = vtest::trimmed(vtest::text_at(116, 105 + 8 * 3, 38, 15));
        if (row.rfind("b = ", 0) == 0) fit.shown = row;
    });
    machine::mem_fail_after(fail_after);
    fit.result = weibcalc(fd, &fit_table);
    machine::mem_fail_after(-1);
    fit.b = fit_table.p2[DT_WEIBULL];
    const double a = fit_table.p1[DT_WEIBULL];
    fit.log_a = std::isnormal(a) ? std::log(a) : -fit.b * std::log(fit_table.p3[DT_WEIBULL]);
    EXPECT_TRUE(watch.messages().empty()) << watch.messages()[0];
    free_freq_dist(&fd);
    return fit;
}

TEST_F(Weibull, EndsByItselfOnTheMaximumLikelihoodShape) {
    // The root b of 1/b + mean(ln x) - Σ x^b·ln x / Σ x^b = 0 and ln a,
    // a = n / Σ x^b, worked by bisection in Python's decimal arithmetic
    // with 60 digits on the values as doubles (SciPy 1.10.1's weibull_min.fit(floc=0) agrees to its
    // own tolerance where it copes: 2040.78208 for the shaft diameters,
    // 1.82123 for the lifetimes, 0.149777 for the heavy tail).  The
    // iteration as written stops once b moves by at most 1e-6, within
    // about 2e-5 of the root at its slowest; ln a moves with b by about
    // the logarithm of the largest value.  With a limit of 0 the estimate
    // ends by itself too, on the root to the precision of a double.
    struct Case {
        const char* what;
        std::vector<double> values;
        const char* b0;  // null: the default 1.0
        double b, log_a;
    };
    const Case cases[] = {
        // x^b overflows after the first pass; b is near 2041 and a near
        // 7.3e-2854.
        {"shaft diameters", sample_file("measurements.txt"), nullptr, 2040.7820730058932,
         -6569.590181695113},
        {"lifetimes", sample_file("lifetimes.txt"), nullptr, 1.8212318737025803,
         -13.045033359349231},
        // Heavy tails: the iteration as written jumps between two values.
        {"Pareto quantiles", quantiles(300, [](double u) { return std::pow(1 - u, -1 / 1.5); }),
         nullptr, 1.0343394884662398, -1.0794417109434724},
        {"values from 1 to 1e8",
         {1, 2, 3, 5, 10, 30, 100, 1e3, 1e5, 1e8},
         nullptr,
         0.14977718230384185,
         -1.2189779656408106},
        // Shapes at the ends of the range a user meets.
        {"shape 0.05", quantiles(300, [](double u) { return std::pow(-std::log(1 - u), 20.0); }),
         nullptr, 0.05012418969508993, 0.0001109591201025396},
        {"shape 1e5", quantiles(300, [](double u) { return 3 * std::pow(-std::log(1 - u), 1e-5); }),
         nullptr, 100248.37939008331, -110134.10140604926},
        // Spreads tiny beside the values.
        {"10000001 to 10000003",
         {10000001, 10000002, 10000003},
         nullptr,
         13949576.445856031,
         -224840610.80039254},
        {"1.000001 to 1.000003",
         {1.000001, 1.000002, 1.000003},
         nullptr,
         1394960.3405389877,
         -3.355732306691391},
        {"near 4e12",
         {4e12, 4.0000001e12, 4.0000002e12, 4.0000003e12, 4.0000004e12},
         nullptr,
         31579284.420932744,
         -916346060.715926},
        // Values near the ends of the doubles.
        {"near 1e300",
         {1e300, 2e300, 3e300, 5e300, 8e300},
         nullptr,
         1.5978996890484345,
         -1106.1052604663694},
        {"near 1e-300",
         {1e-300, 2e-300, 3e-300, 5e-300, 8e-300},
         nullptr,
         1.5978996890484345,
         1101.4747419952785},
        {"near 1.7e308",
         {1.5e308, 1.6e308, 1.6e308, 1.7e308},
         nullptr,
         25.01822086604043,
         -17755.110208405946},
        // Starting values at which the first pass gives no positive b.
        {"started at 0", {1, 2, 3, 4}, "0", 2.45319694663216, -2.5508726206488217},
        {"started at -1", {1, 2, 3, 4}, "-1", 2.45319694663216, -2.5508726206488217},
        {"started at 100", {1, 2, 3, 4}, "100", 2.45319694663216, -2.5508726206488217},
    };
    for (const Case& c : cases) {
        for (const char* limit : {"0.000001", "0"}) {
            SCOPED_TRACE(testing::Message() << c.what << ", limit " << limit);
            const double tol_b =
                limit[0] == '0' && limit[1] == '\0' ? 1e-12 * c.b : 2e-5 + 1e-12 * c.b;
            const double top = *std::max_element(c.values.begin(), c.values.end());
            const double tol_log_a =
                (std::fabs(std::log(top)) + 1) * tol_b + 1e-12 * std::fabs(c.log_a);
            WeibullFit fit = fit_values(c.values, c.b0, limit);
            EXPECT_EQ(fit.result, 255);
            EXPECT_NEAR(fit.b, c.b, tol_b);
            EXPECT_NEAR(fit.log_a, c.log_a, tol_log_a);
            EXPECT_TRUE(std::isfinite(fit_table.mag[DT_WEIBULL]) && fit_table.mag[DT_WEIBULL] > 0);
        }
    }
}

TEST_F(Weibull, EscapeEndsTheRootFinderToo) {
    // On heavy tails the iteration as written gives way to the root finder
    // after a few passes; its passes show their b and poll as the
    // iteration's do, and Escape ends it after the pass in progress with
    // the b it reached, short of the root (1.03434, see above).  Escape
    // comes after 10 or 12 ms of the virtual clock, one for each input
    // query: within the root finder's first passes.
    const std::vector<double> values =
        quantiles(300, [](double u) { return std::pow(1 - u, -1 / 1.5); });
    for (int wait_ms : {10, 12}) {
        SCOPED_TRACE(wait_ms);
        start("wait " + std::to_string(wait_ms) + "\nkey Esc\n" + KEEP_ALIVE, false);
        HandList list(values);
        auto h = positive_bins();
        vtest::Watch watch;
        std::vector<std::string> shown;
        watch.on_look([&] {
            std::string row = vtest::trimmed(vtest::text_at(116, 105 + 8 * 3, 38, 15));
            if (row.rfind("b = ", 0) == 0 && (shown.empty() || shown.back() != row)) {
                shown.push_back(row);
            }
        });
        EXPECT_EQ(weibcalc(&h->fd, &fit_table), 255);
        EXPECT_EQ(fit_table.fitted[DT_WEIBULL], -1);
        const double b = fit_table.p2[DT_WEIBULL];
        EXPECT_GT(std::fabs(b - 1.0343394884662398), 1e-4) << "ended short of the root";
        // The iteration as written shows two values before it gives way
        // (1.09722, 0.932195: b moves further the second time); the root
        // finder had shown a b of its own when Escape was seen.  (A look
        // at the box comes with each poll, so the b of the last pass,
        // shown after it, is not seen here.)
        ASSERT_GT(shown.size(), 2u);
        EXPECT_EQ(shown[0], "b = 1.09722");
        EXPECT_EQ(shown[1], "b = 0.932195");
    }
}

TEST_F(Weibull, ShortOfMemoryInTheRootFinder) {
    // Heavy tails take the estimate to the root finder and its sums over
    // ln(x / top), kept when there is memory.  Allocation k fails, for
    // k = 0, 1, ...: every estimate that is made is the same to the last
    // digit, whichever of the copies could be kept.
    const std::vector<double> values =
        quantiles(300, [](double u) { return std::pow(1 - u, -1 / 1.5); });
    const WeibullFit whole = fit_values(values, nullptr, nullptr);
    ASSERT_EQ(whole.result, 255);
    int made = 0;
    for (long k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        const WeibullFit fit = fit_values(values, nullptr, nullptr, k);
        if (fit.result == 0) continue;
        ++made;
        EXPECT_EQ(fit.b, whole.b);
        EXPECT_EQ(fit.log_a, whole.log_a);
    }
    EXPECT_GE(made, 8);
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

namespace {

// The estimate over the values as a list from the builder's blocks (with
// the first value, the 70001st and the last taken out and linked back in
// as nodes of their own when `spliced`), on `threads` workers, with
// allocation `fail_after` refused (-1: none).
WeibullFit fit_list(const std::vector<double>& values, bool spliced, unsigned threads,
                    long fail_after) {
    start(KEEP_ALIVE, false);
    set_field_text(weibull_limit_text, "1e-10");
    std::vector<double> built = values;
    std::vector<double> extra;
    if (spliced) {
        extra = {built[0], built[70000], built.back()};
        built.erase(built.begin() + 70000);
        built.erase(built.begin());
        built.pop_back();
    }
    raw_node* head = nullptr;
    EXPECT_EQ(raw_list_build(built.data(), built.size(), &head), 255);
    raw_node* cursor = nullptr;
    for (double x : extra) {
        auto* node = static_cast<raw_node*>(sys_alloc(sizeof(raw_node)));
        *node = {x, nullptr};
        raw_list_insert(&head, &cursor, node);
        cursor = nullptr;
    }
    raw_list = head;
    struct freq_dist* fd = nullptr;
    int16_t bins = 20;
    EXPECT_EQ(makebins(raw_list, &fd, &bins, 2), 255);
    machine::cpu_set_workers(threads);
    machine::mem_fail_after(fail_after);
    WeibullFit fit = {0, 0.0, 0.0, ""};
    fit.result = weibcalc(fd, &fit_table);
    machine::mem_fail_after(-1);
    machine::cpu_set_workers(0);
    fit.b = fit_table.p2[DT_WEIBULL];
    fit.log_a = std::log(fit_table.p1[DT_WEIBULL]);
    free_freq_dist(&fd);
    raw_list = nullptr;
    free_raw_list(&head);
    return fit;
}

}  // namespace

TEST_F(Weibull, AListOfManyBlocksGivesTheSameEstimateOnAnyNumberOfWorkers) {
    // Three blocks of the builder's nodes and a part of a fourth, the first
    // 1000 values at or below 0, so the pieces of the positive values start
    // inside a block; then the same list with nodes of their own linked in
    // at the head, inside the second block and at the end.  Every number of
    // workers, and the walk of the list on this thread that the estimator
    // falls back on without memory for its view, give the same digits; the
    // shape is the sample's (quantiles of shape 1.7 and scale 3).
    const size_t n = 3 * 65536 + 777;
    std::vector<double> values(1000, 0.0);
    for (size_t i = 0; i < 1000; ++i) values[i] = -static_cast<double>(1000 - i) / 1000;
    const std::vector<double> tail = weibull_sample(static_cast<int>(n - 1000));
    values.insert(values.end(), tail.begin(), tail.end());
    for (const bool spliced : {false, true}) {
        SCOPED_TRACE(spliced ? "spliced" : "built");
        const WeibullFit one = fit_list(values, spliced, 1, -1);
        ASSERT_EQ(one.result, 255);
        EXPECT_NEAR(one.b, 1.7, 1e-3);
        EXPECT_NEAR(one.log_a, -1.7 * std::log(3.0), 1e-3);
        for (const unsigned threads : {2u, 8u, 15u}) {
            SCOPED_TRACE(threads);
            const WeibullFit many = fit_list(values, spliced, threads, -1);
            EXPECT_EQ(many.b, one.b);
            EXPECT_EQ(many.log_a, one.log_a);
        }
        int made = 0;
        for (long k = 0; k < 8; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k) + " refused");
            const WeibullFit fit = fit_list(values, spliced, 8, k);
            if (fit.result == 0) continue;
            ++made;
            EXPECT_EQ(fit.b, one.b);
            EXPECT_EQ(fit.log_a, one.log_a);
        }
        EXPECT_GE(made, 2);
    }
}
