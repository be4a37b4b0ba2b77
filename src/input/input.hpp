// Input data: the input file forms (read and written) and the echo of the
// data read into the report.
//
// An input file is plain text in one of two forms.  The current form begins
// with a title line and the marker line "VEN" and holds up to five data sets:
// a line of quoted descriptions, a line of preference words, then the data as
// case lines (list form: one line per case, "#" for a missing value, "*"
// ending a group) or as category counts (matrix form).  The old form has no
// marker line and holds one or two conditions.  Data typed at the keyboard or
// read from an old-form file can be saved as a new file in the current form;
// every line of a new file ends with CR LF and its fields are separated by
// TABs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/state.hpp"

namespace talven::input {

// --- Reading ------------------------------------------------------------

// The questions that reading an input may need answered at the keyboard,
// which only the dialogue asks.  Without them (a null pointer) nothing is
// asked: no new input file is written and the data sets chosen beforehand
// (tstor.tindx) are kept.
class ReaderQuestions {
 public:
  virtual ~ReaderQuestions() = default;
  // An old-form file of continuous (`continuous`) or rating data was
  // recognised: whether to convert it, and the new input file (unit 12)
  // created when so.  False when a new file was wanted but could not be
  // created.
  virtual bool convert_old_file(State& st, bool continuous) = 0;
  // An old-form matrix file holds two conditions: the data sets to analyse.
  virtual void choose_datasets(State& st) = 0;
  // Matrix data that a new input file may hold as cases: 'M' (matrix form)
  // or 'L' (list form).
  virtual char new_file_form(State& st) = 0;
};

// Read the title into `ititle` (at most 60 characters) and, from an input
// file, recognise the file's form from the line after it (nfmt; for the old
// form prefs(4..13) and key(1)).  iend: in, 99 for an old-form file's second
// condition (no new-file question, no new-file lines); out, 0 normally, 1 at
// the end of the input, -1 when the old form's direction is not a number or
// the new file could not be created.
void readhl(State& st, Str<80>& ititle, int& iend, ReaderQuestions* questions);

// Read rating data given as counts per category for one or two conditions
// into vv, ww, sumn, sums, emn, ems, kat, ksn, itests and indcrv; write them
// into a new input file when one is being created (matrix or list form).
// errs.rderr = 1 when the input ended before the data were complete, or an
// input file's counts cannot be used (after the message and an error
// notice).
void readcmd(State& st, ReaderQuestions* questions);

// The preference line of a current-form input file: the direction signs key
// cleared, then prf.words, key and prefs(4..13) of the selected data sets
// set from its words.  Returns 0, or 1 when the file ended before the line
// (after its message).
int read_preferences(State& st);

// The descriptions of the tstor.itests data sets on one line, each centred in
// 14 columns, to the screen and, when an output file is open, to the output
// file; the line is left open.
void list_descriptions(State& st);

// Whether the input file just opened (unit 2, at its start) can hold an
// input: the message that says why not ("... is empty", "... holds no data
// after its title", "... is not a text file"), or an empty text.  The file is
// left at its start.
std::string unusable_input_file(State& st);

// The descriptions of the data sets.  Current-form file: reads the line of
// quoted descriptions into st.des.desc and sets `tests` to their number (0
// when there are none, after its message).  Keyboard: asks for `tests`
// descriptions.  Old-form file: desc(1) from the title `ident`, desc(2) from
// the second title whose first word (of `length` characters) is in
// st.pass.lstring and whose rest is in st.pass.line.  st.desbuff is the work
// text.
void getdesc(State& st, const Str<80>& ident, int& tests, int length);

// The second condition's type line(s) of an old-form file with two
// conditions: prefs(10), prefs(11), key(2), kat(2), ksn(2).  perror = -1 when
// the file ended, else 0.
void det_fmt(State& st, int& perror);

// The first line after the type line(s) of an old-form file: a number (one
// condition; for continuous data the first actually-negative value, stored in
// actn(1, 1) with mn = 2; for rating data the first total, in emn(2)) or the
// second condition's title (two conditions; its first word stays in
// st.pass.lstring with its length in `length`).
void rd_old_fmt(State& st, int& mn, CaseArray<double, 5>& actn, int& length);

// One group of list-form cases (nnn = 1 actually-negative into emn, 2
// actually-positive into ems).  `num`: in, the first free case slot (1, or 2
// after rd_old_fmt stored a value); out, the number of complete cases.
void readin(State& st, int nnn, int& num, CaseArray<double, 5>& f1);

// After both groups of a list input: for each analysed rating data set (all
// of them with all pairs) whose stored values include one that is not a
// whole number of 1 or more, a note on the screen and in the output file
// that such values are ranked as they stand.
void rating_values_notice(State& st);

// The case loop behind readin.  cnt: the slot of the next case; indcat: the
// numbers of cases with only the first / only the second selected value;
// outbuff: the case's fields as written into a new file.  On return num holds
// the number of cases with both selected values (0 for one data set alone,
// whose count is then indcat(1)).
void get_data(State& st, int nnn, CaseArray<double, 5>& f1, int& num, int& cnt,
              Vec<int, 2>& indcat, Str<80>& outbuff);

// Classify the stored cases again for the current pair st.tstor.tindx.
//
// Every case of the file that has a value for at least one data set is kept
// (in st.actn / st.actsn, with its reading order in st.cases).  This routine
// puts the cases that have a value for at least one of the two selected data
// sets first, in the order they were read, and the others after them; then
// sets emn(1..3) and ems(1..3) (paired, first only, second only), the marks
// cind (1 for a case with exactly one of the two selected values, else 0),
// indcrv (1 for a partial case, for one data set alone, or for two data sets
// of different entry forms) and overl (1 when some cases are paired and some
// not).  Cases beyond emn(1)+emn(2)+emn(3) (ems likewise) have no value for
// either selected data set.  Values already negated for their direction stay
// negated, so the routine may be called before catgrz for any pair.
void classify_pair(State& st);

// --- New input file (unit 12) -------------------------------------------

// Title line (the 60 title characters and 4 blanks) and marker line "VEN".
void new_title_lines(State& st, const Str<80>& ititle);
// Description line: for each of the `ntests` data sets a double quote, the
// description without trailing blanks, a double quote and a TAB; line end.
// Remembers where the line begins (st.sys.new12_desc_at).
void new_desc_line(State& st, int ntests);
// The description line written again where new_desc_line wrote it, now for
// `ntests` data sets (an old-form file's second condition is found after
// its description line was written).  It must be the last line written so
// far and no shorter than before: the file goes on from its end.  Does
// nothing when no description line was written to an open file.
void new_desc_line_again(State& st, int ntests);
// One data set's part of the preference line: 4 blanks, `group` (three
// letters, or five characters for matrix form), 3 blanks and a TAB; no line
// end.
void new_pref_word(State& st, std::string_view group);
// The line end of the open line (ends the preference line).
void new_line_end(State& st);
// A line of its own: `text` blank-padded to 80 characters.
void new_padded_line(State& st, std::string_view text);
// The first value of a converted old continuous file: (1X,G12.6E2) of the
// value (or the exact text of new_value_field), blank-padded to 80
// characters (also left in st.desbuff).
void new_first_value(State& st, double value);
// The text of a value in a new input file: the field written by `layout`
// ("(1X,G12.5E2)" for a case value) when it reads back as exactly `value`,
// otherwise a blank and the shortest text that does.
std::string new_value_field(double value, std::string_view layout);
// The shortest text that reads back as exactly `value`, its exponent (if
// any) without plus sign or leading zeros: 0.1, 100.0024, 1e300, 1.5e-7.
std::string shortest_text(double value);
// A case line of a new input file (without its line end): each data set's
// field followed by a TAB, then the comment `rest` (the line after its last
// value, from the delimiter that follows it) in 64 - 13n columns, or whole
// when it is longer.  When the fields would pass column 80 (long values of
// four or five data sets), each value is written as the shorter of its
// field and its word as typed or read (`words`), so that the line still
// reads back.
std::string new_case_line(const std::vector<std::string>& fields,
                          const std::vector<std::string>& words, std::string_view rest);
// Close the completed new file and mark it closed (nnew = 6).
void new_close(State& st);

// --- Echo ---------------------------------------------------------------

// The test results of one group of one condition on unit `nit`: the first n
// present values of data set `iset` (five to a line, with the decimals of
// maxdec(iset)), negated back when idir = 1.
void pprint(State& st, int nit, int n, const CaseArray<double, 5>& f1, int iset,
            int idir);

// The echo of the input data for every analysed condition, to each report
// unit whose detail is full (prefs(1) for the screen, prefs(3) for the output
// file): date, time and banner, then the continuous values or the category
// table of each condition.
void echo_input(State& st);

}  // namespace talven::input
