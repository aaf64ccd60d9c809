// F1 at CAMREG's questions: the help page of the screen the user is on, then that screen exactly
// as it was with the answer being typed kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam_set_test.h"
#include "camreg.h"
#include "console/help.h"
#include "console/tests/help_check.h"
#include "testing/program_harness.h"

namespace camreg {
namespace {

using hv::testing::ExpectHelpRoundTrip;
using hv::testing::ProgramHarness;

TEST(CamRegHelp, EveryScreenHasItsPageWithinTheRules) {
  const hv::HelpBook book(kHelpText);
  EXPECT_EQ(book.problems(), std::vector<std::string>{});
  EXPECT_EQ(book.MissingTopics({"general", "menu", "add", "record", "delete", "listing", "parts",
                                "partslist", "otherlist"}),
            std::vector<std::string>{});
}

class CamRegHelpKeys : public CamSetTest {
 protected:
  void SetUp() override {
    CamSetTest::SetUp();
    WriteCams(3);
    other_ = WriteMemo("Big block\rHeadlight relay\r");
  }
  std::string other_;
};

TEST_F(CamRegHelpKeys, F1AtEveryKindOfQuestionShowsItsScreensPageAndComesBack) {
  const auto run = [](ProgramHarness& h) { h.Run([](hv::Runtime& rt) { CamReg(rt).Run(); }); };
  struct Case {
    std::string before;  // keys up to F1, in the middle of an answer
    std::string after;   // keys after the help page
    const char* title;
  };
  const Case cases[] = {
      {"", "n\r", "CAMREG HELP"},                                    // printer question
      {"n\r", "4\r\r", "CAMSHAFT LIST - MAIN MENU"},                 // main menu
      {"n\r1\r35", "1234\rTT\r", "ADD A CAMSHAFT"},                  // a text item
      {"n\r1\r351234\rTT\r.45", "0 .460\r22", "ADD A CAMSHAFT"},     // inside a form
      {"n\r1\r351234\rTT\r.450\r2", "24\r230\r", "ADD A CAMSHAFT"},  // a number item
      {"n\r2\r351001\r1", " 2\r", "VIEW OR CHANGE A CAMSHAFT"},      // items to change
      {"n\r3\r35", "1001\r", "DELETE A CAMSHAFT"},                   // part number
      {"n\r3\r351001\r", "N\r", "DELETE A CAMSHAFT"},                // yes or no
      {"n\r4\r35-", "10\r", "THE LIST OF CAMSHAFTS"},                // what to list
      {"n\r6\r", "7\r", "LISTS OF RECOMMENDED PARTS"},               // parts submenu
      {"n\r6\r1\rSmall", " block\rLifters\r", "A LIST OF RECOMMENDED PARTS"},
      {"n\r6\r1\rTitle\r\r\r", "4\r", "A LIST OF RECOMMENDED PARTS"},  // Choose
      {"n\r6\r5\r", other_ + "\r2\r", "A LIST OF OTHER RECOMMENDED EQUIPMENT"},
      {"n\r6\r4\rBig block\rRel", "ay\r", "A LIST OF OTHER RECOMMENDED EQUIPMENT"},
  };
  for (const Case& c : cases) ExpectHelpRoundTrip(run, c.before, c.after, c.title);
}

TEST_F(CamRegHelpKeys, F1AtAListingPageShowsTheListingsPageThenThePageAgain) {
  ProgramHarness h("n\r4\r\r");
  h.terminal.Key(hv::keys::Extended(hv::keys::kF1));
  std::vector<hv::Screen> reads;
  h.terminal.on_read = [&](const hv::Screen& s) { reads.push_back(s); };
  h.terminal.Type("x");
  h.Run([](hv::Runtime& rt) { CamReg(rt).Run(); });
  ASSERT_GE(reads.size(), 6u);
  const std::size_t f1 = 5;  // the page's key wait
  EXPECT_EQ(reads[f1].Text(23, 1, 11), "3 camshafts") << reads[f1].Dump();
  EXPECT_NE(reads[f1 + 1].Text(1, 1, 80).find("THE LIST OF CAMSHAFTS"), std::string::npos);
  EXPECT_TRUE(h.console.screen().cells == reads[f1].cells) << h.Dump();
}

}  // namespace
}  // namespace camreg
