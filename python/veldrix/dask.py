"""The Dask engine: veldrix's fits over the partitions of a Dask collection.

    import veldrix.dask
    report = veldrix.dask.fit(dask_array, "normal,gamma,weibull")

Each partition becomes a summary on its worker; the summaries are merged
as a tree, and only they travel.  Two kinds of further rounds reach the
partitions again: the counts of the program's bins, and each pass of the
Weibull iteration; each is a map over the partitions and a tree of merges,
whose sums are exact, so that the report has the same digits whatever the
number of partitions and workers.  The scheduler is Dask's own (a
dask.distributed Client when one is active).
"""

import dask
import numpy as np
from dask import delayed

import veldrix


def _tree(items, combine):
    items = list(items)
    while len(items) > 1:
        items = [delayed(combine)(items[i], items[i + 1]) if i + 1 < len(items) else items[i]
                 for i in range(0, len(items), 2)]
    return items[0]


def _lines_to_values(lines):
    return veldrix.values_of_lines(lines)


def _series_values(series):
    return np.asarray(series.to_numpy(dtype=np.float64))


def partitions(collection):
    """The partitions of a collection as delayed float arrays: the blocks of
    a Dask array, the values of the lines of each file of a bag read with
    dask.bag.read_text, the partitions of a dataframe column (a Series)."""
    import dask.array as da
    import dask.bag as db
    import dask.dataframe as dd
    if isinstance(collection, da.Array):
        return [delayed(np.ravel)(b) for b in collection.to_delayed().ravel()]
    if isinstance(collection, db.Bag):
        return [delayed(_lines_to_values)(p) for p in collection.to_delayed()]
    if isinstance(collection, dd.Series):
        return [delayed(_series_values)(p) for p in collection.to_delayed()]
    raise TypeError("veldrix.dask.fit takes a Dask array, bag of lines or dataframe column")


def _add_counts(a, b):
    return [x + y for x, y in zip(a, b)]


def fit(collection, dists="all", bins=None, discrete=False, format="json", name="(dask)"):
    """Fits the distributions to the values of the collection, as
    veldrix-fit --stream fits those of one file; `name` is the report's
    File."""
    parts = partitions(collection)
    summary = _tree([delayed(veldrix.summarize)(p) for p in parts], veldrix.merge).compute()

    def count_bins(tops, is_discrete):
        counts = [delayed(veldrix.bins_counted)(p, tops, is_discrete) for p in parts]
        return _tree(counts, _add_counts).compute()

    def weibull_pass(b, top):
        sums = [delayed(veldrix.pass_sums)(p, b, top) for p in parts]
        return _tree(sums, veldrix.merge_pass_sums).compute()

    return veldrix.fit(summary, dists, bins, discrete, format, name, count_bins, weibull_pass)
