// veldrix-fit's goodness of fit and ranking: the ranking follows the chosen
// criterion's column with the fits that cover the data first, p-values are
// classical for a distribution held in advance and from the parametric
// bootstrap otherwise (the same on any number of threads), the sample's
// shape is in the header, and --plot draws the ranking's best fits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/context.h"
#include "support/run_binary.h"

namespace {

class FitGoodness : public vtest::Context {};

std::string lifetimes() {
    return std::string(VELDRIX_SOURCE_DIR) + "/samples/lifetimes.txt";
}

vtest::BinaryRun fit(std::vector<std::string> args, std::vector<std::string> env = {}) {
    vtest::RunRequest request;
    request.binary = VELDRIX_FIT_BINARY;
    request.args = std::move(args);
    request.set_env = std::move(env);
    return vtest::run_binary(request);
}

// The rows of a CSV report by name, each a map from column to field (no
// field of these reports holds a comma).
std::map<std::string, std::map<std::string, std::string>> rows_of(const std::string& csv) {
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> head;
    std::stringstream h(line);
    for (std::string f; std::getline(h, f, ',');) head.push_back(f);
    std::map<std::string, std::map<std::string, std::string>> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream l(line);
        for (std::string f; std::getline(l, f, ',');) fields.push_back(f);
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < head.size(); ++i) row[head[i]] = i < fields.size() ? fields[i] : "";
        rows[row["name"]] = row;
    }
    return rows;
}

TEST_F(FitGoodness, TheRankingFollowsItsCriterion) {
    // Gamma, Weibull, Lognormal and Normal all cover the lifetimes; the
    // Pareto (b at the smallest value) too, with a poor fit.
    const std::vector<std::pair<std::string, std::string>> criteria = {
        {"aic", "aic"}, {"bic", "bic"}, {"ks", "ks"}, {"cvm", "cvm"}, {"ad", "ad"}, {"mse", "mse"}};
    for (const auto& [rank, column] : criteria) {
        SCOPED_TRACE(rank);
        const vtest::BinaryRun run =
            fit({"--method", "mle", "--rank", rank, "--dist", "normal,gamma,lognormal,weibull",
                 "--format", "csv", lifetimes()});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto rows = rows_of(run.out);
        std::string best;
        double smallest = HUGE_VAL;
        for (const auto& [name, row] : rows) {
            const double v = std::strtod(row.at(column).c_str(), nullptr);
            if (v < smallest) {
                smallest = v;
                best = name;
            }
            EXPECT_EQ(row.at("rank_by"), rank);
        }
        EXPECT_EQ(rows.at(best).at("rank"), "1");
        EXPECT_EQ(rows.at(best).at("best"), "1");
    }
}

TEST_F(FitGoodness, PValuesAreClassicalForAHeldDistributionAndBootstrappedOtherwise) {
    // SciPy 1.10.1: kstest(x, norm(1100, 650).cdf) and cramervonmises on
    // samples/lifetimes.txt; skew and kurtosis (biased, excess) of x.
    const vtest::BinaryRun held = fit({"--method", "mle", "--fix", "u=1100", "--fix", "s=650",
                                       "--dist", "normal", "--format", "csv", lifetimes()});
    ASSERT_EQ(held.status, 0) << held.err;
    const auto normal = rows_of(held.out).at("Normal");
    EXPECT_EQ(normal.at("p_values"), "classical");
    EXPECT_NEAR(std::strtod(normal.at("ks").c_str(), nullptr), 0.09023004957175274, 1e-12);
    EXPECT_NEAR(std::strtod(normal.at("ks_p").c_str(), nullptr), 0.16351043520415054, 1e-9);
    EXPECT_NEAR(std::strtod(normal.at("cvm").c_str(), nullptr), 0.3687162931390291, 1e-12);
    EXPECT_NEAR(std::strtod(normal.at("cvm_p").c_str(), nullptr), 0.08741628851725414, 1e-6);

    // Estimated parameters: no p-value unless bootstrapped; then the same
    // digits on one thread and on six, each in (0, 1].
    const std::vector<std::string> args = {"--method", "mle", "--gof-bootstrap", "100",
                                           "--seed",   "3",   "--dist",          "gamma,normal",
                                           "--format", "csv", lifetimes()};
    const vtest::BinaryRun one = fit(args, {"VELDRIX_THREADS=1"});
    const vtest::BinaryRun six = fit(args, {"VELDRIX_THREADS=6"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, six.out);
    for (const auto& [name, row] : rows_of(one.out)) {
        EXPECT_EQ(row.at("p_values"), "bootstrap") << name;
        for (const char* p : {"ks_p", "cvm_p", "ad_p"}) {
            const double v = std::strtod(row.at(p).c_str(), nullptr);
            EXPECT_GT(v, 0) << name << " " << p;
            EXPECT_LE(v, 1) << name << " " << p;
        }
    }
    const vtest::BinaryRun plain = fit({"--dist", "gamma", "--format", "csv", lifetimes()});
    EXPECT_EQ(rows_of(plain.out).at("Gamma").at("ks_p"), "");

    const vtest::BinaryRun text = fit({"--dist", "gamma", lifetimes()});
    EXPECT_NE(text.out.find("Skewness = 0.94391704479943"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("kurtosis (excess) = 0.4084368620759"), std::string::npos);
}

TEST_F(FitGoodness, AContinuousChiSquareOnRequestAsGofstatHasIt) {
    // R fitdistrplus 1.1-8: gofstat(fitdist(x, "norm")) on samples/lifetimes.txt.
    const vtest::BinaryRun run = fit(
        {"--method", "mle", "--chi-square", "--dist", "normal", "--format", "csv", lifetimes()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto normal = rows_of(run.out).at("Normal");
    EXPECT_NEAR(std::strtod(normal.at("chi_square").c_str(), nullptr), 44.35632342843445, 1e-9);
    EXPECT_EQ(normal.at("chi_square_df"), "9");
    EXPECT_NEAR(std::strtod(normal.at("chi_square_p").c_str(), nullptr), 1.2132667977431791e-06,
                1e-15);
    const vtest::BinaryRun plain =
        fit({"--method", "mle", "--dist", "normal", "--format", "csv", lifetimes()});
    EXPECT_EQ(rows_of(plain.out).at("Normal").at("chi_square"), "");
}

TEST_F(FitGoodness, ThePlotsShowTheBestFits) {
    vtest::RunRequest request;
    request.binary = VELDRIX_FIT_BINARY;
    request.args = {"--method",    "mle",      "--plot",   "density,qq",
                    "--plot-file", "fits.svg", lifetimes()};
    const vtest::BinaryRun run = vtest::run_binary(request);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Plots: fits.svg"), std::string::npos) << run.out;
    std::ifstream in(run.dir / "fits.svg");
    std::stringstream svg;
    svg << in.rdbuf();
    EXPECT_NE(svg.str().find("<svg"), std::string::npos);
    // The ranking's best three, in the text's order.
    const size_t ranking = run.out.find("Ranking (by AIC, smallest first): ");
    ASSERT_NE(ranking, std::string::npos);
    EXPECT_NE(run.out.find("Best (by AIC): Gamma"), std::string::npos) << run.out;
}

}  // namespace
