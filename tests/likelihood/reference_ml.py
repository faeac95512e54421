#!/usr/bin/python3
# The SciPy references of tests/likelihood/ml_test.cpp: run it with Debian's
# python3 (SciPy 1.10) and paste its rows into the test's tables.  Each row
# is SciPy's own maximum-likelihood fit (`<dist>.fit` with the catalogue's
# fixed location and scale held as floc/fscale, and held parameters as
# f0/f1/...), searched with Nelder-Mead to tight tolerances rather than
# SciPy's default ones, or, where SciPy has no fit (the Triangular's
# three-parameter maximum, the Binomial's whole-number n), a brute-force
# search: every candidate mode, every n.  The log-likelihood of each row is
# SciPy's logpdf or logpmf summed at the row's parameters, in the
# catalogue's parameters (the Gamma's rate, the Weibull's rate a = scale^-b,
# ...).
import math
import os
import sys

import numpy as np
from scipy import optimize, stats

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.join(HERE, "..", "..", "samples")


def load(name):
    folder = SAMPLES if name in ("lifetimes", "counts", "measurements") else os.path.join(HERE, "data")
    return np.sort(np.loadtxt(os.path.join(folder, name + ".txt")))


def tight(func, x0, args=(), disp=0):
    return optimize.fmin(func, x0, args=args, xtol=1e-14, ftol=1e-15, maxiter=400000,
                         maxfun=800000, disp=0)


# The catalogue's parameters of a type as a frozen SciPy distribution.
def frozen(t, p1, p2, p3):
    return {
        "Rectangular": lambda: stats.uniform(p1, p2 - p1),
        "Triangular": lambda: stats.triang((p3 - p1) / (p2 - p1), p1, p2 - p1),
        "Normal": lambda: stats.norm(p1, p2),
        "Gamma": lambda: stats.gamma(p2, scale=1 / p1),
        "Pareto": lambda: stats.pareto(p1, scale=p2),
        "F": lambda: stats.f(p1, p2),
        "Beta": lambda: stats.beta(p1, p2),
        "Lognormal": lambda: stats.lognorm(p2, scale=math.exp(p1)),
        "Exponential": lambda: stats.expon(scale=1 / p1),
        "Double Exponential": lambda: stats.laplace(p1, p2),
        "Gumbel": lambda: stats.gumbel_r(p1, p2),
        "Chi-square": lambda: stats.chi2(p1),
        "Logistic": lambda: stats.logistic(p1, p2),
        "t": lambda: stats.t(p1),
        "Weibull": lambda: stats.weibull_min(p2, scale=p3),
        "Binomial": lambda: stats.binom(p2, p1),
        "Poisson": lambda: stats.poisson(p1),
        "Geometric": lambda: stats.geom(p1, loc=-1),
    }[t]()


DISCRETE = ("Binomial", "Poisson", "Geometric")


def loglik(t, p, x):
    d = frozen(t, *p)
    if t in DISCRETE:
        return float(np.sum(d.logpmf(np.trunc(x + 0.5))))
    return float(np.sum(d.logpdf(x)))


# ---- the fits, each returning the catalogue's (p1, p2, p3) ------------------------


def weibull_params(shape, scale):
    return (scale ** -shape, shape, scale)


COUNTS = {"Rectangular": 2, "Triangular": 3, "Exponential": 1, "Chi-square": 1, "t": 1,
          "Poisson": 1, "Geometric": 1}


def all_held(t, held):
    return len(held) == COUNTS.get(t, 2)


def held_params(t, held):
    p = [held.get(i, 0.0) for i in range(3)]
    if t == "Weibull":
        p[2] = p[0] ** (-1 / p[1])
    return tuple(p), "every parameter held: logpdf summed"


def fit(t, x, held):
    """SciPy's fit of type t on x with held {index: value}; (params, how)."""
    h = held
    if all_held(t, held):
        return held_params(t, held)
    if t == "Rectangular":
        kw = {}
        if 0 in h and 1 in h:
            return (h[0], h[1], 0), "held"
        if 0 in h:
            loc, scale = stats.uniform.fit(x, floc=h[0])
        elif 1 in h:
            raise ValueError("no SciPy form")
        else:
            loc, scale = stats.uniform.fit(x, **kw)
        return (loc, loc + scale, 0), "uniform.fit(x%s)" % (", floc=%g" % h[0] if 0 in h else "")
    if t == "Normal":
        kw = {}
        if 0 in h:
            kw["floc"] = h[0]
        if 1 in h:
            kw["fscale"] = h[1]
        loc, scale = stats.norm.fit(x, **kw)
        return (loc, scale, 0), "norm.fit(x%s)" % "".join(", %s=%g" % i for i in kw.items())
    if t == "Gamma":
        kw = {"floc": 0}
        if 1 in h:
            kw["fa"] = h[1]
        if 0 in h:
            kw["fscale"] = 1 / h[0]
        a, loc, scale = stats.gamma.fit(x, optimizer=tight, **kw)
        return (1 / scale, a, 0), "gamma.fit(x%s)" % "".join(", %s=%g" % i for i in kw.items())
    if t == "Pareto":
        kw = {"floc": 0}
        if 0 in h:
            kw["fb"] = h[0]
        if 1 in h:
            kw["fscale"] = h[1]
        b, loc, scale = stats.pareto.fit(x, optimizer=tight, **kw)
        return (b, scale, 0), "pareto.fit(x%s)" % "".join(", %s=%g" % i for i in kw.items())
    if t == "F":
        kw = {"floc": 0, "fscale": 1}
        if 0 in h:
            kw["f0"] = h[0]
        if 1 in h:
            kw["f1"] = h[1]
        m, n, loc, scale = stats.f.fit(x, 5, 10, optimizer=tight, **kw)
        return (m, n, 0), "f.fit(x%s)" % "".join(", %s=%g" % i for i in kw.items())
    if t == "Beta":
        kw = {"floc": 0, "fscale": 1}
        if 0 in h:
            kw["f0"] = h[0]
        if 1 in h:
            kw["f1"] = h[1]
        a, b, loc, scale = stats.beta.fit(x, optimizer=tight, **kw)
        return (a, b, 0), "beta.fit(x%s)" % "".join(", %s=%g" % i for i in kw.items())
    if t == "Lognormal":
        kw = {"floc": 0}
        if 1 in h:
            kw["f0"] = h[1]
        if 0 in h:
            kw["fscale"] = math.exp(h[0])
        s, loc, scale = stats.lognorm.fit(x, optimizer=tight, **kw)
        return (math.log(scale), s, 0), "lognorm.fit(x%s)" % "".join(
            ", %s=%g" % i for i in kw.items())
    if t == "Exponential":
        loc, scale = stats.expon.fit(x, floc=0)
        return (1 / scale, 0, 0), "expon.fit(x, floc=0)"
    if t == "Double Exponential":
        kw = {}
        if 0 in h:
            kw["floc"] = h[0]
        if 1 in h:
            kw["fscale"] = h[1]
        loc, scale = stats.laplace.fit(x, **kw)
        return (loc, scale, 0), "laplace.fit(x%s)" % "".join(", %s=%g" % i for i in kw.items())
    if t == "Gumbel":
        kw = {}
        if 0 in h:
            kw["floc"] = h[0]
        if 1 in h:
            kw["fscale"] = h[1]
        loc, scale = stats.gumbel_r.fit(x, optimizer=tight, **kw)
        return (loc, scale, 0), "gumbel_r.fit(x%s)" % "".join(", %s=%g" % i for i in kw.items())
    if t == "Chi-square":
        k, loc, scale = stats.chi2.fit(x, floc=0, fscale=1, optimizer=tight)
        return (k, 0, 0), "chi2.fit(x, floc=0, fscale=1)"
    if t == "Logistic":
        kw = {}
        if 0 in h:
            kw["floc"] = h[0]
        if 1 in h:
            kw["fscale"] = h[1]
        loc, scale = stats.logistic.fit(x, optimizer=tight, **kw)
        return (loc, scale, 0), "logistic.fit(x%s)" % "".join(", %s=%g" % i for i in kw.items())
    if t == "t":
        k, loc, scale = stats.t.fit(x, 5, floc=0, fscale=1, optimizer=tight)
        return (k, 0, 0), "t.fit(x, floc=0, fscale=1)"
    if t == "Weibull":
        kw = {"floc": 0}
        if 1 in h:
            kw["f0"] = h[1]
        c, loc, scale = stats.weibull_min.fit(x, optimizer=tight, **kw)
        return weibull_params(c, scale), "weibull_min.fit(x%s)" % "".join(
            ", %s=%g" % i for i in kw.items())
    raise ValueError(t)


def triangular_brute(x, held):
    """Every observation as the mode, the ends searched for each (a = m when
    no observation lies below m, b = m when none lies above)."""
    if all_held("Triangular", held):
        return held_params("Triangular", held)
    n = len(x)
    lo, hi = x[0], x[-1]
    best = None

    def ll(a, b, m):
        # The log-likelihood as numpy sums, for the search's speed.
        if not (a <= lo and b >= hi and a <= m <= b and a < b):
            return -np.inf
        left = x[x < m]
        right = x[x > m]
        with np.errstate(divide="ignore"):
            return (n * math.log(2 / (b - a)) + np.sum(np.log((left - a) / (m - a))) +
                    np.sum(np.log((b - right) / (b - m))))

    modes = [held[2]] if 2 in held else sorted(set(x))
    for m in modes:
        fixed_a = held.get(0, m if m <= lo else None)
        fixed_b = held.get(1, m if m >= hi else None)
        free = [i for i, f in ((0, fixed_a), (1, fixed_b)) if f is None]

        def ends(u):
            a = fixed_a if fixed_a is not None else lo - math.exp(u[free.index(0)])
            b = fixed_b if fixed_b is not None else hi + math.exp(u[free.index(1)])
            return a, b

        if free:
            u0 = [math.log((hi - lo) / n)] * len(free)
            r = optimize.minimize(lambda u: -ll(*ends(u), m), u0, method="Nelder-Mead",
                                  options={"xatol": 1e-13, "fatol": 1e-14, "maxiter": 100000})
            a, b = ends(r.x)
        else:
            a, b = fixed_a, fixed_b
        v = ll(a, b, m)
        if best is None or v > best[0]:
            best = (v, (a, b, m))
    return best[1], "every observation as the mode, ends by Nelder-Mead"


def binomial_brute(x, held):
    if all_held("Binomial", held):
        return held_params("Binomial", held)
    k = np.trunc(x + 0.5)
    best = None
    for n in range(int(k.max()), 3000):
        p = held.get(0, k.mean() / n)
        v = float(np.sum(stats.binom.logpmf(k, n, p)))
        if best is None or v > best[0]:
            best = (v, (p, n, 0))
    return best[1], "binom.logpmf summed over every whole n from max k to 3000"


# ---- the cases ----------------------------------------------------------------------

# (type, data, held {index: value}, unique)
CASES = [
    ("Rectangular", "unit300", {}),
    ("Rectangular", "unit300", {0: 0.0}),
    ("Triangular", "tri200", {}),
    ("Triangular", "tri200", {0: 0.0, 1: 10.0}),
    ("Triangular", "tri200", {2: 3.0}),
    ("Triangular", "tri200", {0: -0.2}),
    ("Triangular", "tri200", {1: 10.5}),
    ("Triangular", "tri200", {0: 0.0, 1: 10.0, 2: 3.0}),
    ("Normal", "gamma500", {}),
    ("Normal", "gamma500", {0: 1.4}),
    ("Normal", "gamma500", {1: 1.0}),
    ("Gamma", "gamma500", {}),
    ("Gamma", "lifetimes", {}),
    ("Gamma", "measurements", {}),
    ("Gamma", "gamma500", {1: 3.0}),
    ("Gamma", "gamma500", {0: 2.0}),
    ("Gamma", "gamma500", {0: 2.0, 1: 3.0}),
    ("Pareto", "pareto200", {}),
    ("Pareto", "pareto200", {1: 1.0}),
    ("Pareto", "pareto200", {0: 2.0}),
    ("F", "f400", {}),
    ("F", "f400", {0: 5.0}),
    ("F", "f400", {1: 12.0}),
    ("F", "chisq400", {}),
    ("Beta", "unit300", {}),
    ("Beta", "unit300", {0: 2.0}),
    ("Beta", "unit300", {1: 5.0}),
    ("Lognormal", "lifetimes", {}),
    ("Lognormal", "gamma500", {}),
    ("Lognormal", "lifetimes", {0: 7.0}),
    ("Lognormal", "lifetimes", {1: 0.5}),
    ("Exponential", "lifetimes", {}),
    ("Exponential", "gamma500", {}),
    ("Double Exponential", "heavy300", {}),
    ("Double Exponential", "gumbel250", {}),
    ("Double Exponential", "heavy300", {0: 0.5}),
    ("Double Exponential", "heavy300", {1: 1.0}),
    ("Gumbel", "gumbel250", {}),
    ("Gumbel", "gamma500", {}),
    ("Gumbel", "gumbel250", {0: 10.0}),
    ("Gumbel", "gumbel250", {1: 2.5}),
    ("Chi-square", "gamma500", {}),
    ("Chi-square", "f400", {}),
    ("Logistic", "heavy300", {}),
    ("Logistic", "gamma500", {}),
    ("Logistic", "heavy300", {0: 0.5}),
    ("Logistic", "heavy300", {1: 1.0}),
    ("t", "heavy300", {}),
    ("t", "gumbel250", {}),
    ("Weibull", "lifetimes", {}),
    ("Weibull", "gamma500", {}),
    ("Weibull", "measurements", {}),
    ("Weibull", "lifetimes", {1: 2.0}),
    ("Weibull", "lifetimes", {0: 2e-6, 1: 1.8}),
    ("Binomial", "binom200", {}),
    ("Binomial", "binom200", {0: 0.25}),
    ("Binomial", "binom200", {0: 0.3, 1: 12.0}),
]

TYPE_CODES = {
    "Rectangular": "DT_RECTANGULAR", "Triangular": "DT_TRIANGULAR", "Normal": "DT_NORMAL",
    "Gamma": "DT_GAMMA", "Pareto": "DT_PARETO", "F": "DT_F", "Beta": "DT_BETA",
    "Lognormal": "DT_LOGNORMAL", "Exponential": "DT_EXPONENTIAL",
    "Double Exponential": "DT_DOUBLE_EXPONENTIAL", "Gumbel": "DT_GUMBEL",
    "Chi-square": "DT_CHI_SQUARE", "Logistic": "DT_LOGISTIC", "t": "DT_T",
    "Weibull": "DT_WEIBULL", "Binomial": "DT_BINOMIAL", "Poisson": "DT_POISSON",
    "Geometric": "DT_GEOMETRIC",
}


def held_text(held):
    return "{" + ", ".join("{%d, %s}" % (i, repr(float(v))) for i, v in sorted(held.items())) + "}"


def no_maximum_evidence():
    """The likelihoods that keep rising towards a limit, for the test's
    comments: the t on light200 as k grows (towards the standard Normal's),
    the F on chiover400 as n grows with m at its best (towards the Chi-square
    over its degrees of freedom), the Binomial on counts as n grows with
    p = mean / n (towards the Poisson's)."""
    x = load("light200")
    print("// t on light200, k = 1e1..1e5:",
          " ".join("%.6f" % np.sum(stats.t.logpdf(x, k)) for k in (1e1, 1e2, 1e3, 1e4, 1e5)),
          "-> norm %.6f" % np.sum(stats.norm.logpdf(x)))
    x = load("chiover400")
    rows = []
    for n in (1e1, 1e2, 1e3, 1e4, 1e5):
        r = optimize.minimize_scalar(lambda lm: -np.sum(stats.f.logpdf(x, math.exp(lm), n)),
                                     bounds=(-3, 8), method="bounded", options={"xatol": 1e-10})
        rows.append("%.6f" % -r.fun)
    r = optimize.minimize_scalar(
        lambda lk: -np.sum(stats.gamma.logpdf(x, math.exp(lk), scale=math.exp(-lk))),
        bounds=(-3, 8), method="bounded", options={"xatol": 1e-10})
    print("// F on chiover400, n = 1e1..1e5, best m:", " ".join(rows),
          "-> chi2/m %.6f" % -r.fun)
    k = np.trunc(load("counts") + 0.5)
    print("// Binomial on counts, n = 10, 100, 1e3, 1e4:",
          " ".join("%.6f" % np.sum(stats.binom.logpmf(k, n, k.mean() / n))
                   for n in (10, 100, 1000, 10000)),
          "-> Poisson %.6f" % np.sum(stats.poisson.logpmf(k, k.mean())))


def main():
    no_maximum_evidence()
    for t, data, held in CASES:
        x = load(data)
        if t == "Triangular":
            p, how = triangular_brute(x, held)
        elif t == "Binomial":
            p, how = binomial_brute(x, held)
        else:
            p, how = fit(t, x, held)
        p = tuple(float(v) for v in p)
        print('    {%s, "%s", %s, {%r, %r, %r}, %r, "SciPy %s"},' %
              (TYPE_CODES[t], data, held_text(held), p[0], p[1], p[2], loglik(t, p, x), how))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
