// Which kind of input a file is (the input folder's own test, which the
// dialogue asks too), under the names the table readers use.
#pragma once

#include "input/input_kind.hpp"

namespace talven::tables {

using input::Detected;
using input::detect_input;
using input::detect_input_file;
using input::extension;
using input::InputKind;
using input::table_given;

}  // namespace talven::tables
