"""The Dask engine against veldrix-fit: a real dask.distributed LocalCluster
of worker processes fits a Dask array, a bag of data files and a dataframe
column, and each report equals veldrix-fit --stream's on the same data
gathered in one file, digit for digit, whatever the partitions and workers.

Run by ctest with PYTHONPATH at the built package and VELDRIX_FIT at the
program; arguments: none."""

import os
import subprocess
import sys
import tempfile
import unittest

import dask.array as da
import dask.bag as db
import dask.dataframe as dd
import numpy as np
import pandas as pd
from distributed import Client, LocalCluster

import veldrix
import veldrix.dask

FIT = os.environ["VELDRIX_FIT"]


def cli_report(path, *options):
    run = subprocess.run([FIT, "--stream", *options, path], capture_output=True, text=True,
                         check=False)
    if run.returncode != 0:
        raise AssertionError(run.stderr)
    return run.stdout


def dataset(name):
    rng = np.random.default_rng(17)
    if name == "weibull":
        return 3.0 * rng.weibull(1.6, 6000)
    if name == "both signs":
        return rng.normal(0.5, 2.0, 5000)
    if name == "heavy tail":
        return rng.lognormal(0.0, 3.0, 4000)
    if name == "counts":
        return rng.poisson(4.5, 3000).astype(np.float64)
    raise KeyError(name)


class DaskEngine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.clusters = {}

    @classmethod
    def tearDownClass(cls):
        for client, cluster in cls.clusters.values():
            client.close()
            cluster.close()
        cls.dir.cleanup()

    def client_of(self, workers):
        if workers not in self.clusters:
            cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                   dashboard_address=None)
            self.clusters[workers] = (Client(cluster), cluster)
        return self.clusters[workers][0]

    def file_of(self, name, values):
        path = os.path.join(self.dir.name, name.replace(" ", "_") + ".txt")
        with open(path, "w", encoding="ascii") as out:
            out.writelines(repr(float(v)) + "\n" for v in values)
        return path

    def test_arrays_fit_as_the_file_whatever_the_partitions_and_workers(self):
        cases = [
            ("weibull", [], 1, 1),
            ("weibull", [], 7, 3),
            ("weibull", ["--bins", "9"], 16, 2),
            ("both signs", [], 5, 3),
            ("heavy tail", [], 3, 2),
            ("counts", ["--discrete"], 4, 3),
        ]
        for name, options, parts, workers in cases:
            with self.subTest(data=name, options=options, parts=parts, workers=workers):
                values = dataset(name)
                path = self.file_of(name, values)
                expected = cli_report(path, *options)
                self.client_of(workers)
                array = da.from_array(values, chunks=-(-len(values) // parts))
                bins = options[1] if "--bins" in options else None
                got = veldrix.dask.fit(array, bins=bins, discrete="--discrete" in options,
                                       format="text", name=path)
                self.assertEqual(got, expected)

    def test_bags_of_files_and_dataframe_columns_fit_as_the_file(self):
        values = dataset("weibull")
        whole = self.file_of("weibull", values)
        expected = cli_report(whole)
        self.client_of(3)
        # The same values cut into files of their own, some lines without
        # a number among them (the program passes over them).
        pieces = []
        for k, part in enumerate(np.array_split(values, 4)):
            path = os.path.join(self.dir.name, "part%d.txt" % k)
            with open(path, "w", encoding="ascii") as out:
                out.write("# part %d\n" % k)
                out.writelines(repr(float(v)) + "\n" for v in part)
            pieces.append(path)
        bag = db.read_text(pieces)
        self.assertEqual(veldrix.dask.fit(bag, format="text", name=whole), expected)
        frame = dd.from_pandas(pd.DataFrame({"x": values, "y": values * 2}), npartitions=6)
        self.assertEqual(veldrix.dask.fit(frame["x"], format="text", name=whole), expected)

    def test_summaries_merge_to_the_same_record_in_any_order(self):
        values = dataset("heavy tail")
        whole = veldrix.summarize(values)
        cases = [(2, False), (5, True), (len(values), False)]
        for parts, reverse in cases:
            with self.subTest(parts=parts, reverse=reverse):
                chunks = np.array_split(values, parts)
                if reverse:
                    chunks = chunks[::-1]
                merged = veldrix.Summary()
                for c in chunks:
                    merged = veldrix.merge(merged, veldrix.summarize(c))
                self.assertTrue(merged == whole)
                self.assertEqual(merged.to_bytes(), whole.to_bytes())

    def test_json_report_names_the_figures(self):
        values = dataset("weibull")
        report = veldrix.fit(veldrix.summarize(values), "normal,gamma")
        names = [f["name"] for f in report["fits"]]
        self.assertEqual(sorted(names), ["Gamma", "Normal"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
