// Help on F1: each program keeps its help texts as data, one text file per program built into the
// executable, with one page for each screen the user can be on. The line input, the field editors
// and ENGCALC's answer field show the page of the current topic when F1 is typed; any key then puts
// the screen back exactly as it was (the model saved and restored), the answer being typed
// included, and the question goes on.
//
// The text of a book is a list of pages. A page starts with a line "== topic | TITLE"; the lines up
// to the next page are its text, at most kHelpLines of at most kCols - 1 characters. Lines that
// start with "#" are comments. The page "general" is shown for a topic that has no page of its own.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

class Console;

inline constexpr int kHelpLines = 21;  // rows 3 to 23

struct HelpPage {
  std::string topic;
  std::string title;
  std::vector<std::string> lines;
};

class HelpBook {
 public:
  explicit HelpBook(std::string_view text);
  // The page of `topic`, else the "general" page, else nullptr.
  const HelpPage* Find(std::string_view topic) const;
  const std::vector<HelpPage>& pages() const { return pages_; }
  // Lines of the text that break the rules above (too long, too many, outside a page), for tests.
  const std::vector<std::string>& problems() const { return problems_; }
  // The topics of the list that have no page of their own, for tests.
  std::vector<std::string> MissingTopics(std::initializer_list<std::string_view> topics) const;

 private:
  std::vector<HelpPage> pages_;
  std::vector<std::string> problems_;
};

// Shows a help page on the whole screen, waits for a key and puts back the screen, the colours,
// the text window and the cursor exactly as they were.
void ShowHelpPage(Console& console, const HelpPage& page);

}  // namespace hv
