// Files in whole sessions: no file is destroyed, replaced without a yes, or
// left unwritten in silence.
//
// Every case works on real files in a fresh temporary folder and drives the
// real dialogue, either in-process through run_program (a scripted console
// and a fixed clock) or as the real program with piped standard input.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.hpp"
#include "session/dialogue.hpp"
#include "session/session.hpp"
#include "textio/files.hpp"
#include "textio/string_console.hpp"

namespace talven::session {
namespace {

using namespace harness;

struct SessionRun {
  std::string screen;
  int status = -1;
};

// A whole session in-process, in the current (temporary) folder.
SessionRun session(const std::string& answers) {
  EchoConsole con(answers);
  textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
  SessionRun run;
  run.status = run_program(con, clock);
  run.screen = con.output();
  return run;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The screen from the first occurrence of `marker` on.
std::string from(const std::string& text, const std::string& marker) {
  size_t p = text.find(marker);
  return p == std::string::npos ? std::string() : text.substr(p);
}

// The names in a folder (not descending).
std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The longest line of a transcript.
size_t longest_line(const std::string& text) {
  size_t longest = 0, start = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    longest = std::max(longest, nl - start);
    start = nl + 1;
  }
  return std::max(longest, text.size() - start);
}

const std::string kOldForm = read_file(kExamples / "old_form.roc");
const std::string kPairedRatings = read_file(kExamples / "paired_ratings.roc");

// The screen of the shipped old-form example analysed without a new file,
// from the reading of its data on: the analysis that a refused or kept name
// must leave as it is.
const std::string& old_form_analysis() {
  static const std::string analysis = [] {
    WorkFolder work("old_form_reference");
    write_file("old_form.roc", kOldForm);
    SessionRun run = session("y\nold_form.roc\nn\nc\nn\n1\n2\nbivariate\nq\n");
    return from(run.screen, "--- program is reading input data");
  }();
  return analysis;
}

// A report without its date and time lines, which tell when it was written.
std::string without_clock(const std::string& text) {
  std::istringstream in(text);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    if (!contains(line, "Date - ") && !contains(line, "Time - ")) kept += line + "\n";
  }
  return kept;
}

// ---------------------------------------------------------------------------
// A file this session has open is never opened for writing: the input file,
// the output file and the new input file are compared by identity.
// ---------------------------------------------------------------------------

TEST(FilesOpenInTheSession, ConvertingAnOldFormFileIntoItselfIsRefused) {
  ASSERT_TRUE(contains(old_form_analysis(), "Area (Az)")) << old_form_analysis();
  // However the input file is named: as chosen, by another spelling, through
  // a symbolic link or a hard link.
  for (std::string name : {"old_form.roc", "./old_form.roc", "link.roc", "hard.roc", "sub/../old_form.roc"}) {
    SCOPED_TRACE(name);
    WorkFolder work("convert_into_itself");
    write_file("old_form.roc", kOldForm);
    fs::create_directory("sub");
    fs::create_symlink("old_form.roc", "link.roc");
    fs::create_hard_link("old_form.roc", "hard.roc");
    SessionRun run = session("y\nold_form.roc\nn\nc\ny\n" + name + "\n1\n2\nbivariate\nq\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file("old_form.roc"), kOldForm) << "the input file was written";
    EXPECT_TRUE(contains(run.screen, " Could not Create File:" + fs::path(name).filename().string() + "\r\n"))
        << run.screen;
    EXPECT_TRUE(contains(run.screen, " " + name + ": it is the input file of this session, open already\r\n"));
    // The analysis reads the whole file, as without a new file.
    EXPECT_EQ(from(run.screen, "--- program is reading input data"), old_form_analysis());
  }
}

TEST(FilesOpenInTheSession, AnOutputFileNamedAsTheInputFileIsRefused) {
  for (std::string name : {"old_form.roc", "link.roc", "hard.roc"}) {
    SCOPED_TRACE(name);
    WorkFolder work("output_is_input");
    write_file("old_form.roc", kOldForm);
    fs::create_symlink("old_form.roc", "link.roc");
    fs::create_hard_link("old_form.roc", "hard.roc");
    SessionRun run = session("y\nold_form.roc\nf\n" + name + "\nn\nc\nn\n1\n2\nbivariate\nq\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file("old_form.roc"), kOldForm) << "the input file was written";
    EXPECT_FALSE(contains(run.screen, "Replace it?"));
    EXPECT_TRUE(contains(run.screen,
                         "  F\r\n  Could not open output file:" + name + "\r\n " + name +
                             ": it is the input file of this session, open already\r\n"
                             "  Do you want a (F)ull, (C)oncise or (N)o OUTPUT file?\r\n"))
        << run.screen;
    EXPECT_EQ(from(run.screen, "--- program is reading input data"), old_form_analysis());
  }
}

TEST(FilesOpenInTheSession, ConvertingAnOldFormFileIntoTheOutputFileIsRefused) {
  WorkFolder work("convert_into_output");
  write_file("old_form.roc", kOldForm);
  SessionRun run = session("y\nold_form.roc\nf\nrep\nc\ny\nrep\n1\n2\nbivariate\nq\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(contains(run.screen, " rep.txt: it is the output file of this session, open already\r\n"))
      << run.screen;
  // The output file holds the report alone.
  const std::string report = read_file("rep.txt");
  EXPECT_TRUE(contains(report, "Area (Az)"));
  EXPECT_FALSE(contains(report, "VEN\r\n"));
  EXPECT_EQ(read_file("old_form.roc"), kOldForm);
}

TEST(FilesOpenInTheSession, AnOutputFileNamedAsTheNewInputFileIsRefused) {
  WorkFolder work("output_is_new_file");
  SessionRun run = session("n\ny\ntyped\nf\ntyped.txt\nn\nf\nA typed title\n");
  EXPECT_EQ(run.status, 1);  // the input ended while the number of data sets was asked
  EXPECT_TRUE(contains(run.screen, " typed.txt: it is the new input file of this session, open already\r\n"))
      << run.screen;
  EXPECT_FALSE(fs::exists("report.txt"));
  // The new input file holds what was typed, and nothing of a report.
  std::string typed = read_file("typed.txt");
  EXPECT_EQ(typed, "A typed title" + std::string(51, ' ') + "\r\nVEN\r\n");
}

// ---------------------------------------------------------------------------
// The name checked is exactly the name opened.
// ---------------------------------------------------------------------------

TEST(SaveNames, ANameThatGrowsPastTheBufferIsRefused) {
  WorkFolder work("long_names");
  const std::string folder(200, 'd');
  fs::create_directory(folder);
  struct Case {
    size_t typed_length;
    bool accepted;
  } cases[] = {{255, true}, {256, true}, {257, false}, {258, false}, {259, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed_length);
    const std::string typed = folder + "/" + std::string(c.typed_length - folder.size() - 1, 'f');
    const std::string opened = typed + ".txt";
    // A file under the name cut to the buffer, which must not be touched.
    const std::string cut = opened.substr(0, 260);
    if (cut != opened) write_file(cut, "precious");
    SessionRun run = session("n\nn\nf\n" + typed + "\nn\nf\n");
    EXPECT_FALSE(contains(run.screen, "Replace it?"));
    if (cut != opened) {
      EXPECT_EQ(read_file(cut), "precious");
    }
    EXPECT_EQ(fs::exists(opened), c.accepted);
    EXPECT_EQ(contains(run.screen, opened + ": the name is longer than 260 characters\r\n"), !c.accepted)
        << run.screen;
  }
}

// ---------------------------------------------------------------------------
// A save choice is a regular file or nothing.
// ---------------------------------------------------------------------------

TEST(SaveNames, FoldersAndFilesThatAreNotRegularAreRefused) {
  WorkFolder work("not_regular");
  fs::create_directory("outdir");
  ASSERT_EQ(::mkfifo("fifo.txt", 0600), 0);
  fs::create_symlink("/dev/null", "devnull");
  const bool devfull_txt_before = fs::exists("/dev/full.txt");
  struct Case {
    std::string name;
    std::string why;
  } cases[] = {
      {"outdir/", "outdir/: the name ends in a folder separator, not a file name"},
      {"outdir/.", "outdir/.: it is a folder, not a file"},
      {"outdir", "outdir: it is a folder, not a file"},
      {"fifo.txt", "fifo.txt: it is not a regular file"},
      {"fifo", "fifo.txt: it is not a regular file"},
      {"devnull", "devnull: it is not a regular file"},
      {"/dev/full", "/dev/full: it is not a regular file"},
  };
  const auto before = listing(".");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* question : {"output", "new input"}) {
      const bool output = question == std::string("output");
      SessionRun run = session(output ? "n\nn\nf\n" + c.name + "\nn\nf\n" : "n\ny\n" + c.name + "\nq\n");
      // The first script ends while the title is asked, the second quits.
      EXPECT_EQ(run.status, output ? 1 : 0);
      EXPECT_TRUE(contains(run.screen, " " + c.why + "\r\n")) << run.screen;
      EXPECT_FALSE(contains(run.screen, "Replace it?"));
      EXPECT_TRUE(contains(run.screen, output ? "  Could not open output file:" : " Could not Create File:"));
    }
  }
  EXPECT_EQ(listing("."), before);
  EXPECT_TRUE(fs::is_empty("outdir"));
  if (!devfull_txt_before) {
    EXPECT_FALSE(fs::exists("/dev/full.txt"));
  }
}

// ---------------------------------------------------------------------------
// Input file names: as typed when that is a file, the reason of every failure,
// no trailing blanks.
// ---------------------------------------------------------------------------

TEST(InputNames, TheNameAsTypedTheDefaultExtensionAndTheReasonOfAFailure) {
  WorkFolder work("input_names");
  write_file("plain", kPairedRatings);      // no extension
  write_file("both", kPairedRatings);       // both "both" and "both.roc"
  write_file("both.roc", "not this one");
  write_file("ext.roc", kPairedRatings);    // only with the extension
  fs::create_directory("folder");
  fs::create_directory("dironly.roc");
  ASSERT_EQ(::mkfifo("pipe.roc", 0600), 0);
  struct Case {
    std::string typed;
    std::string opened;  // the file opened, "" when none
    std::string failure;  // the lines after the input chooser when none
  } cases[] = {
      {"plain", "plain", ""},
      {"both", "both", ""},
      {"ext", "ext.roc", ""},
      {"ext.roc", "ext.roc", ""},
      {"missing", "", "  Could not open file:missing.roc\r\n missing.roc: there is no such file\r\n"},
      {"folder", "", "  Could not open file:folder\r\n folder: it is a folder, not a file\r\n"},
      {"dironly", "", "  Could not open file:dironly.roc\r\n dironly.roc: it is a folder, not a file\r\n"},
      {"folder/", "", "  Could not open file:\r\n folder/: it is a folder, not a file\r\n"},
      {"pipe", "", "  Could not open file:pipe.roc\r\n pipe.roc: it is not a regular file\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    State st;
    textio::StringConsole con("y\n" + c.typed + (c.opened.empty() ? "\nq\n" : "\nn\nf\n"));
    st.sys.con = &con;
    int iend = -1;
    iofile(st, iend);
    if (c.opened.empty()) {
      EXPECT_EQ(iend, 1);
      EXPECT_TRUE(contains(con.output(), "(empty line cancels):\r\n" + c.failure)) << con.output();
    } else {
      EXPECT_EQ(iend, 0);
      EXPECT_EQ(st.io.nin, 2);
      EXPECT_EQ(st.io.infname.trimmed(), c.opened);
      EXPECT_EQ(st.sys.file2.path, c.opened);
    }
    EXPECT_LT(longest_line(con.output()), 130u) << "names are shown without the blanks of their buffers";
    st.sys.con = nullptr;
  }
}

TEST(InputNames, AFileThatCannotBeReadSaysSo) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  WorkFolder work("unreadable");
  write_file("locked.roc", kPairedRatings);
  fs::permissions("locked.roc", fs::perms::none);
  SessionRun run = session("y\nlocked.roc\nq\n");
  EXPECT_TRUE(contains(run.screen, "  Could not open file:locked.roc\r\n locked.roc: no permission to open it\r\n"))
      << run.screen;
}

// ---------------------------------------------------------------------------
// Declining to replace a file keeps it and asks the same question again.
// ---------------------------------------------------------------------------

TEST(Replacing, DecliningKeepsTheFileAndAsksTheSameQuestionAgain) {
  WorkFolder work("declined");
  write_file("old.txt", "keep me\n");
  {
    // The output question.
    SessionRun run = session("n\nn\nf\nold.txt\nn\nn\nf\n");
    EXPECT_TRUE(contains(run.screen,
                         " old.txt already exists. Replace it? (y/n)\r\nn\r\n  F\r\n"
                         " The existing file old.txt was kept.\r\n"
                         "  Do you want a (F)ull, (C)oncise or (N)o OUTPUT file?\r\nn\r\n"))
        << run.screen;
    EXPECT_FALSE(contains(run.screen, "Could not open output file"));
  }
  {
    // The new-file question: asked again, without restarting the dialogue.
    SessionRun run = session("n\ny\nold\nno\nn\nn\nf\n");
    EXPECT_TRUE(contains(run.screen,
                         " old.txt already exists. Replace it? (y/n)\r\nno\r\n"
                         " The existing file old.txt was kept.\r\n"
                         " Do you want to create a file to store the data you will input?\r\n"))
        << run.screen;
    EXPECT_FALSE(contains(run.screen, "Could not Create File"));
    EXPECT_EQ(count(run.screen, "input file for the next run?"), 1) << "no restart of the dialogue";
  }
  {
    // The question whether to convert an old-form file.
    write_file("old_form.roc", kOldForm);
    SessionRun run = session("y\nold_form.roc\nn\nc\ny\nold\n\nn\n1\n2\nbivariate\nq\n");
    EXPECT_EQ(count(run.screen, "Do you wish to create a new input file?"), 2) << run.screen;
    EXPECT_TRUE(contains(run.screen, " The existing file old.txt was kept.\r\n"));
    EXPECT_EQ(from(run.screen, "--- program is reading input data"), old_form_analysis());
  }
  EXPECT_EQ(read_file("old.txt"), "keep me\n");
}

// ---------------------------------------------------------------------------
// An input file that cannot hold an input is named, with the reason, and a
// new session begins.
// ---------------------------------------------------------------------------

TEST(UnusableInputFiles, EmptyTitleOnlyAndBinaryFilesAreNamed) {
  struct Case {
    const char* name;
    std::string content;
    const char* message;
  } cases[] = {
      {"empty", "", "The input file bad.roc is empty."},
      {"blank lines", "   \r\n\t\r\n\r\n", "The input file bad.roc is empty."},
      {"title only", "A title\r\n", "The input file bad.roc holds no data after its title."},
      {"title and blank lines", "A title\r\n  \r\n\r\n", "The input file bad.roc holds no data after its title."},
      {"title without a line end", "A title", "The input file bad.roc holds no data after its title."},
      {"NUL bytes", std::string("A title\r\nVEN\r\n\"a\"\r\n\0\0\x01\x02\xff\r\n", 26),
       "The input file bad.roc is not a text file."},
      {"NUL bytes only", std::string(100000, '\0'), "The input file bad.roc is not a text file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkFolder work("unusable");
    write_file("bad.roc", c.content);
    SessionRun run = session("y\nbad.roc\nn\nf\nq\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.screen, "(C)oncise Screen output?\r\nf\r\n " + std::string(c.message) + "\r\n\r\n\r\n"
                                                                                                   "                   TALVEN"))
        << run.screen;
    EXPECT_EQ(count(run.screen, "input file for the next run?"), 2);
    EXPECT_EQ(run.screen.find('\0'), std::string::npos) << "raw bytes echoed";
    EXPECT_EQ(read_file("bad.roc"), c.content);
  }
}

TEST(UnusableInputFiles, ATableIsNamedInOneLineInsteadOfAnOldFormFile) {
  // A table is not offered for conversion as an old-form input file: one
  // line says what it is and how to analyse it, and a new session begins.
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"scores.csv", "truth,score\r\n0,0.5\r\n1,0.8\r\n"},
      {"scores.txt", "truth;score\n0;0,5\n1;0,8\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkFolder work("table_given");
    write_file(c.name, c.content);
    SessionRun run = session("y\n" + std::string(c.name) + "\nn\nf\nq\n");
    EXPECT_EQ(run.status, 0);
    const std::string line = " The input file " + std::string(c.name) +
                             " is a table, not a TALVEN input file: analyse it with  talven analyze " + c.name +
                             "\r\n";
    EXPECT_TRUE(contains(run.screen, "(C)oncise Screen output?\r\nf\r\n" + line + "\r\n\r\n                   TALVEN"))
        << run.screen;
    EXPECT_FALSE(contains(run.screen, "OLD file format")) << run.screen;
    EXPECT_EQ(count(run.screen, "input file for the next run?"), 2);
    EXPECT_EQ(read_file(c.name), c.content);
  }
  // An input file whose title holds a comma stays an input file.
  WorkFolder work("table_not_given");
  write_file("study.txt", "Film, digital\r\nVEN\r\n\"Film\"\r\nDNL\r\n1\r\n2\r\n*\r\n4\r\n5\r\n*\r\n");
  SessionRun run = session("y\nstudy.txt\nn\nc\nq\n");
  EXPECT_FALSE(contains(run.screen, "is a table")) << run.screen;
}

TEST(UnusableInputFiles, BlankLinesAfterTheLastInputEndTheFileWithoutAMessage) {
  // Only the first input of a file is judged: the end of a file after its
  // inputs is the ordinary end.
  WorkFolder work("trailing_blanks");
  write_file("trailing.roc", kPairedRatings + "\r\n   \r\n");
  SessionRun run = session("y\ntrailing.roc\nn\nc\n1\n2\nbivariate\nq\n");
  EXPECT_FALSE(contains(run.screen, "The input file trailing.roc")) << run.screen;
  EXPECT_EQ(count(run.screen, "input file for the next run?"), 2);
}

// ---------------------------------------------------------------------------
// The end of input during typed entry keeps the new input file and names it
// as incomplete.
// ---------------------------------------------------------------------------

TEST(EndOfInput, APartialNewInputFileIsKeptAndNamedIncomplete) {
  WorkFolder work("partial_new_file");
  // Typed matrices: the title, one data set, its description and preferences,
  // the first total; then the input ends.
  SessionRun run = session("n\ny\ntyped\nn\nf\nA typed title\n1\nReader\nD\n1\nM\n5\n10\n");
  EXPECT_EQ(run.status, 1);  // a count was waited for
  EXPECT_TRUE(contains(run.screen,
                       "\r\n End of input: the session ends.\r\n"
                       " The new input file typed.txt is incomplete: it holds only what was entered "
                       "before the input ended.\r\n"))
      << run.screen;
  EXPECT_EQ(read_file("typed.txt").substr(0, 13), "A typed title");

  // Without a new input file, or after it was completed, nothing is said.
  SessionRun plain = session("n\nn\nn\nf\nA typed title\n");
  EXPECT_FALSE(contains(plain.screen, "incomplete"));
}

// ---------------------------------------------------------------------------
// Write failures: named, with the reason, and a failure status.  Run as the
// real program with the size of the files it may write limited (the limit
// does not bind the pipes of its standard input and output).
// ---------------------------------------------------------------------------

struct LimitedRun {
  std::string screen;
  int status = -1;
};

LimitedRun run_limited(const fs::path& folder, const std::string& answers, int blocks) {
  write_file(folder / "stdin.txt", answers);
  std::string cmd = "cd '" + folder.string() + "' && ( ulimit -f " + std::to_string(blocks) +
                    "; trap '' XFSZ; '" + std::string(TALVEN_BINARY) +
                    "' < stdin.txt 2>&1; echo $? > status.txt ) | cat > screen.txt";
  int rc = std::system(cmd.c_str());
  LimitedRun run;
  EXPECT_EQ(rc, 0);
  run.screen = read_file(folder / "screen.txt");
  std::istringstream(read_file(folder / "status.txt")) >> run.status;
  return run;
}

TEST(WriteFailures, AReportThatCannotBeWrittenIsNamedAndFailsTheProgram) {
  WorkFolder work("report_fails");
  write_file("paired_ratings.roc", kPairedRatings);
  // The example's report (16 KB) on a file limited to a few KB.
  LimitedRun run = run_limited(work.path(), "y\npaired_ratings.roc\nf\nreport\nc\n1\n2\nbivariate\nq\n", 4);
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(count(run.screen, " Error: could not write the output file report.txt: File too large\r\n"), 1)
      << run.screen;
  EXPECT_LT(fs::file_size("report.txt"), 16000u);
}

TEST(WriteFailures, ANewInputFileThatCannotBeWrittenIsNamedAndFailsTheProgram) {
  WorkFolder work("new_file_fails");
  write_file("old_form.roc", kOldForm);
  // The converted file is larger than the limit of one block.
  LimitedRun run = run_limited(work.path(), "y\nold_form.roc\nn\nc\ny\nnew\n1\n2\nbivariate\nq\n", 1);
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(count(run.screen, " Error: could not write the new input file new.txt: File too large\r\n"), 1)
      << run.screen;
}

TEST(WriteFailures, EverythingWrittenGivesStatusZero) {
  WorkFolder work("report_written");
  write_file("paired_ratings.roc", kPairedRatings);
  LimitedRun run = run_limited(work.path(), "y\npaired_ratings.roc\nf\nreport\nc\n1\n2\nbivariate\nq\n", 1000);
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(contains(run.screen, "could not write"));
  EXPECT_EQ(without_clock(read_file("report.txt")),
            without_clock(read_file(kScenarios / "example_paired_ratings" / "report.txt")));
}

TEST(WriteFailures, AStandardOutputThatCannotBeWrittenFailsTheProgram) {
  WorkFolder work("stdout_fails");
  write_file(work.path() / "stdin.txt", "n\nr\nq\n");
  std::string cmd = "cd '" + work.path().string() + "' && '" + std::string(TALVEN_BINARY) +
                    "' < stdin.txt > /dev/full 2> stderr.txt";
  int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_NE(WEXITSTATUS(rc), 0);
  EXPECT_EQ(read_file("stderr.txt"), "talven: could not write the standard output: No space left on device\n");
}

// ---------------------------------------------------------------------------
// Lines are read with a bounded length.
// ---------------------------------------------------------------------------

TEST(LongLines, AHugeLineOnStandardInputKeepsMemoryBounded) {
  // 200 MB of NUL bytes without a line end: the answer is refused at its
  // cap, with its number, and the rest of it is never held.
  WorkFolder work("huge_line");
  std::string cmd = "cd '" + work.path().string() + "' && head -c 200000000 /dev/zero | '" +
                    std::string(TALVEN_BINARY) + "' > stdout.txt 2>&1";
  int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  struct rusage usage {};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 150L * 1024) << "kilobytes at most of any program run by these tests";
  EXPECT_TRUE(contains(read_file("stdout.txt"),
                       " Error: the standard input, line 1: the line is longer than 65536 characters"));
}

}  // namespace
}  // namespace talven::session
