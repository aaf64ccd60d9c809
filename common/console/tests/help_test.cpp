/*
 * Checks the parsing of help text into pages, then the F1 key during input. The parsing tests look
 * at a HelpBook alone: its pages, its topic lookup and its list of problems. The F1 tests attach a
 * book to the harness's console, queue keys with F1 in the middle of an answer, and compare the
 * screen and the answer around the help page. The book is declared before the harness, so it
 * outlives the console that was given its address.
 */
#include "console/help.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "fields/edit_fields.h"
#include "testing/program_harness.h"

namespace hv {
namespace {

using testing::ProgramHarness;

constexpr std::string_view kBook = R"(# comment lines are skipped
== general | ABOUT THE PROGRAM
What it is for.

== menu | THE MENU
Choose an option.
  Keys: Enter.

)";

// The blank line that ends a page is not part of its lines, but a line's leading blanks are kept.
// An unknown topic gets the "general" page, or nullptr when the book has none.
TEST(HelpBook, PagesByTopicWithTheGeneralPageForTheRest) {
  const HelpBook book(kBook);
  EXPECT_TRUE(book.problems().empty());
  ASSERT_EQ(book.pages().size(), 2u);
  const HelpPage* menu = book.Find("menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title, "THE MENU");
  EXPECT_EQ(menu->lines, (std::vector<std::string>{"Choose an option.", "  Keys: Enter."}));
  EXPECT_EQ(book.Find("no such screen")->topic, "general");
  EXPECT_EQ(HelpBook("== menu | M\nx\n").Find("other"), nullptr);
}

// The page gets 23 lines, the long one and 22 more, yet is reported once and cut to 21.
TEST(HelpBook, NamesWhatDoesNotFitAPage) {
  std::string text = "stray\n== long | L\n" + std::string(80, 'x') + "\n";
  for (int i = 0; i < kHelpLines + 1; ++i) text += "line\n";
  const HelpBook book(text);
  ASSERT_EQ(book.problems().size(), 3u);
  EXPECT_EQ(book.problems()[0], "line 1: text before the first page");
  EXPECT_EQ(book.problems()[1], "line 3: longer than 79 characters");
  EXPECT_EQ(book.problems()[2], "page long: more than 21 lines");
  EXPECT_EQ(book.pages()[0].lines.size(), static_cast<std::size_t>(kHelpLines));
}

// A screen with colours, a text window and a wrap due after column 80, as a question finds it.
void DrawBusyScreen(Console& c) {
  c.SetColors(colors::kBright);
  c.PrintAt(1, 30, "TITLE");
  c.SetColors(colors::kInverse);
  c.PrintAt(25, 2, " HINT ");
  c.SetTextWindow(5, 20);
  c.SetColors(colors::kNormal);
}

TEST(Help, F1InTheLineInputShowsThePageAndRestoresEverythingAndKeepsTheAnswer) {
  const HelpBook book(kBook);
  ProgramHarness h;
  h.console.SetHelpBook(&book);
  h.console.SetHelpTopic("menu");
  DrawBusyScreen(h.console);
  h.console.MoveCursor(7, 1);
  std::vector<Screen> seen;
  // Each key read records the screen as it stood before that key: seen[0] and seen[1] come before
  // 1 and 2, seen[2] before F1 with "12" already typed.
  h.terminal.on_read = [&](const Screen& s) { seen.push_back(s); };
  h.terminal.Type("12");
  h.terminal.Key(keys::Extended(keys::kF1));
  h.terminal.Type("x3\r");  // x: any key leaves the help page
  float value = 0;
  h.console.PromptInput("ENTER OPTION", value, InputOptions{.question_mark = true});
  EXPECT_EQ(value, 123.0f) << "the answer typed before F1 was kept";
  // seen[3] is the screen at the key read after F1: the help page; seen[4] the one after it.
  ASSERT_GE(seen.size(), 5u);
  const Screen& help = seen[3];
  // The title is centred: eight characters in 80 columns leave 36 on each side, so it starts in
  // column 37.
  EXPECT_EQ(help.Text(1, 37, 8), "THE MENU");
  EXPECT_EQ(help.Text(3, 1, 17), "Choose an option.");
  EXPECT_EQ(help.Text(25, 2, 25), " PRESS ANY KEY TO RETURN ");
  EXPECT_EQ(help.At(25, 3).bg, 7);
  EXPECT_TRUE(seen[4].cells == seen[2].cells) << "the screen came back exactly";
  EXPECT_EQ(seen[4].cursor_row, seen[2].cursor_row);
  EXPECT_EQ(seen[4].cursor_col, seen[2].cursor_col);
  // Colours and window came back too: the next line end scrolls inside rows 5 to 20.
  EXPECT_EQ(h.Text(7), "ENTER OPTION? 123");
  h.console.PrintText("after");
  EXPECT_EQ(h.At(8, 1).fg, 7);
  // Row 20 is the window's bottom, so this line end moves "after" from row 8 to row 7, while rows
  // 1 and 25 stay put.
  h.console.MoveCursor(20, 1);
  h.console.PrintText("", kLineEnd);
  EXPECT_EQ(h.Text(1, 30, 5), "TITLE");
  EXPECT_EQ(h.Text(25, 2, 6), " HINT ");
  EXPECT_EQ(h.Text(7), "after") << "rows 5 to 20 scrolled, nothing else";
}

TEST(Help, F1InAFieldEditorAndWithoutABook) {
  const HelpBook book(kBook);
  for (const bool with_book : {true, false}) {
    SCOPED_TRACE(with_book);
    ProgramHarness h;
    if (with_book) h.console.SetHelpBook(&book);
    h.terminal.Type("AB");
    h.terminal.Key(keys::Extended(keys::kF1));
    // Without a book no page opens to take this key, and the blank would end up in the answer.
    if (with_book) h.terminal.Type(" ");  // leaves the help page
    h.terminal.Type("C\r");
    std::string text = "old";
    // The first typed character replaces the old text instead of adding to it, so "old" leaves no
    // trace.
    EditText(h.console, 4, 10, 8, text);
    EXPECT_EQ(text, "ABC") << "F1 is never part of the answer";
    EXPECT_EQ(h.Text(4, 10, 8), "ABC     ");
    // An empty queue shows that the key meant for the help page was used there and that Enter
    // ended the edit.
    EXPECT_EQ(h.terminal.keys_left(), 0u);
  }
}

}  // namespace
}  // namespace hv
