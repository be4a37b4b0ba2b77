// Reading input files: descriptions, the old form's lines, case lists and the
// classification of the cases for each pair of data sets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/input.hpp"
#include "rig.hpp"
#include "session/keyboard_entry.hpp"

namespace talven {
namespace {

using testing_input::count_of;
using testing_input::Rig;

// Read the head of a current-form file (title, marker, descriptions,
// preferences) with the data sets `t1`, `t2` selected.
void read_head(Rig& r, int t1, int t2, int all = 0) {
  // The title comes first because each reader continues in the file where the one before it
  // stopped. ASSERT_EQ returns from this helper only, so after a failed title read the calling
  // test still runs on, with nothing selected.
  Str<80> title;
  int iend = 0;
  session::readhl(r.st, title, iend);
  ASSERT_EQ(iend, 0);
  r.st.des.ident = title.str();
  int tests = 0;
  input::getdesc(r.st, r.st.des.ident, tests, 0);
  // The count from the description line tells readin how many values to expect on a case line. It
  // and the two selected data sets must be in place before readin, which classifies the cases for
  // that pair as it reads.
  r.st.tstor.itests = tests;
  r.st.tstor.tindx(1) = t1;
  r.st.tstor.tindx(2) = t2;
  r.st.prf.all = all;
  r.read_pref_line();
}

// Read both groups of a list-form file.
void read_lists(Rig& r) {
  // readin only raises these maxima, so they are cleared once, before the first group. Clearing
  // them between the groups would lose the decimals found among the negatives.
  r.st.deciml.maxdec(1) = r.st.deciml.maxdec(2) = 0;
  // Each group has its own counter, started at case 1. The order of the two calls matters: the
  // negatives stand first in the file and go to actn, the positives follow the first star and go
  // to actsn.
  int mn = 1, ms = 1;
  input::readin(r.st, 1, mn, r.st.actn);
  input::readin(r.st, 2, ms, r.st.actsn);
}

// The negatives are two complete cases and one with data set 1 alone; the positives are two
// complete cases and one with data set 2 alone. The TAB between the descriptions and the blank
// before the last # must both be accepted as separators.
const char* kExample =
    "Example study of two tests\r\n"
    "VEN\r\n"
    "\"Test A\"\t\"Test B\"\r\n"
    "CLL DNL\r\n"
    "0.52 2\r\n"
    "1.10 #\r\n"
    "0.75 1\r\n"
    "*\r\n"
    "1.84 4\r\n"
    "2.30 5\r\n"
    " # 3\r\n"
    "*\r\n";

// Follows one small file through every reading step, calling readin group by group instead of
// through read_lists so that the decimals can be checked between the groups.
TEST(InputFile, ExampleFileCountsDecimalsAndPairing) {
  Rig r;
  r.input_file(kExample);
  read_head(r, 1, 2);
  EXPECT_EQ(r.st.des.ident.trimmed(), "Example study of two tests");
  // 0 stands for the current form with its descriptions in quotes; the old-form test further down
  // sets 1.
  EXPECT_EQ(r.st.inp.nfmt, 0);
  EXPECT_EQ(r.st.des.desc(1).trimmed(), "Test A");
  EXPECT_EQ(r.st.des.desc(2).trimmed(), "Test B");
  r.st.deciml.maxdec(1) = r.st.deciml.maxdec(2) = 0;
  int mn = 1;
  input::readin(r.st, 1, mn, r.st.actn);
  // 0.52 gives two decimals. Data set 2 holds whole numbers only, yet also gets 2, because the
  // maximum runs on from word to word along the line.
  EXPECT_EQ(r.st.deciml.maxdec(1), 2);
  EXPECT_EQ(r.st.deciml.maxdec(2), 2);
  int ms = 1;
  input::readin(r.st, 2, ms, r.st.actsn);
  // Index 1 counts cases with both values, 2 those with the first selected data set only, 3 those
  // with the second only. Negatives 0.52 2 and 0.75 1 are complete and 1.10 # has the first only,
  // hence 2, 1, 0.
  const double emn[3] = {2, 1, 0}, ems[3] = {2, 0, 1};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(r.st.blk2.emn(i), emn[i - 1]) << i;
    EXPECT_EQ(r.st.blk2.ems(i), ems[i - 1]) << i;
  }
  EXPECT_EQ(r.st.deciml.maxdec(1), 2);
  EXPECT_EQ(r.st.deciml.maxdec(2), 2);
  EXPECT_EQ(r.st.blkind.indcrv, 1);
  // Stored in reading order, the partial cases marked.
  EXPECT_DOUBLE_EQ(r.st.actn(1, 2), 1.10);
  EXPECT_EQ(r.st.actn(2, 2), kMissing);
  // cind takes the group (1 negative, 2 positive) and then the case; 0 marks a case with both
  // values, 1 a case with one of them.
  EXPECT_EQ(r.st.prep.xind.cind(1, 1), 0);
  EXPECT_EQ(r.st.prep.xind.cind(1, 2), 1);
  EXPECT_EQ(r.st.prep.xind.cind(2, 3), 1);
  EXPECT_EQ(r.st.actsn(1, 3), kMissing);
  EXPECT_DOUBLE_EQ(r.st.actsn(2, 3), 3.0);
  EXPECT_NE(r.out().find(" Analyzing file comparing datasets 1 & 2"), std::string::npos);
  EXPECT_NE(r.out().find(" 1. Test A"), std::string::npos);
}

// The echo's decimals of each data set are the larger count of its two
// groups: whole-number positives do not print negatives 0.25 0.75 1.5 as
// 0. 1. 2.  Each group keeps its running maximum over the line's data sets.
TEST(InputFile, DecimalsAreTheLargerCountOfBothGroups) {
  // In the third row the word 1 leaves data set 1 at 0 before 2.5 raises the maximum to 1 for data
  // set 2. The positives 4 5 have no decimals and lower nothing, so the result is 0 and 1.
  struct Case {
    const char* what;
    const char* data;
    int maxdec1, maxdec2;
  } cases[] = {
      {"negatives have more decimals", "0.25 1\n0.75 2\n1.5 3\n*\n4 5\n6 7\n*\n", 2, 2},
      {"positives have more decimals", "1 2\n3 4\n*\n4.125 5\n6 7\n*\n", 3, 3},
      {"the running maximum after each word", "1 2.5\n*\n4 5\n*\n", 0, 1},
      {"no decimals", "1 2\n*\n4 5\n*\n", 0, 0},
  };
  for (const auto& c : cases) {
    Rig r;
    r.input_file(std::string("Decimals\nVEN\n\"A\" \"B\"\nCLL CLL\n") + c.data);
    read_head(r, 1, 2);
    read_lists(r);
    EXPECT_EQ(r.st.deciml.maxdec(1), c.maxdec1) << c.what;
    EXPECT_EQ(r.st.deciml.maxdec(2), c.maxdec2) << c.what;
  }
}

// Ratings given case by case that are not whole numbers of 1 or more are
// ranked as they stand; the user is told once for each such analysed data
// set, on the screen and in the output file.
TEST(InputFile, OddRatingsAreNotedOncePerDataSet) {
  const std::string note2 =
      " Note: data set 2 holds ratings that are not whole numbers of 1 or more;\r\n"
      "        they are ranked as they stand.\r\n";
  const std::string note1 = " Note: data set 1 holds";
  // Data set 1 is always the first one selected and t2 the second. With t2 = 1 data set 2 is not
  // analysed, so its 1.5 brings no note. In the first row 1.5 and 2.5 stand in different groups
  // and still give a single note.
  struct Case {
    const char* what;
    const char* prefs;
    const char* data;
    int t2, all;
    int notes1, notes2;
  } cases[] = {
      {"half ratings", "CLL DNL", "0.5 1.5\n1 2\n*\n2 2.5\n*\n", 2, 0, 0, 1},
      {"rating 0", "CLL DNL", "0.5 0\n*\n2 3\n*\n", 2, 0, 0, 1},
      {"negative rating, positives only", "CLL D1L", "0.5 1\n*\n2 -3\n*\n", 2, 0, 0, 1},
      {"whole ratings", "CLL DNL", "0.5 1\n1 2\n*\n2 5\n*\n", 2, 0, 0, 0},
      {"continuous values are not ratings", "CLL CLL", "0.5 0.25\n*\n2 -3\n*\n", 2, 0, 0, 0},
      {"two rating sets", "DNL DNL", "0.5 1.5\n*\n2 2\n*\n", 2, 0, 1, 1},
      {"unselected data set", "CLL DNL", "0.5 1.5\n*\n2 2\n*\n", 1, 0, 0, 0},
      {"all pairs", "CLL DNL", "0.5 1.5\n*\n2 2\n*\n", 2, 1, 0, 1},
  };
  for (const auto& c : cases) {
    Rig r;
    r.input_file(std::string("Ratings\nVEN\n\"A\" \"B\"\n") + c.prefs + "\n" + c.data);
    // The preference line must be read before the cases, since its D or C decides whether a data
    // set's values count as ratings at all.
    read_head(r, 1, c.t2, c.all);
    read_lists(r);
    EXPECT_EQ(count_of(r.out(), note1), c.notes1) << c.what;
    EXPECT_EQ(count_of(r.out(), note2), c.notes2) << c.what << "\n" << r.out();
  }
}

struct DescCase {
  const char* name;
  const char* line;      // the description line ("" for none: end of file)
  int tests;
  std::vector<std::string> desc;
  const char* message;   // expected on the screen, or nullptr
};

// Descriptions are counted until the first empty or unclosed pair: "A" "B" "" "D" gives 2, and D
// is never reached. It is an error only when no description at all comes before that point.
TEST(InputFile, DescriptionLine) {
  const DescCase cases[] = {
      {"two", "\"Test A\" \"Test B\"\r\n", 2, {"Test A", "Test B"}, nullptr},
      {"empty pair ends", "\"A\" \"B\" \"\" \"D\"\r\n", 2, {"A", "B"}, nullptr},
      {"cut to 12", "\"A very long description\"\r\n", 1, {"A very long"}, nullptr},
      {"sixth named and not read", "\"1\"\"2\"\"3\"\"4\"\"5\"\"6\"\r\n", 5, {"1", "2", "3", "4", "5"},
       "The input file holds more than five data sets: only the first five are read."},
      {"sixth unclosed", "\"1\"\"2\"\"3\"\"4\"\"5\" \"six\r\n", 5, {"1", "2", "3", "4", "5"},
       "The input file holds more than five data sets: only the first five are read."},
      {"five, then an empty pair", "\"1\"\"2\"\"3\"\"4\"\"5\" \"\"\r\n", 5, {"1", "2", "3", "4", "5"}, nullptr},
      {"five exactly", "\"1\"\"2\"\"3\"\"4\"\"5\"\t\r\n", 5, {"1", "2", "3", "4", "5"}, nullptr},
      {"no quotes", "Test A Test B\r\n", 0, {}, "ERROR: Headings must be Enclosed in \"Quotes\""},
      {"empty first pair", "\"\" \"B\"\r\n", 0, {}, "ERROR: Headings must be Enclosed in \"Quotes\""},
      {"unclosed", "\"A\" \"B\r\n", 1, {"A"}, nullptr},
      {"end of file", "", 0, {}, "ERROR: End of file encountered while reading Test Descriptions"},
      // Cut at a character boundary: the two-byte \xC3\xA9 across column 12
      // is left out whole.
      {"cut before a UTF-8 character", "\"Lecteur prim\xC3\xA9\" \"B\"\r\n", 2, {"Lecteur prim", "B"}, nullptr},
      {"UTF-8 character not split", "\"Lecteur pri\xC3\xA9" "cis\"\r\n", 1, {"Lecteur pri"}, nullptr},
      // Read whole: the descriptions after column 80 still name data sets.
      {"past column 80",
       "\"Reader A with CAD support\" \"Reader B with CAD support\" \"Reader C with CAD support\" "
       "\"Reader D\"\r\n",
       4, {"Reader A wit", "Reader B wit", "Reader C wit", "Reader D"}, nullptr},
  };
  for (const auto& c : cases) {
    Rig r("\n");  // Enter, when the reader waits for it
    r.input_file(c.line);
    r.st.inp.nfmt = 0;
    // A start value that no case expects, so a getdesc that failed to set the count would be
    // noticed.
    int tests = 99;
    input::getdesc(r.st, r.st.des.ident, tests, 0);
    EXPECT_EQ(tests, c.tests) << c.name;
    for (size_t i = 0; i < c.desc.size(); ++i)
      EXPECT_EQ(r.st.des.desc(int(i) + 1).trimmed(), c.desc[i]) << c.name;
    // Without an expected message the screen must stay completely empty, so an unwanted warning
    // fails the case too.
    if (c.message)
      EXPECT_NE(r.out().find(c.message), std::string::npos) << c.name << ": " << r.out();
    else
      EXPECT_EQ(r.out(), "") << c.name;
  }
}

// With no input file the descriptions are asked for at the keyboard, and tests is then an input:
// it says how many to ask for. Only the second answer passes 12 characters, so the truncation
// message appears once.
TEST(InputFile, TypedDescriptionsAreCutWithAMessage) {
  Rig r("Short\nA description of twenty\n");
  int tests = 2;
  input::getdesc(r.st, r.st.des.ident, tests, 0);
  EXPECT_EQ(r.st.des.desc(1).trimmed(), "Short");
  EXPECT_EQ(r.st.des.desc(2).str(), "A descriptio");
  EXPECT_EQ(count_of(r.out(), "  Truncating string to 12 characters"), 1);
  EXPECT_NE(r.out().find(" Enter Description for Condition 1: (12 chars max) "), std::string::npos);
}

// A typed description goes between double quotes in a new input file: one
// that is empty (or blank in its 12 kept columns) or holds a quote would not
// read back, so it is refused with a message and asked again.
TEST(InputFile, TypedDescriptionsThatCannotBeQuotedAreAskedAgain) {
  // refused counts the answers turned down. Every refusal repeats the prompt, so the prompt is
  // expected refused + 1 times.
  struct Case {
    const char* what;
    const char* typed;
    const char* desc;
    int refused;
  } cases[] = {
      {"empty", "\nFilm\n", "Film", 1},
      {"blanks and a TAB", "   \t  \nFilm\n", "Film", 1},
      {"a quote", "Film \"A\"\nFilm A\n", "Film A", 1},
      {"blank in the kept columns", "             late text\nFilm\n", "Film", 1},
      {"two bad, then good", "\n\"\nok\n", "ok", 2},
      {"a quote after column 12 is cut away", "A long name \"x\"\n", "A long name", 0},
      {"leading blanks kept", "  Film\n", "  Film", 0},
  };
  for (const auto& c : cases) {
    // The cut to 12 columns comes before the check. Thirteen blanks and then text are therefore
    // refused as blank, while the quote in column 13 of A long name "x" is cut off and the rest
    // accepted.
    Rig r(c.typed);
    int tests = 1;
    input::getdesc(r.st, r.st.des.ident, tests, 0);
    EXPECT_EQ(r.st.des.desc(1).trimmed(), c.desc) << c.what;
    EXPECT_EQ(count_of(r.out(), "    --- a description must contain a character other than a blank,\r\n"
                                "        and no double quote (\") ---\r\n"),
              c.refused)
        << c.what << "\n" << r.out();
    EXPECT_EQ(count_of(r.out(), " Enter Description for Condition 1: (12 chars max) "), c.refused + 1)
        << c.what;
  }
}

// Case lines whose values hold commas are skipped as other lines whose
// value is no number, and are marked, the first of them by its line and
// text (for the command line's one message); a comma in a comment after the
// values is no fault.  Typed lines are not marked.
TEST(InputFile, CaseLinesWithCommasAreMarked) {
  Rig r;
  r.input_file("1 2\r\n 0,5\t1,25 \r\n3 4 my comment, with a comma\r\n*\r\n5, 6\r\n7 8\r\n*\r\n");
  r.st.tstor.itests = 2;
  r.st.tstor.tindx(1) = 1;
  r.st.tstor.tindx(2) = 2;
  read_lists(r);
  EXPECT_EQ(r.st.blk2.emn(1), 2);
  EXPECT_EQ(r.st.blk2.ems(1), 1);
  EXPECT_EQ(r.st.input_marks.comma_lines, 2);
  EXPECT_EQ(r.st.input_marks.first_comma_line, 2);
  // The marked text loses its outer blanks but keeps the TAB between the values.
  EXPECT_EQ(r.st.input_marks.first_comma_text, "0,5\t1,25");
  EXPECT_EQ(count_of(r.out(), "   --- invalid form of input data ---"), 2);

  // The same fault typed at the keyboard gives the usual message, and the line can be typed again
  // at once, so no mark is left.
  Rig typed("1,5 2\r\n1 2\r\n*\r\n3 4\r\n*\r\n");
  typed.st.tstor.itests = 2;
  typed.st.tstor.tindx(1) = 1;
  typed.st.tstor.tindx(2) = 2;
  read_lists(typed);
  EXPECT_EQ(typed.st.input_marks.comma_lines, 0);
  EXPECT_EQ(count_of(typed.out(), "   --- invalid form of input data ---"), 1);
}

// emn and ems use the order both values, first only, second only. When one data set is selected
// for both places, its cases are counted under the second entry.
struct CaseListCase {
  const char* name;
  int itests, t1, t2;
  const char* body;            // negative then positive groups
  double emn[3], ems[3];
  const char* message;         // expected on the screen, or nullptr
};

// The bodies start directly with case lines, so the number of data sets and the selection are set
// by hand. A star ends a group wherever a value is still expected: 3.1 * with two data sets drops
// 3.1, but 2 * with one data set stores 2 and takes the star as a comment.
TEST(InputFile, CaseLists) {
  const CaseListCase cases[] = {
      {"first and third of three", 3, 1, 3,
       "0.5 # 1.25\r\n# 2 3\r\n1 2 3\r\n*\r\n4 5 6\r\n*\r\n", {2, 0, 1}, {1, 0, 0}, nullptr},
      {"value before star dropped", 2, 1, 2, "1 1\r\n2 2\r\n3.1 *\r\n5 5\r\n*\r\n", {2, 0, 0},
       {1, 0, 0}, nullptr},
      {"star after the last value is a comment", 1, 1, 1, "1\r\n2 *\r\n*\r\n5\r\n*\r\n", {0, 2, 0},
       {0, 1, 0}, nullptr},
      {"missing final star", 1, 1, 1, "1\r\n2\r\n*\r\n5\r\n6\r\n", {0, 2, 0}, {0, 2, 0},
       " End of file reached."},
      {"one set alone drops missing", 1, 1, 1, "1\r\n#\r\n2\r\n*\r\n# comment\r\n7\r\n*\r\n",
       {0, 2, 0}, {0, 1, 0}, nullptr},
      {"too few words skipped", 2, 1, 2, "1\r\n1 2\r\n*\r\n3 4\r\n*\r\n", {1, 0, 0}, {1, 0, 0},
       "   --- not enough data entered ---"},
      {"bad word skipped", 2, 1, 2, "1 x\r\n1 2\r\n*\r\n3 4\r\n*\r\n", {1, 0, 0}, {1, 0, 0},
       "   --- invalid form of input data ---"},
      {"values with commas skipped", 2, 1, 2, "1,2\r\n1 2\r\n0,5 1\r\n*\r\n3 4 a comment, with a comma\r\n*\r\n",
       {1, 0, 0}, {1, 0, 0}, "   --- invalid form of input data ---"},
      {"tabs and comments", 2, 1, 2, "1\t2\tfirst\r\n\t3 \t#\tsecond\r\n*\r\n#\t4\r\n*\r\n",
       {1, 1, 0}, {0, 0, 1}, nullptr},
      {"empty file", 1, 1, 1, "", {0, 0, 0}, {0, 0, 0}, " End of file reached."},
  };
  for (const auto& c : cases) {
    Rig r;
    r.input_file(c.body);
    r.st.tstor.itests = c.itests;
    r.st.tstor.tindx(1) = c.t1;
    r.st.tstor.tindx(2) = c.t2;
    read_lists(r);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(r.st.blk2.emn(i), c.emn[i - 1]) << c.name << " emn " << i;
      EXPECT_EQ(r.st.blk2.ems(i), c.ems[i - 1]) << c.name << " ems " << i;
    }
    // Here a null message means that the screen is not checked, unlike in the description test.
    if (c.message) {
      EXPECT_NE(r.out().find(c.message), std::string::npos) << c.name;
    }
  }
}

// The counts alone would not show whether 3.1 had been left in storage, so the stored values and
// the group's case count are checked as well.
TEST(InputFile, ValueBeforeGroupEndIsNotStored) {
  Rig r;
  r.input_file("1 1\r\n2 2\r\n3.1 *\r\n5 5\r\n*\r\n");
  r.st.tstor.itests = 2;
  r.st.tstor.tindx(2) = 2;
  read_lists(r);
  EXPECT_DOUBLE_EQ(r.st.actn(1, 1), 1.0);
  EXPECT_DOUBLE_EQ(r.st.actn(1, 2), 2.0);
  EXPECT_DOUBLE_EQ(r.st.actsn(1, 1), 5.0);
  EXPECT_EQ(r.st.cases.ncase(1), 2);
}

// The positives end without a star. The file is opened and read back in binary, so the line end is
// compared byte for byte, and nothing but this one report may be in it.
TEST(InputFile, EndOfFileInsideAGroupAlsoGoesToTheOutputFile) {
  Rig r;
  auto out = testing_input::temp_dir() / "eof_report.txt";
  r.st.sys.out3.open(out, std::ios::binary | std::ios::trunc);
  r.st.io.nout = 3;
  r.input_file("1\r\n*\r\n2\r\n");
  r.st.tstor.itests = 1;
  read_lists(r);
  // Closing flushes the report to disk; reading before that could find the file still empty.
  r.st.sys.out3.close();
  std::ifstream f(out, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "  End of file reached.\r\n");
}

TEST(InputFile, TypedCommentTooLongIsTypedAgain) {
  // Two data sets leave 80 - 26 = 54 columns for the comment.
  std::string longline = "1 2 " + std::string(60, 'c') + "\n";
  // The 60 characters of comment pass the limit of 53 by 7, the number in the message. The whole
  // line is refused, values included, so emn(1) counts only the line typed after it.
  Rig r(longline + "1 2 short\n*\n3 4\n*\n");
  r.st.tstor.itests = 2;
  r.st.tstor.tindx(1) = 1;
  r.st.tstor.tindx(2) = 2;
  read_lists(r);
  EXPECT_NE(r.out().find("   ---   comment is too long by  7 characters   ---\r\n"
                         "   --- comments must be less than 53 characters ---"),
            std::string::npos)
      << r.out();
  EXPECT_EQ(r.st.blk2.emn(1), 1);
  EXPECT_NE(r.out().find("    Actually-negative case #    1:"), std::string::npos);
  EXPECT_NE(r.out().find("    Actually-negative case #    2:"), std::string::npos);
  EXPECT_NE(r.out().find("    Actually-positive case #    1:"), std::string::npos);
}

// --- Old form ----------------------------------------------------------------

TEST(InputFile, OldFormFirstDataLine) {
  // The line after the first title decides the layout. A leading number is data: a value for type
  // C, stored as case 1 so that mn moves to 2, or a total for type D, put in emn(2) with mn left
  // at 1. Anything else is a second title and means two data sets.
  struct C {
    const char* name;
    char type;
    const char* line;
    int itests, mn;
    double value;   // actn(1,1) or emn(2)
  };
  // 3 tests later is read as the value 3.0 because the line begins with a number, even though it
  // looks like a title. The empty line before 2.5 is passed over.
  const C cases[] = {
      {"continuous value", 'C', "\r\n2.5\r\n", 1, 2, 2.5},
      {"second title starting with a digit", 'C', "3 tests later\r\n", 1, 2, 3.0},
      {"rating total", 'D', "40\r\n", 1, 1, 40.0},
      {"second title", 'C', "Reader B is second\r\n", 2, 1, 0.0},
  };
  for (const auto& c : cases) {
    Rig r;
    r.input_file(c.line);
    r.st.prf.prefs(4) = c.type;
    r.st.inp.nfmt = 1;
    int mn = 1, length = 0;
    input::rd_old_fmt(r.st, mn, r.st.actn, length);
    EXPECT_EQ(r.st.tstor.itests, c.itests) << c.name;
    EXPECT_EQ(mn, c.mn) << c.name;
    if (c.itests == 2) {
      // The second title is still held as the current line, with its length handed back. That lets
      // getdesc take description 1 from the title and description 2 from this line, each cut to 12
      // characters.
      EXPECT_EQ(textio::word(r.st, length), "Reader") << c.name;
      EXPECT_EQ(r.st.prf.prefs(6), 'L');
      r.st.des.ident = "First reader title";
      int tests = 2;
      input::getdesc(r.st, r.st.des.ident, tests, length);
      EXPECT_EQ(r.st.des.desc(1).str(), "First reader");
      EXPECT_EQ(r.st.des.desc(2).str(), "Reader B is ");
    } else if (c.type == 'C') {
      EXPECT_DOUBLE_EQ(r.st.actn(1, 1), c.value) << c.name;
    } else {
      EXPECT_EQ(r.st.blk2.emn(2), c.value) << c.name;
      EXPECT_EQ(r.st.prf.prefs(6), 'M');
    }
  }
}

TEST(InputFile, OldFormSecondConditionTypeLines) {
  struct C {
    const char* name;
    const char* lines;
    int perror;
    char dir;
    int key2, kat2, ksn2;
  };
  // A leading number above 1 replaces the number of categories, and reading goes on to the next
  // number, passing over abc. Then 1 gives key -1 and ksn 1, while another number gives key 1 and
  // ksn equal to kat, as with 6 and then 2. The word forms follow the same rule using the preset
  // 7.
  const C cases[] = {
      {"L", "L\r\n", 0, 'L', 1, 7, 7},
      {"lower l", "large\r\n", 0, 'L', 1, 7, 7},
      {"any word is S", "xyz\r\n", 0, 'S', -1, 7, 1},
      {"empty line is S", "\r\n", 0, 'S', -1, 7, 1},
      {"categories then 1", "5\r\nabc\r\n1\r\n", 0, '1', -1, 5, 1},
      {"categories then N", "6\r\n2\r\n", 0, 'N', 1, 6, 6},
      {"end of file", "", -1, 'S', 0, 7, 0},
      {"end inside", "5\r\n\r\n", -1, 'S', 0, 5, 0},
  };
  for (const auto& c : cases) {
    Rig r;
    r.input_file(c.lines);
    // The presets 7 and S show what det_fmt leaves alone. When the file ends early, key and ksn
    // stay 0 and S stays, but a category count already read, such as 5, is kept.
    r.st.blk1.kat(2) = 7;
    r.st.prf.prefs(10) = 'S';
    // 9 is neither of the expected results, so det_fmt has to set perror itself on success as well
    // as at end of file.
    int perror = 9;
    input::det_fmt(r.st, perror);
    EXPECT_EQ(perror, c.perror) << c.name;
    EXPECT_EQ(r.st.prf.prefs(10), c.dir) << c.name;
    EXPECT_EQ(r.st.key(2), c.key2) << c.name;
    EXPECT_EQ(r.st.blk1.kat(2), c.kat2) << c.name;
    EXPECT_EQ(r.st.blk1.ksn(2), c.ksn2) << c.name;
  }
}

// --- Sizes -------------------------------------------------------------------

TEST(InputFile, LargeGroupsAreReadWhole) {
  std::string body;
  body.reserve(4'000'000);
  // The values repeat with period 997 here and 991 below, so a case stored in the wrong place is
  // likely to show. Case 200000 comes from i = 199999, which gives 599.5 here and 811.25 for the
  // positives.
  for (int i = 0; i < 200000; ++i) body += std::to_string(i % 997) + ".5\n";
  body += "*\n";
  for (int i = 0; i < 200000; ++i) body += std::to_string(i % 991 + 3) + ".25\n";
  body += "*\n";
  Rig r;
  r.input_file(body);
  r.st.tstor.itests = 1;
  read_lists(r);
  EXPECT_EQ(r.st.blk2.emn(2), 200000);
  EXPECT_EQ(r.st.blk2.ems(2), 200000);
  EXPECT_DOUBLE_EQ(r.st.actn(1, 200000), 199999 % 997 + 0.5);
  EXPECT_DOUBLE_EQ(r.st.actsn(1, 200000), 199999 % 991 + 3.25);
  // The negatives have one decimal; the 2 comes from the .25 of the positives.
  EXPECT_EQ(r.st.deciml.maxdec(1), 2);
}

// --- Classification for every pair -------------------------------------------

TEST(InputFile, EveryPairIsClassifiedWithItsOwnCases) {
  // Three data sets; case 1 has values for 3 only, case 2 for 1 and 3,
  // case 3 for all, case 4 for 2 only.
  Rig r;
  r.input_file(
      "Pairs\r\nVEN\r\n\"A\" \"B\" \"C\"\r\nCLL CLL CSL\r\n"
      "# # 7.5\r\n1.5 # 8.5\r\n2.5 3 9.5\r\n# 4 #\r\n*\r\n"
      "10 20 30.5\r\n*\r\n");
  // all = 1 keeps cases that have neither value of the selected pair, because a later pair may
  // need them.
  read_head(r, 1, 2, 1);
  read_lists(r);
  // Pair (1,2): case 1 has neither value and stands after the pair's cases.
  EXPECT_EQ(r.st.blk2.emn(1), 1);
  EXPECT_EQ(r.st.blk2.emn(2), 1);
  EXPECT_EQ(r.st.blk2.emn(3), 1);
  EXPECT_DOUBLE_EQ(r.st.actn(1, 1), 1.5);
  // Case 1 was read first but now stands fourth, and its value for data set 3 has moved with it.
  EXPECT_DOUBLE_EQ(r.st.actn(3, 4), 7.5);
  EXPECT_EQ(r.st.deciml.maxdec(3), 1);

  struct Expect {
    int t1, t2;
    double emn[3];
    std::vector<double> first;   // values of data set t1 (or missing) in storage order
    std::vector<int> cind;
    int indcrv, overl;
  };
  // Pair (1,3) moves only case 4 to the end, leaving # 1.5 2.5 for data set 1. Pair (1,2) comes
  // back after the others to show that its order does not depend on the pairs classified before
  // it. For (3,3) the three cases with a value count under index 2.
  const Expect pairs[] = {
      {1, 3, {2, 0, 1}, {kMissing, 1.5, 2.5}, {1, 0, 0}, 1, 1},
      {2, 3, {1, 1, 2}, {kMissing, kMissing, 3, 4}, {1, 1, 0, 1}, 1, 1},
      {1, 2, {1, 1, 1}, {1.5, 2.5, kMissing}, {1, 0, 1}, 1, 1},
      {3, 3, {0, 3, 0}, {7.5, 8.5, 9.5}, {0, 0, 0}, 1, 0},
  };
  for (const auto& p : pairs) {
    r.st.tstor.tindx(1) = p.t1;
    r.st.tstor.tindx(2) = p.t2;
    // classify_pair rearranges the stored cases in place and renews the counts and marks, so each
    // round starts from the order the last pair left.
    input::classify_pair(r.st);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(r.st.blk2.emn(i), p.emn[i - 1]) << p.t1 << p.t2;
    for (size_t c = 0; c < p.first.size(); ++c) {
      EXPECT_EQ(r.st.actn(p.t1, int(c) + 1), p.first[c]) << p.t1 << p.t2 << " case " << c;
      EXPECT_EQ(r.st.prep.xind.cind(1, int(c) + 1), p.cind[c]) << p.t1 << p.t2 << " case " << c;
    }
    // The one positive case has all three values, so it is complete for any two different data
    // sets. With the same data set twice it counts under index 2 instead.
    EXPECT_EQ(r.st.blk2.ems(1), p.t1 == p.t2 ? 0 : 1);
    EXPECT_EQ(r.st.blkind.indcrv, p.indcrv);
    EXPECT_EQ(r.st.blkind.overl, p.overl);
  }
}

TEST(InputFile, ClassifyingKeepsNegatedValuesAndReadingOrder) {
  Rig r;
  r.input_file(
      "Signs\r\nVEN\r\n\"A\" \"B\" \"C\"\r\nCSL CLL CLL\r\n"
      "# 1 2\r\n3 # #\r\n4 5 6\r\n*\r\n7 8 9\r\n*\r\n");
  read_head(r, 1, 2, 1);
  read_lists(r);
  // Data set 1 held negated as the categorisation holds it.
  for (int c = 1; c <= 3; ++c) r.st.actn(1, c) = -r.st.actn(1, c);
  r.st.tstor.tindx(1) = 2;
  r.st.tstor.tindx(2) = 3;
  input::classify_pair(r.st);
  EXPECT_EQ(r.st.blk2.emn(1), 2);
  EXPECT_DOUBLE_EQ(r.st.actn(2, 1), 1);
  EXPECT_DOUBLE_EQ(r.st.actn(2, 2), 5);
  r.st.tstor.tindx(1) = 1;
  r.st.tstor.tindx(2) = 3;
  input::classify_pair(r.st);
  // Reading order again: # , 3, 4 for data set 1, still negated.
  EXPECT_EQ(std::fabs(r.st.actn(1, 1)), kMissing);
  EXPECT_DOUBLE_EQ(r.st.actn(1, 2), -3);
  EXPECT_DOUBLE_EQ(r.st.actn(1, 3), -4);
  EXPECT_EQ(r.st.blk2.emn(1), 1);
  EXPECT_EQ(r.st.blk2.emn(2), 1);
  EXPECT_EQ(r.st.blk2.emn(3), 1);
}

}  // namespace
}  // namespace talven
