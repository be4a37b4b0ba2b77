// talven convert IN OUT: the data of IN written in the form of OUT.
//
// The forms come from the extensions: .roc an input file, .csv or .tsv a
// table (IN may also be a .txt table, or any file with --long).  A table is
// read as `talven analyze` reads it, with the same table options; an input
// file by the input files' own readers, its first input only.  A table
// becomes an input file (current form, case lists, each value in its
// shortest exact text), an input file a wide table; a table may also become
// a wide table of the other delimiter.  Every value is kept exactly; what a
// form cannot hold is said (descriptions cut to 12 characters, ratings and
// directions that a table does not record, a further input, a test line).
//
// OUT is written whole or not at all, through the outputs of every command
// (a temporary file renamed into place), and never over IN.
#include "cli/convert.hpp"

#include <memory>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "cli/help.hpp"
#include "cli/input_file.hpp"
#include "cli/outputs.hpp"
#include "tables/convert.hpp"
#include "tables/detect.hpp"
#include "tables/input_file_study.hpp"

namespace talven::cli {

namespace {

// The study of the input file `path`, opened as analyze opens it (standard
// input for "-").
tables::TableStudy read_input_file(const std::string& path) {
  auto st = std::make_unique<State>();
  std::string why;
  if (!open_input_file(*st, path, why)) {
    tables::TableStudy s;
    s.error = path + ": " + why;
    return s;
  }
  // A file without its title line (or its title and marker lines) is named
  // as such, as analyze names it, rather than by what the readers make of
  // the lines after.
  const std::string head = input_head(*st);
  tables::TableStudy s = tables::read_input_file_study(*st, path);
  close_input_file(*st);
  if (const auto fault = opening_fault(head)) {
    tables::TableStudy f;
    f.error = path + ":" + std::to_string(fault->line) + ": " + fault->text;
    return f;
  }
  return s;
}

}  // namespace

ConvertCommand::ConvertCommand(CLI::App& app) {
  sub_ = app.add_subcommand("convert", "Convert a table into an input file, or back");
  sub_->group("Commands");
  sub_->allow_extras();  // unknown names are answered with the nearest known one
  sub_->add_option("IN", in_,
                   "The file read: an input file (.roc, current or old form; - reads it from standard input) or a "
                   "table (.csv, .tsv, .txt; any file with --long)")
      ->required();
  sub_->add_option("OUT", out_,
                   "The file written, in the form its name gives: .roc an input file, .csv or .tsv a wide table")
      ->required();
  sub_->add_flag("--strict", strict_,
                 "Any warning (a refused row or skipped case line, a further input left out) fails the conversion");
  add_table_options(*sub_, table_);
  sub_->footer(
      "Every value is written in its shortest exact text, so that a file converted one way and back holds the "
      "same values. Descriptions longer than 12 characters are cut, with a notice; a table does not say which "
      "tests are ratings or which direction they have: a notice gives the options that say it.\n\n"
      "Exit status: 0 written; 1 IN could not be read or converted, or OUT not written (OUT is then left as it "
      "was), with a message on standard error; 2 a usage error.\n\n"
      "The forms: docs/GUIDE.md, section \"Input files\"; of tables, section \"Tables\".\n\n"
      "Examples:\n"
      "  talven convert examples/scores.csv scores.roc\n"
      "  talven convert examples/paired_ratings.roc ratings.csv");
}

int ConvertCommand::run(std::ostream& out, std::ostream& err) const {
  const std::string who = "talven convert: ";
  if (const std::string extras = extras_message(*sub_); !extras.empty()) {
    err << extras;
    return kUsageError;
  }
  Options o;
  o.strict = strict_;
  if (const std::string why = take_table_options(table_, o); !why.empty()) {
    err << who << why << "\n";
    return kUsageError;
  }
  if (in_ == "-" && !o.table_flags.empty()) {
    err << who << o.table_flags.front()
        << " applies to tables, which are read from their file, not from standard input: '-' reads an input "
           "file; give the table's file name\n";
    return kUsageError;
  }
  const tables::Detected d = tables::detect_input_file(in_);
  const bool table_in =
      d.kind == tables::InputKind::Table || (o.table.long_form && tables::extension(in_) != "roc");
  if (d.kind == tables::InputKind::InputFile && !table_in && !o.table_flags.empty()) {
    err << who << o.table_flags.front() << " applies to tables; " << in_
        << " is an input file (its own lines say how it is read)\n";
    return kUsageError;
  }

  const tables::Conversion c = tables::prepare_conversion(in_, out_, o.table, read_input_file);
  if (c.usage) {
    err << who << c.error << "\n";
    return kUsageError;
  }
  long warnings = 0;
  for (const results::Notice& n : c.notices) {
    err << "talven: " << marked_notice(n) << "\n";
    warnings += n.kind == results::NoticeKind::Warning;
  }
  if (!c.error.empty()) {
    err << "talven: " << c.error << "\n";
    return kNotFinal;
  }
  if (strict_ && warnings > 0) {
    err << "talven: " << in_ << ": --strict: " << warnings << " warning" << (warnings == 1 ? "" : "s") << " fail"
        << (warnings == 1 ? "s" : "") << " the conversion; " << out_ << " is not written\n";
    return kNotFinal;
  }
  OutputFiles outputs(in_, out, err);
  if (!outputs.put("the converted file", out_, c.text)) return kNotFinal;
  return kAllFinal;
}

}  // namespace talven::cli
