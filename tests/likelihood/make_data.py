#!/usr/bin/python3
# Writes the samples of tests/likelihood/data/ (run once with Debian's
# python3-numpy; the files are committed, and the reference scripts and the
# test read them as they are).  Each value has six significant digits, so
# that every program reads the same numbers.
import os
import numpy as np

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")


def write(name, values, digits=6):
    with open(os.path.join(HERE, name + ".txt"), "w") as f:
        for v in sorted(values):
            f.write("%.*g\n" % (digits, v))


def main():
    rng = np.random.default_rng(20240611)
    # Gamma with shape 3 and rate 2.
    write("gamma500", rng.gamma(3.0, 1 / 2.0, 500))
    # Student's t with 4 degrees of freedom: heavy tails.
    write("heavy300", rng.standard_t(4.0, 300))
    # A Normal narrower than the standard one: lighter tails than any t.
    write("light200", rng.normal(0.0, 0.8, 200))
    # Beta(2, 5) on the unit interval.
    write("unit300", rng.beta(2.0, 5.0, 300))
    # Pareto with shape 2.5 above 1.5.
    write("pareto200", 1.5 * (1 + rng.pareto(2.5, 200)))
    # F with 5 and 12 degrees of freedom.
    write("f400", rng.f(5.0, 12.0, 400))
    # Triangular from 0 to 10 with its mode at 3.
    write("tri200", rng.triangular(0.0, 3.0, 10.0, 200))
    # Binomial counts of 12 trials at 0.3: their variance is below their mean.
    write("binom200", rng.binomial(12, 0.3, 200))
    # Gumbel (largest extreme value) at 10 with scale 2.
    write("gumbel250", rng.gumbel(10.0, 2.0, 250))
    # A Chi-square with 5 degrees of freedom over 5, the F with infinite
    # denominator degrees of freedom: this sample's F fit still has its
    # maximum at a finite n (about 220), the next one's has none.
    write("chisq400", rng.chisquare(5.0, 400) / 5.0)
    write("chiover400", np.random.default_rng(1).chisquare(5.0, 400) / 5.0)


if __name__ == "__main__":
    main()
