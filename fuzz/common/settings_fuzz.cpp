// Settings files and print commands as anyone may write them: parsing never crashes, every value
// it keeps is one a program can use, and the printer command given back by --setting splits into
// the same words again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/printer.h"
#include "suite/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> warnings;
  const hv::Settings s = hv::ParseSettings(
      {{"fuzz", text}}, [](const char*) -> const char* { return nullptr; }, warnings);
  if (s.printer.page_length < 0 || s.printer.page_length > hv::kMaxPageLength) std::abort();
  if (s.printer_question != 'Y' && s.printer_question != 'N') std::abort();
  auto again = hv::SplitCommandWords(*hv::SettingText(s, "printer"));
  if (!again || *again != s.printer.command) std::abort();

  // The same bytes as a command line, and as a list on a page of their first byte's length.
  if (auto words = hv::SplitCommandWords(text)) {
    std::string joined;
    for (const auto& w : *words) joined += w;
    if (joined.size() > text.size()) std::abort();
  }
  hv::PageLayout layout(size > 0 ? data[0] % 8 : 0);
  layout.NewList({"heading"});
  layout.Write(text);
  const std::string out = layout.Finish();
  if (out.size() < text.size()) std::abort();
  if (hv::EncodeForPrinter(text, hv::PrinterEncoding::kAscii).size() != text.size()) std::abort();
  return 0;
}
