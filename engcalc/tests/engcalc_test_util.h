// Helpers for ENGCALC's screen tests: running the program in the harness and checking that a field
// waits, empty, at its place.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engcalc.h"
#include "testing/program_harness.h"

namespace engcalc::testing {

inline std::optional<hv::ProgramTransfer> RunEngCalc(hv::testing::ProgramHarness& h) {
  return h.Run([](hv::Runtime& rt) { EngCalc(rt).Run(); });
}

// The program waits at an empty inverse field of `width` cells at (row, column): the question was
// asked (again) in place.
inline void ExpectWaitingAt(const hv::testing::ProgramHarness& h, int row, int column, int width) {
  EXPECT_EQ(h.console.CursorPosition(), (hv::CursorPos{row, column})) << h.Dump();
  EXPECT_EQ(h.Text(row, column, width), std::string(static_cast<std::size_t>(width), ' '))
      << h.Dump();
  for (int c = column; c < column + width; ++c) {
    EXPECT_EQ(h.At(row, c).bg, 7) << "column " << c;
  }
  EXPECT_EQ(h.At(row, column + width).bg, 0) << "the field is " << width << " cells wide";
}

// Bright text (15 on 0) at (row, column).
inline void ExpectBright(const hv::testing::ProgramHarness& h, int row, int column) {
  EXPECT_EQ(h.At(row, column).fg, 15) << "row " << row << " column " << column;
  EXPECT_EQ(h.At(row, column).bg, 0) << "row " << row << " column " << column;
}

}  // namespace engcalc::testing
