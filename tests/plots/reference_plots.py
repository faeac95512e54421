#!/usr/bin/python3
# Computes the reference values of tests/plots/plots_test.cpp with SciPy
# (Debian's python3-scipy): run it with /usr/bin/python3 and paste its
# output over the tables there.  Each distribution is SciPy's own, in the
# parameters Veldrix's Fit menu estimates.
import numpy as np
from scipy import stats

P = [0.001, 0.3, 0.5, 0.9, 0.999]

# (C++ type, p1, p2, p3, the SciPy distribution)
rows = [
    ("DT_RECTANGULAR", 2, 5, 0, stats.uniform(loc=2, scale=3)),
    ("DT_TRIANGULAR", 1, 4, 2, stats.triang(c=1 / 3, loc=1, scale=3)),
    ("DT_NORMAL", 10, 2.5, 0, stats.norm(10, 2.5)),
    ("DT_NORMAL", 1e6, 1, 0, stats.norm(1e6, 1)),
    ("DT_NORMAL", -1e6, 1, 0, stats.norm(-1e6, 1)),
    ("DT_GAMMA", 0.5, 2.2, 0, stats.gamma(2.2, scale=2)),
    ("DT_PARETO", 3, 1.5, 0, stats.pareto(3, scale=1.5)),
    ("DT_F", 5, 12, 0, stats.f(5, 12)),
    ("DT_BETA", 2.5, 1.5, 0, stats.beta(2.5, 1.5)),
    ("DT_LOGNORMAL", 1.3, 0.7, 0, stats.lognorm(0.7, scale=np.exp(1.3))),
    ("DT_EXPONENTIAL", 0.4, 0, 0, stats.expon(scale=2.5)),
    ("DT_EXPONENTIAL", 1e6, 0, 0, stats.expon(scale=1e-6)),
    ("DT_DOUBLE_EXPONENTIAL", 1, 2, 0, stats.laplace(1, 2)),
    ("DT_GUMBEL", 3, 1.5, 0, stats.gumbel_r(3, 1.5)),
    ("DT_CHI_SQUARE", 4, 0, 0, stats.chi2(4)),
    ("DT_LOGISTIC", 2, 0.8, 0, stats.logistic(2, 0.8)),
    ("DT_T", 5, 0, 0, stats.t(5)),
    ("DT_WEIBULL", 0.1, 1.8, 0.1 ** (-1 / 1.8), stats.weibull_min(1.8, scale=0.1 ** (-1 / 1.8))),
    # A shape so large that the rate 32^-300 is no double: the scale holds.
    ("DT_WEIBULL", 0, 300, 32, stats.weibull_min(300, scale=32)),
    ("DT_BINOMIAL", 0.3, 12, 0, stats.binom(12, 0.3)),
    ("DT_POISSON", 3.875, 0, 0, stats.poisson(3.875)),
    ("DT_GEOMETRIC", 0.25, 0, 0, stats.geom(0.25, loc=-1)),
]


def quantile(d, p):
    """SciPy's ppf, polished by Newton's steps on SciPy's cdf: the ppf of
    some distributions (the t's) is good to about 1e-9 only."""
    q = float(d.ppf(p))
    if hasattr(d.dist, "pmf"):
        return q
    for _ in range(3):
        density = float(d.pdf(q))
        if density > 0:
            q -= (float(d.cdf(q)) - p) / density
    return q


print("// quantile at p = " + ", ".join(repr(p) for p in P))
for name, p1, p2, p3, d in rows:
    q = ", ".join(repr(quantile(d, p)) for p in P)
    print(f"    {{{name}, {{{p1!r}, {p2!r}, {p3!r}}}, {{{q}}}}},")

CONT = [0.42, 0.95, 1.3, 1.71, 2.05, 2.4, 2.77, 3.1, 3.3, 3.62,
        4.01, 4.45, 4.9, 5.3, 5.8, 6.4, 7.1, 8.05, 9.2, 11.5]
print("// skewness, kurtosis of CONT (bias=False, fisher=False)")
print(repr(float(stats.skew(CONT, bias=False))), repr(float(stats.kurtosis(CONT, fisher=False, bias=False))))

QQ = [0.42, 0.95, 1.3, 1.71, 2.05, 2.4, 2.77, 3.1, 3.62, 4.45, 5.8, 9.2]
n = len(QQ)
pp = [(i + 0.5) / n for i in range(n)]
print("// Q-Q: Gamma(rate 0.5, shape 2.2) and Lognormal(1.1, 0.6) at (i - 0.5) / 12")
print(", ".join(repr(quantile(stats.gamma(2.2, scale=2), p)) for p in pp))
print(", ".join(repr(quantile(stats.lognorm(0.6, scale=np.exp(1.1)), p)) for p in pp))

print("// Poisson(3.875) probabilities at 0 to 20")
print(", ".join(repr(float(stats.poisson(3.875).pmf(k))) for k in range(21)))
