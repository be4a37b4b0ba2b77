// talven._talven: the program's commands run inside the Python process.
//
// The package talven (talven/__init__.py) turns a function's keyword
// arguments into the command's own long options and calls run(): the
// command parses and checks them, reads the data with its own readers and
// returns its JSON results, exactly as `talven COMMAND ... --json -` does on
// the command line.  Nothing of the options, their checks or the results is
// restated here.
//
// Every run has its own analysis state (the command line makes one per
// analysis), so runs from several Python threads go on at once: the
// interpreter's lock is released for the whole run.  Only writing an output
// file touches the process as a whole (the signal handlers that remove a
// file left half-written, the umask read while the file's mode is set), so
// runs that write files take turns.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "state/ports.hpp"

namespace py = pybind11;

namespace {

std::mutex file_writers;

// Runs `talven ARGS...`, with the table INPUT_TEXT held in memory under the
// name INPUT_NAME when one is given; returns the exit status, what went to
// standard output (bytes: the JSON results) and what went to standard error.
py::tuple run(const std::vector<std::string>& args, bool writes_files, const std::optional<std::string>& input_name,
              const std::string& input_text) {
  std::vector<const char*> argv{"talven"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::optional<talven::cli::InputText> input;
  if (input_name) input = talven::cli::InputText{*input_name, input_text};
  std::ostringstream out, err;
  int status = 0;
  {
    py::gil_scoped_release unlocked;
    std::unique_lock<std::mutex> turn(file_writers, std::defer_lock);
    if (writes_files) turn.lock();
    talven::LocalClock clock;
    status = talven::cli::run(int(argv.size()), argv.data(), out, err, clock, input ? &*input : nullptr);
  }
  return py::make_tuple(status, py::bytes(out.str()), py::str(err.str()));
}

}  // namespace

PYBIND11_MODULE(_talven, m) {
  m.doc() = "The commands of TALVEN run in the process (used by the package talven).";
  m.def("run", &run, py::arg("args"), py::arg("writes_files"), py::arg("input_name") = py::none(),
        py::arg("input_text") = std::string(),
        "Runs talven with the arguments ARGS (without the program's name); returns (exit status, standard "
        "output as bytes, standard error as text).  WRITES_FILES: the arguments name an output file, and the "
        "run takes its turn with the others that do.  INPUT_NAME, INPUT_TEXT: a table held in memory, which "
        "`analyze INPUT_NAME` reads instead of a file of that name.");
}
