// The dependency rule of the source folders: each folder of src/ includes
// only the folders below it (docs/ARCHITECTURE.md draws the same table).
// The test reads every #include "folder/..." line of src/ and fails on one
// that the table does not allow, naming the file, its line and the rule.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSrc = fs::path(TALVEN_SOURCE_DIR) / "src";

// What each folder may include besides itself.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"state", {}},
    {"numeric", {}},
    {"measures", {"numeric"}},
    {"results", {}},
    {"textio", {"state"}},
    {"input", {"textio", "state"}},
    {"prep", {"textio", "numeric", "state"}},
    {"report", {"textio", "numeric", "state"}},
    {"estimation", {"prep", "report", "textio", "numeric", "state"}},
    {"pipeline", {"input", "prep", "estimation", "report", "measures", "textio", "numeric", "state", "results"}},
    {"tables", {"pipeline", "input", "textio", "state", "results"}},
    {"mrmc", {"tables", "pipeline", "measures", "results", "input", "textio", "numeric", "state"}},
    {"power", {"mrmc", "results"}},
    {"session",
     {"pipeline", "input", "prep", "estimation", "report", "textio", "numeric", "state", "results"}},
    {"cli",
     {"pipeline", "tables", "mrmc", "power", "measures", "results", "input", "prep", "estimation", "report", "textio",
      "numeric", "state"}},
    // The Python module runs the commands, as main() does.
    {"python", {"cli", "state"}},
};

// Inclusions that break the rule and are known, each with the work that
// removes it.  The test fails when one of them is gone too, so that the list
// is kept true.
// (None today.)
const std::set<std::pair<std::string, std::string>> kPending = {};

struct Include {
  std::string file;
  int line;
  std::string from, to;
};

// The inclusions between the folders of `root`.
std::vector<Include> includes_between_folders(const fs::path& root) {
  std::vector<Include> out;
  const std::regex inc(R"re(^\s*#\s*include\s*"([a-z_]+)/[^"]+")re");
  for (const auto& folder : fs::directory_iterator(root)) {
    if (!folder.is_directory()) continue;
    const std::string from = folder.path().filename().string();
    for (const auto& f : fs::recursive_directory_iterator(folder.path())) {
      if (!f.is_regular_file()) continue;
      std::ifstream in(f.path());
      std::string text;
      int n = 0;
      while (std::getline(in, text)) {
        ++n;
        std::smatch m;
        if (std::regex_search(text, m, inc) && m[1] != from)
          out.push_back({fs::relative(f.path(), root).string(), n, from, m[1]});
      }
    }
  }
  return out;
}

TEST(IncludeRule, EveryFolderIncludesOnlyTheFoldersBelowIt) {
  const auto found = includes_between_folders(kSrc);
  ASSERT_FALSE(found.empty());
  std::set<std::pair<std::string, std::string>> pending_seen;
  for (const Include& i : found) {
    const auto rule = kAllowed.find(i.from);
    ASSERT_NE(rule, kAllowed.end()) << "src/" << i.from
                                    << " is not in the dependency table: add it here and in docs/ARCHITECTURE.md";
    if (rule->second.count(i.to)) continue;
    if (kPending.count({i.from, i.to})) {
      pending_seen.insert({i.from, i.to});
      continue;
    }
    ADD_FAILURE() << "src/" << i.file << ":" << i.line << ": " << i.from << " includes " << i.to
                  << ", which the dependency rule does not allow";
  }
  for (const auto& p : kPending)
    EXPECT_TRUE(pending_seen.count(p)) << p.first << " no longer includes " << p.second
                                       << ": remove it from the known exceptions";
}

// The scan itself, on a small tree of its own: an inclusion upwards is found
// with its file and line, whatever the spacing of the directive.
TEST(IncludeRule, TheScanFindsAnInclusionUpwards) {
  const fs::path root = fs::temp_directory_path() / ("talven_include_rule_" + std::to_string(::getpid()));
  fs::create_directories(root / "state");
  fs::create_directories(root / "textio");
  std::ofstream(root / "state" / "probe.hpp") << "#pragma once\n  # include \"session/session.hpp\"\n";
  std::ofstream(root / "textio" / "probe.cpp") << "#include \"state/state.hpp\"\n#include <vector>\n";
  const auto found = includes_between_folders(root);
  fs::remove_all(root);
  ASSERT_EQ(found.size(), 2u);
  for (const Include& i : found) {
    if (i.from == "state") {
      EXPECT_EQ(i.file, "state/probe.hpp");
      EXPECT_EQ(i.line, 2);
      EXPECT_EQ(i.to, "session");
      EXPECT_FALSE(kAllowed.at("state").count(i.to));
    } else {
      EXPECT_EQ(i.to, "state");
      EXPECT_TRUE(kAllowed.at("textio").count(i.to));
    }
  }
}

}  // namespace
