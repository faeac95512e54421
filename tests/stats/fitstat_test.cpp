// The magnitude and the mean squared error of a fit against hand-made bins,
// evaluated with the real distribution functions.
#include "stats/fitstat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/state.h"
#include "data/freq.h"
#include "data/messages.h"
#include "stats/fval.h"
#include "support/context.h"

namespace {

struct bin_case {
    double x;
    double count;
};

// Bins linked in the order given; lo plays no part here.
std::vector<freq_bin> bins_of(const std::vector<bin_case>& cases) {
    std::vector<freq_bin> bins(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        bins[i] = {cases[i].x, cases[i].x, cases[i].count,
                   i + 1 < cases.size() ? &bins[i + 1] : nullptr};
    }
    return bins;
}

freq_bin* first_of(std::vector<freq_bin>& bins) {
    return bins.empty() ? nullptr : bins.data();
}

class FitFigures : public vtest::Context {
  protected:
    void SetUp() override {
        start_answering();
        table = {};
    }
    void TearDown() override { stop_answering(); }

    void set(int16_t type, double p1, double p2, double p3 = 0) {
        table.p1[type] = p1;
        table.p2[type] = p2;
        table.p3[type] = p3;
    }

    fit_table_rec table{};
};

struct FigureCase {
    const char* name;
    int16_t type;
    double p1, p2, p3;
    std::vector<bin_case> bins;
    int16_t mag_result;
    double mag;
    double mse;  // with the magnitude found, or with mag_given when that failed
    std::vector<std::string> messages;
};

TEST_F(FitFigures, MagnitudeAndError) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string mag_zero = "Denominator = 0 in magcalc().";
    const std::string mse_zero = "Denominator = 0 in mse().";
    auto beyond = [](const char* name) {
        return std::string("Can't fit ") + name +
               " Dist: its arithmetic leaves the range of numbers for these data.";
    };
    const std::vector<FigureCase> cases = {
        // Triangular 0, 4, mode 2: densities 0.1, 0.5 and 0.2 at these x.
        // The empty middle bin plays no part although its density is the
        // largest, in the magnitude and in the error alike.
        {"empty bins left out",
         DT_TRIANGULAR,
         0,
         4,
         2,
         {{0.4, 2}, {2, 0}, {3.2, 4}},
         255,
         20,
         0,
         {}},
        {"perfect fit is an error of exactly 0",
         DT_RECTANGULAR,
         0,
         4,
         0,
         {{1, 2}, {2, 2}, {3, 2}},
         255,
         8,
         0,
         {}},
        {"least squares",
         DT_RECTANGULAR,
         0,
         4,
         0,
         {{1, 1}, {2, 2}, {3, 6}},
         255,
         12,
         (4 + 1 + 9) / 3.0,
         {}},
        // Outside its range the Rectangular has the value 0 and counts.
        {"density 0 at every non-empty bin",
         DT_RECTANGULAR,
         0,
         1,
         0,
         {{5, 1}, {6, 2}},
         0,
         0,
         2.5,
         {mag_zero}},
        // The Exponential has no value below 0: such bins are left out.
        {"every non-empty bin outside the domain",
         DT_EXPONENTIAL,
         1,
         0,
         0,
         {{-1, 1}, {-2, 1}, {1, 0}},
         0,
         0,
         -1,
         {mag_zero, mse_zero}},
        {"a density that is not a number is left out",
         DT_NORMAL,
         nan,
         1,
         0,
         {{0, 1}, {1, 2}},
         0,
         0,
         -1,
         {mag_zero, mse_zero}},
        // Densities of 1e-200 have squares below the doubles, densities of
        // 1e200 squares above them: the magnitude is still 3 / f, the
        // error (4 + 1 + 9) / 3.
        {"squares of the densities below the range",
         DT_RECTANGULAR,
         0,
         1e200,
         0,
         {{1, 1}, {2, 2}, {3, 6}},
         255,
         3e200,
         14 / 3.0,
         {}},
        {"squares of the densities above the range",
         DT_RECTANGULAR,
         0,
         1e-200,
         0,
         {{2.5e-201, 1}, {5e-201, 2}, {7.5e-201, 6}},
         255,
         3e-200,
         14 / 3.0,
         {}},
        // 1e10 observations against a density of 1e-310: a magnitude of
        // 1e320, beyond the doubles.
        {"a magnitude beyond the range",
         DT_EXPONENTIAL,
         1e-310,
         0,
         0,
         {{0, 1e10}},
         0,
         0,
         1e20,
         {beyond("Exponential")}},
        // The Poisson takes its factorial at a 16-bit count.
        {"counts beyond 16 bits",
         DT_POISSON,
         40000,
         0,
         0,
         {{40000, 1}, {40001, 2}},
         0,
         0,
         -1,
         {"Can't fit Poisson Dist: the value 40000 exceeds 32767, the largest it can count.",
          mse_zero}},
        // An estimate that divided by 0.
        {"an infinite parameter",
         DT_EXPONENTIAL,
         HUGE_VAL,
         0,
         0,
         {{1, 1}, {2, 2}},
         0,
         0,
         -1,
         {beyond("Exponential"), mse_zero}},
        {"no bins",
         DT_NORMAL,
         0,
         1,
         0,
         {},
         0,
         0,
         -1,
         {"Can't calculate the magnitude - no points.", "Can't calculate the mse - no points."}},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes().clear();
        table = {};
        set(c.type, c.p1, c.p2, c.p3);
        std::vector<freq_bin> bins = bins_of(c.bins);
        double mag = 7;
        EXPECT_EQ(magcalc(first_of(bins), c.type, &table, &mag), c.mag_result);
        EXPECT_NEAR(mag, c.mag, 1e-12 * (1 + c.mag));
        // Relative too, for magnitudes far below 1.
        EXPECT_NEAR(mag, c.mag, 1e-12 * c.mag);
        // A failed magnitude is stored as 0, and the error is taken with it.
        table.mag[c.type] = mag;
        const double err = mse(first_of(bins), c.type, &table);
        if (c.mse < 0) {
            EXPECT_EQ(err, c.mse);
        } else {
            EXPECT_NEAR(err, c.mse, 1e-12 * (1 + c.mse));
        }
        EXPECT_EQ(boxes().messages(), c.messages);
    }
}

TEST_F(FitFigures, ErrorAgainstTheBins) {
    // With the magnitude 20 the scaled densities are 2, 10 and 4; only the
    // two non-empty bins are compared.
    set(DT_TRIANGULAR, 0, 4, 2);
    std::vector<freq_bin> bins = bins_of({{0.4, 2}, {2, 0}, {3.2, 4}});
    table.mag[DT_TRIANGULAR] = 20;
    EXPECT_NEAR(mse(first_of(bins), DT_TRIANGULAR, &table), 0, 1e-24);
    table.mag[DT_TRIANGULAR] = 10;
    // Scaled 1, 5, 2 against 2, -, 4: (1 + 4) / 2.
    EXPECT_NEAR(mse(first_of(bins), DT_TRIANGULAR, &table), 2.5, 1e-12);

    // A perfect fit gives exactly 0, which is not the -1 of no figure.
    set(DT_RECTANGULAR, 0, 4);
    std::vector<freq_bin> flat = bins_of({{1, 2}, {2, 2}, {3, 2}});
    table.mag[DT_RECTANGULAR] = 8;
    EXPECT_EQ(mse(first_of(flat), DT_RECTANGULAR, &table), 0.0);
    EXPECT_TRUE(boxes().messages().empty());
}

TEST_F(FitFigures, InfiniteDensityAtOneBinIsLeftOut) {
    // A Gamma with r below 1 has no finite density at 0.  The bin there is
    // left out, so the figures are those of the other bins alone.
    set(DT_GAMMA, 1.0, 0.5);
    std::vector<freq_bin> with_zero = bins_of({{0, 5}, {1, 3}, {2, 1}});
    std::vector<freq_bin> without = bins_of({{1, 3}, {2, 1}});
    double mag_with = 0;
    double mag_without = 0;
    ASSERT_EQ(magcalc(first_of(with_zero), DT_GAMMA, &table, &mag_with), 255);
    ASSERT_EQ(magcalc(first_of(without), DT_GAMMA, &table, &mag_without), 255);
    EXPECT_TRUE(std::isfinite(mag_with));
    EXPECT_EQ(mag_with, mag_without);
    table.mag[DT_GAMMA] = mag_with;
    const double err_with = mse(first_of(with_zero), DT_GAMMA, &table);
    EXPECT_TRUE(std::isfinite(err_with));
    EXPECT_EQ(err_with, mse(first_of(without), DT_GAMMA, &table));
    EXPECT_TRUE(boxes().messages().empty());
}

}  // namespace
