// libFuzzer target: arbitrary bytes as the input file of a whole session
// (reading, categorisation, analysis and report).  Built by `make fuzz`;
// the corpus it grows is kept under tests/fuzz/corpus/ and replayed by the
// tests.
#include <cstddef>
#include <cstdint>

#include "../tests/fuzz/fuzz_entry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talven::fuzz::run_session_on_input(data, size);
  return 0;
}
