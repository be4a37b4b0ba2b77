// One whole session on an arbitrary input file, for the fuzzer and for the
// replay of its corpus.
//
// The bytes are written to the file "fz.roc" in a private folder, and the
// program is run with a scripted console that opens that file, asks for no
// output file and Full screen detail, and then answers the later questions
// with a fixed set of reasonable answers: a first run of data sets 1 and 2
// with the TPF test at FPF 0.1, a second run of all pairs with the bivariate
// test, then quit.  On a file whose questions differ (one data set, a test
// line in the file) the surplus answers are refused and asked again, or move
// the dialogue on, and the end of the script ends the session as the end of
// console input does.
//
// The script names the file by its full path (the private folder of the
// process) and asks for no output file, so the session writes no other file.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "session/session.hpp"
#include "textio/string_console.hpp"

namespace talven::fuzz {

// The name under which the bytes are offered to the session.
inline constexpr const char* kInputName = "fz.roc";

// The console answers, one a line.
inline constexpr const char* kAnswers =
    "y\n" "fz.roc\n" "n\n" "f\n"        // input file, no output file, Full screen
    "1\n" "2\n" "t\n" "0.1\n"            // data sets 1 and 2, TPF test at FPF 0.1
    "y\n" "fz.roc\n" "n\n" "c\n"        // the same file again, Concise screen
    "all\n" "b\n"                        // all pairs, bivariate test
    "q\n";

// A private folder under the system's temporary folder for this process
// (made when missing); empty when it cannot be made.
inline std::filesystem::path work_folder() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::temp_directory_path(ec) / ("talven_fuzz_" + std::to_string(::getpid()));
  fs::create_directories(p, ec);
  if (ec) return {};
  return p;
}

// Run one session on the given bytes as its input file, written as
// fz.roc in the process's private folder and chosen by its full path;
// returns the screen transcript.  *status receives the program's exit status
// when given (-1 when the private folder cannot be made).
inline std::string run_session_on_input(const uint8_t* data, size_t size, int* status = nullptr) {
  std::filesystem::path folder = work_folder();
  if (folder.empty()) {
    if (status != nullptr) *status = -1;
    return {};
  }
  std::string path = (folder / kInputName).string();
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  // The script's file answers name the file by its full path.
  std::string answers = kAnswers;
  const std::string name = kInputName;
  for (size_t at = answers.find(name); at != std::string::npos; at = answers.find(name, at + path.size()))
    answers.replace(at, name.size(), path);
  textio::StringConsole con(answers);
  textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
  int rc = session::run_program(con, clock);
  if (status != nullptr) *status = rc;
  return con.output();
}

}  // namespace talven::fuzz
