// Titles, matrix entry, new input files and their round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <map>
#include <string>
#include <vector>

#include "input/input.hpp"
#include "input/input_util.hpp"
#include "rig.hpp"
#include "session/keyboard_entry.hpp"
#include "textio/answers.hpp"
#include "textio/format.hpp"

namespace talven {
namespace {

using testing_input::count_of;
using testing_input::Rig;

// resize pads a short text with blanks and cuts a longer one at 80, so an expected line built here
// is exactly one full-width line without its line end.
std::string pad80(std::string s) {
  s.resize(80, ' ');
  return s;
}

// --- Titles and the form of a file -------------------------------------------

TEST(Title, KeyboardTitles) {
  struct C {
    const char* name;
    const char* typed;
    // A nullptr marks the row whose expected title is sixty x's, which the loop builds itself.
    const char* title;
    // The number of refused lines. The prompt is shown once more than that: two blank lines before
    // "Title" give two messages and three prompts.
    int empty_messages;
  };
  const std::string seventy(70, 'x');
  // The table below keeps the pointer from c_str(), so this string has to be a named variable that
  // lives as long as the table; a temporary would leave the pointer dangling.
  const std::string typed70 = seventy + "\n";
  const C cases[] = {
      {"leading blanks and tab", "  \t My study\n", "My study", 0},
      {"control character", "A\tB\n", "A B", 0},
      {"empty lines asked again", "\n \t \nTitle\n", "Title", 2},
      {"seventy characters keep sixty", typed70.c_str(), nullptr, 0},
  };
  for (const auto& c : cases) {
    Rig r(c.typed);
    Str<80> title;
    // Starts at a value that readhl is not expected to return, so the 0 checked below must have
    // been set by the call.
    int iend = 7;
    session::readhl(r.st, title, iend);
    EXPECT_EQ(iend, 0) << c.name;
    EXPECT_EQ(r.st.inp.nfmt, 0) << c.name;
    if (c.title)
      EXPECT_EQ(title.trimmed(), c.title) << c.name;
    else
      EXPECT_EQ(title.trimmed(), std::string(60, 'x')) << c.name;
    EXPECT_EQ(count_of(r.out(), "Data description must contain at least one Alpha/Numeric Character"),
              c.empty_messages)
        << c.name;
    EXPECT_EQ(count_of(r.out(), " Enter data description (up to 60 characters including blanks):"),
              c.empty_messages + 1)
        << c.name;
  }
}

TEST(Title, FileForms) {
  struct C {
    const char* name;
    const char* file;
    // The expected iend is 0 for a title that was read, 1 when the file ends before its marker
    // line, and -1 when an old rating file's direction is not a number. nfmt is 1 for the old form
    // and 0 for the current one.
    int iend, nfmt;
    const char* prefs;   // prefs(4..13)
    // The direction as a sign: 1 for an old "l" file or rating direction 2, -1 for an "S" file or
    // rating direction 1, and 0 where no direction has been settled.
    int key1;
    const char* title;
  };
  // The limit of 60 is counted in bytes. In the first long title the euro sign takes bytes 50 to
  // 52 and the text goes on to byte 60; in the second it would take bytes 60 to 62, so the title
  // stops at 59 bytes.
  const C cases[] = {
      {"current", "\r\n\tStudy one\r\n\r\nven\r\n", 0, 0, "CSL20CSL20", 0, "Study one"},
      // 60 characters, never half of a UTF-8 character: the three-byte
      // \xE2\x82\xAC that would end past the 60th is left out whole.
      {"cut at a character", "Costs in 2024 by region, in thousands of euros (k\xE2\x82\xAC), quarterly\r\nVEN\r\n", 0, 0,
       "CSL20CSL20", 0, "Costs in 2024 by region, in thousands of euros (k\xE2\x82\xAC), quart"},
      {"cut inside a character", "Costs in 2024 by region, in thousands of euros, per quar (k\xE2\x82\xAC)\r\nVEN\r\n", 0, 0,
       "CSL20CSL20", 0, "Costs in 2024 by region, in thousands of euros, per quar (k"},
      {"old continuous l", "Old study\r\nl\r\n", 0, 1, "CLL20CLL20", 1, "Old study"},
      {"old continuous S", "Old study\r\nSmall\r\n", 0, 1, "CSL20CSL20", -1, "Old study"},
      {"old rating 5 dir 1", "Rated\r\n5\r\n1\r\n", 0, 1, "D1M05D1M05", -1, "Rated"},
      {"old rating 12 dir N", "Rated\r\n12\r\n2\r\n", 0, 1, "DNM12DNM12", 1, "Rated"},
      {"old rating dir not a number", "Rated\r\n6\r\nup\r\n", -1, 1, "DSM06DSM06", 0, "Rated"},
      {"end before marker", "Only a title\r\n", 1, 0, nullptr, 0, nullptr},
      {"empty file", "\r\n\r\n", 1, 0, nullptr, 0, nullptr},
  };
  for (const auto& c : cases) {
    Rig r("n\n");  // the new-file question of the old form
    r.input_file(c.file);
    Str<80> title;
    int iend = 0;
    session::readhl(r.st, title, iend);
    EXPECT_EQ(iend, c.iend) << c.name;
    // These rows hold nullptr for the preferences and the title, and comparing a std::string with
    // a null pointer is undefined, so the loop must leave here.
    if (c.iend == 1) continue;
    EXPECT_EQ(r.st.inp.nfmt, c.nfmt) << c.name;
    EXPECT_EQ(title.trimmed(), c.title) << c.name;
    std::string prefs;
    for (int k = 4; k <= 13; ++k) prefs += r.st.prf.prefs(k);
    EXPECT_EQ(prefs, c.prefs) << c.name;
    EXPECT_EQ(r.st.key(1), c.key1) << c.name;
    // nfmt serves as the expected count too: the notice appears once for an old file and not at
    // all for a current one.
    EXPECT_EQ(count_of(r.out(), "The input file is in the OLD file format."), c.nfmt) << c.name;
  }
}

// --- Matrix entry --------------------------------------------------------------

// Typed matrices of `ncond` conditions with the preference groups g1, g2.
Rig& typed_matrix(Rig& r, const char* g1, const char* g2, int ncond) {
  r.st.inp.nfmt = 1;
  r.st.tstor.itests = ncond;
  r.st.tstor.tindx(1) = 1;
  r.st.tstor.tindx(2) = ncond;
  // Positions 4 to 8 hold the first group and 9 to 13 the second, so g1 and g2 must have at least
  // five characters, even when ncond is 1 and the second group is a filler.
  for (int k = 0; k < 5; ++k) r.st.prf.prefs(4 + k) = g1[k];
  for (int k = 0; k < 5; ++k) r.st.prf.prefs(9 + k) = g2[k];
  // The groups of the typed data sets, as the preference questions keep them.
  for (int k = 0; k < 5; ++k) r.st.prf.words(k + 1, 1) = g1[k];
  for (int k = 0; k < 5; ++k) r.st.prf.words(k + 1, 2) = g2[k];
  // The last two characters of the group are the number of categories: "D1M05" gives 5 and "DNM20"
  // gives 20. Nothing here checks that they are digits; a test below relies on that with "ab".
  r.st.blk1.kat(1) = 10 * (g1[3] - '0') + (g1[4] - '0');
  // The second condition's number of categories is left for readcmd to fill in from its group, as
  // the test of two conditions checks.
  r.st.blk1.kat(2) = 0;
  r.st.des.desc(1) = "Reader A";
  r.st.des.desc(2) = "Reader B";
  return r;
}

TEST(MatrixEntry, CountsChecksAndMessages) {
  struct C {
    const char* name;
    // The order is the total of the negatives, their counts, the total of the positives, their
    // counts. After a refused line of counts just that line is typed again and the total stands;
    // when the counts do not add up to the total, as 1 2 3 against 10, the total is typed again as
    // well.
    const char* typed;
    std::vector<int> sumn, sums;   // stored categories 1..kat
    const char* message;
    int times;
  };
  const C cases[] = {
      // Counts and totals are whole numbers from 0 to 999999: a fraction, a
      // negative number or a larger one is refused and typed again.
      {"count 2.7 refused", "5\n2.7 1 2\n2 1 2\n3\n1 1 1\n", {2, 1, 2}, {1, 1, 1},
       "\r\n\r\n    --- Invalid entry; must be an INTEGER ---\r\n\r\n", 1},
      {"count 2.0 and 1e0 accepted", "5\n2.0 1e0 2\n3\n1 1 1\n", {2, 1, 2}, {1, 1, 1}, nullptr, 0},
      {"negative count refused", "1\n-1 1 1\n0 0 1\n3\n1 1 1\n", {0, 0, 1}, {1, 1, 1},
       "\r\n\r\n    --- Invalid entry; must be from 0 to 999999 ---\r\n\r\n", 1},
      {"negative total refused", "-5\n5\n1 2 2\n3\n1 1 1\n", {1, 2, 2}, {1, 1, 1},
       "   --- Invalid entry; must be from 0 to 999999 ---", 1},
      {"fractional total refused", "4.5\n5\n1 2 2\n3\n1 1 1\n", {1, 2, 2}, {1, 1, 1},
       "   --- Invalid entry; must be an INTEGER ---", 1},
      {"total 5e9 refused", "5\n1 2 2\n5e9\n3\n1 1 1\n", {1, 2, 2}, {1, 1, 1},
       "   --- Invalid entry; must be from 0 to 999999 ---", 1},
      {"count of a million refused", "5\n1 2 2\n3\n1000000 1 1\n1 1 1\n", {1, 2, 2}, {1, 1, 1},
       "   --- Invalid entry; must be from 0 to 999999 ---", 1},
      {"too few counts", "5\n1 2\n1 2 2\n3\n1 1 1\n", {1, 2, 2}, {1, 1, 1},
       "   ---  Invalid number of entries; Should equal   ---\r\n   ---     number of categories ( 3)",
       1},
      {"too many counts", "5\n1 2 2 0\n1 2 2\n3\n1 1 1\n", {1, 2, 2}, {1, 1, 1},
       "   ---     number of categories ( 3)", 1},
      {"count not a number", "5\n1 x 2\n1 2 2\n3\n1 1 1\n", {1, 2, 2}, {1, 1, 1},
       "   --- Invalid entry; must be an INTEGER ---", 1},
      {"total empty then bad", "\nabc\n5\n1 2 2\n3\n1 1 1\n", {1, 2, 2}, {1, 1, 1},
       "   --- Invalid entry; must be an INTEGER ---", 1},
      {"sum differs", "10\n1 2 3\n6\n1 2 3\n3\n0 0 3\n", {1, 2, 3}, {0, 0, 3},
       " ERROR: the total number of cases (   6)is \r\n not equal to the number entered (  10)", 1},
  };
  for (const auto& c : cases) {
    Rig r(c.typed);
    typed_matrix(r, "DNM03", "CSL20", 1);
    session::readcmd(r.st);
    EXPECT_EQ(r.st.errs.rderr, 0) << c.name;
    EXPECT_EQ(r.st.tstor.itests, 1) << c.name;
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(r.st.blk2.sumn(1, k), c.sumn[size_t(k - 1)]) << c.name << k;
      EXPECT_EQ(r.st.blk2.sums(1, k), c.sums[size_t(k - 1)]) << c.name << k;
      // With a single condition the first row of vv and of ww repeats the counts in sumn and sums,
      // so both copies are checked.
      EXPECT_EQ(r.st.blk1.vv(1, k), c.sumn[size_t(k - 1)]) << c.name << k;
      EXPECT_EQ(r.st.blk1.ww(1, k), c.sums[size_t(k - 1)]) << c.name << k;
    }
    // Rows without a message are accepted at the first typing, and their stored counts are the
    // whole check.
    if (c.message) {
      EXPECT_EQ(count_of(r.out(), c.message), c.times) << c.name << "\n" << r.out();
    }
  }
}

TEST(MatrixEntry, EmptyTotalMessage) {
  Rig r("\n5\n1 2 2\n3\n1 1 1\n");
  typed_matrix(r, "DNM03", "CSL20", 1);
  session::readcmd(r.st);
  EXPECT_NE(r.out().find("\r\n     ---- No data entered ----\r\n"), std::string::npos);
  EXPECT_NE(r.out().find("  For Condition   1 : Reader A"), std::string::npos) << r.out();
  // Neither typed line of counts is 1 2 3, so this row can only be the category numbers printed
  // above the entry.
  EXPECT_NE(r.out().find("      1     2     3\r\n"), std::string::npos) << r.out();
}

TEST(MatrixEntry, DirectionOneStoresCategoriesReversed) {
  Rig r("150\n10 20 30 40 50\n15\n1 2 3 4 5\n");
  typed_matrix(r, "D1M05", "CSL20", 1);
  session::readcmd(r.st);
  EXPECT_EQ(r.st.blk1.ksn(1), 1);
  // With direction 1 the user's category n of 5 is held at 6 - n: the 10 typed for category 1 is
  // stored at 5, and the 50 typed for category 5 at 1.
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(r.st.blk2.sumn(1, 6 - n), 10 * n);
  // A lone condition keeps its totals in the second slot of emn and ems; the third slot belongs to
  // the second condition.
  EXPECT_EQ(r.st.blk2.emn(2), 150);
  EXPECT_EQ(r.st.blk2.ems(2), 15);
}

TEST(MatrixEntry, TwoConditionsAreUnpairedMarginals) {
  Rig r("6\n1 2 3\n3\n0 1 2\n10\n1 2 3 4\n4\n1 1 1 1\n");
  typed_matrix(r, "DNM03", "D1M04", 2);
  r.st.tstor.tindx(2) = 2;
  session::readcmd(r.st);
  EXPECT_EQ(r.st.tstor.itests, 2);
  EXPECT_EQ(r.st.blk1.kat(2), 4);
  EXPECT_EQ(r.st.blk1.ksn(2), 1);
  EXPECT_EQ(r.st.blkind.indcrv, 1);
  EXPECT_NE(r.out().find("   THESE DATA WERE ENTERED AS INDEPENDENT, so"), std::string::npos);
  // vv is a table with the first condition along its columns and the second down its rows. Without
  // pairing only the margins are filled: row 5 holds the first condition's 1 2 3.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(r.st.blk1.vv(5, k), k);        // row kat(2)+1
  // The second condition has direction 1, so its typed 1 2 3 4 lies reversed in the margin: j = 1
  // holds the user's category 4 with count 4, and j = 4 holds category 1 with count 1.
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(r.st.blk1.vv(j, 4), 5 - j);    // column kat(1)+1
  // An inner cell would count cases rated under both conditions, and unpaired data has none.
  EXPECT_EQ(r.st.blk1.vv(1, 1), 0);
  EXPECT_EQ(r.st.blk2.emn(3), 10);
}

TEST(MatrixEntry, EndOfFileStartsOver) {
  Rig r("\n");  // Enter
  // The counts add up to the total of 12 set below, so the negatives are accepted and the file
  // runs out where the total of the positives is due.
  r.input_file("3 4 5\r\n");
  typed_matrix(r, "DNM03", "CSL20", 1);
  r.st.blk2.emn(2) = 12;   // the first total, read by the session driver
  session::readcmd(r.st);
  EXPECT_EQ(r.st.errs.rderr, 1);
  EXPECT_NE(r.out().find(" ERROR: End of file encountered while reading DELVAR data."),
            std::string::npos);
}

// From a file, a count or total that is not a whole number from 0 to
// 999999 takes the file's error path: the message, then the next line is
// read in its place; a file that then runs out starts the session over.
TEST(MatrixEntry, BadCountsFromAFileAreRefused) {
  struct Case {
    const char* what;
    double first_total;  // read by the session driver
    const char* rest;
    // 0 when the next line repairs the entry, 1 when the file runs out. A refused total is
    // followed by "12" and can be repaired; a refused line of counts is followed by "3", which is
    // not three counts, and the remaining lines cannot supply them.
    int rderr;
    const char* message;
  } cases[] = {
      {"negative first total", -12, "12\r\n3 4 5\r\n3\r\n1 1 1\r\n", 0,
       "    --- Invalid entry; must be from 0 to 999999 ---"},
      {"fractional first total", 11.5, "12\r\n3 4 5\r\n3\r\n1 1 1\r\n", 0,
       "    --- Invalid entry; must be an INTEGER ---"},
      {"negative count", 12, "3 -4 13\r\n3\r\n1 1 1\r\n", 1,
       "    --- Invalid entry; must be from 0 to 999999 ---"},
      {"fractional count", 12, "3 4.5 4.5\r\n3\r\n1 1 1\r\n", 1,
       "    --- Invalid entry; must be an INTEGER ---"},
  };
  // Both bad lines of counts add up to the total of 12 (3 - 4 + 13 and 3 + 4.5 + 4.5), so the
  // check of the sum alone would let them through; the check of the single values has to refuse
  // them.
  for (const auto& c : cases) {
    Rig r("\n");  // Enter, should the file end
    r.input_file(c.rest);
    typed_matrix(r, "DNM03", "CSL20", 1);
    r.st.blk2.emn(2) = c.first_total;
    session::readcmd(r.st);
    EXPECT_EQ(r.st.errs.rderr, c.rderr) << c.what;
    EXPECT_EQ(count_of(r.out(), c.message), 1) << c.what << "\n" << r.out();
    if (c.rderr == 0) {
      // The total set beforehand must have been replaced by the 12 from the file, not kept beside
      // the accepted counts.
      EXPECT_EQ(r.st.blk2.emn(2), 12) << c.what;
      EXPECT_EQ(r.st.blk2.sumn(1, 3), 5) << c.what;
    }
  }
}

TEST(MatrixEntry, CategoryDigitsBeyondTheSlotsAreRefused) {
  Rig r;
  r.input_file("1 2\r\n3\r\n1 1 1\r\n");
  // In ASCII "ab" works out as 10 * 49 + 50 = 540 categories. The session must start over with an
  // error and not store counts at such an index. The total of 3 agrees with the counts 1 and 2, so
  // it cannot be the cause.
  typed_matrix(r, "DNMab", "CSL20", 1);
  r.st.blk2.emn(2) = 3;
  session::readcmd(r.st);
  EXPECT_EQ(r.st.errs.rderr, 1);
  EXPECT_NE(r.out().find("number of categories"), std::string::npos);
}

// --- New input files -------------------------------------------------------------

TEST(NewFile, MatrixFileWritesCountsInUserOrder) {
  // The final "m" answers the question whether to write a matrix or a list, which comes after the
  // last counts.
  Rig r("My study\n150\n10 20 30 40 50\n15\n1 2 3 4 5\nm\n");
  r.new_file();
  Str<80> title;
  int iend = 0;
  session::readhl(r.st, title, iend);
  // This has to come before new_desc_line, which writes the descriptions that typed_matrix sets.
  typed_matrix(r, "D1M05", "CSL20", 1);
  input::new_desc_line(r.st, 1);
  session::readcmd(r.st);
  // nnew is 12 while a new file is being written, as the conversion tests below see, and 6 again
  // once readcmd has finished the file.
  EXPECT_EQ(r.st.io.nnew, 6);
  // Direction 1 holds these counts reversed in memory, yet the file must show them as typed.
  // Reading the file reverses them again, so writing the stored order would turn the categories
  // round.
  const std::string expect = pad80("My study").substr(0, 60) + "    \r\n" + "VEN\r\n" +
                             "\"Reader A\"\t\r\n" + "    D1M05   \t\r\n" + pad80("     150") +
                             "\r\n" + pad80("     10    20    30    40    50 ") + "\r\n" +
                             pad80("      15") + "\r\n" + pad80("      1     2     3     4     5 ") +
                             "\r\n";
  EXPECT_EQ(r.new_text(), expect);
  EXPECT_NE(r.out().find(" Do you wish to create a (M)atrix or (L)ist input file?"),
            std::string::npos);
}

TEST(NewFile, DescriptionLineIsWrittenAgainWhereItWasWritten) {
  // What comes before the description line: the usual title lines, or a
  // title line of another length, so that the place is the one remembered
  // and not one reckoned from the title's usual length.
  struct Case {
    // Empty means that new_title_lines writes the usual title lines; any other text is written raw
    // in their place.
    std::string before;
  };
  const Case cases[] = {{""}, {"Short\r\nVEN\r\n"}, {std::string(200, 'x') + "\r\nVEN\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before.size());
    Rig r;
    r.new_file();
    Str<80> title;
    title = "Two readers";
    if (c.before.empty()) {
      input::new_title_lines(r.st, title);
    } else {
      input::new_raw(r.st, c.before);
    }
    const std::string head = r.new_text();
    r.st.des.desc(1) = "Reader A";
    r.st.des.desc(2) = "Reader B";
    input::new_desc_line(r.st, 1);
    EXPECT_EQ(r.new_text(), head + "\"Reader A\"\t\r\n");
    // The line with one description is replaced by a longer line with two. The writing place is
    // left after it, since the line end from the next call lands behind the new line.
    input::new_desc_line_again(r.st, 2);
    input::new_line_end(r.st);
    EXPECT_EQ(r.new_text(), head + "\"Reader A\"\t\"Reader B\"\t\r\n\r\n");
    // Once the file is closed the place is forgotten: nothing is rewritten.
    input::new_close(r.st);
    EXPECT_EQ(r.st.sys.new12_desc_at, -1);
    // Asking for one description would show if it were written, because the file holds two.
    input::new_desc_line_again(r.st, 1);
    EXPECT_EQ(r.new_text(), head + "\"Reader A\"\t\"Reader B\"\t\r\n\r\n");
  }
}

TEST(NewFile, LargeTotalsAreNotOfferedTheListForm) {
  // The typed text ends with the last counts and has no answer for a matrix or list question, so
  // the session must finish the file without asking.
  Rig r("T\n3000\n1000 1000 1000\n3000\n500 500 2000\n");
  r.new_file();
  Str<80> title;
  int iend = 0;
  session::readhl(r.st, title, iend);
  typed_matrix(r, "DNM03", "CSL20", 1);
  input::new_desc_line(r.st, 1);
  session::readcmd(r.st);
  EXPECT_EQ(r.out().find("(L)ist input file?"), std::string::npos);
  EXPECT_NE(r.new_text().find(pad80("    3000") + "\r\n"), std::string::npos);
  EXPECT_EQ(r.st.io.nnew, 6);
}

TEST(NewFile, TwentyCategoryCountsStayWithinEightyColumns) {
  // The negatives are 1, 2, ... 20, which add up to 210, and the positives twenty ones. At about
  // six columns a count, twenty would need some 120 columns. The layout itself is not examined;
  // the file is read back and the counts compared.
  std::string neg, pos;
  for (int k = 1; k <= 20; ++k) {
    neg += std::to_string(k) + " ";
    pos += "1 ";
  }
  Rig r("T\n210\n" + neg + "\n20\n" + pos + "\nm\n");
  r.new_file();
  Str<80> title;
  int iend = 0;
  session::readhl(r.st, title, iend);
  typed_matrix(r, "DNM20", "CSL20", 1);
  input::new_desc_line(r.st, 1);
  session::readcmd(r.st);
  r.read_back_new_file();
  // The same rig is used again for reading, so whatever the typing left in its state is still
  // there unless it is set anew below.
  Rig& b = r;
  Str<80> t2;
  session::readhl(b.st, t2, iend);
  int tests = 0;
  input::getdesc(b.st, b.st.des.ident, tests, 0);
  b.st.tstor.itests = tests;
  b.read_pref_line();
  // The session driver normally reads the first total before it calls readcmd. The lines from here
  // to emn(2) do that part by hand, and readcmd then starts at the first line of counts.
  ASSERT_TRUE(textio::read_line(b.st, 2));
  int notget = 0, length = 0, ierr = 0, maxd = 0;
  double total = 0;
  textio::getwrd(b.st, notget, length);
  textio::tonum(length, b.st.pass.lstring, total, ierr, maxd);
  b.st.blk2.emn(2) = total;
  b.st.blk1.kat(1) = 20;
  // Clears the counts kept from the typing; otherwise the check below could pass without anything
  // having been read.
  b.st.blk2.sumn.fill(0);
  session::readcmd(b.st);
  EXPECT_EQ(b.st.errs.rderr, 0);
  for (int k = 1; k <= 20; ++k) EXPECT_EQ(b.st.blk2.sumn(1, k), k);
}

// Typed matrices saved as a new file, read back from it.
struct RoundTrip {
  const char* name;
  const char* g1;
  const char* g2;
  int ncond;
  const char* typed;   // totals and counts
  // Typed as the last answer, in either letter case, and also used to choose how the file is read
  // back.
  char form;           // M or L
};

TEST(NewFile, TypedMatricesReadBackToTheSameData) {
  const RoundTrip cases[] = {
      {"one N matrix", "DNM04", "CSL20", 1, "10\n1 2 3 4\n6\n3 2 1 0\n", 'm'},
      {"one 1 matrix", "D1M05", "CSL20", 1, "15\n5 4 3 2 1\n15\n1 2 3 4 5\n", 'm'},
      {"two matrices", "DNM03", "D1M04", 2, "6\n1 2 3\n3\n0 1 2\n10\n1 2 3 4\n4\n1 1 1 1\n", 'M'},
      {"one N list", "DNM04", "CSL20", 1, "10\n1 2 3 4\n6\n3 2 1 0\n", 'l'},
      {"one 1 list", "D1M05", "CSL20", 1, "15\n5 4 3 2 1\n15\n1 2 3 4 5\n", 'L'},
      {"two lists", "DNM03", "D1M04", 2, "6\n1 2 3\n3\n0 1 2\n10\n1 2 3 4\n4\n1 1 1 1\n", 'l'},
  };
  for (const auto& c : cases) {
    Rig r(std::string("Round trip\n") + c.typed + c.form + "\n");
    r.new_file();
    Str<80> title;
    int iend = 0;
    session::readhl(r.st, title, iend);
    r.st.des.ident = title.str();
    typed_matrix(r, c.g1, c.g2, c.ncond);
    input::new_desc_line(r.st, c.ncond);
    session::readcmd(r.st);
    ASSERT_EQ(r.st.io.nnew, 6) << c.name;
    // The user's counts per condition and category.
    std::map<std::pair<int, int>, int> negc, posc;
    for (int cond = 1; cond <= c.ncond; ++cond) {
      const int kat = r.st.blk1.kat(cond);
      // Turns a user category into its stored place. For direction 1, ksn is 1 and ikdir equals
      // kat, so category 1 of 5 goes to |5 - 1| + 1 = 5. Where ksn equals kat, ikdir is 1 and
      // category n stays at n.
      const int ikdir = kat - r.st.blk1.ksn(cond) + 1;
      for (int n = 1; n <= kat; ++n) {
        negc[{cond, n}] = r.st.blk2.sumn(cond, std::abs(ikdir - n) + 1);
        posc[{cond, n}] = r.st.blk2.sums(cond, std::abs(ikdir - n) + 1);
      }
    }
    const double emn2 = r.st.blk2.emn(2), emn3 = r.st.blk2.emn(3);
    const double ems2 = r.st.blk2.ems(2), ems3 = r.st.blk2.ems(3);

    Rig b;
    b.input_file(r.new_text());
    Str<80> t2;
    session::readhl(b.st, t2, iend);
    EXPECT_EQ(t2.trimmed(), "Round trip") << c.name;
    EXPECT_EQ(b.st.inp.nfmt, 0) << c.name;
    int tests = 0;
    input::getdesc(b.st, b.st.des.ident, tests, 0);
    ASSERT_EQ(tests, c.ncond) << c.name;
    b.st.tstor.itests = tests;
    b.st.tstor.tindx(1) = 1;
    b.st.tstor.tindx(2) = c.ncond;
    b.read_pref_line();
    // A matrix is read back through readcmd as counts, a list through readin as single cases, so
    // the two forms need different checks.
    if (c.form == 'm' || c.form == 'M') {
      ASSERT_EQ(b.st.prf.prefs(6), 'M') << c.name;
      ASSERT_TRUE(textio::read_line(b.st, 2));
      int notget = 0, length = 0, ierr = 0, maxd = 0;
      double total = 0;
      textio::getwrd(b.st, notget, length);
      textio::tonum(length, b.st.pass.lstring, total, ierr, maxd);
      b.st.blk2.emn(2) = total;
      b.st.blk1.kat(1) = 10 * (b.st.prf.prefs(7) - '0') + (b.st.prf.prefs(8) - '0');
      session::readcmd(b.st);
      EXPECT_EQ(b.st.errs.rderr, 0) << c.name;
      for (const auto& [ck, v] : negc) {
        const int kat = b.st.blk1.kat(ck.first);
        // Worked out again from the state that was read, so the comparison is made in user
        // categories and also fails if the direction did not survive the file.
        const int ikdir = kat - b.st.blk1.ksn(ck.first) + 1;
        EXPECT_EQ(b.st.blk2.sumn(ck.first, std::abs(ikdir - ck.second) + 1), v) << c.name;
        EXPECT_EQ(b.st.blk2.sums(ck.first, std::abs(ikdir - ck.second) + 1), posc[ck]) << c.name;
      }
    } else {
      // List form: every case is its user category; two conditions unpaired.
      ASSERT_EQ(b.st.prf.prefs(6), 'L') << c.name;
      EXPECT_EQ(b.st.prf.prefs(5), c.g1[1]) << c.name;
      b.st.deciml.maxdec(1) = b.st.deciml.maxdec(2) = 0;
      int mn = 1, ms = 1;
      // The file holds the negatives first, up to the line with the asterisk, so group 1 must be
      // read before group 2.
      input::readin(b.st, 1, mn, b.st.actn);
      input::readin(b.st, 2, ms, b.st.actsn);
      // The first slot counts cases with a value under both conditions; data typed as separate
      // matrices has none.
      EXPECT_EQ(b.st.blk2.emn(1), 0) << c.name;
      EXPECT_EQ(b.st.blk2.emn(2), emn2) << c.name;
      EXPECT_EQ(b.st.blk2.emn(3), emn3) << c.name;
      EXPECT_EQ(b.st.blk2.ems(2), ems2) << c.name;
      EXPECT_EQ(b.st.blk2.ems(3), ems3) << c.name;
      std::map<std::pair<int, int>, int> gotn, gotp;
      // Each case has a value under one condition and kMissing under the other, so passing over
      // the missing ones gives back one count per condition and category.
      for (int i = 1; i <= int(emn2 + emn3); ++i)
        for (int cond = 1; cond <= c.ncond; ++cond)
          if (b.st.actn(cond, i) != kMissing) ++gotn[{cond, int(b.st.actn(cond, i))}];
      for (int i = 1; i <= int(ems2 + ems3); ++i)
        for (int cond = 1; cond <= c.ncond; ++cond)
          if (b.st.actsn(cond, i) != kMissing) ++gotp[{cond, int(b.st.actsn(cond, i))}];
      // operator[] gives 0 for a category that no case has, so a typed count of 0, such as the
      // last of "3 2 1 0", is compared as well.
      for (const auto& [ck, v] : negc) {
        EXPECT_EQ(gotn[ck], v) << c.name << " negative " << ck.first << "," << ck.second;
        EXPECT_EQ(gotp[ck], posc[ck]) << c.name << " positive " << ck.first << "," << ck.second;
      }
    }
  }
}

TEST(NewFile, ListLinesOfTwoConditions) {
  Rig r("T\n1\n1 0 0\n1\n0 0 1\n1\n0 1 0\n1\n0 0 1\nl\n");
  r.new_file();
  Str<80> title;
  int iend = 0;
  session::readhl(r.st, title, iend);
  typed_matrix(r, "DNM03", "D1M03", 2);
  input::new_desc_line(r.st, 2);
  session::readcmd(r.st);
  const std::string text = r.new_text();
  // A file written as a list has L in place of M and drops the number of categories: "DNM03"
  // becomes "DNL" and "D1M03" becomes "D1L".
  EXPECT_NE(text.find("    DNL   \t    D1L   \t\r\n"), std::string::npos) << text;
  // The one negative of the first condition is in category 1, that of the second in category 2.
  // They are different cases, so each gets its own line with # for the other condition.
  EXPECT_NE(text.find(pad80("     1.   \t #  ") + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(pad80("     #  \t 2.   ") + "\r\n"), std::string::npos) << text;
  // One asterisk line closes the negatives and one the positives.
  EXPECT_EQ(count_of(text, "\r\n*\r\n"), 2);
}

TEST(NewFile, TypedListsReadBackToTheSameValues) {
  struct C {
    const char* name;
    const char* pref1;
    // nullptr stands for a single data set and sets n to 1.
    const char* pref2;
    const char* typed;
  };
  const C cases[] = {
      {"L and S", "CLL", "CSL",
       "0.123456 12 a comment\n# 7.5\n1e3 -2.25\n*\n3.5 #\n4 5\n*\n"},
      {"one set", "CSL", nullptr, "1.5\n2.25 with words\n*\n3\n*\n"},
  };
  for (const auto& c : cases) {
    const int n = c.pref2 ? 2 : 1;
    Rig r(std::string("Typed lists\n") + c.typed);
    r.new_file();
    Str<80> title;
    int iend = 0;
    session::readhl(r.st, title, iend);
    r.st.tstor.itests = n;
    r.st.tstor.tindx(1) = 1;
    r.st.tstor.tindx(2) = n;
    r.st.des.desc(1) = "First";
    r.st.des.desc(2) = "Second";
    input::new_desc_line(r.st, n);
    // The preference words and their line end must be written before readin, because readin copies
    // the case lines into the new file as it reads the typed ones.
    input::new_pref_word(r.st, c.pref1);
    if (c.pref2) input::new_pref_word(r.st, c.pref2);
    input::new_line_end(r.st);
    int mn = 1, ms = 1;
    input::readin(r.st, 1, mn, r.st.actn);
    input::readin(r.st, 2, ms, r.st.actsn);
    input::new_close(r.st);
    // The three slots together count each case once. In the first row two negatives have both
    // values and one has a # for the first set, so tn is 3.
    const int tn = int(r.st.blk2.emn(1) + r.st.blk2.emn(2) + r.st.blk2.emn(3));
    const int tp = int(r.st.blk2.ems(1) + r.st.blk2.ems(2) + r.st.blk2.ems(3));

    Rig b;
    b.input_file(r.new_text());
    Str<80> t2;
    session::readhl(b.st, t2, iend);
    int tests = 0;
    input::getdesc(b.st, b.st.des.ident, tests, 0);
    ASSERT_EQ(tests, n) << c.name;
    b.st.tstor.itests = n;
    b.st.tstor.tindx(1) = 1;
    b.st.tstor.tindx(2) = n;
    b.read_pref_line();
    EXPECT_EQ(b.st.prf.prefs(5), c.pref1[1]) << c.name;
    int bm = 1, bs = 1;
    input::readin(b.st, 1, bm, b.st.actn);
    input::readin(b.st, 2, bs, b.st.actsn);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(b.st.blk2.emn(i), r.st.blk2.emn(i)) << c.name;
      EXPECT_EQ(b.st.blk2.ems(i), r.st.blk2.ems(i)) << c.name;
    }
    for (int s = 1; s <= n; ++s) {
      for (int i = 1; i <= tn; ++i)
        EXPECT_EQ(b.st.actn(s, i), r.st.actn(s, i)) << c.name << " negative " << s << "," << i;
      for (int i = 1; i <= tp; ++i)
        EXPECT_EQ(b.st.actsn(s, i), r.st.actsn(s, i)) << c.name << " positive " << s << "," << i;
    }
  }
}

// Typed lists of random values of every magnitude (1e-320 to 1e308, with 1
// to 17 significant digits, in %e, %E, %g and %f forms), for one to five
// data sets with missing values and comments, written to a new file and
// read back: every value, every count and every missing mark is the same,
// bit for bit.  Values of 1e99 and more or below 1e-99 (which the 12-column
// field cannot hold), and values with more than five significant digits, are
// among them.
TEST(NewFile, RandomTypedValuesReadBackExactly) {
  // A fixed seed repeats the same values from run to run with one standard library. The
  // distributions may draw other values with another library, so a failure has to be traced from
  // the printed text.
  std::mt19937_64 gen(20261215);
  std::uniform_real_distribution<double> mant(1.0, 10.0);
  // The mantissa stays below 10, so an exponent of 307 stays below 1e308 and within a double,
  // while -320 reaches the subnormal numbers.
  std::uniform_int_distribution<int> expo(-320, 307), digits(0, 16), form(0, 4), pick(0, 9);
  auto random_word = [&]() {
    const int k = pick(gen);
    if (k == 0) return std::string("#");
    // Draws 1 to 3 use a small exponent: % keeps the sign, so expo % 8 lies between -7 and 7.
    // Draws 4 to 9 use the full range. Without this split, ordinary magnitudes would be rare.
    double v = (gen() % 2 ? -1.0 : 1.0) * mant(gen) * std::pow(10.0, k < 4 ? expo(gen) % 8 : expo(gen));
    // Whole numbers, among them 0 and -0, since a small fraction rounds to a zero that keeps its
    // sign.
    if (k == 1) v = std::round(v);
    char buf[64];
    const int d = digits(gen);
    switch (form(gen)) {
      case 0: std::snprintf(buf, sizeof buf, "%.*e", d, v); break;
      case 1: std::snprintf(buf, sizeof buf, "%.*E", d, v); break;
      // %g counts significant digits where %e counts digits after the point, hence d + 1 for the
      // same 1 to 17 digits.
      case 2: std::snprintf(buf, sizeof buf, "%.*g", d + 1, v); break;
      // %f writes out the whole integer part, which for 1e300 would take 301 digits and overrun
      // buf; fmod keeps it to six.
      case 3: std::snprintf(buf, sizeof buf, "%.*f", d % 8, std::fmod(v, 1e6)); break;
      default: std::snprintf(buf, sizeof buf, "%.17g", v); break;
    }
    return std::string(buf);
  };
  for (int run = 0; run < 60; ++run) {
    const int n = 1 + run % 5;
    std::string typed = "Random values\n";
    for (int g = 0; g < 2; ++g) {
      const int cases = 1 + int(gen() % 12);
      for (int c = 0; c < cases; ++c) {
        std::string line;
        // Records whether the line holds at least one value. A line made of # alone is drawn
        // again, as is one wider than 80 columns.
        bool any = false;
        do {
          line.clear();
          any = false;
          for (int i = 0; i < n; ++i) {
            const std::string w = random_word();
            any = any || w != "#";
            line += (i ? " " : "") + w;
          }
          if (gen() % 3 == 0 && n < 5) line += " note";
        } while (line.size() > 80 || !any);  // within the 80 columns typed
        typed += line + "\n";
      }
      typed += "*\n";
    }
    Rig r(typed);
    r.new_file();
    Str<80> title;
    int iend = 0;
    session::readhl(r.st, title, iend);
    r.st.tstor.itests = n;
    r.st.tstor.tindx(1) = 1;
    r.st.tstor.tindx(2) = n;
    r.st.prf.all = 1;
    for (int i = 1; i <= n; ++i) r.st.des.desc(i) = "D" + std::to_string(i);
    input::new_desc_line(r.st, n);
    for (int i = 1; i <= n; ++i) input::new_pref_word(r.st, "CLL");
    input::new_line_end(r.st);
    int mn = 1, ms = 1;
    input::readin(r.st, 1, mn, r.st.actn);
    input::readin(r.st, 2, ms, r.st.actsn);
    input::new_close(r.st);

    Rig b;
    b.input_file(r.new_text());
    Str<80> t2;
    session::readhl(b.st, t2, iend);
    int tests = 0;
    input::getdesc(b.st, b.st.des.ident, tests, 0);
    ASSERT_EQ(tests, n) << r.new_text();
    b.st.tstor.itests = n;
    b.st.tstor.tindx(1) = 1;
    b.st.tstor.tindx(2) = n;
    b.st.prf.all = 1;
    b.read_pref_line();
    int bm = 1, bs = 1;
    input::readin(b.st, 1, bm, b.st.actn);
    input::readin(b.st, 2, bs, b.st.actsn);
    for (int g = 1; g <= 2; ++g) {
      // Must stop the test on a difference, since the loops below run to the typed count for both
      // sides.
      ASSERT_EQ(b.st.cases.ncase(g), r.st.cases.ncase(g)) << "run " << run << "\n" << r.new_text();
      const auto& fa = g == 1 ? r.st.actn : r.st.actsn;
      const auto& fb = g == 1 ? b.st.actn : b.st.actsn;
      for (int c = 1; c <= r.st.cases.ncase(g); ++c)
        for (int i = 1; i <= n; ++i) {
          // x is what readin made of the typed word, not the random v, so digits lost by the
          // printf forms do not matter. What is tested is the way from memory through the file and
          // back.
          const double x = fa(i, c), y = fb(i, c);
          // The bytes are compared because == takes -0 and 0 as equal.
          ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0)
              << "run " << run << " group " << g << " case " << c << " set " << i << ": " << x
              << " read back as " << y << "\n" << r.new_text();
        }
    }
  }
}

// A value's text in a new file: the 13-column field when it reads back as
// the same double, otherwise the shortest text that does.
TEST(NewFile, ValueTextsReadBackExactly) {
  struct Case {
    double value;
    const char* field;
  } cases[] = {
      {0.5, "  0.50000    "},
      {12.0, "   12.000    "},
      {0.03, "  0.30000E-01"},           // five digits hold it exactly
      {100.0024, " 100.0024"},           // five digits would give 100.00
      {100.0, "   100.00    "},
      {0.123456, " 0.123456"},
      {1e99, " 1e99"},                   // the field shows asterisks
      {-2.5e-100, " -0.25000E-99"},
      {-2.5e-101, " -2.5e-101"},         // the exponent needs three digits
      {1.826463485055099145, " 1.8264634850550991"},
      {5e-324, " 5e-324"},
      {-0.0, " -0"},
      {123456789012.0, " 123456789012"},
  };
  for (const auto& c : cases) {
    // The format is one blank and a 12-column number, 13 columns in all. A text that replaces the
    // field comes back without padding, as " 1e99" shows; new_case_line brings it to the column
    // width.
    const std::string f = input::new_value_field(c.value, "(1X,G12.5E2)");
    EXPECT_EQ(f, c.field) << c.value;
    // back and ierr start at wrong values, so a tonum that set neither would not pass.
    double back = 1;
    int ierr = 1, maxd = 0;
    std::string w = f.substr(f.find_first_not_of(' '));
    w.erase(w.find_last_not_of(' ') + 1);
    textio::tonum(w, back, ierr, maxd);
    ASSERT_EQ(ierr, 0) << f;
    EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << f;
  }
  EXPECT_EQ(input::shortest_text(1e300), "1e300");
  // The exponent has no plus sign and no leading zero, where printf would write 1.5e-07.
  EXPECT_EQ(input::shortest_text(1.5e-7), "1.5e-7");
  EXPECT_EQ(input::shortest_text(1e22), "1e22");
  EXPECT_EQ(input::shortest_text(-1234.5), "-1234.5");
}

// Case lines: 13-column fields while they fit; the whole comment when
// it is longer than its column; and five long values, whose fields would
// pass column 80, as the shorter of field and word, one TAB apart.
TEST(NewFile, CaseLinesKeepEveryValueWithinEightyColumns) {
  const std::string g05 = "  0.50000    ";
  struct Case {
    const char* what;
    // For each value, the padded field and the typed word it came from; both lists have the same
    // length and order.
    std::vector<std::string> fields, words;
    std::string rest;
    // A comment is padded to 64 - 13n columns, 38 for two values. Five long fields would take 5 *
    // 16 columns and 5 tabs, 85 in all; as bare words with 4 tabs they take 79. For "#missing" the
    // field without its blanks is the shorter, so "#" is written.
    std::string line;
  } cases[] = {
      {"two fields, short comment", {g05, g05}, {"0.5", ".5"}, " note",
       g05 + "\t" + g05 + "\t" + " note" + std::string(38 - 5, ' ')},
      {"one field, a comment longer than its column", {g05}, {"0.5"},
       " " + std::string(60, 'c'), g05 + "\t " + std::string(60, 'c')},
      {"five fields, no comment", {g05, g05, g05, g05, g05}, {"1", "2", "3", "4", "5"}, "",
       g05 + "\t" + g05 + "\t" + g05 + "\t" + g05 + "\t" + g05 + "\t"},
      {"five long values", std::vector<std::string>(5, " 1.2345678901234"),
       std::vector<std::string>(5, "1.2345678901234"), "",
       "1.2345678901234\t1.2345678901234\t1.2345678901234\t1.2345678901234\t1.2345678901234"},
      {"five long values and a missing one", {" 1.2345678901234", " 1.2345678901234", "     #       ",
                                               " 1.2345678901234", " 1.2345678901234"},
       {"1.2345678901234", "1.2345678901234", "#missing", "1.2345678901234", "1.2345678901234"}, " c",
       "1.2345678901234\t1.2345678901234\t#\t1.2345678901234\t1.2345678901234 c"},
  };
  for (const auto& c : cases) {
    std::string rest = c.rest;
    // new_case_line is given the comment as an 80-column text, so the blanks at its end must not
    // count towards its length.
    rest.resize(80, ' ');
    EXPECT_EQ(input::new_case_line(c.fields, c.words, rest), c.line) << c.what;
  }
}

TEST(NewFile, CaseLineLayout) {
  Rig r("T\n0.123456 12 a comment\n*\n*\n");
  r.new_file();
  Str<80> title;
  int iend = 0;
  session::readhl(r.st, title, iend);
  r.st.tstor.itests = 2;
  r.st.tstor.tindx(2) = 2;
  int mn = 1;
  input::readin(r.st, 1, mn, r.st.actn);
  const std::string text = r.new_text();
  // 0.123456 needs more than the five digits of G12.5: its shortest exact
  // text, padded to the field's 13 columns; 12 fits the field exactly.
  const std::string fields = std::string(" 0.123456    ") + "\t" +
                             textio::format_text("(1X,G12.5E2)", {12.0}) + "\t";
  // " a comment" has 10 characters and is filled up to the 38 columns that two values leave.
  const std::string comment = std::string(" a comment") + std::string(38 - 10, ' ');
  EXPECT_NE(text.find(fields + comment + "\r\n******\r\n"), std::string::npos) << text;
}

// A typed comment that passes the length check (up to 80 - 13n columns from
// its delimiter) is kept whole in the new file, not cut to 64 - 13n.
TEST(NewFile, TypedCommentsAreKeptWhole) {
  for (int n = 1; n <= 5; ++n) {
    // The blank and the c's make 80 - 13n characters, the longest comment accepted: 67 for one
    // value, 15 for five. A cut to 64 - 13n would leave 51 for one value and nothing for five.
    const std::string comment = std::string(" ") + std::string(size_t(79 - 13 * n), 'c');
    std::string values;
    for (int i = 0; i < n; ++i) values += i ? " 1" : "1";
    Rig r("T\n" + values + comment + "\n*\n*\n");
    r.new_file();
    Str<80> title;
    int iend = 0;
    session::readhl(r.st, title, iend);
    r.st.tstor.itests = n;
    r.st.tstor.tindx(2) = n;
    int mn = 1;
    input::readin(r.st, 1, mn, r.st.actn);
    EXPECT_EQ(count_of(r.out(), "comment is too long"), 0) << n;
    // A case of a single data set is counted in the second slot, one with several values in the
    // first, so the sum is 1 for any n here.
    EXPECT_EQ(r.st.blk2.emn(1) + r.st.blk2.emn(2), 1) << n;
    // The tab before and the line end right after pin the comment down: a cut or a padded one
    // would not match.
    EXPECT_NE(r.new_text().find("\t" + comment + "\r\n******\r\n"), std::string::npos)
        << n << "\n" << r.new_text();
  }
}

TEST(NewFile, OldContinuousFileConverted) {
  Rig r;
  const auto path = testing_input::temp_dir() / testing_input::unique_name("conv.roc");
  std::filesystem::remove(path);
  // Answers the question whether to make a new file, then gives its path.
  r.con = textio::StringConsole("y\n" + path.string() + "\n");
  r.input_file("Old study of one test\r\nS\r\n1.25\r\n2.5\r\n#\r\n*\r\n3.75\r\n4.125\r\n*\r\n");
  Str<80> title;
  int iend = 0;
  session::readhl(r.st, title, iend);
  ASSERT_EQ(iend, 0);
  ASSERT_EQ(r.st.io.nnew, 12);
  // This file was named through the prompt and not by new_file(), so the rig is told its path
  // before new_text is used.
  r.new_path = path;
  r.st.des.ident = title.str();
  int mn = 1, length = 0;
  input::rd_old_fmt(r.st, mn, r.st.actn, length);
  // rd_old_fmt has already taken the first value, 1.25, into actn(1, 1), so reading goes on at
  // case 2.
  ASSERT_EQ(mn, 2);
  int tests = r.st.tstor.itests;
  input::getdesc(r.st, r.st.des.ident, tests, length);
  input::new_desc_line(r.st, tests);
  input::new_pref_word(r.st, "CSL");
  input::new_line_end(r.st);
  // Has to be written by itself, after the preference line: readin starts at the second case and
  // would leave the first out of the new file.
  input::new_first_value(r.st, r.st.actn(1, 1));
  int ms = 1;
  input::readin(r.st, 1, mn, r.st.actn);
  input::readin(r.st, 2, ms, r.st.actsn);
  input::new_close(r.st);
  // The group has three lines, but the one with # is missing in the only data set and is not
  // counted.
  EXPECT_EQ(r.st.blk2.emn(2), 2);
  EXPECT_EQ(r.st.blk2.ems(2), 2);
  const std::string text = r.new_text();
  // 71 is the title line of 60 + 4 columns and its line end, then "VEN" and its line end: 64 + 2 +
  // 3 + 2.
  EXPECT_EQ(text.substr(0, 71), pad80("Old study of one test").substr(0, 60) + "    \r\nVEN\r\n");
  EXPECT_NE(text.find("\"Old study of\"\t\r\n    CSL   \t\r\n" +
                      pad80(textio::format_text("(1X,G12.6E2)", {1.25})) + "\r\n"),
            std::string::npos)
      << text;

  Rig b;
  b.input_file(text);
  Str<80> t2;
  session::readhl(b.st, t2, iend);
  EXPECT_EQ(b.st.inp.nfmt, 0);
  input::getdesc(b.st, b.st.des.ident, tests, 0);
  EXPECT_EQ(tests, 1);
  b.st.tstor.itests = 1;
  b.read_pref_line();
  // The S of the old file has come through as CSL. readin still gives the values with the sign
  // they have in the file, as the checks below show; the direction is held in key(1).
  EXPECT_EQ(b.st.key(1), -1);
  int bm = 1, bs = 1;
  input::readin(b.st, 1, bm, b.st.actn);
  input::readin(b.st, 2, bs, b.st.actsn);
  EXPECT_EQ(b.st.blk2.emn(2), 2);
  EXPECT_EQ(b.st.blk2.ems(2), 2);
  const double neg[2] = {1.25, 2.5}, pos[2] = {3.75, 4.125};
  for (int i = 1; i <= 2; ++i) {
    EXPECT_DOUBLE_EQ(b.st.actn(1, i), neg[i - 1]);
    EXPECT_DOUBLE_EQ(b.st.actsn(1, i), pos[i - 1]);
  }
}

TEST(NewFile, OldRatingFileWithTwoConditionsConverted) {
  Rig r;
  const auto path = testing_input::temp_dir() / testing_input::unique_name("conv2.roc");
  std::filesystem::remove(path);
  r.con = textio::StringConsole("y\n" + path.string() + "\n1\n2\nM\n");
  // An old rating file repeats one block per condition: title, number of categories, direction,
  // total and counts of the negatives, total and counts of the positives.
  r.input_file(
      "First reader\r\n3\r\n2\r\n6\r\n1 2 3\r\n3\r\n0 1 2\r\n"
      "Second reader\r\n4\r\n1\r\n10\r\n1 2 3 4\r\n4\r\n1 1 1 1\r\n");
  Str<80> title;
  int iend = 0;
  session::readhl(r.st, title, iend);
  ASSERT_EQ(r.st.io.nnew, 12);
  r.new_path = path;
  r.st.des.ident = title.str();
  int mn = 1, length = 0;
  input::rd_old_fmt(r.st, mn, r.st.actn, length);
  int tests = r.st.tstor.itests;
  input::getdesc(r.st, r.st.des.ident, tests, length);
  // The second title stands after the first condition's counts, so it is not yet known from this
  // place in the file. The finished text below must nevertheless have both descriptions on this
  // line.
  input::new_desc_line(r.st, tests);
  r.st.blk1.kat(1) = 3;
  r.st.blk1.kat(2) = 0;
  session::readcmd(r.st);
  EXPECT_EQ(r.st.tstor.itests, 2);
  // A description keeps 12 characters: "First reader" just fits and "Second reader" loses its last
  // letter.
  EXPECT_EQ(r.st.des.desc(2).str(), "Second reade");
  EXPECT_EQ(r.st.io.nnew, 6);
  const std::string text = r.new_text();
  EXPECT_NE(text.find("VEN\r\n\"First reader\"\t\"Second reade\"\t\r\n    DNM03   \t    D1M04   \t\r\n"),
            std::string::npos)
      << text;
}

// --- Echo ----------------------------------------------------------------------

TEST(Echo, ValueListsChooseTheirDecimals) {
  struct C {
    // maxdec is the number of decimals, held to 6 when it is 9; with 0 the point remains, as in
    // "3.". An idir of 1 prints the values with their sign turned, so -4.4 appears as "4.". A line
    // takes five values.
    int maxdec, idir;
    std::vector<double> values;
    std::string expect;
  };
  const C cases[] = {
      {1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       "      1.0        2.0        3.0        4.0        5.0\r\n"
       "      6.0        7.0        8.0        9.0       10.0\r\n"
       "     11.0       12.0\r\n   \r\n"},
      {0, 1, {-3, -4.4}, "      3.        4.\r\n   \r\n"},
      {9, 0, {0.5}, "      0.500000\r\n   \r\n"},
  };
  for (const auto& c : cases) {
    Rig r;
    r.st.deciml.maxdec(2) = c.maxdec;
    for (size_t i = 0; i < c.values.size(); ++i) r.st.actn(2, int(i) + 1) = c.values[i];
    input::pprint(r.st, 6, int(c.values.size()), r.st.actn, 2, c.idir);
    EXPECT_EQ(r.out(), c.expect);
  }
}

TEST(Echo, MissingValuesArePassedOver) {
  Rig r;
  r.st.actsn(1, 1) = 1.5;
  r.st.actsn(1, 2) = kMissing;
  r.st.prep.xind.cind(2, 2) = 1;
  r.st.actsn(1, 3) = 2.5;
  r.st.deciml.maxdec(1) = 1;
  // The 2 is the number of values present, not of slots: the output passes over slot 2 and goes on
  // to slot 3, leaving no gap.
  input::pprint(r.st, 6, 2, r.st.actsn, 1, 0);
  EXPECT_EQ(r.out(), "      1.5        2.5\r\n   \r\n");
}

TEST(Echo, RatingTableOfTwelveCategories) {
  Rig r;
  r.st.tstor.itests = 1;
  r.st.prf.prefs(4) = 'D';
  r.st.prf.prefs(6) = 'M';
  r.st.blk1.kat(1) = 12;
  r.st.blk1.ksn(1) = 1;   // direction 1: the user's category 1 is held at 12
  for (int k = 1; k <= 12; ++k) {
    // Different numbers in each slot make a shifted or reversed column visible. With direction 1
    // the first column printed must be 12 for the negatives and 112 for the positives.
    r.st.blk2.sumn(1, k) = k;
    r.st.blk2.sums(1, k) = 100 + k;
  }
  // Set by hand so that the heading does not depend on the clock.
  r.st.the_date = "05-Dec-06";
  r.st.the_time = "10:11:12";
  input::echo_input(r.st);
  const std::string out = r.out();
  EXPECT_EQ(out.find("                                                            Date - 05-Dec-06\r\n"
                     "                                                             Time - 10:11:12\r\n"),
            0u)
      << out;
  EXPECT_NE(out.find("                              from RATING Data \r\n"), std::string::npos);
  EXPECT_NE(out.find("       Category                   1     2     3     4     5     6     7     8     9    10\r\n"
                     "       Actually-Negative Cases   12    11    10     9     8     7     6     5     4     3\r\n"),
            std::string::npos)
      << out;
  // A block holds ten categories. The first ends with category 10, held at slot 3 and so 103 for
  // the positives; categories 11 and 12 follow in a second block with its own heading.
  EXPECT_NE(out.find("  103\r\n" + textio::free_form({}) + "       Category                  11    12\r\n"
                     "       Actually-Negative Cases    2     1\r\n"
                     "       Actually-Positive Cases  102   101\r\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("With category runs collapsed."), std::string::npos);
}

TEST(Echo, OnlyUnitsInFullDetail) {
  struct C {
    char screen, file;
    bool on_screen, in_file;
  };
  const C cases[] = {{'F', 'F', true, true}, {'C', 'F', false, true}, {'F', 'C', true, false},
                     {'C', 'C', false, false}};
  for (const auto& c : cases) {
    Rig r;
    auto out = testing_input::temp_dir() / testing_input::unique_name("echo.txt");
    r.st.sys.out3.open(out, std::ios::binary | std::ios::trunc);
    r.st.io.nout = 3;
    // Position 1 sets the detail on the screen and position 3 that of the output file, so the four
    // rows show that neither setting affects the other.
    r.st.prf.prefs(1) = c.screen;
    r.st.prf.prefs(3) = c.file;
    r.st.tstor.itests = 2;
    r.st.tstor.tindx(1) = 1;
    r.st.tstor.tindx(2) = 2;
    r.st.des.desc(1) = "Test A";
    r.st.des.desc(2) = "Test B";
    for (int k : {4, 9}) r.st.prf.prefs(k) = 'C';
    r.st.blk2.emn = Vec<double, 3>{{1, 0, 0}};
    r.st.blk2.ems = Vec<double, 3>{{1, 0, 0}};
    r.st.actn(1, 1) = 0.5;
    r.st.actn(2, 1) = -2;   // direction S: held negated
    r.st.actsn(1, 1) = 1.5;
    r.st.actsn(2, 1) = -1;
    r.st.blk1.ksn(1) = 2;
    r.st.blk1.ksn(2) = 1;
    // Set for the first condition only: its value prints as "0.5", while the second, without
    // decimals, prints as "2.".
    r.st.deciml.maxdec(1) = 1;
    input::echo_input(r.st);
    // Closing writes out what the stream still buffers; without it the read below could find the
    // file incomplete.
    r.st.sys.out3.close();
    std::ifstream f(out, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::string cond2 = "   for condition 2 : Test B";
    EXPECT_EQ(r.out().find(cond2) != std::string::npos, c.on_screen);
    EXPECT_EQ(file.find(cond2) != std::string::npos, c.in_file);
    if (c.on_screen) {
      // Once for each condition, whereas the date heading further down is printed once for the
      // whole echo.
      EXPECT_EQ(count_of(r.out(), "Original input of    1 Actually-NEGATIVE cases"), 2);
      // The stored -2 is shown as the 2 the user entered.
      EXPECT_NE(r.out().find("      2.\r\n"), std::string::npos) << r.out();
      EXPECT_NE(r.out().find("      0.5\r\n"), std::string::npos);
      EXPECT_EQ(count_of(r.out(), "Date - "), 1);
    }
  }
}

}  // namespace
}  // namespace talven
