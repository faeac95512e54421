#!/usr/bin/python3
"""Veldrix against NumPy, SciPy and data.table's fread on the same data, in one run.

Generates text files of 10^4 .. 10^7 values with a fixed seed (sorted and
shuffled), times the system's own routines on them (veldrix-bench) and the
same work done with NumPy and SciPy, and prints one table: each figure,
NumPy/SciPy's figure, their ratio, and how each cost grows from the
smallest to the largest file.

Then, for data of twelve shapes (normal, uniform, lognormal, sorted,
reverse-sorted, a hundred distinct integers, ten readings, large integers,
17 significant digits, exponent form, and CRLF line ends with 6 and with 17
digits) at 10^7 and 10^8 values, one table of Veldrix's read, order and plot
(with all its threads and with two, warm and in a fresh process), NumPy's
loadtxt and sort, and fread's parse alone (all cores and two), with the
ratios, the cost of ordering each shape, the resident bytes per value of
the program and of veldrix-fit, and the growth from 10^7 to 10^8.

    bench/run.py BUILD_DIR [--sizes 4,5,6,7] [--shape-sizes 7,8] [--data DIR]
    bench/run.py BUILD_DIR --smoke [--data DIR]

With --smoke it times nothing: it runs the benchmark on two small files and
checks that it works and that its figures are the program's own, by fitting
the same distributions in a headless session of veldrix and comparing them
with what that session reports.  It needs neither NumPy nor SciPy.
"""
import argparse
import json
import math
import os
import random
import re
import subprocess
import sys
import time

NAMES = ["Rectangular", "Triangular", "Normal", "Gamma", "Pareto", "F", "Beta", "Lognormal",
         "Exponential", "Double Exponential", "Gumbel", "Chi-square", "Logistic", "t",
         "Weibull", "Binomial", "Poisson", "Geometric"]


def write_lines(path, values):
    """Writes the values with %.6g, one a line, a million at a time."""
    import numpy as np
    step = 10 ** 6
    with open(path, "w") as f:
        for start in range(0, len(values), step):
            f.write("\n".join(np.char.mod("%.6g", values[start:start + step]).tolist()))
            f.write("\n")


def make_data(directory, exponent):
    """Weibull-distributed positive values (shape 1.5, scale 100), 6 significant digits."""
    import numpy as np
    os.makedirs(directory, exist_ok=True)
    shuffled = os.path.join(directory, "shuffled-1e%d.txt" % exponent)
    ordered = os.path.join(directory, "sorted-1e%d.txt" % exponent)
    if not (os.path.exists(shuffled) and os.path.exists(ordered)):
        rng = np.random.default_rng(20261222 + exponent)
        values = 100.0 * rng.weibull(1.5, 10 ** exponent)
        write_lines(shuffled, values)
        # Rounding to six digits keeps the order, so this file is ascending.
        write_lines(ordered, values[np.argsort(values, kind="stable")])
    return os.path.abspath(ordered), os.path.abspath(shuffled)


SHAPES = ["normal", "uniform", "lognormal", "sorted", "reverse-sorted", "few-distinct",
          "ten-readings", "large-integer", "17-digits", "exponent-form", "crlf", "crlf-17-digits"]
# The shapes whose files stand in order, ascending or descending.
IN_ORDER_EITHER_WAY = ("sorted", "reverse-sorted")


def shape_values(shape, n, rng):
    """The values of a shape and the format they are written in."""
    if shape in ("normal", "sorted", "reverse-sorted"):
        values = rng.normal(100.0, 15.0, n)
        # Rounding to six digits keeps the order, so the sorted files are
        # in order as written.
        if shape == "sorted":
            values.sort()
        elif shape == "reverse-sorted":
            values.sort()
            values = values[::-1]
        return values, "%.6g"
    if shape == "uniform":
        return rng.uniform(0.0, 1000.0, n), "%.6g"
    if shape == "lognormal":
        return rng.lognormal(0.0, 1.0, n), "%.6g"
    if shape == "few-distinct":
        return rng.integers(0, 100, n), "%d"
    if shape == "ten-readings":
        # A gauge read to the nearest quarter: ten values, one decimal form.
        return 12.0 + 0.25 * rng.integers(0, 10, n), "%.2f"
    if shape == "large-integer":
        return rng.integers(0, 10 ** 15, n), "%d"
    if shape in ("17-digits", "crlf-17-digits"):
        # What a program writes to keep every bit (%.17g, as repr needs).
        return rng.normal(100.0, 15.0, n), "%.17g"
    if shape == "exponent-form":
        return rng.lognormal(0.0, 3.0, n), "%.16e"
    if shape == "crlf":
        return rng.normal(100.0, 15.0, n), "%.6g"
    raise ValueError(shape)


def line_end_of(shape):
    """The line end a shape's file is written with."""
    return "\r\n" if shape.startswith("crlf") else "\n"


def write_formatted(path, values, form, eol="\n"):
    step = 10 ** 6
    with open(path + ".part", "w", newline="") as f:
        for start in range(0, len(values), step):
            f.write(eol.join(np.char.mod(form, values[start:start + step]).tolist()))
            f.write(eol)
    os.replace(path + ".part", path)


def make_shape(directory, shape, exponent, twin=False):
    """The file of a shape (fixed seed, cached); with twin, the same lines in
    ascending order, which cost the same to parse and nothing to order."""
    os.makedirs(directory, exist_ok=True)
    name = "%s-1e%d%s.txt" % (shape, exponent, "-ascending" if twin else "")
    path = os.path.abspath(os.path.join(directory, name))
    if not os.path.exists(path):
        rng = np.random.default_rng(20261224 + 10 * exponent + SHAPES.index(shape))
        values, form = shape_values(shape, 10 ** exponent, rng)
        if twin:
            values = np.sort(values)
        write_formatted(path, values, form, line_end_of(shape))
    return path


def veldrix_loads(bench, paths, repeat, threads=None):
    """veldrix-bench --load on every file, `repeat` times over in one process:
    the best read and plot seconds of each file, with its memory figures."""
    env = dict(os.environ)
    if threads is not None:
        env["VELDRIX_THREADS"] = str(threads)
    lines = subprocess.run([bench, "--load"] + paths * repeat, check=True, capture_output=True,
                           text=True, env=env).stdout.strip().splitlines()
    best = {}
    for line in lines:
        r = json.loads(line)
        r["total"] = r["read"] + r["plot"]
        if r["file"] not in best or r["total"] < best[r["file"]]["total"]:
            best[r["file"]] = r
    return best


def veldrix_fresh(bench, paths, repeat, threads=None):
    """veldrix-bench --load on each file in a process of its own, `repeat`
    processes a file: a user's first load, on memory the process has not
    touched.  The best read and plot seconds of each file."""
    env = dict(os.environ)
    if threads is not None:
        env["VELDRIX_THREADS"] = str(threads)
    best = {}
    for path in paths:
        for _ in range(repeat):
            r = json.loads(subprocess.run([bench, "--load", path], check=True,
                                          capture_output=True, text=True,
                                          env=env).stdout.strip().splitlines()[0])
            r["total"] = r["read"] + r["plot"]
            if path not in best or r["total"] < best[path]["total"]:
                best[path] = r
    return best


def fit_peak(veldrix_fit, path, threads=None):
    """veldrix-fit fitting the Normal to the file, as a process of its own:
    its seconds, its peak resident kilobytes and its exit status."""
    env = dict(os.environ)
    if threads is not None:
        env["VELDRIX_THREADS"] = str(threads)
    t0 = time.perf_counter()
    child = subprocess.Popen([veldrix_fit, "--dist", "Normal", "--format", "json", path],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - t0
    return seconds, usage.ru_maxrss, os.waitstatus_to_exitcode(status)


FREAD = r"""
suppressMessages(library(data.table))
args <- commandArgs(trailingOnly = TRUE)
setDTthreads(as.integer(args[2]))
repeat_count <- as.integer(args[1])
cat(sprintf("threads %d
", getDTthreads()))
for (f in args[-(1:2)]) {
  best <- Inf
  for (i in seq_len(repeat_count)) {
    t <- system.time(d <- fread(f, header = FALSE, colClasses = "numeric",
                                showProgress = FALSE))[["elapsed"]]
    best <- min(best, t)
  }
  cat(sprintf("%s %.6f %d
", f, best, nrow(d)))
  rm(d)
  invisible(gc())
}
"""


def fread_times(paths, repeat, threads=0):
    """fread's best parse seconds of each file (0: all cores), in one R
    process, and its threads."""
    rscript = "/usr/bin/Rscript"
    if not os.access(rscript, os.X_OK):
        return {}, 0
    out = subprocess.run([rscript, "-e", FREAD, str(repeat), str(threads)] + paths, check=True,
                         capture_output=True, text=True).stdout.split("\n")
    times, threads = {}, 0
    for line in out:
        parts = line.split()
        if len(parts) == 2 and parts[0] == "threads":
            threads = int(parts[1])
        elif len(parts) == 3:
            times[parts[0]] = float(parts[1])
    return times, threads


def numpy_time(path):
    t0 = time.perf_counter()
    np.sort(np.loadtxt(path), kind="stable")
    return time.perf_counter() - t0


def shape_table(bench, directory, exponents, numpy_limit):
    """The table of the shapes: one row per shape and size."""
    rows = []
    cores = os.cpu_count() or 1
    files = {(shape, e): make_shape(directory, shape, e) for e in exponents for shape in SHAPES}
    # The ascending twins, for the cost of ordering alone (10^7 and less).
    twins = {(shape, e): make_shape(directory, shape, e, twin=True)
             for e in exponents if e <= 7 for shape in SHAPES if shape != "sorted"}
    for e in exponents:
        paths = [files[(shape, e)] for shape in SHAPES]
        twin_paths = [twins[(shape, e)] for shape in SHAPES if (shape, e) in twins]
        # The best of five runs: the figures of a machine shared with others
        # move by a fifth between runs.  Warm: the loads one after the other
        # in one process; fresh: each load the first of a process of its own.
        repeat = 5
        ours = veldrix_loads(bench, paths + twin_paths, repeat)
        two = veldrix_loads(bench, paths, repeat, threads=2)
        fresh = veldrix_fresh(bench, paths, repeat)
        fresh_two = veldrix_fresh(bench, paths, repeat, threads=2)
        freads, fread_threads = fread_times(paths, repeat)
        freads_two, _ = fread_times(paths, repeat, threads=2)
        fit = os.path.join(os.path.dirname(os.path.dirname(bench)), "veldrix-fit")
        for shape in SHAPES:
            path = files[(shape, e)]
            row = {"shape": shape, "e": e, "ours": ours[path], "two": two[path]["total"],
                   "fresh": fresh[path]["total"], "fresh_two": fresh_two[path]["total"],
                   "fread": freads.get(path), "fread_two": freads_two.get(path),
                   "fread_threads": fread_threads}
            if os.access(fit, os.X_OK):
                # The peak counts whatever the exit status says of the fit
                # (a Normal whose figures could not all be made, say).
                _, kb, row["fit_status"] = fit_peak(fit, path)
                row["fit_bytes"] = kb * 1024.0 / 10 ** e
            twin = twins.get((shape, e))
            row["order"] = (ours[path]["read"] - ours[twin]["read"]) if twin else None
            if shape == "sorted":
                row["order"] = 0.0
            row["numpy"] = numpy_time(path) if e <= numpy_limit else None
            rows.append(row)
    print_shape_table(rows, cores)
    parsers = os.path.join(os.path.dirname(bench), "veldrix-parsers")
    parser_table(parsers, [files[(shape, min(exponents))] for shape in SHAPES])
    parser_table(parsers, digit_files(directory), "by significant digits")
    return rows


def digit_files(directory, n=10 ** 6):
    """Files of a million normal values written with 1 to 17 significant
    digits (%.Ng), as Python's repr writes them, and in exponent form
    (%.16e), each ended by line feeds."""
    os.makedirs(directory, exist_ok=True)
    forms = [("digits-%02d" % d, "%%.%dg" % d) for d in range(1, 18)]
    forms += [("repr", None), ("exponent-17", "%.16e")]
    paths = []
    for name, form in forms:
        path = os.path.abspath(os.path.join(directory, name + ".txt"))
        if not os.path.exists(path):
            values = np.random.default_rng(20270104).normal(100.0, 15.0, n)
            with open(path + ".part", "w") as f:
                if form is None:
                    f.write("\n".join(repr(float(v)) for v in values))
                else:
                    f.write("\n".join(np.char.mod(form, values).tolist()))
                f.write("\n")
            os.replace(path + ".part", path)
        paths.append(path)
    return paths


def parser_runs(parsers, paths):
    """veldrix-parsers on the files: one result a file."""
    out = subprocess.run([parsers] + paths, check=True, capture_output=True,
                         text=True).stdout.strip().splitlines()
    return [json.loads(line) for line in out]


def parser_table(parsers, paths, title="the shapes"):
    """The reader's conversion of a line beside the exact conversions of the
    C++ library and of fast_float, one thread, with a goal line."""
    results = parser_runs(parsers, paths)
    print()
    print("== converting one line, one thread, %s: nanoseconds a line ==" % title)
    print("%-32s %10s %12s %12s %s" % ("file", "Veldrix", "from_chars", "fast_float",
                                       "values unlike Veldrix's"))
    slowest_ratio = None
    all_agree = True
    for r in results:
        fast = r.get("fast_float_ns")
        differ = r["from_chars_differ"] + r.get("fast_float_differ", 0)
        all_agree = all_agree and differ == 0
        print("%-32s %10.2f %12.2f %12s %d" % (os.path.basename(r["file"]), r["veldrix_ns"],
                                               r["from_chars_ns"],
                                               "%.2f" % fast if fast is not None else "-",
                                               differ))
        best_other = min(x for x in (r["from_chars_ns"], fast) if x is not None)
        ratio = r["veldrix_ns"] / best_other
        slowest_ratio = ratio if slowest_ratio is None else max(slowest_ratio, ratio)
    if slowest_ratio is not None:
        print("%-58s %-12s %s" % ("the reader at least as fast as the faster of the two, "
                                  "same values", "%.2fx" % slowest_ratio,
                                  "met" if slowest_ratio <= 1.0 and all_agree else "MISSED"))


def ratio_text(a, b):
    return "%8.1fx" % (a / b) if a is not None and b else "%9s" % "-"


def print_shape_table(rows, cores):
    print()
    threads = rows[0]["fread_threads"] if rows else 0
    print("== the shapes: read + order + plot, seconds (%d cores; fread with %d threads and with 2)"
          " ==" % (cores, threads))
    print("%-15s %4s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %6s %6s %6s" % (
        "shape", "n", "warm", "warm 2", "fresh", "fresh 2", "order", "NumPy", "fread",
        "fread 2", "NumPy/V", "V/fread", "V2/fr2", "B/val", "peak", "fit B"))

    def figure(x, form="%8.4f"):
        return form % x if x is not None else "%8s" % "-"

    for r in rows:
        o = r["ours"]
        worst = max(o["total"], r["fresh"])
        worst_two = max(r["two"], r["fresh_two"])
        print("%-15s %4s %8.4f %8.4f %8.4f %8.4f %8s %8s %8s %8s %8s %8s %8s %6.2f %6.2f %6s" % (
            r["shape"], "1e%d" % r["e"], o["total"], r["two"], r["fresh"], r["fresh_two"],
            figure(r["order"]), figure(r["numpy"], "%8.3f"), figure(r["fread"]),
            figure(r["fread_two"]), ratio_text(r["numpy"], worst)[1:],
            ratio_text(worst, r["fread"])[1:], ratio_text(worst_two, r["fread_two"])[1:],
            o["rss_per_value"], o["peak_per_value"],
            ("%6.1f" % r["fit_bytes"] + ("" if r.get("fit_status") == 0 else
                                         " (exit %s)" % r.get("fit_status")))
            if r.get("fit_bytes") is not None else "-"))
    print("(Veldrix: read_data_file and plot_data, the best of five; warm: five loads one after"
          " the other in one process; fresh: each load the first of a new process, on memory it"
          " has not touched; 2: with VELDRIX_THREADS=2; the ratios take the slower of warm and"
          " fresh; order: warm read less the read of the same lines in ascending order; NumPy:"
          " loadtxt and a stable sort, once; fread: fread() alone, the best of five in one R"
          " process, with all threads and with setDTthreads(2); B/val: resident bytes per value"
          " loaded, peak: at most while loading; fit B: veldrix-fit's peak resident bytes per"
          " value, fitting the Normal)")
    shape_targets(rows)


def shape_targets(rows):
    """The goals of the shape table, each marked met or MISSED."""
    lines = []

    def check(label, figure, text, ok):
        lines.append("%-64s %-10s %s" % (label, text % figure, "met" if ok else "MISSED"))

    by = {(r["shape"], r["e"]): r for r in rows}
    sizes = sorted({r["e"] for r in rows})
    for e in sizes:
        here = [r for r in rows if r["e"] == e]
        with_numpy = [r for r in here if r["numpy"] is not None]
        for key, label in ((("ours", "fresh"), "all threads"), (("two", "fresh_two"), "2 threads")):
            def seconds(r):
                warm = r["ours"]["total"] if key[0] == "ours" else r["two"]
                return max(warm, r[key[1]])
            if with_numpy:
                worst = min(with_numpy, key=lambda r: r["numpy"] / seconds(r))
                check("10^%d, %s: at least 20x NumPy on every shape (worst: %s)"
                      % (e, label, worst["shape"]),
                      worst["numpy"] / seconds(worst), "%.1fx",
                      worst["numpy"] / seconds(worst) >= 20)
            against = "fread" if key[0] == "ours" else "fread_two"
            with_fread = [r for r in here if r[against]]
            if with_fread:
                worst = max(with_fread, key=lambda r: seconds(r) / r[against])
                check("10^%d, %s: at most 1.0x fread's parse (worst: %s)"
                      % (e, label, worst["shape"]),
                      seconds(worst) / worst[against], "%.2fx",
                      seconds(worst) / worst[against] <= 1.0)
        # A file in order either way takes no sort (one in descending order
        # is turned around): the goal is the sort's, over the other shapes.
        ordered = [r for r in here
                   if r["shape"] not in IN_ORDER_EITHER_WAY and r["order"] is not None]
        if ordered:
            lo = min(r["order"] for r in ordered)
            hi = max(r["order"] for r in ordered)
            lines.append("%-64s %-10s %s" % ("10^%d: ordering, slowest shape over fastest" % e,
                                             "%.2f" % (hi / lo) if lo > 0 else "-",
                                             "(no goal)"))
        # A node is 16 bytes: beyond the list itself the reading keeps no
        # more than its fixed buffers and tables, whatever the size.
        peak = max(r["ours"]["peak_per_value"] for r in here)
        extra_mb = (peak - 16.0) * 10 ** e / 2 ** 20
        check("10^%d: at most 16 bytes per value at the peak (%.2f), + fixed MB" % (e, peak),
              extra_mb, "%.1f MB", peak <= 16.0 or extra_mb <= 16.0)
    if 7 in sizes and 8 in sizes:
        growth = max(max(by[(s, 8)]["ours"]["total"], by[(s, 8)]["fresh"]) /
                     max(by[(s, 7)]["ours"]["total"], by[(s, 7)]["fresh"]) for s in SHAPES)
        check("10^8 in at most ten times the time of 10^7 (worst shape)", growth, "%.1fx",
              growth <= 10)
    print()
    print("== targets of the shape table ==")
    for line in lines:
        print(line)


def timed(fn, *args):
    t0 = time.perf_counter()
    result = fn(*args)
    return time.perf_counter() - t0, result


def reference(path):
    """The same work with NumPy and SciPy."""
    import numpy as np
    from scipy import stats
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

    # The figures veldrix-fit adds for one distribution: the log-likelihood
    # and the Kolmogorov-Smirnov statistic of the Normal.
    def figures(v):
        m, s = v.mean(), v.std(ddof=1)
        return stats.norm.logpdf(v, m, s).sum(), stats.kstest(v, "norm", (m, s)).statistic
    out["figures_normal"], _ = timed(figures, values)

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


def session(veldrix, script, path, directory):
    """Runs the binary headless on the file; its seconds and peak resident KB.

    The peak comes from /usr/bin/time when there is one: a child forked from
    this Python process inherits the high-water mark of the copy of Python
    it starts as, so its own rusage would report NumPy's memory too.
    """
    command = [veldrix, "--headless", "--script", script, "--printer", os.devnull, path]
    peak_file = os.path.abspath(os.path.join(directory, "session-peak.txt"))
    timer = "/usr/bin/time"
    if os.access(timer, os.X_OK):
        command = [timer, "-f", "%M", "-o", peak_file] + command
    t0 = time.perf_counter()
    child = subprocess.Popen(command, cwd=directory, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - t0
    peak_kb = usage.ru_maxrss
    if command[0] == timer:
        with open(peak_file) as f:
            peak_kb = int(f.read().split()[-1])
        os.remove(peak_file)
    return seconds, peak_kb


def fit_report(veldrix_fit, path):
    """veldrix-fit's whole run on the file: all eighteen fits, JSON report."""
    t0 = time.perf_counter()
    subprocess.run([veldrix_fit, "--format", "json", path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t0


def row(label, ours, theirs):
    if theirs is None:
        return "%-34s %12.4f %12s %9s" % (label, ours, "-", "-")
    ratio = theirs / ours if ours > 0 else float("inf")
    return "%-34s %12.4f %12.4f %8.1fx" % (label, ours, theirs, ratio)


def run_bench(bench, path):
    """The benchmark's figures for one file, as a dictionary."""
    line = subprocess.run([bench, path], check=True, capture_output=True,
                          text=True).stdout.strip().splitlines()[-1]
    # The C library writes a figure that is not a number as nan or inf,
    # which JSON spells NaN and Infinity.
    line = re.sub(r":(-?)(nan|inf)\b",
                  lambda m: ":" + ("NaN" if m.group(2) == "nan" else m.group(1) + "Infinity"),
                  line)
    return json.loads(line)


# The fits of the smoke run: those whose parameters the program accepts for
# its data (positive, Weibull-distributed values), with the row of each in
# the Fit menu.
SMOKE_FITS = {1: "Rectangular", 2: "Triangular", 3: "Normal", 4: "Gamma", 8: "Lognormal",
              9: "Exponential", 10: "Double Exponential", 11: "Gumbel", 13: "Logistic",
              15: "Weibull"}


def smoke_session(fits):
    """A headless session that plots the file and makes each of the fits."""
    lines = ["idle", "move 80 13", "move 80 22", "click 80 22", "idle"]
    for t in fits:
        y = 22 + 9 * (t - 1)
        lines += ["move 140 13", "move 140 %d" % y, "click 140 %d" % y, "idle"]
    return "\n".join(lines) + "\n"


def agree(ours, theirs):
    """Equal to the digits the benchmark prints (ten significant ones)."""
    return math.isclose(ours, theirs, rel_tol=1e-9, abs_tol=1e-300)


def smoke(args):
    """Runs the benchmark on small files and checks its figures against the program's."""
    bench = os.path.abspath(os.path.join(args.build, "bench", "veldrix-bench"))
    veldrix = os.path.abspath(os.path.join(args.build, "veldrix"))
    directory = os.path.abspath(args.data)
    os.makedirs(directory, exist_ok=True)
    script = os.path.join(directory, "smoke.vds")
    with open(script, "w") as f:
        f.write(smoke_session(SMOKE_FITS))
    problems = []
    rng = random.Random(20261222)
    for exponent in (3, 4):
        n = 10 ** exponent
        path = os.path.join(directory, "smoke-1e%d.txt" % exponent)
        with open(path, "w") as f:
            f.writelines("%.6g\n" % (100.0 * rng.weibullvariate(1.0, 1.5)) for _ in range(n))
        ours = run_bench(bench, path)
        report = os.path.join(directory, "smoke-state.txt")
        if os.path.exists(report):
            os.remove(report)
        status = subprocess.run([veldrix, "--headless", "--script", script, "--printer",
                                 os.devnull, "--state-report", report, path], cwd=directory,
                                capture_output=True, text=True, timeout=600).returncode
        if status != 255:
            problems.append("10^%d: veldrix ended with status %d" % (exponent, status))
            continue
        with open(report) as f:
            state = dict(line.split() for line in f if line.strip())

        def check(label, figure, expected):
            if not agree(figure, expected):
                problems.append("10^%d: %s: the benchmark has %r, the program %r"
                                % (exponent, label, figure, expected))

        if ours["n"] != n or int(state["raw_values"]) != n:
            problems.append("10^%d: %d values in the file, the benchmark read %d, the program %s"
                            % (exponent, n, ours["n"], state["raw_values"]))
        if ours["plot_ok"] != 1:
            problems.append("10^%d: the benchmark's plot failed" % exponent)
        for t, name in SMOKE_FITS.items():
            key = "fit%d_mse" % t
            if key not in state:
                problems.append("10^%d: the program did not fit the %s distribution" % (exponent, name))
                continue
            check("%s mse" % name, ours["mse%d" % t], float(state[key]))
        if "fit15_p1" in state:
            check("Weibull a", ours["weibull_a"], float(state["fit15_p1"]))
            check("Weibull b", ours["weibull_b"], float(state["fit15_p2"]))
    # The parser comparison runs, and its parsers agree with the reader on
    # the smoke files, to the bit.
    parsers = os.path.abspath(os.path.join(args.build, "bench", "veldrix-parsers"))
    smoke_files = [os.path.join(directory, "smoke-1e%d.txt" % e) for e in (3, 4)]
    for r in parser_runs(parsers, smoke_files):
        for key in ("from_chars_differ", "fast_float_differ"):
            if r.get(key, 0) != 0:
                problems.append("%s: %s on %d lines" % (os.path.basename(r["file"]), key,
                                                         r[key]))
    if problems:
        for line in problems:
            print("bench smoke: " + line, file=sys.stderr)
        return 1
    print("bench smoke: the benchmark ran on 10^3 and 10^4 values; its %d fits and the Weibull "
          "parameters agree with the program's, and the parsers compared agree with the "
          "reader" % len(SMOKE_FITS))
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--sizes", default="4,5,6,7")
    parser.add_argument("--data", default="out/bench")
    parser.add_argument("--shape-sizes", default=None,
                        help="sizes of the shape table (default 7,8 when --sizes reaches 7, "
                             "else the largest of --sizes; empty for none)")
    parser.add_argument("--numpy-up-to", type=int, default=7,
                        help="largest size at which NumPy runs in the shape table")
    parser.add_argument("--ml", action="store_true",
                        help="only the maximum-likelihood and bootstrap table")
    parser.add_argument("--smoke", action="store_true",
                        help="check on small files that the benchmark runs and agrees with "
                             "the program (no timings)")
    args = parser.parse_args()
    if args.smoke:
        return smoke(args)
    # The timed run needs NumPy everywhere; the smoke run above needs none.
    global np
    import numpy as np
    if args.ml:
        os.makedirs(args.data, exist_ok=True)
        ml_table(os.path.abspath(os.path.join(args.build, "veldrix-fit")), args.data)
        return 0
    exponents = [int(s) for s in args.sizes.split(",")]
    if args.shape_sizes is None:
        shape_sizes = [7, 8] if max(exponents) >= 7 else [max(exponents)]
    else:
        shape_sizes = [int(s) for s in args.shape_sizes.split(",") if s]
    bench = os.path.abspath(os.path.join(args.build, "bench", "veldrix-bench"))
    veldrix = os.path.abspath(os.path.join(args.build, "veldrix"))
    veldrix_fit = os.path.abspath(os.path.join(args.build, "veldrix-fit"))

    results = {}
    for e in exponents:
        ordered, shuffled = make_data(args.data, e)
        for kind, path in (("sorted", ordered), ("shuffled", shuffled)):
            ours = run_bench(bench, path)
            # NumPy needs minutes and many gigabytes for 10^8 values.
            theirs = reference(path) if e <= 7 and (kind == "shuffled" or e <= 6) else None
            script = os.path.abspath(os.path.join(args.data, "session.vds"))
            with open(script, "w") as f:
                f.write(SESSION)
            ours["session"], ours["session_peak_kb"] = session(veldrix, script, path, args.data)
            ours["fit_report"] = fit_report(veldrix_fit, path)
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
        print(row("veldrix-fit, all 18 fits and figures", ours["fit_report"], None))
        if theirs:
            print("%-34s %12s %12.4f" % ("  SciPy: log-lik and KS, Normal only", "",
                                           theirs["figures_normal"]))
        print("%-34s %12.1f" % ("resident bytes per loaded value", ours["rss_per_value"]))
        print("%-34s %12.1f" % ("  at most, while loading", ours["peak_per_value"]))
        print("%-34s %12.1f" % ("session's peak resident MB", ours["session_peak_kb"] / 1024))

    lo, hi = min(exponents), max(exponents)
    growth_keys = (("read", "read and order"), ("makebins", "histogram"),
                   ("fit3", "fit Normal"), ("fit8", "fit Lognormal"),
                   ("fit15", "fit Weibull"), ("plot", "plot"), ("print", "print"),
                   ("session", "session"), ("fit_report", "veldrix-fit report"))
    for first, last in ((lo, hi), (hi - 1, hi)):
        if first >= last or (first, "shuffled") not in results or (last, "shuffled") not in results:
            continue
        a, b = results[(first, "shuffled")][0], results[(last, "shuffled")][0]
        print()
        print("== growth from 10^%d to 10^%d values (shuffled; x%d in n) =="
              % (first, last, 10 ** (last - first)))
        for key, label in growth_keys:
            if a[key] > 0:
                print("%-34s %12.1fx" % (label, b[key] / a[key]))
        if (first, last) == (lo, hi) and hi - lo == 1:
            break

    print_targets(results)
    if shape_sizes:
        shape_table(bench, args.data, shape_sizes, args.numpy_up_to)
    ml_table(veldrix_fit, args.data)
    fit_memory_table(veldrix_fit, bench, args.data, max(exponents))
    return 0


# ---- maximum likelihood and the bootstrap --------------------------------------

ML_DISTS = ("normal", "lognormal", "gamma", "weibull", "exponential", "logistic", "gumbel")


def r_available():
    try:
        return subprocess.run(["Rscript", "-e", "library(fitdistrplus)"], capture_output=True,
                              timeout=120).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def scipy_ml_seconds(path):
    """SciPy's ML fits of the same distributions, each as an analyst would call it."""
    from scipy import stats
    load, v = timed(np.loadtxt, path)
    fits = {"normal": lambda: stats.norm.fit(v),
            "lognormal": lambda: stats.lognorm.fit(v, floc=0),
            "gamma": lambda: stats.gamma.fit(v, floc=0),
            "weibull": lambda: stats.weibull_min.fit(v, floc=0),
            "exponential": lambda: stats.expon.fit(v, floc=0),
            "logistic": lambda: stats.logistic.fit(v),
            "gumbel": lambda: stats.gumbel_r.fit(v)}
    seconds = {name: timed(fit)[0] for name, fit in fits.items()}
    seconds["load"] = load
    return seconds


def r_ml_seconds(path, niter):
    """fitdistrplus's fitdist for each distribution, and bootdist of the Gamma."""
    script = """
suppressMessages(library(fitdistrplus))
x <- scan("%s", quiet = TRUE)
t <- function(f) as.numeric(system.time(f)["elapsed"])
cat("normal", t(fitdist(x, "norm")), "\\n")
cat("lognormal", t(fitdist(x, "lnorm")), "\\n")
cat("gamma", t(fitdist(x, "gamma", lower = c(0, 0))), "\\n")
cat("weibull", t(fitdist(x, "weibull")), "\\n")
cat("exponential", t(fitdist(x, "exp")), "\\n")
cat("logistic", t(fitdist(x, "logis")), "\\n")
g <- fitdist(x, "gamma", lower = c(0, 0))
cat("bootstrap", t(bootdist(g, niter = %d)), "\\n")
""" % (path, niter)
    out = subprocess.run(["Rscript", "-e", script], capture_output=True, text=True,
                         check=True).stdout
    return {line.split()[0]: float(line.split()[1]) for line in out.splitlines() if line.strip()}


def ml_table(veldrix_fit, directory, exponent=5, resamples=1000, r_resamples=100):
    """veldrix-fit --method mle against SciPy's fit and R's fitdist, and the bootstrap."""
    rng = random.Random(29)
    n = 10 ** exponent
    path = os.path.join(directory, "gamma-1e%d.txt" % exponent)
    write_lines(path, [rng.gammavariate(3.0, 0.5) for _ in range(n)])

    def ours(*args):
        t0 = time.perf_counter()
        subprocess.run([veldrix_fit, "--format", "json"] + list(args) + [path], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.perf_counter() - t0

    print()
    print("== maximum likelihood on 10^%d Gamma(3, 2) values, seconds ==" % exponent)
    scipy = scipy_ml_seconds(path)
    r = r_ml_seconds(path, r_resamples) if r_available() else {}
    # veldrix-fit's figures are whole runs (start, read, histogram, the fit
    # with its figures and standard errors); SciPy's and R's the fit call
    # alone on values in memory, with reading the file on a line of its own.
    print("%-34s %12s %12s %12s" % ("fit (veldrix-fit: the whole run)", "veldrix-fit", "SciPy",
                                    "R fitdist"))
    print("%-34s %12s %12.4f %12s" % ("  reading the file (NumPy loadtxt)", "", scipy["load"], ""))
    for name in ML_DISTS:
        mine = ours("--method", "mle", "--dist", name)
        print("%-34s %12.4f %12.4f %12s" % (name, mine, scipy.get(name, float("nan")),
                                            "%.4f" % r[name] if name in r else "-"))
    mine = ours("--method", "mle", "--dist", "gamma", "--bootstrap", str(resamples))
    print("%-34s %12.4f %12s %12s" % ("Gamma, %d bootstrap resamples" % resamples, mine, "-",
                                      "%.1f (%d resamples)" % (r["bootstrap"], r_resamples)
                                      if "bootstrap" in r else "-"))
    mine = ours("--method", "mle", "--dist", "gamma", "--bootstrap", str(resamples),
                "--bootstrap-type", "parametric")
    print("%-34s %12.4f" % ("  parametric", mine))
    mine = ours("--method", "mle", "--dist", "gamma", "--gof-bootstrap", str(resamples))
    print("%-34s %12.4f" % ("Gamma, KS/CvM/AD p-values, %d" % resamples, mine))


def print_targets(results):
    """The speed and memory that Veldrix must show, each marked met or MISSED."""
    lines = []

    def check(label, figure, text, ok):
        lines.append("%-52s %-22s %s" % (label, text % figure, "met" if ok else "MISSED"))

    if (7, "shuffled") in results and results[(7, "shuffled")][1]:
        ours, theirs = results[(7, "shuffled")]
        ratio = theirs["read"] / ours["read"]
        check("read and order 10^7 shuffled: >= 6x NumPy", ratio, "%.1fx", ratio >= 6)
        check("read and order 10^7 shuffled: <= 0.5 s (aim)", ours["read"], "%.3f s",
              ours["read"] <= 0.5)
        check("makebins on 10^7: tens of ms or less (< 0.1 s)", ours["makebins"], "%.3f s",
              ours["makebins"] < 0.1)
        check("resident bytes per value, 10^7 loaded: <= 24", ours["rss_per_value"], "%.1f",
              ours["rss_per_value"] <= 24)
    if (6, "shuffled") in results and results[(6, "shuffled")][1]:
        ours, theirs = results[(6, "shuffled")]
        ratio = theirs["fit15"] / ours["fit15"]
        rel = abs(ours["weibull_b"] - theirs["weibull_b"]) / abs(theirs["weibull_b"])
        check("Weibull fit on 10^6: >= 30x SciPy", ratio, "%.1fx", ratio >= 30)
        check("Weibull b on 10^6: within 1e-4 of SciPy's", rel, "%.1e", rel <= 1e-4)
        slowest = max((ours["fit%d" % i], i) for i in range(1, 19) if i != 15)
        check("slowest other fit on 10^6 (%s): < 0.1 s" % NAMES[slowest[1] - 1], slowest[0],
              "%.4f s", slowest[0] < 0.1)
    if (6, "shuffled") in results and (7, "shuffled") in results:
        a, b = results[(6, "shuffled")][0], results[(7, "shuffled")][0]
        # Ten times the data may cost ten times as much, a little more for
        # the sort's n log n and the caches; 15 times marks a cost that grows
        # faster than that.
        worst = max((b[k] / a[k], label) for k, label in (
            ("read", "read"), ("makebins", "makebins"), ("fit3", "fit Normal"),
            ("fit8", "fit Lognormal"), ("fit15", "fit Weibull"), ("plot", "plot")) if a[k] > 0)
        check("cost growth 10^6 -> 10^7, worst (%s): <= 15x" % worst[1], worst[0], "%.1fx",
              worst[0] <= 15)
    if (8, "shuffled") in results:
        ours = results[(8, "shuffled")][0]
        check("10^8 values load and plot (session's peak MB)", ours["session_peak_kb"] / 1024,
              "%.0f MB", ours["n"] == 10 ** 8 and ours.get("plot_ok") == 1)
    if lines:
        print()
        print("== targets ==")
        for line in lines:
            print(line)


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

# ---- veldrix-fit's memory and time beside the reading ---------------------------


def fit_run_peak(veldrix_fit, args, path, threads):
    """veldrix-fit's seconds and peak resident KB (from /usr/bin/time) on the file."""
    env = dict(os.environ)
    env["VELDRIX_THREADS"] = str(threads)
    peak_file = os.path.abspath(path + ".fit-peak.txt")
    t0 = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file, veldrix_fit] + args + [path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    seconds = time.perf_counter() - t0
    with open(peak_file) as f:
        peak_kb = int(f.read().split()[-1])
    os.remove(peak_file)
    return seconds, peak_kb


def fit_memory_table(veldrix_fit, bench, directory, exponent):
    """Bytes a value at veldrix-fit's peak (its resident memory less that of a
    run on five values), and the seconds of all eighteen fits with their
    figures against the reading and plotting of the same file, on one thread,
    two and all of them."""
    if not os.access("/usr/bin/time", os.X_OK):
        print()
        print("(no /usr/bin/time: veldrix-fit's memory is not measured)")
        return
    _, path = make_data(directory, exponent)
    tiny = os.path.abspath(os.path.join(directory, "five-values.txt"))
    with open(tiny, "w") as f:
        f.write("1\n2\n3\n4\n5\n")
    n = 10 ** exponent
    cores = os.cpu_count() or 1
    print()
    print("== veldrix-fit on 10^%d values (shuffled file) ==" % exponent)
    print("%-34s %9s %12s %12s %9s" % ("run", "threads", "seconds", "bytes/value", "/ read"))
    for label, args in (("all 18 fits and figures", ["--format", "json"]),
                        ("--method mle", ["--format", "json", "--method", "mle"])):
        for threads in sorted({1, 2, cores}):
            load = veldrix_loads(bench, [path], 2, threads)[path]
            seconds, peak_kb = fit_run_peak(veldrix_fit, args, path, threads)
            _, base_kb = fit_run_peak(veldrix_fit, args, tiny, threads)
            per_value = (peak_kb - base_kb) * 1024.0 / n
            print("%-34s %9d %12.3f %12.1f %8.1fx" % (label, threads, seconds, per_value,
                                                      seconds / load["total"]))
    os.remove(tiny)


if __name__ == "__main__":
    sys.exit(main())
