// A program of the layers below the terminal: the suite block, the launcher and a keyed field on
// the console with no terminal behind it. The tests only check what it links; they never run it.
#include "console/console.h"
#include "fields/edit_fields.h"
#include "suite/launcher.h"
#include "suite/program_main.h"
#include "suite/suite_block.h"

namespace {

class NoTerminal final : public hv::Terminal {
 public:
  void Render(const hv::Screen&) override {}
  std::string ReadKey(bool) override { return "\r"; }
  void Beep() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (auto code = hv::HandleArguments(argc, argv, {"probe", "layer probe", "", {}})) return *code;
  NoTerminal terminal;
  hv::FixedClock clock({});
  hv::Console console(terminal, clock);
  hv::SystemLauncher launcher(console);
  hv::SuiteBlock block = hv::SuiteBlockFromEnvironment();
  float value = 1;
  hv::EditNumber(console, launcher, block, 3, 10, 8, value);
  return hv::EncodeSuiteBlock(block).empty() ? 1 : 0;
}
