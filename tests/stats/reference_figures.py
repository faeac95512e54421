#!/usr/bin/python3
# Computes the reference figures of tests/stats/figures_test.cpp with SciPy
# (Debian's python3-scipy): run it with /usr/bin/python3 and paste its
# output over the tables there.  Each distribution is SciPy's own, in the
# parameters Veldrix's Fit menu estimates.
import math
import numpy as np
from scipy import special, stats

CONT = [0.42, 0.95, 1.3, 1.71, 2.05, 2.4, 2.77, 3.1, 3.3, 3.62,
        4.01, 4.45, 4.9, 5.3, 5.8, 6.4, 7.1, 8.05, 9.2, 11.5]
UNIT = [v / 12 for v in CONT]
# Values of a very large Weibull shape, whose rate 32^-300 lies below the
# smallest double: the Fit menu then leaves 0 for a and keeps the scale in p3.
SHIFTED = [v + 20 for v in CONT]
COUNTS = [0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5,
          5, 5, 6, 6, 6, 7, 7, 8, 9, 11, 1, 2, 3, 3, 4, 2, 1, 5, 3, 0]
COUNTS.sort()

# type, name, p1, p2, p3, data, scipy distribution, parameters
CASES = [
    (1, "Rectangular", 0, 12, 0, "CONT", stats.uniform(0, 12), 2),
    (2, "Triangular", 0, 12, 3, "CONT", stats.triang(3 / 12, 0, 12), 3),
    (3, "Normal", 4.2, 2.9, 0, "CONT", stats.norm(4.2, 2.9), 2),
    (4, "Gamma", 0.55, 2.3, 0, "CONT", stats.gamma(2.3, scale=1 / 0.55), 2),
    (5, "Pareto", 2.5, 0.4, 0, "CONT", stats.pareto(2.5, scale=0.4), 2),
    (6, "F", 5, 10, 0, "CONT", stats.f(5, 10), 2),
    (7, "Beta", 2, 3, 0, "UNIT", stats.beta(2, 3), 2),
    (8, "Lognormal", 1.2, 0.8, 0, "CONT", stats.lognorm(0.8, scale=math.exp(1.2)), 2),
    (9, "Exponential", 0.24, 0, 0, "CONT", stats.expon(scale=1 / 0.24), 1),
    (10, "Double Exponential", 3.6, 2.1, 0, "CONT", stats.laplace(3.6, 2.1), 2),
    (11, "Gumbel", 3.0, 2.2, 0, "CONT", stats.gumbel_r(3.0, 2.2), 2),
    (12, "Chi-square", 4.3, 0, 0, "CONT", stats.chi2(4.3), 1),
    (13, "Logistic", 3.9, 1.6, 0, "CONT", stats.logistic(3.9, 1.6), 2),
    (14, "t", 3.5, 0, 0, "CONT", stats.t(3.5), 1),
    (15, "Weibull", 0, 300, 32, "SHIFTED", stats.weibull_min(300, scale=32), 2),
    (15, "Weibull", 0.05, 1.8, 0, "CONT", stats.weibull_min(1.8, scale=0.05 ** (-1 / 1.8)), 2),
    (16, "Binomial", 0.3, 12, 0, "COUNTS", stats.binom(12, 0.3), 2),
    (17, "Poisson", 3.4, 0, 0, "COUNTS", stats.poisson(3.4), 1),
    (18, "Geometric", 0.25, 0, 0, "COUNTS", stats.geom(0.25, loc=-1), 1),
]
DATA = {"CONT": CONT, "UNIT": UNIT, "COUNTS": COUNTS, "SHIFTED": SHIFTED}


def chi_square(dist, values, k):
    """Integer cells from the smallest to the largest value, the first
    taking the lower tail and the last the upper one, joined from the left
    until each expects at least 5 (a short remainder joins the cell before)."""
    n = len(values)
    lo, hi = min(values), max(values)
    cells = []
    o = e = 0.0
    for j in range(lo, hi + 1):
        o += values.count(j)
        if j == lo:
            p = dist.cdf(lo)
        elif j == hi:
            p = dist.sf(hi - 1)
        else:
            p = dist.pmf(j)
        e += n * p
        if e >= 5:
            cells.append([o, e])
            o = e = 0.0
    if o > 0 or e > 0:
        if cells:
            cells[-1][0] += o
            cells[-1][1] += e
        else:
            cells.append([o, e])
    stat = sum((a - b) ** 2 / b for a, b in cells)
    return stat, len(cells) - 1 - k, len(cells)


def g(v):
    return repr(float(v))


print("// type, p1, p2, p3, data, log-likelihood, AIC, BIC, KS or chi-square, df, cells")
for t, name, p1, p2, p3, data_name, dist, k in CASES:
    values = DATA[data_name]
    n = len(values)
    discrete = t >= 16
    if discrete:
        ll = float(np.sum(dist.logpmf(values)))
        stat, df, cells = chi_square(dist, values, k)
        src = "scipy logpmf, chi-square over SciPy's pmf/cdf/sf"
    else:
        ll = float(np.sum(dist.logpdf(values)))
        stat = stats.kstest(values, dist.cdf).statistic
        df, cells = 0, 0
        src = "scipy logpdf, scipy.stats.kstest"
    aic = 2 * k - 2 * ll
    bic = k * math.log(n) - 2 * ll
    print(f"    {{{t}, {g(p1)}, {g(p2)}, {g(p3)}, {data_name}, {g(ll)}, {g(aic)}, {g(bic)}, "
          f"{g(stat)}, {df}, {cells}}},  // {name}: {src}")

print()
print("// a, x, P(a, x): scipy.special.gammainc")
for a, x in [(0.5, 0.1), (2.3, 1.7), (2.3, 9.0), (10, 3), (10, 30), (150, 140), (1e4, 1.01e4)]:
    print(f"    {{{g(a)}, {g(x)}, {g(special.gammainc(a, x))}}},")
print("// x, a, b, I_x(a, b): scipy.special.betainc")
for x, a, b in [(0.3, 2, 3), (0.9, 2, 3), (0.01, 0.5, 0.5), (0.7, 50, 20), (0.5, 1.75, 0.5),
                (0.999, 3, 400)]:
    print(f"    {{{g(x)}, {g(a)}, {g(b)}, {g(special.betainc(a, b, x))}}},")
print("// extreme values: type, p1, p2, x, log density (scipy logpdf)")
for t, p1, p2, x, dist in [
        (3, 0.0, 1e-300, 1e-300, stats.norm(0, 1e-300)),
        (3, 1e300, 1e299, 1.2e300, stats.norm(1e300, 1e299)),
        (8, 600.0, 2.0, 1e300, stats.lognorm(2.0, scale=math.exp(600))),
        (9, 1e-300, 0, 1e300, stats.expon(scale=1e300)),
        (11, 0.0, 1.0, -50.0, stats.gumbel_r(0, 1)),
        (13, 0.0, 1.0, 800.0, stats.logistic(0, 1))]:
    print(f"    {{{t}, {g(p1)}, {g(p2)}, {g(x)}, {g(dist.logpdf(x))}}},")
