// The input file of an analysis command (see input_file.hpp).
#include "cli/input_file.hpp"

#include <filesystem>

namespace talven::cli {

namespace fs = std::filesystem;

bool open_input_file(State& st, const std::string& path, std::string& why) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    why = "cannot open the input file (no such file)";
    return false;
  }
  st.sys.in2.open(path, std::ios::in | std::ios::binary);
  if (!st.sys.in2.is_open()) {
    why = "cannot open the input file";
    return false;
  }
  st.sys.in2_line = 0;
  st.io.nin = kInputUnit;
  st.io.nnew = 0;
  st.io.infname = fs::path(path).filename().string();
  return true;
}

void close_input_file(State& st) {
  if (st.sys.in2.is_open()) st.sys.in2.close();
}

}  // namespace talven::cli
