// The printer channel "lpt1:". Text arrives as code page 437 bytes with "\n" line ends and leaves
// as UTF-8. With the setting HALDRAVEK_PRINTER (a command and its arguments, split at blanks and
// started without a shell, such as "lp -d office") every printed list is piped to that command;
// without it, lists are appended to the file lpt1.txt in the current directory. Nothing printed is
// lost: a command that fails leaves the list in lpt1.txt as well.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace hv {

class PrintSink {
 public:
  virtual ~PrintSink() = default;
  virtual void Write(std::string_view cp437_text) = 0;
  // Finishes the list; false with the reason when it could not be delivered.
  virtual bool Close(std::string& error) = 0;
};

// Returns nullptr with the reason in `error` when no printer can be opened.
using PrinterFactory = std::function<std::unique_ptr<PrintSink>(std::string& error)>;

std::unique_ptr<PrintSink> OpenSystemPrinter(std::string& error);

// A sink that keeps the text, for tests and screen output.
class MemoryPrintSink final : public PrintSink {
 public:
  explicit MemoryPrintSink(std::string* out) : out_(out) {}
  void Write(std::string_view text) override { out_->append(text); }
  bool Close(std::string&) override { return true; }

 private:
  std::string* out_;
};

// Code page 437 <-> Unicode. Positions 1 to 31 and 127 are the PC's glyphs; 0 is a blank.
char32_t Cp437ToUnicode(unsigned char c);
std::string Cp437ToUtf8(std::string_view cp437);
// One Unicode code point to code page 437; nullopt-like -1 when it has no code page 437 character.
int UnicodeToCp437(char32_t cp);

}  // namespace hv
