// The goodness-of-fit statistics, their classical p-values and the shape
// of a sample against independent references: the statistics from their
// definitions in mpmath at 120 digits, the p-values from SciPy 1.10
// (scipy.stats.kstest, kstwo, cramervonmises) and R's goftest (pAD, the
// p-value of ad.test), the Bessel function and the Cramer-von Mises series
// from mpmath.  tests/stats/reference_gof.py computes every table; each
// table names its reference.

#include "stats/gof.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "machine/cpu.h"
#include "stats/catalogue.h"
#include "stats/special.h"
#include "support/context.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

const std::vector<double> CONT = {0.42, 0.95, 1.3, 1.71, 2.05, 2.4, 2.77, 3.1,  3.3, 3.62,
                                  4.01, 4.45, 4.9, 5.3,  5.8,  6.4, 7.1,  8.05, 9.2, 11.5};
std::vector<double> mapped(double scale, double shift) {
    std::vector<double> v;
    for (double x : CONT) v.push_back(x * scale + shift);
    return v;
}
const std::vector<double> UNIT = [] {
    std::vector<double> v;
    for (double x : CONT) v.push_back(x / 12);
    return v;
}();
const std::vector<double> SHIFTED = mapped(1, 20);
// An Exponential's values, one of them below its support.
const std::vector<double> BELOW = {-1.0, 0.5, 1.0, 2.0, 3.5};
// A Normal's values with a far outlier.
const std::vector<double> OUTLIER = [] {
    std::vector<double> v = CONT;
    v.back() = 60;
    return v;
}();

// The values of a 32-bit linear congruential generator, (k + 0.5) / 2^32,
// sorted: exact doubles that the reference script draws alike.
std::vector<double> lcg_uniforms(size_t count, uint32_t seed) {
    std::vector<double> v(count);
    uint32_t k = seed;
    for (double& x : v) {
        k = 1664525u * k + 1013904223u;
        x = (k + 0.5) / 4294967296.0;
    }
    std::sort(v.begin(), v.end());
    return v;
}

gof_figures gof_of(int16_t type, const dist_params& p, const std::vector<double>& values) {
    gof_figures g;
    compute_gof(type, &p, values.data(), values.size(), &g);
    return g;
}

void expect_relative(double got, double want, double tolerance, const char* what) {
    EXPECT_NEAR(got, want, tolerance * std::fabs(want)) << what;
}

class Gof : public vtest::Context {
  protected:
    void TearDown() override { machine::cpu_set_workers(0); }
};

TEST_F(Gof, StatisticsAndPValuesMatchMpmathSciPyAndR) {
    struct Case {
        int16_t type;
        double p1, p2, p3;
        const std::vector<double>& data;
        double cvm, ad, ks;  // the definitions in mpmath
        double ks_p;         // scipy.stats.kstest
        double cvm_p;        // scipy.stats.cramervonmises
        double ad_p;         // goftest::pAD(A2, n, lower.tail = FALSE)
    };
    const Case cases[] = {
        {1, 0.0, 12.0, 0.0, CONT, 0.5069715277777778, 2.344464933588389, 0.26666666666666666,
         0.09575409808893898, 0.037174893575878665, 0.06048284588026964},  // Rectangular
        {2, 0.0, 12.0, 3.0, CONT, 0.15732876525977366, 1.0851461245845895, 0.15083333333333337,
         0.698187167589236, 0.3703017813395537, 0.3146992236681725},  // Triangular
        {3, 4.2, 2.9, 0.0, CONT, 0.028776052303957578, 0.2879088953553152, 0.09621088208608733,
         0.9836340585034448, 0.9824531078975623, 0.9464364836037995},  // Normal
        {4, 0.55, 2.3, 0.0, CONT, 0.02596822132889491, 0.17956178599390407, 0.07926492312533587,
         0.9985177592260533, 0.9893241379361669, 0.9951792496262526},  // Gamma
        // Far out, Marsaglia's correction leaves A2's p-value at about 6e-4 / n.
        {5, 2.5, 0.4, 0.0, CONT, 5.313076164224081, 65.46874888770931, 0.8474840050911026,
         9.819333745904678e-17, 1.4354173405450865e-10, 2.9999999991092707e-05},  // Pareto
        {6, 5.0, 10.0, 0.0, CONT, 3.568904163288177, 28.840450852296964, 0.6436820367645351,
         1.3335412495306484e-08, 0.0, 2.9999999991092707e-05},  // F
        {7, 2.0, 3.0, 0.0, UNIT, 0.12629811604911467, 0.9331328372997796, 0.1487588536805555,
         0.713787480426399, 0.4740504440283463, 0.39306017146327676},  // Beta
        {8, 1.2, 0.8, 0.0, CONT, 0.05649696423104813, 0.3431943016256244, 0.11583362619973347,
         0.9232683458271801, 0.8416264255280104, 0.9014548138602853},  // Lognormal
        {9, 0.24, 0.0, 0.0, CONT, 0.22554464903169236, 1.187043726195978, 0.1885976341675913,
         0.4232030731873643, 0.2236185990751709, 0.27198545274885033},  // Exponential
        {10, 3.6, 2.1, 0.0, CONT, 0.08532657899899129, 0.6719710885165253, 0.13077149516316094,
         0.8406663510175627, 0.6668074018225862, 0.5806629046021545},  // Double Exponential
        {11, 3.0, 2.2, 0.0, CONT, 0.011362689212272752, 0.09801006979715163, 0.05798245620489989,
         0.9999974648123771, 0.9999927103095135, 0.999995618411216},  // Gumbel
        {12, 4.3, 0.0, 0.0, CONT, 0.01511849470877307, 0.10787461166664568, 0.0637376027700962,
         0.9999741513084336, 0.9997657422393829, 0.9999640454047162},  // Chi-square
        {13, 3.9, 1.6, 0.0, CONT, 0.03140382402133536, 0.34989959245893476, 0.10201806918913042,
         0.9715601124863757, 0.9742998286100798, 0.8953733157318885},  // Logistic
        {14, 3.5, 0.0, 0.0, CONT, 5.144881296425945, 47.631326210138205, 0.7637134300030589,
         1.0710997547088874e-12, 7.053924111488641e-11, 2.9999999991092707e-05},  // t
        {15, 0.05, 1.8, 0.0, CONT, 0.04831753478318466, 0.3070306498439161, 0.10255462278473867,
         0.970215348229118, 0.8916392353375054, 0.9320665200017955},  // Weibull
        // Every F below 0.01, the smallest near 1e-59: ln F from the
        // distribution function's own digits.
        {15, 0.0, 300.0, 32.0, SHIFTED, 6.649514889163779, 1260.4893002376793, 0.9911641798883278,
         1.6825473912099557e-41, 6.393252593994703e-11,
         2.9999999991092707e-05},  // Weibull, rate below the doubles
        // 1 - F(60) is some 1e-83: only the survival function has it.
        {3, 4.2, 2.9, 0.0, OUTLIER, 0.029036772646250802, 9.469521169827352, 0.09621088208608733,
         0.9836340585034448, 0.9817174404311516, 4.703582733378564e-05},  // Normal, a far outlier
        // F(-1) = 0: A2 is infinite and its p-value 0; the others stand.
        {9, 0.7, 0.0, 0.0, BELOW, 0.02974005503337865, INF, 0.2, 0.9616, 0.9875629135506098,
         0.0},  // Exponential, a value below its support
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << dist_names[c.type - 1] << " " << c.p1 << " " << c.p2);
        const gof_figures g = gof_of(c.type, {c.p1, c.p2, c.p3}, c.data);
        ASSERT_TRUE(g.has_ks && g.has_cvm && g.has_ad && g.has_p_values);
        // Twenty terms of double rounding on each side of the sums, and the
        // distribution functions' last digits.
        expect_relative(g.cvm, c.cvm, 1e-10, "W2");
        expect_relative(g.ks, c.ks, 1e-10, "D");
        if (std::isinf(c.ad)) {
            EXPECT_EQ(g.ad, INF);
        } else {
            expect_relative(g.ad, c.ad, 1e-10, "A2");
        }
        // kstest's p-value is the same exact distribution: to its last
        // digits, however small.
        EXPECT_NEAR(g.ks_p, c.ks_p, 1e-10 * c.ks_p) << "KS p";
        // SciPy stops its series at terms of 1e-7.
        EXPECT_NEAR(g.cvm_p, c.cvm_p, 1e-6) << "CvM p";
        // The same formula in R.
        EXPECT_NEAR(g.ad_p, c.ad_p, 1e-12) << "AD p";
    }
}

TEST_F(Gof, GivesNothingWhereNoStatisticIsDefined) {
    struct Case {
        int16_t type;
        dist_params p;
        size_t n;
    };
    const Case cases[] = {
        {DT_POISSON, {3.4, 0, 0}, CONT.size()},  // a discrete type: its figure is the chi-square
        {DT_NORMAL, {0, -1, 0}, CONT.size()},    // parameters of no distribution
        {DT_NORMAL, {0, 1, 0}, 0},               // no values
        {0, {0, 1, 0}, CONT.size()},             // no type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        gof_figures g;
        g.has_ks = g.has_cvm = g.has_ad = g.has_p_values = true;
        compute_gof(c.type, &c.p, CONT.data(), c.n, &g);
        EXPECT_FALSE(g.has_ks || g.has_cvm || g.has_ad || g.has_p_values);
    }
}

TEST_F(Gof, KolmogorovSmirnovPValuesAreKstwos) {
    struct Case {
        size_t n;
        double d, p;
    };
    // scipy.stats.kstwo.sf(d, n), through every method it chooses between.
    const Case cases[] = {
        {1, 0.3, 1.0},
        {1, 0.8, 0.3999999999999999},  // n d <= 1
        {10, 0.08, 0.9999978058034054},
        {300, 0.0025, 1.0},  // n d <= 1/2 and just above
        {10, 0.095, 0.9998734715676565},
        {300, 0.003, 1.0},                   // 1/2 < n d <= 1
        {10, 0.95, 1.9531250000000172e-13},  // n d >= n - 1
        {10, 0.5, 0.00777741},
        {30, 0.62, 1.1988936930356922e-11},  // d >= 1/2: twice Smirnov's tail
        {20, 0.12, 0.9031355120796009},
        {140, 0.06, 0.6719092248862628},  // Durbin's matrix
        {20, 0.25, 0.13762569836717486},
        {100, 0.15, 0.019839242125643017},
        {140, 0.16, 0.0013440163244194184},  // Pomeranz's recursion
        {20, 0.46, 0.0002159452048783947},
        {100, 0.3, 1.7719869892662917e-08},  // twice Smirnov's tail
        {1000, 0.03, 0.3226902143914636},
        {100000, 0.002, 0.8178408363081542},  // n > 140: Durbin's matrix
        {1000, 0.045, 0.03378304014546085},
        {100001, 0.004, 0.08129888811128061},  // Pelz and Good
        {1000, 0.05, 0.013012074781090332},
        {1000000, 0.002, 0.0006700277103670718},  // twice Smirnov's tail, its sum
        {2000000, 0.0012, 0.006297183259583361},  // and its asymptotic form
        {1000, 0.7, 0.0},
        {500, 0.9, 0.0},  // n d^2 >= 370
    };
    for (const Case& c : cases) {
        // The exact methods agree to 1e-12 or so; the Smirnov sum of a
        // million terms keeps some 1e-10 of its logarithms.
        EXPECT_NEAR(ks_p_value(c.n, c.d), c.p, 1e-10 * c.p + 1e-15) << c.n << " " << c.d;
    }
    EXPECT_EQ(ks_p_value(20, 0), 1.0);
    EXPECT_EQ(ks_p_value(20, 1), 0.0);
    EXPECT_TRUE(std::isnan(ks_p_value(0, 0.5)));
}

TEST_F(Gof, CramerVonMisesPValuesAreCsorgoAndFarawaysSeries) {
    struct Case {
        size_t n;
        double w;
        double converged;  // the series in mpmath, summed to 1e-30
        double scipy;      // 1 - scipy.stats._hypotests._cdf_cvm(w, n)
    };
    const Case cases[] = {
        {2, 0.05, 0.9295647920199279, 0.929564792019929},
        {5, 0.02, 0.9999222186455411, 0.9999222186455411},
        {5, 0.3, 0.13377032076109355, 0.13377032076109518},
        {10, 0.1, 0.5939998760386416, 0.5939998760386439},
        {20, 0.461, 0.04906183984892149, 0.04906183984892298},
        {20, 0.9, 0.0037049395093605394, 0.0037049395093623483},
        {50, 0.05, 0.8784122854804921, 0.878412285480494},
        {100, 0.2, 0.26769774938776186, 0.26769774938776414},
        {100, 1.5, 0.00015911057593024012, 0.00015911057587736366},
        {1000, 0.743, 0.010009844145358807, 0.010009844145360103},
        {1000000, 0.12, 0.49542537098191447, 0.4954253709819164},
        {10, 0.006, 1.0, 1.0},  // below 1/(12n), where W2 cannot be
        {3, 1.2, 0.0, 0.0},     // above n/3
    };
    for (const Case& c : cases) {
        const double p = cvm_p_value(c.n, c.w);
        // The same series to convergence, in Bessel functions of 1e-15.
        EXPECT_NEAR(p, c.converged, 1e-12) << c.n << " " << c.w;
        EXPECT_NEAR(p, c.scipy, 1e-6) << c.n << " " << c.w;
    }
}

TEST_F(Gof, AndersonDarlingPValuesAreGoftests) {
    struct Case {
        size_t n;
        double a, p;
    };
    // goftest::pAD(a, n, lower.tail = FALSE).  Where it passes 1 (a small
    // a, where the correction for n is larger than what the asymptotic
    // distribution leaves) the p-value here stops at 1.
    const Case cases[] = {
        {1, 0.5, 0.7164407408215294},        {2, 0.2, 1.0091078021200888},
        {5, 0.1, 1.0001517457488762},        {5, 0.9, 0.40824372428541034},
        {10, 0.3, 0.9370958670262077},       {10, 2.5, 0.05075988869589465},
        {20, 1.0, 0.3562024050281476},       {20, 3.7, 0.01250999490840643},
        {100, 0.55, 0.6960310750988907},     {100, 1.95, 0.09798091248280505},
        {100, 6.0, 0.0009756447379540845},   {1000, 0.8, 0.48100984007897685},
        {1000, 12.0, 6.195102937311958e-07}, {100000, 2.492, 0.050014178454455105},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ad_p_value(c.n, c.a), std::min(c.p, 1.0), 1e-12) << c.n << " " << c.a;
    }
    EXPECT_EQ(ad_p_value(20, INF), 0.0);
    EXPECT_EQ(ad_p_value(20, 0), 1.0);
}

TEST_F(Gof, ChiSquarePValuesAreTheUpperTail) {
    struct Case {
        double x;
        int32_t df;
        double p;
    };
    // scipy.stats.chi2.sf(x, df)
    const Case cases[] = {
        {0.0, 1, 1.0},
        {0.3, 1, 0.583882420770365},
        {3.84, 1, 0.05004352124870519},
        {1.87, 1, 0.17147507950879237},
        {2.2, 4, 0.6990292757659671},
        {17.2, 3, 0.0006428602522538975},
        {50.0, 10, 2.669083424904495e-07},
        {400.0, 30, 2.7954938576565057e-66},
        {10000.0, 9000, 3.031801838549065e-13},
    };
    for (const Case& c : cases) {
        // The continued fraction stops at a relative step of 1e-16; a
        // shape of 4500 leaves some 1e-13 in the front factor.
        EXPECT_NEAR(chi_square_p_value(c.x, c.df), c.p, 1e-11 * c.p) << c.x << " " << c.df;
    }
    EXPECT_TRUE(std::isnan(chi_square_p_value(3, 0)));
    EXPECT_TRUE(std::isnan(chi_square_p_value(-1, 2)));
}

TEST_F(Gof, TheScaledBesselFunctionIsMpmaths) {
    struct Case {
        double nu, z, value;
    };
    // mpmath.besselk(nu, z) e^z
    const Case cases[] = {
        {0.25, 1e-08, 215.55944813944137},   {0.25, 0.01, 6.227707994041589},
        {0.25, 2.0, 0.8525365601750416},     {0.75, 0.5, 2.129735398421454},
        {0.75, 16.0, 0.3163120937651099},    {1.25, 3.0, 0.8745095366088864},
        {1.25, 1000.0, 0.03965927784458394}, {0.0, 0.1, 2.6823261022628944},
        {2.0, 40.0, 0.20755608332001985},    {0.25, 1000000.0, 0.001253314019817364},
    };
    for (const Case& c : cases) {
        // The trapezoidal rule's error is far below the rounding of its
        // hundred-odd terms.
        expect_relative(bessel_k_scaled(c.nu, c.z), c.value, 2e-15, "K");
    }
    EXPECT_TRUE(std::isnan(bessel_k_scaled(0.25, 0)));
    EXPECT_TRUE(std::isnan(bessel_k_scaled(3, 1)));
}

TEST_F(Gof, TheShapeOfASampleKeepsItsDigitsAtAnyMagnitude) {
    std::vector<double> huge;
    for (size_t i = 0; i < 12; ++i) huge.push_back(CONT[i] * 1e300);
    const std::vector<double> near_top = {-1.5e308, 1.0e308, 1.6e308, 1.7e308, 1.79e308};
    std::vector<double> narrow;
    for (double k : {0, 1, 3, 7, 8, 20}) narrow.push_back(1e300 + k * 1e285);
    struct Case {
        const char* name;
        std::vector<double> data;
        double g1, g2, big_g1, big_g2;
    };
    // The definitions in mpmath, from the exact doubles (scipy.stats.skew
    // and kurtosis, bias True and False, agree where their powers stay
    // doubles).
    const Case cases[] = {
        {"CONT", CONT, 0.7793248933143381, -0.013680911046589467, 0.8439910514361154,
         0.35471018461572157},
        {"UNIT", UNIT, 0.7793248933143381, -0.01368091104658933, 0.8439910514361155,
         0.35471018461572174},
        // Powers of values near 1e300 leave the doubles at once.
        {"HUGE", huge, -0.11315069918562407, -1.0679678117311302, -0.1300002559942794,
         -0.9635488564172401},
        // Even their sum does.
        {"NEAR_TOP", near_top, -1.3292829492490423, -0.011275719872086398, -1.9815780239015077,
         3.9548971205116543},
        // Spread over 2e-14 of their magnitude: the mean must be exact to
        // far below its last digit.
        {"NARROW", narrow, 1.0917617457003863, -0.02955807135510409, 1.494956338853301,
         2.413788958547613},
        {"SHIFTED_FAR", mapped(1, 1e10), 0.7793249507001311, -0.013680795334861226,
         0.843991113583618, 0.3547103354947398},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sample_shape s;
        describe_sample(c.data.data(), c.data.size(), &s);
        ASSERT_TRUE(s.has_shape && s.has_unbiased_skewness && s.has_unbiased_kurtosis);
        // A handful of roundings in each moment, and their ratios.
        EXPECT_NEAR(s.skewness, c.g1, 1e-12);
        EXPECT_NEAR(s.kurtosis, c.g2, 1e-12);
        EXPECT_NEAR(s.unbiased_skewness, c.big_g1, 1e-12);
        EXPECT_NEAR(s.unbiased_kurtosis, c.big_g2, 1e-12);
    }
    // Three values have no unbiased kurtosis, two no unbiased skewness, one
    // or equal ones no shape at all.
    const std::vector<double> three = {1, 2, 7};
    sample_shape s;
    describe_sample(three.data(), three.size(), &s);
    ASSERT_TRUE(s.has_shape && s.has_unbiased_skewness);
    EXPECT_FALSE(s.has_unbiased_kurtosis);
    EXPECT_NEAR(s.skewness, 0.6309038567106238, 1e-14);
    EXPECT_NEAR(s.kurtosis, -1.5, 1e-14);
    EXPECT_NEAR(s.unbiased_skewness, 1.545392525695021, 1e-14);
    const std::vector<double> two = {-3, 5};
    describe_sample(two.data(), two.size(), &s);
    ASSERT_TRUE(s.has_shape);
    EXPECT_FALSE(s.has_unbiased_skewness || s.has_unbiased_kurtosis);
    EXPECT_EQ(s.skewness, 0.0);
    EXPECT_EQ(s.kurtosis, -2.0);
    const std::vector<double> same = {4, 4, 4, 4};
    describe_sample(same.data(), same.size(), &s);
    EXPECT_FALSE(s.has_shape || s.has_unbiased_skewness || s.has_unbiased_kurtosis);
    describe_sample(CONT.data(), 1, &s);
    EXPECT_FALSE(s.has_shape);
}

TEST_F(Gof, ALargeSampleGivesTheSameDigitsOnAnyNumberOfWorkers) {
    // Five pieces of 65536 values and a remainder; A2's sum is some 10^11
    // against a statistic of about 1.8.
    const std::vector<double> values = lcg_uniforms(300000, 12345);
    const dist_params wide{0, 1.0001, 0};
    gof_figures one;
    sample_shape one_shape;
    for (const unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        machine::cpu_set_workers(threads);
        const gof_figures g = gof_of(DT_RECTANGULAR, wide, values);
        sample_shape s;
        describe_sample(values.data(), values.size(), &s);
        ASSERT_TRUE(g.has_ks && g.has_cvm && g.has_ad && g.has_p_values && s.has_shape);
        if (threads == 1) {
            one = g;
            one_shape = s;
            // W2, A2 and D in mpmath; the p-values of scipy.stats.kstest,
            // scipy.stats.cramervonmises and goftest::pAD.
            expect_relative(g.cvm, 0.3171729610663181, 1e-10, "W2");
            expect_relative(g.ad, 1.7671406535503043, 1e-10, "A2");
            expect_relative(g.ks, 0.0023107808708065225, 1e-10, "D");
            EXPECT_NEAR(g.ks_p, 0.08108264331257764, 1e-9);
            EXPECT_NEAR(g.cvm_p, 0.12101465995507521, 1e-6);
            EXPECT_NEAR(g.ad_p, 0.12382445798742536, 1e-9);
        } else {
            EXPECT_EQ(g.cvm, one.cvm);
            EXPECT_EQ(g.ad, one.ad);
            EXPECT_EQ(g.ks, one.ks);
            EXPECT_EQ(s.skewness, one_shape.skewness);
            EXPECT_EQ(s.kurtosis, one_shape.kurtosis);
        }
        // The statistics alone, as a bootstrap's refits take them.
        gof_figures bare;
        compute_gof_statistics(DT_RECTANGULAR, &wide, values.data(), values.size(), &bare);
        EXPECT_FALSE(bare.has_p_values);
        EXPECT_EQ(bare.ad, g.ad);
    }
}

}  // namespace

namespace {

std::vector<double> sorted_sample(const std::string& name) {
    std::ifstream in(std::string(VELDRIX_SOURCE_DIR) + "/samples/" + name);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    std::sort(v.begin(), v.end());
    return v;
}

TEST(ContinuousChiSquare, CellsAsGofstatFormsThem) {
    // R 4.2, fitdistrplus 1.1-8: f <- fitdist(x, "norm"); gofstat(f) on
    // samples/lifetimes.txt: chisq 44.35632342843445, df 9, p-value
    // 1.2132667977431791e-06, 11 breaks (12 cells); the fit's mean
    // 1143.2686666666666 and ML standard deviation 662.58495164888518.
    const std::vector<double> x = sorted_sample("lifetimes.txt");
    const dist_params normal{1143.2686666666666, 662.58495164888518, 0};
    double chi = 0;
    double p = 0;
    int32_t df = 0;
    int32_t cells = 0;
    ASSERT_EQ(
        continuous_chi_square(DT_NORMAL, &normal, x.data(), x.size(), 2, &chi, &df, &cells, &p),
        255);
    EXPECT_NEAR(chi, 44.35632342843445, 1e-10 * 44.36);
    EXPECT_EQ(df, 9);
    EXPECT_EQ(cells, 12);
    EXPECT_NEAR(p, 1.2132667977431791e-06, 1e-10 * 1.2e-6);
    // Too few values for two cells.
    EXPECT_EQ(continuous_chi_square(DT_NORMAL, &normal, x.data(), 2, 2, &chi, &df, &cells, &p), 0);
}

TEST(ContinuousChiSquare, TiesAtACellsEndStayInThatCell) {
    // R 4.2, fitdistrplus 1.1-8: x <- round(qnorm(ppoints(200), 10, 3));
    // f <- fitdist(x, "norm"); gofstat(f): chisq 5.4776096348141934, df 7,
    // p-value 0.60188593008766289, 10 cells (the first "<= 6" with 24
    // values: every 6 joins it); the ML mean 10 and standard deviation
    // 2.9816103031751147.
    const int counts[][2] = {{2, 1},   {3, 2},  {4, 4},   {5, 6},   {6, 11},  {7, 16},
                             {8, 22},  {9, 25}, {10, 26}, {11, 25}, {12, 22}, {13, 16},
                             {14, 11}, {15, 6}, {16, 4},  {17, 2},  {18, 1}};
    std::vector<double> x;
    for (const auto& c : counts) x.insert(x.end(), static_cast<size_t>(c[1]), c[0]);
    ASSERT_EQ(x.size(), 200u);
    const dist_params normal{10, 2.9816103031751147, 0};
    double chi = 0;
    double p = 0;
    int32_t df = 0;
    int32_t cells = 0;
    ASSERT_EQ(
        continuous_chi_square(DT_NORMAL, &normal, x.data(), x.size(), 2, &chi, &df, &cells, &p),
        255);
    EXPECT_NEAR(chi, 5.4776096348141934, 1e-10 * 5.48);
    EXPECT_EQ(df, 7);
    EXPECT_EQ(cells, 10);
    EXPECT_NEAR(p, 0.60188593008766289, 1e-10);
}

}  // namespace
