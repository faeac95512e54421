// What veldrix-fit's report says of figures that the doubles or the data
// do not give plainly: a fit that leaves observations out (a Lognormal of
// the positive part of data with negative values) is marked with how many
// and is not named best while another fit covers every observation, Compare's
// own choice being reported beside it; a sample variance below the doubles
// is written from its logarithm instead of as 0.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/context.h"
#include "support/run_binary.h"

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

vtest::BinaryRun fit(const std::vector<std::string>& args, const std::string& data) {
    vtest::RunRequest request;
    request.binary = VELDRIX_FIT_BINARY;
    request.args = args;
    request.args.push_back("data.txt");
    request.files = {{"data.txt", data}};
    return vtest::run_binary(request);
}

// Skewed positive values, as lifetimes are.
std::string lifetimes(bool with_negative) {
    const double values[] = {120,  180,  240,  260, 300, 330, 360, 400, 420,  450,  500,  520,
                             560,  600,  640,  700, 760, 820, 900, 980, 1100, 1250, 1400, 1700,
                             2100, 2600, 3300, 310, 380, 470, 540, 620, 690,  850,  1000};
    std::string text;
    for (double v : values) text += std::to_string(v) + "\n";
    if (with_negative) text += "-5\n";
    return text;
}

class ReportMarks : public vtest::Context {};

TEST_F(ReportMarks, AFitThatLeavesOutObservationsIsNotTheBest) {
    struct Case {
        const char* what;
        std::string dists;
        bool with_negative;
        const char* best;
        const char* compare_best;
        const char* text_best;  // the text report's Best line
    };
    const Case cases[] = {
        {"a fit covers every value", "normal,lognormal,weibull", true, "Normal", "Lognormal",
         "Best (by AIC): Normal   Compare's choice (by mse): Lognormal\n"},
        {"none covers every value", "lognormal,weibull", true, "Lognormal", "Lognormal",
         "Best (by AIC): Lognormal   Compare's choice (by mse): Lognormal\n"},
        {"no value left out", "normal,lognormal,weibull", false, "Lognormal", "Lognormal",
         "Best (by AIC): Lognormal   Compare's choice (by mse): Lognormal\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string data = lifetimes(c.with_negative);
        const vtest::BinaryRun json = fit({"--dist", c.dists, "--format", "json"}, data);
        EXPECT_EQ(json.status, 0) << json.err;
        EXPECT_TRUE(has(json.out, std::string("\"best\": \"") + c.best + "\"")) << json.out;
        EXPECT_TRUE(has(json.out, std::string("\"compare_best\": \"") + c.compare_best + "\""))
            << json.out;
        // The one negative value is all the Lognormal and the Weibull
        // leave out; the Normal covers it.
        const std::string lognormal = json.out.substr(json.out.find("\"name\": \"Lognormal\""));
        EXPECT_TRUE(
            has(lognormal.substr(0, lognormal.find('}', lognormal.find("chi_square_cells"))),
                std::string("\"uncovered_observations\": ") + (c.with_negative ? "1" : "0")))
            << lognormal;

        const vtest::BinaryRun text = fit({"--dist", c.dists}, data);
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_TRUE(has(text.out, c.text_best)) << text.out;
        EXPECT_EQ(has(text.out,
                      "Lognormal: it leaves out 1 of 36 observations, where its "
                      "density is 0"),
                  c.with_negative)
            << text.out;
    }
}

TEST_F(ReportMarks, AVarianceBelowTheDoublesIsWrittenFromItsLogarithm) {
    // k * 1e-300 for k = 1..10: the sample variance is 9.1666...e-600
    // (mpmath at 40 digits, from the doubles the lines read as), far below
    // the smallest double.  The text gives it with the digits its logarithm
    // holds; JSON gives null and the logarithm, -1379.33548208042299.
    std::string data;
    for (int k = 1; k <= 10; ++k) data += std::to_string(k) + "e-300\n";
    const vtest::BinaryRun text = fit({"--dist", "lognormal"}, data);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(has(text.out, "variance = 9.16666666667e-600\n")) << text.out;

    const vtest::BinaryRun json = fit({"--dist", "lognormal", "--format", "json"}, data);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(has(json.out, "\"variance\": null, \"log_variance\": ")) << json.out;
    const size_t at = json.out.find("\"log_variance\": ") + 16;
    EXPECT_NEAR(std::strtod(json.out.c_str() + at, nullptr), -1379.33548208042299, 1e-12);
}

}  // namespace
