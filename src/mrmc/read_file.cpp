// A reader study from a file: the iMRMC form when the file has a line
// "BEGIN DATA:", else a long table read by the table reader, whose readings
// are then assembled into a crossed study.
#include <fstream>
#include <sstream>
#include <streambuf>
#include <utility>

#include <fmt/format.h>

#include "mrmc/read.hpp"
#include "tables/tables.hpp"

namespace talven::mrmc {

namespace {

// A read-only stream over text held elsewhere, so that the table reader
// reads the file's text where it lies rather than from a copy.
class TextBuf : public std::streambuf {
 public:
  explicit TextBuf(const std::string& text) {
    char* b = const_cast<char*>(text.data());
    setg(b, b, b + text.size());
  }
};

StudyFile from_long_table(const std::string& text, const std::string& name,
                          const TableColumns& columns, bool strict) {
  StudyFile out;
  out.form = "long table";
  tables::LongOptions opt;
  opt.reader_column = columns.reader;
  opt.modality_column = columns.modality;
  opt.case_column = columns.case_id;
  opt.truth_column = columns.truth;
  opt.value_column = columns.value;
  opt.truth = columns.truth_codes;
  opt.strict = strict;
  TextBuf buf(text);
  std::istream in(&buf);
  tables::LongTable t = tables::read_long_table(in, name, opt);
  out.notices = t.notices;
  out.header = t.header;
  // A header taken without a reader column: a table of one reader, which
  // is no reader study, whatever else its rows go on to say.
  const bool header_taken = !t.case_column.empty();
  if (!t.error.empty() && !(header_taken && t.reader_column.empty())) {
    out.error = t.error;
    return out;
  }
  if (t.reader_column.empty()) {
    out.error = fmt::format(
        "{}:1: no reader column: name it with --reader (columns: {})", name,
        tables::list_names(t.header));
    return out;
  }
  std::vector<Reading> readings;
  readings.reserve(t.readings.size());
  for (const auto& r : t.readings)
    readings.push_back({t.readers[r.reader], t.modalities[r.modality], t.cases[r.case_index],
                        t.case_positive[r.case_index] ? 1 : 0, r.value, r.line});
  auto a = assemble(readings, {}, name);
  if (!a.error.empty()) {
    out.error = a.error;
    return out;
  }
  out.study = std::move(a.study);
  return out;
}

}  // namespace

StudyFile read_study_file(const std::string& path, const TableColumns& columns, bool strict) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    StudyFile out;
    out.error = fmt::format("{}: cannot be opened for reading: check the name and permissions", path);
    return out;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  return read_study_text(std::move(buffer).str(), path, columns, strict);
}

StudyFile read_study_text(const std::string& text, const std::string& name, const TableColumns& columns,
                          bool strict) {
  if (is_imrmc(text)) return read_imrmc(text, name);
  return from_long_table(text, name, columns, strict);
}

}  // namespace talven::mrmc
