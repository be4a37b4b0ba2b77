// The command line's input, on the real program: an input it cannot use is
// named with its real reason (a folder, a FIFO, a device, a pipe, no
// permission, a file that is not text, lines ended by CR alone), and "-"
// reads the input from standard input, once, then analyses it as a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "process.hpp"

namespace talven {
namespace {

using namespace integrity;

const std::string kExamples = std::string(TALVEN_SOURCE_DIR) + "/examples/";

TEST(InputReasons, AnInputThatCannotBeUsedIsNamedWithItsRealReason) {
  Folder dir;
  const std::string good = read_file(kExamples + "paired_continuous.roc");
  fs::create_directory(dir / "folder.roc");
  ASSERT_EQ(::mkfifo((dir / "fifo.roc").c_str(), 0600), 0);
  write_file(dir / "nul.roc", std::string("Title\nVEN\n\"A\"\nCLL\n1\n\0" "2\n*\n3\n4\n*\n", 26));
  // UTF-16 with its byte-order mark, as Windows programs save "Unicode".
  std::string utf16 = "\xFF\xFE";
  for (char c : good) utf16 += std::string{c, '\0'};
  write_file(dir / "utf16.roc", utf16);
  std::string cr_only = good;
  for (char& c : cr_only)
    if (c == '\n') c = '\r';
  write_file(dir / "cr.roc", cr_only);
  struct Case {
    const char* command;
    const char* says;
  } cases[] = {
      {"talven analyze folder.roc", "folder.roc: cannot use the input file: it is a folder, not a file"},
      {"talven analyze fifo.roc", "fifo.roc: cannot use the input file: it is a FIFO (named pipe), not a regular file"},
      {"talven analyze /dev/zero", "/dev/zero: cannot use the input file: it is a device, not a regular file"},
      {"cat nul.roc | talven analyze /dev/stdin", "/dev/stdin: cannot use the input file: it is a pipe"},
      {"talven analyze nul.roc", "nul.roc: the input file is not a text file"},
      {"talven analyze utf16.roc", "utf16.roc: the input file is UTF-16 text"},
      {"talven analyze cr.roc", "cr.roc: the input file's lines end with CR alone"},
      {"talven analyze - < nul.roc", "-: the input file is not a text file"},
      {"talven analyze missing.roc", "missing.roc: cannot open the input file (no such file)"},
  };
  for (const Case& c : cases) {
    const int status = shell(dir, std::string(c.command) + " > out.txt 2> err.txt");
    const std::string err = read_file(dir / "err.txt");
    EXPECT_EQ(status, 1) << c.command << ": " << err;
    EXPECT_TRUE(contains(err, c.says)) << c.command << ": " << err;
    // One line says it: no notices about lines of a file that is no input.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.command << ": " << err;
  }
}

TEST(InputReasons, AFileWithoutPermissionToReadIsNamedSo) {
  // Root reads any file: the program then runs as the user nobody.
  std::string as_user;
  if (::geteuid() == 0) {
    if (std::system("command -v setpriv > /dev/null") != 0) GTEST_SKIP() << "running as root, without setpriv";
    as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  Folder dir;
  fs::copy_file(kExamples + "paired_continuous.roc", dir / "locked.roc");
  fs::permissions(dir / "locked.roc", fs::perms::none);
  const Outcome o = run(dir, as_user + "talven analyze locked.roc");
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(contains(o.err, "locked.roc: cannot open the input file: no permission to read it")) << o.err;
}

TEST(InputReasons, DashReadsStandardInputOnceAndAnalysesItAsTheFile) {
  Folder dir;
  for (const char* example : {"paired_continuous.roc", "three_tests.roc"}) {
    fs::copy_file(kExamples + example, dir / example);
    // Every data set alone and every pair: the input is read four or more
    // times from one reading of a pipe.
    const std::string options = " --each --all --quiet --json - --test area";
    const int s1 = shell(dir, std::string("talven analyze ") + example + options + " > file.json 2> file.err");
    const int s2 = shell(dir, std::string("cat ") + example + " | talven analyze -" + options +
                                  " > pipe.json 2> pipe.err");
    EXPECT_EQ(s1, 0) << example << ": " << read_file(dir / "file.err");
    EXPECT_EQ(s2, 0) << example << ": " << read_file(dir / "pipe.err");
    auto file = nlohmann::json::parse(read_file(dir / "file.json"));
    auto pipe = nlohmann::json::parse(read_file(dir / "pipe.json"));
    EXPECT_EQ(pipe["input"], "-");
    file.erase("input");
    pipe.erase("input");
    EXPECT_GE(file["analyses"].size(), 3u) << example;
    EXPECT_EQ(file, pipe) << example;
  }
}

}  // namespace
}  // namespace talven
