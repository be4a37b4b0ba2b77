// The input's integrity on the real program: values past column 80 read
// whole, read errors that are never the end of the input, the end of the
// dialogue's input while a question waits, closed standard descriptors, and
// memory that runs out.  Every case runs the program as a process on real
// files in a fresh folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "process.hpp"

namespace talven {
namespace {

using namespace integrity;

// The environment that preloads the library failing read() from byte `at`
// of `which` ("0" standard input, "files" the files the program opens).
std::string failing_reads(const std::string& which, long at) {
  return std::string("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 LD_PRELOAD='") +
         TALVEN_FAIL_READ_LIB + "' TALVEN_FAIL_READ_FD=" + which +
         " TALVEN_FAIL_READ_AT=" + std::to_string(at);
}

// A current-form file of `sets` continuous data sets with `n` cases a group,
// the values written as numpy writes them with %.18e; with `only` > 0 the
// file holds that data set alone.  The values of data set k are k * 137.3
// apart in scale, with a spread, so that the groups overlap.
std::string numpy_file(int sets, int n, int only = 0) {
  std::ostringstream f;
  f << "Four readers written by numpy\nVEN\n";
  const int first = only > 0 ? only : 1, last = only > 0 ? only : sets;
  for (int k = first; k <= last; ++k) f << "\"Reader " << k << "\" ";
  f << "\n";
  for (int k = first; k <= last; ++k) f << "CLL ";
  f << "\n";
  for (int g = 0; g < 2; ++g) {
    for (int c = 0; c < n; ++c) {
      for (int k = first; k <= last; ++k) {
        const double base = -567.7696061279298192 * k;
        const double v = base + 40.0 * std::sin(1.7 * c + 0.31 * k) + (g == 1 ? 25.0 : 0.0) +
                         1e-9 * (c % 7);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.18e", v);
        f << (k == first ? "" : " ") << buf;
      }
      f << "\n";
    }
    f << "*\n";
  }
  return f.str();
}

// The lines of a report that carry the fitted figures.
std::string figures(const std::string& report) {
  std::istringstream in(report);
  std::string out;
  for (std::string l; std::getline(in, l);)
    if (contains(l, "Area (Az)") || contains(l, "Std. Err. (Az)") || contains(l, " a = ") ||
        contains(l, " b = "))
      out += l + "\n";
  return out;
}

// ---------------------------------------------------------------------------
// Every value read whole

TEST(WholeValues, NumpyLinesOfFourReadersAreReadPastColumnEighty) {
  Folder dir;
  const std::string wide = numpy_file(4, 30);
  ASSERT_GT(wide.find('\n', wide.find("*\n") + 2) - (wide.find("*\n") + 2), size_t(100));
  write_file(dir / "wide.roc", wide);
  write_file(dir / "alone.roc", numpy_file(4, 30, 4));
  // The fourth reader of the wide file (its values begin near column 76)
  // against the same values in a file of their own.
  Outcome a = run(dir, "talven analyze wide.roc --datasets 4 --report a.txt --quiet");
  Outcome b = run(dir, "talven analyze alone.roc --report b.txt --quiet");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  const std::string fa = figures(read_file(dir / "a.txt")), fb = figures(read_file(dir / "b.txt"));
  EXPECT_FALSE(fa.empty());
  EXPECT_EQ(fa, fb);
}

TEST(WholeValues, ALineOverTheCapIsRefusedWithItsNumber) {
  Folder dir;
  std::string text = "Long line\nVEN\n\"A\"\nCLL\n1\n2\n" + std::string(70000, '3') + "\n*\n4\n5\n*\n";
  write_file(dir / "long.roc", text);
  Outcome cli = run(dir, "talven analyze long.roc --quiet");
  EXPECT_EQ(cli.status, 1);
  EXPECT_TRUE(contains(cli.err, "long.roc:7: the line is longer than 65536 characters")) << cli.err;
  const std::string answers = "y\nlong.roc\nn\nf\n";
  Outcome dlg = run(dir, "talven", &answers);
  EXPECT_EQ(dlg.status, 1);
  EXPECT_TRUE(contains(dlg.err, "long.roc, line 7: the line is longer than 65536 characters")) << dlg.err;
  EXPECT_FALSE(contains(dlg.out, "Area (Az)"));
}

// ---------------------------------------------------------------------------
// Lines that are not read are never silent

// What the program does with a file cut short, skipped case lines and the
// readers' errors: its exit status, a line of standard error and a notice of
// that kind in the JSON (of the file, or of its failed analysis).
TEST(NeverSilent, ShortFilesSkippedLinesAndReaderErrorsReachStatusStderrAndJson) {
  Folder dir;
  std::string cut;
  {
    std::istringstream in(read_file(fs::path(TALVEN_SOURCE_DIR) / "examples" / "paired_continuous.roc"));
    std::string line;
    for (int k = 0; k < 55 && std::getline(in, line); ++k) cut += line + "\n";
  }
  struct Case {
    const char* name;
    std::string text;
    const char* options;
    int status;
    const char* says;  // on standard error and, after "FILE:LINE: [warning: ]", in the JSON's notice
    const char* kind;  // of the notice
  } cases[] = {
      {"cut.roc", cut, "", 0,
       "cut.roc:55: warning: the file ends inside the actually-positive cases of data sets 1 and 2, without a closing "
       "* line (line 55)",
       "warning"},
      {"cut.roc", cut, "--strict", 1, "cut.roc: --strict: 1 warning fails the analysis", "error"},
      {"skipped.roc",
       "T\nVEN\n\"A\" \"B\"\nCLL CLL\n1 2\n3 NA\n2 1\nfour 4\n1.5 2.5\n*\n3 4\n1e400 2\n4 3\n1.2 2\n*\n", "", 0,
       "skipped.roc: warning: 3 case lines were skipped (lines 6, 8, 12); their cases are not in the analysis",
       "warning"},
      {"preferences.roc", "T\nVEN\n\"A\" \"B\"\nXYZ QQQ\n1 2\n2 1\n*\n3 4\n4 3\n*\n", "", 1,
       "preferences.roc:4: the preference word \"XYZ\" of data set 1 cannot be used", "error"},
      {"counts.roc", "T\nVEN\n\"A\"\nDNM5\n10\n5 5 5 5 5\n10\n1 2 3 2 2\n", "", 1,
       "counts.roc:6: the 5 counts on line 6 add up to 25, but line 5 gives the total 10", "error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.options);
    write_file(dir / c.name, c.text);
    const Outcome o = run(dir, std::string("talven analyze ") + c.name + " --quiet --json r.json " + c.options);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_TRUE(contains(o.err, std::string("talven: ") + c.says)) << o.err;
    const auto j = nlohmann::json::parse(read_file(dir / "r.json"));
    std::string text = c.says;
    text = text.substr(text.find(": ") + 2);
    if (text.rfind("warning: ", 0) == 0) text = text.substr(9);
    bool found = false;
    for (const auto* list : {&j["notices"], &j["analyses"][0]["notices"]})
      for (const auto& n : *list)
        found = found || (n["kind"] == c.kind && contains(n["text"].get<std::string>(), text));
    EXPECT_TRUE(found) << j.dump();
    if (c.status == 1 && std::string(c.kind) == "error" && std::string(c.options).empty()) {
      EXPECT_EQ(j["analyses"][0]["status"], "failed");
    }
  }
}

// ---------------------------------------------------------------------------
// Read errors
// ---------------------------------------------------------------------------
// Read errors

TEST(ReadErrors, AnInputFileThatFailsMidwayIsAnErrorInBothFrontEnds) {
  Folder dir;
  const std::string text = read_file(fs::path(TALVEN_SOURCE_DIR) / "examples" / "paired_continuous.roc");
  write_file(dir / "in.roc", text);
  // Fail at the start of line 30: inside the actually-negative cases.
  size_t at = 0;
  for (int l = 1; l < 30; ++l) at = text.find('\n', at) + 1;
  const std::string env = failing_reads("files", long(at));

  Outcome cli = run(dir, "talven analyze in.roc --report r.txt", nullptr, env);
  EXPECT_EQ(cli.status, 1) << cli.err;
  EXPECT_TRUE(contains(cli.err, "in.roc:30: it could not be read (Input/output error)")) << cli.err;
  EXPECT_FALSE(contains(cli.out, "Area (Az)"));

  const std::string answers = "y\nin.roc\nn\nf\n1\n2\nb\nq\n";
  Outcome dlg = run(dir, "talven", &answers, env);
  EXPECT_EQ(dlg.status, 1) << dlg.out;
  EXPECT_TRUE(contains(dlg.err, "in.roc, line 30: it could not be read (Input/output error)")) << dlg.err;
  EXPECT_TRUE(contains(dlg.out, "in.roc, line 30: it could not be read")) << dlg.out;
  EXPECT_FALSE(contains(dlg.out, "Area (Az)"));

  // The same runs without the failure analyse the file.
  Outcome plain = run(dir, "talven", &answers);
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(contains(plain.out, "Area (Az)"));
}

TEST(ReadErrors, AStudyFileThatFailsMidwayIsAnErrorNotAShorterStudy) {
  Folder dir;
  const std::string text = read_file(fs::path(TALVEN_SOURCE_DIR) / "tests" / "mrmc" / "data" / "franken.csv");
  write_file(dir / "f.csv", text);
  // Fail in the middle of the readings, at the start of line 300.
  size_t at = 0;
  for (int l = 1; l < 300; ++l) at = text.find('\n', at) + 1;
  const std::string env = failing_reads("files", long(at));
  for (const char* command : {"talven mrmc f.csv --quiet", "talven power f.csv --effect 0.05 --readers 5 --cases 100"}) {
    SCOPED_TRACE(command);
    const Outcome o = run(dir, command, nullptr, env);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err, "talven: f.csv: cannot read the input file\n");
    // The same run without the failure reads the study.
    EXPECT_EQ(run(dir, command).status, 0);
  }
}

TEST(ReadErrors, AFailingStandardInputEndsTheDialogueWithAnError) {
  Folder dir;
  const std::string answers = "n\nn\nn\nf\nA title\n";
  // Fail after the first two answers.
  Outcome dlg = run(dir, "talven", &answers, failing_reads("0", 4));
  EXPECT_EQ(dlg.status, 1) << dlg.out;
  EXPECT_TRUE(contains(dlg.err, "the standard input, line 3: it could not be read (Input/output error)"))
      << dlg.err;
  EXPECT_FALSE(contains(dlg.out, "End of input"));
}

// ---------------------------------------------------------------------------
// The end of the dialogue's input

TEST(EndOfInput, OnlyTheFirstQuestionEndsTheSessionCleanly) {
  struct Case {
    const char* answers;
    int status;
    const char* question;  // named on standard error, "" for none
  } cases[] = {
      {"", 0, ""},
      {"q\n", 0, ""},            // quit
      {"x\n", 0, ""},            // the first question asked again
      {"n\n", 1, "Do you want to create a file to store the data you will input? (y/n, or r to restart)"},
      {"n\nn\nn\nf\n", 1, "Enter data description (up to 60 characters including blanks):"},
      {"n\nn\nn\nf\nA title\n2\n", 1, "Enter Description for Condition 1: (12 chars max)"},
  };
  for (const Case& c : cases) {
    Folder dir;
    const std::string answers = c.answers;
    Outcome o = run(dir, "talven", &answers);
    EXPECT_EQ(o.status, c.status) << c.answers << o.out;
    const bool quit = std::string(c.answers) == "q\n";
    EXPECT_EQ(contains(o.out, " End of input: the session ends."), !quit) << c.answers;
    if (c.status == 0) {
      EXPECT_EQ(o.err, "") << c.answers;
    } else {
      EXPECT_TRUE(contains(o.err, std::string("question was waiting for an answer: ") + c.question))
          << c.answers << "\n" << o.err;
    }
  }
}

// ---------------------------------------------------------------------------
// Closed descriptors

TEST(Descriptors, ClosedStandardOutputNeverTakesADataFile) {
  Folder dir;
  // Typed data saved as a new input file, with standard output closed: the
  // new file holds its own lines and no screen text.
  const std::string answers = "n\ny\ntyped.roc\nn\nf\nA typed title\n";
  Outcome o = run(dir, "talven >&-", &answers);
  const std::string typed = read_file(dir / "typed.roc");
  EXPECT_EQ(typed.substr(0, 13), "A typed title") << typed;
  EXPECT_FALSE(contains(typed, "Do you want")) << typed;
  // Standard error and input closed as well: the program still ends in its
  // usual way (the end of the input at the first question).
  Outcome all = run(dir, "talven 0<&- 2>&-", nullptr);
  EXPECT_EQ(all.status, 0);
}

// ---------------------------------------------------------------------------
// Memory

TEST(Memory, OutOfMemoryIsOneLineAndStatusOneInBothFrontEnds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  Folder dir;
  // Two million paired cases: far more than 96 MB of address space holds.
  {
    std::ofstream f(dir / "big.roc", std::ios::binary);
    f << "Big\nVEN\n\"A\" \"B\"\nCLL CLL\n";
    for (int g = 0; g < 2; ++g) {
      for (int c = 0; c < 1000000; ++c) f << (c % 97) << '.' << (c % 10) << ' ' << (c % 89) << "\n";
      f << "*\n";
    }
  }
  const std::string limit = "ulimit -v 98304;";
  Outcome cli = run(dir, limit + " talven analyze big.roc --quiet");
  EXPECT_EQ(cli.status, 1) << cli.err;
  EXPECT_TRUE(contains(cli.err, "not enough memory to")) << cli.err;
  const std::string answers = "y\nbig.roc\nn\nc\n1\n2\nb\nq\n";
  Outcome dlg = run(dir, limit + " talven", &answers);
  EXPECT_EQ(dlg.status, 1) << dlg.err;
  EXPECT_TRUE(contains(dlg.err, "not enough memory to")) << dlg.err;
#endif
}

}  // namespace
}  // namespace talven
