// A check for every program's screen tests: F1 typed in the middle of an answer shows the help page
// of that screen, and the key that leaves the page brings back the screen exactly, so the answer
// goes on as if F1 had never been typed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "testing/program_harness.h"

namespace hv::testing {

// `run` runs the program in the harness. `before` are the keys up to F1, `after` those after the
// key that leaves the help page; `title` is the title the page shows on row 1.
inline void ExpectHelpRoundTrip(const std::function<void(ProgramHarness&)>& run,
                                const std::string& before, const std::string& after,
                                const std::string& title) {
  SCOPED_TRACE(before);
  ProgramHarness plain(before + after);
  run(plain);

  ProgramHarness h(before);
  h.terminal.Key(keys::Extended(keys::kF1));
  h.terminal.Type("x" + after);  // x leaves the help page
  std::vector<Screen> reads;
  h.terminal.on_read = [&](const Screen& s) { reads.push_back(s); };
  run(h);
  const std::size_t f1 = before.size();
  ASSERT_GT(reads.size(), f1 + 2);
  const Screen& page = reads[f1 + 1];
  EXPECT_NE(page.Text(1, 1, 80).find(title), std::string::npos) << page.Dump();
  EXPECT_EQ(page.Text(25, 2, 25), " PRESS ANY KEY TO RETURN ") << page.Dump();
  EXPECT_TRUE(reads[f1 + 2].cells == reads[f1].cells) << reads[f1 + 2].Dump();
  EXPECT_EQ(reads[f1 + 2].cursor_row, reads[f1].cursor_row);
  EXPECT_EQ(reads[f1 + 2].cursor_col, reads[f1].cursor_col);
  EXPECT_TRUE(h.console.screen().cells == plain.console.screen().cells)
      << "with F1:\n"
      << h.Dump() << "\nwithout:\n"
      << plain.Dump();
}

}  // namespace hv::testing
