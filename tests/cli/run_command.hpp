// The command line run in the test's process: arguments in, exit status,
// standard output and standard error out, with a fixed clock.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.hpp"
#include "textio/string_console.hpp"

namespace talven::cli::testing {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// `input`: a table held in memory that the arguments name.
inline Outcome run_talven_holding(std::vector<std::string> args, const InputText* input) {
  args.insert(args.begin(), "talven");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
  Outcome o;
  o.status = run(int(argv.size()), argv.data(), out, err, clock, input);
  o.out = out.str();
  o.err = err.str();
  return o;
}

inline Outcome run_talven(std::vector<std::string> args) { return run_talven_holding(std::move(args), nullptr); }

}  // namespace talven::cli::testing
