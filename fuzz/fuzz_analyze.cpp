// libFuzzer target: arbitrary bytes as the input file of `talven analyze`
// (reading, the tables' detection, categorisation, the analyses, the report,
// the JSON and the plot), run in this process.  Built by `make fuzz`; its
// corpus is shared with fuzz_session's (tests/fuzz/corpus/), which the tests
// replay through both front ends.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "../tests/fuzz/fuzz_analyze_entry.hpp"

// Work in the private folder, so that nothing is written elsewhere; the
// corpus folders are given to the fuzzer by their full paths.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::error_code ec;
  std::filesystem::current_path(talven::fuzz::work_folder(), ec);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talven::fuzz::run_analyze_on_input(data, size);
  return 0;
}
