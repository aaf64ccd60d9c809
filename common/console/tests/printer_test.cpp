#include "console/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/work_dir.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

// Each test runs in a folder of its own, as the printer file goes to the current folder.
class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("HALDRAVEK_PRINTER"); }
  void TearDown() override { unsetenv("HALDRAVEK_PRINTER"); }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Print(std::string_view text, bool expect_ok = true) {
    std::string error;
    auto sink = OpenSystemPrinter(error);
    ASSERT_TRUE(sink);
    sink->Write(text);
    EXPECT_EQ(sink->Close(error), expect_ok) << error;
  }
  hv::testing::WorkDir work_{"hv-printer"};
  const fs::path dir_ = work_.path();
};

TEST_F(PrinterTest, WithoutSettingListsAreAppendedToTheFileAsUtf8) {
  Print("\xDA\xC4\xBF list one\n");
  Print("list two\n");
  EXPECT_EQ(Read("lpt1.txt"), "┌─┐ list one\nlist two\n");
}

TEST_F(PrinterTest, CommandGetsTheListOnStdinAndNothingTypedIsRunByAShell) {
  // The print command: a script that keeps what it receives.
  std::ofstream(dir_ / "fake-lp") << "#!/bin/sh\necho \"args: $*\" > received\ncat >> received\n";
  fs::permissions(dir_ / "fake-lp", fs::perms::owner_all);
  setenv("HALDRAVEK_PRINTER", (dir_ / "fake-lp").c_str(), 1);
  // Text that a shell would run if it ever saw it.
  Print("part $(touch pwned1); touch pwned2 `touch pwned3`\n");
  EXPECT_EQ(Read("received"), "args: \npart $(touch pwned1); touch pwned2 `touch pwned3`\n");
  EXPECT_FALSE(fs::exists("pwned1") || fs::exists("pwned2") || fs::exists("pwned3"));
  EXPECT_FALSE(fs::exists("lpt1.txt"));
}

TEST_F(PrinterTest, SettingIsSplitIntoWordsNotGivenToAShell) {
  std::ofstream(dir_ / "fake-lp") << "#!/bin/sh\necho \"$#:$1:$2\" > received\ncat > /dev/null\n";
  fs::permissions(dir_ / "fake-lp", fs::perms::owner_all);
  setenv("HALDRAVEK_PRINTER", ((dir_ / "fake-lp").string() + " -d office;touch pwned").c_str(), 1);
  Print("x\n");
  EXPECT_EQ(Read("received"), "3:-d:office;touch\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(PrinterTest, AListTheCommandCannotTakeIsKeptInTheFile) {
  setenv("HALDRAVEK_PRINTER", "/nonexistent/lp", 1);
  Print("kept\n", false);
  EXPECT_EQ(Read("lpt1.txt"), "kept\n");
  setenv("HALDRAVEK_PRINTER", "false", 1);
  Print("kept too\n", false);
  EXPECT_EQ(Read("lpt1.txt"), "kept\nkept too\n");
}

}  // namespace
}  // namespace hv
