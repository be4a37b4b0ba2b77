// Whole sessions driven by scripted answers, compared with golden transcripts.
//
// Each folder tests/sessions/<scenario>/ holds:
//   answers.txt   the console input, one answer a line;
//   screen.txt    the expected screen transcript (the answers are echoed as
//                 a terminal shows them, each after its prompt);
//   report.txt    the expected output file "report.txt", when the session
//                 writes one;
//   *.golden      the expected content of any other file the session writes
//                 (new.roc.golden for new.roc);
//   exit_status.txt  optional: the program's exit status when it is not 0;
//   examples.txt  optional: names of files of examples/ (one a line), copied
//                 into the working folder like the scenario's own input files,
//                 so that every shipped example is analysed by a test;
//   any other file: an input file, copied into the session's working folder.
// The session runs in a fresh temporary folder with a fixed clock (05-Dec-06
// 13:04:05).  UPDATE_GOLDEN=1 rewrites the golden files from the run; read
// their diff before committing them.
//
// The real program is also run once with piped standard input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "harness.hpp"
#include "session/session.hpp"
#include "textio/string_console.hpp"

namespace talven::session {
namespace {

using namespace harness;

bool update_golden() {
  const char* u = std::getenv("UPDATE_GOLDEN");
  return u != nullptr && std::string(u) == "1";
}

bool is_golden(const std::string& name) {
  return name == "answers.txt" || name == "screen.txt" || name == "report.txt" || name == "README.md" ||
         name == "examples.txt" || name == "exit_status.txt" ||
         (name.size() > 7 && name.substr(name.size() - 7) == ".golden");
}

std::vector<std::string> scenarios() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kScenarios)) {
    if (e.is_directory() && fs::exists(e.path() / "answers.txt")) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Compare a produced text with its golden file (or rewrite the golden file).
void check_golden(const fs::path& golden, const std::string& produced) {
  if (update_golden()) {
    write_file(golden, produced);
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << "missing golden file " << golden;
  EXPECT_EQ(produced, read_file(golden)) << "differs from " << golden;
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, MatchesItsGoldenTranscript) {
  const fs::path dir = kScenarios / GetParam();
  WorkFolder work(GetParam());
  std::set<std::string> copied;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (!e.is_regular_file() || is_golden(name)) continue;
    fs::copy_file(e.path(), work.path() / name);
    copied.insert(name);
  }
  if (fs::exists(dir / "examples.txt")) {
    std::ifstream list(dir / "examples.txt");
    for (std::string name; std::getline(list, name);) {
      if (name.empty()) continue;
      ASSERT_TRUE(fs::exists(kExamples / name)) << "missing example " << name;
      fs::copy_file(kExamples / name, work.path() / name);
      copied.insert(name);
    }
  }

  EchoConsole con(read_file(dir / "answers.txt"));
  textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
  int status = run_program(con, clock);
  // A session whose input ends while a question other than the first waits
  // ends with status 1; its folder says so in exit_status.txt.
  const int expected = fs::exists(dir / "exit_status.txt") ? std::stoi(read_file(dir / "exit_status.txt")) : 0;
  EXPECT_EQ(status, expected);

  check_golden(dir / "screen.txt", con.output());
  for (const auto& e : fs::directory_iterator(work.path())) {
    std::string name = e.path().filename().string();
    if (copied.count(name) != 0) continue;
    fs::path golden = name == "report.txt" ? dir / "report.txt" : dir / (name + ".golden");
    check_golden(golden, read_file(e.path()));
  }
  // A golden output file that the session no longer writes is a difference too.
  if (!update_golden() && fs::exists(dir / "report.txt")) {
    EXPECT_TRUE(fs::exists(work.path() / "report.txt")) << "no report.txt written";
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, Scenario, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The date and time of the report headings.
TEST(Mydateandtime, FormsTheDateAndTimeTexts) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* date;
    const char* time;
  } cases[] = {
      {2006, 12, 5, 13, 4, 5, "05-Dec-06", "13:04:05"},
      {2024, 1, 31, 0, 0, 0, "31-Jan-24", "00:00:00"},
      {2099, 7, 9, 23, 59, 59, "09-Jul-99", "23:59:59"},
      {2000, 2, 29, 9, 5, 7, "29-Feb-00", "09:05:07"},
  };
  for (const auto& c : cases) {
    State st;
    textio::FixedClock clock(c.year, c.month, c.day, c.hour, c.minute, c.second);
    st.sys.clock = &clock;
    pipeline::MYDATEANDTIME(st);
    EXPECT_EQ(st.the_date.str(), c.date);
    EXPECT_EQ(st.the_time.str(), c.time);
  }
}

// The real program, its answers piped into standard input.
struct PipedRun {
  std::string screen;
  int status;
};

PipedRun run_binary(const fs::path& folder, const std::string& input) {
  write_file(folder / "stdin.txt", input);
  std::string cmd = "cd '" + folder.string() + "' && '" + std::string(TALVEN_BINARY) +
                    "' < stdin.txt > stdout.txt 2>&1";
  int rc = std::system(cmd.c_str());
  PipedRun run;
  run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  run.screen = read_file(folder / "stdout.txt");
  return run;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(Program, PipedAnswersWithAMissingInputFile) {
  WorkFolder work("piped_missing");
  PipedRun run = run_binary(work.path(), "y\nno_such_file.roc\n\nq\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(count(run.screen, "  Could not open file:no_such_file.roc"), 1) << run.screen;
  EXPECT_EQ(count(run.screen, "(y/n, or q to quit)"), 3);
  EXPECT_EQ(count(run.screen, "End of input"), 0);
}

TEST(Program, EmptyStandardInputEndsCleanly) {
  WorkFolder work("piped_empty");
  PipedRun run = run_binary(work.path(), "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(count(run.screen, "(y/n, or q to quit)"), 1) << run.screen;
  EXPECT_EQ(count(run.screen, " End of input: the session ends."), 1);
}

TEST(Program, EndOfInputKeepsTheNewInputFileTyped) {
  WorkFolder work("piped_new_file");
  PipedRun run = run_binary(work.path(), "n\ny\ntyped\nn\nf\nA typed title\n");
  EXPECT_EQ(run.status, 1);  // the input ended while the number of data sets was asked
  std::string typed = read_file(work.path() / "typed.txt");
  EXPECT_EQ(typed.substr(0, 13), "A typed title") << typed;
}

}  // namespace
}  // namespace talven::session
