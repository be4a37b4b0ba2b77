// Outputs that are whole or absent, on the real program: a failed input
// leaves an existing report as it was, a signal in the middle of a write
// leaves no fragment under the final name, the destination is checked
// against the input once more at the rename, and standard output is an
// output like the others (never the input file, never one stream with
// another output).  The dialogue's write errors reach standard error.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "process.hpp"

namespace talven {
namespace {

using namespace integrity;

const std::string kExamples = std::string(TALVEN_SOURCE_DIR) + "/examples/";

// The environment that preloads the library acting at the first write to a
// file: `what` is its variable assignment.
std::string at_write(const std::string& what) {
  return std::string("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 LD_PRELOAD='") + TALVEN_AT_WRITE_LIB +
         "' " + what;
}

// The files of the folder whose names begin with a dot: the temporary
// files an output leaves behind.
std::vector<std::string> hidden_files(const Folder& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().rfind('.', 0) == 0) names.push_back(e.path().filename().string());
  return names;
}

TEST(Outputs, AFailedInputLeavesAnExistingReportAsItWas) {
  Folder dir;
  fs::copy_file(kExamples + "paired_continuous.roc", dir / "in.roc");
  write_file(dir / "cut.roc", "A title and nothing else\n");
  const std::string earlier = "the report of an earlier run\n";
  for (const char* input : {"missing.roc", "cut.roc"}) {
    write_file(dir / "r.txt", earlier);
    const Outcome o = run(dir, std::string("talven analyze ") + input + " --report r.txt --json r.json");
    EXPECT_EQ(o.status, 1) << input << ": " << o.err;
    EXPECT_EQ(read_file(dir / "r.txt"), earlier) << input;
    // The JSON record is whole and says why.
    const auto j = nlohmann::json::parse(read_file(dir / "r.json"));
    EXPECT_EQ(j["analyses"][0]["status"], "failed") << input;
  }
  // An input that is analysed replaces it.
  const Outcome good = run(dir, "talven analyze in.roc --report r.txt");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_TRUE(contains(read_file(dir / "r.txt"), "Area (Az)"));
  EXPECT_TRUE(hidden_files(dir).empty());
}

TEST(Outputs, ASignalInTheMiddleOfAWriteLeavesNoFragmentUnderTheFinalName) {
  struct Case {
    int signal;
    bool existing;    // a report of an earlier run is there
    bool cleaned_up;  // the temporary file is removed (the signal can be caught)
  } cases[] = {
      {SIGTERM, true, true}, {SIGTERM, false, true}, {SIGINT, true, true}, {SIGKILL, true, false},
      {SIGKILL, false, false}};
  for (const Case& c : cases) {
    Folder dir;
    fs::copy_file(kExamples + "paired_continuous.roc", dir / "in.roc");
    const std::string earlier = "the report of an earlier run\n";
    if (c.existing) write_file(dir / "r.txt", earlier);
    const std::string env = at_write("TALVEN_AT_WRITE_SIGNAL=" + std::to_string(c.signal));
    const int status = shell(dir, env + " talven analyze in.roc --report r.txt > out.txt 2> err.txt");
    EXPECT_EQ(status, 128 + c.signal) << c.signal << ": " << read_file(dir / "err.txt");
    if (c.existing) {
      EXPECT_EQ(read_file(dir / "r.txt"), earlier) << c.signal;
    } else {
      EXPECT_FALSE(fs::exists(dir / "r.txt")) << c.signal;
    }
    if (c.cleaned_up) {
      EXPECT_TRUE(hidden_files(dir).empty()) << c.signal;
    }
  }
}

TEST(Outputs, ADestinationThatBecomesTheInputMidWriteIsRefusedAtTheRename) {
  Folder dir;
  fs::copy_file(kExamples + "paired_continuous.roc", dir / "in.roc");
  const std::string input = read_file(dir / "in.roc");
  // While the report is written, r.txt becomes another name of the input.
  const Outcome o = run(dir, at_write("TALVEN_AT_WRITE_LINK=r.txt=in.roc") + " talven analyze in.roc --report r.txt");
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_TRUE(contains(o.err, "cannot write the report file r.txt: it is the input file")) << o.err;
  EXPECT_EQ(read_file(dir / "in.roc"), input);
  EXPECT_EQ(read_file(dir / "r.txt"), input);
  EXPECT_TRUE(hidden_files(dir).empty());
}

TEST(Outputs, StandardOutputIsRefusedWhenItIsTheInputOrSharedWithAnotherOutput) {
  // The program's arguments, and the redirection of its standard output.
  struct Case {
    const char* args;
    const char* output;
    const char* says;
  } cases[] = {
      {"in.roc", "1<>in.roc", "standard output is the input file in.roc"},
      {"in.roc", ">>in.roc", "standard output is the input file in.roc"},
      {"- < in.roc", ">>in.roc", "standard output is the input file"},
      {"in.roc --json - --report /dev/stdout", "> out.txt",
       "--report /dev/stdout is standard output, where --json - goes too"},
      {"in.roc --json - --report /dev/stdout", "| cat > out.txt",
       "--report /dev/stdout is standard output, where --json - goes too"},
      {"in.roc --json /dev/stdout", "> out.txt", "--json /dev/stdout is standard output, where the summary"},
      {"in.roc --report r.txt --json -", "> r.txt", "--report r.txt is standard output, where --json -"},
      {"in.roc --quiet --plot r.svg", "> r.svg", "standard output goes to r.svg, which --plot names too"},
  };
  for (const Case& c : cases) {
    Folder dir;
    fs::copy_file(kExamples + "paired_continuous.roc", dir / "in.roc");
    const std::string input = read_file(dir / "in.roc");
    const std::string command = std::string("{ talven analyze ") + c.args + " 2> err.txt; echo $? > status.txt; } " +
                                c.output;
    EXPECT_EQ(shell(dir, command), 0) << command;
    const std::string err = read_file(dir / "err.txt");
    EXPECT_EQ(read_file(dir / "status.txt"), "2\n") << command << ": " << err;
    EXPECT_TRUE(contains(err, c.says)) << command << ": " << err;
    EXPECT_EQ(read_file(dir / "in.roc"), input) << command;
  }
}

TEST(Outputs, StandardOutputNamedByItsPathWorksWhenNothingElseGoesThere) {
  Folder dir;
  fs::copy_file(kExamples + "paired_continuous.roc", dir / "in.roc");
  EXPECT_EQ(shell(dir, "talven analyze in.roc --quiet --json /dev/stdout | cat > j.json"), 0);
  EXPECT_EQ(nlohmann::json::parse(read_file(dir / "j.json"))["analyses"][0]["status"], "ok");
  // /dev/null takes any number of outputs, standard output among them.
  EXPECT_EQ(shell(dir, "talven analyze in.roc --json /dev/null --plot /dev/null > /dev/null"), 0);
  EXPECT_EQ(shell(dir, "talven analyze in.roc --report /dev/null --json - > j2.json"), 0);
  EXPECT_EQ(nlohmann::json::parse(read_file(dir / "j2.json"))["analyses"][0]["status"], "ok");
}

TEST(Outputs, TheDialoguesWriteErrorsAlsoGoToStandardError) {
  Folder dir;
  fs::copy_file(kExamples + "paired_ratings.roc", dir / "in.roc");
  const std::string answers = "y\nin.roc\nf\nreport\nc\n1\n2\nbivariate\nq\n";
  // The report (about 16 KB) on files limited to 4 KB.
  const Outcome o = run(dir, "ulimit -f 4; trap '' XFSZ; talven", &answers);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(contains(o.err, "talven: Error: could not write the output file report.txt: File too large\n"))
      << o.err;
}

// The report without its date and time lines.
std::string undated(const std::string& report) {
  std::string out;
  size_t at = 0;
  while (at < report.size()) {
    size_t end = report.find('\n', at);
    end = end == std::string::npos ? report.size() : end + 1;
    const std::string line = report.substr(at, end - at);
    if (!contains(line, "Date - ") && !contains(line, "Time - ")) out += line;
    at = end;
  }
  return out;
}

std::string without_cr(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

TEST(Outputs, AReportFileWrittenAsItIsMadeIsTheReportOfStandardOutputAndOfTheDialogue) {
  Folder dir;
  fs::copy_file(kExamples + "three_tests.roc", dir / "three.roc");
  // A Full report of several hundred kilobytes: many pieces of the buffer.
  std::string big = "Many cases\nVEN\n\"A\" \"B\"\nCLL CLL\n";
  for (int g = 0; g < 2; ++g) {
    for (int c = 0; c < 6000; ++c)
      big += std::to_string((c * 37 % 1000) / 100.0 + g) + " " + std::to_string((c * 53 % 1000) / 90.0 + g) + "\n";
    big += "*\n";
  }
  write_file(dir / "big.roc", big);
  struct Case {
    const char* input;
    const char* options;
  } cases[] = {{"big.roc", "--test area"}, {"three.roc", "--each --all --test area"}};
  for (const Case& c : cases) {
    const std::string args = std::string(c.input) + " " + c.options;
    EXPECT_EQ(shell(dir, "talven analyze " + args + " --report r.txt 2> e1.txt"), 0) << args;
    EXPECT_EQ(shell(dir, "talven analyze " + args + " --report - > s.txt 2> e2.txt"), 0) << args;
    const std::string streamed = read_file(dir / "r.txt");
    EXPECT_GT(streamed.size(), 10000u) << args;
    EXPECT_EQ(streamed.find('\r'), std::string::npos) << args;
    EXPECT_EQ(undated(streamed), undated(read_file(dir / "s.txt"))) << args;
  }
  // The dialogue's output file for the large input, its lines ended by CR LF.
  const std::string answers = "y\nbig.roc\nf\ndialogue\nc\n1\n2\na\nq\n";
  EXPECT_EQ(run(dir, "talven analyze big.roc --test area --report r.txt").status, 0);
  const Outcome dlg = run(dir, "talven", &answers);
  EXPECT_EQ(dlg.status, 0) << dlg.err;
  EXPECT_EQ(undated(read_file(dir / "r.txt")), undated(without_cr(read_file(dir / "dialogue.txt"))));
  EXPECT_TRUE(hidden_files(dir).empty());
}

}  // namespace
}  // namespace talven
