// SPRGDES, the valve spring designer: a compression spring with ends closed and ground square,
// designed from a pair of valve loads and heights for one wire diameter or a range of them, or an
// existing spring analysed.
//
// The program is a loop over its screens (program start, new design, single wire, range listing,
// summaries, existing spring); every "start over" returns to the start of the loop, never by
// recursion. It ends only through EndProgram. Inputs that would leave a design without a result (a
// zero divisor, an overflow) are refused and asked again where they were asked, as out-of-range
// values are.
#pragma once

#include <string>
#include <string_view>

#include "spring_design.h"
#include "suite/program_main.h"

namespace sprgdes {

// The help pages of the program's screens (help.txt, built in).
extern const std::string_view kHelpText;

class SprgDes {
 public:
  explicit SprgDes(hv::Runtime& rt);
  // Runs until EndProgram (which throws the transfer out of Run).
  void Run();

  const SpringDesign& design() const { return design_; }

 private:
  // The screens of the program in the order a new design meets them; each screen returns the next.
  enum class Step {
    kStart,            // title block, new design or existing spring
    kNewDesign,        // diameters, loads, heights and material
    kRunOption,        // a range of wire diameters or a single one
    kRange,            // first wire diameter of the range
    kRangeList,        // the listing of the range
    kRangeStop,        // what to do after the listing
    kWireDiameter,     // one wire diameter
    kWireResult,       // its design at a glance
    kSummary,          // the design summary
    kExisting,         // an existing spring's figures
    kExistingSummary,  // its analysis
    kEnd,
  };

  static std::string_view HelpTopic(Step step);

  // Screens, each returning the step that comes next.
  void DrawTitleBlock();
  Step AskDesignKind();
  Step EnterNewDesign();
  void EnterMaterialFactors();
  Step AskRunOption();
  Step EnterRangeStart();
  Step ListWireRange();
  Step AskRangeStop();
  Step EnterWireDiameter();
  Step ShowWireResult();
  Step ShowDesignSummary();
  Step EnterExistingSpring();
  Step ShowExistingSummary();

  // Screen helpers.
  float ReadNumber(int row, int col);
  std::string ReadAnswer(int row, int col, std::string_view prompt = {},
                         bool question_mark = false);
  bool OutsideChosen() const;

  hv::Runtime& rt_;
  hv::Console& con_;
  SpringDesign design_;
};

}  // namespace sprgdes
