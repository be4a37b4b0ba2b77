// Text file choosers: the console stands in for the platform's file dialogs.
//
// A chooser writes one line naming what is asked and the file types offered,
// then reads one line: the path.  An empty line cancels.  The path is only
// ever used as a file name to open: it is never handed to a shell.
//
// Open chooser: a name that is an existing regular file as typed is taken as
// it is; otherwise a bare file name gets the default extension .roc.  Only an
// existing regular file is accepted; anything else is refused with the
// reason (no such file, a folder, not a regular file).
//
// Save chooser: a bare file name gets the default extension .txt.  A name
// ending in a folder separator, a folder, anything that exists but is not a
// regular file, a name longer than the 260-character buffers, and a file
// that this session already has open are refused with the reason.  When the
// file exists, the chooser asks on a line of its own whether to replace it;
// anything but yes keeps the file, so a file is never replaced without that
// yes.  The name checked is exactly the name then opened.
#pragma once

#include <string>
#include <string_view>

#include "state/state.hpp"

namespace talven::session {

// What a save chooser is asked for.
enum class SaveTarget { OutputFile, NewInputFile };

// How a chooser ended.
enum class Choice {
  Chosen,     // a file to open or to create: both names filled
  Cancelled,  // an empty line: both names blank
  Kept,       // the file exists and the user did not agree to replace it
  Refused,    // the name cannot be used; `why` says why
};

struct ChooserResult {
  Choice choice = Choice::Cancelled;
  std::string why;  // Refused: the line naming the file and the reason
  int code = 0;     // Refused: an error number standing for the reason
};

// Open chooser for the input file.  The full path goes to `pathname`, the
// name without its folder to `filename` (both blank when cancelled).
ChooserResult choose_open_file(State& st, Str<260>& pathname, Str<260>& filename);

// Save chooser for the output file or the new input file.
ChooserResult choose_save_file(State& st, SaveTarget target, Str<260>& pathname,
                               Str<260>& filename);

// The line that names a file and why it could not be opened: "<path>: <reason>"
// with the reason of a platform error number.
std::string open_failure(const std::string& path, int code);

// `path` with `ext` (without its point) appended when its last component is
// a bare file name without an extension (not empty, ".", or "..").
std::string with_default_extension(std::string_view path, std::string_view ext);

// The last component of `path` (the name without its folder).
std::string base_name(std::string_view path);

}  // namespace talven::session
