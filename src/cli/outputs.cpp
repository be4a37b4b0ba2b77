// The outputs of a command (see outputs.hpp).
#include "cli/outputs.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "results/writers.hpp"

namespace talven::cli {

namespace fs = std::filesystem;

bool write_text_file(const std::string& path, const std::string& text, std::string& why) {
  std::ofstream f(path, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!f.is_open()) {
    why = std::strerror(errno);
    return false;
  }
  f << text;
  f.close();
  if (!f) {
    why = errno != 0 ? std::strerror(errno) : "the write failed";
    return false;
  }
  return true;
}

std::optional<std::pair<dev_t, ino_t>> file_identity(const std::string& path) {
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0) return std::nullopt;
  return std::make_pair(sb.st_dev, sb.st_ino);
}

std::string unix_lines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

std::string pair_plot_path(const std::string& plot, int i, int j) {
  std::string stem = plot;
  const std::string ext = ".svg";
  if (stem.size() >= ext.size() && stem.compare(stem.size() - ext.size(), ext.size(), ext) == 0)
    stem.resize(stem.size() - ext.size());
  return stem + "_" + std::to_string(i) + (i == j ? "" : "_" + std::to_string(j)) + ext;
}

bool OutputFiles::put(const std::string& what, const std::string& path, const std::string& text) {
  if (path == "-") {
    out_ << text;
    return true;
  }
  std::string why;
  const auto id = file_identity(path);
  if (id && fs::is_directory(path)) {
    why = "it is a folder";
  } else if (id && id == file_identity(input_)) {
    why = "it is the input file";
  } else if (id && std::find(written_.begin(), written_.end(), *id) != written_.end()) {
    why = "this run has written it already";
  } else if (write_text_file(path, text, why)) {
    if (const auto done = file_identity(path)) written_.push_back(*done);
    return true;
  }
  err_ << "talven: cannot write " << what << " " << path << ": " << why << "\n";
  return false;
}

bool write_analysis_outputs(const Options& o, const results::Results& results, const std::string& report,
                            bool report_wanted, std::ostream& out, std::ostream& err) {
  OutputFiles files(o.file, out, err);
  bool ok = true;
  if (o.json && !files.put("the JSON results to", *o.json, results::to_json(results))) ok = false;
  if (o.plot) {
    const results::PlotOptions options{o.plot_caption};
    for (const results::Analysis& an : results.analyses) {
      const std::string svg = results::to_svg(an, results.title, options);
      const std::string path = *o.plot == "-"              ? *o.plot
                               : o.all || o.each ? pair_plot_path(*o.plot, an.datasets[0], an.datasets[1])
                                                 : *o.plot;
      if (!files.put("the plot", path, svg)) ok = false;
    }
  }
  if (report_wanted && !files.put("the report file", o.report ? *o.report : "-", unix_lines(report))) ok = false;
  return ok;
}

}  // namespace talven::cli
