#include "testing/program_harness.h"

namespace hv::testing {

ProgramHarness::ProgramHarness()
    : clock(DateTime{2026, 12, 22, 9, 5, 30}),
      console(terminal, clock, [this](std::string&) -> std::unique_ptr<PrintSink> {
        return std::make_unique<MemoryPrintSink>(&printed);
      }) {}

std::optional<ProgramTransfer> ProgramHarness::Run(const std::function<void(Runtime&)>& body) {
  Runtime rt{console, launcher, block};
  try {
    body(rt);
  } catch (const ScriptEnded&) {
    return std::nullopt;
  } catch (const ProgramTransfer& t) {
    return t;
  }
  return std::nullopt;
}

std::string ProgramHarness::Text(int row, int col, int length) const {
  if (length >= 0) return console.screen().Text(row, col, length);
  std::string s = console.screen().Text(row, col, kCols - col + 1);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace hv::testing
