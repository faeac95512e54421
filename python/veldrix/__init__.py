"""Veldrix's fits from summaries of any amount of data.

A summary holds what the program's estimators, its histogram and the
figures of fit need of a set of observations: the count, the ends, exact
sums (so that merging in any order gives the same digits) and a fine
histogram.  Summaries of parts merge into the summary of the whole, and
fit() fits from one as ``veldrix-fit --stream`` does.

    import veldrix
    s = veldrix.summarize(values)
    report = veldrix.fit(veldrix.merge(s, other), "normal,gamma")

veldrix.dask.fit(collection) does the same over the partitions of a Dask
array, a bag of data files or a dataframe column.
"""

import json

import numpy as np

from . import _veldrix

Summary = _veldrix.Summary
PassSums = _veldrix.PassSums


def summarize(values):
    """The summary of an array of finite numbers."""
    s = Summary()
    s.add(np.ascontiguousarray(np.asarray(values, dtype=np.float64).ravel()))
    return s


def merge(a, b):
    """A new summary of the values of both."""
    s = Summary()
    s.merge(a)
    s.merge(b)
    return s


def values_of_lines(lines):
    """The observations of lines of a data file, read as the program reads
    them (the first token of a line; lines without a number give none)."""
    return _veldrix.values_of_lines(list(lines))


def pass_sums(values, b, top):
    """The sums of one pass of the Weibull iteration over an array."""
    p = PassSums()
    p.add(np.ascontiguousarray(np.asarray(values, dtype=np.float64).ravel()), b, top)
    return p


def merge_pass_sums(a, b):
    p = PassSums()
    p.merge(a)
    p.merge(b)
    return p


def bins_counted(values, tops, discrete):
    """The values of an array counted into the program's bins."""
    return _veldrix.bins_counted(
        np.ascontiguousarray(np.asarray(values, dtype=np.float64).ravel()), list(tops), discrete)


def fit(summary, dists="all", bins=None, discrete=False, format="json", name="(summary)",
        count_bins=None, weibull_pass=None):
    """Fits the distributions (Fit-menu names, commas) to the summary.

    count_bins(tops, discrete) -> counts and weibull_pass(b, top) -> PassSums,
    when given, reach the observations again: the first counts them into the
    program's bins (else a fine bin across an edge of one is counted in the
    bin of its lowest value), the second makes a pass of the Weibull
    iteration (else the Weibull is not fitted).  The report is veldrix-fit's
    in the format asked for (json: a dict).
    """
    text = _veldrix.fit(summary, dists, "" if bins is None else str(bins), discrete, format,
                        name, count_bins, weibull_pass)
    return json.loads(text) if format == "json" else text
