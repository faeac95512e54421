// The programs on a machine whose user made the stack small (ulimit -s):
// the sort of the observations keeps its tables off the stack of every
// thread, so a file out of order is read whole and right with a stack of
// 128 KB, on the calling thread alone as with workers, which take that
// size for their stacks too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/context.h"
#include "support/run_binary.h"

namespace {

constexpr long long kSmallStack = 128ll << 10;

// The observations of a shape, in file order: n values from a linear
// congruential generator, in (0, 1), or only `distinct` values of it when
// that is not 0, so that they repeat.
std::vector<double> observations(size_t n, uint64_t distinct) {
    std::vector<double> values(n);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (double& v : values) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const uint64_t draw = state >> 11;
        v = distinct == 0 ? (static_cast<double>(draw) + 0.5) / 9007199254740992.0
                          : static_cast<double>(draw % distinct) / static_cast<double>(distinct);
    }
    return values;
}

std::string file_text(const std::vector<double>& values) {
    std::string text;
    char line[40];
    for (double v : values) {
        std::snprintf(line, sizeof line, "%.17g\n", v);
        text += line;
    }
    return text;
}

// The number after "name": in the report; NaN when it is not there.
double figure(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\": ";
    const size_t at = json.find(key);
    if (at == std::string::npos) return std::nan("");
    return std::strtod(json.c_str() + at + key.size(), nullptr);
}

// The Kolmogorov-Smirnov distance of the values from the normal
// distribution of mean u and deviation s: the largest gap between their
// step function and the distribution, just before and at each value.
double ks_distance(std::vector<double> values, double u, double s) {
    std::sort(values.begin(), values.end());
    const auto n = static_cast<double>(values.size());
    double most = 0.0;
    for (size_t i = 0; i < values.size(); ++i) {
        const double f = 0.5 * std::erfc(-(values[i] - u) / (s * std::sqrt(2.0)));
        most = std::max({most, static_cast<double>(i + 1) / n - f, f - static_cast<double>(i) / n});
    }
    return most;
}

class SmallStack : public vtest::Context {};

TEST_F(SmallStack, AFileOutOfOrderIsReadRight) {
    struct Case {
        const char* what;
        size_t n;
        uint64_t distinct;
        const char* threads;
    };
    const Case cases[] = {
        {"a file the sort takes whole at once", 3000, 0, "1"},
        {"one spread of the rounds", 20000, 0, "1"},
        {"rounds of many ranges", 300000, 0, "1"},
        {"rounds of many ranges, with workers", 300000, 0, "4"},
        {"values that repeat", 200000, 37, "1"},
        {"spread by all the workers first", 1500000, 0, "1"},
        {"spread by all the workers first, with workers", 1500000, 0, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> values = observations(c.n, c.distinct);
        vtest::RunRequest request;
        request.binary = VELDRIX_FIT_BINARY;
        request.args = {"--format", "json", "--dist", "normal", "values.txt"};
        request.files = {{"values.txt", file_text(values)}};
        request.set_env = {std::string("VELDRIX_THREADS=") + c.threads};
        request.stack_limit = kSmallStack;
        const vtest::BinaryRun run = vtest::run_binary(request);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(figure(run.out, "observations"), static_cast<double>(c.n)) << run.out;
        EXPECT_EQ(figure(run.out, "xmin"), *std::min_element(values.begin(), values.end()));
        EXPECT_EQ(figure(run.out, "xmax"), *std::max_element(values.begin(), values.end()));
        long double sum = 0.0L;
        for (double v : values) sum += static_cast<long double>(v);
        const double mean = static_cast<double>(sum / static_cast<long double>(c.n));
        EXPECT_NEAR(figure(run.out, "mean"), mean, 1e-12);
        // The distance takes the values in their order: a sort gone wrong
        // moves it.  The fitted mean and deviation are the program's.
        const double ks = ks_distance(values, figure(run.out, "u"), figure(run.out, "s"));
        EXPECT_NEAR(figure(run.out, "ks"), ks, 1e-9);
    }
}

}  // namespace
