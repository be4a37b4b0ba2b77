// The dialogues that set up a session and a run.
//
// File set-up: a small state machine of four questions (input file, new input
// file, output file, screen detail) that opens units 2, 12 and 3 and fills
// nin, nout, nnew, infname and prefs(1..3).  Preferences: per data set its
// data type, direction, entry form and number of categories, asked at the
// keyboard or read from the preference line of an input file.  Selection: the
// number of data sets typed in, the data set or pair to analyse, and the
// statistical test with its false-positive fraction.
//
// Every question is repeated after a wrong or empty answer; nothing here ends
// the program except the quit answer of the first question.
#include "session/dialogue.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "input/input.hpp"
#include "pipeline/tests.hpp"
#include "session/file_chooser.hpp"
#include "textio/answers.hpp"
#include "textio/digits.hpp"
#include "textio/files.hpp"
#include "textio/format.hpp"

namespace talven::session {

using textio::Values;

namespace {


void say(State& st, const Values& values) { textio::write_free(st, kScreen, values); }

// The message that a file was not replaced, after the user declined.
void say_kept(State& st, const Str<260>& pathname) {
  say(st, {"The existing file ", pathname.trimmed(), " was kept."});
}

std::string trimmed_path(const Str<260>& s) { return s.trimmed(); }

// A number of categories as the two characters of the preference group.
void set_category_digits(Vec<char, 5>& group, int n) {
  const std::string digits = textio::two_digits(n);
  group(4) = digits[0];
  group(5) = digits[1];
}

}  // namespace

// ---------------------------------------------------------------------------
// File set-up
// ---------------------------------------------------------------------------

void banner(State& st, bool named) {
  constexpr const char* kBanner =
      "(/,/,19X,A,/,/,13X,'Maximum Likelihood ',/,13X,'Estimation of a Binormal ROC Curve',"
      "/,13X,'From Discrete-Category or Continuously-Distributed',"
      "/,13X,'Test Results to compare Conditions',/,13X,'in the presence of case variation')";
  constexpr const char* kName = "TALVEN (WINDOWS version 1.0.1 BETA 2):";
  textio::Values values;
  if (named) values.push_back(Str<60>(kName));
  textio::write(st, kScreen, kBanner, values);
  say(st, {});
}

bool OpenFileDialog(State& st, Str<260>& pathname, Str<260>& filename, std::string& why) {
  // Types offered: ROC Files (*.roc), All Files (*.*), Text Files (*.txt),
  // Input Files (*.inp); the second selected; default extension roc.
  ChooserResult r = choose_open_file(st, pathname, filename);
  why = r.why;
  return r.choice == Choice::Chosen;
}

int mkinp(State& st) {
  Str<260> pathname;
  Str<260> filename;
  ChooserResult r = choose_save_file(st, SaveTarget::NewInputFile, pathname, filename);
  if (r.choice == Choice::Kept) {
    say_kept(st, pathname);
    return 2;
  }
  say(st, {pathname.trimmed()});
  st.io.nnew = kNewUnit;
  // A cancelled chooser leaves no name: nothing to create.
  int code = ENOENT;
  std::string why = r.why;
  if (r.choice == Choice::Chosen) {
    code = textio::create_unit(st, kNewUnit, trimmed_path(pathname));
    if (code != 0) why = open_failure(trimmed_path(pathname), code);
  } else if (r.choice == Choice::Refused) {
    code = r.code;
  }
  if (code == 0) return 0;
  say(st, {"Error:", code, " Could not Create File:", filename.trimmed()});
  if (!why.empty()) say(st, {why});
  st.io.nnew = 0;
  return 1;
}

void iofile(State& st, int& iend) {
  auto& io = st.io;
  auto& prefs = st.prf.prefs;
  auto& lstring = st.pass.lstring;
  Str<260> pathname;
  Str<260> filename;
  int length = 0;

  enum class Step { Restart, Input, NewFile, Output, Screen };
  Step step = Step::Restart;
  for (;;) {
    switch (step) {
      case Step::Restart:
        io.nnew = 0;
        io.nin = 0;
        io.nout = 0;
        prefs(1) = 'F';
        prefs(2) = 'Y';
        prefs(3) = 'F';
        step = Step::Input;
        break;

      case Step::Input: {
        say(st, {"Do you want to use data from a previously created ",
                 "input file for the next run?"});
        say(st, {"(y/n, or q to quit)"});
        st.sys.at_first_question = true;
        const int notget = textio::igtrslt(st, length);
        st.sys.at_first_question = false;
        if (notget != 0) break;
        char c = lstring(1);
        if (c == 'Y' || c == 'y') {
          io.nin = kInputUnit;
          std::string why;
          bool chosen = OpenFileDialog(st, pathname, filename, why);
          int code = chosen ? textio::open_input_unit(st, trimmed_path(pathname)) : 0;
          if (chosen && code == 0) {
            io.infname = filename.trimmed();
            step = Step::Output;
          } else {
            // The dialogue's own text, then the reason.
            say(st, {" Could not open file:", filename.trimmed()});
            if (chosen) why = open_failure(trimmed_path(pathname), code);
            if (!why.empty()) say(st, {why});
            io.nin = kKeyboard;
          }
        } else if (c == 'N' || c == 'n') {
          step = Step::NewFile;
        } else if (c == 'Q' || c == 'q') {
          iend = 1;
          return;
        } else {
          say(st, {"   --- invalid input ---"});
        }
        break;
      }

      case Step::NewFile: {
        say(st, {"Do you want to create a file to store the ", "data you will input?"});
        say(st, {"(y/n, or r to restart)"});
        if (textio::igtrslt(st, length) != 0) break;
        char c = lstring(1);
        if (c == 'R' || c == 'r') {
          step = Step::Restart;
        } else if (c == 'Y' || c == 'y') {
          int made = mkinp(st);
          if (made == 2) {
            // The existing file was kept: the same question again.
          } else if (made == 1) {
            step = Step::Restart;
          } else {
            io.nin = kKeyboard;
            step = Step::Output;
          }
        } else if (c == 'N' || c == 'n') {
          io.nin = kKeyboard;
          step = Step::Output;
        } else {
          say(st, {"   --- invalid input ---"});
        }
        break;
      }

      case Step::Output: {
        say(st, {" Do you want a (F)ull, (C)oncise or (N)o OUTPUT file?"});
        if (textio::igtrslt(st, length) != 0) break;
        char c = textio::toupper1(lstring(1));
        prefs(2) = 'Y';
        if (c == 'F') {
          prefs(3) = 'F';
        } else if (c == 'C') {
          prefs(3) = 'C';
        } else if (c == 'N') {
          prefs(2) = 'N';
        } else {
          say(st, {" --- invalid input ---"});
          break;
        }
        if (prefs(2) == 'Y') {
          io.nout = kOutputUnit;
          ChooserResult r = choose_save_file(st, SaveTarget::OutputFile, pathname, filename);
          // T or F, whether a file was chosen: the program's published
          // behaviour, kept as it is.
          say(st, {r.choice == Choice::Chosen});
          // A cancelled chooser names no file, and nothing is opened.
          std::string why = r.why;
          int code = 0;
          if (r.choice == Choice::Chosen) {
            code = textio::create_unit(st, kOutputUnit, trimmed_path(pathname));
            if (code != 0) why = open_failure(trimmed_path(pathname), code);
          }
          if (r.choice == Choice::Chosen && code == 0) {
            step = Step::Screen;
          } else if (r.choice == Choice::Kept) {
            io.nout = kScreen;
            say_kept(st, pathname);
          } else {
            io.nout = kScreen;
            say(st, {" Could not open output file:", filename.trimmed()});
            if (!why.empty()) say(st, {why});
          }
        } else {
          io.nout = kScreen;
          step = Step::Screen;
        }
        break;
      }

      case Step::Screen: {
        say(st, {" Do you want (F)ull or (C)oncise Screen output?"});
        if (textio::igtrslt(st, length) != 0) break;
        char c = lstring(1);
        if (c == 'F' || c == 'f') {
          prefs(1) = 'F';
          iend = 0;
          return;
        }
        if (c == 'C' || c == 'c') {
          prefs(1) = 'C';
          iend = 0;
          return;
        }
        // "input F or F": the program's published text, kept as it is.
        say(st, {"input error: input F or F"});
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Data-type preferences
// ---------------------------------------------------------------------------


void kbd_prfs(State& st) {
  int itests = st.tstor.itests;
  textio::write(st, kScreen, "(/,9X,' You are entering',I2,' datasets',/)", {itests});
  Values numbers;
  for (int i = 1; i <= itests; ++i) numbers.push_back(i);
  textio::write(st, kScreen, "(5(6X,I2,6X))", numbers);
  input::list_descriptions(st);
  gettests(st);
  gprfs(st);
}

namespace {

// The keyboard questions of gprfs.
void ask_preferences(State& st) {
  auto& prefs = st.prf.prefs;
  auto& key = st.key;
  auto& tindx = st.tstor.tindx;
  auto& lstring = st.pass.lstring;
  int itests = st.tstor.itests;
  // The working groups of the data sets: type, direction, form, categories.
  Vec<Vec<char, 5>, 5> groups;
  char lchar = ' ';
  int length = 0;

  for (int in = 1; in <= itests; ++in) {
    Vec<char, 5>& group = groups(in);
    group(1) = 'C';
    group(2) = 'S';
    group(3) = 'L';
    group(4) = '2';
    group(5) = '0';

    bool done = false;
    while (!done) {  // label Q1: the data set from its header
      say(st, {});
      say(st, {" ----------------------"});
      say(st, {"     CONDITION", in});
      say(st, {" ----------------------"});

      // Matrix entry of the first data set holds for every data set typed.
      if (in == 1 || groups(1)(3) != 'M') {
        textio::write(st, kScreen, "(A,I1,A)",
                      {" Are the data for condition ", in, " collected on a ",
                       "(D)iscrete rating or (C)ontinuous interval scale (D or C)?:"});
        if (textio::chkval(st, lchar, 'D', 'C') != 0) continue;
        group(1) = lchar;
      } else {
        say(st, {" MATRIX entry selected, so"});
        say(st, {"  Data from ALL CONDITIONS are ",
                 "assumed to be collected on a Discrete Rating Scale."});
        say(st, {});
        group(1) = 'D';
      }

      if (group(1) == 'C') {
        do {  // label Q2
          say(st, {" Are (L)arge or (S)mall values ",
                   "indicative of Actually-Positive cases (L or S)?:"});
        } while (textio::chkval(st, lchar, 'L', 'S') != 0);
        group(2) = lchar;
        key(in) = lchar == 'S' ? -1 : 1;
        done = true;
        break;
      }

      do {  // label Q2
        say(st, {" Is category (1) or (N) ",
                 "indicative of Actually-Positive cases (1 or N)?:"});
      } while (textio::chkval(st, lchar, '1', 'N') != 0);
      group(2) = lchar;
      key(in) = lchar == '1' ? -1 : 1;
      group(3) = 'L';

      if (itests <= 2) {
        if (in == 1) {
          if (itests == 2) {
            say(st, {" Data from BOTH tests must be entered", " in the SAME format."});
          }
          do {
            say(st, {" Will you be entering the data in ", "(M)atrix or (L)ist form?"});
          } while (textio::chkval(st, lchar, 'M', 'L') != 0);
          group(3) = lchar;
        } else if (groups(1)(3) == 'M') {
          group(3) = 'M';
        }
      }

      if (group(3) == 'M') {
        st.inp.nfmt = 1;
        for (;;) {
          say(st, {" How many categories does the discrete",
                   " rating scale contain?: (3-20)"});
          if (textio::igtrslt(st, length) != 0) continue;
          if (length > 2) {
            say(st, {" Error: number must be smaller than 20"});
            continue;
          }
          break;
        }
        double rnum = 0;
        int ierr = 0;
        int maxd = 0;
        textio::tonum(length, lstring, rnum, ierr, maxd);
        if (ierr != 0) rnum = 0;
        if (rnum > 20 || rnum < 3) {
          say(st, {" ==============================================="});
          say(st, {" error: number must be between 3 and 20"});
          say(st, {" if there are more than 20 categories,"});
          say(st, {" input the data as contiuous data"});
          say(st, {" ==============================================="});
          continue;  // the whole data set again
        }
        // The two digits of the number itself, so that an answer such as
        // "5." or "+7" gives the same categories as 5 or 7.
        set_category_digits(group, int(rnum));
      }
      done = true;
    }

    // Keep every data set's group for the pairs analysed in turn, and store
    // the group of a selected data set.
    for (int k = 1; k <= 5; ++k) st.prf.words(k, in) = group(k);
    if (in == tindx(1)) {
      for (int k = 1; k <= 5; ++k) prefs(3 + k) = group(k);
    } else if (in == tindx(2)) {
      for (int k = 1; k <= 5; ++k) prefs(8 + k) = group(k);
    }
    // List form: the data set's word of the preference line (matrix data
    // write theirs with the counts).
    if (st.io.nnew == kNewUnit && group(3) != 'M') {
      std::string word = "    ";
      word += group(1);
      word += group(2);
      word += group(3);
      word += "   \t";
      textio::write_raw(st, kNewUnit, word);
    }
  }
}




}  // namespace

int gprfs(State& st) {
  if (st.io.nin == kKeyboard) {
    st.key.fill(0);
    ask_preferences(st);
    return 0;
  }
  return input::read_preferences(st);
}

// ---------------------------------------------------------------------------
// Data-set and test selection
// ---------------------------------------------------------------------------

void ndata_sets(State& st) {
  for (;;) {
    say(st, {" With Rating-Data Matrices, at most 2 datasets can be entered."});
    say(st, {" Otherwise, up to 5 datasets may be input"});
    say(st, {});
    textio::write(st, kScreen, "(' How many data sets do you wish to enter (1-',I1,')?')", {5});
    textio::read_line(st, kKeyboard);
    char c = st.pass.line(1);
    if (c < '1' || c > '5') {
      textio::write(st, kScreen, "('---number out of bounds ----------')", {});
      continue;
    }
    st.tstor.itests = c - '0';
    return;
  }
}

void gettests(State& st) {
  int itests = st.tstor.itests;
  int& ifirst = st.tstor.tindx(1);
  int& isect = st.tstor.tindx(2);
  ifirst = 1;
  isect = 1;
  if (itests == 1) return;
  for (;;) {
    textio::write(st, kScreen,
                  "(/,' You may analyze up to 2 of the ',I1,' datasets',/,/,"
                  "' You may compute ROC estimates',/,'     for a single dataset,',/,"
                  "'     for 1 pair of datasets, or',/,"
                  "'     for all possible pairs of the ',I1,' datasets.')",
                  {itests, itests});
    textio::write(st, kScreen,
                  "(/,'At the following prompt:',/,"
                  "'  For either a single dataset or a pair of datasets,',/,"
                  "'    enter the number of the first dataset to be analyzed.',/,"
                  "'  To analyze all possible dataset pairs enter all.')",
                  {});
    say(st, {});
    textio::write(st, kScreen, "('    First dataset to analyze is # (1-',I1,'; all): ',$)",
                  {itests});
    textio::read_line(st, kKeyboard);
    char c = st.pass.line(1);
    if (c == 'a') {
      st.prf.all = 1;
      ifirst = 1;
      isect = itests < 2 ? itests : 2;
      return;
    }
    ifirst = c - '0';
    if (ifirst < 1 || ifirst > itests) {
      textio::write(st, kScreen, "('   ----  Invalid Form of Input Data   ----')", {});
      continue;
    }
    textio::write(st, kScreen,
                  "(/,' To analyze a single dataset (',I1,'): enter 0',"
                  "' for the next question.',/,' To analyze a pair of datasets:',/,"
                  "'    enter the number of the second dataset to be analyzed')",
                  {ifirst});
    textio::write(st, kScreen, "(/,'    Second dataset to analyze is # (0; 1-',I1,' ): ',$)",
                  {itests});
    textio::read_line(st, kKeyboard);
    isect = st.pass.line(1) - '0';
    if (isect == 0) isect = ifirst;
    if (isect < 1 || isect > itests) {
      textio::write(st, kScreen, "('   ----  Invalid Form of Input Data   ----')", {});
      continue;
    }
    return;
  }
}

void readt(State& st) {
  auto& io = st.io;
  auto& lstring = st.pass.lstring;
  int notget = 0;
  int length = 0;

  // The first 20 characters of the last line read, as the buffer stands:
  // the program's published behaviour, kept as it is.
  std::string head(st.pass.line.data(), 20);
  say(st, {head});

  // Label T: the test.
  for (;;) {
    bool got;
    if (st.inp.nfmt == 1 && io.nin == kInputUnit && st.blkind.indcrv != 1) {
      got = textio::read_line(st, kInputUnit);
    } else {
      if (io.nin == kKeyboard) {
        say(st, {"Enter Statistical Test Desired ", "(Bivariate/Area/TPF):"});
      }
      got = textio::read_line(st, io.nin);
    }
    if (!got) {  // the input file has no test: the keyboard takes over
      io.nin = kKeyboard;
      continue;
    }
    textio::getwrd(st, notget, length);
    if (notget != 0) {
      if (io.nin == kKeyboard) {
        say(st, {"   --- no data entered ---"});
      } else {
        st.sys.in2.close();
      }
      io.nin = kKeyboard;
      continue;
    }
    if (const int code = pipeline::test_code_of_letter(lstring(1)); code != 0) {
      st.blk1.tcode = code;
      if (code != results::test_kind(results::TestName::Tpf).code) return;
      break;  // the TPF test: its FPF next
    }
    say(st, {"   --- invalid form of input data ---"});
  }

  // Label F: the false-positive fraction of the TPF test.
  for (;;) {
    bool from_file = false;
    if (io.nin == kInputUnit && st.inp.nfmt == 1) {
      from_file = textio::read_line(st, kInputUnit);
    } else {
      say(st, {});
    }
    if (!from_file) {
      say(st, {"You have selected the TPF test."});
      say(st, {"Please enter the FPF value (>0 and <1)",
               " at which the TPFs are to be compared:"});
      textio::read_line(st, kKeyboard);
    }
    textio::getwrd(st, notget, length);
    if (notget != 0) {
      say(st, {"   --- no data entered ---"});
      continue;
    }
    double rnum = 0;
    int ierr = 0;
    int maxd = 0;
    textio::tonum(length, lstring, rnum, ierr, maxd);
    if (ierr != 0 || !(rnum > 0 && rnum < 1)) {
      say(st, {"   --- invalid form of input data ---"});
      continue;
    }
    textio::getwrd(st, notget, length);
    if (notget == 0) {
      say(st, {"   --- invalid total number of input data ---"});
      continue;
    }
    st.blk1.fp = rnum;
    return;
  }
}

}  // namespace talven::session
