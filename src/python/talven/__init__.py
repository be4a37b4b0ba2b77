"""TALVEN from Python: ROC analyses and reader studies.

Each function runs the command of the same name inside this process and
returns the command's JSON results as a plain dict::

    import talven
    r = talven.analyze("scores.csv", pauc=(0, 0.2))
    r["analyses"][0]["conditions"][0]["az"]

The keyword arguments are the command's long options, with ``_`` for ``-``
(``plot_caption=True`` is ``--plot-caption``): a flag takes True, an option
its value (a number, a text, a list or tuple joined with commas, a dict of
NAME: VALUE pairs joined as ``NAME=VALUE``); None and False leave an option
out.  The command parses and checks them as on the command line, and what it
would print as an error is raised as ValueError with the same text.  The
notices of an analysis stay in the dict.

``data`` is a path (any file the command reads) or columns: a dict of
equal-length sequences or NumPy arrays, or a pandas DataFrame, with None or
NaN for a missing value.  Columns are written as the text of the table file
they stand for (a header of the column names, one row per case) and read by
the command's own table reader, so that the same checks and notices apply;
in messages and in the results the table is named ``columns.csv``.
``analyze`` reads that text in memory; the other commands read it from a
temporary file.
"""

import json
import math
import os
import tempfile

from . import _talven

__all__ = ["analyze", "mrmc", "power", "convert"]

# The name the columns' table has in messages and results.
COLUMNS_NAME = "columns.csv"

# The name the JSON of a dict from mrmc() has in messages and results.
MRMC_NAME = "mrmc.json"

# The options that name an output file: a run that writes one takes its
# turn with the others (see _talven.run).
_FILE_OUTPUTS = ("report", "plot", "table", "json")


def _option_text(value):
    """The text of an option's value as the command line writes it."""
    if isinstance(value, (str, os.PathLike)):
        return os.fspath(value)
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, dict):
        return ",".join(f"{_option_text(k)}={_option_text(v)}" for k, v in value.items())
    if isinstance(value, (list, tuple)):
        return ",".join(_option_text(v) for v in value)
    return str(value)


def _arguments(positionals, options, json_results=True):
    """The command line of the positional paths and the keyword options (and
    the JSON results to standard output), and whether it names an output
    file."""
    args = []
    for p in positionals:
        # A path is a file name: one that starts with '-' is not an option
        # (and '-' not the standard input).
        args.append("./" + p if p.startswith("-") else p)
    writes_files = False
    for name, value in options.items():
        if name in ("help", "version"):
            raise ValueError(f"{name}: the module has no --{name}; see help(talven) and the reference (docs/REFERENCE.md)")
        if name == "json":
            raise ValueError("json: the JSON results are what the function returns (write them with json.dump)")
        if value is None or value is False:
            continue
        option = "--" + name.replace("_", "-")
        if value is True:
            args.append(option)
            continue
        text = _option_text(value)
        if name in _FILE_OUTPUTS:
            if text == "-":
                raise ValueError(f"{name}='-': standard output is not an output here; give a file name")
            writes_files = True
        args.append(option + "=" + text)
    if json_results:
        args.append("--json=-")
    return args, writes_files


def _cell(value):
    """A value as a table cell: '' for a missing value."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, float):
        return "" if math.isnan(value) else repr(value)
    if isinstance(value, str):
        return value
    try:
        if value != value:  # NaN of other number types
            return ""
    except (TypeError, ValueError):
        pass
    return str(value)


def _quoted(cell):
    """A cell of a comma-separated table, quoted when it must be."""
    if any(c in cell for c in ',"\r\n') or cell != cell.strip():
        return '"' + cell.replace('"', '""') + '"'
    return cell


def _column_values(column):
    """The values of one column as a list, with None where it is missing."""
    if hasattr(column, "isna") and hasattr(column, "tolist"):  # a pandas Series
        missing = column.isna().tolist()
        return [None if m else v for v, m in zip(column.astype(object).tolist(), missing)]
    if hasattr(column, "tolist"):  # a NumPy array
        return column.tolist()
    if isinstance(column, (str, bytes)):
        raise TypeError("a column is a sequence of values, not a text")
    return list(column)


def _number_kind(column):
    """'i' for a NumPy array of whole numbers, 'f' for one of floating-point
    numbers (NaN its missing value), None for any other column: the kinds
    whose cells are written without looking at each value's type."""
    kind = getattr(getattr(column, "dtype", None), "kind", None)
    if kind in ("i", "u") and not hasattr(column, "isna"):
        return "i"
    if kind == "f" and not hasattr(column, "isna"):
        return "f"
    return None


def _columns(data):
    """The columns of `data` (a dict or a DataFrame) as (name, values, kind)
    triples (kind as _number_kind says), or None when `data` is a path."""
    if isinstance(data, (str, os.PathLike)):
        return None
    if isinstance(data, dict):
        items = list(data.items())
    elif hasattr(data, "columns") and hasattr(data, "items") and hasattr(data, "isna"):  # a DataFrame
        items = list(data.items())
    else:
        raise TypeError(
            "data is a path or columns (a dict of equal-length sequences or NumPy arrays, or a pandas DataFrame), "
            f"not {type(data).__name__}")
    if not items:
        raise ValueError("columns: no column given")
    columns = [(str(name), _column_values(values), _number_kind(values)) for name, values in items]
    lengths = {len(v) for _, v, _ in columns}
    if len(lengths) > 1:
        sizes = ", ".join(f"{name!r} {len(v)}" for name, v, _ in columns)
        raise ValueError(f"columns: the columns have different lengths ({sizes}); each holds one value per row")
    return columns


def _cells(values, kind=None):
    """The cells of one column (numbers in their shortest exact text); `kind`
    as _number_kind says."""
    if kind == "i":
        return list(map(str, values))
    if kind == "f":
        cells = list(map(repr, values))
        return ["" if c == "nan" else c for c in cells] if "nan" in cells else cells
    cells = []
    for v in values:
        t = type(v)
        if t is float:
            cells.append("" if v != v else repr(v))
        elif t is int:
            cells.append(str(v))
        else:
            cells.append(_quoted(_cell(v)))
    return cells


def _table_text(columns):
    lines = [",".join(_quoted(name) for name, _, _ in columns)]
    lines += map(",".join, zip(*(_cells(values, kind) for _, values, kind in columns)))
    return "\n".join(lines) + "\n"


def _failed_input(results):
    """True when the command could not use its input at all: every analysis
    it records failed before a design was known, or a reader study's run
    ended with its error and no figures."""
    if results.get("error") and not results.get("fom_table"):
        return True  # a reader study that could not be read or analysed
    analyses = results.get("analyses")
    return bool(analyses) and all(a.get("status") == "failed" and a.get("design") is None for a in analyses)


class _Source:
    """The path of the input: the path given (None: no input file), or a
    text written as a file of its own, named `shown` in messages and
    results, and removed at the end; or, `held`, a table's text that the
    command reads in memory under the name `shown`."""

    def __init__(self, path=None, text=None, suffix=".csv", shown=COLUMNS_NAME, held=False):
        self.path = None if path is None else os.fspath(path)
        self.text, self.suffix, self.shown = text, suffix, shown
        self.names = ()
        self.held = held
        if held:
            self.path = shown

    def input(self):
        """The arguments of _talven.run for a text held in memory."""
        return (self.shown, self.text) if self.held else (None, "")

    def __enter__(self):
        if self.text is not None and not self.held:
            fd, self.path = tempfile.mkstemp(prefix="talven-", suffix=self.suffix)
            try:
                with open(fd, "w", encoding="utf-8", newline="") as f:
                    f.write(self.text)
            except BaseException:
                os.unlink(self.path)
                raise
            # The path first, then the file name alone (a table's title).
            self.names = ((self.path, self.shown), (os.path.basename(self.path), self.shown))
        return self

    def __exit__(self, *exc):
        if self.text is not None and not self.held:
            os.unlink(self.path)

    def named(self, text, in_json=False):
        """`text` (a message, or the JSON results when `in_json`) with the
        columns' temporary file named COLUMNS_NAME."""
        for temporary, shown in self.names:
            if in_json:
                temporary = json.dumps(temporary, ensure_ascii=False)[1:-1]
            text = text.replace(temporary, shown)
        return text


def _table_source(data, held=False):
    """The source of `data`: a path, or columns as a table's text (held in
    memory, or written as a file)."""
    columns = _columns(data)
    return _Source(path=data) if columns is None else _Source(text=_table_text(columns), held=held)


def _run(command, source, options, failed_input=_failed_input):
    with source:
        args, writes_files = _arguments([] if source.path is None else [source.path], options)
        status, out, err = _talven.run([command, *args], writes_files, *source.input())
    err = source.named(err)
    if source.names:
        out = source.named(out.decode("utf-8"), in_json=True)
    results = json.loads(out) if out.strip() else None
    written = not any(line.startswith("talven: cannot write ") for line in err.splitlines())
    if status == 0 or (status == 1 and results is not None and written and not failed_input(results)):
        return results
    raise ValueError(err.strip() or f"talven {command} ended with status {status}")


def analyze(data, **options):
    """The analyses of an input file or a table (``talven analyze``): the
    command's JSON results as a dict.  See the module's help for ``data`` and
    the options."""
    return _run("analyze", _table_source(data, held=True), options)


def mrmc(data, **options):
    """The analysis of a reader study (``talven mrmc``): a path, or columns
    (reader, modality, case, truth, rating; named as in a long table).  The
    command's JSON results as a dict."""
    return _run("mrmc", _table_source(data), options)


def power(pilot, **options):
    """The power of a planned reader study, or the cases it needs (``talven
    power``).  ``pilot`` is a path (a reader study, or the JSON that ``talven
    mrmc --json`` wrote), the dict that ``mrmc()`` returned (a dict with the
    key "program": the JSON results of a command), or a dict of conjectured
    components (var_tr, var, cov1, cov2, cov3, cases), given as
    ``--components``.  The command's JSON results as a dict."""
    if isinstance(pilot, (str, os.PathLike)):
        source = _Source(path=pilot)
    elif isinstance(pilot, dict) and "program" in pilot:
        source = _Source(text=json.dumps(pilot, ensure_ascii=False), suffix=".json", shown=MRMC_NAME)
    elif isinstance(pilot, dict):
        if "components" in options:
            raise TypeError("power() got the components twice: as the pilot and as components=")
        source, options = _Source(), {"components": pilot, **options}
    else:
        raise TypeError("pilot is a path, the dict of talven.mrmc or a dict of components, "
                        f"not {type(pilot).__name__}")
    # The JSON is written only once the pilot was read and the plan made: a
    # run that then ends with status 1 (a target not reached, a power not
    # defined) has its rows and their problems in the dict.
    return _run("power", source, options, failed_input=lambda results: False)


def convert(src, dst, **options):
    """Writes the data of ``src`` (a path or columns) in the form of the file
    ``dst`` (``talven convert``).  Returns {"input", "output", "messages"}:
    what was converted and what the command said (what was cut, refused or
    left out)."""
    dst = os.fspath(dst)
    with _table_source(src) as source:
        args, _ = _arguments([source.path, dst], options, json_results=False)
        status, _, err = _talven.run(["convert", *args], True)
    err = source.named(err)
    if status != 0:
        raise ValueError(err.strip() or f"talven convert ended with status {status}")
    return {"input": source.named(source.path), "output": dst, "messages": err.splitlines()}
