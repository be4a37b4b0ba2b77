// Running the real program on real files for the integrity tests: a fresh
// folder per test, and the program started by the shell with its standard
// output and error kept.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace talven::integrity {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

inline bool contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// A fresh folder for one test, removed afterwards.
class Folder {
 public:
  Folder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("talven_integrity_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" +
             info->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// `command` with each word "talven" (at its start, after a blank or an
// opening parenthesis) replaced by the program's path.
inline std::string program(const std::string& command) {
  std::string cmd = command;
  for (size_t at = cmd.find("talven"); at != std::string::npos; at = cmd.find("talven", at + 1)) {
    if (at > 0 && cmd[at - 1] != ' ' && cmd[at - 1] != '(') continue;
    const std::string bin = std::string("'") + TALVEN_BINARY + "'";
    cmd.replace(at, 6, bin);
    at += bin.size() - 1;
  }
  return cmd;
}

struct Outcome {
  int status = -1;  // exit status; 128 + n for a signal n
  std::string out, err;
};

// Run `command` (a shell command line; "talven" names the program) in the
// folder, with `env` (assignments) before it, standard input from the file
// stdin.txt when `input` is given; standard output and error are kept.
inline Outcome run(const Folder& dir, const std::string& command, const std::string* input = nullptr,
            const std::string& env = "") {
  if (input != nullptr) write_file(dir / "stdin.txt", *input);
  const std::string cmd = program(command);
  const std::string line = "cd '" + dir.path().string() + "' && " + env + " " + cmd +
                           (input != nullptr ? " < stdin.txt" : " < /dev/null") +
                           " > stdout.txt 2> stderr.txt";
  const int rc = std::system(line.c_str());
  Outcome o;
  if (WIFEXITED(rc)) o.status = WEXITSTATUS(rc);
  o.out = read_file(dir / "stdout.txt");
  o.err = read_file(dir / "stderr.txt");
  return o;
}

// Run `command` in the folder as it stands (its own redirections; standard
// input from /dev/null unless it says otherwise); its exit status (128 + n
// for a signal n, as the shell gives it), -1 when the shell could not run.
inline int shell(const Folder& dir, const std::string& command) {
  const std::string line = "cd '" + dir.path().string() + "' && { " + program(command) + " ; } < /dev/null";
  const int rc = std::system(line.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace talven::integrity
