// A reader study from a file: the iMRMC form when the file has a line
// "BEGIN DATA:", else a long table read by the table reader, whose readings
// are then assembled into a crossed study.  The file is read once, in
// blocks: each block goes to the iMRMC reader, which looks for that line,
// and on to the table reader; once the line is found the table reader is
// told the file has ended, and the rest goes to the iMRMC reader alone.
#include <fstream>
#include <streambuf>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "mrmc/read.hpp"
#include "tables/tables.hpp"

namespace talven::mrmc {

namespace {

constexpr std::size_t kBlock = 64 * 1024;

// The file as the table reader reads it: each block is shown to the iMRMC
// reader first, and the file ends for the table reader once the iMRMC
// reader has found its form.
class Watched : public std::streambuf {
 public:
  Watched(std::istream& in, ImrmcReader& imrmc) : in_(in), imrmc_(imrmc), block_(kBlock) {}

  // Reads the next block into the iMRMC reader only; false at the end of
  // the file or when the rest can change nothing.
  bool pass_one() {
    if (imrmc_.done() || !in_) return false;
    in_.read(block_.data(), static_cast<std::streamsize>(block_.size()));
    const auto got = static_cast<std::size_t>(in_.gcount());
    if (got == 0) return false;
    imrmc_.feed(std::string_view(block_.data(), got));
    return true;
  }

 protected:
  int_type underflow() override {
    if (imrmc_.begun() || !pass_one()) return traits_type::eof();
    setg(block_.data(), block_.data(), block_.data() + in_.gcount());
    return traits_type::to_int_type(block_[0]);
  }

 private:
  std::istream& in_;
  ImrmcReader& imrmc_;
  std::vector<char> block_;
};

StudyFile from_long_table(tables::LongTable t, const std::string& name) {
  StudyFile out;
  out.form = "long table";
  out.notices = std::move(t.notices);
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
  // The table's identifiers are numbered as assembly numbers them: in the
  // order of their first reading.
  NumberedReadings readings;
  readings.readings.reserve(t.readings.size());
  for (const auto& r : t.readings)
    readings.readings.push_back(
        {r.reader, r.modality, r.case_index, t.case_positive[r.case_index] ? 1 : 0, r.value, r.line});
  readings.readers = std::move(t.readers);
  readings.modalities = std::move(t.modalities);
  readings.cases = std::move(t.cases);
  t.readings = {};
  auto a = assemble(std::move(readings), {}, name);
  if (!a.error.empty()) {
    out.error = a.error;
    return out;
  }
  out.study = std::move(a.study);
  return out;
}

// A read-only stream over text held elsewhere, so that a text already in
// memory is read where it lies rather than from a copy.
class TextBuf : public std::streambuf {
 public:
  explicit TextBuf(const std::string& text) {
    char* b = const_cast<char*>(text.data());
    setg(b, b, b + text.size());
  }
};

}  // namespace

StudyFile read_study(std::istream& in, const std::string& name, const TableColumns& columns, bool strict) {
  ImrmcReader imrmc(name);
  Watched watched(in, imrmc);
  tables::LongTable table;
  {
    tables::LongOptions opt;
    opt.reader_column = columns.reader;
    opt.modality_column = columns.modality;
    opt.case_column = columns.case_id;
    opt.truth_column = columns.truth;
    opt.value_column = columns.value;
    opt.truth = columns.truth_codes;
    opt.strict = strict;
    std::istream table_in(&watched);
    table = tables::read_long_table(table_in, name, opt);
  }
  // The table reader may have stopped early, at a fault or at the line
  // "BEGIN DATA:": the rest of the file is the iMRMC reader's.
  while (watched.pass_one()) {
  }
  if (in.bad()) {
    StudyFile out;
    out.error = name + ": cannot read the input file";
    return out;
  }
  imrmc.end();
  if (imrmc.begun()) return imrmc.finish();
  return from_long_table(std::move(table), name);
}

StudyFile read_study_file(const std::string& path, const TableColumns& columns, bool strict) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    StudyFile out;
    out.error = fmt::format("{}: cannot be opened for reading: check the name and permissions", path);
    return out;
  }
  return read_study(in, path, columns, strict);
}

StudyFile read_study_text(const std::string& text, const std::string& name, const TableColumns& columns,
                          bool strict) {
  TextBuf buf(text);
  std::istream in(&buf);
  return read_study(in, name, columns, strict);
}

}  // namespace talven::mrmc
