// The dialogue's answers to the questions of the run of an input (the
// number of data sets typed and their preferences, the data sets to
// analyse, converting an old-form file, the form of a new input file, the
// test), each asked at the keyboard with the dialogue's own routines, and
// the readers of the title and the matrices with them.
#include "session/keyboard_entry.hpp"

#include <string>

#include "session/dialogue.hpp"
#include "textio/answers.hpp"
#include "textio/format.hpp"

namespace talven::session {

namespace {

// The old-form question whether to convert the file; only "Y" or "y" alone
// in the first 12 columns of the answer counts as yes.  Not asked when
// nobody is at the keyboard (no new file).
bool ask_new_file(State& st) {
  if (st.sys.unattended) return false;
  textio::write(st, kScreen,
                "(1X,' The input file is in the OLD file format. ',/,'  Do you wish to create a new "
                "input file? ','(y/n)')",
                {});
  std::string answer;
  textio::read_raw(st, kKeyboard, answer);
  answer.resize(12, ' ');
  if (answer[0] != 'Y' && answer[0] != 'y') return false;
  return answer.find_first_not_of(' ', 1) == std::string::npos;
}

class DialogueQuestions : public pipeline::RunQuestions {
 public:
  bool convert_old_file(State& st, bool continuous) override {
    if (continuous) {
      // Asked again while the user keeps an existing file of the name.
      int made = 2;
      while (made == 2 && ask_new_file(st)) made = mkinp(st);
      return made != 1;
    }
    while (ask_new_file(st) && mkinp(st) != 0) {
    }
    return true;
  }
  void choose_datasets(State& st) override { gettests(st); }
  void typed_datasets(State& st) override {
    banner(st, false);
    ndata_sets(st);
  }
  void typed_preferences(State& st) override { kbd_prfs(st); }
  void choose_test(State& st) override { readt(st); }
  char new_file_form(State& st) override {
    char form = 'M';
    for (;;) {
      textio::write_free(st, kScreen, {"Do you wish to create a (M)atrix or ", "(L)ist input file?"});
      if (textio::chkval(st, form, 'M', 'L') == 0) break;
    }
    return form;
  }
};

}  // namespace

pipeline::RunQuestions& dialogue_questions() {
  static DialogueQuestions questions;
  return questions;
}

void readhl(State& st, Str<80>& ititle, int& iend) { input::readhl(st, ititle, iend, &dialogue_questions()); }

void readcmd(State& st) { input::readcmd(st, &dialogue_questions()); }

}  // namespace talven::session
