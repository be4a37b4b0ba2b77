// Pieces shared by the whole-session tests: the scenario folders, a console
// that echoes the answers as a terminal shows them, and a temporary working
// folder.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "state/ports.hpp"
#include "textio/string_console.hpp"

namespace talven::session::harness {

namespace fs = std::filesystem;

inline const fs::path kScenarios = fs::path(TALVEN_SOURCE_DIR) / "tests" / "sessions";
inline const fs::path kExamples = fs::path(TALVEN_SOURCE_DIR) / "examples";

inline std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void write_file(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// A console fed from the scenario's answers that shows each answer as a
// terminal would: typed after the prompt and ended by the Enter key.
class EchoConsole : public Console {
 public:
  explicit EchoConsole(std::string input) : in_(std::move(input)) {}
  bool read_line(std::string& line) override {
    if (!in_.read_line(line)) return false;
    in_.write(line);
    in_.write("\r\n");
    return true;
  }
  void write(std::string_view text) override { in_.write(text); }
  const std::string& output() const { return in_.output(); }

 private:
  textio::StringConsole in_;
};

// A temporary working folder, made the current folder while it lives.
class WorkFolder {
 public:
  explicit WorkFolder(const std::string& name) : old_(fs::current_path()) {
    path_ = fs::temp_directory_path() / ("talven_scenario_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::current_path(path_);
  }
  ~WorkFolder() {
    std::error_code ec;
    fs::current_path(old_, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path old_;
  fs::path path_;
};

}  // namespace talven::session::harness
