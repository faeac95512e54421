"""The exact laws of parametric bootstrap refits in closed form, for
bootstrap_test.cpp (SciPy 1.10, Debian's python3-scipy):

  Normal(u, s), n draws, refit by the mean and the ML standard deviation:
    mean* ~ Normal(u, s / sqrt(n)), n s*^2 / s^2 ~ chi-square(n - 1)
  Exponential(C), n draws, refit C* = n / sum:
    sum ~ Gamma(n, rate C), so C* at p is n C / G(n)^-1(1 - p)

at the fits of the data sets reference_errors.R wrote.  Run from this
folder with /usr/bin/python3:
    python3 reference_bootstrap.py
"""
import math

from scipy import stats


def read(name):
    with open("data/errors/" + name + ".txt") as f:
        return [float(line) for line in f if line.strip()]


probs = (0.025, 0.5, 0.975)
x = read("normal")
n = len(x)
u = math.fsum(x) / n
s = math.sqrt(math.fsum((v - u) ** 2 for v in x) / n)
print("normal n %d u %.17g s %.17g" % (n, u, s))
print("  mean*", " ".join("%.12g" % stats.norm.ppf(p, u, s / math.sqrt(n)) for p in probs))
print("  s*   ", " ".join("%.12g" % (s * math.sqrt(stats.chi2.ppf(p, n - 1) / n)) for p in probs))

x = read("exponential")
n = len(x)
c = n / math.fsum(x)
print("exponential n %d C %.17g" % (n, c))
print("  C*   ", " ".join("%.12g" % (n * c / stats.gamma.ppf(1 - p, n)) for p in probs))
