// talven convert IN OUT: the study of IN written in the form of OUT.
#include "tables/convert.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "tables/detect.hpp"
#include "tables/write.hpp"

namespace talven::tables {

// Turns a study file of one form into another, the extension of the output path choosing the form.
// Preparation checks the two paths and the kind of input, reads the study through the table reader
// or the caller's input-file reader, and renders the whole output as text in memory. Only when
// that leaves no error is the text written to disk. Failures travel as text in the returned
// Conversion, whose usage flag is set for refused file names or options.
std::optional<FileForm> form_of(const std::string& path) {
  const std::string ext = extension(path);
  if (ext == "roc") return FileForm::InputFile;
  if (ext == "csv") return FileForm::CsvTable;
  if (ext == "tsv") return FileForm::TsvTable;
  return std::nullopt;
}

namespace {

// Compares device and inode, so two spellings of a path, or links to one file, count as the same.
// A path that cannot be examined, such as an output that does not exist yet, gives false.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Writes `text` to `path` through a scratch file beside it, renamed over
// `path` once complete, so that a failed write leaves no half file.
std::string write_whole(const std::string& path, const std::string& text) {
  // Staying in the same folder keeps the scratch file on the target's file system, which rename
  // needs.
  const std::string scratch = path + ".talven-part";
  {
    std::ofstream f(scratch, std::ios::binary | std::ios::trunc);
    if (!f) return fmt::format("{}: cannot be written: {}", path, std::strerror(errno));
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes what is still buffered, so a full disk may show only here; the stream is
    // therefore tested after the close.
    f.close();
    if (!f) {
      std::remove(scratch.c_str());
      return fmt::format("{}: cannot be written in full", path);
    }
  }
  if (std::rename(scratch.c_str(), path.c_str()) != 0) {
    // Saved before the removal below, which may change errno.
    const std::string why = std::strerror(errno);
    std::remove(scratch.c_str());
    return fmt::format("{}: cannot be written: {}", path, why);
  }
  return {};
}

}  // namespace

Conversion prepare_conversion(const std::string& in, const std::string& out, const TableOptions& options,
                              const InputFileReader& read_input) {
  Conversion c;
  const auto to = form_of(out);
  if (!to) {
    c.usage = true;
    c.error = fmt::format("{}: the file to write is named .roc (an input file), .csv or .tsv (a "
                          "table), which says its form",
                          out);
    return c;
  }
  const Detected detected = detect_input_file(in);
  if (detected.kind == InputKind::NotText) {
    c.error = fmt::format("{}: {}", in, detected.why);
    return c;
  }
  // With the long form asked for, text not recognised as a table is still read as one, unless its
  // name ends in .roc.
  const bool in_is_table =
      detected.kind == InputKind::Table || (options.long_form && extension(in) != "roc");
  if (!in_is_table && *to == FileForm::InputFile) {
    c.usage = true;
    c.error = fmt::format("{} and {} are both input files: convert an input file into a table "
                          "(.csv or .tsv), or a table into an input file",
                          in, out);
    return c;
  }
  if (same_file(in, out)) {
    c.usage = true;
    c.error = fmt::format("{} is the file read: name another file to write", out);
    return c;
  }

  // A table written as a table keeps its cases' identifiers.
  TableOptions table_options = options;
  table_options.wide.keep_case_ids = *to != FileForm::InputFile;
  TableStudy s = in_is_table ? read_table_file(in, table_options) : read_input(in);
  // Copied before the error test, so the reader's notices reach the caller even when the study is
  // refused.
  c.notices = s.notices;
  if (!s.error.empty()) {
    c.error = s.error;
    c.usage = s.option_error;
    return c;
  }
  constexpr std::size_t kMaxDataSets = 5;  // data sets an input file holds
  if (*to == FileForm::InputFile && options.long_form && s.study.conditions.size() > kMaxDataSets) {
    // A long table's tests cannot be chosen by --tests: through a wide table.
    c.error = fmt::format("{}: holds {} tests, and an input file holds at most {} data sets: convert it into "
                          "a wide table first (talven convert {} wide.csv --long), then name at most {} of its "
                          "tests with --tests",
                          in, s.study.conditions.size(), kMaxDataSets, in, kMaxDataSets);
    return c;
  }
  if (*to == FileForm::InputFile) {
    c.text = write_input_file(s.study, in, c.notices, c.error);
  } else {
    // Identifiers are passed on if either truth group has some; a null pointer says there are
    // none.
    c.text = write_wide_table(s.study, *to == FileForm::TsvTable ? '\t' : ',', out, c.notices,
                              s.case_ids.negative.empty() && s.case_ids.positive.empty() ? nullptr : &s.case_ids);
  }
  return c;
}

Conversion convert(const std::string& in, const std::string& out, const TableOptions& options,
                   const InputFileReader& read_input) {
  Conversion c = prepare_conversion(in, out, options, read_input);
  // A write failure lands in the same error field, with usage left false.
  if (c.error.empty()) c.error = write_whole(out, c.text);
  return c;
}

}  // namespace talven::tables
