// Keyboard data entry: the title (and, for an input file, the form of the
// file and the old form's type lines), and rating data given as category
// counts (matrix form) from the keyboard or an input file.
#pragma once

#include "state/state.hpp"

namespace talven::session {

// Read the title into `ititle` (at most 60 characters) and, from an input
// file, recognise the file's form from the line after it (nfmt; for the old
// form prefs(4..13) and key(1)).  iend: in, 99 for an old-form file's second
// condition (no new-file question, no new-file lines); out, 0 normally, 1 at
// the end of the input, -1 when the old form's direction is not a number or
// the new file could not be created.
void readhl(State& st, Str<80>& ititle, int& iend);

// Read rating data given as counts per category for one or two conditions
// into vv, ww, sumn, sums, emn, ems, kat, ksn, itests and indcrv; write them
// into a new input file when one is being created (matrix or list form).
// errs.rderr = 1 when the input ended before the data were complete.
void readcmd(State& st);

}  // namespace talven::session
