// Keyboard data entry: the title (and, for an input file, the form of the
// file and the old form's type lines), and rating data given as category
// counts (matrix form) from the keyboard or an input file.
#pragma once

#include "input/input.hpp"
#include "pipeline/run.hpp"
#include "state/state.hpp"

namespace talven::session {

// The dialogue's answers to the questions of the run of an input, asked at
// the keyboard.
pipeline::RunQuestions& dialogue_questions();

// input::readhl and input::readcmd with the dialogue's questions.
void readhl(State& st, Str<80>& ititle, int& iend);

void readcmd(State& st);

}  // namespace talven::session
