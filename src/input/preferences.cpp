// The preference line of a current-form input file, and the listing of the
// data sets' descriptions.
//
// The preference line holds one word per data set: its type (D rating, C
// continuous), its direction (L or S for continuous data: large or small
// values indicate an actually-positive case; 1 or N for ratings: category 1
// or category N does), its form (L list, M matrix) and, for a matrix, the
// number of categories in one or two digits (DNM5, CSL).
#include <string>

#include "input/input.hpp"
#include "textio/answers.hpp"
#include "textio/format.hpp"

namespace talven::input {

namespace {

void say(State& st, const textio::Values& values) { textio::write_free(st, kScreen, values); }

// One analysed data set's word of the preference line into prefs(p..p+4)
// (p = 4 for condition 1, 9 for condition 2).
void store_preference_word(State& st, int p, int length) {
  auto& prefs = st.prf.prefs;
  auto& lstring = st.pass.lstring;
  for (int k = 0; k < 3; ++k) prefs(p + k) = textio::toupper1(lstring(1 + k));
  if (prefs(p + 2) == 'M') {
    if (length < 4) {
      say(st, {" Error: Four preference values required!"});
    } else if (length == 4) {
      prefs(p + 3) = '0';
      prefs(p + 4) = lstring(4);
    } else {
      prefs(p + 3) = lstring(4);
      prefs(p + 4) = lstring(5);
    }
  }
  if (prefs(p) != 'D' && prefs(p) != 'C') {
    say(st, {" Error: 1st preference must be either D or C: ", prefs(p)});
  }
}

// The group of the word in lstring (`length` characters) for data set ix,
// kept in prf.words: type, direction and form raised to upper case, the two
// category digits of a matrix-form word ("20" when the word gives none).
void keep_preference_word(State& st, int ix, int length) {
  auto& words = st.prf.words;
  auto& lstring = st.pass.lstring;
  for (int k = 1; k <= 3; ++k) words(k, ix) = textio::toupper1(lstring(k));
  words(4, ix) = '2';
  words(5, ix) = '0';
  if (words(3, ix) == 'M' && length == 4) {
    words(4, ix) = '0';
    words(5, ix) = lstring(4);
  } else if (words(3, ix) == 'M' && length > 4) {
    words(4, ix) = lstring(4);
    words(5, ix) = lstring(5);
  }
}

// What a preference word holds, said in the notices of a bad one.
constexpr const char* kWordHelp =
    "each data set's word gives its type (D rating, C continuous), its direction (L or S for continuous data, 1 "
    "or N for ratings: the end of the scale that indicates an actually-positive case), its form (L list, M "
    "matrix) and for a matrix its number of categories, as CSL, DNL or DNM5";

// An input file's preference word of data set ix, checked: an error notice
// for each letter that is none of its choices.  (The dialogue takes such a
// word as it stands, after its own messages.)
void check_preference_word(State& st, int ix, const std::string& w) {
  const char type = textio::toupper1(w[0]);
  const char dir = textio::toupper1(w[1]);
  const char form = w.size() > 2 ? textio::toupper1(w[2]) : ' ';
  std::string wrong;
  if (type != 'D' && type != 'C') {
    wrong = "its type " + std::string(1, w[0]) + " is neither D (rating) nor C (continuous)";
  } else if (type == 'C' && dir != 'L' && dir != 'S') {
    wrong = "its direction " + std::string(1, w[1]) + " is neither L nor S (large or small values indicate an "
            "actually-positive case)";
  } else if (type == 'D' && dir != '1' && dir != 'N') {
    wrong = "its direction " + std::string(1, w[1]) + " is neither 1 nor N (category 1 or category N "
            "indicates an actually-positive case)";
  } else if (form != 'L' && form != 'M') {
    wrong = w.size() > 2 ? "its form " + std::string(1, w[2]) + " is neither L (list) nor M (matrix)"
                         : "it gives no form (L list, M matrix)";
  } else if (form == 'M' && w.size() < 4) {
    wrong = "a matrix needs its number of categories (Error: Four preference values required!)";
  }
  if (!wrong.empty())
    notice(st, Severity::Error,
           "the preference word \"" + w + "\" of data set " + std::to_string(ix) + " cannot be used: " + wrong +
               "; " + kWordHelp);
}

}  // namespace

int read_preferences(State& st) {
  st.key.fill(0);
  auto& tindx = st.tstor.tindx;
  if (!textio::read_line(st, st.io.nin)) {
    say(st, {"ERROR: End of file encountered while ", "reading input"});
    notice(st, Severity::Error,
           "the file ends before its preference line (ERROR: End of file encountered while reading input)");
    return 1;
  }
  int notget = 0;
  int length = 0;
  for (int ix = 1; ix <= st.tstor.itests; ++ix) {
    textio::getwrd(st, notget, length);
    if (length < 2) {
      say(st, {" error: wrong number of preference values entered!"});
      notice(st, Severity::Error,
             notget != 0 ? "the preference line gives " + std::to_string(ix - 1) + " word" + (ix == 2 ? "" : "s") +
                               " for " + std::to_string(st.tstor.itests) + " data sets: " + kWordHelp
                         : "the preference word \"" + textio::word(st, length) + "\" of data set " +
                               std::to_string(ix) + " is too short: " + kWordHelp);
    } else {
      check_preference_word(st, ix, textio::word(st, length));
    }
    keep_preference_word(st, ix, length);
    if (ix == tindx(1)) store_preference_word(st, 4, length);
    if (ix == tindx(2)) store_preference_word(st, 9, length);
    char dir = textio::toupper1(st.pass.lstring(2));
    st.key(ix) = (dir == '1' || dir == 'S') ? -1 : 1;
  }
  // A further word that reads as a preference word: the line names more
  // data sets than the descriptions do.
  textio::getwrd(st, notget, length);
  if (notget == 0 && length >= 3 && length <= 5) {
    const std::string w = textio::word(st, length);
    const char t = textio::toupper1(w[0]), f = textio::toupper1(w[2]);
    if ((t == 'D' || t == 'C') && (f == 'L' || f == 'M'))
      notice(st, Severity::Error,
             "the preference line gives more words than the " + std::to_string(st.tstor.itests) +
                 " data sets that line 3 describes (\"" + w + "\" is one too many): give one word per description");
  }
  return 0;
}

void list_descriptions(State& st) {
  for (int i = 1; i <= st.tstor.itests; ++i) {
    std::string d = st.des.desc(i).trimmed();
    int l = int(d.size());
    int before = (15 - l) / 2;
    int after = (14 - l) / 2;
    // Each piece is a prompt record, to the screen and then to the output
    // file, so that the line stays open on both.
    for (int unit : {kScreen, kOutputUnit}) {
      if (unit == kOutputUnit && st.io.nout != kOutputUnit) continue;
      for (int k = 0; k < before; ++k) textio::write(st, unit, "(' ',$)", {});
      textio::write(st, unit, "(A,$)", {d});
      for (int k = 0; k < after; ++k) textio::write(st, unit, "(' ',$)", {});
    }
  }
}

}  // namespace talven::input
