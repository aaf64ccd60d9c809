// Long runs: 100,000 calculations in one run of ENGCALC (answering Y to the repeat question) and
// 100,000 questions in one run of TESTCELL, through the scripted terminal. Prints the resident
// memory and how far the stack has grown at key reads since the first thousand repeats; both must
// stay flat.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "engcalc/engcalc.h"
#include "testcell/testcell.h"
#include "testing/program_harness.h"

namespace {

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages_total = 0, pages_resident = 0;
  statm >> pages_total >> pages_resident;
  return pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs `program` with `first` typed once and `repeat` typed `count` times, feeding the keys in
// batches so that the key list itself does not grow the memory being measured.
void LongRun(const char* name, const std::string& first, const std::string& repeat, long count,
             long questions_per_repeat, const std::function<void(hv::Runtime&)>& program) {
  hv::testing::ProgramHarness h(first);
  long fed = 0;
  long checkpoint = 1000;
  std::uintptr_t stack_at_start = 0;
  std::printf("%s: %ld repeats (%ld questions)\n", name, count, count * questions_per_repeat);
  std::printf("  %10s %12s %14s\n", "repeats", "RSS KiB", "stack growth");
  auto feed = [&] {
    for (int i = 0; i < 100 && fed < count; ++i, ++fed) h.terminal.Type(repeat);
  };
  feed();
  h.terminal.on_read = [&](const hv::Screen&) {
    if (h.terminal.keys_left() < repeat.size() * 10) {
      long done = fed - static_cast<long>(h.terminal.keys_left() / repeat.size());
      if (stack_at_start == 0) stack_at_start = h.terminal.deepest_stack;
      if (done >= checkpoint) {
        std::printf("  %10ld %12ld %14ld\n", done, ResidentKiB(),
                    static_cast<long>(stack_at_start - h.terminal.deepest_stack));
        checkpoint *= 10;
      }
      feed();
    }
  };
  h.Run(program);
  std::printf("  %10ld %12ld %14ld  (end; %llu keys)\n", fed, ResidentKiB(),
              static_cast<long>(stack_at_start - h.terminal.deepest_stack),
              static_cast<unsigned long long>(h.terminal.keys_read));
}

}  // namespace

int main() {
  // Option 1 (displacement known: 350 cubic inches, 6000 RPM, modified some), then Y again.
  LongRun("ENGCALC displacement and air flow", "1\r", "Y\r350\r6000\r2\rY\r", 100000, 5,
          [](hv::Runtime& rt) { engcalc::EngCalc(rt).Run(); });
  // Option 1 (observed horsepower) with its values typed once, then repeated with the values kept:
  // three questions and the repeat question each time.
  LongRun("TESTCELL observed horsepower", "1\r5252\r100\r\r\r", "\r\r\r\r", 25000, 4,
          [](hv::Runtime& rt) { testcell::TestCell(rt).Run(); });
  return 0;
}
