// PromptInput fed any keys: it ends (the keys run out), keeps the cursor on the grid, and a value
// it accepted is a finite float or an in-range integer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "testing/program_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hv::testing::ProgramHarness h;
  for (std::size_t i = 0; i < size; ++i) h.terminal.Key(std::string(1, static_cast<char>(data[i])));
  float real = 0;
  std::int16_t whole = 0;
  std::string text;
  h.Run([&](hv::Runtime& rt) {
    rt.console.MoveCursor(24, 70);
    while (true) {
      rt.console.PromptInput("V", real, {.question_mark = true});
      if (!std::isfinite(real)) std::abort();
      rt.console.PromptInput("", whole, {.keep_row = true});
      rt.console.PromptInput("T: ", text);
    }
  });
  auto pos = h.console.CursorPosition();
  if (pos.row < 1 || pos.row > 25 || pos.col < 1 || pos.col > 80) std::abort();
  return 0;
}
