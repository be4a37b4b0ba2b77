// The title and form of an input, and rating data given as counts per
// category (matrix form), from an input file or typed at the keyboard.
//
// readhl reads the title and, from an input file, the line after it: a word
// beginning with V, F or C marks the current form; otherwise the file is in
// the old form, whose type line gives either the direction of continuous
// data (L or S) or the number of categories of rating data, followed by a
// direction line (1: category 1 is the most indicative of an
// actually-positive case).
//
// readcmd reads, per condition, the total and the per-category counts of the
// actually-negative and then the actually-positive cases, checks that the
// counts add up to the totals, and stores them by internal category: a user's
// category n is held at |kat - ksn + 1 - n| + 1, so the highest internal
// category is always the one most indicative of an actually-positive case.
//
// The questions that only the dialogue asks on the way (converting an
// old-form file, the data sets of an old-form matrix file, the form of a new
// input file) are put through ReaderQuestions; without it nothing is asked.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "input/input.hpp"
#include "input/input_util.hpp"
#include "textio/answers.hpp"
#include "textio/digits.hpp"
#include "textio/format.hpp"

namespace talven::input {

namespace {

// The most categories a condition can hold: the category slots of the rating
// matrices and the cutoff slots of the estimates allow 20 per condition.
constexpr int kMaxCategories = 20;

}  // namespace

void readhl(State& st, Str<80>& ititle, int& iend, ReaderQuestions* questions) {
  auto& prefs = st.prf.prefs;
  const int nin = st.io.nin;
  const bool second = iend == 99;
  bool failed = false;  // direction not a number, or the new file not created
  bool asked = false;   // the new-file question is asked once per input

  // Title.
  for (;;) {
    if (nin == 5) {
      st.inp.nfmt = 0;
      textio::write_free(st, kScreen, {"Enter data description (up to 60 characters ", "including blanks):"});
    }
    int col = 0;
    for (;;) {
      if (!textio::read_line(st, nin)) {
        iend = 1;
        return;
      }
      for (int k = 1; k <= 80; ++k)
        if (st.pass.line(k) != ' ' && st.pass.line(k) != '\t') { col = k; break; }
      if (col != 0 || nin == 5) break;
    }
    if (col != 0) break;
    textio::write_free(st, kScreen, {"Data description must contain at ", "least one Alpha/Numeric Character"});
  }
  {
    int col = 1;
    while (st.pass.line(col) == ' ' || st.pass.line(col) == '\t') ++col;
    ititle = "";
    // At most 60 characters up to column 80, never half of a UTF-8
    // character.
    std::string_view whole(st.pass.line.data() + (col - 1), size_t(st.pass.line.size() - col + 1));
    const size_t room = std::min<size_t>(60, size_t(80 - col + 1));
    const int kept = int(textio::utf8_cut(whole, room));
    for (int k = 0; k < kept; ++k) {
      const unsigned char ch = static_cast<unsigned char>(whole[size_t(k)]);
      ititle(k + 1) = ch <= 32 ? ' ' : char(ch);
    }
    // A title of a file that does not fit is named with what is kept.
    while (!whole.empty() && (whole.back() == ' ' || whole.back() == '\t')) whole.remove_suffix(1);
    constexpr size_t kShown = 100;  // of a very long line, the beginning
    const std::string shown = whole.size() <= kShown
                                  ? std::string(whole)
                                  : std::string(whole.substr(0, textio::utf8_cut(whole, kShown))) + "...";
    if (nin != kKeyboard && !second && whole.size() > size_t(kept))
      notice(st, Severity::Warning,
             "the title (\"" + shown + "\") is cut to its first " +
                 (room < 60 ? "characters up to column 80" : std::string("60 characters")) + " (\"" +
                 ititle.trimmed() + "\")");
  }

  if (nin != 5) {
    // The form of the file, from the line after the title.
    const char reset[10] = {'C', 'S', 'L', '2', '0', 'C', 'S', 'L', '2', '0'};
    for (int k = 0; k < 10; ++k) prefs(4 + k) = reset[k];
    for (;;) {
      if (!textio::read_line(st, nin)) {
        iend = 1;
        return;
      }
      int notget = 0, length = 0;
      textio::getwrd(st, notget, length);
      if (notget == 1) {
        textio::write_free(st, kScreen, {" ----  No Data Entered  ----"});
        if (nin != kKeyboard)
          notice(st, Severity::Warning, "----  No Data Entered  ---- (an empty line after the title; skipped)");
        continue;
      }
      const char ch = st.pass.lstring(1);
      if (ch == 'V' || ch == 'v' || ch == 'F' || ch == 'f' || ch == 'C' || ch == 'c') {
        st.inp.nfmt = 0;
        break;
      }
      st.inp.nfmt = 1;
      if (ch == 'L' || ch == 'l' || ch == 'S' || ch == 's') {
        // Old form, continuous data.
        prefs(4) = 'C';
        prefs(5) = textio::toupper1(ch);
        st.key(1) = prefs(5) == 'S' ? -1 : 1;
        prefs(6) = 'L';
        if (!second && !asked) {
          asked = true;
          if (questions != nullptr && !questions->convert_old_file(st, true)) failed = true;
        }
        break;
      }
      // Old form, rating data: the word is the number of categories.
      prefs(6) = 'M';
      if (length == 1) {
        prefs(7) = '0';
        prefs(8) = st.pass.lstring(1);
      } else {
        prefs(7) = st.pass.lstring(1);
        prefs(8) = st.pass.lstring(2);
      }
      prefs(4) = 'D';
      if (!second && !asked) {
        asked = true;
        if (questions != nullptr) questions->convert_old_file(st, false);
      }
      if (!textio::read_line(st, nin)) {
        iend = 1;
        return;
      }
      textio::getwrd(st, notget, length);
      if (notget == 1) {
        textio::write_free(st, kScreen, {" ----  No Data Entered  ----"});
        notice(st, Severity::Warning,
               "----  No Data Entered  ---- (an empty line where the old form's direction line stands; skipped)");
        continue;  // the next line is recognised afresh
      }
      double rnum = 0;
      int ierr = 0, maxd = 0;
      textio::tonum(length, st.pass.lstring, rnum, ierr, maxd);
      if (ierr != 0) {
        failed = true;
        notice(st, Severity::Error,
               "the direction line of an old-form rating file, \"" + textio::word(st, length) +
                   "\", is not a number: 1 when category 1 indicates an actually-positive case, else the "
                   "number of categories");
      } else if (trunc_int(rnum) == 1) {
        prefs(5) = '1';
        st.key(1) = -1;
      } else {
        prefs(5) = 'N';
        st.key(1) = 1;
      }
      break;
    }
    if (st.inp.nfmt == 1)
      for (int k = 4; k <= 8; ++k) prefs(k + 5) = prefs(k);
  }

  // A new input file being written begins with the title and marker lines
  // (also when the direction line was not a number: the file is kept whole).
  if (st.io.nnew == 12 && !second) input::new_title_lines(st, ititle);
  iend = failed ? -1 : 0;
}

// ---------------------------------------------------------------------------

namespace {

// A line of counts with more or fewer entries than the scale's categories.
void invalid_entries(State& st, int kat) {
  textio::write(st, kScreen,
                "(/,'   ---  Invalid number of entries; Should equal   ---',/,'   ---     "
                "number of categories (',I2,')     ',/)",
                {kat});
}

// A total or a count that is not a number: two empty lines, the message and
// one empty line; the same line is then asked for again.
void invalid_integer(State& st) {
  textio::write_free(st, kScreen, {});
  textio::write_free(st, kScreen, {});
  textio::write_free(st, kScreen, {"   --- Invalid entry; must be an INTEGER ---"});
  textio::write_free(st, kScreen, {});
}

// The largest total or count a matrix takes: the six digits of a total in a
// new input file.
constexpr double kMaxCount = 999999;

// A total or a count must be a whole number from 0 to kMaxCount.  Returns
// true when `value` is one; otherwise writes why not (a fraction: the
// INTEGER message; a negative or too large number: the range message) and
// returns false, and the same line is asked for (or read) again.
bool valid_count(State& st, double value) {
  if (value != std::floor(value)) {
    invalid_integer(st);
    return false;
  }
  if (value < 0 || value > kMaxCount) {
    textio::write_free(st, kScreen, {});
    textio::write_free(st, kScreen, {});
    textio::write_free(st, kScreen, {"   --- Invalid entry; must be from 0 to 999999 ---"});
    textio::write_free(st, kScreen, {});
    return false;
  }
  return true;
}

// What a matrix of an input file holds, said in its error notices.
constexpr const char* kMatrixHelp =
    "a matrix gives for each group of cases a line with its total, then a line with its count in each category";

// The name of a group of cases.
const char* group_name(int grp) { return grp == 1 ? "actually-negative" : "actually-positive"; }

// A total or count of an input file that cannot be used: an error notice
// naming the line, the word and why (the dialogue asks for the line again).
void bad_count(State& st, int tnum, int grp, bool total, const std::string& word, const std::string& why) {
  // Counts written with commas between them are one word.
  const char* commas = word.find(',') != std::string::npos ? " (numbers are separated by blanks or TABs, not commas)" : "";
  notice(st, Severity::Error,
         std::string(total ? "the total of " : "a count of ") + group_name(grp) + " cases of condition " +
             std::to_string(tnum) + ", \"" + word + "\", " + why + commas + "; " + kMatrixHelp);
}

// A number as a count line shows it (up to 15 significant digits).
std::string number_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// Why a count that valid_count refuses is refused.
std::string count_fault(double value) {
  if (value != std::floor(value)) return "is not a whole number";
  if (value < 0) return "is negative";
  return "is larger than 999999";
}

// Result of reading one group of one condition.
enum class GroupRead { Done, EndOfFile, BadCategories };

// The end of the input inside the matrix data.
void end_of_matrix_input(State& st) {
  textio::write_free(st, kScreen, {"ERROR: End of file", " encountered while reading DELVAR data."});
  notice(st, Severity::Error,
         "ERROR: End of file encountered while reading DELVAR data. (the file ends before its matrix data are "
         "complete: " + std::string(kMatrixHelp) + ")");
  st.errs.rderr = 1;
  textio::read_line(st, 5);  // wait for Enter
}

// One group (grp 1 actually-negative, 2 actually-positive) of condition
// tnum: its total, then its counts per category, until they agree.
// `preread`: the total was already read by the session driver (the first
// total of a matrix-form file), in emn(2).
GroupRead read_group(State& st, int tnum, int grp, bool& preread) {
  auto& tot = grp == 1 ? st.blk2.emn : st.blk2.ems;
  auto& counts = grp == 1 ? st.blk2.sumn : st.blk2.sums;
  const int nin = st.io.nin;
  const int kat = st.blk1.kat(tnum);
  int notget = 0, length = 0, ierr = 0, maxd = 0;
  double rnum = 0;
  const bool file = nin != kKeyboard;

  for (;;) {  // label G: the total
    int total = 0;
    if (preread) {
      preread = false;
      if (!valid_count(st, tot(tnum + 1))) {
        if (file) bad_count(st, tnum, grp, true, number_text(tot(tnum + 1)), count_fault(tot(tnum + 1)));
        continue;
      }
      total = trunc_int(tot(tnum + 1));
    } else {
      if (nin == 5) {
        textio::write_free(st, kScreen, {});
        textio::write_free(st, kScreen, {" For Condition ", tnum, ": ", st.des.desc(tnum)});
        textio::write_free(st, kScreen,
                           {grp == 1 ? "Enter the Total Number of Actually-Negative "
                                     : "Enter the Total Number of Actually-Positive ",
                            "Cases (an integer):"});
      }
      if (!textio::read_line(st, nin)) return GroupRead::EndOfFile;
      textio::getwrd(st, notget, length);
      if (notget == 1) {
        textio::write(st, kScreen, "(/,'     ---- No data entered ----',/)", {});
        if (file)
          notice(st, Severity::Warning,
                 std::string("---- No data entered ---- (an empty line where the total of ") + group_name(grp) +
                     " cases of condition " + std::to_string(tnum) + " stands; skipped)");
        continue;
      }
      textio::tonum(length, st.pass.lstring, rnum, ierr, maxd);
      if (ierr != 0) {
        invalid_integer(st);
        if (file) bad_count(st, tnum, grp, true, textio::word(st, length), "is not a number");
        continue;
      }
      if (!valid_count(st, rnum)) {
        if (file) bad_count(st, tnum, grp, true, textio::word(st, length), count_fault(rnum));
        continue;
      }
      total = trunc_int(rnum);
    }
    tot(tnum + 1) = total;
    const long total_line = st.sys.in2_line;

    for (;;) {  // label H: the counts
      if (nin == 5) {
        textio::write_free(st, kScreen, {" Beginning with category 1 and separated by blanks,"});
        textio::write_free(st, kScreen, {" Enter (on one line, integers only) the number ",
                                   "of responses to Actually-"});
        textio::write_free(st, kScreen, {grp == 1 ? "Negative cases in each category:"
                                            : "Positive cases in each category:"});
        textio::Values ruler;
        for (int n = 1; n <= kat; ++n) ruler.emplace_back(n);
        textio::write(st, kScreen, "(2X,20(I5,1X))", ruler);
      }
      if (!textio::read_line(st, nin)) return GroupRead::EndOfFile;
      bool again = false;
      for (int n = 1; n <= kat && !again; ++n) {
        textio::getwrd(st, notget, length);
        if (notget == 1) {
          invalid_entries(st, kat);
          if (file)
            notice(st, Severity::Error,
                   "line " + std::to_string(st.sys.in2_line) + " gives " + std::to_string(n - 1) + " counts of " +
                       group_name(grp) + " cases of condition " + std::to_string(tnum) + ", but its preference word "
                       "gives " + std::to_string(kat) + " categories (Invalid number of entries)");
          again = true;
          break;
        }
        textio::tonum(length, st.pass.lstring, rnum, ierr, maxd);
        if (ierr != 0) {
          invalid_integer(st);
          if (file) bad_count(st, tnum, grp, false, textio::word(st, length), "is not a number");
          again = true;
          break;
        }
        if (!valid_count(st, rnum)) {
          if (file) bad_count(st, tnum, grp, false, textio::word(st, length), count_fault(rnum));
          again = true;
          break;
        }
        counts(tnum, stored_category(kat, st.blk1.ksn(tnum), n)) = trunc_int(rnum);
      }
      if (again) continue;
      textio::getwrd(st, notget, length);
      if (notget == 0) {
        invalid_entries(st, kat);
        if (file)
          notice(st, Severity::Error,
                 "line " + std::to_string(st.sys.in2_line) + " gives more than " + std::to_string(kat) +
                     " counts of " + group_name(grp) + " cases of condition " + std::to_string(tnum) +
                     ", but its preference word gives " + std::to_string(kat) +
                     " categories (Invalid number of entries)");
        continue;
      }
      break;
    }

    long long sum = 0;
    for (int k = 1; k <= kat; ++k) sum += counts(tnum, k);
    if (sum == total) return GroupRead::Done;
    textio::write(st, kScreen,
                  "(' ERROR: the total number of cases (',I4,')is ',/,' not equal to the number "
                  "entered (',I4,')')",
                  {sum, total});
    if (file)
      notice(st, Severity::Error,
             "the " + std::to_string(kat) + " counts on line " + std::to_string(st.sys.in2_line) + " add up to " +
                 std::to_string(sum) + ", but line " + std::to_string(total_line) + " gives the total " +
                 std::to_string(total) + " (" + group_name(grp) + " cases of condition " + std::to_string(tnum) +
                 "): correct the total or the counts");
  }
}

// The counts of condition c in the user's category order.
int user_count(const State& st, const Mat<int, 2, 22>& counts, int c, int n) {
  return counts(c, stored_category(st.blk1.kat(c), st.blk1.ksn(c), n));
}

// A count line of a matrix block: (2X,20(I5,1X)) when it fits the 80
// columns that are read back; otherwise the counts separated by single
// blanks, so that no count is lost when the file is read again.
std::string count_line(const State& st, const Mat<int, 2, 22>& counts, int c) {
  textio::Values v;
  std::string compact;
  for (int n = 1; n <= st.blk1.kat(c); ++n) {
    const int x = user_count(st, counts, c, n);
    v.emplace_back(x);
    compact += ' ';
    compact += std::to_string(x);
  }
  // A count of six digits does not fit its I5 field either.
  std::string line = textio::format_text("(2X,20(I5,1X))", v);
  return line.size() <= 80 && line.find('*') == std::string::npos ? line : compact;
}

// The matrix data saved as a list-form new file: every case as its category
// number in the user's scale; with two conditions, the cases of each are
// written as unpaired cases.
void write_list_file(State& st, int nconds) {
  auto& prefs = st.prf.prefs;
  for (int c = 1; c <= nconds; ++c) {
    const char word[3] = {prefs(5 * c - 1), prefs(5 * c), 'L'};
    input::new_pref_word(st, std::string_view(word, 3));
  }
  input::new_line_end(st);
  for (int grp = 1; grp <= 2; ++grp) {
    auto& f = grp == 1 ? st.actn : st.actsn;
    auto& counts = grp == 1 ? st.blk2.sumn : st.blk2.sums;
    for (int c = 1; c <= nconds; ++c) {
      // The case slots of condition c receive its category numbers.
      int slot = 0;
      for (int n = 1; n <= st.blk1.kat(c); ++n)
        for (int i = 0; i < user_count(st, counts, c, n); ++i) f(c, ++slot) = n;
      for (int s = 1; s <= slot; ++s) {
        const double cat = f(c, s);
        std::string line;
        if (nconds == 1)
          line = textio::format_text("(4X,F3.0)", {cat});
        else if (c == 1)
          line = textio::format_text("(4X,F3.0,'   ',A,' #  ')", {cat, "\t"});
        else
          line = textio::format_text("(4X,' #  ',A,F3.0,'   ')", {"\t", cat});
        input::new_padded_line(st, line);
      }
    }
    input::new_raw(st, "*\r\n");
  }
}

void write_matrix_file(State& st, int nconds) {
  auto& prefs = st.prf.prefs;
  for (int c = 1; c <= nconds; ++c) {
    const char word[5] = {prefs(5 * c - 1), prefs(5 * c), prefs(5 * c + 1), prefs(5 * c + 2),
                          prefs(5 * c + 3)};
    input::new_pref_word(st, std::string_view(word, 5));
  }
  input::new_line_end(st);
  for (int c = 1; c <= nconds; ++c) {
    input::new_padded_line(st, textio::format_text("(2X,I6)", {trunc_int(st.blk2.emn(c + 1))}));
    input::new_padded_line(st, count_line(st, st.blk2.sumn, c));
    input::new_padded_line(st, textio::format_text("(2X,I6)", {trunc_int(st.blk2.ems(c + 1))}));
    input::new_padded_line(st, count_line(st, st.blk2.sums, c));
  }
}

}  // namespace

void readcmd(State& st, ReaderQuestions* questions) {
  auto& prefs = st.prf.prefs;
  auto& b1 = st.blk1;
  const bool file = st.io.nin != 5;
  const bool oldfile = file && st.inp.nfmt == 1;
  b1.vv.fill(0);
  b1.ww.fill(0);
  st.blkind.indcrv = 0;
  // Matrices are taken in the order typed or written: the first is data
  // set 1, the second data set 2, each with its own type, direction and
  // number of categories, whichever data sets the selection named.  Two
  // matrices are always independent data (their cases are not paired).
  // (An old-form file names its conditions by its own type lines.)
  if (!oldfile) {
    const int ntyped = std::min(st.tstor.itests, 2);
    for (int c = 1; c <= ntyped; ++c)
      for (int k = 1; k <= 5; ++k) prefs(5 * c - 2 + k) = st.prf.words(k, c);
    b1.kat(1) = textio::two_digit_number(prefs(7), prefs(8));
    st.tstor.tindx(1) = 1;
    st.tstor.tindx(2) = ntyped;
  }
  Vec<char, 13> saved = prefs;
  bool preread = file;  // the first total of a file was read by the driver
  Str<80> work;         // the second condition's title of an old-form file
  int nconds = 0;

  for (int tnum = 1; tnum <= 2; ++tnum) {
    if (tnum == 2) {
      bool second = false;
      if (oldfile) {
        int iend = 99;
        readhl(st, work, iend, questions);
        if (iend != 1) {
          for (int k = 4; k <= 8; ++k) prefs(k + 5) = prefs(k);
          for (int k = 4; k <= 8; ++k) prefs(k) = saved(k);
          second = true;
        }
        st.inp.nfmt = 1;
      } else {
        second = st.tstor.itests == 2;
      }
      if (!second) break;
      b1.kat(2) = textio::two_digit_number(prefs(12), prefs(13));
    }
    if (b1.kat(tnum) < 1 || b1.kat(tnum) > kMaxCategories) {
      // Category digits that are not a number from 1 to 20 cannot be held.
      textio::write_free(st, kScreen, {" ERROR: the number of categories (", b1.kat(tnum),
                                 ") is not between 1 and 20"});
      notice(st, Severity::Error,
             "ERROR: the number of categories (" + std::to_string(b1.kat(tnum)) + ") of condition " +
                 std::to_string(tnum) + " is not between 1 and 20: the preference word of a matrix ends with its "
                 "number of categories, as DNM5");
      st.errs.rderr = 1;
      return;
    }
    b1.ksn(tnum) = prefs(5 * tnum) == 'N' ? b1.kat(tnum) : 1;
    for (int grp = 1; grp <= 2; ++grp) {
      if (read_group(st, tnum, grp, preread) == GroupRead::EndOfFile) {
        end_of_matrix_input(st);
        return;
      }
    }
    nconds = tnum;
  }

  st.tstor.itests = nconds;
  if (oldfile) {
    // The second condition is named by its own title.
    st.pass.lstring.fill(' ');
    for (int k = 1; k <= 13; ++k) st.pass.lstring(k) = work(k);
    input::getdesc(st, st.des.ident, st.tstor.itests, 13);
    if (questions != nullptr) {
      questions->choose_datasets(st);
    } else if (st.tstor.tindx(1) > st.tstor.itests || st.tstor.tindx(2) > st.tstor.itests) {
      // Data sets chosen beforehand that the file does not hold: the first.
      st.tstor.tindx(1) = 1;
      st.tstor.tindx(2) = 1;
    }
  }
  if (st.tstor.tindx(1) != st.tstor.tindx(2)) {
    textio::write_free(st, kScreen, {});
    textio::write_free(st, kScreen, {"   THESE DATA WERE ENTERED AS INDEPENDENT, so"});
    textio::write_free(st, kScreen, {"  TALVEN WILL TREAT THE DATA AS IF", " THEY ARE UNCORRELATED"});
    stage_notice(st, Severity::Info,
                 "the two matrices are independent data: the conditions are analysed as uncorrelated (unpaired)");
    st.blkind.indcrv = 1;
  }

  if (st.io.nnew == 12) {
    const auto& emn = st.blk2.emn;
    const auto& ems = st.blk2.ems;
    const double limit = 2500.0 * nconds;
    bool listable = emn(2) < limit && emn(3) < limit && ems(2) < limit && ems(3) < limit;
    // A negative count cannot be written as cases.
    for (int c = 1; c <= nconds; ++c)
      for (int k = 1; k <= b1.kat(c); ++k)
        if (st.blk2.sumn(c, k) < 0 || st.blk2.sums(c, k) < 0) listable = false;
    char form = 'M';
    if (listable && questions != nullptr) form = questions->new_file_form(st);
    if (oldfile && nconds == 2) {
      // The description line was written before the second condition was
      // found: write it again, now naming both conditions.  Nothing follows
      // it in the file yet.
      input::new_desc_line_again(st, 2);
    }
    if (form == 'L') {
      prefs(6) = 'L';
      write_list_file(st, nconds);
    } else {
      write_matrix_file(st, nconds);
    }
    input::new_close(st);
  }

  for (int k = 1; k <= b1.kat(1); ++k) {
    b1.vv(b1.kat(2) + 1, k) = st.blk2.sumn(1, k);
    b1.ww(b1.kat(2) + 1, k) = st.blk2.sums(1, k);
  }
  for (int j = 1; j <= b1.kat(2); ++j) {
    b1.vv(j, b1.kat(1) + 1) = st.blk2.sumn(2, j);
    b1.ww(j, b1.kat(1) + 1) = st.blk2.sums(2, j);
  }
}

}  // namespace talven::input
