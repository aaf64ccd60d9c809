/*
 * Each test scripts a string of keys, runs one edit field on the harness's console, then checks
 * the value and often the cells left on screen. What Run returns shows whether the field handed
 * over to another program.
 */
#include "fields/edit_fields.h"

#include <gtest/gtest.h>

#include "console/keys.h"
#include "testing/program_harness.h"

namespace hv {
namespace {

using testing::ProgramHarness;

struct NumberCase {
  const char* typed;
  float start;
  int width;
  float value;
  const char* shown;  // the field's cells (width + 1) at the end
};

TEST(EditNumber, KeyByKey) {
  // In "1\b\b5\r" the second backspace finds nothing to delete and is skipped, so 5 counts as a
  // first key again. "-" fails the test typed > "-", while "." passes it and is parsed as 0.
  const NumberCase cases[] = {
      {"7\r", 12.5f, 5, 7, "7     "},     // first key wipes the old value
      {"\r", 12.5f, 5, 12.5f, "12.5  "},  // Enter at once keeps it, as shown
      {"1234", 0, 3, 1234, "1234"},       // width + 1 characters end the entry
      {"1\b\b5\r", 0, 5, 5, "5     "},
      {"-\r", 12.5f, 5, 12.5f, "-     "},  // "-" alone keeps the old value
      {".\r", 12.5f, 5, 0, ".     "},      // "." is not a number: 0
      {"ab7\r", 3, 4, 7, "7    "},         // letters are ignored
  };
  for (const auto& c : cases) {
    ProgramHarness h(c.typed);
    float v = c.start;
    h.Run([&](Runtime& rt) { EditNumber(rt.console, rt.launcher, rt.block, 5, 20, c.width, v); });
    EXPECT_FLOAT_EQ(v, c.value) << c.typed;
    EXPECT_EQ(h.Text(5, 20, static_cast<int>(std::string(c.shown).size())), c.shown) << c.typed;
  }
}

TEST(EditNumber, ShowsTheCurrentValue) {
  ProgramHarness h;
  float v = 0;
  h.Run([&](Runtime& rt) { EditNumber(rt.console, rt.launcher, rt.block, 5, 20, 5, v); });
  EXPECT_EQ(h.Text(5), "");  // 0 shows nothing
  // A negative value is printed from the field's own column, a positive one from the column before
  // it. The cursor then returns to the field's start to wait for keys.
  float neg = -2.5f;
  h.Run([&](Runtime& rt) { EditNumber(rt.console, rt.launcher, rt.block, 6, 20, 5, neg); });
  EXPECT_EQ(h.Text(6, 20, 4), "-2.5");
  EXPECT_EQ(h.console.CursorPosition(), (CursorPos{6, 20}));
}

TEST(EditNumber, DigitsBeyondSinglePrecisionKeepTheOldValue) {
  // Forty nines are about 1e40, above the float maximum of about 3.4e38. Width 45 lets Enter end
  // the entry, not the width.
  ProgramHarness h(std::string(40, '9') + "\r");
  float v = 2;
  h.Run([&](Runtime& rt) { EditNumber(rt.console, rt.launcher, rt.block, 5, 20, 45, v); });
  EXPECT_FLOAT_EQ(v, 2);
}

TEST(EditNumber, EscapeStartsTheMasterMenuWithTheBlock) {
  // The launcher throws out of the key loop, so the typed 1 never reaches v.
  ProgramHarness h("1\x1b");
  h.block.stroke = 3.48f;
  float v = 2;
  auto t = h.Run([&](Runtime& rt) { EditNumber(rt.console, rt.launcher, rt.block, 5, 20, 5, v); });
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->next_program, "Select");
  EXPECT_FLOAT_EQ(t->block.stroke, 3.48f);
  EXPECT_FLOAT_EQ(v, 2);
}

TEST(EditInteger, RoundsAndIgnoresEscapeAndMinus) {
  struct Case {
    const char* typed;
    std::int16_t start, value;
  };
  // ESC does nothing here and '-' is not accepted, so "\x1b-4" gives 4. 99999 exceeds 32767, so 9
  // stays.
  const Case cases[] = {{"2.6\r", 0, 3}, {"\x1b-4\r", 9, 4}, {"\r", 9, 9}, {"99999\r", 9, 9}};
  for (const auto& c : cases) {
    ProgramHarness h(c.typed);
    std::int16_t v = c.start;
    auto t = h.Run([&](Runtime& rt) { EditInteger(rt.console, 21, 24, 5, v); });
    EXPECT_FALSE(t.has_value());
    EXPECT_EQ(v, c.value) << c.typed;
  }
}

TEST(EditText, TakesAnyPrintableCharacterAndKeepsOldOnEmpty) {
  ProgramHarness h("64.5\r");
  std::string v = "58";
  h.Run([&](Runtime& rt) { EditText(rt.console, 4, 50, 6, v); });
  EXPECT_EQ(v, "64.5");
  ProgramHarness h2("\x1b\r");
  h2.terminal.Key(keys::Extended(keys::kUp));
  std::string w = "58";
  h2.Run([&](Runtime& rt) { EditText(rt.console, 4, 50, 6, w); });
  EXPECT_EQ(w, "58");
  EXPECT_EQ(h2.Text(4, 50, 2), "58");
}

}  // namespace
}  // namespace hv
