// Summaries: exact sums against exact rational arithmetic, the merge laws
// (any split, any order, the same record and the same file), the file's
// refusals, the moments of hard data, and the bounds of the statistics of
// the empirical distribution function against SciPy's values.

#include "summary/summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "stats/catalogue.h"
#include "summary/exact_sum.h"
#include "summary/summary_fit.h"
#include "support/context.h"

namespace {

// Holds one summary for a scope and frees it on the way out, also when a failed ASSERT returns
// early from the test. Use it as a local only: a copy would hold the same pointer and both
// destructors would free it.
struct Owned {
    data_summary* s = summary_new();
    ~Owned() { summary_free(&s); }
};

// Feeds the values one at a time, 255 being the answer for a value taken. A failed ASSERT leaves
// only this helper, so the calling test would go on with the values added up to then.
void add_all(data_summary* s, const std::vector<double>& values) {
    for (double v : values) ASSERT_EQ(summary_add(s, v), 255);
}

// Reads in binary so that comparing two results compares the files byte for byte. A file that
// cannot be opened gives an empty string, not an error.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The process id and the test's name in the directory keep test processes running side by side out
// of each other's files. The directory is made on demand at every call; a test that uses it
// removes it at its end through the parent path of one of its files.
std::filesystem::path scratch(const std::string& name) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("vsummary-" + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    return dir / name;
}

class Summaries : public vtest::Context {};

// The expected sums are Python's Fraction sums of the same doubles, rounded
// once to the nearest double.
TEST_F(Summaries, ExactSumsRoundOnceWhateverTheOrder) {
    struct Case {
        const char* what;
        std::vector<double> values;
        double sum;
    };
    // Plain double addition fails on these in some order: 1e308 + 1e308 overflows although the
    // total is 1e308, 0.1 + 0.2 + 0.3 from the left gives 0.6000000000000001, and 1.0 + 1e-16
    // stays 1.0, which would lose the four small terms.
    const Case cases[] = {
        {"a huge pair cancels", {1e300, 1.0, -1e300}, 1.0},
        {"denormals", {5e-324, 5e-324, 5e-324}, 1.5e-323},
        {"beyond the doubles on the way", {1e308, 1e308, -1e308}, 1e308},
        {"tenths", {0.1, 0.2, 0.3}, 0.6},
        {"small terms below a unit's digits",
         {1.0, 1e-16, 1e-16, 1e-16, 1e-16, -1.0, 3.5e-17},
         4.3499999999999997e-16},
    };
    for (const Case& c : cases) {
        std::vector<double> order = c.values;
        // next_permutation runs through every order only when it starts from the sorted one. Equal
        // values are not swapped among themselves, so the seven values of the last case, four of
        // them equal, give 7!/4! = 210 orders.
        std::sort(order.begin(), order.end());
        do {
            exact_sum s;
            exact_clear(&s);
            for (double v : order) exact_add(&s, v);
            EXPECT_EQ(exact_value(&s), c.sum) << c.what;
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST_F(Summaries, SquaresAndScaledSumsAreExact) {
    struct Case {
        const char* what;
        double x;
        double m;  // the sum of squares less 2 m x plus m^2, for one value: (x - m)^2
        double expected;
    };
    const Case cases[] = {
        {"a timestamp about a near mean", 1700000000000.75, 1700000000000.5, 0.0625},
        {"a square near the top of the doubles", 1e160, 1e160 * (1 - 0x1p-40), 0},
        {"values near 1e-300", 3e-300, 1e-300, 0.0},
        {"one and a third", 1.0, 1.0 / 3.0, 0.44444444444444448},
    };
    for (const Case& c : cases) {
        exact_sum sum;
        exact_sum squares;
        exact_clear(&sum);
        exact_clear(&squares);
        exact_add(&sum, c.x);
        exact_add_square(&squares, c.x);
        // The square about m is built as x^2 - 2 m x + m^2 in a copy, and only exact_value rounds.
        // For x = 1e160 the term x^2 is 1e320, beyond the doubles, yet the result, about 8e295, is
        // within them.
        exact_sum q = squares;
        // Doubling m changes only its exponent, so the factor brings in no rounding of its own.
        exact_add_times(&q, &sum, -2.0 * c.m);
        exact_sum m2;
        exact_clear(&m2);
        exact_add_square(&m2, c.m);
        exact_add_scaled(&q, &m2, 1, 0, false);
        const double d = c.x - c.m;  // exact for each case
        // An expected value of 0 stands for d * d. For the values near 1e-300 that product, about
        // 4e-600, underflows to 0, so the exact sum has to round to 0 as well.
        const double want = c.expected != 0 ? c.expected : d * d;
        EXPECT_EQ(exact_value(&q), want) << c.what;
    }
}

TEST_F(Summaries, MergesGiveTheSameRecordAndFileWhateverTheSplit) {
    // Both zeros, a denormal, huge values of both signs and neighbours at 1e12 stand beside the
    // random values, so that the merges meet the extremes too.
    std::vector<double> values = {0.0,  -0.0, 1e-300, -1e-300,  5e-324, 1e300, -1e300,
                                  3.25, -7.5, 1e12,   1e12 + 1, 2.0,    42.0,  0.001};
    // The fixed seed makes a failing split come back on the next run. The shuffles below go on
    // with the same generator, so each shuffled case deals out a different order.
    std::mt19937_64 gen(7);
    std::lognormal_distribution<double> heavy(0.0, 3.0);
    for (int i = 0; i < 2000; ++i) values.push_back(heavy(gen) * (i % 3 == 0 ? -1 : 1));
    Owned whole;
    add_all(whole.s, values);
    const std::string whole_path = scratch("whole.sum").string();
    char error[SUMMARY_ERROR_SIZE] = "";
    ASSERT_EQ(summary_write(whole.s, whole_path.c_str(), error), 255) << error;
    const std::string whole_file = file_text(whole_path);

    struct Case {
        const char* what;
        size_t parts;
        bool reversed;  // merge the parts last first
        bool tree;      // merge pairs, then pairs of pairs
        bool shuffled;  // the values dealt out in another order
    };
    const Case cases[] = {
        {"two halves", 2, false, false, false},
        {"two halves, last first", 2, true, false, false},
        {"seven parts", 7, false, false, true},
        {"seven parts as a tree", 7, false, true, true},
        {"one value a part", values.size(), true, true, false},
        {"an empty part among them", 3, false, false, false},
    };
    for (const Case& c : cases) {
        std::vector<double> order = values;
        if (c.shuffled) std::shuffle(order.begin(), order.end(), gen);
        std::vector<data_summary*> parts;
        for (size_t p = 0; p < c.parts; ++p) parts.push_back(summary_new());
        // The case's name decides the split: with "empty" in it, the 2014 values go in shares of
        // 1007 to the first two of three parts and the third gets none. Otherwise the share is
        // rounded up, so seven parts get 288 values each and the last 286.
        const size_t share = std::string(c.what).find("empty") != std::string::npos
                                 ? order.size() / 2
                                 : (order.size() + c.parts - 1) / c.parts;
        for (size_t i = 0; i < order.size(); ++i) {
            ASSERT_EQ(summary_add(parts[std::min(i / share, c.parts - 1)], order[i]), 255);
        }
        if (c.reversed) std::reverse(parts.begin(), parts.end());
        // Each round merges into the left part of a pair and frees the right one at once, so the
        // list holds only live summaries. As a tree, seven parts become four, two and one;
        // otherwise the first part takes in its neighbour, one a round.
        while (parts.size() > 1) {
            std::vector<data_summary*> next;
            if (c.tree) {
                for (size_t k = 0; k + 1 < parts.size(); k += 2) {
                    ASSERT_EQ(summary_merge(parts[k], parts[k + 1]), 255);
                    summary_free(&parts[k + 1]);
                    next.push_back(parts[k]);
                }
                // The part without a partner goes on to the next round; dropped here, its values
                // would be missing from the total.
                if (parts.size() % 2 == 1) next.push_back(parts.back());
            } else {
                ASSERT_EQ(summary_merge(parts[0], parts[1]), 255);
                summary_free(&parts[1]);
                next.push_back(parts[0]);
                next.insert(next.end(), parts.begin() + 2, parts.end());
            }
            parts = next;
        }
        EXPECT_TRUE(summary_equal(parts[0], whole.s)) << c.what;
        const std::string path = scratch("part.sum").string();
        ASSERT_EQ(summary_write(parts[0], path.c_str(), error), 255) << error;
        // Equal bytes ask more than summary_equal alone: the file may not show how the values were
        // split or in which order they came.
        EXPECT_EQ(file_text(path), whole_file) << c.what;
        // Read back and merged into an empty summary: the same again.
        Owned back;
        ASSERT_EQ(summary_read_merge(path.c_str(), back.s, error), 255) << error;
        EXPECT_TRUE(summary_equal(back.s, whole.s)) << c.what;
        summary_free(&parts[0]);
    }
    std::filesystem::remove_all(std::filesystem::path(whole_path).parent_path());
}

TEST_F(Summaries, FilesThatAreNoSummaryAreRefused) {
    Owned s;
    add_all(s.s, {1.0, 2.0, 2.5});
    const std::string path = scratch("good.sum").string();
    char error[SUMMARY_ERROR_SIZE] = "";
    ASSERT_EQ(summary_write(s.s, path.c_str(), error), 255);
    const std::string good = file_text(path);
    struct Case {
        const char* what;
        std::string text;
    };
    // Edits one place of a good file. If the text looked for is not there, find gives npos and
    // replace throws, so a change of the file's format cannot quietly turn a case into an unedited
    // file.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // Most cases spoil a single thing in the summary of 1, 2 and 2.5. The ends are hex floats:
    // 0x1p+0 is 1 and 0x1.4p+1 is 2.5, so swapping them puts the largest value first.
    const Case cases[] = {
        {"empty", ""},
        {"another version", replaced("veldrix-summary 1", "veldrix-summary 2")},
        {"a count the bins do not hold", replaced("count 3", "count 4")},
        {"more positives than values", replaced("positives 3", "positives 9")},
        {"a digit that is no hex digit", replaced("sum 0000", "sum 000g")},
        {"another grid", replaced("fine_bits 11", "fine_bits 10")},
        {"cut short", good.substr(0, good.size() / 2)},
        {"no end", good.substr(0, good.size() - 4)},
        {"ends out of order", replaced("ends 0x1p+0 0x1.4p+1", "ends 0x1.4p+1 0x1p+0")},
    };
    for (const Case& c : cases) {
        {
            // The inner scope closes the stream, so the text is on disk before the summary is
            // read.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.text;
        }
        Owned t;
        // Cleared so that the message of the case before cannot satisfy the check below.
        error[0] = '\0';
        EXPECT_EQ(summary_read_merge(path.c_str(), t.s, error), 0) << c.what;
        EXPECT_NE(std::string(error).find("is not a summary of this version"), std::string::npos)
            << c.what << ": " << error;
    }
    Owned t;
    // A file that cannot be opened is also answered with 0, but its message differs from that of a
    // file with bad contents.
    EXPECT_EQ(summary_read_merge(scratch("missing.sum").c_str(), t.s, error), 0);
    EXPECT_NE(std::string(error).find("cannot read the summary"), std::string::npos) << error;
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

// Mean and squares about it: Python's Fraction arithmetic on the same
// doubles, the mean rounded once, the squares about that double rounded once.
TEST_F(Summaries, MomentsOfHardDataAreTheExactOnes) {
    struct Case {
        const char* what;
        std::vector<double> values;
        double mean;
        double squares;
    };
    // The stamps lie 0.25 apart about their middle one, so the squares come to 0.0625 * (9 + 4 + 1
    // + 0 + 1 + 4 + 9) = 1.75, tiny beside the square of a stamp, near 2.9e24.
    std::vector<double> stamps;
    for (int i = 0; i < 7; ++i) stamps.push_back(1.7e12 + 0.25 * i);
    // The deviations are about 1e-303, so their squares lie far below the smallest denormal and
    // the expected sum is 0.
    std::vector<double> tiny;
    for (int i = 0; i < 5; ++i) tiny.push_back(1e-300 * (1 + i * 1e-3));
    const Case cases[] = {
        {"timestamps with a tiny spread", stamps, 1700000000000.75, 1.75},
        {"values near 1e-300", tiny, 1.002e-300, 0.0},
        {"a heavy tail", {1.0, 2.0, 3.0, 1e15, -7.0}, 199999999999999.8, 8.000000000000004e+29},
    };
    for (const Case& c : cases) {
        Owned s;
        add_all(s.s, c.values);
        double mean = 0.0;
        double squares = 0.0;
        summary_moments(s.s, &mean, &squares);
        EXPECT_EQ(mean, c.mean) << c.what;
        EXPECT_EQ(squares, c.squares) << c.what;
    }
}

// SciPy's kstest and cramervonmises, and the Anderson-Darling sum by its
// formula with SciPy's cdf and sf, on the same 200 values: each lies within
// the bounds the fine bins give.
TEST_F(Summaries, BoundsHoldTheStatisticsOfTheValues) {
    std::vector<double> values;
    // 7919 leaves 119 modulo 200, which shares no factor with 200, so the index meets each of 0 to
    // 199 once, in scattered order. The half keeps the argument of the logarithm strictly between
    // 0 and 1. The sine term moves each exponential quantile up by 0 to 0.1.
    for (int i = 0; i < 200; ++i)
        values.push_back(-std::log(((i * 7919) % 200 + 0.5) / 200.0) + 0.05 * (1 + std::sin(i)));
    Owned s;
    add_all(s.s, values);
    struct Case {
        const char* what;
        int16_t type;
        dist_params p;
        double ks, cvm, ad;
    };
    const Case cases[] = {
        {"a Normal far off",
         DT_NORMAL,
         {1.0, 1.1, 0},
         0.18447216421369284,
         1.50638313494023,
         9.343034681728028},
        {"an Exponential close",
         DT_EXPONENTIAL,
         {0.9, 0, 0},
         0.04737803974937964,
         0.08318886264693587,
         0.7599982004413732},
    };
    for (const Case& c : cases) {
        bounded ks{};
        bounded cvm{};
        bounded ad{};
        summary_gof_bounds(c.type, &c.p, s.s, &ks, &cvm, &ad);
        // Stops before the comparisons when a bound is not known, since its limits would then
        // prove nothing.
        ASSERT_TRUE(ks.known && cvm.known && ad.known) << c.what;
        EXPECT_LE(ks.lo, c.ks) << c.what;
        EXPECT_GE(ks.hi, c.ks) << c.what;
        EXPECT_LE(cvm.lo, c.cvm) << c.what;
        EXPECT_GE(cvm.hi, c.cvm) << c.what;
        EXPECT_LE(ad.lo, c.ad) << c.what;
        EXPECT_GE(ad.hi, c.ad) << c.what;
        // And the bounds are of use: within a few parts in a thousand.
        EXPECT_LT(ks.hi - ks.lo, 5e-3) << c.what;
        // These two statistics are not confined to 0 to 1 as the first is, so their width is
        // measured against the value: for the Normal 0.05 * 1.506 allows about 0.075.
        EXPECT_LT(cvm.hi - cvm.lo, 0.05 * c.cvm) << c.what;
        EXPECT_LT(ad.hi - ad.lo, 0.05 * c.ad) << c.what;
    }
}

}  // namespace
