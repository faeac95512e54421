// Build > Estimate... on the headless machine without a mouse: the three
// dialogs typed into, the message boxes acknowledged with Enter.
//
// The expected points come from the generator's own rule, worked out here
// independently: state = state x 214013 + 2531011 (mod 2^32), a draw is bits
// 16 to 30 of the state, and a draw r in [lo, hi] gives r / 32767 (hi - lo)
// + lo.

#include "stats/custom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/plot.h"
#include "app/program.h"
#include "core/state.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "gfx/world.h"
#include "machine/console.h"
#include "machine/memory.h"
#include "stats/fval.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/screen.h"
#include "ui/menu.h"

namespace {

// ---- script pieces -----------------------------------------------------------

// A dialog shown anew throws away a key that is already waiting, so each
// answer waits until the dialog is up and asking.
std::string answer(const std::vector<std::string>& fields) {
    std::string s = "idle\n";
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!fields[i].empty()) s += "type " + fields[i] + "\n";
        s += i + 1 < fields.size() ? "key Enter\n" : "key Esc\n";
    }
    return s;
}

// The same, over texts left from the last pass: each field is emptied
// first (the cursor starts at column 0, so Delete takes the text away).
std::string reanswer(const std::vector<std::string>& fields, int deletes = 8) {
    std::string s = "idle\n";
    for (size_t i = 0; i < fields.size(); ++i) {
        s += "key";
        for (int d = 0; d < deletes; ++d) s += " Del";
        s += "\n";
        if (!fields[i].empty()) s += "type " + fields[i] + "\n";
        s += i + 1 < fields.size() ? "key Enter\n" : "key Esc\n";
    }
    return s;
}

const std::string kAck = "key Enter\n";

std::string estimates_script(const std::string& min, const std::string& max,
                             const std::string& median, const std::string& lower,
                             const std::string& upper) {
    return answer({min, max}) + answer({median}) + answer({lower, upper});
}

// ---- the generator, independently ---------------------------------------------

std::vector<int> draws(uint16_t seed, int n) {
    uint32_t state = seed;
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
        state = state * 214013u + 2531011u;
        out.push_back(static_cast<int>((state >> 16) & 0x7FFFu));
    }
    return out;
}

// The accepted points for the estimates and a seed, in drawing order.
std::vector<double> expected_points(uint16_t seed, const double ends[5]) {
    std::vector<int> r = draws(seed, 1000);
    std::vector<double> points;
    for (int i = 0; i < 4; ++i) {
        for (int d = 0; d < 250; ++d) {
            double x =
                r[static_cast<size_t>(i * 250 + d)] / 32767.0 * (ends[i + 1] - ends[i]) + ends[i];
            if (ends[i] < x && x < ends[i + 1]) points.push_back(x);
        }
    }
    return points;
}

std::vector<double> list_values() {
    std::vector<double> v;
    for (raw_node* n = raw_list; n != nullptr; n = n->next) v.push_back(n->value);
    return v;
}

int bin_count() {
    int n = 0;
    if (freq_dist == nullptr) return 0;
    for (freq_bin* b = freq_dist->bins; b != nullptr; b = b->next) ++n;
    return n;
}

// Each run gives its data back before the next boot and at the end of each
// test, through the same release the program uses, so that a test never
// leaves blocks for the machine's reset to reclaim.
void start(const std::string& script, const char* data_file = nullptr) {
    vtest::release_data();
    vtest::boot(script, /*mouse=*/false);
    vtest::start(data_file);
}

class EstimateCustom : public vtest::Context {
  protected:
    void TearDown() override { vtest::release_data(); }
};

std::string sample_file() {
    return std::string(VELDRIX_SOURCE_DIR) + "/samples/measurements.txt";
}

// ---- the points ------------------------------------------------------------------

TEST_F(EstimateCustom, PointsFillEachIntervalInAscendingOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> texts;  // min, max, median, lower, upper
        double ends[5];                  // min, lower, median, upper, max
    };
    const Case cases[] = {
        {"even 0..4", {"0", "4", "2", "1", "3"}, {0, 1, 2, 3, 4}},
        {"skewed", {"0", "100", "2", "1", "10"}, {0, 1, 2, 10, 100}},
        {"negative", {"-7.5", "-0.5", "-3", "-6", "-1"}, {-7.5, -6, -3, -1, -0.5}},
        {"huge but finite",
         {"0", "4e300", "2e300", "1e300", "3e300"},
         {0, 1e300, 2e300, 3e300, 4e300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& t = c.texts;
        start(estimates_script(t[0], t[1], t[2], t[3], t[4]));
        vtest::Watch watch;
        ASSERT_EQ(estimate_custom(), 255);
        EXPECT_TRUE(watch.messages().empty());

        std::vector<double> got = list_values();
        ASSERT_EQ(got.size(), 1000u);
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
        for (int i = 0; i < 4; ++i) {
            long inside = std::count_if(got.begin(), got.end(), [&](double x) {
                return c.ends[i] < x && x < c.ends[i + 1];
            });
            EXPECT_EQ(inside, 250) << "interval " << i;
        }
        std::vector<double> want = expected_points(0, c.ends);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);

        // The points stand in custom_points in the order they were drawn.
        ASSERT_EQ(custom_count, 1000);
        EXPECT_EQ(custom_points[0], expected_points(0, c.ends)[0]);

        // A continuous histogram of four bins, 250 points in each.
        ASSERT_NE(freq_dist, nullptr);
        EXPECT_EQ(freq_dist->kind, PLOT_CONTINUOUS);
        EXPECT_STREQ(bins_text, "4");
        EXPECT_EQ(bin_count(), 4);
    }
}

TEST_F(EstimateCustom, TheSeedDecidesThePoints) {
    const std::string script = estimates_script("0", "4", "2", "1", "3");
    start(script);
    ASSERT_EQ(estimate_custom(), 255);
    const std::vector<double> first = list_values();

    // The same seed and the same estimates: the same points, run after run.
    start(script);
    ASSERT_EQ(estimate_custom(), 255);
    EXPECT_EQ(list_values(), first);

    // Another seed, as Constants... sets it: other points.
    start(script);
    random_seed = 5;
    rand_seed(5);
    ASSERT_EQ(estimate_custom(), 255);
    const std::vector<double> other = list_values();
    ASSERT_EQ(other.size(), 1000u);
    EXPECT_NE(other, first);
    const double ends[5] = {0, 1, 2, 3, 4};
    std::vector<double> want = expected_points(5, ends);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(other, want);
}

// An invalid estimate is shown and its dialog runs again: range ends out of
// order, a median or a point outside its interval, and estimates that leave
// the draws of an interval no double strictly between its ends (every draw
// would be dropped).  A range in which no median can be typed with room for
// the indicator points sends the user back to the range, for the median
// dialog would refuse every entry.  The numbers of the messages about room
// are written so that neighbouring doubles read apart.
TEST_F(EstimateCustom, InvalidEstimatesAreShownAndAskedAgain) {
    const std::string near_one = "1.0000000000000002";     // the double after 1
    const std::string below_two = "1.9999999999999998";    // the double before 2
    const std::string below_three = "2.9999999999999996";  // the double before 3
    const std::string no_room_for_1 =
        "Indicator point " + near_one + " leaves no room for points drawn between it and 1.";
    const std::string no_room_for_3 =
        "Indicator point " + below_three + " leaves no room for points drawn between it and 3.";
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> messages;
        double ends[5];  // the estimates finally accepted
    };
    const Case cases[] = {
        {"equal range ends",
         answer({"10", "10"}) + kAck + reanswer({"10", "20"}) + answer({"15"}) +
             answer({"12", "18"}),
         {"Minimum = 10 must be less than the maximum = 10"},
         {10, 12, 15, 18, 20}},
        {"reversed range",
         answer({"5", "-5"}) + kAck + reanswer({"-5", "5"}) + answer({"0"}) + answer({"-1", "1"}),
         {"Minimum = 5 must be less than the maximum = -5"},
         {-5, -1, 0, 1, 5}},
        {"median on the minimum",
         answer({"0", "4"}) + answer({"0"}) + kAck + reanswer({"2"}) + answer({"1", "3"}),
         {"Median = 0 must be within interval [0, 4]"},
         {0, 1, 2, 3, 4}},
        {"median on the maximum",
         answer({"0", "4"}) + answer({"4"}) + kAck + reanswer({"2"}) + answer({"1", "3"}),
         {"Median = 4 must be within interval [0, 4]"},
         {0, 1, 2, 3, 4}},
        {"lower point on the median",
         answer({"0", "4"}) + answer({"2"}) + answer({"2", "3"}) + kAck + reanswer({"1", "3"}),
         {"Indicator point 2 must be within interval [0, 2]"},
         {0, 1, 2, 3, 4}},
        {"upper point on the maximum",
         answer({"0", "4"}) + answer({"2"}) + answer({"1", "4"}) + kAck + reanswer({"1", "3"}),
         {"Indicator point 4 must be within interval [2, 4]"},
         {0, 1, 2, 3, 4}},
        {"both points wrong in one pass",
         answer({"0", "4"}) + answer({"2"}) + answer({"0", "2"}) + kAck + kAck +
             reanswer({"1", "3"}),
         {"Indicator point 0 must be within interval [0, 2]",
          "Indicator point 2 must be within interval [2, 4]"},
         {0, 1, 2, 3, 4}},
        {"a text that is no number reads as 0",
         answer({"abc", "4"}) + answer({"x"}) + kAck + reanswer({"2"}) + answer({"1", "3"}),
         {"Median = 0 must be within interval [0, 4]"},
         {0, 1, 2, 3, 4}},
        {"no double between the range's ends",
         answer({"1", near_one}) + kAck + reanswer({"0", "4"}, 20) + answer({"2"}) +
             answer({"1", "3"}),
         {"Range [1, " + near_one + "] is too narrow for the median and the indicator points."},
         {0, 1, 2, 3, 4}},
        {"no median of 11 characters between the range's ends",
         answer({"1", "1.00000000001"}) + kAck + reanswer({"0", "4"}, 20) + answer({"2"}) +
             answer({"1", "3"}),
         {"Range [1, 1.00000000001] is too narrow for the median and the indicator points."},
         {0, 1, 2, 3, 4}},
        {"a median next to the minimum",
         answer({"0", "4"}) + answer({"1e-323"}) + kAck + reanswer({"2"}, 11) + answer({"1", "3"}),
         {"Median = 1e-323 leaves no room for an indicator point and points drawn between it "
          "and 0."},
         {0, 1, 2, 3, 4}},
        {"a median next to the maximum",
         answer({"-1", "0"}) + answer({"-1e-323"}) + kAck + reanswer({"-0.5"}, 11) +
             answer({"-0.75", "-0.25"}),
         {"Median = -1e-323 leaves no room for an indicator point and points drawn between it "
          "and 0."},
         {-1, -0.75, -0.5, -0.25, 0}},
        {"a lower point next to the minimum",
         answer({"1", "3"}) + answer({"2"}) + answer({near_one, "2.5"}) + kAck +
             reanswer({"1.5", "2.5"}, 20),
         {no_room_for_1},
         {1, 1.5, 2, 2.5, 3}},
        {"a lower point next to the median",
         answer({"1", "3"}) + answer({"2"}) + answer({below_two, "2.5"}) + kAck +
             reanswer({"1.5", "2.5"}, 20),
         {"Indicator point " + below_two + " leaves no room for points drawn between it and 2."},
         {1, 1.5, 2, 2.5, 3}},
        {"an upper point next to the maximum",
         answer({"1", "3"}) + answer({"2"}) + answer({"1.5", below_three}) + kAck +
             reanswer({"1.5", "2.5"}, 20),
         {no_room_for_3},
         {1, 1.5, 2, 2.5, 3}},
        {"both points without room in one pass",
         answer({"1", "3"}) + answer({"2"}) + answer({near_one, below_three}) + kAck + kAck +
             reanswer({"1.5", "2.5"}, 20),
         {no_room_for_1, no_room_for_3},
         {1, 1.5, 2, 2.5, 3}},
        {"one point outside its interval, the other without room",
         answer({"1", "3"}) + answer({"2"}) + answer({"0", below_three}) + kAck + kAck +
             reanswer({"1.5", "2.5"}, 20),
         {"Indicator point 0 must be within interval [1, 2]", no_room_for_3},
         {1, 1.5, 2, 2.5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.script);
        vtest::Watch watch;
        ASSERT_EQ(estimate_custom(), 255);
        EXPECT_EQ(watch.messages(), c.messages);
        std::vector<double> want = expected_points(0, c.ends);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(list_values(), want);
    }
}

TEST_F(EstimateCustom, EarlierFitsAndFieldsAreVoided) {
    start(estimates_script("0", "4", "2", "1", "3"), sample_file().c_str());
    // A histogram of four bins already stands, so the new plot's own voiding
    // of a changed bin count does not apply: only the command voids here.
    set_field_text(bins_text, "4");
    ASSERT_EQ(plot_data(PLOT_CONTINUOUS), 255);
    ASSERT_EQ(last_numbins, 4);
    for (int t = 1; t <= NUM_DIST_TYPES; ++t) {
        fit_table.mse[t] = 0.25 * t;
        fit_table.fitted[t] = -1.0;
    }
    check_item(main_menubar, Fit::number, Fit::Normal);
    check_item(main_menubar, Fit::number, Fit::Weibull);
    win_setcursor(info_window, 14, 3);
    eputs_window(info_window, "Normal", 15, 0);
    const int x = vtest::cell_x(info_window, 14);
    const int file_y = vtest::cell_y(info_window, 1);
    const int fit_y = vtest::cell_y(info_window, 3);
    ASSERT_GT(160L * 8 - vtest::count_colour(x, file_y, x + 159, file_y + 7, 0), 0)
        << "the file name is shown before";

    ASSERT_EQ(estimate_custom(), 255);
    for (int t = 1; t <= NUM_DIST_TYPES; ++t) {
        EXPECT_EQ(fit_table.mse[t], -1.0) << t;
        EXPECT_EQ(fit_table.fitted[t], 0.0) << t;
    }
    menu* fit = main_menubar->menus->next->next;
    ASSERT_STREQ(fit->title, "Fit");
    for (menu_item* it = fit->items; it != nullptr; it = it->next) {
        EXPECT_EQ(it->checked, 0) << it->text;
    }
    // Both fields of the information panel are blank; their labels stay.
    EXPECT_EQ(vtest::count_colour(x, file_y, x + 159, file_y + 7, 0), 160L * 8);
    EXPECT_EQ(vtest::count_colour(x, fit_y, x + 159, fit_y + 7, 0), 160L * 8);
    EXPECT_NE(vtest::window_text(info_window, 1, 11), "");
    // The loaded file's values are gone: only the generated points remain.
    EXPECT_EQ(raw_count(raw_list), 1000);
}

TEST_F(EstimateCustom, EstimatesAreMarkedOnTheGraph) {
    // The range is marked while the median is asked for, the median while
    // the indicator points are.
    start(estimates_script("0", "4", "2", "1", "3"));
    vtest::Watch watch;
    std::vector<std::vector<double>> marks_seen;  // per dialog shown
    std::string last_prompt;
    watch.on_wait([&] {
        const std::string prompt = vtest::text_at(4, 23, 15, 14);
        if (prompt == last_prompt) return;
        last_prompt = prompt;
        std::vector<double> marked;
        for (double v : {0.0, 1.0, 2.0, 3.0, 4.0}) {
            int16_t px = 0;
            int16_t py = 0;
            if (world_to_pixel(graph_window, v, graph_window->wy_min, &px, &py) == 0) continue;
            // The tick rises 3 % of the 276-pixel height: 8 pixels.
            bool tick = true;
            for (int dy = 0; dy < 8; ++dy) {
                if (vtest::colour_at(px + 319, py + 174 - dy) != 15) tick = false;
            }
            if (tick) marked.push_back(v);
        }
        marks_seen.push_back(marked);
    });
    ASSERT_EQ(estimate_custom(), 255);
    ASSERT_GE(marks_seen.size(), 3u);
    EXPECT_EQ(marks_seen[1], (std::vector<double>{0, 4}));
    EXPECT_EQ(marks_seen[2], (std::vector<double>{0, 2, 4}));
}

TEST_F(EstimateCustom, DrawsOnAnIntervalEndAreDropped) {
    struct Case {
        uint16_t seed;
        int draw;  // 0 or 32767, the value that lands on an end
        const char* message;
    };
    const Case cases[] = {
        // Seed 171 draws a 0 as its 365th draw, in the second interval.
        {171, 0, "generated point 1 is out of range [1, 2]"},
        // Seed 26 draws a 32767 as its 227th draw, in the first interval.
        {26, 32767, "generated point 1 is out of range [0, 1]"},
    };
    const double ends[5] = {0, 1, 2, 3, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        std::vector<int> r = draws(c.seed, 1000);
        ASSERT_EQ(std::count(r.begin(), r.end(), c.draw), 1) << "the fixture's seed";

        start(estimates_script("0", "4", "2", "1", "3") + kAck);
        rand_seed(c.seed);
        vtest::Watch watch;
        ASSERT_EQ(estimate_custom(), 255);
        EXPECT_EQ(watch.messages(), (std::vector<std::string>{c.message}));
        std::vector<double> want = expected_points(c.seed, ends);
        ASSERT_EQ(want.size(), 999u);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(list_values(), want);
        EXPECT_EQ(custom_count, 999);
    }
}

TEST_F(EstimateCustom, ARangeTooWideToDrawIsRefused) {
    struct Case {
        const char* what;
        const char* min;
        const char* max;
    };
    const Case cases[] = {
        {"the graph span overflows", "-1e308", "1e308"},
        {"an infinite maximum", "0", "1e999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(answer({c.min, c.max}) + kAck, sample_file().c_str());
        const long before = raw_count(raw_list);
        ASSERT_GT(before, 0);
        vtest::Watch watch;
        EXPECT_EQ(estimate_custom(), 0);
        EXPECT_EQ(watch.messages(),
                  (std::vector<std::string>{"Bad window scale for scale_grafwin()"}));
        EXPECT_EQ(raw_count(raw_list), before) << "the old data stay";
    }
}

// Runs Estimate... 0, 1, 2, 3, 4 and makes the allocations fail from the
// moment the last dialog is answered: the status box needs two blocks (its
// record and the screen beneath), then every point a node.
int16_t estimate_with_failure(long successes_after_dialogs) {
    vtest::Watch watch;
    watch.on_wait([&] {
        if (vtest::text_at(4, 23, 15, 14) == "Enter the point") {
            machine::mem_fail_after(successes_after_dialogs);
        }
    });
    const int16_t result = estimate_custom();
    machine::mem_fail_after(-1);
    return result;
}

TEST_F(EstimateCustom, NoMemoryForTheStatusBox) {
    start(estimates_script("0", "4", "2", "1", "3"), sample_file().c_str());
    const long before = raw_count(raw_list);
    const uint64_t bells = machine::console_bell_count();
    EXPECT_EQ(estimate_with_failure(0), 0);
    // One bell from the window manager, three from the command.
    EXPECT_EQ(machine::console_bell_count() - bells, 4u);
    EXPECT_EQ(raw_count(raw_list), before) << "the old data stay";
    EXPECT_EQ(save_stack, graph_window);
    EXPECT_EQ(save_stack->next, nullptr);
}

TEST_F(EstimateCustom, NoMemoryForANode) {
    start(estimates_script("0", "4", "2", "1", "3"));
    const long live = machine::mem_live_blocks();
    const uint64_t bells = machine::console_bell_count();
    EXPECT_EQ(estimate_with_failure(2 + 500), 0);
    EXPECT_EQ(machine::console_bell_count() - bells, 1u);
    EXPECT_EQ(raw_list, nullptr);
    EXPECT_EQ(freq_dist, nullptr) << "nothing is plotted";
    // The nodes made before the failure and the status box are released.
    EXPECT_EQ(machine::mem_live_blocks(), live);
    EXPECT_EQ(save_stack->next, nullptr);
}

TEST_F(EstimateCustom, ADialogThatCannotBeShownEndsTheCommand) {
    // Without memory for the range dialog's window nobody can be asked; the
    // command ends instead of complaining about estimates never entered.
    start(estimates_script("0", "4", "2", "1", "3"), sample_file().c_str());
    const long before = raw_count(raw_list);
    vtest::Watch watch;
    machine::mem_fail_after(0);
    EXPECT_EQ(estimate_custom(), 0);
    machine::mem_fail_after(-1);
    EXPECT_TRUE(watch.messages().empty());
    EXPECT_EQ(raw_count(raw_list), before);
}

// When the command ends before it has new data, the data loaded before stay,
// and nothing on the screen, in Compare or in Fit speaks of the histogram
// and the fits that the command took off the screen.
TEST_F(EstimateCustom, AnEarlyEndKeepsTheDataAndNothingStale) {
    struct Case {
        const char* what;
        std::string script;
        long successes;  // allocations left once the last dialog is up; -1: all
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"no memory for the status box", estimates_script("0", "4", "2", "1", "3"), 0, {}},
        {"no memory for a node", estimates_script("0", "4", "2", "1", "3"), 2 + 500, {}},
        {"a range too wide to draw",
         answer({"-1e308", "1e308"}) + kAck,
         -1,
         {"Bad window scale for scale_grafwin()"}},
    };
    const std::string name = sample_file();
    const int x = 283;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.script + kAck, name.c_str());
        ASSERT_EQ(plot_data(PLOT_CONTINUOUS), 255);
        ASSERT_EQ(fit_command(DT_NORMAL), 255);
        ASSERT_GT(vtest::count_colour(x, 49, 638, 324, 2), 0) << "the curve is drawn";
        const long before = raw_count(raw_list);
        {
            vtest::Watch watch;
            if (c.successes >= 0) {
                EXPECT_EQ(estimate_with_failure(c.successes), 0);
            } else {
                EXPECT_EQ(estimate_custom(), 0);
            }
            EXPECT_EQ(watch.messages(), c.messages);
        }
        EXPECT_EQ(raw_count(raw_list), before) << "the old data stay";
        EXPECT_EQ(freq_dist, nullptr);
        EXPECT_EQ(vtest::count_colour(x, 49, 638, 324, 8), 0) << "no bars";
        EXPECT_EQ(vtest::count_colour(x, 49, 638, 324, 2), 0) << "no curve";
        for (int row = 0; row < 20; ++row) {
            EXPECT_EQ(vtest::window_text(param_window, row, 15), "") << "panel row " << row;
        }
        const int field_x = vtest::cell_x(info_window, 14);
        EXPECT_EQ(vtest::text_at(field_x, vtest::cell_y(info_window, 1), 18, 15),
                  name.substr(name.size() - 18))
            << "the Current File line names the data that stay";
        EXPECT_EQ(vtest::count_colour(field_x, vtest::cell_y(info_window, 3), field_x + 143,
                                      vtest::cell_y(info_window, 3) + 7, 0),
                  144L * 8)
            << "no Current Fit";
        for (int t = 1; t <= NUM_DIST_TYPES; ++t) EXPECT_EQ(fit_table.mse[t], -1.0) << t;
        // Fit has nothing to fit until the data are plotted again.
        vtest::Watch watch;
        EXPECT_EQ(fit_command(DT_NORMAL), 255);
        EXPECT_EQ(watch.messages(),
                  (std::vector<std::string>{"Data must be plotted before it can be fit."}));
        EXPECT_EQ(vtest::count_colour(x, 49, 638, 324, 2), 0);
    }
}

}  // namespace
