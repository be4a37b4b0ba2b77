// libFuzzer target: arbitrary bytes as the input file of a whole session
// (reading, categorisation, analysis and report).  Built by `make fuzz`;
// the corpus it grows is kept under tests/fuzz/corpus/ and replayed by the
// tests.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "../tests/fuzz/fuzz_entry.hpp"

// Work in the private folder, so that a file the session might write under a
// bare name (a new input file chosen by a mutated dialogue) stays there.  The
// corpus folders are given to the fuzzer by their full paths.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::error_code ec;
  std::filesystem::current_path(talven::fuzz::work_folder(), ec);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talven::fuzz::run_session_on_input(data, size);
  return 0;
}
