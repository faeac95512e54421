#!/usr/bin/python3
"""Veldrix against NumPy and SciPy on the same data, in one run.

Generates text files of 10^4 .. 10^7 values with a fixed seed (sorted and
shuffled), times the system's own routines on them (veldrix-bench) and the
same work done with NumPy and SciPy, and prints one table: each figure,
NumPy/SciPy's figure, their ratio, and how each cost grows from the
smallest to the largest file.

    bench/run.py BUILD_DIR [--sizes 4,5,6,7] [--data DIR]
"""
import argparse
import json
import os
import subprocess
import sys
import time

import numpy as np
from scipy import stats

NAMES = ["Rectangular", "Triangular", "Normal", "Gamma", "Pareto", "F", "Beta", "Lognormal",
         "Exponential", "Double Exponential", "Gumbel", "Chi-square", "Logistic", "t",
         "Weibull", "Binomial", "Poisson", "Geometric"]


def make_data(directory, exponent):
    """Weibull-distributed positive values (shape 1.5, scale 100), 6 significant digits."""
    os.makedirs(directory, exist_ok=True)
    shuffled = os.path.join(directory, "shuffled-1e%d.txt" % exponent)
    ordered = os.path.join(directory, "sorted-1e%d.txt" % exponent)
    if not (os.path.exists(shuffled) and os.path.exists(ordered)):
        rng = np.random.default_rng(20261222 + exponent)
        values = 100.0 * rng.weibull(1.5, 10 ** exponent)
        text = np.char.mod("%.6g", values)
        with open(shuffled, "w") as f:
            f.write("\n".join(text.tolist()))
            f.write("\n")
        order = np.argsort(values, kind="stable")
        with open(ordered, "w") as f:
            f.write("\n".join(text[order].tolist()))
            f.write("\n")
    return os.path.abspath(ordered), os.path.abspath(shuffled)


def timed(fn, *args):
    t0 = time.perf_counter()
    result = fn(*args)
    return time.perf_counter() - t0, result


def reference(path):
    """The same work with NumPy and SciPy."""
    out = {}
    out["read"], values = timed(lambda p: np.sort(np.loadtxt(p), kind="stable"), path)

    def histogram(v):
        counts, edges = np.histogram(v, bins=20)
        return counts, edges, v.mean(), v.var(ddof=1)
    out["makebins"], (counts, edges, mean, var) = timed(histogram, values)
    mids = (edges[:-1] + edges[1:]) / 2

    # A moment estimator with its magnitude and mse: the parameters from the
    # mean and variance, the density at every bin, the least-squares factor
    # and the mean squared error over the non-empty bins.
    def moment_fit(v):
        m, s2 = v.mean(), v.var(ddof=1)
        f = stats.norm.pdf(mids, m, np.sqrt(s2))
        keep = counts != 0
        mag = (counts[keep] * f[keep]).sum() / (f[keep] ** 2).sum()
        return ((mag * f[keep] - counts[keep]) ** 2).mean()
    out["fit_moment"], _ = timed(moment_fit, values)

    def weibull(v):
        c, _, scale = stats.weibull_min.fit(v[v > 0], floc=0)
        return c, scale
    out["fit15"], (c, scale) = timed(weibull, values)
    out["weibull_b"] = c

    def plot(v):
        counts2, _ = np.histogram(v, bins=20)
        px = np.trunc((mids - mids[0]) / (mids[-1] - mids[0]) * 355 + 0.5).astype(np.int32)
        py = np.trunc(counts2 / counts2.max() * 276 + 0.5).astype(np.int32)
        return px, py
    out["plot"], _ = timed(plot, values)

    def dump():
        screen = np.zeros((350, 640), dtype=np.uint8)
        rows = np.packbits(screen.T[::-1] != 0, axis=1)
        return rows.tobytes()
    out["print"], _ = timed(dump)
    return out


def row(label, ours, theirs):
    if theirs is None:
        return "%-34s %12.4f %12s %9s" % (label, ours, "-", "-")
    ratio = theirs / ours if ours > 0 else float("inf")
    return "%-34s %12.4f %12.4f %8.1fx" % (label, ours, theirs, ratio)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--sizes", default="4,5,6,7")
    parser.add_argument("--data", default="out/bench")
    args = parser.parse_args()
    exponents = [int(s) for s in args.sizes.split(",")]
    bench = os.path.abspath(os.path.join(args.build, "bench", "veldrix-bench"))
    veldrix = os.path.abspath(os.path.join(args.build, "veldrix"))

    results = {}
    for e in exponents:
        ordered, shuffled = make_data(args.data, e)
        for kind, path in (("sorted", ordered), ("shuffled", shuffled)):
            line = subprocess.run([bench, path], check=True, capture_output=True,
                                  text=True).stdout.strip().splitlines()[-1]
            ours = json.loads(line)
            theirs = reference(path) if kind == "shuffled" or e <= 6 else None
            t0 = time.perf_counter()
            script = os.path.abspath(os.path.join(args.data, "session.vds"))
            with open(script, "w") as f:
                f.write(SESSION)
            subprocess.run([veldrix, "--headless", "--script", script, "--printer", os.devnull,
                            path], cwd=args.data, capture_output=True)
            ours["session"] = time.perf_counter() - t0
            results[(e, kind)] = (ours, theirs)

    print("Veldrix against NumPy %s / SciPy %s, seconds (ratio = theirs / ours)"
          % (np.__version__, __import__("scipy").__version__))
    for (e, kind), (ours, theirs) in sorted(results.items()):
        print()
        print("== 10^%d values, %s file ==" % (e, kind))
        print("%-34s %12s %12s %9s" % ("work", "Veldrix", "NumPy/SciPy", "ratio"))
        t = theirs or {}
        print(row("read and order", ours["read"], t.get("read")))
        print(row("histogram (makebins, 20 bins)", ours["makebins"], t.get("makebins")))
        for i, name in enumerate(NAMES, start=1):
            if i == 15:
                continue
            print(row("fit %s + mag + mse" % name, ours["fit%d" % i],
                      t.get("fit_moment") if i == 3 else None))
        print(row("fit Weibull (b=%.8g)" % ours["weibull_b"], ours["fit15"], t.get("fit15")))
        if theirs:
            rel = abs(ours["weibull_b"] - theirs["weibull_b"]) / abs(theirs["weibull_b"])
            print("%-34s %12s %12.8g  rel. diff %.2e" % ("  SciPy's b", "", theirs["weibull_b"], rel))
        print(row("plot (histogram and axes)", ours["plot"], t.get("plot")))
        print(row("print dump (LaserJet)", ours["print"], t.get("print")))
        print(row("scripted headless session", ours["session"], None))
        print("%-34s %12.1f" % ("resident bytes per loaded value", ours["rss_per_value"]))

    lo, hi = min(exponents), max(exponents)
    if lo != hi and (lo, "shuffled") in results and (hi, "shuffled") in results:
        a, b = results[(lo, "shuffled")][0], results[(hi, "shuffled")][0]
        print()
        print("== growth from 10^%d to 10^%d values (shuffled; x%d in n) ==" % (lo, hi, 10 ** (hi - lo)))
        for key, label in (("read", "read and order"), ("makebins", "histogram"),
                           ("fit3", "fit Normal"), ("fit8", "fit Lognormal"),
                           ("fit15", "fit Weibull"), ("plot", "plot"), ("print", "print"),
                           ("session", "session")):
            if a[key] > 0:
                print("%-34s %12.1fx" % (label, b[key] / a[key]))
    return 0


SESSION = """# Continuous plot, Normal fit, Compare, quit.
idle
move 80 13
move 80 22
click 80 22
idle
move 140 13
move 140 40
click 140 40
idle
move 20 13
move 20 50
click 20 50
idle
"""

if __name__ == "__main__":
    sys.exit(main())
