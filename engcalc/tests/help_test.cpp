// F1 at ENGCALC's questions: the page of the screen, then the screen exactly as it was.
#include "console/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "engcalc_test_util.h"

namespace engcalc {
namespace {

using hv::testing::ProgramHarness;
using testing::RunEngCalc;

TEST(Help, EveryScreenHasItsPage) {
  const hv::HelpBook book(kHelpText);
  EXPECT_EQ(book.problems(), std::vector<std::string>{});
  EXPECT_EQ(book.MissingTopics({"general", "menu1", "menu2", "airflow", "spring", "axle", "intake",
                                "exhaust", "drag", "velocity", "acceleration", "turbo", "swept",
                                "marine", "stagger"}),
            std::vector<std::string>{});
}

struct Case {
  const char* before;  // keys up to F1
  const char* after;   // keys after the key that leaves the help page
  const char* title;   // of the page shown
};

TEST(Help, F1InAnAnswerShowsThePageOfTheScreenAndComesBackAsItWas) {
  for (const Case& c :
       {Case{"1", "\r", "ENGCALC - SCREEN # 1 OF 2"}, Case{"15\r1", "9\r", "ENGCALC - SCREEN # 2"},
        Case{"8\r70", "00\r3.48\r", "PISTON VELOCITY"},
        Case{"1\rY\r35", "0\r6000\r2\r", "CUBIC INCH DISPLACEMENT AND CFM AIR FLOW"}}) {
    SCOPED_TRACE(c.before);
    ProgramHarness plain(std::string(c.before) + c.after);
    RunEngCalc(plain);

    ProgramHarness h(c.before);
    h.terminal.Key(hv::keys::Extended(hv::keys::kF1));
    h.terminal.Type(std::string("x") + c.after);  // x leaves the help page
    std::vector<hv::Screen> reads;
    h.terminal.on_read = [&](const hv::Screen& s) { reads.push_back(s); };
    RunEngCalc(h);
    const std::size_t f1 = std::string(c.before).size();
    ASSERT_GT(reads.size(), f1 + 2);
    const hv::Screen& page = reads[f1 + 1];
    EXPECT_NE(page.Text(1, 1, 80).find(c.title), std::string::npos) << page.Dump();
    EXPECT_TRUE(reads[f1 + 2].cells == reads[f1].cells) << reads[f1 + 2].Dump();
    EXPECT_EQ(reads[f1 + 2].cursor_row, reads[f1].cursor_row);
    EXPECT_EQ(reads[f1 + 2].cursor_col, reads[f1].cursor_col);
    EXPECT_EQ(h.Dump(), plain.Dump()) << "the answer went on as without F1";
    EXPECT_TRUE(h.console.screen().cells == plain.console.screen().cells);
  }
}

}  // namespace
}  // namespace engcalc
