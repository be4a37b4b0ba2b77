// `talven convert IN OUT`: a table written as a TALVEN input file, or an
// input file as a table -- the forms from the files' extensions -- its
// options registered on the program's CLI11 application, and its run once
// they are parsed.
#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

#include "cli/table_options.hpp"

namespace talven::cli {

class ConvertCommand {
 public:
  // Registers the command and its options on `app`.
  explicit ConvertCommand(CLI::App& app);

  // Whether the command line named this command.
  bool parsed() const { return sub_->parsed(); }

  // Reads IN (a table as the table options say, or an input file), writes
  // it whole in the form of OUT, and tells on `err` what was cut, refused
  // or left out.  Exit status: kAllFinal; kNotFinal when IN cannot be read
  // or converted, or OUT not written ("file:line: ..." on `err`; OUT is then
  // left as it was); kUsageError for a command that cannot be done as
  // given.
  int run(std::ostream& out, std::ostream& err) const;

 private:
  CLI::App* sub_ = nullptr;
  std::string in_, out_;
  TableArgs table_;
  bool strict_ = false;
};

}  // namespace talven::cli
