// The distribution of the two-sided Kolmogorov-Smirnov statistic D_n of n
// values from a continuous distribution fixed in advance, P(D_n >= d).  No
// one method serves every n and d; Simard and L'Ecuyer (2011) chose among
// them, and the choice here, with its cut-offs, is the one SciPy's kstwo
// makes, so that a p-value is the one scipy.stats.kstest gives:
//
//   n d <= 1      closed forms (Ruben and Gambino): 1, or 1 - n! (2d - 1/n)^n
//   n d >= n - 1  2 (1 - d)^n
//   d >= 1/2      twice Smirnov's one-sided tail, exact there
//   n <= 140      n d^2 <= 0.754693: Durbin's matrix (Marsaglia, Tsang and
//                 Wang 2003); <= 4: Pomeranz's recursion; above, twice
//                 Smirnov's tail
//   n > 140       n d^2 >= 370: 0; >= 2.2: twice Smirnov's tail; below,
//                 1 - P(D_n < d) from Durbin's matrix where n <= 100000 and
//                 n d^(3/2) <= 1.4, else from Pelz and Good's expansion
//
// Twice the one-sided tail leaves out the chance that both one-sided
// statistics reach d, which is below the doubles' resolution where it is
// used.  Smirnov's tail is the Birnbaum-Tingey sum of positive terms for
// n up to a million and exp(-(6 n d + 1)^2 / (18 n)) beyond.
//
// The exact methods work on numbers far beyond the doubles' range (n!,
// matrix powers of e^n): they scale by 2^128 as they go and count the
// scalings apart.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/check.h"
#include "stats/gof.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double PI = 3.141592653589793;
constexpr double SQRT_2PI = 2.5066282746310002;
constexpr double LN_2PI = 1.8378770664093453;
constexpr double SQRT_3 = 1.7320508075688772;

// The scale of the exact methods.
constexpr int SCALE_EXPONENT = 128;
const double SCALE_UP = std::ldexp(1.0, SCALE_EXPONENT);
const double SCALE_DOWN = std::ldexp(1.0, -SCALE_EXPONENT);

// The largest n whose one-sided tail is the exact sum.
constexpr double SMIRNOV_EXACT_MOST = 1000000;
// The largest n of the small-sample methods, and of Durbin's matrix above
// them.
constexpr size_t SMALL_SAMPLE_MOST = 140;
constexpr double DURBIN_MOST = 100000;

double clip_probability(double p) {
    return std::min(1.0, std::max(0.0, p));
}

// ln(n! / n^n) by Stirling's series, whose large terms n ln n cancel
// before they are formed.
double log_factorial_over_power(double n) {
    // B_2j / (2j (2j - 1)) for j = 8 down to 1.
    constexpr double STIRLING[] = {-3617.0 / 122400, 1.0 / 156,  -691.0 / 360360, 1.0 / 1188,
                                   -1.0 / 1680,      1.0 / 1260, -1.0 / 360,      1.0 / 12};
    const double r = 1 / n;
    double series = 0;
    for (double c : STIRLING) series = series * (r * r) + c;
    return std::log(n) / 2 - n + LN_2PI / 2 + r * series;
}

// P(D_n^+ >= d), 0 < d < 1: the Birnbaum-Tingey sum
//   d sum_{j=0}^{floor(n(1-d))} C(n, j) (d + j/n)^(j-1) (1 - d - j/n)^(n-j)
// of positive terms, each taken through its logarithm and added with a
// running largest term as the common factor.  ln C(n, j) grows by
// ln((n - j) / (j + 1)) from term to term, the rounding of each step
// carried beside it: plain, the additions to a sum of up to n ln 2 lose
// 1e-8 of a term for n a million.  The three parts of a logarithm, each up
// to n in magnitude, still leave some 1e-16 n of it.  For a larger n the
// asymptotic form, within 1e-8 of the sum there.
double smirnov_upper(double n, double d) {
    if (n > SMIRNOV_EXACT_MOST) {
        const double a = 6 * n * d + 1;
        return std::exp(-a * a / (18 * n));
    }
    const double nd = n * d;
    const double last = std::floor(n - nd);
    double log_choose = 0;  // ln C(n, j), less its carry
    double carry = 0;
    double top = -std::numeric_limits<double>::infinity();
    double sum = 0;  // of exp(log term - top)
    for (double j = 0; j <= last; ++j) {
        const double rest = n - j - nd;  // n (1 - d - j/n)
        if (rest > 0) {
            const double y = (nd + j) / n;
            const double log_rest = y < 0.5 ? std::log1p(-y) : std::log(rest / n);
            const double log_term =
                (log_choose + carry) + (j - 1) * std::log(y) + (n - j) * log_rest;
            if (log_term > top) {
                sum = sum * std::exp(top - log_term) + 1;
                top = log_term;
            } else {
                sum += std::exp(log_term - top);
            }
        }
        const double step = std::log((n - j) / (j + 1));
        const double sum_before = log_choose;
        log_choose += step;
        carry += std::fabs(sum_before) >= std::fabs(step) ? (sum_before - log_choose) + step
                                                          : (step - log_choose) + sum_before;
    }
    return d * std::exp(top) * sum;
}

// out = a b for m-by-m matrices stored by rows.
void multiply(const std::vector<double>& a, const std::vector<double>& b, std::vector<double>* out,
              int m) {
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            double s = 0;
            for (int l = 0; l < m; ++l) s += a[i * m + l] * b[l * m + j];
            (*out)[i * m + j] = s;
        }
    }
}

// P(D_n < d) by Durbin's matrix: with n d = k - h (k a whole number,
// 0 <= h < 1), the k-th diagonal element of H^n times n!/n^n, for the
// (2k - 1)-square matrix H of Marsaglia, Tsang and Wang.  1/2 < n d and
// d < 1.
double durbin_cdf(double n, double d) {
    const double nd = n * d;
    const int k = static_cast<int>(std::ceil(nd));
    const double h = k - nd;
    const int m = 2 * k - 1;
    const auto mm = static_cast<size_t>(m) * static_cast<size_t>(m);
    std::vector<double> power(mm, 0.0);
    std::vector<double> product(mm, 0.0);
    std::vector<double> square(mm, 0.0);
    // H[i][j] = 1/(i - j + 1)! on and below the first superdiagonal; its
    // first column v[i] = (1 - h^(i+1)) / (i+1)! and its last row v
    // reversed, the corner with its own correction.
    std::vector<double> v(static_cast<size_t>(m));
    std::vector<double> inverse_factorial(static_cast<size_t>(m) + 1);
    double fac = 1;
    for (int j = 0; j <= m; ++j) {
        inverse_factorial[static_cast<size_t>(j)] = fac;
        fac /= j + 1;
    }
    for (int j = 0; j < m; ++j) {
        v[static_cast<size_t>(j)] =
            (1 - std::pow(h, j + 1)) * inverse_factorial[static_cast<size_t>(j) + 1];
    }
    v[static_cast<size_t>(m) - 1] =
        (1 + std::pow(std::max(2 * h - 1, 0.0), m) - 2 * std::pow(h, m)) *
        inverse_factorial[static_cast<size_t>(m)];
    std::vector<double> hm(mm, 0.0);
    for (int i = 0; i < m; ++i) {
        for (int j = 1; j < m; ++j) {
            if (i - j + 1 >= 0) hm[i * m + j] = inverse_factorial[static_cast<size_t>(i - j + 1)];
        }
        hm[i * m] = v[static_cast<size_t>(i)];
    }
    for (int j = 0; j < m; ++j) hm[(m - 1) * m + j] = v[static_cast<size_t>(m - 1 - j)];

    // H^n by squaring, each factor scaled down by 2^128 whenever its k-th
    // diagonal element grows past 2^128.
    for (int i = 0; i < m; ++i) power[i * m + i] = 1;
    const size_t kk =
        static_cast<size_t>(k - 1) * static_cast<size_t>(m) + static_cast<size_t>(k - 1);
    int power_exponent = 0;
    int h_exponent = 0;
    for (auto left = static_cast<unsigned long long>(n); left > 0; left /= 2) {
        if (left % 2 == 1) {
            multiply(power, hm, &product, m);
            power.swap(product);
            power_exponent += h_exponent;
            if (std::fabs(power[kk]) > SCALE_UP) {
                for (double& x : power) x *= SCALE_DOWN;
                power_exponent += SCALE_EXPONENT;
            }
        }
        multiply(hm, hm, &square, m);
        hm.swap(square);
        h_exponent *= 2;
        if (std::fabs(hm[kk]) > SCALE_UP) {
            for (double& x : hm) x *= SCALE_DOWN;
            h_exponent += SCALE_EXPONENT;
        }
    }
    double p = power[kk];
    for (double i = 1; i <= n; ++i) {
        p = i * p / n;
        if (std::fabs(p) < SCALE_DOWN) {
            p *= SCALE_UP;
            power_exponent -= SCALE_EXPONENT;
        }
    }
    return clip_probability(std::ldexp(p, power_exponent));
}

// The columns [first, last] of row i of Pomeranz's recursion, for
// n d = l + f (l whole, 0 <= f < 1).
struct column_span {
    int first;
    int last;
};

column_span pomeranz_span(int i, int n, int l, int ceil_f, int round_f) {
    int first = 0;
    int last = 0;
    if (i == 0) {
        first = -l - ceil_f - 1;
        last = l + ceil_f - 1;
    } else {
        const int half = (i + 1) / 2;
        if ((i + 1) % 2 == 0) {  // i odd
            if (half == n + 1) {
                first = n - l - ceil_f - 1;
                last = n + l + ceil_f - 1;
            } else {
                first = half - 1 - l - round_f - 1;
                last = half + l - 1 + ceil_f - 1;
            }
        } else {
            first = half - 1 - l - 1;
            last = half + l + round_f - 1;
        }
    }
    return {std::max(first + 2, 0), std::min(last, n)};
}

// The largest n d of Pomeranz's recursion: n d^2 <= 4 and n <= 140.
constexpr int POMERANZ_MOST_L = 24;
constexpr int POMERANZ_POWERS = 2 * (POMERANZ_MOST_L + 1);

// P(D_n < d) by Pomeranz's recursion over 2n + 2 rows, each the last
// convolved with terms (g/n)^j / j! of the gaps the lines leave, for
// n <= 140 and 1 < n d <= sqrt(4 n).
double pomeranz_cdf(int n, double d) {
    VX_CHECK(n <= static_cast<int>(SMALL_SAMPLE_MOST));
    const double t = n * d;
    const int l = static_cast<int>(std::floor(t));
    VX_CHECK(l <= POMERANZ_MOST_L);
    const double f = t - l;
    const double g = std::min(f, 1 - f);
    const int ceil_f = f > 0 ? 1 : 0;
    const int round_f = f > 0.5 ? 1 : 0;
    const int powers = 2 * (l + 1);
    double g_power[POMERANZ_POWERS];
    double two_g_power[POMERANZ_POWERS];
    double rest_power[POMERANZ_POWERS];
    g_power[0] = two_g_power[0] = rest_power[0] = 1;
    for (int j = 1; j < powers; ++j) {
        g_power[j] = g_power[j - 1] * (g / n) / j;
        two_g_power[j] = two_g_power[j - 1] * (2 * g / n) / j;
        rest_power[j] = rest_power[j - 1] * ((1 - 2 * g) / n) / j;
    }
    double rows[2][SMALL_SAMPLE_MOST + 1] = {};
    double* before = rows[0];
    double* row = rows[1];
    row[0] = 1;
    int exponent = 0;
    column_span span = pomeranz_span(0, n, l, ceil_f, round_f);
    for (int i = 1; i <= 2 * n + 1; ++i) {
        const column_span previous = span;
        std::swap(before, row);
        std::fill(row, row + n + 1, 0.0);
        span = pomeranz_span(i, n, l, ceil_f, round_f);
        const double* terms = i == 1 || i == 2 * n + 1 ? g_power
                              : i % 2 == 1             ? two_g_power
                                                       : rest_power;
        double largest = 0;
        for (int j = span.first; j <= span.last; ++j) {
            double s = 0;
            for (int c = previous.first; c <= std::min(j, previous.last); ++c) {
                if (j - c < powers) s += before[c] * terms[j - c];
            }
            row[j] = s;
            largest = std::max(largest, s);
        }
        if (largest > 0 && largest < SCALE_DOWN) {
            for (int j = span.first; j <= span.last; ++j) row[j] *= SCALE_UP;
            exponent -= SCALE_EXPONENT;
        }
    }
    double p = row[n];
    for (int j = 1; j <= n; ++j) {
        if (std::fabs(p) > SCALE_UP) {
            p *= SCALE_DOWN;
            exponent += SCALE_EXPONENT;
        }
        p *= j;
    }
    return clip_probability(std::ldexp(p, exponent));
}

// P(D_n < d) by Pelz and Good's (1976) expansion in powers of 1/sqrt(n)
// of Li-Chien's and Korolyuk's series, in the form that converges fast
// for a small z = d sqrt(n).
double pelz_good_cdf(double n, double d) {
    if (d <= 0) return 0;
    if (d >= 1) return 1;
    const double z = std::sqrt(n) * d;
    const double z2 = z * z;
    const double z3 = z2 * z;
    const double z4 = z2 * z2;
    const double z6 = z4 * z2;
    const double pi2 = PI * PI;
    const double pi4 = pi2 * pi2;
    const double pi6 = pi4 * pi2;
    const double q_log = -pi2 / 8 / z2;
    if (q_log < -708) return 0;
    const double q = std::exp(q_log);
    const double k1a = -z2;
    const double k1b = pi2 / 4;
    const double k2a = 6 * z6 + 2 * z4;
    const double k2b = (2 * z4 - 5 * z2) * pi2 / 4;
    const double k2c = pi4 * (1 - 2 * z2) / 16;
    const double k3d = pi6 * (5 - 30 * z2) / 64;
    const double k3c = pi4 * (-60 * z2 + 212 * z4) / 16;
    const double k3b = pi2 * (135 * z4 - 96 * z6) / 4;
    const double k3a = -30 * z6 - 90 * z4 * z4;
    // The sums over odd m = 2k - 1 of c_k q^(m^2), by Horner's scheme in
    // q^(8k).
    double big_k[4] = {0, 0, 0, 0};
    const int most_k = static_cast<int>(std::ceil(16 * z / PI));
    for (int k = most_k; k >= 1; --k) {
        const double m = 2.0 * k - 1;
        const double m2 = m * m;
        const double m4 = m2 * m2;
        const double m6 = m4 * m2;
        const double q_power = std::pow(q, 8.0 * k);
        const double c[4] = {1.0, k1a + k1b * m2, k2a + k2b * m2 + k2c * m4,
                             k3a + k3b * m2 + k3c * m4 + k3d * m6};
        for (int i = 0; i < 4; ++i) big_k[i] = big_k[i] * q_power + c[i];
    }
    const double divisors[4] = {z, 6 * z4, 72 * z4 * z3, 6480 * z6 * z4};
    for (int i = 0; i < 4; ++i) big_k[i] = big_k[i] * q * SQRT_2PI / divisors[i];
    // The sums over every k of the second and third terms.
    const double q_all = std::exp(-pi2 / 2 / z2);
    double extra2 = 0;
    double extra3 = 0;
    for (int k = most_k; k >= 1; --k) {
        const double k2 = static_cast<double>(k) * k;
        const double w = k2 * std::pow(q_all, k2);
        const double pk = PI * k;
        extra2 += w;
        extra3 += (SQRT_3 * z + pk) * (SQRT_3 * z - pk) * w;
    }
    big_k[2] += extra2 * pi2 * SQRT_2PI / (-36 * z3);
    big_k[3] += extra3 * pi2 * SQRT_2PI / (216 * z6);
    double sum = 0;
    for (int i = 0; i < 4; ++i) sum += big_k[i] / std::pow(n, i / 2.0);
    return sum;
}

}  // namespace

double ks_p_value(size_t count, double d) {
    if (count == 0 || std::isnan(d)) return NaN;
    if (d >= 1) return 0;
    if (d <= 0) return 1;
    const double n = static_cast<double>(count);
    const double t = n * d;
    if (t <= 1) {
        if (t <= 0.5) return 1;
        double p = 0;
        if (count <= SMALL_SAMPLE_MOST) {
            p = 1;
            for (double i = 1; i <= n; ++i) p *= i * (1 / n) * (2 * t - 1);
        } else {
            p = std::exp(log_factorial_over_power(n) + n * std::log(2 * t - 1));
        }
        return clip_probability(1 - p);
    }
    if (t >= n - 1) return clip_probability(2 * std::pow(1 - d, n));
    if (d >= 0.5) return clip_probability(2 * smirnov_upper(n, d));
    const double nd2 = t * d;
    if (count <= SMALL_SAMPLE_MOST) {
        if (nd2 <= 0.754693) return clip_probability(1 - durbin_cdf(n, d));
        if (nd2 <= 4) return clip_probability(1 - pomeranz_cdf(static_cast<int>(count), d));
        return clip_probability(2 * smirnov_upper(n, d));
    }
    if (nd2 >= 370) return 0;
    if (nd2 >= 2.2) return clip_probability(2 * smirnov_upper(n, d));
    const double below = n <= DURBIN_MOST && n * std::pow(d, 1.5) <= 1.4
                             ? durbin_cdf(n, d)
                             : clip_probability(pelz_good_cdf(n, d));
    return clip_probability(1 - below);
}
