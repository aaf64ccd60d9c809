// The printer channel "lpt1:". A program writes a printed list as code page 437 text with "\n" line
// ends, after saying that a new list begins and what its heading is (NewList). The channel lays the
// list out in pages (the heading with "Page N" at the top of every page, a form feed between pages,
// never a page that holds only a heading), converts it to the printer's encoding (UTF-8, code page
// 437 bytes, or plain ASCII with boxes drawn in + - |), and at the end of the job hands it to the
// print command (its words split as a shell splits them, started without a shell, the list on its
// standard input) or, with no command, appends it to lpt1.txt in the current folder.
//
// A job of any size takes little memory: the laid-out, encoded text goes as it is written to a
// spool, an unnamed temporary file in $TMPDIR (else /tmp) that is gone when the job ends, and is
// fed from there in pieces. When no temporary file can be made the job is kept in memory instead;
// when the spool cannot be written (a full disk) the job fails, and Close says so.
//
// Nothing printed is lost without a word: a list the command cannot take (it cannot be started,
// exits with an error, or stops reading) is kept in lpt1.txt, and Close gives a notice that says
// what failed and where the list is (ShowPrintNotice puts it on the screen). When lpt1.txt cannot
// take it either, the notice says that the list was not printed, and why.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

class Console;

enum class PrinterEncoding { kUtf8, kCp437, kAscii };

inline constexpr int kDefaultPageLength = 66;
inline constexpr int kMaxPageLength = 1000;
inline constexpr const char* kPrinterFile = "lpt1.txt";

struct PrinterSettings {
  std::vector<std::string> command;  // the program and its arguments; empty: lpt1.txt
  PrinterEncoding encoding = PrinterEncoding::kUtf8;
  int page_length = kDefaultPageLength;  // lines per page, heading included; 0: no pages
};

class PrintSink {
 public:
  virtual ~PrintSink() = default;
  // Begins a list whose heading lines stand at the top of each of its pages. This default writes
  // the heading once, as a list without pages shows it.
  virtual void NewList(const std::vector<std::string>& heading);
  virtual void Write(std::string_view cp437_text) = 0;
  // Finishes the job; false with a notice (a sentence for the user) when it was not delivered.
  virtual bool Close(std::string& notice) = 0;
};

// Returns nullptr with the reason in `error` when no printer can be opened.
using PrinterFactory = std::function<std::unique_ptr<PrintSink>(std::string& error)>;

// The printer these settings describe.
PrinterFactory SystemPrinter(PrinterSettings settings);
// The printer with the built-in settings: lpt1.txt, UTF-8, pages of 66 lines.
std::unique_ptr<PrintSink> OpenSystemPrinter(std::string& error);

// A sink that keeps the text as it is written (code page 437, no pages), for tests.
class MemoryPrintSink final : public PrintSink {
 public:
  explicit MemoryPrintSink(std::string* out) : out_(out) {}
  void Write(std::string_view text) override { out_->append(text); }
  bool Close(std::string&) override { return true; }

 private:
  std::string* out_;
};

// Lays printed text out in pages of `page_length` lines (0: one page without end). Page N of a
// list begins with a form feed (from the second page of the job on), the heading's first line with
// "Page N" at its right (ending in column 80 when it fits), then the heading's other lines. A page
// is begun only for a line to go on it, so no page holds only a heading; a list without lines still
// gets its heading. A heading as long as the page leaves room for one line on each page.
class PageLayout {
 public:
  explicit PageLayout(int page_length) : page_length_(page_length) {}
  void NewList(std::vector<std::string> heading);
  void Write(std::string_view text);
  // The text laid out since the last Take, so that a long job can leave in pieces while its lines
  // and pages go on; a line still open gives what it has so far.
  std::string Take();
  std::size_t Pending() const { return out_.size(); }
  // The rest of the laid-out text, the job's last line and page closed; the layout is empty again
  // afterwards.
  std::string Finish();

 private:
  void BeginLine();
  void EndLine(bool line_end);
  void Emit(std::string_view text);
  void StartPage();

  int page_length_;
  std::vector<std::string> heading_;
  bool heading_owed_ = false;  // a list was begun and none of its pages yet
  int page_ = 0;
  int lines_on_page_ = 0;
  bool in_line_ = false;  // a line was begun and its end has not come
  bool started_ = false;  // the job has given text (taken or not)
  char last_ = '\0';      // the job's last character given
  std::string out_;
};

// Code page 437 text in the printer's encoding. Line ends, form feeds and tabs are kept; in code
// page 437 and ASCII other control characters become blanks, so no text can send a printer command.
std::string EncodeForPrinter(std::string_view cp437, PrinterEncoding encoding);

// "utf-8", "cp437", "ascii" (case ignored; also "utf8", "ibm437", "us-ascii").
std::optional<PrinterEncoding> ParsePrinterEncoding(std::string_view name);
std::string_view PrinterEncodingName(PrinterEncoding encoding);

// Splits a command into words as a POSIX shell does (blanks separate; '...' is literal; "..."
// keeps blanks, a backslash there escaping only $ ` " \ and a line end; a backslash outside quotes
// keeps the next character), with no expansion of any kind ($, ~, *, `` stay as written). Nullopt
// with the reason for an unclosed quote or a backslash at the end.
std::optional<std::vector<std::string>> SplitCommandWords(std::string_view text,
                                                          std::string* error = nullptr);

// Shows a print job's notice (UTF-8, as Close gives it) on the bottom rows (row 25, and row 24 for
// a longer one) followed by "Press any key.", waits for a key, and puts back what the rows, cursor
// and colours were.
void ShowPrintNotice(Console& console, std::string_view notice);

// Code page 437 <-> Unicode. Positions 1 to 31 and 127 are the PC's glyphs; 0 is a blank.
char32_t Cp437ToUnicode(unsigned char c);
std::string Cp437ToUtf8(std::string_view cp437);
// One Unicode code point to code page 437; -1 when it has no code page 437 character.
int UnicodeToCp437(char32_t cp);

}  // namespace hv
