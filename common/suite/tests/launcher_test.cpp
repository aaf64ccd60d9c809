/*
 * Checks how a suite program's name becomes an executable and how control passes from one program
 * to another. Name lookup and path resolution are called directly. The hand-over uses a
 * RecordingLauncher, where RunProgram and EndProgram leave by throwing ProgramTransfer. A refused
 * call goes through SystemLauncher on a harness console, so that the screen can be read back.
 */
#include "suite/launcher.h"

#include <gtest/gtest.h>

#include "testing/program_harness.h"

namespace hv {
namespace {

TEST(Launcher, OnlySuiteNamesMapToExecutables) {
  struct Case {
    const char* name;
    const char* exe;
  };
  const Case known[] = {
      {"EngCalc", "engcalc"},  {"SprgDes.exe", "sprgdes"},  {"COMPRAT", "comprat"},
      {"PISTPOS", "pistpos"},  {"AirData", "airdata"},      {"TestCell", "testcell"},
      {"Select", "haldravek"}, {"SELECT.EXE", "haldravek"}, {"camreg", "camreg"}};
  for (const auto& c : known) EXPECT_EQ(ExecutableFor(c.name), c.exe) << c.name;
  // Only one .exe is dropped, and an executable's own name does not count unless it is also a
  // program name, so "haldravek" is refused although "Select" maps to it.
  for (const char* bad : {"sh", "../engcalc", "/bin/engcalc", "engcalc; rm -rf", "", ".exe",
                          "haldravek", "engcalc.exe.exe"}) {
    EXPECT_FALSE(ExecutableFor(bad).has_value()) << bad;
  }
}

TEST(Launcher, ResolvesBesideTheRunningProgramOnly) {
  std::string why;
  // The test executable's directory has no suite programs: the name is not looked up on PATH.
  auto path = ResolveProgram("EngCalc", why);
  if (path) {
    // rfind from position 0 can only match at the start, which makes this a prefix test.
    EXPECT_EQ(path->rfind(OwnDirectory() + "/", 0), 0u);
  } else {
    EXPECT_NE(why.find(OwnDirectory()), std::string::npos);
  }
  EXPECT_FALSE(ResolveProgram("bash", why).has_value());
  EXPECT_EQ(why, "not a program of the suite");
}

TEST(Launcher, RunAndEndThrowTheTransfer) {
  RecordingLauncher l;
  SuiteBlock b;
  b.stroke = 3.48f;
  try {
    l.RunProgram("COMPRAT", b);
    FAIL();
  } catch (const ProgramTransfer& t) {
    EXPECT_EQ(t.next_program, "COMPRAT");
    EXPECT_FLOAT_EQ(t.block.stroke, 3.48f);
  }
  try {
    l.EndProgram();
    FAIL();
  } catch (const ProgramTransfer& t) {
    EXPECT_TRUE(t.next_program.empty());
  }
}

TEST(Launcher, CallThatCannotStartShowsWhyThenRestoresTheBottomRow) {
  testing::ProgramHarness h("x");
  h.console.MoveCursor(25, 1);
  h.console.SetColors(0, 7);
  h.console.PrintText("F1 HELP");
  h.console.SetColors(15, 1);
  h.console.MoveCursor(10, 4);
  SystemLauncher l(h.console);
  bool seen = false;
  // The message is on the screen only while the launcher waits for a key, so it is sampled during
  // that read.
  h.terminal.on_read = [&](const Screen& s) { seen = s.Text(25, 1, 16) == "cannot start sh:"; };
  EXPECT_FALSE(l.CallProgram("sh"));
  EXPECT_TRUE(seen);
  EXPECT_EQ(h.Text(25), "F1 HELP");
  EXPECT_EQ(h.At(25, 1).bg, 7);
  // Column 30 lies past the text, so its own black background must come back too.
  EXPECT_EQ(h.At(25, 30).bg, 0);
  EXPECT_EQ(h.console.foreground(), 15);
  EXPECT_EQ(h.console.background(), 1);
  EXPECT_EQ(h.console.CursorPosition(), (CursorPos{10, 4}));
}

}  // namespace
}  // namespace hv
