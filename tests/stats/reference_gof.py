#!/usr/bin/python3
# Computes the reference values of tests/stats/gof_test.cpp and of the
# survival functions' table in tests/stats/catalogue_test.cpp: run it with
# /usr/bin/python3 (Debian's python3-scipy 1.10 and python3-mpmath) and
# paste each table over its place.  The Anderson-Darling p-values come from
# R's goftest (Debian's r-cran-goftest) through Rscript.
#
# Every statistic is computed from its definition in mpmath at 120 digits,
# over the distribution functions written out here in mpmath's special
# functions (each value a double, taken exactly; a tail near 0 through
# expm1, whose digits 40 would not keep): an implementation that shares
# nothing with Veldrix's or SciPy's.  SciPy's statistics are checked
# against them on the way.
import math
import subprocess

import mpmath as mp
import numpy as np
from scipy import special, stats
from scipy.stats import _hypotests

# Enough digits for 1 - F of the outlier below.
mp.mp.dps = 120

CONT = [0.42, 0.95, 1.3, 1.71, 2.05, 2.4, 2.77, 3.1, 3.3, 3.62,
        4.01, 4.45, 4.9, 5.3, 5.8, 6.4, 7.1, 8.05, 9.2, 11.5]
UNIT = [v / 12 for v in CONT]
SHIFTED = [v + 20 for v in CONT]
# An Exponential's values, one of them below its support.
BELOW = [-1.0, 0.5, 1.0, 2.0, 3.5]
# A Normal's values with a far outlier, where 1 - F is some 1e-83.
OUTLIER = CONT[:-1] + [60.0]
DATA = {"CONT": CONT, "UNIT": UNIT, "SHIFTED": SHIFTED, "BELOW": BELOW, "OUTLIER": OUTLIER}


def M(x):
    return mp.mpf(float(x))


def t_cdf(k, x):
    k, x = M(k), M(x)
    tail = mp.betainc(k / 2, mp.mpf(1) / 2, 0, k / (k + x * x), regularized=True) / 2
    return 1 - tail if x > 0 else tail


def triangular_cdf(a, b, m, x):
    a, b, m, x = M(a), M(b), M(m), M(x)
    if x <= a:
        return mp.mpf(0)
    if x >= b:
        return mp.mpf(1)
    if x <= m:
        return (x - a) ** 2 / ((b - a) * (m - a))
    return 1 - (b - x) ** 2 / ((b - a) * (b - m))


def clamp(f):
    return lambda x: mp.mpf(0) if f(x) < 0 else f(x)


# type, name, p1, p2, p3, data, the distribution function in mpmath, SciPy's
CASES = [
    (1, "Rectangular", 0, 12, 0, "CONT",
     lambda x: min(max(M(x) / 12, mp.mpf(0)), mp.mpf(1)), stats.uniform(0, 12)),
    (2, "Triangular", 0, 12, 3, "CONT", lambda x: triangular_cdf(0, 12, 3, x),
     stats.triang(3 / 12, 0, 12)),
    (3, "Normal", 4.2, 2.9, 0, "CONT", lambda x: mp.ncdf(M(x), M(4.2), M(2.9)),
     stats.norm(4.2, 2.9)),
    (4, "Gamma", 0.55, 2.3, 0, "CONT",
     lambda x: mp.gammainc(M(2.3), 0, M(0.55) * M(x), regularized=True),
     stats.gamma(2.3, scale=1 / 0.55)),
    (5, "Pareto", 2.5, 0.4, 0, "CONT", lambda x: -mp.expm1(M(2.5) * mp.log(M(0.4) / M(x))),
     stats.pareto(2.5, scale=0.4)),
    (6, "F", 5, 10, 0, "CONT",
     lambda x: mp.betainc(mp.mpf(5) / 2, mp.mpf(10) / 2, 0, 5 * M(x) / (5 * M(x) + 10),
                          regularized=True), stats.f(5, 10)),
    (7, "Beta", 2, 3, 0, "UNIT", lambda x: mp.betainc(2, 3, 0, M(x), regularized=True),
     stats.beta(2, 3)),
    (8, "Lognormal", 1.2, 0.8, 0, "CONT", lambda x: mp.ncdf(mp.log(M(x)), M(1.2), M(0.8)),
     stats.lognorm(0.8, scale=math.exp(1.2))),
    (9, "Exponential", 0.24, 0, 0, "CONT", lambda x: -mp.expm1(-M(0.24) * M(x)),
     stats.expon(scale=1 / 0.24)),
    (10, "Double Exponential", 3.6, 2.1, 0, "CONT",
     lambda x: (mp.exp((M(x) - M(3.6)) / M(2.1)) / 2 if M(x) < M(3.6)
                else 1 - mp.exp(-(M(x) - M(3.6)) / M(2.1)) / 2), stats.laplace(3.6, 2.1)),
    (11, "Gumbel", 3.0, 2.2, 0, "CONT", lambda x: mp.exp(-mp.exp(-(M(x) - 3) / M(2.2))),
     stats.gumbel_r(3.0, 2.2)),
    (12, "Chi-square", 4.3, 0, 0, "CONT",
     lambda x: mp.gammainc(M(4.3) / 2, 0, M(x) / 2, regularized=True), stats.chi2(4.3)),
    (13, "Logistic", 3.9, 1.6, 0, "CONT", lambda x: 1 / (1 + mp.exp(-(M(x) - M(3.9)) / M(1.6))),
     stats.logistic(3.9, 1.6)),
    (14, "t", 3.5, 0, 0, "CONT", lambda x: t_cdf(3.5, x), stats.t(3.5)),
    (15, "Weibull", 0.05, 1.8, 0, "CONT", lambda x: -mp.expm1(-M(0.05) * M(x) ** M(1.8)),
     stats.weibull_min(1.8, scale=0.05 ** (-1 / 1.8))),
    (15, "Weibull, rate below the doubles", 0, 300, 32, "SHIFTED",
     lambda x: -mp.expm1(-(M(x) / 32) ** 300), stats.weibull_min(300, scale=32)),
    (3, "Normal, a far outlier", 4.2, 2.9, 0, "OUTLIER", lambda x: mp.ncdf(M(x), M(4.2), M(2.9)),
     stats.norm(4.2, 2.9)),
    (9, "Exponential, a value below its support", 0.7, 0, 0, "BELOW",
     clamp(lambda x: -mp.expm1(-M(0.7) * M(x))), stats.expon(scale=1 / 0.7)),
]


def g(v):
    return repr(float(v))


def statistics(cdf, values):
    n = len(values)
    f = [cdf(x) for x in values]
    w2 = mp.mpf(1) / (12 * n) + mp.fsum(((2 * i + 1) / mp.mpf(2 * n) - f[i]) ** 2
                                        for i in range(n))
    if min(f) == 0 or max(f) == 1:
        a2 = mp.inf
    else:
        a2 = -n - mp.fsum((2 * i + 1) * (mp.log(f[i]) + mp.log(1 - f[n - 1 - i]))
                          for i in range(n)) / n
    d = max(max(mp.mpf(i + 1) / n - f[i], f[i] - mp.mpf(i) / n) for i in range(n))
    return w2, a2, d


def r_upper_ad(pairs):
    """goftest::pAD(a, n, lower.tail = FALSE) for each (n, a)."""
    ns = ",".join(str(n) for n, _ in pairs)
    as_ = ",".join(repr(float(a)) for _, a in pairs)
    script = (f"suppressMessages(library(goftest)); n <- c({ns}); a <- c({as_}); "
              "for (i in seq_along(a)) cat(sprintf('%.17g\\n', "
              "pAD(a[i], n[i], lower.tail = FALSE)))")
    out = subprocess.run(["Rscript", "-e", script], check=True, capture_output=True, text=True)
    return [float(v) for v in out.stdout.split()]


# ---- the statistics and their p-values over the fixtures ---------------------------

rows = []
for t, name, p1, p2, p3, data_name, cdf, dist in CASES:
    values = DATA[data_name]
    w2, a2, d = statistics(cdf, values)
    ks = stats.kstest(values, dist.cdf)
    cvm = stats.cramervonmises(values, dist.cdf)
    assert abs(ks.statistic - float(d)) < 1e-13, name
    assert abs(cvm.statistic - float(w2)) < 1e-12 * float(w2), name
    rows.append((t, name, p1, p2, p3, data_name, w2, a2, d, ks.pvalue, cvm.pvalue))
finite = [(len(DATA[r[5]]), r[7]) for r in rows if mp.isfinite(r[7])]
ad_p = iter(r_upper_ad(finite))

print("// type, p1, p2, p3, data, W2, A2, D, KS p, CvM p, AD p")
for t, name, p1, p2, p3, data_name, w2, a2, d, ks_p, cvm_p in rows:
    adp = next(ad_p) if mp.isfinite(a2) else 0.0
    a2_text = g(a2) if mp.isfinite(a2) else "INF"
    print(f"    {{{t}, {g(p1)}, {g(p2)}, {g(p3)}, {data_name}, {g(w2)}, {a2_text}, {g(d)}, "
          f"{g(ks_p)}, {g(cvm_p)}, {g(adp)}}},  // {name}")

# ---- the Kolmogorov-Smirnov distribution ------------------------------------------

print()
print("// n, d, P(D_n >= d): scipy.stats.kstwo.sf(d, n)")
KS = [
    (1, 0.3), (1, 0.8),                          # n d <= 1
    (10, 0.08), (300, 0.0025),                   # n d <= 1/2, and just above
    (10, 0.095), (300, 0.003),                   # 1/2 < n d <= 1
    (10, 0.95),                                  # n d >= n - 1
    (10, 0.5), (30, 0.62),                       # d >= 1/2
    (20, 0.12), (140, 0.06),                     # n <= 140: Durbin's matrix
    (20, 0.25), (100, 0.15), (140, 0.16),        # Pomeranz's recursion
    (20, 0.46), (100, 0.3),                      # twice Smirnov's tail
    (1000, 0.03), (100000, 0.002),               # n > 140: Durbin's matrix
    (1000, 0.045), (100001, 0.004),              # Pelz and Good
    (1000, 0.05), (1000000, 0.002),              # twice Smirnov's tail, exact sum
    (2000000, 0.0012),                           # twice Smirnov's asymptotic tail
    (1000, 0.7), (500, 0.9),                     # n d^2 >= 370
]
for n, d in KS:
    print(f"    {{{n}, {g(d)}, {g(stats.kstwo.sf(d, n))}}},")

# ---- the Cramer-von Mises distribution -------------------------------------------


def kve(nu, z):
    return mp.besselk(nu, z) * mp.exp(z)


def cvm_inf(x):
    total = mp.mpf(0)
    k = 0
    while True:
        y = 4 * k + 1
        q = mp.mpf(y) ** 2 / (16 * x)
        term = (mp.gamma(k + mp.mpf(1) / 2) / (mp.gamma(k + 1) * mp.pi ** 1.5 * mp.sqrt(x))
                * mp.sqrt(y) * mp.exp(-q) * mp.besselk(mp.mpf(1) / 4, q))
        total += term
        if abs(term) < mp.mpf(10) ** -30:
            return total
        k += 1


def cvm_psi1(x):
    def e2(y):
        z = y ** 2 / 4
        return mp.exp(-z) * (y / 2) ** 1.5 * (mp.besselk(0.25, z) + mp.besselk(0.75, z)) / mp.sqrt(mp.pi)

    def e3(y):
        z = y ** 2 / 4
        return (mp.exp(-z) / mp.sqrt(mp.pi) * (y / 2) ** 2.5
                * (2 * mp.besselk(0.25, z) + 3 * mp.besselk(0.75, z) - mp.besselk(1.25, z)))

    sx = 2 * mp.sqrt(x)
    y1 = x ** 0.75
    y2 = x ** 1.25
    total = mp.mpf(0)
    k = 0
    while True:
        m = 2 * k + 1
        gk = mp.gamma(k + mp.mpf(1) / 2)
        a = (m * gk * e2((4 * k + 3) / sx) / (9 * y1)
             + gk * e3((4 * k + 1) / sx) / (72 * y2)
             + 2 * (m + 2) * mp.gamma(k + mp.mpf(3) / 2) * e3((4 * k + 5) / sx) / (12 * y2)
             + 7 * m * gk * e2((4 * k + 1) / sx) / (144 * y1)
             + 7 * m * gk * e2((4 * k + 5) / sx) / (144 * y1))
        term = -a / (mp.pi * mp.gamma(k + 1))
        total += term
        if abs(term) < mp.mpf(10) ** -30:
            return total
        k += 1


def cvm_upper(n, w):
    w = M(w)
    if w <= mp.mpf(1) / (12 * n):
        return mp.mpf(1)
    if w >= mp.mpf(n) / 3:
        return mp.mpf(0)
    return max(mp.mpf(0), min(mp.mpf(1), 1 - (cvm_inf(w) * (1 + mp.mpf(1) / (12 * n))
                                               + cvm_psi1(w) / n)))


print()
print("// n, w, Csorgo-Faraway P(W2 >= w) summed to convergence in mpmath, "
      "scipy.stats._hypotests._cdf_cvm's")
for n, w in [(2, 0.05), (5, 0.02), (5, 0.3), (10, 0.1), (20, 0.461), (20, 0.9), (50, 0.05),
             (100, 0.2), (100, 1.5), (1000, 0.743), (1000000, 0.12), (10, 0.006), (3, 1.2)]:
    print(f"    {{{n}, {g(w)}, {g(cvm_upper(n, w))}, {g(max(0, 1 - _hypotests._cdf_cvm(w, n)))}}},")

# ---- the Anderson-Darling distribution --------------------------------------------

AD = [(1, 0.5), (2, 0.2), (5, 0.1), (5, 0.9), (10, 0.3), (10, 2.5), (20, 1.0), (20, 3.7),
      (100, 0.55), (100, 1.95), (100, 6.0), (1000, 0.8), (1000, 12.0), (100000, 2.492)]
print()
print("// n, a, P(A2 >= a): goftest::pAD(a, n, lower.tail = FALSE)")
for (n, a), p in zip(AD, r_upper_ad(AD)):
    print(f"    {{{n}, {g(a)}, {g(p)}}},")

# ---- chi-square ------------------------------------------------------------------

print()
print("// x, df, P(X2 >= x): scipy.stats.chi2.sf")
for x, df in [(0.0, 1), (0.3, 1), (3.84, 1), (1.87, 1), (2.2, 4), (17.2, 3), (50.0, 10),
              (400.0, 30), (1e4, 9000)]:
    print(f"    {{{g(x)}, {df}, {g(stats.chi2.sf(x, df))}}},")

# ---- the scaled Bessel function ---------------------------------------------------

print()
print("// nu, z, e^z K_nu(z): mpmath.besselk")
for nu, z in [(0.25, 1e-8), (0.25, 0.01), (0.25, 2.0), (0.75, 0.5), (0.75, 16.0), (1.25, 3.0),
              (1.25, 1e3), (0.0, 0.1), (2.0, 40.0), (0.25, 1e6)]:
    print(f"    {{{g(nu)}, {g(z)}, {g(kve(M(nu), M(z)))}}},")

# ---- the shape of a sample ----------------------------------------------------------


def shape(values):
    """g1, g2 (excess), G1, G2 (excess) in mpmath from the exact doubles."""
    xs = [M(v) for v in values]
    n = len(xs)
    mean = mp.fsum(xs) / n
    m = [mp.fsum((x - mean) ** k for x in xs) / n for k in (2, 3, 4)]
    g1 = m[1] / m[0] ** 1.5
    g2 = m[2] / m[0] ** 2 - 3
    big_g1 = g1 * mp.sqrt(n * (n - 1)) / (n - 2) if n >= 3 else mp.mpf(0)
    big_g2 = ((n + 1) * g2 + 6) * (n - 1) / ((n - 2) * (n - 3)) if n >= 4 else mp.mpf(0)
    return g1, g2, big_g1, big_g2


SHAPES = {
    "CONT": CONT,
    "UNIT": UNIT,
    "HUGE": [v * 1e300 for v in CONT[:12]],
    "NEAR_TOP": sorted([1.7e308, 1.6e308, -1.5e308, 1.79e308, 1.0e308]),
    "NARROW": [1e300 + k * 1e285 for k in (0, 1, 3, 7, 8, 20)],
    "SHIFTED_FAR": [1e10 + v for v in CONT],
    "THREE": [1.0, 2.0, 7.0],
    "TWO": [-3.0, 5.0],
}
print()
print("// data, g1, g2, G1, G2: mpmath from the definitions (scipy.stats.skew and "
      "kurtosis, bias True and False, where they keep their digits)")
for name, values in SHAPES.items():
    values = sorted(values)
    g1, g2, big_g1, big_g2 = shape(values)
    if name in ("CONT", "UNIT", "THREE"):
        assert abs(stats.skew(values) - float(g1)) < 1e-13
        assert abs(stats.skew(values, bias=False) - float(big_g1)) < 1e-13
    if name in ("CONT", "UNIT"):
        assert abs(stats.kurtosis(values) - float(g2)) < 1e-13
        assert abs(stats.kurtosis(values, bias=False) - float(big_g2)) < 1e-13
    print(f"    {{{name}, {g(g1)}, {g(g2)}, {g(big_g1)}, {g(big_g2)}}},")

# ---- a large sample ---------------------------------------------------------------


def lcg_uniforms(count, seed):
    """The values the test draws: x = (k + 0.5) / 2^32 of a 32-bit LCG."""
    out = []
    k = seed
    for _ in range(count):
        k = (1664525 * k + 1013904223) % 2 ** 32
        out.append((k + 0.5) / 2 ** 32)
    return sorted(out)


big = lcg_uniforms(300000, 12345)
# Against Rectangular(0, 1.0001), a little wider than the values spread.
mp.mp.dps = 30
w2, a2, d = statistics(lambda x: M(x) / M(1.0001), big)
print()
print("// 300000 LCG uniforms against Rectangular(0, 1.0001): W2, A2, D in mpmath; KS p "
      "(scipy.stats.kstest), CvM p (scipy.stats.cramervonmises), AD p (goftest::pAD)")
ks = stats.kstest(big, stats.uniform(0, 1.0001).cdf)
cvm = stats.cramervonmises(big, stats.uniform(0, 1.0001).cdf)
print(f"    {g(w2)}, {g(a2)}, {g(d)}, {g(ks.pvalue)}, {g(cvm.pvalue)}, "
      f"{g(r_upper_ad([(len(big), a2)])[0])}")

# ---- the survival functions (tests/stats/catalogue_test.cpp) ----------------------

mp.mp.dps = 40


def t_sf(k, x):
    return t_cdf(k, -x)


SURVIVAL = [
    (1, 2.0, 4.0, 0.0, 3.9999999, lambda x: (4 - M(x)) / 2),
    (2, 0.0, 4.0, 3.9999, 3.99995,  # the mode near the upper end, below and above it
     lambda x: 1 - triangular_cdf(0, 4, 3.9999, x)),
    (2, 0.0, 4.0, 3.9999, 3.9999,
     lambda x: 1 - triangular_cdf(0, 4, 3.9999, x)),
    (3, 4.2, 2.9, 0.0, 90.0, lambda x: mp.ncdf(-(M(x) - M(4.2)) / M(2.9))),
    (4, 0.55, 2.3, 0.0, 300.0,
     lambda x: mp.gammainc(M(2.3), M(0.55) * M(x), mp.inf, regularized=True)),
    (5, 2.5, 0.4, 0.0, 1e40, lambda x: (M(0.4) / M(x)) ** M(2.5)),
    (6, 5.0, 10.0, 0.0, 1e8,
     lambda x: mp.betainc(5, mp.mpf(5) / 2, 0, 10 / (5 * M(x) + 10), regularized=True)),
    (7, 2.0, 3.0, 0.0, 0.99999, lambda x: mp.betainc(3, 2, 0, 1 - M(x), regularized=True)),
    (8, 1.2, 0.8, 0.0, 1e9, lambda x: mp.ncdf(-(mp.log(M(x)) - M(1.2)) / M(0.8))),
    (9, 0.24, 0.0, 0.0, 2000.0, lambda x: mp.exp(-M(0.24) * M(x))),
    (10, 3.6, 2.1, 0.0, 1000.0, lambda x: mp.exp(-(M(x) - M(3.6)) / M(2.1)) / 2),
    (10, 3.6, 2.1, 0.0, 3.0, lambda x: 1 - mp.exp((M(x) - M(3.6)) / M(2.1)) / 2),
    (11, 3.0, 2.2, 0.0, 100.0, lambda x: -mp.expm1(-mp.exp(-(M(x) - 3) / M(2.2)))),
    (12, 4.3, 0.0, 0.0, 900.0,
     lambda x: mp.gammainc(M(4.3) / 2, M(x) / 2, mp.inf, regularized=True)),
    (13, 3.9, 1.6, 0.0, 500.0, lambda x: 1 / (1 + mp.exp((M(x) - M(3.9)) / M(1.6)))),
    (14, 3.5, 0.0, 0.0, 1e6, lambda x: t_sf(3.5, x)),
    (14, 3.5, 0.0, 0.0, -0.3, lambda x: t_sf(3.5, x)),
    (15, 0.05, 1.8, 0.0, 200.0, lambda x: mp.exp(-M(0.05) * M(x) ** M(1.8))),
    (15, 0.0, 300.0, 32.0, 32.5, lambda x: mp.exp(-(M(x) / 32) ** 300)),
]
print()
print("// type, p1, p2, p3, x, 1 - F(x): mpmath from the definitions")
for t, p1, p2, p3, x, sf in SURVIVAL:
    print(f"        {{{t}, {g(p1)}, {g(p2)}, {g(p3)}, {g(x)}, {g(sf(x))}}},")
