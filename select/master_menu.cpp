#include "select/master_menu.h"

#include <array>
#include <string>

namespace select_menu {
namespace {

struct Entry {
  const char* program;  // suite program name
  const char* label;
  bool takes_block;
};

constexpr std::array<Entry, 7> kEntries = {{
    {"EngCalc", "ENGCALC    ENGINE CALCULATORS AND UTILITY PROGRAMS", true},
    {"CAMREG", "CAMREG     CAMSHAFT MASTER LIST AND RECOMMENDED PARTS", false},
    {"SprgDes.exe", "SPRGDES    VALVE SPRING DESIGN", false},
    {"COMPRAT", "COMPRAT    COMPRESSION RATIO", true},
    {"AirData", "AIRDATA    ATMOSPHERIC UTILITIES", true},
    {"TestCell", "TESTCELL   DYNAMOMETER UTILITIES", true},
    {"PISTPOS", "PISTPOS    VALVE TIMING VERSUS PISTON POSITION", true},
}};
constexpr int kQuit = 8;

std::string Trimmed(double v) {
  std::string s = hv::FormatNumber(v);
  auto b = s.find_first_not_of(' ');
  auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

}  // namespace

void FillBlock(hv::SuiteBlock& block) {
  block.suiteFlag = 1;
  block.makerNames = {"", "AMC", "BUICK", "CHEVROLET", "CHRYSLER", "FORD", "OLDSMOBILE", "PONTIAC"};
}

MasterMenu::MasterMenu(hv::Runtime& rt) : rt_(rt) {}

void MasterMenu::Draw() {
  hv::Console& c = rt_.console;
  c.SetColors(7, 0);
  c.ClearScreen();
  c.SetColors(15, 0);
  c.MoveCursor(1, 2);
  c.PrintText(c.DateText());
  c.MoveCursor(1, 71);
  c.PrintText(c.TimeText());
  c.MoveCursor(2, 27);
  c.PrintText("HALDRAVEK ENGINE UTILITIES");
  c.MoveCursor(4, 34);
  c.PrintText("MASTER MENU");
  c.SetColors(7, 0);
  for (int i = 0; i < static_cast<int>(kEntries.size()); ++i) {
    c.MoveCursor(7 + 2 * i, 14);
    c.PrintText(std::to_string(i + 1) + "  " + kEntries[static_cast<std::size_t>(i)].label);
  }
  c.MoveCursor(7 + 2 * static_cast<int>(kEntries.size()), 14);
  c.PrintText(std::to_string(kQuit) + "  QUIT");
  if (rt_.block.bore != 0 || rt_.block.stroke != 0) {
    c.MoveCursor(24, 14);
    c.PrintText("Bore: " + Trimmed(rt_.block.bore) + "  Stroke: " + Trimmed(rt_.block.stroke));
  }
}

void MasterMenu::Run() {
  FillBlock(rt_.block);
  while (true) {
    Draw();
    std::int16_t choice = 0;
    while (true) {
      rt_.console.MoveCursor(23, 14);
      rt_.console.PrintText("ENTER OPTION: ");
      rt_.console.PrintBlanks(10);
      rt_.console.MoveCursor(23, 28);
      rt_.console.PromptInput("", choice);
      if (choice >= 1 && choice <= kQuit) break;
      rt_.console.Beep();
    }
    if (choice == kQuit) {
      rt_.console.SetColors(7, 0);
      rt_.console.ClearScreen();
      rt_.launcher.EndProgram();
    }
    const Entry& e = kEntries[static_cast<std::size_t>(choice - 1)];
    if (e.takes_block) rt_.launcher.RunProgram(e.program, rt_.block);
    rt_.launcher.CallProgram(e.program);
  }
}

}  // namespace select_menu
