#!/usr/bin/python3
"""Time of talven.analyze from Python: CALLS calls (default 1,000) on studies
of CASES cases each (default 100, half actually-negative, half
actually-positive), each study its own draw, of two kinds: one test rated
on a 5-point scale (the single-condition fit), and two paired continuous
tests (the bivariate fit, a category per distinct value, and the area
test).  The ratings are given three ways: as columns of NumPy arrays, as a
dict of lists, and as a path to the same data written as a table file; then
the same calls spread over THREADS threads (default: one per core).

Usage: PYTHONPATH=build-run/python bench/python_analyze.py [CALLS] [CASES] [THREADS]
(the optimised module of `make python`).  Every call must end with final
estimates, and the threads' results must be those of the calls one at a
time; the script fails if not."""

import concurrent.futures
import functools
import os
import sys
import tempfile
import time

import numpy as np

import talven

calls = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
cases = int(sys.argv[2]) if len(sys.argv) > 2 else 100
threads = int(sys.argv[3]) if len(sys.argv) > 3 else (os.cpu_count() or 1)

rng = np.random.default_rng(4711)
truth = np.repeat([0, 1], [cases // 2, cases - cases // 2])
ratings, continuous = [], []
for _ in range(calls):
    latent = rng.normal(size=cases) + 1.2 * truth
    ratings.append({"truth": truth, "rating": np.digitize(latent, [-0.5, 0.2, 0.9, 1.6]) + 1})
    common = rng.normal(size=cases)
    a = 0.7 * common + 0.7 * rng.normal(size=cases) + 1.2 * truth
    b = 0.7 * common + 0.7 * rng.normal(size=cases) + 0.9 * truth
    continuous.append({"truth": truth, "test_a": np.round(a, 4), "test_b": np.round(b, 4)})
as_lists = [{k: v.tolist() for k, v in s.items()} for s in ratings]

folder = tempfile.mkdtemp()
paths = []
for i, s in enumerate(as_lists):
    path = os.path.join(folder, f"study{i}.csv")
    with open(path, "w") as f:
        f.write("truth,rating\n")
        for row in zip(s["truth"], s["rating"]):
            f.write(",".join(str(v) for v in row) + "\n")
    paths.append(path)


def check(results):
    for an in results["analyses"]:
        if an["status"] != "ok":
            sys.exit(f"an analysis ended with {an['status']}: {an['messages']}")


def timed(label, items, workers=1, **options):
    analyze = functools.partial(talven.analyze, **options)
    start, cpu = time.perf_counter(), time.process_time()
    if workers == 1:
        out = [analyze(x) for x in items]
    else:
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            out = list(pool.map(analyze, items))
    wall, cpu = time.perf_counter() - start, time.process_time() - cpu
    for r in out:
        check(r)
    print(f"{label:36s} {calls} calls: {wall:7.3f} s wall, {cpu:7.3f} s CPU, {1000 * wall / calls:6.3f} ms a call")
    return out


print(f"talven.analyze, {cases} cases a study ({talven.__file__})")
first = timed("ratings, NumPy columns", ratings, ratings="rating")
timed("ratings, lists", as_lists, ratings="rating")
timed("ratings, table files", paths, ratings="rating")
together = timed(f"ratings, NumPy columns, {threads} threads", ratings, threads, ratings="rating")
if together != first:
    sys.exit("the threads' results differ from those of the calls one at a time")
timed("two continuous tests, NumPy columns", continuous)
for p in paths:
    os.remove(p)
os.rmdir(folder)
