"""The Python module against the program built beside it: the same JSON for
the same data and options, the same error texts, columns read as the table
file they stand for, and the same results from several threads at once.

Run by ctest (Python.Module) with PYTHONPATH at the build's python folder and
TALVEN_BINARY the program."""

import concurrent.futures
import csv
import json
import math
import os
import pathlib
import subprocess

import numpy as np
import pytest

import talven

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"
BINARY = os.environ.get("TALVEN_BINARY", str(ROOT / "build" / "talven"))


def command(*args):
    """The program's exit status, JSON results (or None) and standard error."""
    p = subprocess.run([BINARY, *args], capture_output=True, text=True, check=False)
    return p.returncode, (json.loads(p.stdout) if p.stdout.strip() else None), p.stderr


def command_json(*args):
    status, results, err = command(*args, "--json", "-")
    assert results is not None, err
    return results


def read_columns(path):
    """A CSV file as a dict of columns of texts ('' kept as it is)."""
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    return {name: [r[i] for r in rows[1:]] for i, name in enumerate(rows[0])}


def numeric(values):
    """Texts of a table's column as numbers, None for an empty cell or NA."""
    return [None if v in ("", "NA") else float(v) for v in values]


def without_name(results):
    """The results without the names the data was given by."""
    r = dict(results)
    name = r.pop("input", None)
    r.pop("title", None)
    if name:  # the notices name the input too
        r = json.loads(json.dumps(r).replace(json.dumps(name)[1:-1], "<input>"))
    return r


# --- Each function equals its command -------------------------------------

ANALYSES = [
    ("paired_ratings.roc", {}, []),
    ("paired_ratings.roc", {"test": "bivariate", "pauc": (0, 0.2)}, ["--test", "bivariate", "--pauc", "0,0.2"]),
    ("paired_continuous.roc", {"thresholds": True}, ["--thresholds"]),
    ("partially_paired.roc", {"test": "tpf", "fpf": 0.1}, ["--test", "tpf", "--fpf", "0.1"]),
    ("rating_one_test.roc", {}, []),
    ("old_form.roc", {}, []),
    ("three_tests.roc", {"all": True, "each": True}, ["--all", "--each"]),
    ("three_tests.roc", {"datasets": (1, 3)}, ["--datasets", "1,3"]),
    ("scores.csv", {}, []),
    ("scores.csv", {"pauc": [0, 0.2], "each": True, "strict": True}, ["--pauc", "0,0.2", "--each", "--strict"]),
    ("scores.csv", {"tests": ["forest", "logistic"], "direction": {"forest": "low"}},
     ["--tests", "forest,logistic", "--direction", "forest=low"]),
    ("reader_study_long.csv", {"long": True, "reader": "reader", "modality": "modality", "value": "rating",
                               "datasets": 1},
     ["--long", "--reader", "reader", "--modality", "modality", "--value", "rating", "--datasets", "1"]),
]


@pytest.mark.parametrize("name,options,args", ANALYSES)
def test_analyze_equals_the_command(name, options, args):
    path = str(EXAMPLES / name)
    assert talven.analyze(path, **options) == command_json("analyze", path, *args)


MRMC = [
    ("reader_study_long.csv", {}, []),
    ("franken_reader_study.csv", {}, []),
    ("franken_reader_study.csv", {"cov": "bootstrap", "boot": 200, "seed": 7},
     ["--cov", "bootstrap", "--boot", "200", "--seed", "7"]),
    ("franken_reader_study.csv", {"cov": "delong", "modalities": ["TREAT1", "TREAT2"]},
     ["--cov", "delong", "--modalities", "TREAT1,TREAT2"]),
    ("franken_reader_study.csv", {"fom": "binormal", "alpha": 0.01}, ["--fom", "binormal", "--alpha", "0.01"]),
]


@pytest.mark.parametrize("name,options,args", MRMC)
def test_mrmc_equals_the_command(name, options, args):
    path = str(EXAMPLES / name)
    assert talven.mrmc(path, **options) == command_json("mrmc", path, *args)


# The Franken study planned for 6 readers and power 0.8 (Hillis and Schartz
# 2018 find K = 121 cases and power 0.800446896).
FRANKEN = str(EXAMPLES / "franken_reader_study.csv")
PLAN = {"effect": 0.05, "readers": 6, "target_power": 0.8}
PLAN_ARGS = ["--effect", "0.05", "--readers", "6", "--target-power", "0.8"]


def the_plan(results):
    """The rows of a plan: its readers, cases and power."""
    return [(r["analysis"], r["readers"], r["cases"], r["power"], r["reached"]) for r in results["rows"]]


def test_power_from_a_study_file_equals_the_command():
    results = talven.power(FRANKEN, **PLAN)
    assert results == command_json("power", FRANKEN, *PLAN_ARGS)
    [row] = results["rows"]
    assert (row["analysis"], row["readers"], row["cases"], row["reached"]) == ("rrrc", 6, 121, True)
    assert row["power"] == pytest.approx(0.800446896, abs=5e-10)


def test_power_from_the_dict_of_mrmc_equals_the_command_on_its_json(tmp_path):
    pilot = talven.mrmc(FRANKEN)
    (tmp_path / "mrmc.json").write_text(json.dumps(pilot))
    results = talven.power(pilot, **PLAN, analysis="all")
    theirs = command_json("power", str(tmp_path / "mrmc.json"), *PLAN_ARGS, "--analysis", "all")
    assert results["input"] == "mrmc.json"
    assert without_name(results) == without_name(theirs)
    assert the_plan(results)[0] == the_plan(talven.power(FRANKEN, **PLAN))[0]


def test_power_from_components_equals_the_command():
    c = talven.power(FRANKEN, **PLAN)["components"]
    components = {"var_tr": c["var_tr"], "var": c["var_error"], "cov1": c["cov1"], "cov2": c["cov2"],
                  "cov3": c["cov3"], "cases": int(c["cases"])}
    results = talven.power(components, **PLAN, alpha=0.05)
    text = ",".join(f"{k}={v!r}" for k, v in components.items())
    assert results == command_json("power", "--components", text, *PLAN_ARGS, "--alpha", "0.05")
    assert the_plan(results) == the_plan(talven.power(FRANKEN, **PLAN))


@pytest.mark.parametrize("pilot,options,args", [
    (FRANKEN, {"effect": 0.05, "readers": 6}, ["--effect", "0.05", "--readers", "6"]),
    (FRANKEN, {**PLAN, "readers": "1"}, [*PLAN_ARGS[:2], "--readers", "1", *PLAN_ARGS[4:]]),
    (str(EXAMPLES / "no_such_file.csv"), PLAN, PLAN_ARGS),
    ({"var_tr": 0.001, "var": 0.0008}, PLAN, ["--components", "var_tr=0.001,var=0.0008", *PLAN_ARGS]),
])
def test_an_error_of_power_is_a_value_error_with_its_text(pilot, options, args):
    positional = [pilot] if isinstance(pilot, str) else []
    status, results, err = command("power", *positional, *args, "--json", "-")
    assert status != 0 and results is None and err.strip()
    with pytest.raises(ValueError) as e:
        talven.power(pilot, **options)
    assert str(e.value) == err.strip()


def test_a_pilot_that_cannot_be_used_is_named_as_the_dict_it_was():
    pilot = talven.mrmc(FRANKEN)
    del pilot["components"]["planning"]
    with pytest.raises(ValueError, match="^talven: mrmc.json: .*planning block"):
        talven.power(pilot, **PLAN)
    with pytest.raises(TypeError):
        talven.power(42, **PLAN)


@pytest.mark.parametrize("src,dst,options,args", [
    ("scores.csv", "out.roc", {}, []),
    ("scores.csv", "out.roc", {"tests": "forest", "direction": "forest=low"},
     ["--tests", "forest", "--direction", "forest=low"]),
    ("paired_ratings.roc", "out.tsv", {}, []),
])
def test_convert_writes_what_the_command_writes(tmp_path, src, dst, options, args):
    mine, theirs = tmp_path / ("module_" + dst), tmp_path / ("command_" + dst)
    done = talven.convert(str(EXAMPLES / src), mine, **options)
    status, _, err = command("convert", str(EXAMPLES / src), str(theirs), *args)
    assert status == 0
    assert mine.read_bytes() == theirs.read_bytes()
    assert done["messages"] == err.replace(str(theirs), str(mine)).splitlines()
    assert done["output"] == str(mine)


def test_an_output_file_is_written_as_the_command_writes_it(tmp_path):
    path = str(EXAMPLES / "paired_ratings.roc")
    results = talven.analyze(path, report=tmp_path / "module.txt", concise=True)
    command_json("analyze", path, "--report", str(tmp_path / "command.txt"), "--concise")
    assert results["analyses"][0]["status"] == "ok"
    mine = (tmp_path / "module.txt").read_text()
    theirs = (tmp_path / "command.txt").read_text()
    assert mine and mine.splitlines()[2:] == theirs.splitlines()[2:]  # the run's date and time aside


# --- Columns are the table they stand for ----------------------------------

def test_columns_give_the_results_of_the_same_table_file():
    path = EXAMPLES / "scores.csv"
    texts = read_columns(path)
    assert without_name(talven.analyze(texts, pauc=(0, 0.2))) == without_name(talven.analyze(str(path), pauc=(0, 0.2)))
    as_numbers = {"id": texts["id"], "truth": [int(t) for t in texts["truth"]],
                  "logistic": numeric(texts["logistic"]), "forest": numeric(texts["forest"])}
    a, b = talven.analyze(as_numbers), talven.analyze(str(path))
    assert a["title"] == talven.COLUMNS_NAME and a["input"] == talven.COLUMNS_NAME
    assert without_name(a)["analyses"] == without_name(b)["analyses"]
    assert a["source"] == b["source"]


def test_numpy_arrays_equal_lists_and_nan_is_a_missing_value():
    texts = read_columns(EXAMPLES / "scores.csv")
    lists = {"truth": [int(t) for t in texts["truth"]], "logistic": numeric(texts["logistic"]),
             "forest": numeric(texts["forest"])}
    arrays = {"truth": np.array(lists["truth"], dtype=np.int64),
              "logistic": np.array([math.nan if v is None else v for v in lists["logistic"]]),
              "forest": np.array([math.nan if v is None else v for v in lists["forest"]], dtype=np.float64)}
    from_lists, from_arrays = talven.analyze(lists), talven.analyze(arrays)
    assert from_arrays == from_lists
    assert from_lists["analyses"][0]["design"] == "partially paired"


def test_reader_study_columns_equal_the_long_table():
    path = EXAMPLES / "franken_reader_study.csv"
    texts = read_columns(path)
    columns = {"reader": np.array(texts["reader"]), "modality": texts["modality"],
               "case": np.array([int(c) for c in texts["case"]]), "truth": [int(t) for t in texts["truth"]],
               "rating": np.array([float(r) for r in texts["rating"]])}
    mine, theirs = talven.mrmc(columns), talven.mrmc(str(path))
    assert mine["input"] == talven.COLUMNS_NAME
    mine.pop("input"), theirs.pop("input")
    assert mine == theirs


def test_a_pandas_dataframe_is_its_columns():
    pd = pytest.importorskip("pandas")
    texts = read_columns(EXAMPLES / "scores.csv")
    lists = {"truth": [int(t) for t in texts["truth"]], "logistic": numeric(texts["logistic"]),
             "forest": numeric(texts["forest"])}
    assert talven.analyze(pd.DataFrame(lists)) == talven.analyze(lists)
    # pandas' own missing value, in a column of nullable integers.
    truth = [1, 0, None, 1, 0, 1, 0, 0]
    frame = pd.DataFrame({"truth": pd.array(truth, dtype="Int64"), "a": [5, 1, 3, 4, 2, 6, 2.5, 4.5]})
    from_frame = talven.analyze(frame)
    assert from_frame == talven.analyze({"truth": truth, "a": [5, 1, 3, 4, 2, 6, 2.5, 4.5]})
    assert [r["line"] for r in from_frame["source"]["rows_refused"]] == [4]


def test_the_table_reader_checks_columns_as_it_checks_a_file(tmp_path):
    columns = {"truth": [1, 0, 1, 0, 1], "a": [0.3, "x", 0.5, 0.1, 0.7]}
    with open(tmp_path / talven.COLUMNS_NAME, "w") as f:
        f.write("truth,a\n1,0.3\n0,x\n1,0.5\n0,0.1\n1,0.7\n")
    p = subprocess.run([BINARY, "analyze", talven.COLUMNS_NAME, "--json", "-"], cwd=tmp_path,
                       capture_output=True, text=True, check=False)
    assert p.returncode == 1
    with pytest.raises(ValueError) as e:
        talven.analyze(columns)
    assert str(e.value) == p.stderr.strip()
    assert 'columns.csv:3: column "a": "x" is not a number' in str(e.value)


def test_a_refused_row_is_a_notice_in_the_results():
    # A row without its truth is refused and named, and the analysis goes on.
    columns = {"truth": [1, 0, None, 1, 0, 1, 0, 0], "a": [5, 1, 3, 4, 2, 6, 2.5, 4.5]}
    results = talven.analyze(columns)
    assert results["analyses"][0]["status"] == "ok"
    assert results["source"]["rows_read"] == 8
    assert [r["line"] for r in results["source"]["rows_refused"]] == [4]


# --- Errors ----------------------------------------------------------------

ERRORS = [
    ("analyze", "paired_ratings.roc", {"bogus": True}, ["--bogus"]),
    ("analyze", "paired_ratings.roc", {"test": "nope"}, ["--test", "nope"]),
    ("analyze", "paired_ratings.roc", {"fpf": 0.1}, ["--fpf", "0.1"]),
    ("analyze", "paired_ratings.roc", {"datasets": 1, "all": True}, ["--datasets", "1", "--all"]),
    ("analyze", "paired_ratings.roc", {"truth": "x"}, ["--truth", "x"]),
    ("analyze", "no_such_file.csv", {}, []),
    ("analyze", "scores.csv", {"truth": "nothere"}, ["--truth", "nothere"]),
    ("mrmc", "no_such_file.csv", {}, []),
    ("mrmc", "franken_reader_study.csv", {"fom": "nope"}, ["--fom", "nope"]),
    ("mrmc", "franken_reader_study.csv", {"modalities": "TREAT1,NONE"}, ["--modalities", "TREAT1,NONE"]),
]


@pytest.mark.parametrize("cmd,name,options,args", ERRORS)
def test_an_error_of_the_command_is_a_value_error_with_its_text(cmd, name, options, args):
    path = str(EXAMPLES / name)
    status, _, err = command(cmd, path, *args, "--json", "-")
    assert status != 0 and err.strip()
    with pytest.raises(ValueError) as e:
        getattr(talven, cmd)(path, **options)
    assert str(e.value) == err.strip()


def test_a_failed_analysis_stays_in_the_results():
    # Degenerate data: the analysis is recorded, as the command records it.
    columns = {"truth": [1, 1, 0, 0, 1, 0], "a": [1, 2, 3, 4, 0.5, 5]}
    results = talven.analyze(columns)
    assert results["analyses"][0]["status"] == "degenerate"
    assert results["analyses"][0]["messages"]


@pytest.mark.parametrize("data,options,message", [
    ({"truth": [1, 0], "a": [1.0]}, {}, "different lengths"),
    ({}, {}, "no column"),
    (str(EXAMPLES / "scores.csv"), {"json": "out.json"}, "json"),
    (str(EXAMPLES / "scores.csv"), {"report": "-"}, "standard output"),
    (str(EXAMPLES / "scores.csv"), {"help": True}, "help"),
])
def test_what_only_the_module_can_get_wrong(data, options, message):
    with pytest.raises(ValueError, match=message):
        talven.analyze(data, **options)


def test_data_of_another_kind_is_a_type_error():
    with pytest.raises(TypeError):
        talven.analyze(42)
    with pytest.raises(TypeError):
        talven.analyze({"truth": "1010"})


def test_a_path_that_starts_with_a_dash_is_a_file(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "-scores.csv").write_bytes((EXAMPLES / "scores.csv").read_bytes())
    assert without_name(talven.analyze("-scores.csv")) == without_name(talven.analyze(str(EXAMPLES / "scores.csv")))


# --- Threads ---------------------------------------------------------------

def test_calls_from_several_threads_give_the_results_of_one_at_a_time():
    texts = read_columns(EXAMPLES / "scores.csv")
    jobs = [
        lambda: talven.analyze(str(EXAMPLES / "three_tests.roc"), all=True, each=True),
        lambda: talven.analyze(str(EXAMPLES / "paired_ratings.roc"), test="bivariate"),
        lambda: talven.analyze(str(EXAMPLES / "scores.csv"), pauc=(0, 0.2), thresholds=True),
        lambda: talven.analyze(texts),
        lambda: talven.mrmc(str(EXAMPLES / "franken_reader_study.csv")),
        lambda: talven.mrmc(str(EXAMPLES / "reader_study_long.csv"), fom="binormal"),
    ]
    alone = [job() for job in jobs]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        together = list(pool.map(lambda i: jobs[i % len(jobs)](), range(8 * len(jobs))))
    for i, results in enumerate(together):
        assert results == alone[i % len(jobs)], f"job {i % len(jobs)} differs when run with the others"
