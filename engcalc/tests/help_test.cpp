// F1 at ENGCALC's questions: the page of the screen, then the screen exactly as it was.
#include "console/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/tests/help_check.h"
#include "engcalc_test_util.h"

namespace engcalc {
namespace {

using hv::testing::ProgramHarness;
using testing::RunEngCalc;

// Both checks compare with an empty list, so a failure prints the offending problems or topic
// names instead of a bare false. The topics are spelled out here by hand, so a new screen's topic
// has to be added to this list to be checked.
TEST(Help, EveryScreenHasItsPage) {
  const hv::HelpBook book(kHelpText);
  EXPECT_EQ(book.problems(), std::vector<std::string>{});
  EXPECT_EQ(book.MissingTopics({"general", "menu1", "menu2", "airflow", "spring", "axle", "intake",
                                "exhaust", "drag", "velocity", "acceleration", "turbo", "swept",
                                "marine", "stagger"}),
            std::vector<std::string>{});
}

TEST(Help, F1InAnAnswerShowsThePageOfTheScreenAndComesBackAsItWas) {
  const auto run = [](ProgramHarness& h) { RunEngCalc(h); };
  // Each answer is split across the second and third arguments, so help is asked for halfway
  // through it: "70" and "00" make 7000, "1" and "9" make option 19.
  hv::testing::ExpectHelpRoundTrip(run, "1", "\r", "ENGCALC - SCREEN # 1 OF 2");
  hv::testing::ExpectHelpRoundTrip(run, "15\r1", "9\r", "ENGCALC - SCREEN # 2");
  hv::testing::ExpectHelpRoundTrip(run, "8\r70", "00\r3.48\r", "PISTON VELOCITY");
  hv::testing::ExpectHelpRoundTrip(run, "1\rY\r35", "0\r6000\r2\r",
                                   "CUBIC INCH DISPLACEMENT AND CFM AIR FLOW");
}

}  // namespace
}  // namespace engcalc
