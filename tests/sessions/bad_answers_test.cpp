// Bad answers at every question of whole sessions.
//
// The answers of a few scenarios are replayed with one bad answer slipped in
// before each of them in turn — an empty line, a line far longer than the 80
// columns a line is read as, a line of binary bytes — and cut off after each
// of them (end of input).  Whatever the answer lands on, the program must ask
// again or take it as the question allows, and the session must end cleanly:
// no crash, no sanitizer report, no escaping exception, and the program's own
// ending (the user's quit, the end of input, or one of its stop messages).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "harness.hpp"
#include "session/session.hpp"

namespace talven::session {
namespace {

using namespace harness;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string binary_line() {
  std::string s;
  for (int c = 0; c < 256; ++c)
    if (c != '\n') s += char(c);
  return s;
}

struct Bad {
  const char* name;
  std::string text;
};

// How a session may end: the quit at the first question ends with a banner
// question as the last thing asked; end of input has its own line; the
// program's stops have theirs.
bool ends_cleanly(const std::string& screen) {
  static const char* kEndings[] = {" End of input: the session ends.", "(y/n, or q to quit)",
                                   " ****  EXITING PROGRAM ******", "ERROR: Headings must be Enclosed"};
  for (const char* e : kEndings)
    if (screen.rfind(e) != std::string::npos && screen.size() - screen.rfind(e) < 400) return true;
  return false;
}

class BadAnswers : public ::testing::TestWithParam<std::string> {};

TEST_P(BadAnswers, EveryQuestionAsksAgainOrEndsCleanly) {
  const fs::path dir = kScenarios / GetParam();
  const std::vector<std::string> answers = lines_of(read_file(dir / "answers.txt"));
  const Bad bads[] = {{"empty", ""}, {"long", std::string(200, '7') + " x"}, {"binary", binary_line()}};
  WorkFolder work("bad_answers_" + GetParam());
  std::set<std::string> inputs;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".roc") inputs.insert(name);
  }

  auto run = [&](const std::string& script, const std::string& what) -> std::string {
    // Each run starts from the scenario's own input files and nothing else.
    for (const auto& e : fs::directory_iterator(work.path())) fs::remove_all(e.path());
    for (const auto& name : inputs) fs::copy_file(dir / name, work.path() / name);
    EchoConsole con(script);
    textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
    int status = -1;
    EXPECT_NO_THROW(status = run_program(con, clock)) << what;
    EXPECT_TRUE(status == 0 || status == 1) << what << " status " << status;
    EXPECT_TRUE(ends_cleanly(con.output())) << what << "\n" << con.output();
    return con.output();
  };

  // An empty answer to the first question is asked again, so the session then
  // goes exactly as the scenario's own: the replay does reach the analysis.
  const std::string golden = read_file(dir / "screen.txt");
  const std::string first = run("\n" + read_file(dir / "answers.txt"), "empty first answer");
  EXPECT_EQ(first.find("Final Estimates") != std::string::npos, golden.find("Final Estimates") != std::string::npos);
  EXPECT_NE(first.find("   --- no data entered ---"), std::string::npos);

  for (size_t i = 0; i <= answers.size(); ++i) {
    std::string before;
    for (size_t k = 0; k < i; ++k) before += answers[k] + "\n";
    std::string after;
    for (size_t k = i; k < answers.size(); ++k) after += answers[k] + "\n";
    run(before, "end of input after answer " + std::to_string(i));
    for (const Bad& bad : bads)
      run(before + bad.text + "\n" + after, std::string(bad.name) + " answer before answer " + std::to_string(i + 1));
  }
}

// Typed data (file set-up, title, data sets, preferences, matrices), a file
// with a pair and the test question, and typed category answers.
INSTANTIATE_TEST_SUITE_P(Sessions, BadAnswers,
                         ::testing::Values("estimation_keyboard_rating_matrix", "readt_keyboard_tpf_answers",
                                           "two_typed_matrices_d1m5", "category_answers_21_and_2"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace talven::session
