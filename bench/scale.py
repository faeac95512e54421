#!/usr/bin/python3
"""Veldrix at scale: a stream of values never stored, and the Dask engine.

1. veldrix-values N | veldrix-fit --stream - : the time, the peak memory
   (the resident set of veldrix-fit, from the kernel's accounting of the
   child) and the throughput, for N = 10^9 by default; and, at 10^7, the
   normal mode on the same pipe beside it (reading speed, memory).
2. The Dask engine on 10^8 values in 16 partitions, each made on its
   worker from its own seed (nothing stored), on a LocalCluster of worker
   processes against the same partitions in this one process (Dask's
   synchronous scheduler); the two reports must be equal.

    bench/scale.py BUILD_DIR [--values 1e9] [--dask-values 1e8] [--partitions 16]
                   [--workers 4] [--skip-stream] [--skip-dask]
"""
import argparse
import os
import subprocess
import sys
import time


def peak_of_child(build, n, options):
    """As run_pipe, with the peak resident set from wait4."""
    gen = subprocess.Popen([os.path.join(build, "bench", "veldrix-values"), str(n)],
                           stdout=subprocess.PIPE)
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.dup2(gen.stdout.fileno(), 0)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.execv(os.path.join(build, "veldrix-fit"),
                 ["veldrix-fit", *options, "-"])
    gen.stdout.close()
    _, status, usage = os.wait4(pid, 0)
    seconds = time.monotonic() - start
    gen.wait()
    if status != 0:
        sys.exit("veldrix-fit ended with status %d" % status)
    return seconds, usage.ru_maxrss * 1024


def stream_bench(build, n):
    dists = ["--dist", "normal,gamma,lognormal,exponential"]
    print("Stream: veldrix-values N | veldrix-fit --stream %s -" % dists[1])
    print("%12s %10s %14s %14s %12s" % ("values", "seconds", "values/s", "MB/s", "peak RSS"))
    bytes_per_value = 8.2  # six significant digits and a line end, on average
    for count, mode in ((10 ** 7, "normal"), (10 ** 7, "stream"), (n, "stream")):
        options = dists + (["--stream"] if mode == "stream" else [])
        seconds, peak = peak_of_child(build, count, options)
        print("%12.0e %10.2f %14.3g %14.1f %10.1f MB  (%s)" %
              (count, seconds, count / seconds, count * bytes_per_value / seconds / 1e6,
               peak / 2 ** 20, mode))


def dask_bench(build, n, partitions, workers):
    sys.path.insert(0, os.path.join(build, "python"))
    import dask
    import numpy as np
    from dask import delayed
    from distributed import Client, LocalCluster

    import veldrix
    import veldrix.dask
    import dask.array as da

    size = n // partitions

    def part(k):
        rng = np.random.default_rng(1000 + k)
        return 100.0 * rng.weibull(1.5, size)

    blocks = [da.from_delayed(delayed(part)(k), shape=(size,), dtype=np.float64)
              for k in range(partitions)]
    array = da.concatenate(blocks)
    dists = "normal,gamma,lognormal,exponential,weibull"
    print("\nDask: %.0e values in %d partitions, fits of %s" % (n, partitions, dists))
    with dask.config.set(scheduler="synchronous"):
        start = time.monotonic()
        one = veldrix.dask.fit(array, dists, format="text", name="bench")
        single = time.monotonic() - start
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           dashboard_address=None)
    client = Client(cluster)
    start = time.monotonic()
    many = veldrix.dask.fit(array, dists, format="text", name="bench")
    spread = time.monotonic() - start
    client.close()
    cluster.close()
    print("  one process:            %8.2f s  (%.3g values/s)" % (single, n / single))
    print("  LocalCluster, %2d workers: %8.2f s  (%.3g values/s)" % (workers, spread, n / spread))
    print("  reports equal: %s" % (one == many))
    if one != many:
        sys.exit("the reports differ")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build")
    p.add_argument("--values", type=float, default=1e9)
    p.add_argument("--dask-values", type=float, default=1e8)
    p.add_argument("--partitions", type=int, default=16)
    p.add_argument("--workers", type=int, default=4)
    p.add_argument("--skip-stream", action="store_true")
    p.add_argument("--skip-dask", action="store_true")
    a = p.parse_args()
    if not a.skip_stream:
        stream_bench(a.build, int(a.values))
    if not a.skip_dask:
        dask_bench(a.build, int(a.dask_values), a.partitions, a.workers)


if __name__ == "__main__":
    main()
