// The maximum-likelihood fits of the eighteen distributions against SciPy,
// R and mpmath: one table of reference fits over the data sets of
// tests/likelihood/data and samples/, each with the parameters it holds, and
// one of the fits that have no maximum or cannot be made.
//
// The references come from three scripts beside this file, run once and
// pasted here, each row naming the routine that gave it:
//   reference_ml.py        SciPy 1.10's <dist>.fit (held parameters as
//                          f0/floc/fscale, the catalogue's fixed location and
//                          scale held too), searched to tight tolerances; a
//                          brute-force search where SciPy has no fit (the
//                          Triangular's mode, the Binomial's whole n)
//   reference_ml.R         R 4.2 with fitdistrplus 1.1-8, fitdist(method =
//                          "mle") with fix.arg, optim to a tolerance of 1e-15
//   reference_ml_mpmath.py mpmath 1.3 at 50 digits, for the maxima double
//                          precision cannot pin down
// make_data.py wrote the data sets.
//
// A fit must reach at least the reference's log-likelihood (less 1e-9 of
// it), and where the maximum is unique its parameters must agree to 1e-6
// of their size: the references' own searches stop within a few 1e-7 of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "likelihood/likelihood.h"
#include "read_values.h"
#include "stats/catalogue.h"

namespace {

using lik::Status;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A data set by name: tests/likelihood/data/NAME.txt, or samples/NAME.txt
// for the program's own samples; ascending, as veldrix-fit hands them over.
const std::vector<double>& data(const std::string& name) {
    static std::map<std::string, std::vector<double>> loaded;
    auto found = loaded.find(name);
    if (found != loaded.end()) return found->second;
    const bool sample = name == "lifetimes" || name == "counts" || name == "measurements";
    return loaded[name] = lik_test::read_values((sample ? "samples/" : "tests/likelihood/data/") +
                                                name + ".txt");
}

struct Hold {
    int index;  // 0, 1, 2 for p1, p2, p3
    double value;
};

lik::Fixed fixed_of(const std::vector<Hold>& held) {
    lik::Fixed fixed;
    for (const Hold& h : held) {
        fixed.held[h.index] = true;
        fixed.value[h.index] = h.value;
    }
    return fixed;
}

struct Reference {
    int16_t type;
    const char* data;
    std::vector<Hold> held;
    dist_params p;  // the reference's maximum, in the catalogue's parameters
    double log_likelihood;
    const char* source;
    // False where the reference's parameters are one of many at the same
    // likelihood, or where its search stopped short along a flat ridge: only
    // the likelihood is compared.
    bool unique = true;
};

// clang-format off
const std::vector<Reference> REFERENCES = {
    // Rectangular
    {DT_RECTANGULAR, "unit300", {}, {0.0234731, 0.777059, 0.0}, 84.87367982583129, "SciPy uniform.fit(x)"},
    {DT_RECTANGULAR, "unit300", {{0, 0.0}}, {0.0, 0.777059, 0.0}, 75.67169952639796, "SciPy uniform.fit(x, floc=0)"},
    // Triangular
    {DT_TRIANGULAR, "tri200", {}, {-0.11608270904545712, 10.32666784561777, 3.05781}, -433.84487444071226, "SciPy every observation as the mode, ends by Nelder-Mead"},
    {DT_TRIANGULAR, "tri200", {{0, 0.0}, {1, 10.0}}, {0.0, 10.0, 3.07249}, -436.58548398342975, "SciPy every observation as the mode, ends by Nelder-Mead"},
    {DT_TRIANGULAR, "tri200", {{2, 3.0}}, {-0.105602557286512, 10.334753450255292, 3.0}, -433.85520827895624, "SciPy every observation as the mode, ends by Nelder-Mead"},
    {DT_TRIANGULAR, "tri200", {{0, -0.2}}, {-0.2, 10.32298100848565, 3.13903}, -433.92365359141274, "SciPy every observation as the mode, ends by Nelder-Mead"},
    {DT_TRIANGULAR, "tri200", {{1, 10.5}}, {-0.11297149090261524, 10.5, 2.98994}, -434.0392874191243, "SciPy every observation as the mode, ends by Nelder-Mead"},
    {DT_TRIANGULAR, "tri200", {{0, 0.0}, {1, 10.0}, {2, 3.0}}, {0.0, 10.0, 3.0}, -436.6103374964761, "SciPy every parameter held: logpdf summed"},
    // Normal
    {DT_NORMAL, "gamma500", {}, {1.4993304904, 0.9167291156677558, 0.0}, -665.9976400387832, "SciPy norm.fit(x)"},
    {DT_NORMAL, "gamma500", {{0, 1.4}}, {1.4, 0.9220947987252126, 0.0}, -668.9156455338226, "SciPy norm.fit(x, floc=1.4)"},
    {DT_NORMAL, "gamma500", {{1, 1.0}}, {1.4993304904, 1.0, 0.0}, -669.5673344805828, "SciPy norm.fit(x, fscale=1)"},
    {DT_NORMAL, "gamma500", {}, {1.4993304904, 0.91672911566775583, 0}, -665.99764003878317, "R fitdistrplus 1.1-8: fitdist(x, 'norm')"},
    // Gamma
    {DT_GAMMA, "gamma500", {}, {1.8577413091887602, 2.7853681881423222, 0.0}, -590.497530023176, "SciPy gamma.fit(x, floc=0)"},
    {DT_GAMMA, "lifetimes", {}, {0.002539528648000475, 2.903363531361307, 0.0}, -1170.3949709977119, "SciPy gamma.fit(x, floc=0)"},
    {DT_GAMMA, "measurements", {}, {151778.85967098278, 3794555.602559304, 0.0}, 704.8085991467831, "SciPy gamma.fit(x, floc=0)"},
    {DT_GAMMA, "gamma500", {{1, 3.0}}, {2.0008930780829, 3.0, 0.0}, -591.2842938501599, "SciPy gamma.fit(x, floc=0, fa=3)"},
    {DT_GAMMA, "gamma500", {{0, 2.0}}, {2.0, 2.962952032246634, 0.0}, -591.1476061456898, "SciPy gamma.fit(x, floc=0, fscale=0.5)"},
    {DT_GAMMA, "gamma500", {{0, 2.0}, {1, 3.0}}, {2.0, 3.0, 0.0}, -591.2844433090027, "SciPy every parameter held: logpdf summed"},
    {DT_GAMMA, "gamma500", {}, {1.85774139498014, 2.7853682981293728, 0}, -590.49753002317618, "R fitdistrplus 1.1-8: fitdist(x, 'gamma')"},
    {DT_GAMMA, "lifetimes", {}, {0.0025395287402548835, 2.9033635915939651, 0}, -1170.3949709977121, "R fitdistrplus 1.1-8: fitdist(x, 'gamma')"},
    {DT_GAMMA, "gamma500", {{0, 2}}, {2, 2.9629520562741289, 0}, -591.14760614568979, "R fitdistrplus 1.1-8: fitdist(x, 'gamma', fix.arg=list(rate=2))"},
    {DT_GAMMA, "measurements", {}, {151778.85994029332, 3794555.6092922165, 0}, 704.80859875885318, "mpmath 1.3 (50 digits): root of ln r - digamma(r) = ln mean - mean ln x"},
    // Pareto
    {DT_PARETO, "pareto200", {}, {2.2462102264729005, 1.50187, 0.0}, -208.53217014267454, "SciPy pareto.fit(x, floc=0)"},
    {DT_PARETO, "pareto200", {{1, 1.0}}, {1.1738393885257474, 1.0, 0.0}, -338.32507960779526, "SciPy pareto.fit(x, floc=0, fscale=1)"},
    {DT_PARETO, "pareto200", {{0, 2.0}}, {2.0, 1.50187, 0.0}, -209.8293463783531, "SciPy pareto.fit(x, floc=0, fb=2)"},
    {DT_PARETO, "pareto200", {{1, 1.2}}, {1.4934651296546158, 1.2, 0}, -290.16125382149988, "R fitdistrplus 1.1-8: fitdist(x, 'paretoab', fix.arg=list(b=1.2))"},
    // F
    {DT_F, "f400", {}, {4.728778294927132, 13.668568336342297, 0.0}, -428.79783267203754, "SciPy f.fit(x, floc=0, fscale=1)"},
    {DT_F, "f400", {{0, 5.0}}, {5.0, 12.856361374258995, 0.0}, -428.9694502389162, "SciPy f.fit(x, floc=0, fscale=1, f0=5)"},
    {DT_F, "f400", {{1, 12.0}}, {4.857349518686533, 12.0, 0.0}, -428.983538930496, "SciPy f.fit(x, floc=0, fscale=1, f1=12)"},
    // Its maximum lies far out on a flat ridge in n, where SciPy stops 2e-6
    // short of it: the mpmath row pins it.
    {DT_F, "chisq400", {}, {4.725669547300324, 219.6236103912093, 0.0}, -355.42879178107205, "SciPy f.fit(x, floc=0, fscale=1)", false},
    {DT_F, "f400", {}, {4.7287780662781849, 13.668567021143193, 0}, -428.79783267203874, "R fitdistrplus 1.1-8: fitdist(x, 'f')"},
    {DT_F, "chisq400", {}, {4.7256691194335288, 219.62322108029932, 0}, -355.42879178113715, "mpmath 1.3 (50 digits): root of the score in m and n"},
    // Beta
    {DT_BETA, "unit300", {}, {1.9935842184463948, 4.991931760619318, 0.0}, 145.3116068223083, "SciPy beta.fit(x, floc=0, fscale=1)"},
    {DT_BETA, "unit300", {{0, 2.0}}, {2.0, 5.006487048918253, 0.0}, 145.31071647885733, "SciPy beta.fit(x, floc=0, fscale=1, f0=2)"},
    {DT_BETA, "unit300", {{1, 5.0}}, {1.9960992781794362, 5.0, 0.0}, 145.31141311763793, "SciPy beta.fit(x, floc=0, fscale=1, f1=5)"},
    {DT_BETA, "unit300", {}, {1.993584217648563, 4.9919317094308289, 0}, 145.31160682230868, "R fitdistrplus 1.1-8: fitdist(x, 'beta')"},
    // Lognormal
    {DT_LOGNORMAL, "lifetimes", {}, {6.859658084655677, 0.6476290390974557, 0.0}, -1176.6239101167077, "SciPy lognorm.fit(x, floc=0)"},
    {DT_LOGNORMAL, "gamma500", {}, {0.21489886653105203, 0.6524265306325845, 0.0}, -603.3903284396384, "SciPy lognorm.fit(x, floc=0)"},
    {DT_LOGNORMAL, "lifetimes", {{0, 7.0}}, {7.0, 0.6626607167207114, 0.0}, -1180.0656687891947, "SciPy lognorm.fit(x, floc=0, fscale=1096.63)"},
    {DT_LOGNORMAL, "lifetimes", {{1, 0.5}}, {6.859658084655677, 0.5, 0.0}, -1188.644427279749, "SciPy lognorm.fit(x, floc=0, f0=0.5)"},
    {DT_LOGNORMAL, "lifetimes", {}, {6.8596580846556776, 0.64762903909745573, 0}, -1176.623910116708, "R fitdistrplus 1.1-8: fitdist(x, 'lnorm')"},
    // Exponential
    {DT_EXPONENTIAL, "lifetimes", {}, {0.0008746850404950015, 0.0, 0.0}, -1206.2470035188321, "SciPy expon.fit(x, floc=0)"},
    {DT_EXPONENTIAL, "gamma500", {}, {0.6669643593609667, 0.0, 0.0}, -702.5093343678013, "SciPy expon.fit(x, floc=0)"},
    {DT_EXPONENTIAL, "gamma500", {}, {0.66696435968936085, 0, 0}, -702.50933436780122, "R fitdistrplus 1.1-8: fitdist(x, 'exp')"},
    // Double Exponential
    {DT_DOUBLE_EXPONENTIAL, "heavy300", {}, {0.0008612749999999999, 1.1052256440000001, 0.0}, -537.9590092194171, "SciPy laplace.fit(x)"},
    {DT_DOUBLE_EXPONENTIAL, "gumbel250", {}, {10.38825, 1.7333413599999998, 0.0}, -560.7995370594315, "SciPy laplace.fit(x)"},
    {DT_DOUBLE_EXPONENTIAL, "heavy300", {{0, 0.5}}, {0.5, 1.1965748612, 0.0}, -561.7831121366718, "SciPy laplace.fit(x, floc=0.5)"},
    {DT_DOUBLE_EXPONENTIAL, "heavy300", {{1, 1.0}}, {0.0008612749999999999, 1.0, 0.0}, -539.5118473679836, "SciPy laplace.fit(x, fscale=1)"},
    // Any a between the two middle values has the same likelihood; the fit
    // takes their midpoint (as SciPy), R another.
    {DT_DOUBLE_EXPONENTIAL, "gumbel250", {}, {10.389367913094942, 1.7333414034734869, 0}, -560.7995370594316, "R fitdistrplus 1.1-8: fitdist(x, 'laplaceab')", false},
    // Gumbel
    {DT_GUMBEL, "gumbel250", {}, {9.750428389765219, 1.9206928233939051, 0.0}, -550.2432603830292, "SciPy gumbel_r.fit(x)"},
    {DT_GUMBEL, "gamma500", {}, {1.0992534733209276, 0.6655666592100555, 0.0}, -596.9954387121489, "SciPy gumbel_r.fit(x)"},
    {DT_GUMBEL, "gumbel250", {{0, 10.0}}, {10.0, 1.9902726220708375, 0.0}, -552.0950971155903, "SciPy gumbel_r.fit(x, floc=10)"},
    {DT_GUMBEL, "gumbel250", {{1, 2.5}}, {9.957440183637885, 2.5, 0.0}, -563.6806086047502, "SciPy gumbel_r.fit(x, fscale=2.5)"},
    {DT_GUMBEL, "gumbel250", {}, {9.7504284538194916, 1.9206927741420912, 0}, -550.24326038302968, "R fitdistrplus 1.1-8: fitdist(x, 'gumbelab')"},
    {DT_GUMBEL, "gumbel250", {{0, 10}}, {10, 1.9902726476551647, 0}, -552.09509711559042, "R fitdistrplus 1.1-8: fitdist(x, 'gumbelab', fix.arg=list(a=10))"},
    // Chi-square
    {DT_CHI_SQUARE, "gamma500", {}, {2.1258036613465294, 0.0, 0.0}, -719.8728617560172, "SciPy chi2.fit(x, floc=0, fscale=1)"},
    {DT_CHI_SQUARE, "f400", {}, {1.7201557032763972, 0.0, 0.0}, -505.7416928087102, "SciPy chi2.fit(x, floc=0, fscale=1)"},
    {DT_CHI_SQUARE, "gamma500", {}, {2.1258036810689247, 0, 0}, -719.87286175601719, "R fitdistrplus 1.1-8: fitdist(x, 'chisq')"},
    // Logistic
    {DT_LOGISTIC, "heavy300", {}, {-0.037408099849474685, 0.8002785467890755, 0.0}, -539.7444162302586, "SciPy logistic.fit(x)"},
    {DT_LOGISTIC, "gamma500", {}, {1.4017446806653773, 0.4892668959601988, 0.0}, -645.2770114741018, "SciPy logistic.fit(x)"},
    {DT_LOGISTIC, "heavy300", {{0, 0.5}}, {0.5, 0.863717090120425, 0.0}, -561.5305926562363, "SciPy logistic.fit(x, floc=0.5)"},
    {DT_LOGISTIC, "heavy300", {{1, 1.0}}, {-0.04158527948832313, 1.0, 0.0}, -549.3445862403975, "SciPy logistic.fit(x, fscale=1)"},
    {DT_LOGISTIC, "heavy300", {}, {-0.037408120427468917, 0.80027852515472153, 0}, -539.74441623025871, "R fitdistrplus 1.1-8: fitdist(x, 'logis')"},
    // t
    {DT_T, "heavy300", {}, {3.291815996170044, 0.0, 0.0}, -531.8072622355664, "SciPy t.fit(x, floc=0, fscale=1)"},
    {DT_T, "gumbel250", {}, {0.346803642809391, 0.0, 0.0}, -1328.828386740095, "SciPy t.fit(x, floc=0, fscale=1)"},
    {DT_T, "heavy300", {}, {3.2918160682777886, 0, 0}, -531.80726223556644, "R fitdistrplus 1.1-8: fitdist(x, 't')"},
    // Weibull
    {DT_WEIBULL, "lifetimes", {}, {2.1607963266362168e-06, 1.8212319259476035, 1290.4581791205005}, -1171.8225557578648, "SciPy weibull_min.fit(x, floc=0)"},
    {DT_WEIBULL, "gamma500", {}, {0.40212918045104584, 1.7375509350424427, 1.6892603297937976}, -600.0032129402072, "SciPy weibull_min.fit(x, floc=0)"},
    {DT_WEIBULL, "measurements", {}, {0.0, 2040.7820868526237, 25.006935841029453}, 691.453290305324, "SciPy weibull_min.fit(x, floc=0)"},
    {DT_WEIBULL, "lifetimes", {{1, 2.0}}, {5.727107644997399e-07, 2.0, 1321.393989281114}, -1173.0119623878752, "SciPy weibull_min.fit(x, floc=0, f0=2)"},
    {DT_WEIBULL, "lifetimes", {{0, 2e-06}, {1, 1.8}}, {2e-06, 1.8, 1465.8665911120859}, -1175.6627220696441, "SciPy every parameter held: logpdf summed"},
    {DT_WEIBULL, "lifetimes", {}, {2.160797074602635e-06, 1.8212318648721415, 1290.4582438232153}, -1171.8225557578655, "R fitdistrplus 1.1-8: fitdist(x, 'weibull')"},
    {DT_WEIBULL, "gamma500", {}, {0.40212916432055762, 1.7375509456580041, 1.6892603633807166}, -600.0032129402075, "R fitdistrplus 1.1-8: fitdist(x, 'weibull')"},
    {DT_WEIBULL, "lifetimes", {{0, 1.9999999999999999e-06}}, {1.9999999999999999e-06, 1.8315705612074977, 1292.7687879261539}, -1171.8267461578598, "R fitdistrplus 1.1-8: fitdist(x, 'weibullrate', fix.arg=list(a=2e-06))"},
    {DT_WEIBULL, "gamma500", {{0, 0.5}}, {0.5, 1.5986853836885704, 1.5427603189548209}, -606.18799336565246, "R fitdistrplus 1.1-8: fitdist(x, 'weibullrate', fix.arg=list(a=0.5))"},
    {DT_WEIBULL, "measurements", {}, {0, 2040.7820730058942, 25.006935840968867}, 691.4532903053128, "mpmath 1.3 (50 digits): root of 1/b + mean ln x - sum x^b ln x / sum x^b = 0"},
    // Binomial
    {DT_BINOMIAL, "binom200", {}, {0.25166666666666665, 15.0, 0.0}, -385.90189954889826, "SciPy binom.logpmf summed over every whole n from max k to 3000"},
    {DT_BINOMIAL, "binom200", {{0, 0.25}}, {0.25, 15.0, 0.0}, -385.92408897685345, "SciPy binom.logpmf summed over every whole n from max k to 3000"},
    {DT_BINOMIAL, "binom200", {{0, 0.3}, {1, 12.0}}, {0.3, 12.0, 0.0}, -387.46656673552366, "SciPy every parameter held: logpdf summed"},
    {DT_BINOMIAL, "binom200", {{1, 12}}, {0.31458333266917282, 12, 0}, -386.26218925056997, "R fitdistrplus 1.1-8: fitdist(x, 'binom', fix.arg=list(size=12))"},
    // Poisson
    {DT_POISSON, "counts", {}, {3.2722222553944045, 0, 0}, -368.80322129761174, "R fitdistrplus 1.1-8: fitdist(x, 'pois')"},
    // Geometric
    {DT_GEOMETRIC, "counts", {}, {0.234070221732991, 0, 0}, -418.44970021881772, "R fitdistrplus 1.1-8: fitdist(x, 'geom')"},
};
// clang-format on

// Where the searches start: no estimate at all, the reference's own
// maximum, and nonsense (a fit must then fall back on its own start).
const dist_params STARTS[] = {{NaN, NaN, NaN}, {}, {1e6, -3, 1e-6}};

TEST(MaximumLikelihood, ReachesTheReferencesMaximumFromAnyStart) {
    for (const Reference& r : REFERENCES) {
        const std::vector<double>& x = data(r.data);
        const lik::Sample sample{x.data(), x.size()};
        const lik::Fixed fixed = fixed_of(r.held);
        for (int s = 0; s < 3; ++s) {
            const dist_params start = s == 1 ? r.p : STARTS[s];
            SCOPED_TRACE(std::string(dist_row_of(r.type)->name) + " on " + r.data + " (" +
                         r.source + "), start " + std::to_string(s));
            const lik::MlFit fit = lik::fit_ml(r.type, sample, fixed, start);
            ASSERT_EQ(fit.status, Status::Done) << fit.message;
            EXPECT_GE(fit.log_likelihood, r.log_likelihood - 1e-9 * std::fabs(r.log_likelihood));
            EXPECT_EQ(fit.free_parameters,
                      dist_row_of(r.type)->parameter_count - static_cast<int>(r.held.size()));
            if (!r.unique) continue;
            EXPECT_NEAR(fit.params.p1, r.p.p1, 1e-6 * std::fabs(r.p.p1)) << "p1";
            EXPECT_NEAR(fit.params.p2, r.p.p2, 1e-6 * std::fabs(r.p.p2)) << "p2";
            EXPECT_NEAR(fit.params.p3, r.p.p3, 1e-6 * std::fabs(r.p.p3)) << "p3";
        }
    }
}

TEST(MaximumLikelihood, HeldValuesStayAsTheyWereGiven) {
    // The Weibull's rate and the Binomial's n held: the fit keeps them to
    // the last digit, and derives the Weibull's scale from the held rate.
    const std::vector<double>& lifetimes = data("lifetimes");
    const lik::MlFit weibull = lik::fit_ml(DT_WEIBULL, {lifetimes.data(), lifetimes.size()},
                                           fixed_of({{0, 2e-6}}), {NaN, NaN, NaN});
    ASSERT_EQ(weibull.status, Status::Done) << weibull.message;
    EXPECT_EQ(weibull.params.p1, 2e-6);
    EXPECT_NEAR(weibull.params.p3, std::pow(2e-6, -1 / weibull.params.p2),
                1e-12 * weibull.params.p3);
    const std::vector<double>& counts = data("binom200");
    const lik::MlFit binomial = lik::fit_ml(DT_BINOMIAL, {counts.data(), counts.size()},
                                            fixed_of({{1, 20}}), {NaN, NaN, NaN});
    ASSERT_EQ(binomial.status, Status::Done) << binomial.message;
    EXPECT_EQ(binomial.params.p2, 20);
    EXPECT_NEAR(binomial.params.p1, 3.775 / 20, 1e-15);  // p = mean / n
}

struct Refusal {
    int16_t type;
    std::vector<double> values;
    std::vector<Hold> held;
    Status status;
    const char* message;
};

TEST(MaximumLikelihood, SaysWhenThereIsNoMaximum) {
    // clang-format off
    const Refusal refusals[] = {
        // Data outside a support that no parameter moves.
        {DT_LOGNORMAL, {-1, 0, 2, 3}, {}, Status::NoMaximum,
         "2 observations lie at or below 0, where every Lognormal has density 0"},
        {DT_GAMMA, {-0.5, 1, 2}, {}, Status::NoMaximum,
         "1 observation lies below 0, where every Gamma has density 0"},
        {DT_BETA, {0.2, 0.5, 1.2}, {}, Status::NoMaximum,
         "1 observation lies outside [0, 1], where every Beta has density 0"},
        {DT_POISSON, {-3, 1, 2}, {}, Status::NoMaximum,
         "1 observation lies at or below -1.5 (negative counts), where every Poisson has density "
         "0"},
        // Observations at an end of the support where the density is
        // infinite for small shapes.
        {DT_WEIBULL, {0, 1, 2}, {}, Status::NoMaximum,
         "1 observation at 0 makes the likelihood infinite for every shape b below 1"},
        {DT_GAMMA, {0, 0, 1, 2}, {{1, 2.0}}, Status::NoMaximum,
         "2 observations at 0 make the likelihood 0 at the held r = 2"},
        {DT_BETA, {0.2, 0.5, 1}, {}, Status::NoMaximum,
         "1 observation at 1 makes the likelihood infinite for every second shape b below 1"},
        // The support moves with a parameter, but a held one keeps data out
        // (the counts are of unit300, pareto200, tri200 and counts).
        {DT_RECTANGULAR, data("unit300"), {{1, 0.7}}, Status::NoMaximum,
         "6 observations lie above the held b = 0.7"},
        {DT_PARETO, data("pareto200"), {{1, 2.0}}, Status::NoMaximum,
         "94 observations lie below the held b = 2"},
        {DT_TRIANGULAR, data("tri200"), {{1, 9.0}}, Status::NoMaximum,
         "4 observations lie above the held b = 9"},
        {DT_BINOMIAL, data("counts"), {{1, 8.0}}, Status::NoMaximum,
         "2 observations exceed the held n = 8"},
        // The likelihood grows without bound as a spread shrinks.
        {DT_NORMAL, {2, 2, 2}, {}, Status::NoMaximum,
         "all the observations are equal: the likelihood grows without bound as the standard "
         "deviation s shrinks to 0"},
        {DT_RECTANGULAR, {5}, {}, Status::NoMaximum,
         "all the observations are equal: the likelihood grows without bound as b - a shrinks "
         "to 0"},
        {DT_POISSON, {0, 0, 0}, {}, Status::NoMaximum,
         "all the observations are 0: the likelihood keeps rising as the mean C falls to 0"},
        // The likelihood rises towards a limit no member reaches (the rises
        // are reference_ml.py's no_maximum_evidence, by SciPy): the t's
        // towards the standard Normal's (-242.668 at k = 1e5 against
        // -242.6678), the F's towards the Chi-square over its degrees of
        // freedom (-292.2803 at n = 1e5 against -292.2795), the Binomial's
        // towards the Poisson's (-368.8082 at n = 1e4 against -368.8032; the
        // counts' variance 3.82 is above their mean 3.27).
        {DT_T, data("light200"), {}, Status::NoMaximum,
         "the t's degrees of freedom grow without bound: the standard Normal, the t's limit, "
         "fits better than any t"},
        {DT_F, data("chiover400"), {}, Status::NoMaximum,
         "the F's denominator degrees of freedom n grow without bound: the data look like a "
         "Chi-square divided by its degrees of freedom"},
        {DT_BINOMIAL, data("counts"), {}, Status::NoMaximum,
         "the likelihood keeps rising as n grows without bound: the data are over-dispersed for "
         "a Binomial (their variance 3.82034 is not below their mean 3.27222)"},
        // Held values that cannot be taken.
        {DT_WEIBULL, {1, 2, 3}, {{2, 5.0}}, Status::NotAvailable,
         "the Weibull's scale follows from its rate a and shape b: hold one of those instead"},
        {DT_EXPONENTIAL, {1, 2, 3}, {{1, 5.0}}, Status::NotAvailable,
         "the Exponential has no parameter p2 to hold"},
        {DT_NORMAL, {1, 2, 3}, {{1, -1.0}}, Status::NotAvailable,
         "the held s = -1 must be greater than 0"},
        {DT_GEOMETRIC, {1, 2, 3}, {{0, 1.5}}, Status::NotAvailable,
         "the held p = 1.5 must lie between 0 and 1"},
        {DT_GUMBEL, {1, 2, 3}, {{0, NaN}}, Status::NotAvailable,
         "the held a is not a finite number"},
        {DT_TRIANGULAR, {1, 2, 3}, {{0, 0.0}, {1, 5.0}, {2, 6.0}}, Status::NotAvailable,
         "the held mode m must lie between the ends a and b"},
    };
    // clang-format on
    for (const Refusal& r : refusals) {
        std::vector<double> x = r.values;
        std::sort(x.begin(), x.end());
        const lik::MlFit fit =
            lik::fit_ml(r.type, {x.data(), x.size()}, fixed_of(r.held), {NaN, NaN, NaN});
        SCOPED_TRACE(dist_row_of(r.type)->name);
        EXPECT_EQ(fit.status, r.status);
        EXPECT_EQ(fit.message, r.message);
    }
}

}  // namespace
