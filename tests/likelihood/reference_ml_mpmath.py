#!/usr/bin/env python3
# The high-precision references of tests/likelihood/ml_test.cpp, for the
# fits whose maximum double-precision searches cannot pin down (SciPy's own
# fits stop short there): the Gamma and the Weibull on near-constant
# measurements, whose shapes run to millions and thousands, and the F on a
# sample whose maximum lies far out along a flat ridge in n.  Run it with a
# python3 that has mpmath (1.3); each maximum is the root of its score
# equations at 50 digits, and its log-likelihood the sum at 50 digits.
import os

import mpmath as mp

mp.mp.dps = 50
HERE = os.path.dirname(os.path.abspath(__file__))


def load(name):
    folder = (os.path.join(HERE, "..", "..", "samples") if name == "measurements" else
              os.path.join(HERE, "data"))
    with open(os.path.join(folder, name + ".txt")) as f:
        return [mp.mpf(line.strip()) for line in f if line.strip()]


def double(v):
    """17 digits, or 0 for a value below the smallest double (the Weibull's
    rate at a shape of thousands, which the catalogue then leaves at 0)."""
    return "0" if abs(v) < mp.mpf("2.2250738585072014e-308") else mp.nstr(v, 17)


def row(code, data, p, ll, how):
    print('    {%s, "%s", {}, {%s, %s, %s}, %s, "mpmath 1.3 (50 digits): %s"},' %
          (code, data, double(p[0]), double(p[1]), double(p[2]), double(ll), how))


def gamma(data):
    x = load(data)
    n = len(x)
    mean = sum(x) / n
    s = mp.log(mean) - sum(mp.log(v) for v in x) / n
    r = mp.findroot(lambda r: mp.log(r) - mp.digamma(r) - s, 1 / (2 * s))
    c = r / mean
    ll = sum(r * mp.log(c) + (r - 1) * mp.log(v) - c * v - mp.loggamma(r) for v in x)
    row("DT_GAMMA", data, (c, r, 0), ll, "root of ln r - digamma(r) = ln mean - mean ln x")


def weibull(data):
    x = load(data)
    n = len(x)
    logs = [mp.log(v) for v in x]

    def profile(b):
        w = [mp.exp(b * lv) for lv in logs]
        return 1 / b + sum(logs) / n - sum(wi * lv for wi, lv in zip(w, logs)) / sum(w)

    b = mp.findroot(profile, 2000)
    a = n / sum(mp.exp(b * lv) for lv in logs)
    ll = sum(mp.log(a * b) + (b - 1) * lv - a * mp.exp(b * lv) for lv in logs)
    row("DT_WEIBULL", data, (a, b, a ** (-1 / b)), ll,
        "root of 1/b + mean ln x - sum x^b ln x / sum x^b = 0")


def f(data, start):
    x = load(data)
    n = len(x)
    slx = sum(mp.log(v) for v in x)

    def ll(m, d):
        h = (m + d) / 2
        return (n * (mp.loggamma(h) - mp.loggamma(m / 2) - mp.loggamma(d / 2) +
                     m / 2 * mp.log(m / d)) + (m / 2 - 1) * slx -
                h * sum(mp.log1p(m * v / d) for v in x))

    def score(m, d):
        h = (m + d) / 2
        a = sum(mp.log1p(m * v / d) for v in x)
        b1 = sum(v / (d + m * v) for v in x)
        return [n * (mp.digamma(h) - mp.digamma(m / 2) + mp.log(m / d) + 1) / 2 + slx / 2 -
                a / 2 - h * b1,
                n * (mp.digamma(h) - mp.digamma(d / 2) - m / d) / 2 - a / 2 + h * m / d * b1]

    m, d = mp.findroot(score, start)
    row("DT_F", data, (m, d, 0), ll(m, d), "root of the score in m and n")


gamma("measurements")
weibull("measurements")
f("chisq400", (mp.mpf(4.7), mp.mpf(220)))
