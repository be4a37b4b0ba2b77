// The session dialogues driven by scripted console input: file set-up, text
// file choosers, preferences, data-set selection and test selection.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "session/dialogue.hpp"
#include "session/file_chooser.hpp"
#include "textio/format.hpp"
#include "textio/string_console.hpp"

#include <unistd.h>

namespace talven::session {
namespace {

namespace fs = std::filesystem;

// What a scripted dialogue left behind.
struct Outcome {
  // The text the console collected, complete up to the point where the routine returned or ran out
  // of answers.
  std::string screen;
  bool input_ended = false;  // the routine was still asking when input ran out
};

Outcome drive(State& st, const std::string& input, const std::function<void(State&)>& routine) {
  // Console and clock live on this stack frame and are lent to the state for one call, which is
  // why both pointers are cleared before returning. A test that drives the same state again gets
  // new ones.
  textio::StringConsole con(input);
  textio::FixedClock clock(2006, 12, 5, 13, 4, 5);
  st.sys.con = &con;
  st.sys.clock = &clock;
  Outcome out;
  try {
    routine(st);
  } catch (const EndOfInput&) {
    out.input_ended = true;
  }
  out.screen = con.output();
  st.sys.con = nullptr;
  st.sys.clock = nullptr;
  return out;
}

// Tests use this to count how often a question or an error line was shown, which tells how many
// times the dialogue went round.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Positions count from 1 and both ends are included: 4 to 8 is condition 1 and 9 to 13 condition
// 2, five letters each.
std::string prefs_text(const State& st, int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += st.prf.prefs(i);
  return s;
}

std::string read_file(const fs::path& p) {
  // Binary mode keeps line ends as they are in the file. A file that cannot be opened reads as an
  // empty text, so tests that care whether it exists check that apart.
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A fresh folder for the files of one test.
class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() /
            ("talven_session_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The form with an error code does not throw for a failed removal, which would end the program
    // if it came out of a destructor.
    fs::remove_all(path_, ec);
  }
  // Creates the file and returns its path. The temporary stream closes at the end of its
  // statement, so the content is on disk before the dialogue opens it.
  std::string file(const std::string& name, const std::string& content = "") const {
    fs::path p = path_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  // Gives a path without creating anything, for files the dialogue should create itself or fail to
  // find.
  std::string path(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
  static inline int counter_ = 0;
};

// A free-form record of one text, as the program writes it.
std::string ff(const std::string& text) { return " " + text + "\r\n"; }

const std::string kInputQuestion =
    " Do you want to use data from a previously created input file for the next run?\r\n"
    " (y/n, or q to quit)\r\n";
const std::string kNewFileQuestion =
    " Do you want to create a file to store the data you will input?\r\n"
    " (y/n, or r to restart)\r\n";
const std::string kOutputQuestion = ff(" Do you want a (F)ull, (C)oncise or (N)o OUTPUT file?");
const std::string kScreenQuestion = ff(" Do you want (F)ull or (C)oncise Screen output?");
const std::string kOpenChooser =
    " Input file to open [ROC Files (*.roc); All Files (*.*); Text Files (*.txt); "
    "Input Files (*.inp)] (empty line cancels):\r\n";
const std::string kSaveOutputChooser =
    " Output file to save [Text Files (*.txt); All Files (*.*)] (empty line cancels):\r\n";

// ---------------------------------------------------------------------------
// File set-up
// ---------------------------------------------------------------------------

TEST(Iofile, QuitAtTheFirstQuestionOpensNothing) {
  // Either case of the letter and a whole word are accepted. The empty unit checks below show that
  // quitting comes before any file is opened.
  for (const char* answer : {"q\n", "Q\n", "quit\n"}) {
    State st;
    int iend = 0;
    Outcome out = drive(st, answer, [&](State& s) { iofile(s, iend); });
    EXPECT_EQ(out.screen, kInputQuestion) << answer;
    EXPECT_EQ(iend, 1);
    EXPECT_FALSE(out.input_ended);
    EXPECT_FALSE(st.sys.in2.is_open());
    EXPECT_FALSE(st.sys.out3.is_open());
    EXPECT_FALSE(st.sys.new12.is_open());
  }
}

// One case of the dialogue's state table, with the units and preferences it
// must leave.
struct IofileCase {
  const char* name;
  std::string answers;
  // Unit numbers the dialogue must leave: nin is 2 for an input file and 5 for the keyboard, nout
  // 3 for an output file and 6 for the screen only, nnew 12 for a new input file. A 0 means not
  // set, as when the user quits at once. iend is 1 after quitting and 0 otherwise.
  int iend, nin, nout, nnew;
  // Three letters: full or concise screen, output file yes or no, and full or concise output.
  // "CYC" is a concise screen with a concise output file; "FYF" is what remains when the user
  // quits before choosing.
  const char* prefs13;
  std::vector<std::string> messages;  // lines that must appear, in any order
};

TEST(Iofile, StateTable) {
  TempDir dir;
  // The file has its extension on disk, so the case that types just "study" succeeds only if .roc
  // is added.
  std::string input = dir.file("study.roc", "title\n");
  std::string out_existing = dir.file("old.txt", "keep me\n");
  // Each answer string is the whole conversation. "n, n, c, rep1, c" declines an old input file
  // and a new one, asks for concise output, names the file and takes a concise screen, which gives
  // units 5, 3 and 0 and "CYC". Cases that create files use different names, since they share a
  // folder and a repeated name would bring up the replace question.
  const std::vector<IofileCase> cases = {
      {"typed data, no new file, no output file, full screen", "n\nn\nn\nf\n", 0, 5, 6, 0, "FNF", {}},
      {"lower-case answers, concise output and screen",
       "n\nn\nc\n" + dir.path("rep1") + "\nc\n", 0, 5, 3, 0, "CYC", {"  T\r\n"}},
      {"upper-case answers, full output file", "N\nN\nF\n" + dir.path("rep2.txt") + "\nF\n", 0, 5, 3, 0,
       "FYF", {}},
      {"restart at the new-file question", "n\nr\nq\n", 1, 0, 0, 0, "FYF", {}},
      {"wrong answer at the input question", "x\nq\n", 1, 0, 0, 0, "FYF", {ff("   --- invalid input ---")}},
      {"empty answer at the input question", "\nq\n", 1, 0, 0, 0, "FYF", {ff("   --- no data entered ---")}},
      {"wrong answer at the new-file question", "n\nz\nn\nn\nf\n", 0, 5, 6, 0, "FNF",
       {ff("   --- invalid input ---")}},
      {"wrong answer at the output question", "n\nn\nx\nn\nF\n", 0, 5, 6, 0, "FNF",
       {ff(" --- invalid input ---")}},
      {"wrong answer at the screen question", "n\nn\nn\nx\nC\n", 0, 5, 6, 0, "CNF",
       {"input error: input F or F\r\n"}},
      {"input file chosen", "y\n" + input + "\nn\nf\n", 0, 2, 6, 0, "FNF", {}},
      {"input file named without its extension", "y\n" + dir.path("study") + "\nn\nf\n", 0, 2, 6, 0,
       "FNF", {}},
      {"input file missing", "y\n" + dir.path("missing.roc") + "\nq\n", 1, 5, 0, 0, "FYF",
       {"  Could not open file:missing.roc\r\n", ff(dir.path("missing.roc") + ": there is no such file")}},
      {"input chooser cancelled", "y\n\nq\n", 1, 5, 0, 0, "FYF", {ff(" Could not open file:")}},
      {"output chooser cancelled", "n\nn\nf\n\nn\nf\n", 0, 5, 6, 0, "FNF",
       {"  F\r\n", ff(" Could not open output file:")}},
      {"replacing the output file declined", "n\nn\nc\n" + out_existing + "\nn\nn\nf\n", 0, 5, 6, 0,
       "FNC", {" " + out_existing + " already exists. Replace it? (y/n)\r\n", "  F\r\n",
               ff("The existing file " + out_existing + " was kept.")}},
      {"output file that cannot be created", "n\nn\nf\n" + dir.path("no/such/folder/r.txt") + "\nn\nf\n",
       0, 5, 6, 0, "FNF",
       {"  T\r\n", "  Could not open output file:r.txt\r\n",
        ff(dir.path("no/such/folder/r.txt") + ": there is no such file")}},
      {"new input file created", "n\ny\n" + dir.path("new1") + "\nn\nf\n", 0, 5, 6, 12, "FNF",
       {ff(dir.path("new1.txt"))}},
      {"new input file cancelled restarts", "n\ny\n\nq\n", 1, 0, 0, 0, "FYF",
       {ff("Error:  2  Could not Create File:")}},
  };
  for (const auto& c : cases) {
    State st;
    // A value the dialogue does not return, so a path that forgets to set iend fails.
    int iend = -7;
    Outcome out = drive(st, c.answers, [&](State& s) { iofile(s, iend); });
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(out.input_ended);
    EXPECT_EQ(iend, c.iend);
    EXPECT_EQ(st.io.nin, c.nin);
    EXPECT_EQ(st.io.nout, c.nout);
    EXPECT_EQ(st.io.nnew, c.nnew);
    EXPECT_EQ(prefs_text(st, 1, 3), c.prefs13);
    for (const auto& m : c.messages) EXPECT_NE(out.screen.find(m), std::string::npos) << m;
    // The unit numbers and the streams must agree: a stream is open exactly when its number was
    // chosen. This also catches a file left open after a failed or cancelled choice.
    EXPECT_EQ(st.sys.out3.is_open(), c.nout == 3);
    EXPECT_EQ(st.sys.new12.is_open(), c.nnew == 12);
    EXPECT_EQ(st.sys.in2.is_open(), c.nin == 2);
  }
  EXPECT_EQ(read_file(out_existing), "keep me\n") << "a file is never replaced without a yes";
}

TEST(Iofile, TranscriptOfOutputFileAndScreenQuestions) {
  TempDir dir;
  std::string rep = dir.path("report.txt");
  State st;
  int iend = 0;
  Outcome out = drive(st, "n\nn\nf\n" + rep + "\nc\n", [&](State& s) { iofile(s, iend); });
  // The "  T" after the chooser says that a file was chosen, not that it could be opened: the
  // state table expects it before an open error too, and "  F" after a cancelled choice.
  EXPECT_EQ(out.screen, kInputQuestion + kNewFileQuestion + kOutputQuestion + kSaveOutputChooser +
                            "  T\r\n" + kScreenQuestion);
  EXPECT_TRUE(fs::exists(rep));
}

TEST(Iofile, ReplacingAnExistingOutputFileNeedsYes) {
  TempDir dir;
  std::string rep = dir.file("report.txt", "old report\n");
  State st;
  int iend = 0;
  // After "yes" the old text must be gone as soon as the file is opened, although nothing has been
  // written yet.
  Outcome out = drive(st, "n\nn\nf\n" + rep + "\nyes\nf\n", [&](State& s) { iofile(s, iend); });
  EXPECT_EQ(st.io.nout, 3);
  // Closed before the file is read back, so that anything still in the stream's buffer would be
  // seen.
  st.sys.out3.close();
  EXPECT_EQ(read_file(rep), "");
}

TEST(Iofile, InputFileNameIsKeptWithoutFolderCutTo20) {
  TempDir dir;
  struct Case {
    // The stored name has room for 20 characters. The 26 letters with .roc are cut after "t",
    // losing the extension; the third name is exactly 20 long and must stay whole.
    std::string file;
    std::string infname;
  } cases[] = {
      {"abcdefghijklmnopqrstuvwxyz.roc", "abcdefghijklmnopqrst"},
      {"short.roc", "short.roc"},
      {"exactly20chars00.roc", "exactly20chars00.roc"},
  };
  for (const auto& c : cases) {
    std::string path = dir.file(c.file, "t\n");
    State st;
    int iend = 0;
    drive(st, "y\n" + path + "\nn\nf\n", [&](State& s) { iofile(s, iend); });
    EXPECT_EQ(st.io.nin, 2) << c.file;
    // The field has a fixed width, so its padding is trimmed before comparing.
    EXPECT_EQ(st.io.infname.trimmed(), c.infname);
  }
}

TEST(Iofile, MissingInputFileIsNamedAndTheFirstQuestionAskedAgain) {
  TempDir dir;
  std::string missing = dir.path("nothere.roc");
  State st;
  int iend = 0;
  // The answers go round three times: a missing file, an empty line and then q. Each failure leads
  // back to the first question, which is why it stands three times in the expected screen.
  Outcome out = drive(st, "y\n" + missing + "\n\nq\n", [&](State& s) { iofile(s, iend); });
  EXPECT_EQ(out.screen, kInputQuestion + kOpenChooser + "  Could not open file:nothere.roc\r\n" +
                            ff(missing + ": there is no such file") + kInputQuestion +
                            ff("   --- no data entered ---") + kInputQuestion);
  EXPECT_EQ(iend, 1);
}

TEST(Iofile, EndOfConsoleInputPropagates) {
  State st;
  int iend = 0;
  // One answer for two questions: the second is already on the screen when the input runs out, and
  // the end must reach the caller and not be taken as an answer.
  Outcome out = drive(st, "n\n", [&](State& s) { iofile(s, iend); });
  EXPECT_TRUE(out.input_ended);
  EXPECT_EQ(out.screen, kInputQuestion + kNewFileQuestion);
}

TEST(Mkinp, CreatesTheNewFileAndEchoesItsPath) {
  TempDir dir;
  std::string path = dir.path("typed.txt");
  State st;
  // Starts at a value that is neither success (0) nor failure (1), so the check proves that mkinp
  // returned.
  int rc = -1;
  Outcome out = drive(st, path + "\n", [&](State& s) { rc = mkinp(s); });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(st.io.nnew, 12);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(out.screen,
            " New input file to save [Text Files (*.txt); All Files (*.*)] (empty line cancels):\r\n " +
                path + "\r\n");
}

TEST(Mkinp, FailureReportsTheErrorCodeAndClearsNnew) {
  TempDir dir;
  State st;
  int rc = -1;
  // The folder "none" does not exist, so the file cannot be created. The first message has the
  // bare file name and the second the full path with the reason; nnew must be 0 so that later
  // steps do not write to a unit that is not open.
  Outcome out = drive(st, dir.path("none/x.txt") + "\n", [&](State& s) { rc = mkinp(s); });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(st.io.nnew, 0);
  EXPECT_NE(out.screen.find(ff("Error:  2  Could not Create File:x.txt") +
                            ff(dir.path("none/x.txt") + ": there is no such file")),
            std::string::npos)
      << out.screen;
}

// ---------------------------------------------------------------------------
// File choosers
// ---------------------------------------------------------------------------

TEST(FileChooser, DefaultExtensionAndBaseName) {
  // A default extension is added when the last part of the path has none. The dot in the folder
  // x.y does not count, nor does the one that starts .hidden, while .inp and .out are kept.
  struct Case {
    const char* path;
    const char* ext;
    const char* with_ext;
    const char* base;
  } cases[] = {
      {"data", "roc", "data.roc", "data.roc"},
      {"data.inp", "roc", "data.inp", "data.inp"},
      {"/tmp/x.y/data", "txt", "/tmp/x.y/data.txt", "data.txt"},
      {"/tmp/dir/.hidden", "txt", "/tmp/dir/.hidden.txt", ".hidden.txt"},
      {"rel/report.out", "txt", "rel/report.out", "report.out"},
  };
  for (const auto& c : cases) {
    std::string p = with_default_extension(c.path, c.ext);
    EXPECT_EQ(p, c.with_ext);
    EXPECT_EQ(base_name(p), c.base);
  }
}

TEST(FileChooser, OpenRefusesFoldersAndCancelsOnEmptyLine) {
  TempDir dir;
  std::string file = dir.file("in.roc", "x\n");
  // Blanks around a name are dropped, so a line of blanks cancels like an empty one. A folder is
  // refused and leaves no name. A missing file is refused too but leaves "absent.roc", which the
  // caller needs for its message. The 300 letters do not fit the 260 characters of the name
  // fields.
  struct Case {
    std::string answer;
    bool chosen;
    std::string filename;
  } cases[] = {
      {file + "\n", true, "in.roc"},
      {"   " + file + "  \n", true, "in.roc"},
      {dir.path("in") + "\n", true, "in.roc"},
      {"\n", false, ""},
      {"   \n", false, ""},
      {dir.path("") + "\n", false, ""},
      {dir.path("absent") + "\n", false, "absent.roc"},
      {std::string(300, 'a') + "\n", false, ""},
  };
  for (const auto& c : cases) {
    State st;
    Str<260> pathname, filename;
    bool chosen = false;
    drive(st, c.answer, [&](State& s) { chosen = choose_open_file(s, pathname, filename).choice == Choice::Chosen; });
    EXPECT_EQ(chosen, c.chosen) << c.answer;
    EXPECT_EQ(filename.trimmed(), c.filename) << c.answer;
  }
}

TEST(FileChooser, SaveAsksBeforeReplacing) {
  TempDir dir;
  std::string existing = dir.file("r.txt", "x");
  // Replacing needs an answer of y in either case; n, an empty line and "maybe" all decline. The
  // answer "r" becomes r.txt and so meets the existing file, which shows that the extension is
  // added before the check.
  struct Case {
    std::string answers;
    bool chosen;
    bool asked;
  } cases[] = {
      {dir.path("fresh") + "\n", true, false},
      {existing + "\ny\n", true, true},
      {existing + "\nY\n", true, true},
      {existing + "\nn\n", false, true},
      {existing + "\n\n", false, true},
      {dir.path("r") + "\nmaybe\n", false, true},
      {"\n", false, false},
  };
  for (const auto& c : cases) {
    State st;
    Str<260> pathname, filename;
    bool chosen = false;
    Outcome out = drive(st, c.answers, [&](State& s) {
      chosen = choose_save_file(s, SaveTarget::OutputFile, pathname, filename).choice == Choice::Chosen;
    });
    EXPECT_FALSE(out.input_ended);
    EXPECT_EQ(chosen, c.chosen) << c.answers;
    EXPECT_EQ(out.screen.find("already exists") != std::string::npos, c.asked) << c.answers;
    // A choice cancelled at the name itself leaves the path blank. After a declined replacement
    // the path is not checked.
    if (!chosen && !c.asked) {
      EXPECT_EQ(pathname.trimmed(), "");
    }
  }
  // Two cases agreed to the replacement, yet the content is still there: choosing a file does not
  // empty it. That happens when iofile opens it.
  EXPECT_EQ(read_file(existing), "x");
}

// ---------------------------------------------------------------------------
// Preferences
// ---------------------------------------------------------------------------

// A keyboard state with the given data sets and selection.
State keyboard_state(int itests, int t1, int t2) {
  State st;
  // Units 5 and 6 stand for keyboard and screen without an output file. Tests that read
  // preferences from a file set nin to 2 afterwards.
  st.io.nin = 5;
  st.io.nout = 6;
  st.tstor.itests = itests;
  st.tstor.tindx(1) = t1;
  st.tstor.tindx(2) = t2;
  // List form and 20 categories are in place beforehand for condition 1. The cases that ask for
  // neither form nor count, such as continuous data, expect to find "L20" at the end.
  st.prf.prefs(6) = 'L';
  st.prf.prefs(7) = '2';
  st.prf.prefs(8) = '0';
  return st;
}

// Each condition has five letters: D or C for the type, then N or 1 for rating data or L or S for
// continuous, then M or L for the form, and two digits for the categories. The fields itests, t1
// and t2 are the number of data sets and the two selected ones.
struct PrefsCase {
  const char* name;
  int itests, t1, t2;
  std::string answers;
  const char* prefs4_8;
  const char* prefs9_13;  // "" when not set
  // One entry for each data set, not for each selected condition: 1 after N or L, -1 after 1 or S,
  // and 0 for a data set that was not entered. nfmt below is 1 for matrix form and 0 for list
  // form.
  std::vector<int> keys;
  int nfmt;
  std::vector<std::pair<std::string, int>> counted;  // line, times it appears
};

TEST(Gprfs, KeyboardQuestions) {
  const std::string matrix_note = " MATRIX entry selected, so\r\n";
  const std::string type_q = " Are the data for condition ";
  const std::string form_q = " Will you be entering the data in (M)atrix or (L)ist form?\r\n";
  const std::string range_error = " error: number must be between 3 and 20\r\n";
  // In the first case the answers D, 1, M, 5 give "D1M05". Matrix form binds both data sets to one
  // format, so the second is asked just for its direction and count: n and 7 give "DNM07", and the
  // type question is seen once. With three data sets the form is not asked at all. A count outside
  // 3 to 20 starts the data set again, so 21, 2 and then 12 ask for its type three times.
  const std::vector<PrefsCase> cases = {
      {"first of two typed data sets D/1/M/5", 2, 1, 2, "D\n1\nM\n5\nn\n7\n", "D1M05", "DNM07", {-1, 1, 0, 0, 0},
       1, {{matrix_note, 1}, {type_q, 1}, {form_q, 1}, {" Data from BOTH tests must be entered in the SAME format.\r\n", 1}}},
      {"three typed rating data sets", 3, 1, 3, "d\nn\nd\n1\nd\nN\n", "DNL20", "DNL20", {1, -1, 1, 0, 0}, 0,
       {{form_q, 0}, {matrix_note, 0}, {type_q, 3}}},
      {"continuous data, large and small", 2, 1, 2, "c\nl\nC\ns\n", "CLL20", "CSL20", {1, -1, 0, 0, 0}, 0,
       {{form_q, 0}}},
      {"category answers 21 and 2 repeat the data set", 1, 1, 1, "d\n1\nm\n21\nd\n1\nm\n2\nd\nn\nm\n12\n",
       "DNM12", "", {1, 0, 0, 0, 0}, 1, {{range_error, 2}, {type_q, 3}, {form_q, 3}}},
      {"a category answer of three characters", 1, 1, 1, "d\nn\nm\n100\n\n5\n", "DNM05", "", {1, 0, 0, 0, 0}, 1,
       {{" Error: number must be smaller than 20\r\n", 1}, {"   --- no data entered ---\r\n", 1}}},
      {"a category answer that is not a number", 1, 1, 1, "d\nn\nm\nab\nd\nn\nm\n3\n", "DNM03", "",
       {1, 0, 0, 0, 0}, 1, {{range_error, 1}}},
      {"a category answer written with a point", 1, 1, 1, "d\nn\nm\n5.\n", "DNM05", "", {1, 0, 0, 0, 0}, 1, {}},
      {"wrong letters repeat their question", 1, 1, 1, "x\nc\nq\ns\n", "CSL20", "", {-1, 0, 0, 0, 0}, 0,
       {{"  you must enter D or C\r\n", 1}, {"  you must enter L or S\r\n", 1}, {type_q, 2}}},
      {"same data set twice fills condition 1 only", 2, 2, 2, "c\nl\nd\nn\n", "DNL20", "", {1, 1, 0, 0, 0}, 0,
       {{form_q, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    State st = keyboard_state(c.itests, c.t1, c.t2);
    int rc = -1;
    Outcome out = drive(st, c.answers, [&](State& s) { rc = gprfs(s); });
    EXPECT_FALSE(out.input_ended) << out.screen;
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(prefs_text(st, 4, 8), c.prefs4_8);
    if (*c.prefs9_13) {
      EXPECT_EQ(prefs_text(st, 9, 13), c.prefs9_13);
    } else {
      // An empty expectation means condition 2 must be untouched: its first letter is still the
      // null character of a new state.
      EXPECT_EQ(st.prf.prefs(9), '\0');
    }
    // key() counts from 1 and the vector from 0, hence the shift by one.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(st.key(i), c.keys[size_t(i - 1)]) << "key " << i;
    EXPECT_EQ(st.inp.nfmt, c.nfmt);
    for (const auto& [line, times] : c.counted) EXPECT_EQ(count(out.screen, line), times) << line;
  }
}

TEST(Gprfs, KeyboardTranscriptOfOneContinuousDataSet) {
  State st = keyboard_state(1, 1, 1);
  // Continuous data need two answers, type and direction; there is no form or category question.
  // The typed letters do not appear in the expected screen, and a small c does as well as a
  // capital.
  Outcome out = drive(st, "c\nL\n", [&](State& s) { gprfs(s); });
  EXPECT_EQ(out.screen,
            "\r\n"
            "  ----------------------\r\n"
            "      CONDITION  1\r\n"
            "  ----------------------\r\n"
            " Are the data for condition 1 collected on a \r\n"
            "(D)iscrete rating or (C)ontinuous interval scale (D or C)?:\r\n"
            "  Are (L)arge or (S)mall values indicative of Actually-Positive cases (L or S)?:\r\n");
}

TEST(Gprfs, KeyboardWritesThePreferenceWordsOfANewFile) {
  TempDir dir;
  std::string path = dir.path("new.roc");
  State st = keyboard_state(2, 1, 2);
  st.io.nnew = 12;
  // gprfs writes to a unit that is already open, so the test opens it in the place of the file
  // set-up.
  st.sys.new12.open(path, std::ios::binary);
  drive(st, "c\ns\nd\nn\nl\n", [&](State& s) { gprfs(s); });
  st.sys.new12.close();
  // Each word is written in ten columns and followed by a tab: four blanks, three letters, three
  // blanks. The category digits are not written for these two list-form words.
  EXPECT_EQ(read_file(path), "    CSL   \t    DNL   \t");
}

// One line of a file holds a word for each data set. t1 and t2 pick the words for conditions 1 and
// 2, while keys has an entry for each word on the line, selected or not.
struct FilePrefsCase {
  const char* name;
  std::string line;
  int itests, t1, t2;
  const char* prefs4_8;
  const char* prefs9_13;
  std::vector<int> keys;
  std::vector<std::string> messages;
};

TEST(Gprfs, PreferenceLineOfAnInputFile) {
  // "D1M5" becomes "D1M05", as a single digit gets a zero in front, and "CSL" keeps the 20 that
  // was there before. Selecting data set 2 twice puts its word in both conditions. A word that is
  // too short, has no count or starts with a wrong letter brings a message, but its letters are
  // still stored and the result is still 0.
  const std::vector<FilePrefsCase> cases = {
      {"D1M5 and CSL", "D1M5  CSL\n", 2, 1, 2, "D1M05", "CSL20", {-1, -1, 0, 0, 0}, {}},
      {"lower case raised, two digits kept", "dnm12\tcll\n", 2, 1, 2, "DNM12", "CLL20", {1, 1, 0, 0, 0}, {}},
      {"tindx (2,2) stores the second word twice", "CLL DNM12 CSL\n", 3, 2, 2, "DNM12", "DNM12", {1, 1, -1, 0, 0},
       {}},
      {"first and third selected", "CLL DNL CSL\n", 3, 1, 3, "CLL20", "CSL20", {1, 1, -1, 0, 0}, {}},
      {"a word too short", "C CLL\n", 2, 1, 2, "C  20", "CLL20", {1, 1, 0, 0, 0},
       {ff(" error: wrong number of preference values entered!")}},
      {"matrix word without categories", "DNM DNM7\n", 2, 1, 2, "DNM20", "DNM07", {1, 1, 0, 0, 0},
       {ff(" Error: Four preference values required!")}},
      {"type letter neither D nor C", "XSL CLL\n", 2, 1, 2, "XSL20", "CLL20", {-1, 1, 0, 0, 0},
       {ff(" Error: 1st preference must be either D or C: X")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir.file("p.roc", c.line);
    State st = keyboard_state(c.itests, c.t1, c.t2);
    // Both conditions start as "CSL20", so letters that were not replaced would show in the
    // results. In the case of "DNM" without a number the 20 that remains comes from here.
    for (int i = 9; i <= 13; ++i) st.prf.prefs(i) = "CSL20"[i - 9];
    for (int i = 4; i <= 8; ++i) st.prf.prefs(i) = "CSL20"[i - 4];
    st.io.nin = 2;
    st.sys.in2.open(path, std::ios::binary);
    int rc = -1;
    // There is no console input, so any question would end the run and leave rc at -1.
    Outcome out = drive(st, "", [&](State& s) { rc = gprfs(s); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(prefs_text(st, 4, 8), c.prefs4_8);
    EXPECT_EQ(prefs_text(st, 9, 13), c.prefs9_13);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(st.key(i), c.keys[size_t(i - 1)]) << "key " << i;
    std::string expected;
    for (const auto& m : c.messages) expected += m;
    // The whole screen is compared, so a line without errors must print nothing.
    EXPECT_EQ(out.screen, expected);
  }
}

TEST(Gprfs, InputFileEndingBeforeThePreferenceLine) {
  TempDir dir;
  std::string path = dir.file("p.roc", "");
  State st = keyboard_state(2, 1, 2);
  st.io.nin = 2;
  st.sys.in2.open(path, std::ios::binary);
  // Starts at 0, the success value, so the failure code 1 must come from gprfs.
  int rc = 0;
  Outcome out = drive(st, "", [&](State& s) { rc = gprfs(s); });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(out.screen, " ERROR: End of file encountered while reading input\r\n");
}

TEST(KbdPrfs, ListsTheDataSetsThenSelectsAndAsks) {
  TempDir dir;
  std::string rep = dir.path("rep.txt");
  State st = keyboard_state(2, 1, 1);
  st.des.desc(1) = "Film";
  st.des.desc(2) = "Digital12345";
  st.io.nout = 3;
  st.sys.out3.open(rep, std::ios::binary);
  // The first two answers select data sets 1 and 2, replacing the selection 1, 1 set above. The
  // other four are type and direction for each: c, l gives "CLL20" and c, s gives "CSL20".
  Outcome out = drive(st, "1\n2\nc\nl\nc\ns\n", [&](State& s) { kbd_prfs(s); });
  st.sys.out3.close();
  EXPECT_FALSE(out.input_ended);
  const std::string listing = "\r\n          You are entering 2 datasets\r\n\r\n" +
                              textio::format("(5(6X,I2,6X))", {1, 2}) + "     Film      Digital12345 ";
  EXPECT_EQ(out.screen.substr(0, listing.size()), listing);
  // Of the listing the output file gets the descriptions alone, without the heading or the
  // numbers.
  EXPECT_EQ(read_file(rep), "     Film      Digital12345 ");
  EXPECT_EQ(st.tstor.tindx(1), 1);
  EXPECT_EQ(st.tstor.tindx(2), 2);
  EXPECT_EQ(prefs_text(st, 4, 13), "CLL20CSL20");
}

// ---------------------------------------------------------------------------
// Data-set and test selection
// ---------------------------------------------------------------------------

TEST(NdataSets, OnlyTheFirstColumnCounts) {
  // The answer is the first character of the line. "5 sets" is 5, but " 3" is refused because its
  // first column is blank. In the last case 0, 6, an empty line and x are refused before 4 is
  // taken.
  struct Case {
    std::string answers;
    int itests;
    int refused;
  } cases[] = {
      {"3\n", 3, 0}, {"1\n", 1, 0}, {"5 sets\n", 5, 0}, {" 3\n2\n", 2, 1}, {"0\n6\n\nx\n4\n", 4, 4},
  };
  for (const auto& c : cases) {
    State st;
    Outcome out = drive(st, c.answers, [&](State& s) { ndata_sets(s); });
    EXPECT_EQ(st.tstor.itests, c.itests) << c.answers;
    EXPECT_EQ(count(out.screen, "---number out of bounds ----------\r\n"), c.refused);
    // One question for each refused answer and one for the answer that was accepted.
    EXPECT_EQ(count(out.screen, " How many data sets do you wish to enter (1-5)?\r\n"), c.refused + 1);
  }
  State st;
  Outcome out = drive(st, "2\n", [&](State& s) { ndata_sets(s); });
  EXPECT_EQ(out.screen,
            "  With Rating-Data Matrices, at most 2 datasets can be entered.\r\n"
            "  Otherwise, up to 5 datasets may be input\r\n"
            "\r\n"
            " How many data sets do you wish to enter (1-5)?\r\n");
}

TEST(Gettests, SelectionAmongFourDataSets) {
  // The field all is 1 when every pair is wanted, and the selection then starts at 1 and 2. A
  // second answer of 0, or the first number again, means a single data set, stored twice. A wrong
  // second answer goes back to the first question: 3, 5, 2, 4 ends with 2 and 4. The order typed
  // is kept, so 4 then 1 stays 4, 1.
  struct Case {
    const char* name;
    int itests;
    std::string answers;
    int t1, t2, all;
    int invalid;
  } cases[] = {
      {"all", 4, "all\n", 1, 2, 1, 0},
      {"3 then 0", 4, "3\n0\n", 3, 3, 0, 0},
      {"3 then 3", 4, "3\n3\n", 3, 3, 0, 0},
      {"3 then 5 repeats everything", 4, "3\n5\n2\n4\n", 2, 4, 0, 1},
      {"All with a capital is refused", 4, "All\n1\n2\n", 1, 2, 0, 1},
      {"out of range first", 4, "9\n0\n \n4\n1\n", 4, 1, 0, 3},
      {"all of two data sets", 2, "a\n", 1, 2, 1, 0},
      {"a single data set asks nothing", 1, "", 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    State st;
    st.tstor.itests = c.itests;
    // No data set has this number, so the check fails if the selection is not overwritten, also in
    // the case where nothing is asked.
    st.tstor.tindx(1) = 7;
    Outcome out = drive(st, c.answers, [&](State& s) { gettests(s); });
    EXPECT_FALSE(out.input_ended);
    EXPECT_EQ(st.tstor.tindx(1), c.t1);
    EXPECT_EQ(st.tstor.tindx(2), c.t2);
    EXPECT_EQ(st.prf.all, c.all);
    EXPECT_EQ(count(out.screen, "   ----  Invalid Form of Input Data   ----\r\n"), c.invalid);
    if (c.itests == 1) {
      EXPECT_EQ(out.screen, "");
    }
  }
}

TEST(Gettests, TranscriptOfAPair) {
  State st;
  st.tstor.itests = 3;
  Outcome out = drive(st, "2\n3\n", [&](State& s) { gettests(s); });
  // The count 3 and the first choice 2 are worked into the texts. Both prompts end without a line
  // break, so the next text begins with its own.
  EXPECT_EQ(out.screen,
            "\r\n"
            " You may analyze up to 2 of the 3 datasets\r\n"
            "\r\n"
            " You may compute ROC estimates\r\n"
            "     for a single dataset,\r\n"
            "     for 1 pair of datasets, or\r\n"
            "     for all possible pairs of the 3 datasets.\r\n"
            "\r\n"
            "At the following prompt:\r\n"
            "  For either a single dataset or a pair of datasets,\r\n"
            "    enter the number of the first dataset to be analyzed.\r\n"
            "  To analyze all possible dataset pairs enter all.\r\n"
            "\r\n"
            "    First dataset to analyze is # (1-3; all): "
            "\r\n"
            " To analyze a single dataset (2): enter 0 for the next question.\r\n"
            " To analyze a pair of datasets:\r\n"
            "    enter the number of the second dataset to be analyzed\r\n"
            "\r\n"
            "    Second dataset to analyze is # (0; 1-3 ): ");
}

// tcode is 1 for the bivariate test, 2 for the area test and 3 for the TPF test. fp stays 0 unless
// the TPF test was chosen, the one that needs an FPF.
struct ReadtCase {
  const char* name;
  std::string answers;
  int tcode;
  double fp;
  std::vector<std::pair<std::string, int>> counted;
};

TEST(Readt, KeyboardAnswers) {
  const std::string invalid = "   --- invalid form of input data ---\r\n";
  const std::string too_many = "   --- invalid total number of input data ---\r\n";
  const std::string fpf_q = "Please enter the FPF value (>0 and <1) at which the TPFs are to be compared:\r\n";
  // Both limits of the FPF are excluded: 0, 1 and 1.5 are refused as invalid, and "0.1 0.2" as too
  // many numbers. Four refusals and the accepted 0.1 make five questions. A refused FPF repeats
  // its own question and does not go back to the choice of test.
  const std::vector<ReadtCase> cases = {
      {"Bivariate", "Bivariate\n", 1, 0, {{fpf_q, 0}}},
      {"area", "area\n", 2, 0, {}},
      {"TPF with 0.1", "TPF\n0.1\n", 3, 0.1, {{fpf_q, 1}}},
      {"t with 0, 1, 1.5, \"0.1 0.2\", then 0.1", "t\n0\n1\n1.5\n0.1 0.2\n0.1\n", 3, 0.1,
       {{invalid, 3}, {too_many, 1}, {fpf_q, 5}}},
      {"FPF not a number, then empty", "T\nabc\n\n0.25\n", 3, 0.25,
       {{invalid, 1}, {"   --- no data entered ---\r\n", 1}}},
      {"test name refused, then empty", "x\n\nB\n", 1, 0,
       {{invalid, 1}, {"   --- no data entered ---\r\n", 1}, {" Enter Statistical Test Desired (Bivariate/Area/TPF):\r\n", 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    State st;
    st.io.nin = 5;
    st.pass.line.fill(' ');
    Outcome out = drive(st, c.answers, [&](State& s) { readt(s); });
    EXPECT_FALSE(out.input_ended) << out.screen;
    EXPECT_EQ(st.blk1.tcode, c.tcode);
    EXPECT_DOUBLE_EQ(st.blk1.fp, c.fp);
    for (const auto& [line, times] : c.counted) EXPECT_EQ(count(out.screen, line), times) << line;
  }
}

TEST(Readt, TranscriptOfTheTpfTest) {
  State st;
  st.io.nin = 5;
  // Fills the 80 columns with 1 to 9 and 0 in turn, so the screen tells how much of the line readt
  // shows: the first 20 columns, after one blank.
  for (int i = 1; i <= 80; ++i) st.pass.line(i) = "0123456789"[i % 10];
  Outcome out = drive(st, "tpf\n0.3\n", [&](State& s) { readt(s); });
  EXPECT_EQ(out.screen,
            " 12345678901234567890\r\n"
            " Enter Statistical Test Desired (Bivariate/Area/TPF):\r\n"
            "\r\n"
            " You have selected the TPF test.\r\n"
            " Please enter the FPF value (>0 and <1) at which the TPFs are to be compared:\r\n");
}

struct ReadtFileCase {
  const char* name;
  std::string file;
  // The pair nfmt 1 and indcrv 0 selects the old form, in which the FPF too is read from the file.
  // The other cases have 0 and 1, the current form.
  int nfmt, indcrv;
  std::string answers;
  int tcode;
  double fp;
  // Stays 2 while the file goes on supplying input and becomes 5 once the keyboard has taken over.
  // prompted tells whether the test question was shown, which happens just when the keyboard is
  // asked for the test.
  int nin_after;
  bool prompted;
};

TEST(Readt, FromTheInputFile) {
  // In the current form the 0.9 after TPF is not used: the FPF is the 0.2 typed at the keyboard,
  // though the unit stays 2. The old form takes 0.25 from the file and asks for the FPF only when
  // its line is missing. An unknown word moves on to the next line of the file, while an empty
  // line or the end of the file hands over to the keyboard.
  const std::vector<ReadtFileCase> cases = {
      {"current form: area", "area\n", 0, 1, "", 2, 0, 2, false},
      {"current form: invalid word, then bivariate", "xyz\nbiv\n", 0, 1, "", 1, 0, 2, false},
      {"current form: TPF takes the FPF at the keyboard", "TPF\n0.9\n", 0, 1, "0.2\n", 3, 0.2, 2, false},
      {"current form ended: the keyboard takes over", "", 0, 1, "a\n", 2, 0, 5, true},
      {"empty test line closes the file", "\n", 0, 1, "b\n", 1, 0, 5, true},
      {"old form paired: test and FPF from the file", "t\n0.25\n", 1, 0, "", 3, 0.25, 2, false},
      {"old form: FPF line missing", "t\n", 1, 0, "0.5\n", 3, 0.5, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir.file("t.roc", c.file);
    State st;
    st.pass.line.fill(' ');
    st.io.nin = 2;
    st.inp.nfmt = c.nfmt;
    st.blkind.indcrv = c.indcrv;
    st.sys.in2.open(path, std::ios::binary);
    Outcome out = drive(st, c.answers, [&](State& s) { readt(s); });
    // Cases without answers pass this only if everything came from the file, as any question would
    // have run out of input.
    EXPECT_FALSE(out.input_ended) << out.screen;
    EXPECT_EQ(st.blk1.tcode, c.tcode);
    EXPECT_DOUBLE_EQ(st.blk1.fp, c.fp);
    EXPECT_EQ(st.io.nin, c.nin_after);
    EXPECT_EQ(out.screen.find("Enter Statistical Test Desired") != std::string::npos, c.prompted);
  }
}

}  // namespace
}  // namespace talven::session
