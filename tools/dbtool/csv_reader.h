// CSV (RFC 4180: commas, double quotes, LF or CRLF) read a row at a time from a stream, so that a
// load's memory does not grow with its input. Rows are what ParseCsv gives for the whole text.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string_view>
#include <vector>

namespace dbtool {

class CsvReader {
 public:
  // `chunk`: how much is read at a time; the buffer grows past it only to hold a longer row.
  explicit CsvReader(std::istream& in, std::size_t chunk = std::size_t(1) << 16);
  // The next row and the line it starts on; false at the end of the input, or when a quoted value
  // is never closed (unclosed() then tells). The cells point into the reader's buffer: they hold
  // until the next call.
  bool Next(std::vector<std::string_view>& cells, int& line);
  bool unclosed() const { return unclosed_; }
  // Whether the last row given was all ASCII (false when it was not looked at for it).
  bool ascii() const { return ascii_; }

 private:
  // Moves the row begun at pos_ to the front of the buffer and reads after it; false when the
  // input has no more.
  bool More();
  bool QuotedRow(std::vector<std::string_view>& cells);
  std::istream& in_;
  std::size_t chunk_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0, pos_ = 0, end_ = 0;
  bool at_end_ = false;
  int line_ = 1;
  bool unclosed_ = false;
  bool ascii_ = false;
  std::vector<std::size_t> ends_;  // where each cell of a quoted row ends, from the row's start
};

}  // namespace dbtool
