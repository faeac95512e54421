// Censored observations: the reader of veldrix-fit's --censored text, the
// log-likelihood of single observations far in the tails, the fits against
// R's fitdistrplus, and the fits that have no maximum.  The references come
// from tests/likelihood/reference_censored.R (R 4.2.2, fitdistrplus 1.1-8),
// which also wrote the data sets under tests/likelihood/data/; each row
// names the R call that gave it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "likelihood/censored_input.h"
#include "likelihood/likelihood.h"
#include "machine/cpu.h"
#include "stats/catalogue.h"
#include "support/context.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

class CensoredInput : public vtest::Context {};

class CensoredLikelihood : public vtest::Context {
  protected:
    void TearDown() override { machine::cpu_set_workers(0); }
};

// ---- the reader -------------------------------------------------------------------

struct ReadCase {
    const char* text;
    std::vector<lik::Censored> want;
    size_t exact, left, right, interval;
};

TEST_F(CensoredInput, ReadsBothBoundsOfEachLine) {
    const ReadCase cases[] = {
        // A header, commas, empty fields and NA in any case as open ends.
        {"left,right\n1,2\n3,3\n,4\n5,\nNA,6\n7,na\n",
         {{1, 2}, {3, 3}, {-INF, 4}, {5, INF}, {-INF, 6}, {7, INF}},
         1,
         2,
         2,
         1},
        // Tabs: one at either end of a line encloses an open end.
        {"1\t2\n\t4\n5\t\n 6 \t 7 \n", {{1, 2}, {-INF, 4}, {5, INF}, {6, 7}}, 0, 1, 1, 2},
        // Runs of blanks, and the carriage returns of DOS lines.
        {"  1   2 \r\n3 3\r\n8 NA\r\n", {{1, 2}, {3, 3}, {8, INF}}, 1, 0, 1, 1},
        // Semicolons, with a header of other words.
        {"lower;upper\n1.5;2.5\nNA;3\n", {{1.5, 2.5}, {-INF, 3}}, 0, 1, 0, 1},
        // Blank lines and comments anywhere, a header after them.
        {"# hours\n\n   \ntime time2\n1 2\n  # indented\n3 4\n", {{1, 2}, {3, 4}}, 0, 0, 0, 2},
        // Numbers in the C locale: exponents, signs, bare points; -0 and 0
        // are one bound, the smallest doubles are numbers.
        {"1e-300 2e-300\n-2.5 +3\n.5 5.\n-0 0\n4.9e-324 1E3\n",
         {{1e-300, 2e-300}, {-2.5, 3}, {0.5, 5}, {0, 0}, {4.9e-324, 1000}},
         1,
         0,
         0,
         4},
        // No header: the first line holds numbers.
        {"10,20\n30,30\n", {{10, 20}, {30, 30}}, 1, 0, 0, 1},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        lik::CensoredSample sample;
        std::string error;
        ASSERT_TRUE(lik::parse_censored(c.text, &sample, &error)) << error;
        ASSERT_EQ(sample.data.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(sample.data[i].left, c.want[i].left) << i;
            EXPECT_EQ(sample.data[i].right, c.want[i].right) << i;
            EXPECT_FALSE(std::signbit(sample.data[i].left) && sample.data[i].left == 0) << i;
        }
        EXPECT_EQ(sample.exact, c.exact);
        EXPECT_EQ(sample.left, c.left);
        EXPECT_EQ(sample.right, c.right);
        EXPECT_EQ(sample.interval, c.interval);
    }
}

TEST_F(CensoredInput, RefusesALineWithItsNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"1,2\n3\n", "line 2: one field; an observation has two, its left and right bounds"},
        {"1 2 3\n", "line 1: 3 fields; an observation has two, its left and right bounds"},
        {"1,2,\n", "line 1: 3 fields; an observation has two, its left and right bounds"},
        {"1\t2\t3\n", "line 1: 3 fields; an observation has two, its left and right bounds"},
        {"# c\n\n1,2\n1,x\n", "line 4: \"x\" is not a number"},
        {"5,3\n", "line 1: the left bound 5 is above the right bound 3"},
        {"left,right\nNA,\n", "line 2: both bounds are open"},
        {"na NA\n", "line 1: both bounds are open"},
        // A decimal comma between semicolons is not a number.
        {"1;2\n1,5;2,5\n", "line 2: \"1,5\" is not a number"},
        // Infinities, NaN, hexadecimal and values beyond a double.
        {"1,2\ninf,5\n", "line 2: \"inf\" is not a number"},
        {"1 -Inf\n", "line 1: \"-Inf\" is not a number"},
        {"nan 1\n", "line 1: \"nan\" is not a number"},
        {"0x10 20\n", "line 1: \"0x10\" is not a number"},
        {"1e400 1e401\n", "line 1: \"1e400\" is not a number"},
        {"Inf NaN\n", "line 1: \"Inf\" is not a number"},
        {"1 2x\n", "line 1: \"2x\" is not a number"},
        // A first line of one number and one word is no header.
        {"left,5\n", "line 1: \"left\" is not a number"},
        // Only the first line may be a header.
        {"left right\nleft right\n", "line 2: \"left\" is not a number"},
        {"", "no observations"},
        {"# only a comment\nleft,right\n\n", "no observations"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        lik::CensoredSample sample;
        sample.data.push_back({1, 2});
        std::string error;
        EXPECT_FALSE(lik::parse_censored(text, &sample, &error));
        EXPECT_EQ(error, message);
        EXPECT_TRUE(sample.data.empty());
    }
}

// ---- one observation ---------------------------------------------------------------

struct TailCase {
    int16_t type;
    dist_params p;
    double left, right;
    double want;  // ln of the observation's probability
};

TEST_F(CensoredLikelihood, KeepsTheDigitsOfFarTails) {
    // clang-format off
    const TailCase cases[] = {
        // pnorm(40, lower.tail=FALSE, log.p=TRUE)
        {DT_NORMAL, {0, 1, 0}, 40, INF, -804.6084420137538},
        // pnorm(-40, log.p=TRUE)
        {DT_NORMAL, {0, 1, 0}, -INF, -40, -804.6084420137538},
        // pnorm(-31, log.p=TRUE)
        {DT_NORMAL, {0, 1, 0}, -INF, -31, -484.85396362717927},
        // pnorm(-29, log.p=TRUE)
        {DT_NORMAL, {0, 1, 0}, -INF, -29, -424.78741990973015},
        // pnorm(10, log.p=TRUE)
        {DT_NORMAL, {0, 1, 0}, -INF, 10, -7.619853024160527e-24},
        // pnorm(-10, lower.tail=FALSE, log.p=TRUE)
        {DT_NORMAL, {0, 1, 0}, -10, INF, -7.619853024160527e-24},
        // pnorm(lower.tail=FALSE, log.p=TRUE) at both ends
        {DT_NORMAL, {5, 2, 0}, 21, 23, -35.01361859343715},
        // pnorm(log.p=TRUE) at both ends
        {DT_NORMAL, {5, 2, 0}, -13, -11, -35.01361859343715},
        // pnorm(lower.tail=FALSE, log.p=TRUE) at both ends
        {DT_NORMAL, {5, 2, 0}, 79, 95, -689.0305855768906},
        // pnorm(log.p=TRUE) at both ends
        {DT_NORMAL, {5, 2, 0}, -1, 7, -0.17435952045297595},
        // dnorm(midpoint, log=TRUE) + log(width): the width is 1e-9
        {DT_NORMAL, {0, 1, 0}, 1, 1.000000001, -22.142204287910715},
        // midpoint rule with its d^2 f''/24 term, width 1e-6
        {DT_NORMAL, {0, 1, 0}, 12, 12.000001, -86.7344550919115},
        // plnorm(lower.tail=FALSE, log.p=TRUE)
        {DT_LOGNORMAL, {1.2, 0.8, 0}, 4801742553781.402, INF, -616.9751012619225},
        // plnorm(log.p=TRUE)
        {DT_LOGNORMAL, {1.2, 0.8, 0}, -INF, 1e-20, -1749.3129577081181},
        // no probability at or below 0
        {DT_LOGNORMAL, {1.2, 0.8, 0}, -INF, 0, -INF},
        // all of the probability above -3
        {DT_LOGNORMAL, {1.2, 0.8, 0}, -3, INF, 0},
        // pgamma(500, 3, 2, lower.tail=FALSE, log.p=TRUE): Q below the smallest double
        {DT_GAMMA, {2, 3, 0}, 500, INF, -986.875636623927},
        // pgamma(lower.tail=FALSE, log.p=TRUE)
        {DT_GAMMA, {2, 3, 0}, 30, INF, -52.47113074335775},
        // pgamma(1e-120, 3, 2, log.p=TRUE): P below the smallest double
        {DT_GAMMA, {2, 3, 0}, -INF, 1e-120, -828.6429514054046},
        // pgamma(log.p=TRUE): P near 1
        {DT_GAMMA, {2, 3, 0}, -INF, 30, -1.6295866529378254e-23},
        // pgamma(lower.tail=FALSE, log.p=TRUE): Q near 1
        {DT_GAMMA, {2, 3, 0}, 1e-05, INF, -1.3333133334933316e-15},
        // pgamma(log.p=TRUE) at both ends, a shape of 400
        {DT_GAMMA, {0.01, 400, 0}, 50000, 52000, -13.327793472606368},
        // pchisq(2000, 4.3, lower.tail=FALSE, log.p=TRUE)
        {DT_CHI_SQUARE, {4.3, 0, 0}, 2000, INF, -992.1253876514625},
        // pchisq(1e-200, 4.3, log.p=TRUE)
        {DT_CHI_SQUARE, {4.3, 0, 0}, -INF, 1e-200, -992.4377800014872},
        // pbeta(1e-200, 2, 3, log.p=TRUE): below the smallest double
        {DT_BETA, {2, 3, 0}, -INF, 1e-200, -919.2422777283903},
        // pbeta(1 - 2^-40, 2, 3, lower.tail=FALSE, log.p=TRUE)
        {DT_BETA, {2, 3, 0}, 0.9999999999990905, INF, -81.79136730607422},
        // pbeta(1e-10, 2, 3, lower.tail=FALSE, log.p=TRUE): near 1
        {DT_BETA, {2, 3, 0}, 1e-10, INF, -5.999999999199992e-20},
        // pbeta(0.05, 300, 2, log.p=TRUE): below the smallest double
        {DT_BETA, {300, 2, 0}, -INF, 0.05, -893.0636902553774},
        // pbeta at both ends
        {DT_BETA, {0.5, 0.5, 0}, 0.2, 0.3, -2.6058156285444585},
        // pf(1e40, 5, 10, lower.tail=FALSE, log.p=TRUE)
        {DT_F, {5, 10, 0}, 1e+40, INF, -454.58909307250565},
        // pf(1e80, 5, 10, lower.tail=FALSE, log.p=TRUE): below the smallest double
        {DT_F, {5, 10, 0}, 1e+80, INF, -915.1061116713148},
        // pf(1e-150, 5, 10, log.p=TRUE): below the smallest double
        {DT_F, {5, 10, 0}, -INF, 1e-150, -862.0469410201032},
        // pf(1e5, 5, 10, log.p=TRUE): near 1
        {DT_F, {5, 10, 0}, -INF, 100000, -3.7532808154340444e-23},
        // pt(1e50, 3.5, lower.tail=FALSE, log.p=TRUE)
        {DT_T, {3.5, 0, 0}, 1e+50, INF, -402.37591115459827},
        // pt(1e100, 3.5, lower.tail=FALSE, log.p=TRUE): below the smallest double
        {DT_T, {3.5, 0, 0}, 1e+100, INF, -805.3283024285562},
        // pt(0.1, 3.5, log.p=TRUE)
        {DT_T, {3.5, 0, 0}, -INF, 0.1, -0.6215750964777094},
        // pt(1e6, 3.5, log.p=TRUE): near 1
        {DT_T, {3.5, 0, 0}, -INF, 1000000, -1.7797628397908117e-21},
        // pt(-1e6, 3.5, log.p=TRUE)
        {DT_T, {3.5, 0, 0}, -INF, -1000000, -47.77780683352026},
        // pexp(1e-300, 0.24, log.p=TRUE)
        {DT_EXPONENTIAL, {0.24, 0, 0}, -INF, 1e-300, -692.2026442538538},
        // pexp(1e4, 0.24, lower.tail=FALSE, log.p=TRUE)
        {DT_EXPONENTIAL, {0.24, 0, 0}, 10000, INF, -2400},
        // closed form: exp(-C l) (1 - exp(-C (r - l))), width 1e-7
        {DT_EXPONENTIAL, {0.24, 0, 0}, 10000, 10000.0000001, -2417.545204404134},
        // pweibull(1e-100, 1.8, 0.05^(-1/1.8), log.p=TRUE)
        {DT_WEIBULL, {0.05, 1.8, 5.281951900505004}, -INF, 1e-100, -417.46104901248225},
        // pweibull(1e3, lower.tail=FALSE, log.p=TRUE)
        {DT_WEIBULL, {0.05, 1.8, 5.281951900505004}, 1000, INF, -12559.4321575479},
        // pweibull(lower.tail=FALSE, log.p=TRUE) at both ends
        {DT_WEIBULL, {0.05, 1.8, 5.281951900505004}, 100, 101, -199.08136555617494},
        // pweibull(33, 300, 32, lower.tail=FALSE, log.p=TRUE): a rate 32^-300 below doubles
        {DT_WEIBULL, {0, 300, 32}, 33, INF, -10213.826290125497},
        // pweibull(20, 300, 32, log.p=TRUE)
        {DT_WEIBULL, {0, 300, 32}, -INF, 20, -141.00108877372065},
        // closed form: log(1 - exp(-exp(-z))) = -z + log(1 - exp(-z)/2 + ...) at z = 100
        {DT_GUMBEL, {3, 2.2, 0}, 223.00000000000003, INF, -100},
        // closed form: log(1 - exp(-exp(-z))) at z = 10
        {DT_GUMBEL, {3, 2.2, 0}, 25, INF, -10.000022699879},
        // closed form: -exp(-z) at z = -6
        {DT_GUMBEL, {3, 2.2, 0}, -INF, -10.200000000000001, -403.4287934927351},
        // plogis(lower.tail=FALSE, log.p=TRUE) at z = 800
        {DT_LOGISTIC, {3.9, 1.6, 0}, 1283.9, INF, -800},
        // plogis(log.p=TRUE) at z = -800
        {DT_LOGISTIC, {3.9, 1.6, 0}, -INF, -1276.1, -800},
        // plogis(log.p=TRUE) at z = 30: near 1
        {DT_LOGISTIC, {3.9, 1.6, 0}, -INF, 51.9, -9.357622968839737e-14},
    };
    // clang-format on
    for (const TailCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << dist_names[c.type - 1] << " [" << c.left << ", " << c.right << "]");
        lik::CensoredSample sample;
        sample.data.push_back({c.left, c.right});
        const double got = lik::log_likelihood_censored(c.type, c.p, sample);
        if (std::isinf(c.want)) {
            EXPECT_EQ(got, c.want);
        } else {
            // R's logarithms of the tails keep their digits to about 1e-15
            // of the value, however small it is.
            EXPECT_NEAR(got, c.want, 1e-12 * std::fabs(c.want));
        }
    }
}

// ---- fits and their errors ------------------------------------------------------------

std::string data_text(const char* name) {
    std::ifstream in(std::string(VELDRIX_SOURCE_DIR) + "/tests/likelihood/data/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

lik::CensoredSample data_set(const char* name) {
    lik::CensoredSample sample;
    std::string error;
    EXPECT_TRUE(lik::parse_censored(data_text(name), &sample, &error)) << name << ": " << error;
    return sample;
}

double param_at(const dist_params& p, int i) {
    return i == 0 ? p.p1 : i == 1 ? p.p2 : p.p3;
}

// "b=2": the parameter of that letter held at that value.
lik::Fixed held_of(int16_t type, const std::string& held) {
    lik::Fixed fixed;
    if (held.empty()) return fixed;
    const size_t eq = held.find('=');
    const std::string letter = held.substr(0, eq);
    for (const dist_parameter& line : dist_row_of(type)->parameters) {
        if (line.letter != nullptr && letter == line.letter) {
            fixed.held[line.source - 1] = true;
            fixed.value[line.source - 1] = std::stod(held.substr(eq + 1));
        }
    }
    EXPECT_EQ(fixed.count(), 1) << held;
    return fixed;
}

struct FitCase {
    int16_t type;
    const char* file;
    const char* held;
    dist_params tight;  // nlminb's tight maximum
    dist_params r;      // fitdistcens's estimates
    double r_log_likelihood, tight_log_likelihood;
    std::array<double, 3> r_se;      // summary(fitdistcens)
    std::array<double, 3> tight_se;  // extrapolated differences at the tight maximum
    // Whether optim's steps behind summary()'s errors are short beside
    // them (not where they are 1e-3 for a Gamma rate whose error is 4e-4).
    bool r_se_steps_short;
    // The correlations of p1 with p2, p1 with p3 and p2 with p3 (the
    // Weibull's scale), from the same differences.
    std::array<double, 3> tight_correlation;
};

// clang-format off
const FitCase FITS[] = {
    // fitdistcens(suspensions.tsv, "weibull"):
    // loglik -816.3158681477315, the tight maximum -816.3158656952713
    {DT_WEIBULL, "suspensions.tsv", "",
     {1.742323671930025e-06, 1.852807633109823, 1282.8805625588673},
     {1.742592945274643e-06, 1.852816671323553, 1282.7287835645225},
     -816.3158681477315, -816.3158656952713,
     {1.8101667090449902e-06, 0.14454419297052842, 68.53443478407456},
     {1.8099302160744042e-06, 0.1445498140459516, 68.55834107811866},
     true, {-0.9954470420905169, -0.09078758528575982, -0.004548381478616232}},
    // fitdistcens(suspensions.tsv, "weibull", fix.arg = list(shape = 2)):
    // loglik -816.8148505214267, the tight maximum -816.8148500942129
    {DT_WEIBULL, "suspensions.tsv", "b=2",
     {6.067420354054661e-07, 2, 1283.801733978426},
     {6.067975678041242e-07, 2, 1283.7429876809201},
     -816.8148505214267, -816.8148500942129,
     {6.007748058546283e-08, 0, 63.550060606060605},
     {6.007641348291853e-08, 0, 63.557656549240704},
     true, {0, -1, 0}},
    // fitdistcens(suspensions.tsv, "lnorm"):
    // loglik -816.6285662412348, the tight maximum -816.6285625708114
    {DT_LOGNORMAL, "suspensions.tsv", "",
     {6.895212326861212, 0.7056734335863112, 0},
     {6.895259905817836, 0.7058104135543299, 0},
     -816.6285662412348, -816.6285625708114,
     {0.06320855817208612, 0.05068733777856933, 0},
     {0.0631950118748248, 0.050663449949453404, 0},
     true, {0.21262496436587722, 0, 0}},
    // fitdistcens(suspensions.tsv, "gamma", start = list(shape = 3, rate = 0.003)):
    // loglik -814.3944414407581, the tight maximum -814.3944367618637
    {DT_GAMMA, "suspensions.tsv", "",
     {0.0024167371008530967, 2.7977422995727865, 0},
     {0.0024163991844203536, 2.797056005699919, 0},
     -814.3944414407581, -814.3944367618637,
     {0.00016513554576449272, 0.20390719810707827, 0},
     {0.00037131897082469715, 0.35935089952536114, 0},
     false, {0.9315076426208648, 0, 0}},
    // fitdistcens(suspensions.tsv, "exp"):
    // loglik -839.5553781112945, the tight maximum -839.5553781112815
    {DT_EXPONENTIAL, "suspensions.tsv", "",
     {0.0007238436676226645, 0, 0},
     {0.0007238440636870496, 0, 0},
     -839.5553781112945, -839.5553781112815,
     {7.167124010246012e-05, 0, 0},
     {7.167120294678678e-05, 0, 0},
     true, {0, 0, 0}},
    // fitdistcens(grouped.csv, "norm"):
    // loglik -561.5888094976625, the tight maximum -561.588767237998
    {DT_NORMAL, "grouped.csv", "",
     {49.84116182879524, 7.546714650375117, 0},
     {49.84455666165564, 7.549271592438969, 0},
     -561.5888094976625, -561.588767237998,
     {0.536148970485187, 0.388664888576799, 0},
     {0.5359725636703754, 0.3883393999317223, 0},
     true, {-0.01297833750104046, 0, 0}},
    // fitdistcens(grouped.csv, "norm", fix.arg = list(sd = 8)):
    // loglik -562.2074944138843, the tight maximum -562.2074944138843
    {DT_NORMAL, "grouped.csv", "s=8",
     {49.832922842491904, 8, 0},
     {49.832922842491904, 8, 0},
     -562.2074944138843, -562.2074944138843,
     {0.568028950487111, 0, 0},
     {0.568028950460514, 0, 0},
     true, {0, 0, 0}},
    // fitdistcens(grouped.csv, "logis"):
    // loglik -564.2312240919075, the tight maximum -564.2311874572948
    {DT_LOGISTIC, "grouped.csv", "",
     {49.83061762758078, 4.390118321065041, 0},
     {49.831624974119755, 4.387940767459755, 0},
     -564.2312240919075, -564.2311874572948,
     {0.5449574615884453, 0.26035667278103275, 0},
     {0.545152621368851, 0.2606255179964402, 0},
     true, {-6.686566067102181e-05, 0, 0}},
    // fitdistcens(grouped.csv, "gumbel", start = list(a = 45, b = 6)):
    // loglik -572.9470195202398, the tight maximum -572.9470181509206
    {DT_GUMBEL, "grouped.csv", "",
     {46.19832338999998, 7.00832566857694, 0},
     {46.1974688319294, 7.008272431823102, 0},
     -572.9470195202398, -572.9470181509206,
     {0.5282122556437348, 0.38479764355625923, 0},
     {0.5282131083449308, 0.3847950819731289, 0},
     true, {0.2915601714997864, 0, 0}},
    // fitdistcens(wear.csv, "weibull"):
    // loglik 2.6996985128731374, the tight maximum 2.6996985140519207
    {DT_WEIBULL, "wear.csv", "",
     {0, 264.05041095177984, 32.0160700125104},
     {0, 264.0494651850644, 32.01606945326523},
     2.6996985128731374, 2.6996985140519207,
     {0, 30.479147238572747, 0.015814006960739913},
     {0, 30.47931467252231, 0.015814208803219963},
     true, {0, 0, -0.06034926339570092}},
    // fitdistcens(detection.txt, "lnorm"):
    // loglik -209.53663815430917, the tight maximum -209.53663751177686
    {DT_LOGNORMAL, "detection.txt", "",
     {-0.07389170251083654, 1.173512228250177, 0},
     {-0.07399623626235555, 1.1735753293749642, 0},
     -209.53663815430917, -209.53663751177686,
     {0.10986876847324602, 0.0878855539151453, 0},
     {0.1098609464679331, 0.08787414493809138, 0},
     true, {-0.11097366457775491, 0, 0}},
    // fitdistcens(detection.txt, "weibull"):
    // loglik -209.65213029667396, the tight maximum -209.65212984172504
    {DT_WEIBULL, "detection.txt", "",
     {0.6681074236646185, 0.8663081522007248, 1.592883683412676},
     {0.6680417727353255, 0.8663612406732748, 1.5930189243610946},
     -209.65213029667396, -209.65212984172504,
     {0.07471328755995606, 0.06551695837282527, 0.17922071907611684},
     {0.07471676975933189, 0.06551443591954587, 0.17921079484492763},
     true, {-0.5771729377516346, -0.9667970424627893, 0.3493250643019685}},
    // fitdistcens(detection.txt, "gamma"):
    // loglik -210.15054053837468, the tight maximum -210.15053971404802
    {DT_GAMMA, "detection.txt", "",
     {0.46941846367848195, 0.806157123055808, 0},
     {0.4694124107597219, 0.8062337691012558, 0},
     -210.15054053837468, -210.15053971404802,
     {0.07705434362537485, 0.10468762789979671, 0},
     {0.07705697871548589, 0.10467718088963054, 0},
     true, {0.785005777588194, 0, 0}},
    // fitdistcens(mixed.csv, "gamma"):
    // loglik -340.78458047116385, the tight maximum -340.7845796777468
    {DT_GAMMA, "mixed.csv", "",
     {1.7893982331747131, 2.5680469861203203, 0},
     {1.789179390043183, 2.567850688074889, 0},
     -340.78458047116385, -340.7845796777468,
     {0.20625954080374567, 0.2662252836908269, 0},
     {0.20628530986507795, 0.26624787773728864, 0},
     true, {0.9300822113610145, 0, 0}},
    // fitdistcens(mixed.csv, "weibull"):
    // loglik -342.17203392293607, the tight maximum -342.17202755891566
    {DT_WEIBULL, "mixed.csv", "",
     {0.44743692493613285, 1.6983544261082277, 1.605650195820598},
     {0.44729846720791355, 1.698478176418126, 1.6058873959401603},
     -342.17203392293607, -342.17202755891566,
     {0.041696930410443006, 0.09859738420350098, 0.06711070172741702},
     {0.04170703396915837, 0.09859143944453488, 0.06709912012704371},
     true, {-0.66997134127664, -0.8726538220948183, 0.22211629563902147}},
    // fitdistcens(mixed.csv, "lnorm"):
    // loglik -343.00540299064255, the tight maximum -343.0054012058133
    {DT_LOGNORMAL, "mixed.csv", "",
     {0.1691275773152793, 0.6652250346185997, 0},
     {0.16904449937227478, 0.6652146151669238, 0},
     -343.00540299064255, -343.0054012058133,
     {0.04456841346919974, 0.03696117520337885, 0},
     {0.04456894514630986, 0.03696296684231419, 0},
     true, {-0.013944023370000131, 0, 0}},
    // fitdistcens(mixed.csv, "exp"):
    // loglik -373.7618255219701, the tight maximum -373.7618255155674
    {DT_EXPONENTIAL, "mixed.csv", "",
     {0.6573861400245157, 0, 0},
     {0.6573912126872303, 0, 0},
     -373.7618255219701, -373.7618255155674,
     {0.04482502308867228, 0, 0},
     {0.04482477205498938, 0, 0},
     true, {0, 0, 0}},
    // fitdistcens(mixed.csv, "chisq", start = list(df = 2)):
    // loglik -381.17257264613, the tight maximum -381.1725726461291
    {DT_CHI_SQUARE, "mixed.csv", "",
     {1.9892605114118125, 0, 0},
     {1.9892606484702535, 0, 0},
     -381.17257264613, -381.1725726461291,
     {0.10341053267425879, 0, 0},
     {0.10341054471417825, 0, 0},
     true, {0, 0, 0}},
    // fitdistcens(proportions.csv, "beta"):
    // loglik -231.6699769451238, the tight maximum -231.66997577879195
    {DT_BETA, "proportions.csv", "",
     {1.8155400196393074, 4.601968996273105, 0},
     {1.815540613938203, 4.601510980648126, 0},
     -231.6699769451238, -231.66997577879195,
     {0.20485855193402705, 0.554151506992338, 0},
     {0.2048583504365675, 0.554209736333939, 0},
     true, {0.8399184979017666, 0, 0}},
    // fitdistcens(ratios.csv, "f", start = list(df1 = 4, df2 = 8)):
    // loglik -199.567592390634, the tight maximum -199.5675921650432
    {DT_F, "ratios.csv", "",
     {5.869937488054655, 7.953712109066118, 0},
     {5.869098608195783, 7.954410045593981, 0},
     -199.567592390634, -199.5675921650432,
     {1.2620550765583185, 2.02900419841839, 0},
     {1.2623890240615592, 2.028678789309326, 0},
     true, {-0.3818408299982244, 0, 0}},
    // fitdistcens(scores.csv, "t", start = list(df = 3)):
    // loglik -262.59433314431215, the tight maximum -262.5943331443028
    {DT_T, "scores.csv", "",
     {5.719381660902487, 0, 0},
     {5.719391464197265, 0, 0},
     -262.59433314431215, -262.5943331443028,
     {2.2834173993669844, 0, 0},
     {2.2834088056188353, 0, 0},
     true, {0, 0, 0}},
    // fitdistcens(scores.csv, "logis"):
    // loglik -262.53858593820377, the tight maximum -262.5385853889114
    {DT_LOGISTIC, "scores.csv", "",
     {-0.07721377272128808, 0.6628815814463896, 0},
     {-0.07726321807272135, 0.6628334712570373, 0},
     -262.53858593820377, -262.5385853889114,
     {0.09300502536132835, 0.05226622763496759, 0},
     {0.09301040167237141, 0.05227455746611183, 0},
     true, {0.03306901896410837, 0, 0}},
};
// clang-format on

TEST_F(CensoredLikelihood, FitsAsHighAsFitdistcensWithItsErrors) {
    for (const FitCase& c : FITS) {
        SCOPED_TRACE(::testing::Message()
                     << dist_names[c.type - 1] << " on " << c.file << " " << c.held);
        const lik::CensoredSample sample = data_set(c.file);
        const lik::Fixed fixed = held_of(c.type, c.held);
        // No start: the fit makes its own.
        const lik::MlFit fit = lik::fit_ml_censored(c.type, sample, fixed, {0, 0, 0});
        ASSERT_EQ(fit.status, lik::Status::Done) << fit.message;
        const int parameters = dist_row_of(c.type)->parameter_count;
        EXPECT_EQ(fit.free_parameters, parameters - fixed.count());
        // At least as high as R's, both the fitdistcens and the tight one.
        const double best = std::max(c.r_log_likelihood, c.tight_log_likelihood);
        EXPECT_GE(fit.log_likelihood, best - 1e-9 * std::fabs(best));
        EXPECT_EQ(fit.log_likelihood, lik::log_likelihood_censored(c.type, fit.params, sample));
        // The maximum is unique: the parameters agree with the tight ones
        // to what nlminb's stop leaves of them, and with fitdistcens's to
        // what Nelder-Mead's leaves.
        for (int i = 0; i < 3; ++i) {
            const double got = param_at(fit.params, i);
            EXPECT_NEAR(got, param_at(c.tight, i), 2e-6 * std::fabs(param_at(c.tight, i))) << i;
            EXPECT_NEAR(got, param_at(c.r, i), 2e-3 * std::fabs(param_at(c.r, i))) << i;
            if (fixed.held[i]) {
                EXPECT_EQ(got, fixed.value[i]);
            }
        }
        const lik::Errors e = lik::standard_errors_censored(c.type, fit, sample, fixed);
        ASSERT_TRUE(e.available) << e.message;
        for (int i = 0; i < 3; ++i) {
            // R's differences keep about 1e-7 of the errors; optim's
            // Hessian about 1e-3 on the steps it takes.
            EXPECT_NEAR(e.se[i], c.tight_se[i], 1e-5 * c.tight_se[i]) << i;
            if (c.r_se_steps_short) {
                EXPECT_NEAR(e.se[i], c.r_se[i], 2e-3 * c.r_se[i]) << i;
            }
        }
        EXPECT_NEAR(e.correlation[0][1], c.tight_correlation[0], 1e-5);
        EXPECT_NEAR(e.correlation[0][2], c.tight_correlation[1], 1e-5);
        EXPECT_NEAR(e.correlation[1][2], c.tight_correlation[2], 1e-5);
    }
}

}  // namespace

namespace {

lik::CensoredSample sample_of(const std::vector<lik::Censored>& data) {
    lik::CensoredSample s;
    s.data = data;
    return s;
}

// Quantiles of the standard normal distribution: data a t fits best with
// infinitely many degrees of freedom.
std::vector<lik::Censored> normal_quantiles(int n) {
    std::vector<lik::Censored> v;
    for (int i = 0; i < n; ++i) {
        // Φ^-1 by bisection on erfc, enough for a fixture.
        const double p = (i + 0.5) / n;
        double lo = -10, hi = 10;
        for (int k = 0; k < 200; ++k) {
            const double mid = 0.5 * (lo + hi);
            (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
        }
        v.push_back({lo, lo});
    }
    return v;
}

struct NoMaximumCase {
    int16_t type;
    std::vector<lik::Censored> data;
    lik::Status status;
    const char* message;  // a part of the fit's message
};

TEST_F(CensoredLikelihood, SaysWhenThereIsNoMaximum) {
    const NoMaximumCase cases[] = {
        // Every unit still running: the longer the life, the likelier.
        {DT_WEIBULL, {{100, INF}, {250, INF}, {400, INF}}, lik::Status::NoMaximum, "no maximum"},
        {DT_EXPONENTIAL, {{100, INF}, {250, INF}}, lik::Status::NoMaximum, "C goes to 0"},
        {DT_NORMAL, {{1, INF}, {2, INF}, {3, INF}}, lik::Status::NoMaximum, "no maximum"},
        // Intervals with a point in common: a Normal ever narrower there.
        {DT_NORMAL, {{1, 3}, {2, 4}, {2.5, 5}}, lik::Status::NoMaximum, "s goes to 0"},
        {DT_LOGISTIC, {{1, 3}, {2, 4}, {-INF, 2.7}}, lik::Status::NoMaximum, "b goes to 0"},
        {DT_LOGNORMAL, {{1, 3}, {2, 4}, {2.5, INF}}, lik::Status::NoMaximum, "r goes to 0"},
        {DT_GAMMA, {{1, 3}, {2, 4}, {2.5, 5}}, lik::Status::NoMaximum, "no maximum"},
        {DT_WEIBULL, {{1, 3}, {2, 4}, {2.5, 5}}, lik::Status::NoMaximum, "no maximum"},
        // Observations where no distribution of the type has probability.
        {DT_GAMMA,
         {{1, 1}, {-1, -1}, {2, INF}},
         lik::Status::NoMaximum,
         "every Gamma distribution gives probability 0 to an observation below 0"},
        {DT_LOGNORMAL,
         {{1, 1}, {2, 2}, {-INF, 0}},
         lik::Status::NoMaximum,
         "every Lognormal distribution gives probability 0 to an observation at or below 0"},
        {DT_BETA,
         {{0.2, 0.2}, {0.5, 0.5}, {1, 2}},
         lik::Status::NoMaximum,
         "every Beta distribution gives probability 0 to an observation outside 0 to 1"},
        // An exact 0 where a shape below 1 gives the density a pole.
        {DT_GAMMA, {{0, 0}, {1, 1}, {2, 2}, {3, INF}}, lik::Status::NoMaximum, "r goes to 0"},
        {DT_WEIBULL, {{0, 0}, {1, 1}, {2, 2}}, lik::Status::NoMaximum, "b goes to 0"},
        // Data closer to the normal than any t.
        {DT_T, normal_quantiles(200), lik::Status::NoMaximum, "k grows without bound"},
        // What the fit does not take.
        {DT_RECTANGULAR, {{1, 2}}, lik::Status::NotAvailable, "not available"},
        {DT_POISSON, {{1, 2}}, lik::Status::NotAvailable, "not available"},
        {DT_NORMAL, {}, lik::Status::NotAvailable, "no observations"},
        {0, {{1, 2}}, lik::Status::NotAvailable, "no such distribution"},
    };
    for (const NoMaximumCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << ": " << c.message);
        const lik::MlFit fit = lik::fit_ml_censored(c.type, sample_of(c.data), {}, {0, 0, 0});
        EXPECT_EQ(fit.status, c.status);
        EXPECT_NE(fit.message.find(c.message), std::string::npos) << fit.message;
    }
}

// 20000 lifetimes of a Weibull (shape 1.5, scale 100) at its quantiles, of
// all four kinds in turn: enough observations for many pieces of the sum.
lik::CensoredSample many_lifetimes() {
    lik::CensoredSample s;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double x = 100 * std::pow(-std::log1p(-(i + 0.5) / n), 1 / 1.5);
        switch (i % 4) {
            case 0:
                s.data.push_back({x, x});
                break;
            case 1:
                s.data.push_back({0.7 * x, INF});
                break;
            case 2:
                s.data.push_back({-INF, 1.3 * x});
                break;
            default:
                s.data.push_back({0.9 * x, 1.1 * x});
                break;
        }
    }
    return s;
}

TEST_F(CensoredLikelihood, GivesTheSameDigitsOnAnyNumberOfWorkers) {
    const lik::CensoredSample sample = many_lifetimes();
    machine::cpu_set_workers(1);
    const lik::MlFit one = lik::fit_ml_censored(DT_WEIBULL, sample, {}, {0, 0, 0});
    const lik::Errors one_errors = lik::standard_errors_censored(DT_WEIBULL, one, sample, {});
    ASSERT_EQ(one.status, lik::Status::Done) << one.message;
    for (unsigned workers : {2u, 5u, 16u}) {
        machine::cpu_set_workers(workers);
        const lik::MlFit many = lik::fit_ml_censored(DT_WEIBULL, sample, {}, {0, 0, 0});
        EXPECT_EQ(many.params.p1, one.params.p1) << workers;
        EXPECT_EQ(many.params.p2, one.params.p2) << workers;
        EXPECT_EQ(many.params.p3, one.params.p3) << workers;
        EXPECT_EQ(many.log_likelihood, one.log_likelihood) << workers;
        const lik::Errors e = lik::standard_errors_censored(DT_WEIBULL, many, sample, {});
        EXPECT_EQ(e.se, one_errors.se) << workers;
    }
}

}  // namespace
