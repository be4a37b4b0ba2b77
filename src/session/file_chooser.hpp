// Text file choosers: the console stands in for the platform's file dialogs.
//
// A chooser writes one line naming what is asked and the file types offered,
// then reads one line: the path.  An empty line cancels.  A name typed
// without an extension gets the chooser's default extension (.roc to open,
// .txt to save).  The open chooser accepts only an existing readable file.
// The save chooser, when the file exists, asks on a line of its own whether
// to replace it; anything but yes cancels, so a file is never replaced
// without that yes.  The path is only ever used as a file name to open.
#pragma once

#include <string>
#include <string_view>

#include "state/state.hpp"

namespace talven::session {

// What a save chooser is asked for.
enum class SaveTarget { OutputFile, NewInputFile };

// Open chooser for the input file.  On confirmation: true, the full path in
// `pathname`, the name without its folder in `filename`.  Cancelled: false,
// both blank.  A file that does not exist or cannot be read: false, with the
// names as typed (so the caller can name the file it could not open).
bool choose_open_file(State& st, Str<260>& pathname, Str<260>& filename);

// Save chooser for the output file or the new input file.  True with the
// names filled when the user gave a new file or agreed to replace an
// existing one; false with both blank otherwise.
bool choose_save_file(State& st, SaveTarget target, Str<260>& pathname,
                      Str<260>& filename);

// `path` with `ext` (without its point) appended when its last component has
// no extension.
std::string with_default_extension(std::string_view path, std::string_view ext);

// The last component of `path` (the name without its folder).
std::string base_name(std::string_view path);

}  // namespace talven::session
