// The run of one input and the questions it puts to its driver.
//
// A driver of this test's own answers the run's questions from a small
// table and writes down each question and stage in the order they come: the
// run asks what every driver relies on (the data sets once the descriptions
// are read, the test once per input and only for two conditions, the
// conversion of an old-form file), hands one record per pair, and ends an
// input it cannot use with the reason.  The notices of the records carry
// the topic a driver selects on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/run.hpp"
#include "pipeline/study.hpp"
#include "textio/files.hpp"

namespace talven::pipeline {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(TALVEN_SOURCE_DIR) / "examples";

class NoScreen : public Console {
 public:
  bool read_line(std::string&) override { return false; }
  void write(std::string_view) override {}
};

// Answers from the table of a case; every question and stage written down.
class Recorder : public RunQuestions {
 public:
  Recorder(std::array<int, 2> datasets, bool all, int test) : datasets_(datasets), all_(all), test_(test) {}

  bool convert_old_file(State&, bool continuous) override {
    said.push_back(continuous ? "convert continuous" : "convert rating");
    return true;
  }
  void choose_datasets(State& st) override {
    said.push_back("datasets of " + std::to_string(st.tstor.itests));
    st.tstor.tindx(1) = datasets_[0];
    st.tstor.tindx(2) = datasets_[1];
    if (all_) st.prf.all = 1;
  }
  char new_file_form(State&) override {
    said.push_back("new file form");
    return 'M';
  }
  void typed_datasets(State&) override { said.push_back("typed data sets"); }
  void typed_preferences(State&) override { said.push_back("typed preferences"); }
  void choose_test(State& st) override {
    said.push_back("test");
    st.blk1.tcode = test_;
    if (test_ == 3) st.blk1.fp = 0.2;
  }
  void analysed(State&, results::Analysis an) override {
    said.push_back("analysed " + std::to_string(an.datasets[0]) + "," + std::to_string(an.datasets[1]) +
                   (an.status == results::Status::Ok ? " ok" : " not ok"));
  }
  void stage_read(State&, Stage stage, const InputRun&) override {
    static const char* const names[] = {"title", "descriptions", "preferences", "data"};
    said.push_back(names[int(stage)]);
  }

  std::vector<std::string> said;

 private:
  std::array<int, 2> datasets_;
  bool all_;
  int test_;
};

struct Outcome {
  InputEnd end;
  std::vector<std::string> said;
};

// The run of the first input of `file` with the answers given.
Outcome run_file(const fs::path& file, std::array<int, 2> datasets, bool all, int test) {
  auto st = std::make_unique<State>();
  NoScreen screen;
  st->sys.con = &screen;
  st->sys.unattended = true;
  st->io.nout = kScreen;
  st->prf.prefs(1) = 'C';
  st->prf.prefs(2) = 'N';
  st->prf.prefs(3) = 'F';
  st->prf.prefs(6) = 'L';
  st->prf.prefs(7) = '2';
  st->prf.prefs(8) = '0';
  EXPECT_EQ(textio::open_input_unit(*st, file.string()), 0) << file;
  st->io.nin = kInputUnit;
  Recorder q(datasets, all, test);
  InputRun run;
  const InputEnd end = analyse_input(*st, q, run);
  textio::close_unit(*st, kInputUnit);
  return {end, q.said};
}

TEST(RunOfAnInput, TheQuestionsComeInTheirOrderAndEachPairGivesItsRecord) {
  struct Case {
    const char* file;
    std::array<int, 2> datasets;
    bool all;
    int test;
    std::vector<std::string> said;
  };
  const std::vector<Case> cases = {
      // A pair: the data sets once described, the test once for the pair.
      {"paired_ratings.roc", {1, 2}, false, 2,
       {"title", "descriptions", "datasets of 2", "preferences", "data", "test", "analysed 1,2 ok"}},
      // One data set alone: no test.
      {"paired_continuous.roc", {2, 2}, false, 2,
       {"title", "descriptions", "datasets of 2", "preferences", "data", "analysed 2,2 ok"}},
      // All pairs: the test once, a record per pair.
      {"three_tests.roc", {1, 2}, true, 1,
       {"title", "descriptions", "datasets of 3", "preferences", "data", "test", "analysed 1,2 ok", "analysed 1,3 ok",
        "analysed 2,3 ok"}},
      // A matrix-form file: its preference line before its first total.
      {"rating_one_test.roc", {1, 1}, false, 2,
       {"title", "descriptions", "datasets of 1", "preferences", "data", "analysed 1,1 ok"}},
      // An old-form continuous file: asked whether to convert it.
      {"old_form.roc", {1, 2}, false, 3,
       {"convert continuous", "title", "descriptions", "datasets of 2", "preferences", "data", "test",
        "analysed 1,2 ok"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Outcome r = run_file(kExamples / c.file, c.datasets, c.all, c.test);
    EXPECT_EQ(r.end, InputEnd::Analysed);
    EXPECT_EQ(r.said, c.said);
  }
}

TEST(RunOfAnInput, AnInputItCannotUseEndsTheRunWithTheReason) {
  struct Case {
    const char* name;
    std::string text;
    InputEnd end;
  };
  const std::vector<Case> cases = {
      {"empty", "", InputEnd::NoInput},
      {"no preference line", "Title\r\nVEN\r\n\"A\" \"B\"\r\n", InputEnd::EndedBeforePreferences},
      {"no first total", "Title\r\nVEN\r\n\"A\"\r\nDNM5\r\n", InputEnd::FirstTotalMissing},
      {"first total not a number", "Title\r\nVEN\r\n\"A\"\r\nDNM5\r\nfifty\r\n", InputEnd::FirstTotalNotNumber},
      {"too many categories", "Title\r\nVEN\r\n\"A\"\r\nDNM25\r\n50\r\n20 15 8 5 2\r\n", InputEnd::DataUnusable},
  };
  const fs::path folder = fs::temp_directory_path() / ("talven_run_test_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder / "input.roc";
    std::ofstream(file, std::ios::binary) << c.text;
    const Outcome r = run_file(file, {1, 1}, false, 2);
    EXPECT_EQ(r.end, c.end);
    for (const std::string& s : r.said) EXPECT_EQ(s.rfind("analysed", 0), std::string::npos) << s;
  }
  fs::remove_all(folder);
}

// A fitted area below 0.5 is a notice of the topic AreaBelowChance; the
// same counts the right way round give none.
TEST(RunOfAnInput, AnAreaBelowChanceIsANoticeOfItsTopic) {
  for (const Direction direction : {Direction::Low, Direction::High}) {
    SCOPED_TRACE(direction == Direction::Low ? "wrong way" : "right way");
    Study study;
    study.title = "Direction";
    StudyCondition c;
    c.description = "Reader";
    c.type = DataType::Rating;
    c.direction = direction;
    c.negative_counts = {20, 15, 8, 5, 2};
    c.positive_counts = {3, 6, 10, 14, 17};
    study.conditions.push_back(c);
    Choices ch;
    ch.conditions = {1, 1};
    const results::Results res = analyze_study(study, ch);
    ASSERT_EQ(res.analyses.size(), 1u);
    const results::Analysis& an = res.analyses[0];
    ASSERT_EQ(an.status, results::Status::Ok);
    int topical = 0;
    for (const results::Notice& n : an.notices) topical += n.topic == results::NoticeTopic::AreaBelowChance;
    EXPECT_EQ(topical, an.conditions[0].az < 0.5 ? 1 : 0);
    EXPECT_EQ(an.conditions[0].az < 0.5, direction == Direction::Low);
  }
}

}  // namespace
}  // namespace talven::pipeline
