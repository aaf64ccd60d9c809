// PISTPOS, the camshaft timing utility: for one camshaft on one engine it takes stroke, RPM and rod
// length and the four valve events, and lists piston position (inches and percent of the stroke)
// and piston speed at each event and at the two lobe centrelines. New events for the same engine,
// another camshaft, or back to ENGCALC.
#pragma once

#include <string>
#include <string_view>

#include "calc.h"
#include "suite/program_main.h"

namespace pistpos {

// The help pages of the program's screens (help.txt, built in).
extern const std::string_view kHelpText;

class PistPos {
 public:
  explicit PistPos(hv::Runtime& rt);
  // Runs until "DO ANOTHER CAMSHAFT?" is answered other than Y, which hands over to "EngCalc".
  void Run();

 private:
  void Header();
  void AskEngine();
  void AskEvents();
  void DrawTable();
  bool AskNewDegrees();
  bool AskAnotherCamshaft();

  // Asks a figure at (row, col) until it is above 0 and, for the rod (stroke_for_rod above 0),
  // longer than half that stroke; a refused figure is wiped and asked again in place.
  float AskAboveZero(int row, int col, std::string_view prompt, float stroke_for_rod = 0);
  float AskEvent(int row, int col, std::string_view prompt);
  bool AskYes(int col);

  hv::Runtime& rt_;
  hv::Console& con_;

  std::string by_;
  std::string engine_name_;
  std::string camshaft_id_;
  Engine engine_;
  ValveEvents events_;
};

}  // namespace pistpos
