// The statistical tests of two conditions as the pipeline and its drivers
// name them.  The list is declared once, in the lowest layer that writes the
// names (results/test_kinds.hpp: the JSON results, the table, the summary);
// these are its names here.
#pragma once

#include "results/test_kinds.hpp"

namespace talven::pipeline {

using results::kTests;
using results::test_code;
using results::test_code_of_letter;
using results::test_name;
using results::test_names;
using results::test_of_code;
using results::TestKind;

}  // namespace talven::pipeline
