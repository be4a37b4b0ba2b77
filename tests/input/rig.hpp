// A test rig for the input readers and writers: a State wired to a string
// console, an input file (unit 2) made from a text, and a new input file
// (unit 12) in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "state/state.hpp"
#include "textio/answers.hpp"
#include "textio/string_console.hpp"

namespace talven::testing_input {

inline std::filesystem::path temp_dir() {
  auto dir = std::filesystem::temp_directory_path() / "talven_input_tests";
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string unique_name(const std::string& stem) {
  static int counter = 0;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "x";
  for (char& c : name)
    if (c == '/') c = '_';
  return name + "_" + stem + "_" + std::to_string(++counter);
}

struct Rig {
  std::unique_ptr<State> owned = std::make_unique<State>();
  State& st = *owned;
  textio::StringConsole con;
  std::filesystem::path in_path, new_path;

  explicit Rig(std::string keyboard = {}) : con(std::move(keyboard)) {
    st.sys.con = &con;
    st.io.nin = 5;
    st.io.nout = 6;
    st.prf.prefs(1) = 'F';
    st.prf.prefs(2) = 'N';
    st.prf.prefs(3) = 'F';
    st.tstor.tindx(1) = st.tstor.tindx(2) = 1;
  }

  // Open `text` as the input file (unit 2).
  void input_file(const std::string& text) {
    in_path = temp_dir() / unique_name("in.roc");
    std::ofstream(in_path, std::ios::binary) << text;
    if (st.sys.in2.is_open()) st.sys.in2.close();
    st.sys.in2.clear();
    st.sys.in2.open(in_path, std::ios::binary);
    st.io.nin = 2;
  }

  // Create the new input file (unit 12).
  void new_file() {
    new_path = temp_dir() / unique_name("new.roc");
    st.sys.new12.open(new_path, std::ios::binary | std::ios::trunc);
    st.io.nnew = 12;
  }

  std::string new_text() const {
    std::ifstream f(new_path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  // Read the new file back as the input file.
  void read_back_new_file() {
    if (st.sys.new12.is_open()) st.sys.new12.close();
    st.io.nnew = 0;
    input_file(new_text());
  }

  std::string out() const { return con.output(); }

  // The preference words of a current-form file, stored for the selected data
  // sets as the preference reader stores them.
  void read_pref_line() {
    ASSERT_TRUE(textio::read_line(st, 2));
    for (int ix = 1; ix <= st.tstor.itests; ++ix) {
      int notget = 0, length = 0;
      textio::getwrd(st, notget, length);
      ASSERT_EQ(notget, 0);
      std::string w = textio::word(st, length);
      auto store = [&](int base) {
        for (int k = 0; k < 3; ++k) st.prf.prefs(base + k) = textio::toupper1(w[size_t(k)]);
        if (st.prf.prefs(base + 2) == 'M') {
          st.prf.prefs(base + 3) = length == 4 ? '0' : w[3];
          st.prf.prefs(base + 4) = length == 4 ? w[3] : w[4];
        }
      };
      if (ix == st.tstor.tindx(1)) store(4);
      if (ix == st.tstor.tindx(2)) store(9);
      // Every data set's group, kept for the matrices and the pairs.
      for (int k = 0; k < 3; ++k) st.prf.words(k + 1, ix) = textio::toupper1(w[size_t(k)]);
      st.prf.words(4, ix) = '2';
      st.prf.words(5, ix) = '0';
      if (st.prf.words(3, ix) == 'M') {
        st.prf.words(4, ix) = length == 4 ? '0' : w[3];
        st.prf.words(5, ix) = length == 4 ? w[3] : w[4];
      }
      char d = textio::toupper1(w[1]);
      st.key(ix) = (d == '1' || d == 'S') ? -1 : 1;
    }
  }
};

inline int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

}  // namespace talven::testing_input
