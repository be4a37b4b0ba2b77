// What the command line says on standard error, and its exit status, read
// from the notices of the readers and stages: pinned for the shipped
// examples and for small bad files, and the notices of each kind in the JSON
// results with the line they concern.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../sessions/harness.hpp"
#include "cli/cli.hpp"
#include "run_command.hpp"
#include "state/notices.hpp"
#include "textio/string_console.hpp"

namespace talven::cli {
namespace {

using namespace session::harness;
using nlohmann::json;

using testing::Outcome;
// The command run in this process with the tests' fixed clock.
constexpr auto talven = testing::run_talven;

// The shipped examples are read without a word on standard error.
TEST(Notices, TheShippedExamplesSayNothingAndEndWithStatus0) {
  for (const char* name : {"old_form.roc", "paired_continuous.roc", "paired_ratings.roc", "partially_paired.roc",
                           "rating_one_test.roc", "three_tests.roc"}) {
    SCOPED_TRACE(name);
    const Outcome o = talven({"analyze", (kExamples / name).string(), "--quiet"});
    EXPECT_EQ(o.status, kAllFinal);
    EXPECT_EQ(o.err, "");
  }
}

// A paired table whose correlation of the actually-positive cases runs away
// (the counts of a known non-converging bivariate fit, written as cases).
std::string not_converging() {
  const int vv[9] = {2, 0, 0, 2, 3, 1, 1, 0, 4}, ww[9] = {4, 0, 0, 1, 4, 1, 0, 0, 3};
  std::string f = "No convergence\r\nVEN\r\n\"First\" \"Second\"\r\nDNL DNL\r\n";
  for (const int* t : {vv, ww}) {
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i)
        for (int n = 0; n < t[(j - 1) * 3 + (i - 1)]; ++n) f += std::to_string(i) + " " + std::to_string(j) + "\r\n";
    f += "*\r\n";
  }
  return f + "bivariate\r\n";
}

// Standard error and exit status of small bad files, pinned whole.
TEST(Notices, BadFilesArePinnedOnStandardErrorWithTheirExitStatus) {
  WorkFolder work("notices_pinned");
  std::string truncated;
  {
    std::istringstream in(read_file(kExamples / "paired_continuous.roc"));
    std::string line;
    for (int k = 0; k < 55 && std::getline(in, line); ++k) truncated += line + "\n";
  }
  std::string many = "Many ratings\r\nVEN\r\n\"R\"\r\nDNL\r\n";
  for (int k = 1; k <= 25; ++k) many += std::to_string(k) + "\r\n";
  many += "*\r\n";
  for (int k = 5; k <= 30; ++k) many += std::to_string(k) + "\r\n";
  many += "*\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    int status;
    std::string err;
  } cases[] = {
      {"truncated.roc", truncated, {}, kAllFinal,
       "talven: truncated.roc:55: warning: the file ends inside the actually-positive cases of data sets 1 and 2, "
       "without a closing * line (line 55)\n"},
      {"truncated.roc", truncated, {"--strict"}, kNotFinal,
       "talven: truncated.roc:55: warning: the file ends inside the actually-positive cases of data sets 1 and 2, "
       "without a closing * line (line 55)\n"
       "talven: truncated.roc: --strict: 1 warning fails the analysis\n"},
      {"bad_preferences.roc", "T\r\nVEN\r\n\"A\"\r\nXYZ\r\n1\r\n*\r\n3\r\n*\r\n", {}, kNotFinal,
       "talven: bad_preferences.roc:4: the preference word \"XYZ\" of data set 1 cannot be used: its type X is "
       "neither D (rating) nor C (continuous); each data set's word gives its type (D rating, C continuous), its "
       "direction (L or S for continuous data, 1 or N for ratings: the end of the scale that indicates an "
       "actually-positive case), its form (L list, M matrix) and for a matrix its number of categories, as CSL, "
       "DNL or DNM5\n"},
      // More than 20 rating values are categorised as continuous values are:
      // a note in the results, nothing on standard error.
      {"many_ratings.roc", many, {}, kAllFinal, ""},
      {"no_convergence.roc", not_converging(), {}, kNotFinal,
       "talven: no_convergence.roc: data sets 1 and 2: no convergence: the maximum-likelihood fit stopped after 301 "
       "iterations without meeting its convergence criterion (the last criterion 4.29398e+38)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(work.path() / c.name, c.text);
    std::vector<std::string> args{"analyze", c.name, "--quiet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome o = talven(args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
  }
}

// The JSON of a fit that does not converge gives the iterations run and the
// last criterion as numbers.
TEST(Notices, NoConvergenceGivesItsIterationsAndCriterionAsNumbers) {
  WorkFolder work("notices_convergence");
  write_file(work.path() / "nc.roc", not_converging());
  const Outcome o = talven({"analyze", "nc.roc", "--quiet", "--json", "-"});
  const json an = json::parse(o.out)["analyses"][0];
  EXPECT_EQ(an["status"], "not converged");
  EXPECT_EQ(an["convergence"]["iterations"], 301);
  ASSERT_TRUE(an["convergence"]["criterion"].is_number());
  EXPECT_GT(an["convergence"]["criterion"].get<double>(), 1e-3);
  // A fit that converges has no such record.
  const json ok = json::parse(talven({"analyze", (kExamples / "paired_ratings.roc").string(), "--quiet", "--json",
                                      "-"})
                                  .out)["analyses"][0];
  EXPECT_EQ(ok["status"], "ok");
  EXPECT_TRUE(ok["convergence"].is_null());
}

// One notice of each kind, with the line it concerns, in the JSON results
// and on standard error.
TEST(Notices, EachKindIsRecordedWithItsLine) {
  WorkFolder work("notices_kinds");
  // Info: a rating that is not a whole number (line 7); warning: a case
  // line that is not read (line 8).
  write_file(work.path() / "kinds.roc",
             "Kinds\r\nVEN\r\n\"R\"\r\nDNL\r\n1\r\n2\r\n2.5\r\nthree\r\n3\r\n1\r\n2\r\n*\r\n3\r\n4\r\n4\r\n5\r\n2\r\n3\r\n*\r\n");
  const Outcome o = talven({"analyze", "kinds.roc", "--quiet", "--json", "-"});
  EXPECT_EQ(o.status, kAllFinal) << o.err;
  const json j = json::parse(o.out);
  auto has = [&](const json& list, const char* kind, long line, const char* text) {
    for (const json& n : list)
      if (n["kind"] == kind && n["line"] == line && n["text"].get<std::string>().find(text) != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(has(j["notices"], "info", 7, "holds ratings that are not whole numbers")) << j["notices"].dump();
  EXPECT_TRUE(has(j["notices"], "warning", 8, "the case line \"three\" is skipped")) << j["notices"].dump();
  EXPECT_NE(o.err.find("kinds.roc:7: notice: data set 1 holds ratings"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("kinds.roc:8: warning: --- invalid form of input data ---"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("kinds.roc: warning: 1 case line was skipped (line 8); their cases are not in the analysis"),
            std::string::npos)
      << o.err;

  // Error: matrix counts that do not add up to their total.
  write_file(work.path() / "sum.roc", "T\r\nVEN\r\n\"A\"\r\nDNM5\r\n10\r\n5 5 5 5 5\r\n10\r\n1 2 3 2 2\r\n");
  const Outcome e = talven({"analyze", "sum.roc", "--quiet", "--json", "-"});
  EXPECT_EQ(e.status, kNotFinal);
  const json an = json::parse(e.out)["analyses"][0];
  EXPECT_EQ(an["status"], "failed");
  EXPECT_TRUE(has(an["notices"], "error", 6, "the 5 counts on line 6 add up to 25, but line 5 gives the total 10"))
      << an["notices"].dump();
  EXPECT_EQ(e.err.rfind("talven: sum.roc:6: the 5 counts on line 6 add up to 25, but line 5 gives the total 10", 0),
            0u)
      << e.err;
}

// The errors of the readers fail the run with exit status 1 and their own
// message, naming the line.
TEST(Notices, ReaderErrorsFailTheRunWithTheirMessage) {
  WorkFolder work("notices_errors");
  struct Case {
    const char* name;
    const char* text;
    const char* says;
  } cases[] = {
      {"missing_word.roc", "T\r\nVEN\r\n\"A\" \"B\"\r\nDNL\r\n1 2\r\n*\r\n3 4\r\n*\r\n",
       "missing_word.roc:4: the preference line gives 1 word for 2 data sets"},
      {"extra_word.roc", "T\r\nVEN\r\n\"A\"\r\nCSL CSL\r\n1\r\n*\r\n3\r\n*\r\n",
       "extra_word.roc:4: the preference line gives more words than the 1 data sets"},
      {"direction.roc", "T\r\nVEN\r\n\"A\"\r\nCXL\r\n1\r\n*\r\n3\r\n*\r\n",
       "direction.roc:4: the preference word \"CXL\" of data set 1 cannot be used: its direction X"},
      {"negative.roc", "T\r\nVEN\r\n\"A\"\r\nDNM5\r\n10\r\n5 -1 5 1 0\r\n10\r\n1 2 3 2 2\r\n",
       "negative.roc:6: a count of actually-negative cases of condition 1, \"-1\", is negative"},
      {"fraction.roc", "T\r\nVEN\r\n\"A\"\r\nDNM5\r\n10\r\n5 1.5 2 1 0.5\r\n10\r\n1 2 3 2 2\r\n",
       "fraction.roc:6: a count of actually-negative cases of condition 1, \"1.5\", is not a whole number"},
      {"quote.roc", "T\r\nVEN\r\n\"A\" \"B\r\nCSL CSL\r\n1 2\r\n*\r\n3 4\r\n*\r\n",
       "quote.roc:3: a description on line 3 has no closing double quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(work.path() / c.name, c.text);
    const Outcome o = talven({"analyze", c.name, "--quiet", "--json", "r.json"});
    EXPECT_EQ(o.status, kNotFinal);
    EXPECT_EQ(o.err.rfind(std::string("talven: ") + c.says, 0), 0u) << o.err;
    const json an = json::parse(read_file(work.path() / "r.json"))["analyses"][0];
    EXPECT_EQ(an["status"], "failed");
    EXPECT_EQ(an["notices"][0]["kind"], "error");
  }
}

// More skipped case lines than the notices keep one by one: the JSON and
// standard error both give their whole number, --strict counts every one of
// them, and with --each and --all the file's warnings are counted once for
// the whole command, not again for every analysis.
TEST(Notices, SkippedLinesBeyondThoseKeptAreCountedOnceByEveryOutput) {
  WorkFolder work("notices_many_skipped");
  const long bad = long(Notices::kKept) + 5;
  std::string text = "Many bad lines\nVEN\n\"A\" \"B\"\nCLL CLL\n1.0 1.4\n1.5 2.5\n2.8 2.2\n";
  for (long k = 0; k < bad; ++k) text += "3 NA\n";  // lines 8 to 1012
  text += "1.9 1.2\n0.5 1.1\n2.3 2.9\n*\n2.5 3.0\n3.0 2.4\n1.2 1.9\n2.2 1.4\n3.3 2.6\n2.7 3.3\n*\n";
  write_file(work.path() / "many.roc", text);
  const std::string summary =
      "1005 case lines were skipped (lines 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, and 995 more); their cases are not "
      "in the analysis";
  const std::string not_kept = "5 further notices were not kept";

  const Outcome o = talven({"analyze", "many.roc", "--quiet", "--json", "-"});
  EXPECT_EQ(o.status, kAllFinal) << o.err;
  EXPECT_NE(o.err.find("talven: many.roc: warning: " + summary + "\n"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("talven: many.roc: " + not_kept + "\n"), std::string::npos) << o.err;
  const json j = json::parse(o.out);
  long kept = 0, summaries = 0;
  for (const json& n : j["notices"]) {
    kept += n["kind"] == "warning" && n["line"].is_number();
    summaries += (n["kind"] == "warning" && n["line"].is_null() && n["text"] == summary) ||
                 (n["kind"] == "info" && n["line"].is_null() && n["text"] == not_kept);
  }
  EXPECT_EQ(kept, long(Notices::kKept));
  EXPECT_EQ(summaries, 2) << j["notices"].dump().substr(0, 300);

  struct Case {
    std::vector<std::string> options;
    long analyses;
  } cases[] = {{{}, 1}, {{"--each"}, 2}, {{"--each", "--all"}, 3}, {{"--all"}, 1}};
  for (const Case& c : cases) {
    std::vector<std::string> args{"analyze", "many.roc", "--quiet", "--strict", "--json", "-"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const Outcome s = talven(args);
    EXPECT_EQ(s.status, kNotFinal);
    const std::string strict = "--strict: 1005 warnings fail the analysis";
    EXPECT_EQ(s.err.find(strict), s.err.rfind(strict)) << "said more than once:\n" << s.err;
    EXPECT_NE(s.err.find("talven: many.roc: " + strict + "\n"), std::string::npos) << s.err;
    const json r = json::parse(s.out);
    EXPECT_EQ(long(r["analyses"].size()), c.analyses);
    long errors = 0;
    for (const json& n : r["notices"]) errors += n["kind"] == "error";
    EXPECT_EQ(errors, 1);
  }
}

// A file without its title line reads its marker line as the title; one
// without its title and marker lines reads its descriptions as the title.
// Either is named as such, at the line where the title should stand, with
// the two lines an input file begins with; the readers' own errors (a
// direction line that is not a number, a number of categories of 230) are
// not said.  Files that begin as they should are read as before.
TEST(Notices, AFileWithoutItsTitleLineNamesTheTwoLinesItExpects) {
  WorkFolder work("notices_no_title");
  const std::string two_lines =
      "an input file begins with two lines, its title (any text, up to 60 characters) and then the marker line VEN";
  // The shipped examples from their descriptions' line on.
  const auto body = [](const char* name) {
    const std::string text = read_file(kExamples / name);
    return text.substr(text.find('\n', text.find('\n') + 1) + 1);
  };
  const std::string ratings = body("paired_ratings.roc"), matrix = body("rating_one_test.roc"),
                    continuous = body("paired_continuous.roc");
  struct Case {
    const char* name;
    std::string text;
    long line;  // 0: read without an error
    std::string says;
  } cases[] = {
      {"no_title_matrix.roc", "VEN\r\n" + matrix, 1,
       "the file has no title line: line 1 is the marker line VEN, which follows the title; " + two_lines +
           ": add a title line above line 1"},
      {"no_title_lists.roc", "ven\r\n" + continuous, 1,
       "the file has no title line: line 1 is the marker line VEN"},
      {"blank_then_no_title.roc", "\r\n  \t\r\nVEN\r\n" + ratings, 3,
       "the file has no title line: line 3 is the marker line VEN, which follows the title; " + two_lines +
           ": add a title line above line 3"},
      {"no_title_no_marker.roc", matrix, 1,
       "the file has no title line and no marker line: line 1 holds the data sets' descriptions (\"Chest film\"); " +
           two_lines + ", before its descriptions: add those two lines above line 1"},
      // A preference word that begins with C reads as a marker: the
      // descriptions' line is then a case line without a quote.
      {"no_title_no_marker_continuous.roc", continuous, 1,
       "the file has no title line and no marker line: line 1 holds the data sets' descriptions (\"Marker X\" \"Marker Y\")"},
      {"bad_marker.roc", "Title\r\nXEN\r\n\"A\"\r\nCLL\r\n1\r\n*\r\n2\r\n*\r\n", 2,
       "line 2 (XEN) is neither the marker line VEN nor the type line of an old-form file (L, S or a number of "
       "categories); " + two_lines + ": check the first two lines of the file"},
      // Titles that look like markers or descriptions, before a good second
      // line, are titles.
      {"title_in_quotes.roc", "\"Film\" against \"Digital\"\r\nVEN\r\n" + ratings, 0, ""},
      {"title_ven.roc", "VEN\r\nVEN\r\n" + ratings, 0, ""},
      {"old_form_venous.roc", "Venous blood\r\nL\r\n1\r\n2\r\n3\r\n5\r\n*\r\n4\r\n6\r\n7\r\n8\r\n*\r\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(work.path() / c.name, c.text);
    const Outcome o = talven({"analyze", c.name, "--quiet", "--json", "r.json"});
    const json j = json::parse(read_file(work.path() / "r.json"));
    if (c.line == 0) {
      EXPECT_EQ(o.err.find("title line"), std::string::npos) << o.err;
      EXPECT_EQ(j["analyses"][0]["status"], "ok") << o.err;
      continue;
    }
    EXPECT_EQ(o.status, kNotFinal);
    const std::string where = std::string("talven: ") + c.name + ":" + std::to_string(c.line) + ": ";
    EXPECT_EQ(o.err.rfind(where + c.says, 0), 0u) << o.err;
    // One message: nothing of what the readers made of the lines after.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    const json an = j["analyses"][0];
    EXPECT_EQ(an["status"], "failed");
    ASSERT_EQ(an["notices"].size(), 1u) << an["notices"].dump();
    EXPECT_EQ(an["notices"][0]["kind"], "error");
    EXPECT_EQ(an["notices"][0]["line"], c.line);
    EXPECT_EQ(an["notices"][0]["text"].get<std::string>().rfind(c.says, 0), 0u);
  }
}

// Case lines whose values hold commas (decimal commas, or commas between
// the values) end the run with one error that names the first of them,
// counts them and points to the table route; the lines without a comma
// (whole numbers of a file of decimal commas) are not analysed alone.  A
// comma in a comment after the values is no fault, and matrix counts
// written with commas say so.
TEST(Notices, CommasInCaseLinesAreOneErrorThatPointsToTables) {
  WorkFolder work("notices_commas");
  const std::string head = "Commas\r\nVEN\r\n\"X\" \"Y\"\r\nCLL CLL\r\n";
  const std::string rest =
      ": a case line separates its values by blanks or TABs and writes a decimal point (0.5, not 0,5); correct "
      "the lines, or give the data as a table (one row per case, with a truth column) and analyse it with "
      "'talven analyze FILE.csv' (docs/GUIDE.md, section \"Tables\")";
  struct Case {
    const char* name;
    std::string text;
    std::string err;  // standard error, whole
  } cases[] = {
      {"decimal_commas.roc", head + "0,5 1,2\r\n1,5 0,7\r\n2 3\r\n*\r\n3,5 2,5\r\n4 5\r\n*\r\n",
       "talven: decimal_commas.roc:5: the case line \"0,5 1,2\" writes its values with commas (as 3 case lines do)" +
           rest + "\n"},
      {"separators.roc", head + "1, 2\r\n2,3\r\n*\r\n4 ,5\r\n6,\t7\r\n*\r\n",
       "talven: separators.roc:5: the case line \"1, 2\" writes its values with commas (as 4 case lines do)" + rest +
           "\n"},
      {"one_line.roc", head + "1 2\r\n2 3\r\n3 1\r\n*\r\n2 4\r\n4,5 5\r\n5 3\r\n*\r\n",
       "talven: one_line.roc:10: the case line \"4,5 5\" writes its values with commas" + rest + "\n"},
      {"matrix.roc", "T\r\nVEN\r\n\"A\"\r\nDNM5\r\n10\r\n5,1,2,1,1\r\n10\r\n1 2 3 2 2\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(work.path() / c.name, c.text);
    const Outcome o = talven({"analyze", c.name, "--quiet", "--json", "r.json"});
    EXPECT_EQ(o.status, kNotFinal);
    const json an = json::parse(read_file(work.path() / "r.json"))["analyses"][0];
    EXPECT_EQ(an["status"], "failed");
    if (c.err.empty()) {
      EXPECT_EQ(o.err.rfind("talven: matrix.roc:6: a count of actually-negative cases of condition 1, "
                            "\"5,1,2,1,1\", is not a number (numbers are separated by blanks or TABs, not commas)",
                            0),
                0u)
          << o.err;
      continue;
    }
    EXPECT_EQ(o.err, c.err);
    ASSERT_EQ(an["notices"].size(), 1u) << an["notices"].dump();
    EXPECT_EQ(an["notices"][0]["kind"], "error");
    EXPECT_EQ(an["notices"][0]["line"], std::stol(c.err.substr(c.err.find(".roc:") + 5)));
  }
  // Commas in the comments after the values.
  write_file(work.path() / "comments.roc",
             head + "1 2 first, unsure\r\n2 3\r\n3 1\r\n*\r\n2 2\r\n4 5 last, sure\r\n5 1\r\n*\r\n");
  const Outcome ok = talven({"analyze", "comments.roc", "--quiet"});
  EXPECT_EQ(ok.status, kAllFinal) << ok.err;
  EXPECT_EQ(ok.err, "");
}

// A title cut to 60 characters (or at column 80) and a description cut to
// 12 are each named in a warning with what is kept; the cut never splits a
// UTF-8 character, and --strict makes the warning fail the run.
TEST(Notices, ACutTitleOrDescriptionIsNamedAtACharacterBoundary) {
  WorkFolder work("notices_cut");
  const std::string data = read_file(kExamples / "paired_ratings.roc");
  const std::string cases_onward = data.substr(data.find("DNL DNL"));
  const std::string sixty = "A title of exactly sixty characters, as the report keeps it.";
  ASSERT_EQ(sixty.size(), 60u);
  const std::string e_acute = "\xC3\xA9", e_grave = "\xC3\x88";
  struct Case {
    const char* name;
    std::string title, descriptions;
    long line;                                // of the warning
    std::string warning, title_kept, desc_kept;  // the JSON's title and first description
  } cases[] = {
      {"long_title.roc", sixty + " And more.", "\"Film\" \"Digital\"", 1,
       "the title (\"" + sixty + " And more.\") is cut to its first 60 characters (\"" + sixty + "\")", sixty, "Film"},
      {"utf8_title.roc", sixty.substr(0, 59) + e_acute + "t\xC3\xA9", "\"Film\" \"Digital\"", 1,
       "the title (\"" + sixty.substr(0, 59) + e_acute + "t\xC3\xA9\") is cut to its first 60 characters (\"" +
           sixty.substr(0, 59) + "\")",
       sixty.substr(0, 59), "Film"},
      {"column_80.roc", std::string(30, ' ') + "Readings of a title that starts late and runs past column eighty",
       "\"Film\" \"Digital\"", 1,
       "the title (\"Readings of a title that starts late and runs past column eighty\") is cut to its first "
       "characters up to column 80 (\"Readings of a title that starts late and runs past\")",
       "Readings of a title that starts late and runs past", "Film"},
      {"long_description.roc", "Title", "\"Digital radiography\" \"Film\"", 3,
       "the description of data set 1 (\"Digital radiography\") is cut to its first 12 characters (\"Digital "
       "radi\")",
       "Title", "Digital radi"},
      {"utf8_description.roc", "Title", "\"Xray reader" + e_grave + "1\" \"Film\"", 3,
       "the description of data set 1 (\"Xray reader" + e_grave +
           "1\") is cut to its first 12 characters (\"Xray reader\")",
       "Title", "Xray reader"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(work.path() / c.name, c.title + "\r\nVEN\r\n" + c.descriptions + "\r\n" + cases_onward);
    const Outcome o = talven({"analyze", c.name, "--quiet", "--json", "r.json"});
    EXPECT_EQ(o.status, kAllFinal);
    const std::string said = std::string("talven: ") + c.name + ":" + std::to_string(c.line) + ": warning: " + c.warning;
    EXPECT_EQ(o.err, said + "\n");
    const json j = json::parse(read_file(work.path() / "r.json"));
    EXPECT_EQ(j["title"], c.title_kept);
    EXPECT_EQ(j["analyses"][0]["descriptions"][0], c.desc_kept);
    bool noted = false;
    for (const json& n : j["notices"]) noted = noted || (n["kind"] == "warning" && n["line"] == c.line &&
                                                         n["text"] == said.substr(said.find("warning: ") + 9));
    EXPECT_TRUE(noted) << j["notices"].dump();
    const Outcome strict = talven({"analyze", c.name, "--quiet", "--strict"});
    EXPECT_EQ(strict.status, kNotFinal);
    EXPECT_EQ(strict.err, said + "\ntalven: " + c.name + ": --strict: 1 warning fails the analysis\n");
  }
}

// A fitted area below 0.5 asks for the direction letter to be checked, in
// the JSON and on standard error; the right direction gives no such note.
TEST(Notices, AnAreaBelowChanceAsksToCheckTheDirection) {
  WorkFolder work("notices_direction");
  const std::string counts = "50\r\n20 15 8 5 2\r\n50\r\n3 6 10 14 17\r\n";
  write_file(work.path() / "wrong.roc", "Wrong way\r\nVEN\r\n\"Reader\"\r\nD1M5\r\n" + counts);
  write_file(work.path() / "right.roc", "Right way\r\nVEN\r\n\"Reader\"\r\nDNM5\r\n" + counts);
  const Outcome wrong = talven({"analyze", "wrong.roc", "--quiet", "--json", "-"});
  EXPECT_EQ(wrong.status, kAllFinal) << wrong.err;
  const json an = json::parse(wrong.out)["analyses"][0];
  ASSERT_EQ(an["conditions"].size(), 1u);
  EXPECT_LT(an["conditions"][0]["az"].get<double>(), 0.5);
  bool noted = false;
  for (const json& n : an["notices"])
    noted = noted || (n["kind"] == "info" && n["text"].get<std::string>().find("check the direction letter") !=
                                                 std::string::npos);
  EXPECT_TRUE(noted) << an["notices"].dump();
  EXPECT_NE(wrong.err.find("wrong.roc: data set 1: notice: the fitted area Az of data set 1 (\"Reader\") is 0."),
            std::string::npos)
      << wrong.err;
  // The report is the dialogue's: it carries no such note.
  const Outcome report = talven({"analyze", "wrong.roc", "--report", "-"});
  EXPECT_NE(report.out.find("Final Estimates of the Binormal ROC Parameters"), std::string::npos);
  EXPECT_EQ(report.out.find("direction letter"), std::string::npos);
  EXPECT_NE(report.err.find("check the direction letter"), std::string::npos) << report.err;
  const Outcome right = talven({"analyze", "right.roc", "--quiet"});
  EXPECT_EQ(right.status, kAllFinal);
  EXPECT_EQ(right.err, "");
}

}  // namespace
}  // namespace talven::cli
