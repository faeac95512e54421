// The frequency distribution: bins, counts and summary figures; the refusals
// of makebins with their messages; the voiding of fits on a new bin count;
// the sample mean and variance.
#include "data/freq.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/plot.h"
#include "app/program.h"
#include "core/state.h"
#include "data/messages.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "machine/files.h"
#include "machine/memory.h"
#include "support/context.h"
#include "support/screen.h"
#include "ui/menu.h"

namespace {

// Any kind other than 2 is built as discrete, which one row below checks with kind 7.
constexpr int16_t CONTINUOUS = 2;
constexpr int16_t DISCRETE = 1;

// A list of the values in the order given, sorted or not, with nodes
// allocated one by one.
raw_node* list_of(const std::vector<double>& values) {
    raw_node* head = nullptr;
    // tail points at the link to fill next: head at first, then the next of the node just added.
    // Nothing is sorted, so a row can hand makebins a list out of order, and no values give a null
    // list.
    raw_node** tail = &head;
    for (double v : values) {
        auto* n = static_cast<raw_node*>(sys_alloc(sizeof(raw_node)));
        n->value = v;
        n->next = nullptr;
        *tail = n;
        tail = &n->next;
    }
    return head;
}

// Fixture for the histogram tests. Tests that keep their list and distribution in locals free them
// and can compare alloc_count with base, so memory that makebins failed to release shows up.
// TearDown frees the globals, which NewCountVoidsEveryFit fills.
class Bins : public vtest::Context {
  protected:
    void SetUp() override {
        start_answering();
        base = alloc_count;
    }
    void TearDown() override {
        free_freq_dist(&freq_dist);
        free_raw_list(&raw_list);
        stop_answering();
    }

    int32_t base = 0;
};

struct BinCase {
    const char* name;
    std::vector<double> values;  // in list order
    int16_t kind;
    int16_t asked;
    // Discrete data get one bin for each integer from lowest to highest, whatever was asked: 0 1 1
    // 3 uses 4 bins for 1 asked and for 20. Continuous data keep the count asked, and so does a
    // discrete build refused over its range.
    int16_t used;  // numbins afterwards
    std::vector<double> lo;
    // The middle of the bin for continuous data, the integer itself for discrete.
    std::vector<double> x;
    std::vector<double> counts;  // empty: the build fails
    // ymin and ymax are the smallest and largest bin count. Mean and variance come from the raw
    // values, not from the bins, and the variance divides by n - 1: 1 to 4 give 5 / 3.
    double ymin, ymax, mean, variance;
    std::vector<std::string> messages;
};

TEST_F(Bins, BuildsTheHistogram) {
    const std::string not_two = "Must have at least 2 points to calculate variance.";
    // A continuous bin takes values up to and including its upper edge, and the first also takes
    // the minimum: 1 to 4 in 3 bins give the counts 2, 1, 1. Discrete values have 0.5 added and
    // are cut toward zero, so 1.49 becomes 1, -1.6 becomes -1 and -0.6 becomes 0. A build whose
    // first bin takes every value fails, even when one bin was asked.
    const std::vector<BinCase> cases = {
        {"continuous 1 to 4 in 3 bins",
         {1, 2, 3, 4},
         CONTINUOUS,
         3,
         3,
         {1, 2, 3},
         {1.5, 2.5, 3.5},
         {2, 1, 1},
         1,
         2,
         2.5,
         5.0 / 3,
         {}},
        {"continuous 0 and 10 in 5 bins",
         {0, 10},
         CONTINUOUS,
         5,
         5,
         {0, 2, 4, 6, 8},
         {1, 3, 5, 7, 9},
         {1, 0, 0, 0, 1},
         0,
         1,
         5,
         50,
         {}},
        {"a value on an upper edge is in the lower bin",
         {0, 1, 2},
         CONTINUOUS,
         2,
         2,
         {0, 1},
         {0.5, 1.5},
         {2, 1},
         1,
         2,
         1,
         1,
         {}},
        {"discrete 0 1 1 3, one bin asked",
         {0, 1, 1, 3},
         DISCRETE,
         1,
         4,
         {0, 1, 2, 3},
         {0, 1, 2, 3},
         {1, 2, 0, 1},
         0,
         2,
         1.25,
         1.583333333333333,
         {}},
        {"discrete 0 1 1 3, twenty bins asked",
         {0, 1, 1, 3},
         DISCRETE,
         20,
         4,
         {0, 1, 2, 3},
         {0, 1, 2, 3},
         {1, 2, 0, 1},
         0,
         2,
         1.25,
         1.583333333333333,
         {}},
        {"discrete values are rounded",
         {0.4, 0.6, 1.49},
         DISCRETE,
         20,
         2,
         {0, 1},
         {0, 1},
         {1, 2},
         1,
         2,
         0.83,
         0.3367,
         {}},
        {"rounding truncates toward zero; any kind but 2 is discrete",
         {-1.6, -0.6, 0.5},
         7,
         3,
         3,
         {-1, 0, 1},
         {-1, 0, 1},
         {1, 1, 1},
         1,
         1,
         -0.5666666666666667,
         1.103333333333333,
         {}},
        // Adding 0.5 and truncating toward zero lifts a negative integer by
        // one: -32767 lands in the bin of -32766.
        {"discrete at the bottom of the 16-bit range",
         {-32768.5, -32767},
         DISCRETE,
         9,
         3,
         {-32768, -32767, -32766},
         {-32768, -32767, -32766},
         {1, 0, 1},
         0,
         1,
         -32767.75,
         1.125,
         {}},
        {"discrete at the top of the 16-bit range",
         {32766, 32767.4},
         DISCRETE,
         9,
         2,
         {32766, 32767},
         {32766, 32767},
         {1, 1},
         1,
         1,
         32766.7,
         0.98,
         {}},
        {"list out of order: reported, build goes on",
         {5, 3, 4},
         CONTINUOUS,
         2,
         2,
         {5, 4.5},
         {4.75, 4.25},
         {0, 3},
         0,
         3,
         4,
         1,
         {"Raw data list is out of order, 5 is before 3."}},
        {"one bin takes every value",
         {1, 2, 3, 4},
         CONTINUOUS,
         1,
         1,
         {},
         {},
         {},
         0,
         0,
         0,
         0,
         {"Ran out of data xmax=4.000000, bin=0, numbins=1"}},
        {"all equal, continuous",
         {3, 3, 3},
         CONTINUOUS,
         5,
         5,
         {},
         {},
         {},
         0,
         0,
         0,
         0,
         {"Ran out of data xmax=3.000000, bin=0, numbins=5"}},
        {"all equal, discrete",
         {3, 3, 3},
         DISCRETE,
         5,
         1,
         {},
         {},
         {},
         0,
         0,
         0,
         0,
         {"Ran out of data xmax=3.000000, bin=0, numbins=1"}},
        {"a single observation",
         {3},
         CONTINUOUS,
         4,
         4,
         {},
         {},
         {},
         0,
         0,
         0,
         0,
         {not_two, "Ran out of data xmax=3.000000, bin=0, numbins=4"}},
        {"no data",
         {},
         CONTINUOUS,
         4,
         4,
         {},
         {},
         {},
         0,
         0,
         0,
         0,
         {"No minimum x value in raw data list in makebins()"}},
        {"discrete value above the 16-bit range",
         {1, 32767.5},
         DISCRETE,
         5,
         5,
         {},
         {},
         {},
         0,
         0,
         0,
         0,
         {"Discrete value 32767.5 is outside the range -32768 to 32767."}},
        {"discrete value below the 16-bit range",
         {-40000.2, 1},
         DISCRETE,
         5,
         5,
         {},
         {},
         {},
         0,
         0,
         0,
         0,
         {"Discrete value -40000.2 is outside the range -32768 to 32767."}},
        {"discrete span beyond a 16-bit count",
         {-20000.5, 20000},
         DISCRETE,
         5,
         5,
         {},
         {},
         {},
         0,
         0,
         0,
         0,
         {"Discrete data from -20000 to 20000 need more than 32767 bins."}},
    };
    for (const BinCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes().clear();
        raw_node* data = list_of(c.values);
        // The word struct is needed: the global pointer freq_dist has the same name as the type
        // and hides it.
        struct freq_dist* fd = nullptr;
        // Both input and output: makebins reads the count asked from here and writes back the
        // count it used.
        int16_t numbins = c.asked;
        const int16_t result = makebins(data, &fd, &numbins, c.kind);
        EXPECT_EQ(boxes().messages(), c.messages);
        EXPECT_EQ(numbins, c.used);
        // The status box is closed on every way out.
        ASSERT_NE(save_stack, nullptr);
        EXPECT_EQ(save_stack->next, nullptr);
        if (c.counts.empty()) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(fd, nullptr);
        } else {
            ASSERT_EQ(result, 255);
            ASSERT_NE(fd, nullptr);
            EXPECT_EQ(fd->kind, c.kind);
            std::vector<double> lo, x, counts;
            for (const freq_bin* b = fd->bins; b != nullptr; b = b->next) {
                lo.push_back(b->lo);
                x.push_back(b->x);
                counts.push_back(b->count);
            }
            EXPECT_EQ(lo, c.lo);
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(counts, c.counts);
            const bool discrete = c.kind != CONTINUOUS;
            EXPECT_EQ(fd->discrete, discrete ? 1 : 0);
            // For continuous data the start is the first value of the list, not a searched
            // minimum: for 5, 3, 4 it is 5, and the last value 4 makes the two bins -0.5 wide.
            EXPECT_EQ(fd->xmin, c.lo.front());
            // Discrete bins carry a width of 0. The difference of the first two edges can be taken
            // since each row that succeeds has at least two bins.
            EXPECT_EQ(fd->bin_width, discrete ? 0.0 : c.lo[1] - c.lo[0]);
            EXPECT_EQ(fd->ymin, c.ymin);
            EXPECT_EQ(fd->ymax, c.ymax);
            EXPECT_EQ(fd->total, static_cast<double>(c.values.size()));
            EXPECT_NEAR(fd->mean, c.mean, 1e-9 * (1 + std::fabs(c.mean)));
            EXPECT_NEAR(fd->variance, c.variance, 1e-9 * (1 + c.variance));
        }
        EXPECT_EQ(free_freq_dist(&fd), 255);
        free_raw_list(&data);
        // Checked after the list is freed as well, since base was read before either existed. It
        // covers failed builds too: what they had allocated must be gone.
        EXPECT_EQ(alloc_count, base);
    }
}

TEST_F(Bins, RefusesACountBelowOne) {
    raw_node* data = list_of({1, 2, 3});
    struct freq_dist* fd = nullptr;
    int16_t numbins = 2;
    ASSERT_EQ(makebins(data, &fd, &numbins, CONTINUOUS), 255);
    // A real distribution is built first and kept in fd, so the refusals below can show that they
    // leave the pointer as it was.
    struct freq_dist* const earlier = fd;
    for (int16_t asked : {int16_t{0}, int16_t{-3}, int16_t{INT16_MIN}}) {
        SCOPED_TRACE(asked);
        boxes().clear();
        numbins = asked;
        EXPECT_EQ(makebins(data, &fd, &numbins, CONTINUOUS), 0);
        EXPECT_EQ(boxes().messages(),
                  std::vector<std::string>{"Number of bins must be greater than 0."});
        // Refused before anything was built: the place is left as it was.
        EXPECT_EQ(fd, earlier);
        // Even a refused count is remembered. That is why the next build with a good count differs
        // from it and voids the fits, as NewCountVoidsEveryFit checks.
        EXPECT_EQ(last_numbins, asked);
    }
    free_freq_dist(&fd);
    free_raw_list(&data);
    EXPECT_EQ(alloc_count, base);
}

// A fit belongs to one bin count. The fits are voided when the count asked differs from
// last_numbins, so the steps below form a chain: what each one does to the fits depends on the
// count the one before left, and their order matters.
TEST_F(Bins, NewCountVoidsEveryFit) {
    menu* fits = vtest::menu_named(Fit::number);
    ASSERT_NE(fits, nullptr);
    ASSERT_STREQ(fits->title, "Fit");
    // Puts the fits into a state that cannot be taken for void: mse 5, fitted -1 and each menu
    // item checked. Magnitudes and parameters depend on t, so a value moved to another slot would
    // show. Slots run from 1 to NUM_DIST_TYPES.
    auto mark_fits = [fits] {
        for (int t = 1; t <= NUM_DIST_TYPES; ++t) {
            fit_table.mag[t] = 2.0 * t;
            fit_table.p1[t] = t;
            fit_table.mse[t] = 5.0;
            fit_table.fitted[t] = -1.0;
        }
        for (menu_item* it = fits->items; it != nullptr; it = it->next) it->checked = 255;
    };
    // A void fit has mse -1, fitted 0 and no mark in the menu. The checks of magnitude and
    // parameter report by themselves and do not change the result.
    auto fits_void = [fits] {
        bool all = true;
        for (int t = 1; t <= NUM_DIST_TYPES; ++t) {
            all = all && fit_table.mse[t] == -1.0 && fit_table.fitted[t] == 0.0;
            // Parameters and magnitudes stay.
            EXPECT_EQ(fit_table.mag[t], 2.0 * t);
            EXPECT_EQ(fit_table.p1[t], t);
        }
        for (menu_item* it = fits->items; it != nullptr; it = it->next) {
            all = all && it->checked == 0;
        }
        return all;
    };
    // Not the plain opposite of fits_void: if only some of the fits were voided, both would return
    // false. Each step therefore checks both.
    auto fits_kept = [fits] {
        bool all = true;
        for (int t = 1; t <= NUM_DIST_TYPES; ++t) {
            all = all && fit_table.mse[t] == 5.0 && fit_table.fitted[t] == -1.0;
        }
        for (menu_item* it = fits->items; it != nullptr; it = it->next) {
            all = all && it->checked == 255;
        }
        return all;
    };

    const std::string text = "1\n2\n3\n4\n5\n6\n";
    machine::File* f = machine::file_open_memory(text.data(), text.size());
    // Reads into the global raw_list, which TearDown frees. The integers 1 to 6 make a discrete
    // build use 6 bins.
    ASSERT_EQ(parse_data_stream(f, &raw_list), 255);
    machine::file_close(f);

    struct step {
        const char* name;
        int16_t asked;
        int16_t kind;
        bool voids;
    };
    // last_numbins starts at 0.  A discrete build remembers the count
    // asked, not the one it used.
    const std::vector<step> steps = {
        {"first count", 4, CONTINUOUS, true},
        {"same count", 4, CONTINUOUS, false},
        {"other count", 3, CONTINUOUS, true},
        {"refused count", 0, CONTINUOUS, true},
        {"after a refused count", 3, CONTINUOUS, true},
        {"discrete, twenty asked", 20, DISCRETE, true},
        {"discrete, twenty asked again", 20, DISCRETE, false},
        {"the count the discrete build used", 6, CONTINUOUS, true},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.name);
        mark_fits();
        int16_t numbins = s.asked;
        free_freq_dist(&freq_dist);
        // The result is not checked here, as the step that asks for 0 bins is refused.
        makebins(raw_list, &freq_dist, &numbins, s.kind);
        // The marks follow the table as the program shows them after a build.
        show_fit_marks();
        EXPECT_EQ(fits_void(), s.voids);
        EXPECT_EQ(fits_kept(), !s.voids);
        // 20 were asked and 6 used, and last_numbins keeps the 20. So the last step voids the fits
        // by asking for 6, though that is as many bins as the build before had.
        if (s.kind == DISCRETE) {
            EXPECT_EQ(numbins, 6);
            EXPECT_EQ(last_numbins, 20);
        }
    }

    // Reading a file forgets the count: the next build voids the fits even
    // with the count of the last build.
    const std::string path = ::testing::TempDir() + "vdata_bins.dat";
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("1\n2\n3\n", out);
    std::fclose(out);
    set_field_text(file_name, path.c_str());
    read_data_file();
    EXPECT_EQ(last_numbins, 0);
    mark_fits();
    // The same count as in the last step, so only the forgotten last_numbins can make this build
    // void the fits.
    int16_t numbins = 6;
    free_freq_dist(&freq_dist);
    EXPECT_EQ(makebins(raw_list, &freq_dist, &numbins, CONTINUOUS), 255);
    show_fit_marks();
    EXPECT_TRUE(fits_void());
    std::remove(path.c_str());
}

TEST_F(Bins, ScreenIsRestoredAfterTheBuild) {
    raw_node* data = list_of({1, 2, 3, 4});
    // makebins shows a status box while it works. The screen is copied before the call and must be
    // the same afterwards, so what the box covered has to be put back.
    const std::vector<uint8_t> screen = vtest::screen_snapshot();
    struct freq_dist* fd = nullptr;
    int16_t numbins = 3;
    ASSERT_EQ(makebins(data, &fd, &numbins, CONTINUOUS), 255);
    EXPECT_EQ(vtest::count_differences(screen, vtest::screen_snapshot()), 0);
    free_freq_dist(&fd);
    free_raw_list(&data);
}

TEST_F(Bins, MemoryRunningOutLeavesNothing) {
    raw_node* data = list_of({1, 2, 3, 4});
    // The list itself stays allocated through the loop, so each pass is measured against this
    // count and not against base.
    const int32_t with_data = alloc_count;
    int failures = 0;
    // Each pass lets one more allocation succeed before memory runs out, so the failure moves
    // through the steps of makebins. A pass whose limit is more than makebins needs builds the
    // histogram, and its total is checked instead.
    for (long successes = 0; successes < 12; ++successes) {
        SCOPED_TRACE(successes);
        const uint64_t bells = machine::console_bell_count();
        struct freq_dist* fd = nullptr;
        int16_t numbins = 3;
        machine::mem_fail_after(successes);
        const int16_t result = makebins(data, &fd, &numbins, CONTINUOUS);
        machine::mem_fail_after(-1);
        if (result == 0) {
            ++failures;
            EXPECT_EQ(fd, nullptr);
            EXPECT_GT(machine::console_bell_count(), bells);
        } else {
            ASSERT_NE(fd, nullptr);
            EXPECT_EQ(fd->total, 4);
        }
        ASSERT_NE(save_stack, nullptr);
        EXPECT_EQ(save_stack->next, nullptr);
        free_freq_dist(&fd);
        EXPECT_EQ(alloc_count, with_data);
    }
    // Without at least one failed pass the loop would have proved nothing about running out of
    // memory.
    EXPECT_GT(failures, 0);
    free_raw_list(&data);
}

TEST_F(Bins, ReleasesBinsMadeOneByOne) {
    // A histogram put together by hand, one record at a time.
    auto* fd = static_cast<struct freq_dist*>(sys_alloc(sizeof(struct freq_dist)));
    ASSERT_NE(fd, nullptr);
    *fd = {};
    freq_bin** tail = &fd->bins;
    for (int i = 0; i < 5; ++i) {
        auto* b = static_cast<freq_bin*>(sys_alloc(sizeof(freq_bin)));
        ASSERT_NE(b, nullptr);
        *b = {static_cast<double>(i), i + 0.5, 1.0, nullptr};
        *tail = b;
        tail = &b->next;
    }
    EXPECT_EQ(free_freq_dist(&fd), 255);
    EXPECT_EQ(fd, nullptr);
    EXPECT_EQ(alloc_count, base);
    EXPECT_EQ(free_freq_dist(&fd), 255);

    raw_node* data = list_of({1, 2, 3});
    int16_t numbins = 2;
    ASSERT_EQ(makebins(data, &fd, &numbins, CONTINUOUS), 255);
    const uint64_t bells = machine::console_bell_count();
    // With the heap flagged as damaged the release reports failure and rings the bell once. It
    // still clears the pointer, and the count at the end shows that the memory was given back.
    machine::mem_set_heap_damaged(true);
    EXPECT_EQ(free_freq_dist(&fd), 0);
    machine::mem_set_heap_damaged(false);
    EXPECT_EQ(fd, nullptr);
    EXPECT_EQ(machine::console_bell_count(), bells + 1);
    free_raw_list(&data);
    EXPECT_EQ(alloc_count, base);
}

TEST_F(Bins, MeanAndVariance) {
    struct stat_case {
        const char* name;
        std::vector<double> values;
        int16_t mean_result, variance_result;
        double mean, variance;
        std::vector<std::string> messages;
    };
    const std::vector<stat_case> cases = {
        {"no points",
         {},
         0,
         0,
         0,
         0,
         {"Can't calculate the mean - no points.", "Can't calculate the variance - no points."}},
        {"one point", {4}, 255, 0, 4, 0, {"Must have at least 2 points to calculate variance."}},
        {"1 to 4", {1, 2, 3, 4}, 255, 255, 2.5, 5.0 / 3, {}},
        {"two equal", {7, 7}, 255, 255, 7, 0, {}},
    };
    for (const stat_case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes().clear();
        raw_node* data = list_of(c.values);
        // Set to 99 to show that a failing call writes 0 instead of leaving the variable alone.
        double mean = 99;
        double variance = 99;
        EXPECT_EQ(raw_mean(data, &mean), c.mean_result);
        // The variance takes the mean as an argument, so raw_mean has to run first. With no points
        // that mean is the 0 just written, and both functions show their own message, in this
        // order.
        EXPECT_EQ(raw_variance(data, mean, &variance), c.variance_result);
        EXPECT_DOUBLE_EQ(mean, c.mean);
        EXPECT_DOUBLE_EQ(variance, c.variance);
        EXPECT_EQ(boxes().messages(), c.messages);
        free_raw_list(&data);
    }
}

TEST_F(Bins, VarianceOfASmallSpreadFarFromZero) {
    // Values near ten million a tenth apart: the sum of squares minus n
    // times the squared mean leaves nothing but rounding here.
    std::vector<double> values;
    // Ten offsets from 0 to 0.9, each a hundred times. Their squared deviations add up to 82.5,
    // and 82.5 / 999 is the 0.08258 asserted below.
    for (int i = 0; i < 1000; ++i) values.push_back(1e7 + 0.1 * (i % 10));
    long double mean = 0;
    for (double v : values) mean += static_cast<long double>(v);
    mean /= values.size();
    long double squares = 0;
    for (double v : values) {
        const long double d = static_cast<long double>(v) - mean;
        squares += d * d;
    }
    const double expected = static_cast<double>(squares / (values.size() - 1));
    // Tests the reference itself before it is used. Doubles near ten million lie about 1.9e-9
    // apart, so the tenths are not exact and the figure can only be met within a tolerance.
    ASSERT_NEAR(expected, 0.0825825825825826, 1e-9);

    raw_node* data = list_of(values);
    double m = 0;
    double variance = 0;
    ASSERT_EQ(raw_mean(data, &m), 255);
    ASSERT_EQ(raw_variance(data, m, &variance), 255);
    EXPECT_NEAR(variance, expected, 1e-9 * expected);

    struct freq_dist* fd = nullptr;
    int16_t numbins = 10;
    ASSERT_EQ(makebins(data, &fd, &numbins, CONTINUOUS), 255);
    EXPECT_NEAR(fd->variance, expected, 1e-9 * expected);
    free_freq_dist(&fd);
    free_raw_list(&data);
}

}  // namespace

namespace {

TEST_F(Bins, MeanAndVarianceOfValuesFarFromZeroBesideTheirSpread) {
    // Values that stand far from zero beside their spread, as timestamps,
    // serial numbers and readings near 1e12 do: a plain sum of them loses
    // the digits that tell them apart, and the mean misses by many times
    // the spread.  The mean must be right to a trillionth of the spread
    // (and half a unit of its last place), the variance to a trillionth of
    // itself, in raw_mean and raw_variance as in the histogram's figures.
    struct Case {
        const char* what;
        std::vector<double> values;
        double mean;      // reference, named in the row
        double variance;  // reference, named in the row
    };
    std::vector<double> quarters;  // 1.7e15 + i/4, every one a double
    // Between 2^50 and 2^51 doubles are 0.25 apart, so these are neighbours with no double between
    // them. Both ends are included, which gives 100001 values with i = 50000 in the middle: 1.7e15
    // + 12500.
    for (int i = 0; i <= 100000; ++i) quarters.push_back(1.7e15 + 0.25 * i);
    std::vector<double> evens;  // 2^53 + 2i, every one a double
    // From 2^53 on doubles are 2 apart, so these too are neighbours. The 101 values have the
    // middle 2^53 + 100 and the variance 4 * 101 * 102 / 12 = 3434.
    for (int i = 0; i <= 100; ++i) evens.push_back(9007199254740992.0 + 2.0 * i);
    std::vector<double> readings;
    for (int i = 0; i <= 1000; ++i) readings.push_back(1e12 * (1 + i * std::ldexp(1.0, -30)));
    const Case cases[] = {
        // Closed forms: the mean of an arithmetic run is its middle value;
        // its variance is h^2 n (n + 1) / 12 with n + 1 values h apart.
        {"1.7e15 + i/4, i = 0..100000", quarters, 1700000000012500.0, 1666716667.0 / 32},
        {"2^53 + 2i, i = 0..100", evens, 9007199254741092.0, 3434.0},
        // Exact fractions of the doubles (Python's fractions module).
        {"1e12 (1 + i 2^-30), i = 0..1000", readings, 1000000465661.2874, 72497129827.10089},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double spread = std::sqrt(c.variance);
        // The second term allows for the rounding of the mean itself. It lies between half and a
        // whole step of the doubles there: about 0.19 near 1.7e15, where they are 0.25 apart. In
        // these rows the first term is tiny beside it.
        const double mean_tolerance = 1e-13 * spread + std::ldexp(std::fabs(c.mean), -53);
        raw_node* data = list_of(c.values);
        double mean = 0;
        double variance = 0;
        ASSERT_EQ(raw_mean(data, &mean), 255);
        ASSERT_EQ(raw_variance(data, mean, &variance), 255);
        EXPECT_NEAR(mean, c.mean, mean_tolerance);
        EXPECT_NEAR(variance, c.variance, 1e-13 * c.variance);
        struct freq_dist* fd = nullptr;
        int16_t numbins = 10;
        ASSERT_EQ(makebins(data, &fd, &numbins, CONTINUOUS), 255);
        EXPECT_EQ(fd->mean, mean);
        EXPECT_EQ(fd->variance, variance);
        free_freq_dist(&fd);
        free_raw_list(&data);
    }
}

TEST_F(Bins, FiguresOfValuesAtTheEndsOfTheDoubles) {
    // The sums of the mean and of the squared deviations leave the range of
    // a double here although every value, and the mean, lie within it; the
    // figures are the exact ones of the decimal values (closed forms), the
    // variance as its natural logarithm where the variance itself lies
    // beyond the doubles (and is left infinite or 0).
    const double LN10 = std::log(10.0);
    struct Case {
        const char* what;
        std::vector<double> values;
        double mean;
        double variance;  // as a double: inf or 0 where beyond the range
        double log_variance;
    };
    // In the negative row two values 1e307 apart deviate by 5e306 each. The squares add up to
    // 5e613, and divided by n - 1 = 1 that is 0.5 times 1e614.
    const Case cases[] = {
        // Σ = 6.4e308; deviations ±1e307, Σd² = 2e614.
        {"four values near 1.6e308",
         {1.5e308, 1.6e308, 1.6e308, 1.7e308},
         1.6e308,
         HUGE_VAL,
         std::log(2.0 / 3.0) + 614 * LN10},
        {"negative", {-1.7e308, -1.6e308}, -1.65e308, HUGE_VAL, std::log(0.5) + 614 * LN10},
        {"squares beyond the range", {1e200, 2e200, 3e200}, 2e200, HUGE_VAL, 400 * LN10},
        {"squares below the range", {1e-300, 2e-300, 3e-300}, 2e-300, 0.0, -600 * LN10},
        {"ordinary values keep their figures", {1, 2, 3, 4}, 2.5, 5.0 / 3, std::log(5.0 / 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        raw_node* data = list_of(c.values);
        double mean = 0;
        double variance = 0;
        EXPECT_EQ(raw_mean(data, &mean), 255);
        EXPECT_NEAR(mean, c.mean, 1e-15 * std::fabs(c.mean));
        EXPECT_EQ(raw_variance(data, mean, &variance), 255);
        struct freq_dist* fd = nullptr;
        int16_t numbins = 4;
        ASSERT_EQ(makebins(data, &fd, &numbins, CONTINUOUS), 255);
        EXPECT_NEAR(fd->mean, c.mean, 1e-15 * std::fabs(c.mean));
        for (double v : {variance, fd->variance}) {
            // Infinity and 0 are compared exactly, because the difference of two infinities is not
            // a number and cannot be held to a tolerance.
            if (std::isinf(c.variance) || c.variance == 0) {
                EXPECT_EQ(v, c.variance);
            } else {
                EXPECT_NEAR(v, c.variance, 1e-15 * c.variance);
            }
        }
        // The logarithm stays finite and usable where the variance itself has become infinite or
        // 0.
        EXPECT_NEAR(fd->log_variance, c.log_variance, 1e-12 * std::fabs(c.log_variance));
        EXPECT_TRUE(boxes().messages().empty());
        free_freq_dist(&fd);
        free_raw_list(&data);
    }
}

TEST_F(Bins, ASpanTooNarrowForItsBinsIsRefused) {
    // Subnormal values: a tenth of their span is below the smallest normal
    // double (2.2250738585072014e-308), and the bins would have no width.
    // Values near 1e-300 are binned as any others.
    struct Case {
        const char* what;
        std::vector<double> values;
        int16_t bins;
        const char* says;  // empty: built
    };
    // The limit applies to the bin width, not the span: 2.3e-307 in 10 bins gives 2.3e-308, just
    // above the smallest normal double, and is built, while 1e-310 gives 1e-311 and is refused.
    // The first message shows 5e-324 as 4.94066e-324, because that is the double nearest to it.
    const Case cases[] = {
        {"all subnormal",
         {5e-324, 1e-323, 1.5e-323, 2e-323},
         10,
         "The data range from 4.94066e-324 to 1.97626e-323 is too narrow to plot in 10 bins."},
        {"zero and a subnormal",
         {0, 1e-310},
         10,
         "The data range from 0 to 1e-310 is too narrow to plot in 10 bins."},
        {"near 1e-300", {1e-300, 2e-300, 3e-300}, 10, ""},
        {"a tenth of the span just normal", {0, 2.3e-307}, 10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes().clear();
        raw_node* data = list_of(c.values);
        struct freq_dist* fd = nullptr;
        int16_t numbins = c.bins;
        const bool built = c.says[0] == '\0';
        EXPECT_EQ(makebins(data, &fd, &numbins, CONTINUOUS), built ? 255 : 0);
        EXPECT_EQ(fd != nullptr, built);
        EXPECT_EQ(boxes().messages(),
                  built ? std::vector<std::string>{} : std::vector<std::string>{c.says});
        if (built) {
            EXPECT_GE(fd->bin_width, DBL_MIN);
        }
        free_freq_dist(&fd);
        free_raw_list(&data);
    }
}

TEST_F(Bins, ASpanBeyondTheDoublesIsRefused) {
    // Each value is a double, but the span of 2e308 is more than the largest one, about 1.8e308,
    // so a bin width taken from it would be infinite.
    raw_node* data = list_of({-1e308, 0, 1e308});
    struct freq_dist* fd = nullptr;
    int16_t numbins = 10;
    EXPECT_EQ(makebins(data, &fd, &numbins, CONTINUOUS), 0);
    EXPECT_EQ(fd, nullptr);
    EXPECT_EQ(
        boxes().messages(),
        std::vector<std::string>{"The data range from -1e+308 to 1e+308 is too wide to plot."});
    free_raw_list(&data);
    EXPECT_EQ(alloc_count, base);
}

}  // namespace
