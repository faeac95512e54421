"""Standard errors and correlations of maximum-likelihood fits at 30
digits, for errors_test.cpp: each log-likelihood written out in mpmath, its
maximum found from the gradient (mpmath's findroot on mpmath's derivatives),
the observed information its negative Hessian there (mpmath's diff), and
its inverse.  The data sets are those reference_errors.R writes, read as the
test reads them (each line a double).  Run from this folder:
    python3 reference_errors.py
"""
import mpmath as mp

mp.mp.dps = 30


def read(name):
    with open(name) as f:
        return [mp.mpf(float(line)) for line in f if line.strip()]


def data(name):
    return read("data/errors/" + name + ".txt")


log, lg, pi = mp.log, mp.loggamma, mp.pi


def normal(x):
    return lambda u, s: sum(-((v - u) / s) ** 2 / 2 - log(s) - log(2 * pi) / 2 for v in x)


def exponential(x):
    return lambda c: sum(log(c) - c * v for v in x)


def gamma(x, r_held=None):
    if r_held is not None:
        r = mp.mpf(r_held)
        return lambda c: sum(r * log(c) + (r - 1) * log(v) - c * v - lg(r) for v in x)
    return lambda c, r: sum(r * log(c) + (r - 1) * log(v) - c * v - lg(r) for v in x)


def lognormal(x):
    return lambda m, r: sum(-((log(v) - m) / r) ** 2 / 2 - log(v * r) - log(2 * pi) / 2 for v in x)


def logistic(x):
    def f(a, b):
        return sum(-(v - a) / b - log(b) - 2 * log(1 + mp.exp(-(v - a) / b)) for v in x)
    return f


def gumbel(x):
    return lambda a, b: sum(-log(b) - (v - a) / b - mp.exp(-(v - a) / b) for v in x)


def beta(x):
    return lambda a, b: sum(lg(a + b) - lg(a) - lg(b) + (a - 1) * log(v) + (b - 1) * log(1 - v)
                            for v in x)


def geometric(x):
    return lambda p: sum(log(p) + v * log(1 - p) for v in x)


def poisson(x):
    return lambda c: sum(v * log(c) - c - lg(v + 1) for v in x)


def chisq(x):
    return lambda k: sum((k / 2 - 1) * log(v) - v / 2 - k / 2 * log(2) - lg(k / 2) for v in x)


def student(x):
    return lambda k: sum(lg((k + 1) / 2) - lg(k / 2) - log(k * pi) / 2 -
                         (k + 1) / 2 * log(1 + v * v / k) for v in x)


def fisher(x):
    return lambda m, n: sum(lg((m + n) / 2) - lg(m / 2) - lg(n / 2) + m / 2 * log(m / n) +
                            (m / 2 - 1) * log(v) - (m + n) / 2 * log(1 + m * v / n) for v in x)


def pareto(x, b):
    return lambda a: sum(log(a) + a * log(b) - (a + 1) * log(v) for v in x)


def laplace(x, a):
    return lambda b: sum(-log(2 * b) - abs(v - a) / b for v in x)


def binomial(x, n):
    return lambda p: sum(lg(n + 1) - lg(v + 1) - lg(n - v + 1) + v * log(p) + (n - v) * log(1 - p)
                         for v in x)


def weibull(x):
    return lambda a, b: sum(log(a * b) + (b - 1) * log(v) - a * v ** b for v in x)


def report(label, f, start):
    k = len(start)

    def gradient(*p):
        return [mp.diff(f, p, tuple(1 if j == i else 0 for j in range(k))) for i in range(k)]

    # (The Weibull's rate is of order 1e-6, its gradient of order 1e8: the
    # root is taken where the gradient's relative size is below 1e-25.)
    if k > 1:
        at = mp.findroot(gradient, start, verify=False)
    else:
        at = [mp.findroot(lambda p: gradient(p)[0], start[0])]
    at = [at[i] for i in range(k)]
    assert all(abs(g * v) < 1e-20 for g, v in zip(gradient(*at), at))
    h = mp.matrix(k, k)
    for i in range(k):
        for j in range(k):
            order = [0] * k
            order[i] += 1
            order[j] += 1
            h[i, j] = mp.diff(f, at, tuple(order))
    cov = (-h) ** -1
    se = [mp.sqrt(cov[i, i]) for i in range(k)]
    print(label)
    print("  estimate", " ".join(mp.nstr(v, 17) for v in at))
    print("  se      ", " ".join(mp.nstr(v, 12) for v in se))
    if k > 1:
        print("  cor     ", " ".join(mp.nstr(cov[i, j] / (se[i] * se[j]), 12)
                                     for i in range(k) for j in range(i + 1, k)))
    print("  loglik  ", mp.nstr(f(*at), 17))


x = data("normal")
report("normal (u, s)", normal(x), [10, 2])
report("exponential (C)", exponential(data("exponential")), [0.5])
x = data("gamma")
report("gamma (C, r)", gamma(x), [2, 3])
report("gamma, r held at 3 (C)", gamma(x, 3), [2])
report("lognormal (m, r)", lognormal(data("lognormal")), [1, 0.5])
report("logistic (a, b)", logistic(data("logistic")), [5, 1.5])
report("gumbel (a, b)", gumbel(data("gumbel")), [2, 3])
report("beta (a, b)", beta(data("beta")), [2, 5])
report("geometric (p)", geometric(data("geometric")), [0.3])
report("poisson, counts (C)", poisson(read("../../samples/counts.txt")), [3])
report("chi-square (k)", chisq(data("chisq")), [4])
report("t (k)", student(data("t")), [4])
report("F (m, n)", fisher(data("f")), [7, 11])
x = data("pareto")
report("pareto, b held at the minimum %s (a)" % mp.nstr(min(x), 17), pareto(x, min(x)), [3])
x = sorted(data("laplace"))
a = x[len(x) // 2]
report("laplace, a held at the median %s (b)" % mp.nstr(a, 17), laplace(x, a), [2])
report("binomial, n held at 12 (p)", binomial(data("binomial"), 12), [0.35])
report("weibull, lifetimes (a, b)", weibull(read("../../samples/lifetimes.txt")), [2.16e-6, 1.82])
