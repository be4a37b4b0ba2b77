// libFuzzer target: arbitrary bytes as a table (wide or long), an input file
// made from it and a reader study, through talven analyze, convert (both
// ways) and mrmc in this process (see tests/fuzz/fuzz_tables_entry.hpp).
// A run whose exit status, JSON results or round trip is wrong aborts, so
// that the fuzzer keeps the input.  Built by `make fuzz`; its corpus is kept
// under tests/fuzz/tables_corpus/ and replayed by the tests.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "../tests/fuzz/fuzz_tables_entry.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::error_code ec;
  std::filesystem::current_path(talven::fuzz::work_folder(), ec);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string faults = talven::fuzz::run_tables_on_input(data, size);
  if (!faults.empty()) {
    std::fprintf(stderr, "%s", faults.c_str());
    std::abort();
  }
  return 0;
}
