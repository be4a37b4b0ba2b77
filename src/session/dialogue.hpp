// The dialogues that set up a session and a run: the choice of files and of
// the screen and file detail, the data-type preferences of each data set, the
// number of data sets typed in, the data sets to analyse, and the statistical
// test with its false-positive fraction.
//
// Every routine writes its questions to the console, reads one 80-column
// answer line at a time and repeats a question after a wrong or empty answer.
// The end of console input raises EndOfInput, which the session's top level
// handles.
#pragma once

#include <string>

#include "state/state.hpp"

namespace talven::session {

// --- File set-up ------------------------------------------------------------

// The program's banner and a blank line on the screen: with the program's
// name at the start of a session, without it before typed data.
void banner(State& st, bool named);

// The file set-up dialogue: input file (unit 2) or typed data with or without
// a new input file (unit 12), output file (unit 3) in full or concise detail
// or none, and the screen detail.  Sets nin, nout, nnew, infname and
// prefs(1..3).  iend = 1 when the user quits at the first question, else 0.
void iofile(State& st, int& iend);

// Ask for the new input file with the save-file chooser and open it as unit
// 12 (nnew = 12).  Returns 0 on success, 1 when the file could not be created
// (nnew is then 0 again), 2 when the user kept an existing file of that name
// (after saying so; nothing was opened, nnew unchanged).
int mkinp(State& st);

// The open-file chooser for the input file: the full path in `pathname`, the
// name without its folder in `filename`.  True when the user chose a file;
// otherwise `why` names a refused file and the reason (empty when cancelled).
bool OpenFileDialog(State& st, Str<260>& pathname, Str<260>& filename, std::string& why);

// --- Data-type preferences ------------------------------------------------

// Typed data: list the data sets with their descriptions (the line is left
// open in the output file), choose the data sets to analyse and ask the
// preferences of each data set.
void kbd_prfs(State& st);

// The preferences of the data sets: asked at the keyboard (nin = 5), or read
// from the preference line of a current-form input file
// (input::read_preferences).  Fills prefs(4..13)
// for the selected data sets and the direction sign key(i) of each data set.
// Returns 0, or 1 when the input file ended before its preference line
// (after its message; the session then starts over).
int gprfs(State& st);


// --- Data-set and test selection ------------------------------------------

// The number of data sets to be typed in (1 to 5) into tstor.itests.
void ndata_sets(State& st);

// The data sets to analyse among tstor.itests: tstor.tindx(1), tstor.tindx(2)
// (equal for one data set alone); prf.all = 1 for every pair in turn (never
// cleared here).
void gettests(State& st);

// The statistical test for two conditions into blk1.tcode (1 bivariate, 2
// area, 3 TPF) and, for the TPF test, the false-positive fraction blk1.fp.
// Read from the input file when it holds them, otherwise from the keyboard
// (nin becomes 5).
void readt(State& st);

}  // namespace talven::session
