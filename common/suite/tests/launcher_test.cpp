#include "suite/launcher.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

TEST(Launcher, OnlySuiteNamesMapToExecutables) {
  struct Case {
    const char* name;
    const char* exe;
  };
  const Case known[] = {{"EngCalc", "engcalc"},   {"SprgDes.exe", "sprgdes"}, {"COMPRAT", "comprat"},
                        {"PISTPOS", "pistpos"},   {"AirData", "airdata"},     {"TestCell", "testcell"},
                        {"Select", "haldravek"},  {"SELECT.EXE", "haldravek"}, {"camreg", "camreg"}};
  for (const auto& c : known) EXPECT_EQ(ExecutableFor(c.name), c.exe) << c.name;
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

}  // namespace
}  // namespace hv
