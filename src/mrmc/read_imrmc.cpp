// The iMRMC file form: free header lines, a line "BEGIN DATA:", then one row
// per reading, `reader,case,modality,score`; a row of reader -1 gives a
// case's truth (0 or 1) as its score, whatever its modality field says.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "mrmc/read.hpp"
#include "tables/csv.hpp"

namespace talven::mrmc {

namespace {

// The casts to unsigned char are needed because std::isspace is undefined for a negative value,
// which a byte above 0x7F has where char is signed. The result is a view into the caller's text,
// valid no longer than that text is.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// The whole text must be one number: "0.5x", an empty text and a value out of double's range all
// give nullopt. std::from_chars ignores the locale and accepts "inf" and "nan", so callers that
// need a finite value check for it themselves.
std::optional<double> number(std::string_view s) {
  double v = 0;
  // std::from_chars refuses a leading plus sign, so it is taken off first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

constexpr std::string_view kBegin = "BEGIN DATA:";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The largest count of a header line (readers, cases, modalities): far
// above any study and within the range of every integer type that holds it.
constexpr long kMaxCount = 2147483647;

}  // namespace

ImrmcReader::ImrmcReader(std::string name) : name_(std::move(name)) {
  // The order is that of `found` in finish(), which compares the two by index. Each key is three
  // characters long, as line() relies on when it cuts the key off.
  counts_ = {{{"NR:", "readers"},
              {"N0:", "actually-negative cases"},
              {"N1:", "actually-positive cases"},
              {"NM:", "modalities"}}};
}

void ImrmcReader::feed(std::string_view bytes) {
  if (!head_done_) {
    // The first bytes wait until it is known whether they are a UTF-8
    // byte-order mark, which is no part of the first line.
    const std::size_t n = std::min(bytes.size(), kBom.size() - head_.size());
    // Blocks may split the mark: with 2 bytes in the first block and 10 in the second, n is 2,
    // then 1, and the other 9 bytes go on to take().
    head_.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
    if (head_.size() < kBom.size()) return;
    take_head();
  }
  take(bytes);
}

void ImrmcReader::take_head() {
  head_done_ = true;
  // Bytes that are not the mark belong to the first line, so they go to take() ahead of the rest
  // of the block.
  if (head_ != kBom) take(head_);
}

void ImrmcReader::take(std::string_view bytes) {
  while (!bytes.empty() && !done()) {
    const std::size_t nl = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, nl);
    if (overlong_) {
      // The rest of a line already too long: passed over.
    } else if (partial_.size() + piece.size() > tables::kMaxRowBytes) {
      // The length is checked before appending, so partial_ never grows past tables::kMaxRowBytes.
      // The flag makes later pieces of this line be dropped until its line end comes.
      overlong_ = true;
      partial_.clear();
      partial_.shrink_to_fit();
    } else if (nl == std::string_view::npos || !partial_.empty()) {
      // Only a line that is split between calls is copied; one lying whole in the block goes to
      // line() as a view.
      partial_.append(piece);
    }
    if (nl == std::string_view::npos) return;
    // Counted before the line is read, since messages take their line number from line_.
    ++line_;
    if (overlong_) {
      overlong_line();
    } else if (partial_.empty()) {
      line(piece);
    } else {
      line(partial_);
      partial_.clear();
    }
    overlong_ = false;
    bytes.remove_prefix(nl + 1);
  }
}

void ImrmcReader::end() {
  // A file of fewer than three bytes still has them waiting in head_.
  if (!head_done_) take_head();
  if (done()) return;
  if (overlong_) {
    ++line_;
    overlong_line();
  } else if (!partial_.empty()) {
    ++line_;
    line(partial_);
  }
  partial_.clear();
  overlong_ = false;
}

// A fault found before "BEGIN DATA:" does not end the reading, because the file may yet prove to
// be a long table, where that fault means nothing.
bool ImrmcReader::done() const { return begun_ && !error_.empty(); }

void ImrmcReader::overlong_line() {
  // The first fault is the one reported, so a later one must not replace it.
  if (!error_.empty()) return;
  error_ = fmt::format("{}:{}: this line runs on past {} without a line end, longer than any line of a reader "
                       "study: check that the file is the study meant",
                       name_, line_, tables::max_row_text());
}

void ImrmcReader::line(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  const long ln = line_;
  auto line = trim(text);
  if (!begun_) {
    // A header line: "BEGIN DATA:" ends them; the counts are kept, and the
    // first fault among them is told if the file proves to be of this form.
    if (starts_with_nocase(line, kBegin)) {
      begun_ = true;
      return;
    }
    // After a header fault the lines are searched only for "BEGIN DATA:", which still decides the
    // form.
    if (!error_.empty()) return;
    for (auto& c : counts_)
      if (starts_with_nocase(line, c.key)) {
        auto v = number(trim(line.substr(3)));
        // "12" and "12.0" pass; "2.5", "-1", "inf" and "5 readers" do not.
        if (!v || !std::isfinite(*v) || *v < 0 || *v != std::floor(*v)) {
          error_ = fmt::format("{}:{}: \"{}\" is not a count: write {} followed by a whole number", name_, ln,
                               line, c.key);
          return;
        }
        // Checked before the cast below, as converting a double outside the range of long is
        // undefined.
        if (*v > kMaxCount) {
          error_ = fmt::format("{}:{}: \"{}\" is out of range: a count is at most {}", name_, ln, line,
                               kMaxCount);
          return;
        }
        // A line number other than 0 marks the count as given. If a key is repeated, the later
        // line wins.
        c.line = ln;
        c.value = static_cast<long>(*v);
      }
    return;
  }
  if (line.empty()) return;
  f_.clear();
  // Empty fields are kept, so "1,7,,0.5" has four fields and a trailing comma adds a fifth. The
  // fields are views into the line and hold only during this call; f_ is a member so that its
  // storage is reused from row to row.
  for (std::size_t from = 0;;) {
    std::size_t comma = line.find(',', from);
    f_.push_back(trim(line.substr(from, comma == std::string_view::npos ? comma : comma - from)));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  const auto& f = f_;
  if (f.size() != 4) {
    error_ = fmt::format("{}:{}: an iMRMC data row has 4 fields (reader,case,modality,score); this one has {}",
                         name_, ln, f.size());
    return;
  }
  // This also holds for truth rows, whose modality field may say anything but not be empty. An
  // empty score is caught below, where number() gives nullopt.
  for (int i = 0; i < 3; ++i)
    if (f[i].empty()) {
      error_ = fmt::format("{}:{}: the {} field is empty: name the {}", name_, ln,
                           i == 0 ? "reader" : i == 1 ? "case" : "modality",
                           i == 0 ? "reader" : i == 1 ? "case" : "modality");
      return;
    }
  auto score = number(f[3]);
  if (f[0] == "-1") {
    if (!score || (*score != 0 && *score != 1)) {
      error_ = fmt::format("{}:{}: the truth of case \"{}\" is \"{}\": a truth row (reader -1) gives 0 or 1",
                           name_, ln, f[1], f[3]);
      return;
    }
    truths_.push_back({std::string(f[1]), static_cast<int>(*score), ln});
    return;
  }
  if (!score || !std::isfinite(*score)) {
    error_ = fmt::format("{}:{}: score \"{}\" is not a number", name_, ln, f[3]);
    return;
  }
  // The file gives the case before the modality, while a Reading takes the modality first. The
  // truth stays unknown here; finish() hands the readings and the truth rows to assemble()
  // together.
  readings_.push_back({std::string(f[0]), std::string(f[2]), std::string(f[1]), kTruthUnknown, *score, ln});
}

// To be called once, after end(), since the readings and truths are discarded on the way.
StudyFile ImrmcReader::finish() {
  StudyFile out;
  out.form = "iMRMC";
  if (!begun_) {
    out.error = fmt::format("{}: no line \"BEGIN DATA:\": an iMRMC file has its readings after it", name_);
    return out;
  }
  if (!error_.empty()) {
    out.error = error_;
    return out;
  }
  auto a = assemble(readings_, truths_, name_);
  readings_ = {};
  truths_ = {};
  if (!a.error.empty()) {
    out.error = a.error;
    return out;
  }
  out.study = std::move(a.study);
  // In the order of counts_: readers, negatives, positives, modalities.
  const long found[] = {static_cast<long>(out.study.r()), static_cast<long>(out.study.negatives()),
                        static_cast<long>(out.study.positives()), static_cast<long>(out.study.t())};
  for (std::size_t i = 0; i < counts_.size(); ++i)
    if (counts_[i].line && counts_[i].value != found[i]) {
      out.error = fmt::format("{}:{}: the header says {} {} but the data hold {} {}", name_, counts_[i].line,
                              counts_[i].key, counts_[i].value, found[i], counts_[i].what);
      return out;
    }
  return out;
}

StudyFile read_imrmc(std::string_view text, const std::string& name) {
  ImrmcReader r(name);
  r.feed(text);
  r.end();
  return r.finish();
}

}  // namespace talven::mrmc
