// veldrix-fit's maximum-likelihood report: the fits, their standard errors
// and held parameters as the report carries them, the bootstrap's intervals
// the same for every thread count, and censored observations counted.
// The likelihood floor's own tests hold the numbers against R and SciPy on
// many data sets; these hold what the report makes of them.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "host/fit/fit_options.h"
#include "host/fit/fit_session.h"
#include "host/fit/report_format.h"
#include "stats/catalogue.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/run_binary.h"

namespace {

class FitMaximumLikelihood : public vtest::Context {};

std::string lifetimes() {
    return std::string(VELDRIX_SOURCE_DIR) + "/samples/lifetimes.txt";
}

vfit::Report report_of(const std::vector<std::string>& args) {
    vfit::FitOptions options;
    std::string error;
    EXPECT_TRUE(vfit::parse_fit_command_line(args, &options, &error)) << error;
    vtest::release_data();
    vtest::boot("", false);
    vfit::Report report;
    vfit::run_session(options, vfit::SessionHooks{}, &report, &error);
    return report;
}

const vfit::DistReport* fit_named(const vfit::Report& r, const std::string& name) {
    for (const vfit::DistReport& d : r.fits) {
        if (d.name == name) return &d;
    }
    return nullptr;
}

// The sample's figures in closed form, for the Normal's and the
// Exponential's maximum-likelihood fits.
struct Moments {
    double n, mean, ml_sd;
};
Moments moments_of_lifetimes(const vfit::Report& r) {
    // The report's own mean and variance are the sample's (divisor n - 1).
    const double n = static_cast<double>(r.observations);
    return {n, r.mean, std::sqrt(r.variance * (n - 1) / n)};
}

TEST_F(FitMaximumLikelihood, TheReportCarriesTheFitsTheirErrorsAndTheHeldParameters) {
    const vfit::Report r = report_of(
        {"--method", "mle", "--dist", "normal,exponential,lognormal,weibull", lifetimes()});
    ASSERT_EQ(r.fits.size(), 4u);
    const Moments m = moments_of_lifetimes(r);

    // Normal: u = mean, s = the ML standard deviation; se(u) = s / sqrt(n),
    // se(s) = s / sqrt(2n), uncorrelated.
    const vfit::DistReport* normal = fit_named(r, "Normal");
    ASSERT_TRUE(normal != nullptr && normal->fitted) << (normal ? normal->message : "");
    EXPECT_NEAR(normal->values[0].value, m.mean, 1e-12 * m.mean);
    EXPECT_NEAR(normal->values[1].value, m.ml_sd, 1e-9 * m.ml_sd);
    EXPECT_NEAR(normal->values[0].se, m.ml_sd / std::sqrt(m.n), 1e-4 * m.ml_sd / std::sqrt(m.n));
    EXPECT_NEAR(normal->values[1].se, m.ml_sd / std::sqrt(2 * m.n),
                1e-4 * m.ml_sd / std::sqrt(2 * m.n));
    ASSERT_EQ(normal->correlation.size(), 2u);
    EXPECT_NEAR(normal->correlation[0][1], 0.0, 1e-4);
    EXPECT_EQ(normal->free_parameters, 2);
    EXPECT_NEAR(normal->figures.aic, 4 - 2 * normal->figures.log_likelihood, 1e-9);

    // Exponential: C = 1 / mean, se(C) = C / sqrt(n).
    const vfit::DistReport* exponential = fit_named(r, "Exponential");
    ASSERT_TRUE(exponential != nullptr && exponential->fitted);
    const double c = 1.0 / m.mean;
    EXPECT_NEAR(exponential->values[0].value, c, 1e-12 * c);
    EXPECT_NEAR(exponential->values[0].se, c / std::sqrt(m.n), 1e-4 * c / std::sqrt(m.n));

    // The Weibull's shape solves its score equation, found with SciPy 1.10's
    // brentq to 1e-15 (weibull_min.fit(x, floc=0) gives 1.82123198, R's
    // fitdist 1.82132848 at its optimiser's tolerance, both with a lower
    // likelihood): b = 1.8212318737025783, scale 1290.458178480105,
    // log-likelihood -1171.8225557578646; the report's rate a is scale^-b.
    const vfit::DistReport* weibull = fit_named(r, "Weibull");
    ASSERT_TRUE(weibull != nullptr && weibull->fitted) << (weibull ? weibull->message : "");
    EXPECT_NEAR(weibull->values[1].value, 1.8212318737025783, 1e-12);
    EXPECT_NEAR(weibull->values[0].value, std::pow(1290.458178480105, -1.8212318737025783),
                1e-10 * weibull->values[0].value);
    EXPECT_GE(weibull->figures.log_likelihood, -1171.8225557578646 * (1 + 1e-12));
    // R fitdistrplus, fitdist(x, "lnorm"): meanlog 6.8596580846556776, sdlog
    // 0.64762903909745573 (sd 0.052878689611291017, 0.037390478839129618).
    const vfit::DistReport* lognormal = fit_named(r, "Lognormal");
    ASSERT_TRUE(lognormal != nullptr && lognormal->fitted);
    EXPECT_NEAR(lognormal->values[0].value, 6.8596580846556776, 1e-12);
    EXPECT_NEAR(lognormal->values[1].se, 0.037390478839129618, 1e-4 * 0.0374);

    // A held shape: the Gamma's r stays 3, its rate is then r / mean, and
    // only the rate counts for AIC.
    const vfit::Report held =
        report_of({"--method", "mle", "--fix", "gamma.r=3", "--dist", "gamma", lifetimes()});
    ASSERT_EQ(held.fits.size(), 1u);
    const vfit::DistReport& gamma = held.fits[0];
    ASSERT_TRUE(gamma.fitted) << gamma.message;
    EXPECT_TRUE(gamma.values[1].held);
    EXPECT_EQ(gamma.values[1].value, 3.0);
    EXPECT_NEAR(gamma.values[0].value, 3.0 / m.mean, 1e-12 * 3.0 / m.mean);
    EXPECT_TRUE(std::isnan(gamma.values[1].se));
    EXPECT_EQ(gamma.free_parameters, 1);
    EXPECT_EQ(gamma.figures.parameters, 1);
    const std::string json = vfit::format_report(held, vfit::Format::Json);
    EXPECT_NE(json.find("\"method\": \"mle\""), std::string::npos);
    EXPECT_NE(json.find("\"held\": [\"r\"]"), std::string::npos) << json;
}

TEST_F(FitMaximumLikelihood, BootstrapIntervalsAreTheSameForEveryThreadCount) {
    auto run = [](const char* threads, const char* method) {
        vtest::RunRequest request;
        request.binary = VELDRIX_FIT_BINARY;
        request.args = {"--method", method, "--dist",   "normal,gamma", "--bootstrap", "200",
                        "--seed",   "11",   "--format", "csv",          lifetimes()};
        request.set_env = {std::string("VELDRIX_THREADS=") + threads};
        return vtest::run_binary(request);
    };
    for (const char* method : {"mle", "moments"}) {
        SCOPED_TRACE(method);
        const vtest::BinaryRun one = run("1", method);
        const vtest::BinaryRun many = run("6", method);
        EXPECT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(one.out, many.out);
        // The intervals hold the fitted values, and the mean's is close to
        // the normal theory's mean +- 1.96 s / sqrt(n) (within the Monte Carlo
        // error of 400 resamples' 2.5 % quantiles, about a tenth of it).
        const vfit::Report r = report_of({"--method", method, "--dist", "normal", "--bootstrap",
                                          "400", "--seed", "11", lifetimes()});
        ASSERT_EQ(r.fits.size(), 1u);
        for (const vfit::PanelValue& v : r.fits[0].values) {
            EXPECT_LT(v.lower, v.value) << v.letter;
            EXPECT_GT(v.upper, v.value) << v.letter;
        }
        const Moments m = moments_of_lifetimes(r);
        const double half = 1.96 * m.ml_sd / std::sqrt(m.n);
        const vfit::PanelValue& u = r.fits[0].values[0];
        EXPECT_NEAR(u.lower, m.mean - half, 0.25 * half);
        EXPECT_NEAR(u.upper, m.mean + half, 0.25 * half);
    }
}

TEST_F(FitMaximumLikelihood, CensoredObservationsAreCountedAndFitted) {
    // Lifetimes of ten units, three of them still running (right-censored),
    // one known only to have failed before 50, one between 80 and 120.
    const std::string data =
        "left,right\n"
        "55,55\n72,72\n91,91\n100,100\n130,130\n150,\n150,NA\n170,\n,50\n80,120\n";
    vtest::RunRequest request;
    request.binary = VELDRIX_FIT_BINARY;
    request.args = {"--censored", "--dist", "weibull,normal", "--format", "json", "d.txt"};
    request.files = {{"d.txt", data}};
    const vtest::BinaryRun run = vtest::run_binary(request);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"censoring\": {\"observations\": 10, \"exact\": 5, \"right\": 3, "
                           "\"left\": 1, \"interval\": 1}"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"ranking_by\": \"aic\""), std::string::npos);
    EXPECT_NE(run.out.find("\"histogram\": null"), std::string::npos);

    // A file beyond the memory the data may take is refused, not read for
    // ever; a bad line is refused by its number.
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "1.5,2.5\n";
    request.files = {{"d.txt", many}};
    request.set_env = {"VELDRIX_MEMORY=64K"};
    const vtest::BinaryRun big = vtest::run_binary(request);
    EXPECT_EQ(big.status, 1);
    EXPECT_NE(big.err.find("larger than the memory the data may take"), std::string::npos)
        << big.err;
    request.files = {{"d.txt", "1,2\n3,x\n"}};
    request.set_env = {};
    const vtest::BinaryRun bad = vtest::run_binary(request);
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("line 2"), std::string::npos) << bad.err;
}

}  // namespace
