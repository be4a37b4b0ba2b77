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

namespace talven::mrmc {

namespace {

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

std::optional<double> number(std::string_view s) {
  double v = 0;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// The lines of a text without their line ends (LF or CR LF).
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

constexpr std::string_view kBegin = "BEGIN DATA:";

// The largest count of a header line (readers, cases, modalities): far
// above any study and within the range of every integer type that holds it.
constexpr long kMaxCount = 2147483647;

}  // namespace

bool is_imrmc(std::string_view text) {
  for (auto line : lines_of(text))
    if (starts_with_nocase(trim(line), kBegin)) return true;
  return false;
}

StudyFile read_imrmc(std::string_view text, const std::string& name) {
  StudyFile out;
  out.form = "iMRMC";
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  auto lines = lines_of(text);
  // Header counts the data must agree with: key, line, value.
  struct Count {
    const char* key;
    const char* what;
    long line = 0;
    long value = 0;
  } counts[] = {{"NR:", "readers"},
                {"N0:", "actually-negative cases"},
                {"N1:", "actually-positive cases"},
                {"NM:", "modalities"}};
  std::size_t at = 0;
  for (; at < lines.size(); ++at) {
    auto line = trim(lines[at]);
    if (starts_with_nocase(line, kBegin)) break;
    for (auto& c : counts)
      if (starts_with_nocase(line, c.key)) {
        auto v = number(trim(line.substr(3)));
        if (!v || !std::isfinite(*v) || *v < 0 || *v != std::floor(*v)) {
          out.error = fmt::format("{}:{}: \"{}\" is not a count: write {} followed by a whole number",
                                  name, at + 1, line, c.key);
          return out;
        }
        if (*v > kMaxCount) {
          out.error = fmt::format("{}:{}: \"{}\" is out of range: a count is at most {}", name, at + 1,
                                  line, kMaxCount);
          return out;
        }
        c.line = static_cast<long>(at + 1);
        c.value = static_cast<long>(*v);
      }
  }
  if (at == lines.size()) {
    out.error = fmt::format("{}: no line \"BEGIN DATA:\": an iMRMC file has its readings after it", name);
    return out;
  }
  std::vector<Reading> readings;
  std::vector<CaseTruth> truths;
  for (++at; at < lines.size(); ++at) {
    const long ln = static_cast<long>(at + 1);
    auto line = trim(lines[at]);
    if (line.empty()) continue;
    std::vector<std::string_view> f;
    for (std::size_t from = 0;;) {
      std::size_t comma = line.find(',', from);
      f.push_back(trim(line.substr(from, comma == std::string_view::npos ? comma : comma - from)));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    if (f.size() != 4) {
      out.error = fmt::format(
          "{}:{}: an iMRMC data row has 4 fields (reader,case,modality,score); this one has {}",
          name, ln, f.size());
      return out;
    }
    for (int i = 0; i < 3; ++i)
      if (f[i].empty()) {
        out.error = fmt::format("{}:{}: the {} field is empty: name the {}", name, ln,
                                i == 0 ? "reader" : i == 1 ? "case" : "modality",
                                i == 0 ? "reader" : i == 1 ? "case" : "modality");
        return out;
      }
    auto score = number(f[3]);
    if (f[0] == "-1") {
      if (!score || (*score != 0 && *score != 1)) {
        out.error = fmt::format(
            "{}:{}: the truth of case \"{}\" is \"{}\": a truth row (reader -1) gives 0 or 1",
            name, ln, f[1], f[3]);
        return out;
      }
      truths.push_back({std::string(f[1]), static_cast<int>(*score), ln});
      continue;
    }
    if (!score || !std::isfinite(*score)) {
      out.error = fmt::format("{}:{}: score \"{}\" is not a number", name, ln, f[3]);
      return out;
    }
    readings.push_back({std::string(f[0]), std::string(f[2]), std::string(f[1]), kTruthUnknown,
                        *score, ln});
  }
  auto a = assemble(readings, truths, name);
  if (!a.error.empty()) {
    out.error = a.error;
    return out;
  }
  out.study = std::move(a.study);
  const long found[] = {static_cast<long>(out.study.r()), static_cast<long>(out.study.negatives()),
                        static_cast<long>(out.study.positives()),
                        static_cast<long>(out.study.t())};
  for (int i = 0; i < 4; ++i)
    if (counts[i].line && counts[i].value != found[i]) {
      out.error = fmt::format("{}:{}: the header says {} {} but the data hold {} {}", name,
                              counts[i].line, counts[i].key, counts[i].value, found[i],
                              counts[i].what);
      return out;
    }
  return out;
}

}  // namespace talven::mrmc
