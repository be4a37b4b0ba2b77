// Reading an input file: the descriptions, the old form's first data line and
// second-condition type lines, and the case lines of the list form.
//
// Case lines hold one word per data set of the file; "#" marks a missing
// value (stored as the largest single-precision number), "*" anywhere on a
// line ends the group, and the end of the file ends the group as well.  What
// follows the last value of a line is a comment.
//
// Chosen: every case that has a value for at least one data set of the file
// is stored, in the order read, and the cases are then classified for the
// selected pair: the cases with a value for at least one of the two selected
// data sets come first, in the order read, the others after them.  For the
// first pair this gives exactly the counts, marks and storage order of a
// reader that drops the other cases; the stored remainder lets every later
// pair of an all-pairs run be classified again with exactly its own cases
// (classify_pair).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "input/input.hpp"
#include "input/input_util.hpp"
#include "textio/answers.hpp"
#include "textio/format.hpp"

namespace talven::input {

namespace {

using textio::Values;

// True when the value is the missing-value marker (possibly negated for its
// direction).
bool is_missing(double v) { return std::fabs(v) == kMissing; }

// Reorder the stored cases of group g of f: the case now at slot from[k]
// moves to slot k + 1, with its reading number.
void permute_cases(State& st, int g, CaseArray<double, 5>& f, const std::vector<int>& from) {
  const int n = int(from.size());
  const int rows = f.rows();
  std::vector<double> vals(size_t(n) * size_t(rows));
  std::vector<int> rd(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const int c = from[size_t(k)];
    for (int i = 1; i <= rows; ++i) vals[size_t(k) * size_t(rows) + size_t(i - 1)] = f(i, c);
    rd[size_t(k)] = st.cases.iread(g, c);
  }
  for (int k = 0; k < n; ++k) {
    for (int i = 1; i <= rows; ++i) f(i, k + 1) = vals[size_t(k) * size_t(rows) + size_t(i - 1)];
    st.cases.iread(g, k + 1) = rd[size_t(k)];
  }
}

// The most cases that the rest of the input file can hold: a case line has
// a word and a separator (a blank or the line end) for each data set, so at
// least 2 * ntests characters.  0 when the file's size cannot be told.
// Used to set aside room for the cases, which costs no memory until a case
// is stored there.
int cases_left_at_most(std::ifstream& in, int ntests) {
  constexpr std::streamoff kLargest = std::streamoff(1) << 24;  // 16 million cases
  if (!in.is_open() || !in.good()) return 0;
  const std::streampos here = in.tellg();
  if (here < 0) return 0;
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  in.clear();
  in.seekg(here);
  if (!in.good() || end < here) {
    in.clear();
    return 0;
  }
  return int(std::min<std::streamoff>((end - here) / (2 * ntests), kLargest));
}

// Classify the stored cases of group g for the selected pair: restore the
// reading order, put the cases with a value for a selected data set first,
// set the marks cind and count the cases: paired (both values present), with
// the first value only, with the second only.  One data set alone: every
// case with its value counts in `first`, the marks are cleared.
void classify_group(State& st, int g, CaseArray<double, 5>& f, int& paired, int& first,
                    int& second) {
  const int n = st.cases.ncase(g);
  const int s1 = st.tstor.tindx(1);
  const int s2 = st.tstor.tindx(2);
  const CaseArray<double, 5>& values = f;  // read without counting as changes
  const CaseArray<int, 2>& iread = st.cases.iread;
  auto& cind = st.prep.xind.cind;
  if (n >= 1) cind(g, n) = 0;  // room for the group's marks at once

  // The marks of a group stored in the order read, every case with a value
  // of the pair: as they stand, no case moves.  One walk marks and counts
  // the cases while it checks that; any other group is put in order below.
  const auto mark_case = [&](int c) {
    const bool has1 = !is_missing(values(s1, c));
    const bool has2 = !is_missing(values(s2, c));
    int mark = 0;
    if (s1 == s2) {
      ++first;
    } else if (has1 && has2) {
      ++paired;
    } else if (has1) {
      ++first;
      mark = 1;
    } else {
      ++second;
      mark = 1;
    }
    cind(g, c) = mark;
    return has1 || has2;
  };
  paired = first = second = 0;
  bool as_read = n <= iread.cols() && n <= values.cols();
  for (int c = 1; c <= n && as_read; ++c) as_read = iread(g, c) == c && mark_case(c);
  if (as_read) return;
  paired = first = second = 0;

  // Reading order: the case read r-th goes back to slot r.  Reading
  // numbers that are not a permutation of 1..n (never written by the
  // readers) leave the storage order as the reading order.
  bool in_order = n <= iread.cols() && n <= values.cols();
  for (int c = 1; c <= n && in_order; ++c) in_order = iread(g, c) == c;
  if (!in_order) {
    std::vector<int> by_reading(static_cast<size_t>(n), 0);
    bool valid = true;
    in_order = true;
    for (int c = 1; c <= n && valid; ++c) {
      const int r = st.cases.iread(g, c);
      if (r < 1 || r > n || by_reading[size_t(r - 1)] != 0) {
        valid = false;
      } else {
        by_reading[size_t(r - 1)] = c;
        if (r != c) in_order = false;
      }
    }
    if (!valid) {
      for (int c = 1; c <= n; ++c) st.cases.iread(g, c) = c;
    } else if (!in_order) {
      permute_cases(st, g, f, by_reading);
    }
  }

  // The pair's cases first (reading order kept), then the rest.  Cases
  // counted but never stored read as zeros.
  if (n > f.cols()) f.reserve_cases(n);
  int npair = 0;
  for (int c = 1; c <= n; ++c) npair += !is_missing(values(s1, c)) || !is_missing(values(s2, c));
  if (npair < n) {
    std::vector<int> keep, rest;
    keep.reserve(size_t(n));
    for (int c = 1; c <= n; ++c) {
      const bool has1 = !is_missing(values(s1, c));
      const bool has2 = !is_missing(values(s2, c));
      if (has1 || has2) keep.push_back(c); else rest.push_back(c);
    }
    // Only move when a case without the pair's values precedes a pair case.
    bool needed = false;
    for (size_t k = 0; k < keep.size(); ++k) if (keep[k] != int(k) + 1) { needed = true; break; }
    if (needed) {
      std::vector<int> from = keep;
      from.insert(from.end(), rest.begin(), rest.end());
      permute_cases(st, g, f, from);
    }
  }

  for (int c = 1; c <= n; ++c) {
    if (c <= npair) mark_case(c); else cind(g, c) = 0;
  }
}

// A text without its surrounding blanks.
std::string trimmed_text(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

// True when the line holds an odd number of double quotes.
template <typename Line>
bool unclosed_quote(const Line& line) {
  int quotes = 0;
  for (int k = 1; k <= int(line.size()); ++k) quotes += line(k) == '"';
  return quotes % 2 == 1;
}

// A case line of the input file that is left out of the analysis: the
// reader's message, the line as it stands and why.
void skipped(State& st, const char* message, const std::string& raw, int at, int ntests) {
  std::string shown = trimmed_text(raw);
  constexpr size_t kShown = 60;
  if (shown.size() > kShown) shown = shown.substr(0, kShown) + "...";
  std::string why = std::string(message) + " (the case line \"" + shown + "\" is skipped: ";
  if (std::string_view(message).find("not enough") != std::string_view::npos)
    why += "it gives " + std::to_string(at - 1) + " of the " + std::to_string(ntests) + " values a case line holds)";
  else
    why += "its value " + std::to_string(at) + " is not a number, # or *)";
  st.notices.skipped_case_line(st.sys.in2_line, why);
}

}  // namespace

// ---------------------------------------------------------------------------

std::string unusable_input_file(State& st) {
  // A text file holds no NUL byte: its first 64 KiB are examined.  It is
  // empty when no line holds a visible character, and holds a title only
  // when no line after the first visible one does.
  constexpr std::streamoff kTextProbe = 64 * 1024;
  auto& in = st.sys.in2;
  const std::string name = st.sys.file2.path;
  in.clear();
  in.seekg(0);
  std::streamoff seen = 0;
  int visible_lines = 0;  // 0, 1 or 2 (enough)
  bool line_visible = false;
  bool binary = false;
  char buf[8192];
  while (!binary && (visible_lines < 2 || seen < kTextProbe) && in.read(buf, sizeof buf).gcount() > 0) {
    const std::streamsize n = in.gcount();
    for (std::streamsize k = 0; k < n; ++k) {
      const char c = buf[k];
      if (c == '\0' && seen + k < kTextProbe) binary = true;
      if (c == '\n') {
        line_visible = false;
      } else if (!line_visible && c != ' ' && c != '\t' && c != '\r') {
        line_visible = true;
        if (visible_lines < 2) ++visible_lines;
      }
    }
    seen += n;
  }
  // A read error is no verdict on the file: the line reader meets it again
  // and names it with its line.
  const bool failed = in.bad();
  in.clear();
  in.seekg(0);
  if (failed) return {};
  if (binary) return "The input file " + name + " is not a text file.";
  if (visible_lines == 0) return "The input file " + name + " is empty.";
  if (visible_lines == 1) return "The input file " + name + " holds no data after its title.";
  return {};
}

// ---------------------------------------------------------------------------

void getdesc(State& st, const Str<80>& ident, int& tests, int length) {
  auto& desc = st.des.desc;
  if (st.io.nin == 5) {
    // Typed descriptions: the ruler marks the 12 columns a description keeps.
    textio::write(st, kScreen, "(38X,'            |------------|')", {});
    for (int i = 1; i <= tests; ++i) {
      textio::write(st, kScreen, "(' Enter Description for Condition ',I1,': (12 chars max) ',$)", {i});
      textio::read_line(st, 5);
      std::string text(st.pass.line.data(), size_t(st.pass.line.size()));
      // The description is written between double quotes into a new input
      // file, where an empty one would end the list of data sets and a
      // quote would end it early: such a description is asked again.
      const std::string kept = text.substr(0, textio::utf8_cut(text, 12));
      if (kept.find_first_not_of(" \t") == std::string::npos ||
          kept.find('"') != std::string::npos) {
        textio::write_free(st, kScreen, {"   --- a description must contain a character other than a blank,"});
        textio::write_free(st, kScreen, {"       and no double quote (\") ---"});
        --i;
        continue;
      }
      desc(i) = kept;
      size_t last = text.find_last_not_of(' ');
      if (last != std::string::npos && last + 1 > 12) {
        textio::write_free(st, kScreen, {"  Truncating string to 12 characters"});
        textio::write_free(st, kScreen, {});
      }
    }
    return;
  }

  if (st.inp.nfmt == 1) {
    // Old form: the titles name the conditions.
    const std::string title = ident.str();
    desc(1) = title.substr(0, textio::utf8_cut(title, 12));
    if (tests == 2) {
      std::string second(st.pass.lstring.data(), size_t(std::clamp(length, 0, 80)));
      second += ' ';
      second.append(st.pass.line.data() + 1, 79);
      desc(2) = second.substr(0, textio::utf8_cut(second, 12));
    }
    return;
  }

  // Current form: the quoted descriptions of the third line.
  tests = 0;
  if (!textio::read_line(st, st.io.nin)) {
    textio::write_free(st, kScreen, {"ERROR: End of file encountered while reading ", "Test Descriptions"});
    notice(st, Severity::Error,
           "ERROR: End of file encountered while reading Test Descriptions (the file ends before its line of "
           "data-set descriptions, the third line: one description in double quotes for each data set, as "
           "\"Reader 1\" \"Reader 2\")");
    textio::read_line(st, 5);  // wait for Enter
    return;
  }
  std::string rest(st.pass.line.data(), size_t(st.pass.line.size()));
  for (int i = 1; i <= 5; ++i) {
    size_t open = rest.find('"');
    if (open == std::string::npos) break;
    size_t close = rest.find('"', open + 1);
    std::string text;
    if (close != std::string::npos) {
      text = rest.substr(open + 1, close - open - 1);
      rest.erase(0, close + 1);
    } else {
      rest.clear();
    }
    desc(i) = text.substr(0, textio::utf8_cut(text, 12));
    if (desc(i).trimmed().empty()) break;
    ++tests;
    if (const std::string whole = trimmed_text(text); whole.size() > 12)
      notice(st, Severity::Warning,
             "the description of data set " + std::to_string(i) + " (\"" + whole + "\") is cut to its first 12 "
             "characters (\"" + desc(i).trimmed() + "\")");
  }
  // Descriptions after the fifth name data sets that are not read: say so.
  if (tests == 5) {
    size_t open = rest.find('"');
    if (open != std::string::npos) {
      size_t close = rest.find('"', open + 1);
      std::string more = rest.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
      if (more.find_first_not_of(" \t") != std::string::npos)
      {
        textio::write_free(st, kScreen, {"The input file holds more than five data sets: ",
                                   "only the first five are read."});
        notice(st, Severity::Warning, "The input file holds more than five data sets: only the first five are read.");
      }
    }
  }
  // A quote left open cuts the data sets after it from the file.
  if (tests > 0 && unclosed_quote(st.pass.line))
    notice(st, Severity::Error,
           "a description on line " + std::to_string(st.sys.in2_line) + " has no closing double quote: only " +
               std::to_string(tests) + " data set" + (tests == 1 ? " is" : "s are") +
               " read; close each description with a double quote, as \"Reader 1\" \"Reader 2\"");
  // No usable description (no quote at all, or an empty or unclosed first
  // pair): the program cannot go on, so say why.
  if (tests == 0) {
    textio::write_free(st, kScreen, {"ERROR: Headings must be Enclosed in \"Quotes\""});
    notice(st, Severity::Error, std::string(unclosed_quote(st.pass.line)
                                                ? "a description has no closing double quote: "
                                                : "no data-set description in double quotes: ") +
                                    "line " + std::to_string(st.sys.in2_line) +
                                    " must give one description in double quotes for each data set, as "
                                    "\"Reader 1\" \"Reader 2\" (ERROR: Headings must be Enclosed in \"Quotes\")");
  }
}

// ---------------------------------------------------------------------------

void det_fmt(State& st, int& perror) {
  auto& prefs = st.prf.prefs;
  perror = 0;
  if (!textio::read_line(st, st.io.nin)) {
    perror = -1;
    return;
  }
  int notget = 0, length = 0;
  textio::getwrd(st, notget, length);
  if (notget == 1) {
    textio::write_free(st, kScreen, {"----- invalid entry -----"});
    notice(st, Severity::Warning, "----- invalid entry ----- (an empty line where the second condition's type line stands)");
  }
  double rnum = 0;
  int ierr = 1;
  if (notget == 0) textio::tonum(length, st.pass.lstring, rnum, ierr, st.deciml.maxdec(1));

  if (ierr != 0) {
    // A direction letter: L, or anything else taken as S.
    if (notget == 0 && (st.pass.lstring(1) == 'L' || st.pass.lstring(1) == 'l')) {
      prefs(10) = 'L';
      st.key(2) = 1;
      st.blk1.ksn(2) = st.blk1.kat(2);
    } else {
      prefs(10) = 'S';
      st.key(2) = -1;
      st.blk1.ksn(2) = 1;
    }
    return;
  }

  // The number of categories, then the line whose number gives the direction.
  st.blk1.kat(2) = trunc_int(rnum);
  for (;;) {
    prefs(11) = 'L';
    if (!textio::read_line(st, st.io.nin)) {
      perror = -1;
      return;
    }
    textio::getwrd(st, notget, length);
    if (notget == 1) {
      textio::write_free(st, kScreen, {"----- invalid entry -----"});
      textio::write_free(st, kScreen, {"----- invalid entry -----"});
      notice(st, Severity::Warning, "----- invalid entry ----- (an empty line where the direction line stands; skipped)");
      continue;
    }
    textio::tonum(length, st.pass.lstring, rnum, ierr, st.deciml.maxdec(1));
    if (ierr == 0) break;
    textio::write_free(st, kScreen, {"----- invalid entry -----"});
    notice(st, Severity::Warning, "----- invalid entry ----- (the direction line is not a number; skipped)");
  }
  if (trunc_int(rnum) == 1) {
    prefs(10) = '1';
    st.key(2) = -1;
    st.blk1.ksn(2) = 1;
  } else {
    prefs(10) = 'N';
    st.blk1.ksn(2) = st.blk1.kat(2);
    st.key(2) = 1;
  }
}

// ---------------------------------------------------------------------------

void rd_old_fmt(State& st, int& mn, CaseArray<double, 5>& actn, int& length) {
  int notget = 1;
  for (;;) {
    if (!textio::read_line(st, st.io.nin)) return;
    textio::getwrd(st, notget, length);
    if (notget == 0) break;
    textio::write_free(st, kScreen, {"----- invalid entry -----"});
    notice(st, Severity::Warning, "----- invalid entry ----- (an empty line before the first value; skipped)");
  }
  double rnum = 0;
  int ierr = 0;
  textio::tonum(length, st.pass.lstring, rnum, ierr, st.deciml.maxdec(1));
  if (ierr == 0) {
    st.tstor.itests = 1;
    const char type = st.prf.prefs(4);
    if (type == 'C' || type == 'c') {
      actn(1, 1) = rnum;
      mn = 2;
    } else {
      st.prf.prefs(6) = 'M';
      st.blk2.emn(2) = rnum;
    }
  } else {
    st.tstor.itests = 2;
    st.prf.prefs(6) = 'L';
  }
}

// ---------------------------------------------------------------------------

void readin(State& st, int nnn, int& num, CaseArray<double, 5>& f1) {
  textio::write_free(st, kScreen, {});
  if (st.io.nin == 5) {
    const char* grp = nnn == 1 ? "negative" : "positive";
    textio::write_free(st, kScreen, {});
    textio::write(st, kScreen,
                  "(1X,'(on one line for each actually-',A,' case, enter the test result',/,"
                  "' for the first-condition, one or more blanks, and then',' the test result',/,"
                  "'for the next-condition, etc.',/,' Use a \"#\" to represent any missing data.',/,/,"
                  "' after the last actually-',A,' test-result has been entered,',/,"
                  "' input an asterisk (*) in response to the next prompt.)')",
                  {grp, grp});
  }
  int cnt = num;
  Vec<int, 2> indcat;
  Str<80> outbuff;
  get_data(st, nnn, f1, num, cnt, indcat, outbuff);
  auto& e = nnn == 1 ? st.blk2.emn : st.blk2.ems;
  e(2) = indcat(1);
  e(3) = indcat(2);
  e(1) = num;
  if (nnn == 2) rating_values_notice(st);
}

// Ratings given case by case are ranked as they stand: a value that is not a
// whole number of 1 or more still makes a category of its own.  The user is
// told so once for each rating data set of the input that holds such values
// (the analysed data sets; all of them when all pairs are analysed).
void rating_values_notice(State& st) {
  const int ntests = std::clamp(st.tstor.itests, 1, 5);
  for (int i = 1; i <= ntests; ++i) {
    char type = st.prf.words(1, i);
    if (i == st.tstor.tindx(1)) {
      type = st.prf.prefs(4);
    } else if (i == st.tstor.tindx(2)) {
      type = st.prf.prefs(9);
    } else if (st.prf.all != 1) {
      continue;
    }
    if (type != 'D') continue;
    bool odd = false;
    for (int g = 1; g <= 2 && !odd; ++g) {
      const auto& f = g == 1 ? st.actn : st.actsn;
      for (int c = 1; c <= st.cases.ncase(g) && !odd; ++c) {
        const double v = f(i, c);
        if (is_missing(v)) continue;
        odd = v < 1 || v != std::floor(v);
      }
    }
    if (odd) {
      textio::report_free(st, {" Note: data set " + std::to_string(i) +
                               " holds ratings that are not whole numbers of 1 or more;"});
      textio::report_free(st, {"       they are ranked as they stand."});
      const long at = st.input_marks.odd_rating_line(i);
      st.notices.add(Severity::Info, at,
                     "data set " + std::to_string(i) + " holds ratings that are not whole numbers of 1 or more" +
                         (at > 0 ? " (the first on this line)" : "") + "; they are ranked as they stand");
    }
  }
}

// ---------------------------------------------------------------------------

namespace {

// A case line of the input file whose words are all numbers or missing
// values ("#"), ntests of them: stored as case cnt of f1 exactly as the
// word-by-word reading of get_data stores it (values, decimals, marks),
// without taking the words off the line.  False, with nothing stored, for
// any other line (too few words, a "*", a word that is not a number):
// get_data then reads it word by word, with its messages.
bool read_plain_case(State& st, int ntests, int cnt, CaseArray<double, 5>& f1, int& maxd,
                     Vec<bool, 5>& missing) {
  const std::string_view line(st.pass.line.data(), size_t(st.pass.line.size()));
  double value[5];
  int decimals[5];
  size_t at = 0;
  for (int i = 0; i < ntests; ++i) {
    const std::string_view word = textio::next_word(line, at);
    if (word.empty() || word[0] == '*') return false;
    decimals[i] = -1;
    if (word[0] == '#') continue;
    int dec = 0;
    if (!textio::plain_number(word, value[i], dec)) {
      int ierr = 0;
      textio::tonum(word, value[i], ierr, dec);
      if (ierr != 0) return false;
    }
    decimals[i] = dec;
  }
  const int s1 = st.tstor.tindx(1);
  const int s2 = st.tstor.tindx(2);
  for (int i = 1; i <= ntests; ++i) {
    if (decimals[i - 1] < 0) {
      missing(i) = true;
      f1(i, cnt) = kMissing;
      continue;
    }
    maxd = std::max(maxd, decimals[i - 1]);
    if (i == s1 || i == s2 || st.prf.all == 1) st.deciml.maxdec(i) = std::max(st.deciml.maxdec(i), maxd);
    const double rnum = value[i - 1];
    f1(i, cnt) = rnum;
    if ((rnum < 1 || rnum != std::floor(rnum)) && st.input_marks.odd_rating_line(i) == 0)
      st.input_marks.odd_rating_line(i) = st.sys.in2_line;
  }
  return true;
}

}  // namespace

void get_data(State& st, int nnn, CaseArray<double, 5>& f1, int& num, int& cnt,
              Vec<int, 2>& indcat, Str<80>& outbuff) {
  const int ntests = std::clamp(st.tstor.itests, 1, 5);
  const int s1 = st.tstor.tindx(1);
  const int s2 = st.tstor.tindx(2);
  const bool keyboard = st.io.nin == 5;
  const bool writing = st.io.nnew == kNewUnit;
  indcat(1) = indcat(2) = 0;
  int maxd = 0;           // running maximum of decimals in this group
  int prompt = cnt;
  std::vector<std::string> fields, words;  // a case line's fields for a new file
  std::string raw;  // the case line as read, for a notice that skips it
  bool unshifted = false;  // the last line read by read_plain_case

  // The cases stored before this call (the first value of an old-form file)
  // were read first.
  for (int c = 1; c < cnt; ++c) st.cases.iread(nnn, c) = c;
  if (!keyboard) {
    const int room = cases_left_at_most(st.sys.in2, ntests);
    f1.reserve_room(cnt + room);
    st.cases.iread.reserve_room(cnt + room);
  }

  if (nnn == 1 && !keyboard) {
    if (s1 != s2)
      textio::report(st, "(' Analyzing file comparing datasets ',I1,' & ',I1)", {s1, s2});
    textio::write_free(st, kScreen, {"1. ", st.des.desc(s1)});
    if (s1 != s2) textio::write_free(st, kScreen, {"2. ", st.des.desc(s2)});
  }

  for (;;) {
    if (keyboard) {
      textio::write(st, kScreen,
                    nnn == 1 ? "(4X,'Actually-negative case # ',I4,':')"
                             : "(4X,'Actually-positive case # ',I4,':')",
                    {prompt});
    }
    if (!textio::read_line(st, st.io.nin)) {
      // The last line as the word-by-word reading leaves it: its words
      // taken off the line, the last of them in the word buffer.
      if (unshifted) {
        for (int i = 1; i <= ntests; ++i) {
          int notget = 0, length = 0;
          textio::getwrd(st, notget, length);
        }
      }
      textio::report_free(st, {" End of file reached."});
      if (!keyboard) {
        const int n = std::min(st.tstor.itests, 5);
        st.notices.add(Severity::Warning, st.sys.in2_line,
                       std::string("the file ends inside the actually-") + (nnn == 1 ? "negative" : "positive") +
                           " cases of data set" + (n > 2 ? "s 1 to " + std::to_string(n) : n == 2 ? "s 1 and 2" : " 1") +
                           ", without a closing * line (line " + std::to_string(st.sys.in2_line) + ")");
      }
      break;
    }

    Vec<bool, 5> missing;
    missing.fill(false);
    outbuff = "";
    unshifted = !keyboard && !writing && read_plain_case(st, ntests, cnt, f1, maxd, missing);
    if (!unshifted && !keyboard) raw.assign(st.pass.line.data(), size_t(st.pass.line.size()));
    if (writing) {
      fields.clear();
      words.clear();
    }
    bool group_end = false, bad = false;
    for (int i = 1; i <= ntests && !unshifted; ++i) {
      int notget = 0, length = 0;
      textio::getwrd(st, notget, length);
      if (notget == 1) {
        textio::write_free(st, kScreen, {"   --- not enough data entered ---"});
        if (!keyboard) skipped(st, "--- not enough data entered ---", raw, i, ntests);
        bad = true;
        break;
      }
      const char first = st.pass.lstring(1);
      if (first == '*') {
        group_end = true;
        break;
      }
      std::string field;
      if (first == '#') {
        missing(i) = true;
        f1(i, cnt) = kMissing;
        if (writing) field = textio::format_text("(5X,A1,6X)", {"#"});
      } else {
        double rnum = 0;
        int ierr = 0;
        textio::tonum(length, st.pass.lstring, rnum, ierr, maxd);
        if (ierr != 0) {
          textio::write_free(st, kScreen, {"   --- invalid form of input data ---"});
          if (!keyboard && textio::word(st, length).find(',') != std::string::npos) {
            // A file written with commas: marked, and named once after the
            // reading rather than line by line.
            auto& marks = st.input_marks;
            if (marks.comma_lines++ == 0) {
              marks.first_comma_line = st.sys.in2_line;
              marks.first_comma_text = trimmed_text(raw);
            }
          } else if (!keyboard) {
            skipped(st, "--- invalid form of input data ---", raw, i, ntests);
          }
          bad = true;
          break;
        }
        // The decimals of the selected data sets; of every data set when all
        // pairs are analysed in turn, since each is then a condition.  The
        // positive group never lowers what the negative group counted: each
        // data set keeps the larger count of its two groups.
        if (i == s1 || i == s2 || st.prf.all == 1)
          st.deciml.maxdec(i) = std::max(st.deciml.maxdec(i), maxd);
        // The field reads back as exactly this value.
        if (writing) field = new_value_field(rnum, "(1X,G12.5E2)");
        f1(i, cnt) = rnum;
        if (!keyboard && (rnum < 1 || rnum != std::floor(rnum)) && st.input_marks.odd_rating_line(i) == 0)
          st.input_marks.odd_rating_line(i) = st.sys.in2_line;
      }
      // The text of the case line is needed only for a new input file;
      // editing every value of a long list would dominate the reading.
      if (writing) {
        if (field.size() < 13) field.resize(13, ' ');
        fields.push_back(field);
        words.push_back(textio::word(st, length));
      }
    }
    if (group_end) break;
    if (!keyboard) ++st.input_marks.case_lines;
    if (bad) continue;

    if (keyboard) {
      // The comment after the last value must fit the new file's line.
      int last = 0;
      for (int k = st.pass.line.size(); k >= 1; --k)
        if (st.pass.line(k) != ' ') { last = k; break; }
      const int room = 80 - 13 * ntests;
      if (last > room) {
        textio::write_free(st, kScreen, {});
        textio::write(st, kScreen,
                      "('   ---   comment is too long by ',I2,' characters   ---',/,"
                      "'   --- comments must be less than ',I2,' characters ---',/)",
                      {last - room, 79 - 13 * ntests});
        continue;
      }
    }

    // Classification by the selected data sets (counted at the group end);
    // a case without any value is not kept.
    bool any = false;
    for (int i = 1; i <= ntests; ++i) any = any || !missing(i);
    if (s1 != s2 && missing(s1) != missing(s2)) st.blkind.indcrv = 1;
    if (any) {
      st.cases.iread(nnn, cnt) = cnt;
      ++cnt;
    }
    ++prompt;

    if (writing) {
      std::string text = new_case_line(fields, words, std::string_view(st.pass.line.data(), 80));
      outbuff = text;
      text += "\r\n";
      new_raw(st, text);
    }
  }

  // Group end.
  if (writing) new_raw(st, "******\r\n");
  st.cases.ncase(nnn) = cnt - 1;
  int paired = 0, first = 0, second = 0;
  classify_group(st, nnn, f1, paired, first, second);
  if (s1 == s2) {
    indcat(1) = first;
    num = 0;
  } else {
    indcat(1) = first;
    indcat(2) = second;
    num = paired;
  }
}

// ---------------------------------------------------------------------------

void classify_pair(State& st) {
  const int s1 = st.tstor.tindx(1);
  const int s2 = st.tstor.tindx(2);
  for (int g = 1; g <= 2; ++g) {
    auto& f = g == 1 ? st.actn : st.actsn;
    auto& e = g == 1 ? st.blk2.emn : st.blk2.ems;
    int paired = 0, first = 0, second = 0;
    classify_group(st, g, f, paired, first, second);
    e(1) = paired;
    e(2) = first;
    e(3) = second;
  }
  auto& emn = st.blk2.emn;
  auto& ems = st.blk2.ems;
  auto& prefs = st.prf.prefs;
  int indcrv = 0, overl = 0;
  if (s1 == s2) indcrv = 1;
  if (prefs(6) != prefs(11)) indcrv = 1;
  if (emn(2) != 0 || emn(3) != 0 || ems(2) != 0 || ems(3) != 0) indcrv = 1;
  if (emn(1) == 0 && ems(1) == 0) indcrv = 1;
  if ((emn(1) != 0 && (emn(2) != 0 || emn(3) != 0)) ||
      (ems(1) != 0 && (ems(2) != 0 || ems(3) != 0))) {
    indcrv = 1;
    overl = 1;
  }
  st.blkind.indcrv = indcrv;
  st.blkind.overl = overl;
}

}  // namespace talven::input
