// ENGCALC's menus, the keyed field, the header, the closing question and the hand-over to the other
// programs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "engcalc_test_util.h"
#include "terminal/scripted_terminal.h"

namespace engcalc {
namespace {

using engcalc::testing::ExpectWaitingAt;
using engcalc::testing::RunEngCalc;
using hv::testing::ProgramHarness;

TEST(Screen1, TextsHeaderAndOptionField) {
  ProgramHarness h;
  // The harness gets no keys, so the program stops at its first question. The result is empty
  // because a transfer comes back only when another program is to start.
  EXPECT_FALSE(RunEngCalc(h));
  // One-digit options start at column 20 and two-digit ones at column 19, which keeps the units
  // digits aligned in column 20.
  const std::vector<std::tuple<int, int, std::string>> lines = {
      {1, 23, "ADDITIONAL HALDRAVEK UTILITY PROGRAMS"},
      {3, 30, "SCREEN # 1 of 2"},
      {5, 20, "1  CUBIC INCH DISPLACEMENT / CFM AIR FLOW CALCULATION"},
      {6, 20, "2  VALVE SPRING RATE & LOAD PRESSURE CALCULATION"},
      {7, 20, "3  AXLE RATIO / MPH / TIRE DIA., OR CIRCUMFERENCE CALCULATION"},
      {8, 20, "4  COMPRESSION RATIO CALCULATION / WITH PISTON DATA"},
      {9, 20, "5  TUNED INTAKE STACK LENGTH CALCULATION"},
      {10, 20, "6  EXHAUST HEADER LENGTH & INSIDE DIA. CALCULATION"},
      {11, 20, "7  DRAG RACE-BHP CALCULATION"},
      {12, 20, "8  PISTON VELOCITY CALCULATION"},
      {13, 20, "9  PISTON ACCELERATION CALCULATION"},
      {14, 19, "10  TURBOCHARGER COMPRESSOR CALCULATION"},
      {15, 19, "11  SWEPT VOLUME RELATIVE TO CRANK ANGLE CALCULATION"},
      {16, 19, "12  MARINE ENGINE 60% RULE CALCULATION"},
      {17, 19, "13  OVAL TRACK TIRE STAGGER CALCULATION"},
      {18, 19, "14  VALVE TIMING VERSUS PISTON POSITION & VELOCITY"},
      {19, 19, "15  GO TO UTILITY PROGRAM      SCREEN # 2"},
      {22, 1, "ENTER OPTION"},
  };
  for (const auto& [row, col, text] : lines) {
    EXPECT_EQ(h.Text(row, col, static_cast<int>(text.size())), text) << h.Dump();
    EXPECT_EQ(h.At(row, col).fg, 7);
  }
  // Header: date and time bright on row 1, the escape hint inverse on row 25.
  EXPECT_EQ(h.Text(1, 2, 10), "12-22-2026");
  // Eight characters from column 71 end at column 78, the last cell of the time, whose brightness
  // is checked below.
  EXPECT_EQ(h.Text(1, 71, 8), "09:05:30");
  engcalc::testing::ExpectBright(h, 1, 2);
  engcalc::testing::ExpectBright(h, 1, 78);
  EXPECT_EQ(h.Text(25, 1, 33), "  PRESS ESC KEY FOR MASTER MENU  ");
  // The hint is read as 33 cells, but only columns 2 to 32 are inverse. The blanks at columns 1
  // and 33 keep the normal background.
  for (int c = 2; c <= 32; ++c) {
    EXPECT_EQ(h.At(25, c).fg, 0);
    EXPECT_EQ(h.At(25, c).bg, 7);
  }
  EXPECT_EQ(h.At(25, 1).bg, 0);
  EXPECT_EQ(h.At(25, 33).bg, 0);
  ExpectWaitingAt(h, 22, 14, 2);
}

TEST(Screen2, TextsAndBackToScreen1) {
  ProgramHarness h("15\r");
  EXPECT_FALSE(RunEngCalc(h));
  EXPECT_EQ(h.Text(1, 28, 25), "HALDRAVEK UTILITY PROGRAM");
  EXPECT_EQ(h.Text(3, 35, 10), "SCREEN # 2");
  EXPECT_EQ(h.Text(6, 19, 23), "16  ATMOSPHERIC UTILITY");
  EXPECT_EQ(h.Text(8, 19, 23), "17  DYNAMOMETER UTILITY");
  EXPECT_EQ(h.Text(10, 19, 23), "18  VALVE SPRING DESIGN");
  EXPECT_EQ(h.Text(12, 19, 40), "19  (Back to Utility Program Screen # 1)");
  // Row 5 held option 1 on screen 1 and screen 2 prints nothing there, so any leftover text would
  // show up in this row.
  EXPECT_EQ(h.Text(5), "") << "screen 1 was cleared";
  EXPECT_EQ(h.Text(25, 2, 31), " PRESS ESC KEY FOR MASTER MENU ");
  EXPECT_EQ(h.Text(1, 71, 8), "09:05:30");
  ExpectWaitingAt(h, 22, 14, 2);

  ProgramHarness back("15\r19\r");
  EXPECT_FALSE(RunEngCalc(back));
  EXPECT_EQ(back.Text(3, 30, 15), "SCREEN # 1 of 2");
}

// A clock that moves one second at every reading, so that a redrawn header shows.
class TickingClock final : public hv::Clock {
 public:
  // The first reading gives 09:05:00 and each later one a second more. Seconds are not carried
  // into minutes, so scripts run with this clock must stay short.
  hv::DateTime Now() override { return {2026, 12, 22, 9, 5, ticks_++}; }

 private:
  int ticks_ = 0;
};

// Runs ENGCALC with the ticking clock; returns the screen's row 1 time after the keys ran out.
struct TickingRun {
  explicit TickingRun(std::string_view keys) : console(terminal, clock) {
    terminal.Type(keys);
    hv::Runtime rt{console, launcher, block};
    try {
      // The harness is bypassed here to put in the ticking clock, so the exception raised when the
      // keys run out has to be caught here. The screen then stays readable as the program left it.
      EngCalc(rt).Run();
    } catch (const hv::ScriptEnded&) {
    }
  }
  std::string Time() const { return console.screen().Text(1, 71, 8); }
  // Members are built in the order of declaration, and the console takes the terminal and the
  // clock in its constructor, so both must stay above it.
  hv::ScriptedTerminal terminal;
  TickingClock clock;
  hv::Console console;
  hv::RecordingLauncher launcher;
  hv::SuiteBlock block;
};

TEST(Screen1, OptionsThatDoNotExistAreAskedAgainWithoutRedraw) {
  const std::string first_time = TickingRun("").Time();
  // Screen 1 offers 1 to 15, so 0 and 16 lie just outside the range, although 16 exists on screen
  // 2. The last script chains three refusals to show that they do not add up to a redraw.
  for (const char* keys : {"0\r", "16\r", "AB\r", "\r", "-1\r", "0\r16\rAB\r"}) {
    SCOPED_TRACE(keys);
    TickingRun run(keys);
    EXPECT_EQ(run.Time(), first_time) << "screen 1 was drawn again";
    EXPECT_EQ(run.console.screen().Text(3, 30, 15), "SCREEN # 1 of 2");
    EXPECT_EQ(run.console.CursorPosition(), (hv::CursorPos{22, 14}));
    EXPECT_EQ(run.console.screen().Text(22, 14, 2), "  ");
  }
  // A real choice does redraw: screen 2, then "1" there is asked again in place.
  TickingRun screen2("15\r");
  // Both runs draw screen 1 and then screen 2, so they read the clock equally often unless the
  // refused "1" causes another drawing. Equal times therefore prove that there was none.
  TickingRun screen2_again("15\r1\r");
  EXPECT_NE(screen2.Time(), first_time);
  EXPECT_EQ(screen2_again.Time(), screen2.Time());
  EXPECT_EQ(screen2_again.console.screen().Text(3, 35, 10), "SCREEN # 2");
}

TEST(Screen1, OptionIsTheLeadingNumberRounded) {
  struct Case {
    const char* keys;
    int row;
    int col;
    std::string text;
  };
  // Each case is recognised by the title of the calculator it opens, since the option itself is no
  // longer on the screen.
  const Case cases[] = {
      {".9\r", 1, 24, "HALDRAVEK ENGINE CFM AIR FLOW PROGRAM"},  // 0.9 rounds to 1
      {".5\r", 1, 24, "HALDRAVEK ENGINE CFM AIR FLOW PROGRAM"},  // a half rounds away from 0
      {"1E\r", 1, 24, "HALDRAVEK ENGINE CFM AIR FLOW PROGRAM"},  // an exponent without digits
      {" 7\r", 1, 30, "APPROXIMATE HORSEPOWER"},                 // leading blank
      {"2x\r", 1, 21, "HALDRAVEK VALVE SPRING RATE AND LOAD PROGRAM"},
      {"5.\r", 1, 31, "HALDRAVEK PROGRAM"},
      {"123\r", 1, 25, "HALDRAVEK MARINE ENGINE 60% RULE"},  // the third key is dropped: 12
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ProgramHarness h(c.keys);
    EXPECT_FALSE(RunEngCalc(h));
    EXPECT_EQ(h.Text(c.row, c.col, static_cast<int>(c.text.size())), c.text) << h.Dump();
  }
}

TEST(AskFieldKeys, WidthLimitBackspaceAndExtendedKeys) {
  // Typed without Enter: the field shows what was kept.
  ProgramHarness dropped("123");
  // The two kept digits fill columns 14 and 15, and the blank at column 16 shows that the "3" was
  // not drawn past the field.
  RunEngCalc(dropped);
  EXPECT_EQ(dropped.Text(22, 14, 3), "12 ");
  EXPECT_EQ(dropped.At(22, 14).fg, 15);
  EXPECT_EQ(dropped.At(22, 14).bg, 0);
  EXPECT_EQ(dropped.At(22, 16).bg, 0);

  // Two backspaces in the empty field do nothing, then "8" is typed and erased, and "7" takes its
  // place at column 14.
  ProgramHarness edited("\b\b8\b7");
  RunEngCalc(edited);
  EXPECT_EQ(edited.Text(22, 14, 2), "7 ");
  EXPECT_EQ(edited.At(22, 15).bg, 7) << "the emptied cell is inverse again";

  // A function key other than F1 (help) adds both of its characters, even past the width; "2" is
  // then dropped.
  ProgramHarness fkey("1");
  // The key arrives as character 0 followed by its scan code, 60, which is "<" in ASCII. With "1"
  // at column 14 they land at columns 15 and 16, making three characters in a field of two.
  fkey.terminal.Key(hv::keys::Extended(hv::keys::kF1 + 1));
  fkey.terminal.Type("2");
  RunEngCalc(fkey);
  EXPECT_EQ(fkey.Text(22, 14, 1), "1");
  EXPECT_EQ(fkey.At(22, 15).ch, 0);
  EXPECT_EQ(fkey.Text(22, 16, 1), "<");
}

TEST(AskFieldKeys, FunctionKeyAnswerCountsAsItsLeadingNumber) {
  ProgramHarness h("7");
  // The arrow key's two characters follow the "7" in the answer. Reading the number ends at the
  // first of them, so option 7 is chosen.
  h.terminal.Key(hv::keys::Extended(hv::keys::kLeft));
  h.terminal.Type("\r");
  RunEngCalc(h);
  EXPECT_EQ(h.Text(1, 30, 22), "APPROXIMATE HORSEPOWER");
}

TEST(Dispatch, OtherProgramsStartWithTheBlock) {
  struct Case {
    const char* keys;
    const char* program;
  };
  // Escape is tried on both menus, at a calculator's first question and after a half-typed "60";
  // it leads to the same program from all four places.
  for (const Case& c :
       {Case{"4\r", "COMPRAT"}, Case{"14\r", "PISTPOS"}, Case{"15\r16\r", "AirData"},
        Case{"15\r17\r", "TestCell"}, Case{"\x1b", "Select"}, Case{"15\r\x1b", "Select"},
        Case{"1\r\x1b", "Select"}, Case{"5\r60\x1b", "Select"}}) {
    SCOPED_TRACE(c.keys);
    ProgramHarness h(c.keys);
    // These values are set before the run and looked for in the transfer, which shows that the
    // block is handed on with its contents.
    h.block.suiteFlag = 1;
    h.block.makerNames[1] = "MAKER ONE";
    const auto t = RunEngCalc(h);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->next_program, c.program);
    EXPECT_EQ(t->block.suiteFlag, 1);
    EXPECT_EQ(t->block.makerNames[1], "MAKER ONE");
    // A hand-over is reported through the returned transfer alone; the launcher is used only for a
    // child program that comes back.
    EXPECT_TRUE(h.launcher.calls.empty());
  }
}

TEST(Dispatch, SpringDesignerRunsAsAChildThenScreen1) {
  // A child that fails to start is treated like one that ran: the program carries on at screen 1,
  // not at screen 2 where the option was chosen.
  for (const bool started : {true, false}) {
    ProgramHarness h("15\r18\r");
    h.launcher.call_result = started;
    EXPECT_FALSE(RunEngCalc(h));
    EXPECT_EQ(h.launcher.calls, std::vector<std::string>{"SprgDes.exe"});
    EXPECT_EQ(h.Text(3, 30, 15), "SCREEN # 1 of 2");
    EXPECT_EQ(h.Text(6, 20, 48), "2  VALVE SPRING RATE & LOAD PRESSURE CALCULATION");
    ExpectWaitingAt(h, 22, 14, 2);
  }
}

TEST(Dispatch, EscapeInAFieldLeavesNormalColours) {
  ProgramHarness h("1\r\x1b");
  const auto t = RunEngCalc(h);
  ASSERT_TRUE(t);
  // The next print would be in 7/0: check through the console itself.
  h.console.MoveCursor(24, 1);
  h.console.PrintText("X");
  EXPECT_EQ(h.At(24, 1).fg, 7);
  EXPECT_EQ(h.At(24, 1).bg, 0);
}

// The intake stack calculator is the shortest screen: RPM 6000, then the closing question.
constexpr const char* kIntake = "5\r6000\r";

TEST(AskAgain, DefaultNFieldAndItsAnswers) {
  ProgramHarness h(kIntake);
  EXPECT_FALSE(RunEngCalc(h));
  EXPECT_EQ(h.Text(23, 1, 13), "AGAIN (Y,N) ?");
  // The field is three cells wide, columns 15 to 17, with the default answer in the middle one.
  EXPECT_EQ(h.Text(23, 15, 3), " N ");
  for (int c = 15; c <= 17; ++c) EXPECT_EQ(h.At(23, c).bg, 7);
  EXPECT_EQ(h.At(23, 18).bg, 0);

  // Without Enter the typed letter stays visible at column 16, bright on black, while the cell to
  // its right keeps the inverse background.
  ProgramHarness typed(std::string(kIntake) + "y");
  RunEngCalc(typed);
  EXPECT_EQ(typed.Text(23, 15, 3), " y ") << "the answer is drawn over the N";
  EXPECT_EQ(typed.At(23, 16).fg, 15);
  EXPECT_EQ(typed.At(23, 16).bg, 0);
  EXPECT_EQ(typed.At(23, 17).bg, 7);

  // "y": the calculator starts over; Enter alone or "N": screen 1; "x": asked again.
  ProgramHarness again(std::string(kIntake) + "y\r");
  RunEngCalc(again);
  EXPECT_EQ(again.Text(12), "") << "the result was cleared";
  ExpectWaitingAt(again, 8, 44, 4);

  for (const char* answer : {"\r", "N\r", "n\r"}) {
    ProgramHarness home(std::string(kIntake) + answer);
    RunEngCalc(home);
    EXPECT_EQ(home.Text(3, 30, 15), "SCREEN # 1 of 2") << answer;
  }

  // A refused answer restores the default N and leaves the result on row 12. ExpectWaitingAt does
  // not fit here, because the field is not empty and the cursor rests at row 24, column 1.
  ProgramHarness other(std::string(kIntake) + "x\r");
  RunEngCalc(other);
  EXPECT_EQ(other.Text(23, 15, 3), " N ");
  EXPECT_EQ(other.Text(12, 13, 11), "RECOMMENDED") << "still the calculator";
  EXPECT_EQ(other.console.CursorPosition(), (hv::CursorPos{24, 1}));
}

TEST(AskAgain, ManyRepeatsStayOnTheSameScreen) {
  std::string keys = "5\r";
  // Each round is one calculation and one "y". Starting over must return to a loop: if every
  // repeat called the calculator from within itself, 2000 calls would pile up on the stack.
  for (int i = 0; i < 2000; ++i) keys += "7500\ry\r";
  keys += "6000\r";
  ProgramHarness h(keys);
  EXPECT_FALSE(RunEngCalc(h));
  EXPECT_EQ(h.Text(12, 13, 52), "RECOMMENDED TUNED INTAKE STACK LENGTH IS 15.6 INCHES");
  // No keys left means that every round was really played, and that the 15.6 inches above belong
  // to the final 6000 and not to an earlier 7500.
  EXPECT_EQ(h.terminal.keys_left(), 0u);
}

}  // namespace
}  // namespace engcalc
