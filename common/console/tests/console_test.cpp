/*
 * Drives a Console through the test harness and checks the screen text, cursor, colours, beeps and
 * printer output that result. Keys are queued before the prompt runs, so it finds its answer
 * waiting. Tests that only print call the console directly; those that read input run a lambda
 * through h.Run and look at the same console afterwards. A new harness for each table case keeps
 * cursor, window and beep count from carrying over.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/keys.h"
#include "testing/program_harness.h"

namespace hv {
namespace {

using testing::ProgramHarness;

// Filling column 80 leaves the wrap due instead of moving the cursor at once, so the line end
// after 80 characters lands on row 4, not row 5. From column 79, "abc" puts a and b in columns 79
// and 80 and wraps c to row 6.
TEST(Console, PrintWrapsAfterColumn80AndLineEndAddsNoExtraRow) {
  ProgramHarness h;
  h.console.MoveCursor(3, 1);
  h.console.PrintText(std::string(80, 'x'), kLineEnd);
  EXPECT_EQ(h.console.CursorPosition(), (CursorPos{4, 1}));
  h.console.MoveCursor(5, 79);
  h.console.PrintText("abc");
  EXPECT_EQ(h.Text(5, 79, 2), "ab");
  EXPECT_EQ(h.Text(6, 1, 1), "c");
  EXPECT_EQ(h.console.CursorPosition(), (CursorPos{6, 2}));
}

// The window's rows 8 to 10 take a, b and c in turn; the line end after c moves them up one, which
// drops a and leaves row 10 blank.
TEST(Console, LineEndOnBottomRowOfWindowScrollsOnlyTheWindow) {
  ProgramHarness h;
  h.console.MoveCursor(1, 1);
  h.console.PrintText("title");
  h.console.SetTextWindow(8, 10);
  h.console.PrintText("a", kLineEnd);
  h.console.PrintText("b", kLineEnd);
  h.console.PrintText("c", kLineEnd);  // on row 10, the window's bottom: scrolls
  EXPECT_EQ(h.Text(8), "b");
  EXPECT_EQ(h.Text(9), "c");
  EXPECT_EQ(h.Text(10), "");
  EXPECT_EQ(h.Text(1), "title");
  EXPECT_EQ(h.console.CursorPosition(), (CursorPos{10, 1}));
  // Outside the window the cursor may move and print without scrolling it.
  h.console.MoveCursor(25, 5);
  h.console.PrintText("hint");
  EXPECT_EQ(h.Text(25, 5, 4), "hint");
  EXPECT_EQ(h.Text(9), "c");
  // Clearing only the window also puts the cursor at its top left, row 8 column 1.
  h.console.ClearScreen(Console::ClearWhat::kWindow);
  EXPECT_EQ(h.Text(9), "");
  EXPECT_EQ(h.Text(1), "title");
  EXPECT_EQ(h.console.CursorPosition(), (CursorPos{8, 1}));
}

TEST(Console, LineEndOnRow25OfWholeScreenScrolls) {
  ProgramHarness h;
  h.console.MoveCursor(1, 1);
  h.console.PrintText("top");
  h.console.MoveCursor(25, 1);
  h.console.PrintText("bottom", kLineEnd);
  EXPECT_EQ(h.Text(24), "bottom");
  EXPECT_EQ(h.Text(1), "");
}

TEST(Console, TabAndColoursAndNumbers) {
  ProgramHarness h;
  h.console.MoveCursor(2, 1);
  h.console.PrintText("ab");
  // TabTo(10) makes column 10 the next one written; the number's leading sign blank takes it, so
  // the digits start in column 11.
  h.console.TabTo(10);
  h.console.SetColors(15, 0);
  h.console.PrintNumber(12.5);
  EXPECT_EQ(h.Text(2), "ab        12.5");
  EXPECT_EQ(h.At(2, 11).fg, 15);
  h.console.TabTo(5);  // already past column 5: next row
  EXPECT_EQ(h.console.CursorPosition(), (CursorPos{3, 5}));
  h.console.SetColors(16, 7);
  h.console.PrintText("W");
  EXPECT_EQ(h.At(3, 5).fg, 16);
  EXPECT_EQ(h.At(3, 5).bg, 7);
}

// From column -2, five cells end at column 2, which leaves "ab"; from column 79 only two cells
// remain before the right edge.
TEST(Console, ScreenTextOutsideTheScreenIsEmptyOrCut) {
  ProgramHarness h;
  h.console.MoveCursor(1, 1);
  h.console.PrintText("abc");
  EXPECT_EQ(h.Text(0), "");
  EXPECT_EQ(h.Text(26, 1, 5), "");
  EXPECT_EQ(h.Text(1, -2, 5), "ab");
  EXPECT_EQ(h.Text(1, 79, 5), "  ");
  EXPECT_EQ(h.console.screen().Text(1, 1, -3), "");
}

TEST(Console, DateAndTime) {
  ProgramHarness h;
  EXPECT_EQ(h.console.DateText(), "12-22-2026");
  EXPECT_EQ(h.console.TimeText(), "09:05:30");
}

struct PromptCase {
  const char* typed;
  bool refused_first;  // the first line is refused, the second ("5\r") taken
  float value;
};

// An empty answer counts as 0, while a comma, trailing letters or a number beyond float range is
// refused with one beep and asked again on the same row, so the cursor ends on row 5 either way.
TEST(PromptInput, RealTargetRefusesWhatIsNotOneNumber) {
  const PromptCase cases[] = {
      {"12.5\r", false, 12.5f}, {"\r", false, 0},       {" 7 \r", false, 7},
      {"1e2\r", false, 100},    {"abc\r5\r", true, 5},  {"1,2\r5\r", true, 5},
      {"12x\r5\r", true, 5},    {"1e99\r5\r", true, 5}, {"-.5\r", false, -0.5f},
  };
  for (const auto& c : cases) {
    ProgramHarness h(c.typed);
    // Starts at -1 so that the 0 of an empty answer shows the target was really written.
    float v = -1;
    h.Run([&](Runtime& rt) {
      rt.console.MoveCursor(4, 3);
      rt.console.PromptInput("Value ", v, {.question_mark = true});
    });
    EXPECT_FLOAT_EQ(v, c.value) << c.typed;
    EXPECT_EQ(h.terminal.beeps, c.refused_first ? 1 : 0) << c.typed;
    EXPECT_EQ(h.Text(4, 3, 8), "Value ? ") << c.typed;
    EXPECT_EQ(h.console.CursorPosition().row, 5) << c.typed;
  }
}

TEST(PromptInput, RefusedAnswerIsWipedAndAskedAtTheSamePlace) {
  ProgramHarness h("abcdef");
  float v = 0;
  h.terminal.Type("\r42\r");
  h.Run([&](Runtime& rt) {
    rt.console.MoveCursor(10, 5);
    rt.console.PromptInput("X=", v);
  });
  EXPECT_FLOAT_EQ(v, 42);
  // Were the refused answer not wiped, its tail would still stand here as "X=42cdef".
  EXPECT_EQ(h.Text(10), "    X=42");
}

// A half rounds up, 2.5 to 3, and 32768 is one past the 16-bit limit. In the last case x is
// refused and the empty line after it gives 0.
TEST(PromptInput, IntegerTargetRoundsAndChecksRange) {
  struct Case {
    const char* typed;
    std::int16_t value;
    int beeps;
  };
  const Case cases[] = {{"2.5\r", 3, 0},
                        {"32767\r", 32767, 0},
                        {"32768\r7\r", 7, 1},
                        {"-32768\r", -32768, 0},
                        {"x\r\r", 0, 1}};
  for (const auto& c : cases) {
    ProgramHarness h(c.typed);
    std::int16_t v = -1;
    h.Run([&](Runtime& rt) { rt.console.PromptInput("", v); });
    EXPECT_EQ(v, c.value) << c.typed;
    EXPECT_EQ(h.terminal.beeps, c.beeps) << c.typed;
  }
}

TEST(PromptInput, TextTargetTrimsAndKeepsRow) {
  ProgramHarness h("  hello  \r");
  std::string s;
  h.Run([&](Runtime& rt) {
    rt.console.MoveCursor(3, 1);
    rt.console.PromptInput("Name: ", s, {.keep_row = true});
  });
  EXPECT_EQ(s, "hello");
  EXPECT_EQ(h.console.CursorPosition().row, 3);
}

TEST(PromptInput, BackspaceEditsAndOtherKeysAreIgnored) {
  ProgramHarness h;
  // The third backspace meets an empty line and must do nothing.
  h.terminal.Type("12\b\b\b9");
  h.terminal.Key(keys::Extended(keys::kF1));
  // The literal is split because a hex escape takes all hex digits that follow, so the 8 would
  // otherwise join \x1b.
  h.terminal.Type(
      "\x1b"
      "8\r");
  float v = 0;
  h.Run([&](Runtime& rt) { rt.console.PromptInput("", v); });
  EXPECT_FLOAT_EQ(v, 98);
}

TEST(ReadLine, KeepsCommasAndBlanks) {
  ProgramHarness h(" .010, .012 \r");
  std::string s;
  h.Run([&](Runtime& rt) { rt.console.ReadLine("", s); });
  EXPECT_EQ(s, " .010, .012 ");
}

TEST(Devices, PrinterChannelGetsTextAndTabs) {
  ProgramHarness h;
  Channel p = h.console.OpenDevice("LPT1:");
  ASSERT_GT(p.id, 0);
  h.console.PrintText(p, "ab");
  h.console.TabTo(p, 6);
  // The four-wide field starts at column 6 and holds " 1.3", so three blanks come from the tab and
  // one from the field.
  h.console.PrintFormatted(p, "##.#", {1.25}, kLineEnd);
  h.console.CloseDevice(p);
  EXPECT_EQ(h.printed, "ab    1.3\n");
  EXPECT_EQ(h.Text(1), "");
  Channel s = h.console.OpenDevice("scrn:");
  h.console.PrintText(s, "on screen");
  EXPECT_EQ(h.Text(1), "on screen");
  EXPECT_EQ(h.console.OpenDevice("com1:").id, -1);
}

TEST(Devices, Cp437BoxCharactersBecomeLineDrawing) {
  EXPECT_EQ(Cp437ToUtf8("\xDA\xC4\xBF\xB3\xC3\xC0\xD9"), "┌─┐│├└┘");
  EXPECT_EQ(UnicodeToCp437(U'é'), 130);
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
}

}  // namespace
}  // namespace hv
