// PISTPOS screens against the scripted terminal: the header, the engine figures, the six table rows
// at rows 18 to 23, and the two questions of row 25.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/help.h"
#include "console/tests/help_check.h"
#include "pistpos.h"
#include "testing/program_harness.h"

namespace pistpos {
namespace {

using hv::testing::ProgramHarness;

// Empty when the scripted keys run out at a question, which is how most tests here stop at the
// screen they want to look at; a transfer when the program hands over to another.
std::optional<hv::ProgramTransfer> RunPistPos(ProgramHarness& h) {
  return h.Run([](hv::Runtime& rt) { PistPos(rt).Run(); });
}

// One answer for each heading question in the order asked: BY, engine, camshaft ID. Each \r is the
// Enter that ends an answer.
constexpr const char* kHeaderTexts = "ANN\rSMALL BLOCK 350\rCAM 268H\r";
// Stroke, RPM, rod length.
constexpr const char* kEngine = "3.48\r6000\r5.7\r";
// Intake opens, intake closes, exhaust opens, exhaust closes.
constexpr const char* kEvents = "30\r60\r70\r40\r";

// Whole screen rows for kEngine with kEvents: the filled label, then inches, percent and feet per
// second. Row i of the screen table is 18 + i.
const char* const kTable[6] = {
    "Intake  opens  BTC:  30.00         0.2999           8.6           57.74",
    "Intake  C-L    ATC: 105.00         2.4438          70.2           80.73",
    "Intake  closes ABC:  60.00         2.8128          80.8           66.41",
    "Exhaust opens  BBC:  70.00         2.5747          74.0           76.28",
    "Exhaust C-L    BTC: 105.00         2.4438          70.2           80.73",
    "Exhaust closes ATC:  40.00         0.5179          14.9           72.53",
};

TEST(PistPosScreen, HeaderWithDateTimeAndTheThreeTexts) {
  // The keys end after the third text, so the program is left waiting at the stroke question on
  // row 10.
  ProgramHarness h(kHeaderTexts);
  EXPECT_FALSE(RunPistPos(h).has_value());
  EXPECT_EQ(h.Text(1, 27), "* CAMSHAFT TIMING UTILITY *");
  EXPECT_EQ(h.Text(2, 16), "PISTON POSITION AND VELOCITY VERSUS VALVE TIMING");
  EXPECT_EQ(h.Text(4, 14), "*** NOTE - Do not use a comma when entering data ***");
  EXPECT_EQ(h.Text(6, 18), "DATE = 12-22-2026   TIME = 09:05:30   BY: ANN");
  // These two pin the tab stops at columns 38 and 56 on their own, apart from the spacing of the
  // whole row above.
  EXPECT_EQ(h.Text(6, 38, 7), "TIME = ");
  EXPECT_EQ(h.Text(6, 56, 4), "BY: ");
  EXPECT_EQ(h.Text(7, 18), "Engine = SMALL BLOCK 350");
  EXPECT_EQ(h.Text(8, 18), "Camshaft ID = CAM 268H");
  EXPECT_EQ(h.Text(10, 5), "ENTER: Engine stroke (inches) =");
}

TEST(PistPosScreen, TheWorkedCamshaftFillsRows18To23) {
  ProgramHarness h(std::string(kHeaderTexts) + kEngine + kEvents);
  EXPECT_FALSE(RunPistPos(h).has_value());
  EXPECT_EQ(h.Text(10, 5), "ENTER: Engine stroke (inches) = 3.48      Engine RPM = 6000");
  EXPECT_EQ(h.Text(11, 5), "ENTER: Rod length, center to center (inches) = 5.7");
  EXPECT_EQ(h.Text(12, 18), "Rod length to stroke ratio = 1.64");
  EXPECT_EQ(h.Text(13, 5),
            "ENTER: Intake opens  (deg. BTC) = 30      Intake closes  (deg. ABC) = 60");
  EXPECT_EQ(h.Text(14, 5),
            "ENTER: Exhaust opens (deg. BBC) = 70      Exhaust closes (deg. ATC) = 40");
  EXPECT_EQ(h.Text(16, 1),
            "     VALVE TIMING                     PISTON POSITION        PISTON VELOCITY");
  EXPECT_EQ(h.Text(17, 1),
            "       (degrees)                  (inches)      (percent)       (ft/sec)");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(h.Text(18 + i, 1), kTable[i]) << h.Dump();
  // The sixth row ends on row 23, leaving row 24 blank between the table and the question.
  EXPECT_EQ(h.Text(24), "");
  EXPECT_EQ(h.Text(25, 12), "ENTER NEW DEGREES?  (Y/N) : N");
  EXPECT_EQ(h.console.CursorPosition(), (hv::CursorPos{25, 40}));
}

TEST(PistPosScreen, EngineFiguresMustBeAboveZero) {
  // Each refused figure is wiped and asked again at its place; the rod must also be longer than
  // half the stroke.
  ProgramHarness h(std::string(kHeaderTexts) +
                   "0\r-3.5\r3.48\r0\r-6000\r6000\r0\r1.74\r1.0\r5.7\r");
  // Refused in turn: stroke 0 and -3.5, RPM 0 and -6000, then rod 0, 1.74 (exactly half the
  // stroke) and 1.0. The rows must then read as if only the accepted figures had been typed.
  EXPECT_FALSE(RunPistPos(h).has_value());
  EXPECT_EQ(h.Text(10, 5), "ENTER: Engine stroke (inches) = 3.48      Engine RPM = 6000");
  EXPECT_EQ(h.Text(11, 5), "ENTER: Rod length, center to center (inches) = 5.7");
  EXPECT_EQ(h.Text(12, 18), "Rod length to stroke ratio = 1.64");

  // The script stops right after a refusal, so the wiped field itself can be seen, with the cursor
  // back at 5 + 32 = 37.
  ProgramHarness refused(std::string(kHeaderTexts) + "-123456\r");
  EXPECT_FALSE(RunPistPos(refused).has_value());
  EXPECT_EQ(refused.Text(10, 5), "ENTER: Engine stroke (inches) =");
  EXPECT_EQ(refused.console.CursorPosition(), (hv::CursorPos{10, 37}));

  ProgramHarness short_rod(std::string(kHeaderTexts) + "3.48\r6000\r1.5\r");
  EXPECT_FALSE(RunPistPos(short_rod).has_value());
  EXPECT_EQ(short_rod.Text(11, 5), "ENTER: Rod length, center to center (inches) =");
  // The ratio is printed only after a rod has been accepted, so row 12 is still empty.
  EXPECT_EQ(short_rod.Text(12), "");
}

TEST(PistPosScreen, AnEventAtTopCentreGivesPositionAndSpeedZero) {
  // Intake opening at 0 BTC puts the first row at crank angle 0, where the piston stands still at
  // the top.
  ProgramHarness h(std::string(kHeaderTexts) + kEngine + "0\r60\r70\r40\r");
  EXPECT_FALSE(RunPistPos(h).has_value());
  EXPECT_EQ(h.Text(18, 1),
            "Intake  opens  BTC:   0.00         0.0000           0.0            0.00");
}

TEST(PistPosScreen, FiguresTooLargeForARowSayWhy) {
  // These figures pass the questions, as 1e31 is longer than half of 3e30, but the speed overflows
  // in all six rows.
  ProgramHarness h(std::string(kHeaderTexts) + "3e30\r3e38\r1e31\r" + kEvents);
  EXPECT_FALSE(RunPistPos(h).has_value());
  for (int i = 0; i < 6; ++i) {
    // The label takes 19 characters and the value field the next 7, so this compares from column
    // 20: the degrees are still shown, and the message replaces only the piston figures.
    EXPECT_EQ(h.Text(18 + i, 20), std::string(kTable[i]).substr(19, 7) +
                                      "        NO RESULT: THE FIGURES ARE TOO LARGE");
  }
  EXPECT_EQ(h.Text(25, 12), "ENTER NEW DEGREES?  (Y/N) : N");
}

TEST(PistPosQuestions, EnterAtBothQuestionsReturnsToEngCalcWithTheBlock) {
  // The first Enter declines new degrees, the second declines another camshaft.
  ProgramHarness h(std::string(kHeaderTexts) + kEngine + kEvents + "\r\r");
  h.block.bore = 4.0f;
  h.block.stroke = 3.48f;
  h.block.makerNames[2] = "MAKER";
  // Copied before the run, so that the block handed over is compared with what the program was
  // given.
  const hv::SuiteBlock before = h.block;
  const auto t = RunPistPos(h);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->next_program, "EngCalc");
  EXPECT_EQ(t->block, before);
  // The second question covers the first on row 25, and nothing scrolled.
  EXPECT_EQ(h.Text(25, 12), "DO ANOTHER CAMSHAFT?  (Y/N) : N");
  EXPECT_EQ(h.Text(1, 27), "* CAMSHAFT TIMING UTILITY *");
  EXPECT_EQ(h.Text(23, 1), kTable[5]);
}

TEST(PistPosQuestions, SecondQuestionWaitsAtItsN) {
  // A typed n declines just as Enter does, and the script then ends at the second question, whose
  // N stands at 12 + 30 = 42.
  ProgramHarness h(std::string(kHeaderTexts) + kEngine + kEvents + "n\r");
  EXPECT_FALSE(RunPistPos(h).has_value());
  EXPECT_EQ(h.Text(25, 12), "DO ANOTHER CAMSHAFT?  (Y/N) : N");
  EXPECT_EQ(h.console.CursorPosition(), (hv::CursorPos{25, 42}));
  EXPECT_EQ(h.Text(1, 27), "* CAMSHAFT TIMING UTILITY *");
}

TEST(PistPosQuestions, NewDegreesKeepTheEngineAndAskOnlyTheEvents) {
  ProgramHarness h(std::string(kHeaderTexts) + kEngine + kEvents + "y\r");
  EXPECT_FALSE(RunPistPos(h).has_value());
  // Both rows were wiped and only the first question is back: four blanks, then the prompt from
  // column 5, with the cursor at 5 + 34 = 39.
  EXPECT_EQ(h.Text(13), "    ENTER: Intake opens  (deg. BTC) =");
  EXPECT_EQ(h.Text(14), "");
  EXPECT_EQ(h.console.CursorPosition(), (hv::CursorPos{13, 39}));
  EXPECT_EQ(h.Text(12, 18), "Rod length to stroke ratio = 1.64");
  EXPECT_EQ(h.Text(18, 1), kTable[0]);  // the old table stays until it is drawn over

  // New events for the same engine: the table is drawn again over the old one.
  ProgramHarness again(std::string(kHeaderTexts) + kEngine + kEvents + "Y\r" + "30\r60\r70\r0\r");
  EXPECT_FALSE(RunPistPos(again).has_value());
  // Only the exhaust closing changed, from 40 to 0, so the first four rows are the same as before.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(again.Text(18 + i, 1), kTable[i]);
  // The new centreline is (70 + 0) / 2 + 90 - 0 = 125; 26 characters cover the label and its
  // value.
  EXPECT_EQ(again.Text(22, 1, 26), "Exhaust C-L    BTC: 125.00");
  EXPECT_EQ(again.Text(23, 1),
            "Exhaust closes ATC:   0.00         0.0000           0.0            0.00");
  EXPECT_EQ(again.Text(24), "");
  EXPECT_EQ(again.console.CursorPosition(), (hv::CursorPos{25, 40}));
}

TEST(PistPosQuestions, AnotherCamshaftStartsOver) {
  // Enter declines new degrees, then "yes" is accepted by its first letter.
  ProgramHarness h(std::string(kHeaderTexts) + kEngine + kEvents + "\ryes\r");
  EXPECT_FALSE(RunPistPos(h).has_value());
  EXPECT_EQ(h.Text(1, 27), "* CAMSHAFT TIMING UTILITY *");
  // The heading is drawn afresh and waits at BY with nothing typed, while the rows below it are
  // blank because the screen was cleared.
  EXPECT_EQ(h.Text(6, 18), "DATE = 12-22-2026   TIME = 09:05:30   BY:");
  EXPECT_EQ(h.Text(7), "");
  EXPECT_EQ(h.Text(18), "");
  EXPECT_EQ(h.Text(25), "");
}

TEST(PistPosQuestions, ManyRoundsThenEngCalc) {
  std::string keys = std::string(kHeaderTexts) + kEngine + kEvents;
  // Each round takes both ways back: new events for the same engine, then a whole new camshaft. It
  // ends at the first question again, so rounds can be chained and the last two Enters leave the
  // program.
  for (int i = 0; i < 300; ++i)
    keys += std::string("y\r") + kEvents + "\ry\r" + kHeaderTexts + kEngine + kEvents;
  keys += "\r\r";
  ProgramHarness h(keys);
  const auto t = RunPistPos(h);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->next_program, "EngCalc");
}

TEST(Help, EveryScreenHasItsPageAndF1ComesBackToTheQuestion) {
  const hv::HelpBook book(kHelpText);
  EXPECT_EQ(book.problems(), std::vector<std::string>{});
  // The four topics the screens set, and "general" besides.
  EXPECT_EQ(book.MissingTopics({"general", "heading", "engine", "events", "table"}),
            std::vector<std::string>{});
  const auto run = [](ProgramHarness& h) { RunPistPos(h); };
  // Each script is cut in the middle of an answer, "AN" and "N" here, so that help is called with
  // a question half answered. The heading, engine and events screens are tried in turn.
  hv::testing::ExpectHelpRoundTrip(run, "AN", "N\r", "CAMSHAFT TIMING UTILITY");
  hv::testing::ExpectHelpRoundTrip(run, std::string(kHeaderTexts) + "3.4", "8\r6000\r5.7\r",
                                   "THE ENGINE");
  hv::testing::ExpectHelpRoundTrip(run, std::string(kHeaderTexts) + kEngine + "3",
                                   "0\r60\r70\r40\r", "THE VALVE EVENTS");
}

}  // namespace
}  // namespace pistpos
