#include "dbtool/csv_reader.h"

#include <cstring>

namespace dbtool {

CsvReader::CsvReader(std::istream& in, std::size_t chunk)
    : in_(in), chunk_(chunk < 16 ? 16 : chunk) {}

bool CsvReader::More() {
  if (at_end_) return false;
  const std::size_t kept = end_ - pos_;
  if (pos_ > 0 && kept > 0) std::memmove(buffer_.get(), buffer_.get() + pos_, kept);
  pos_ = 0;
  end_ = kept;
  // A row that fills half the buffer doubles it, so that a long row is not read a few bytes at a
  // time.
  if (capacity_ - end_ < capacity_ / 2 || capacity_ == 0) {
    const std::size_t grown = capacity_ == 0 ? chunk_ : capacity_ * 2;
    std::unique_ptr<char[]> bigger(new char[grown + 1]);  // and the mark after the bytes
    if (kept > 0) std::memcpy(bigger.get(), buffer_.get(), kept);
    buffer_ = std::move(bigger);
    capacity_ = grown;
  }
  in_.read(buffer_.get() + end_, static_cast<std::streamsize>(capacity_ - end_));
  const auto got = static_cast<std::size_t>(in_.gcount());
  end_ += got;
  buffer_[end_] = '\n';
  if (got < capacity_ - kept) at_end_ = true;  // read stops short only at the end
  return got > 0;
}

bool CsvReader::Next(std::vector<std::string_view>& cells, int& line) {
  if (capacity_ == 0) More();
  // A row is one line unless a quote opens a value; the lines without a quote (nearly all) are
  // cut at their commas where they lie in the buffer, in one look at each byte. A line feed
  // after the bytes read marks where they end.
  for (;;) {
    const char* base = buffer_.get();
    const char* from = base + pos_;
    line = line_;
    cells.clear();
    const char* cell = from;
    unsigned char high = 0;
    const char* c = from;
    for (;; ++c) {
      const char ch = *c;
      high |= static_cast<unsigned char>(ch);
      if (ch == ',') {
        cells.emplace_back(cell, static_cast<std::size_t>(c - cell));
        cell = c + 1;
      } else if (ch == '"') {
        return QuotedRow(cells);
      } else if (ch == '\n') {
        break;
      }
    }
    const bool lf = c != base + end_;
    if (!lf) {
      // The line goes on past what was read: read on and look again (the bytes may have moved).
      if (More() || buffer_.get() + pos_ != from) continue;
      if (pos_ == end_) return false;
    }
    pos_ = lf ? static_cast<std::size_t>(c - base) + 1 : end_;
    if (lf) ++line_;
    // CR LF ends the row as LF does; so does a CR that ends the input.
    const char* to = c != from && c[-1] == '\r' ? c - 1 : c;
    if (to == from) continue;  // a blank line is no row
    cells.emplace_back(cell, static_cast<std::size_t>(to - cell));
    ascii_ = high < 0x80;
    return true;
  }
}

// A row with a quote in its first line, character by character. The values are written over the
// row's own bytes as they are read (a value is never longer than its text), so that they too lie
// in the buffer.
bool CsvReader::QuotedRow(std::vector<std::string_view>& cells) {
  ascii_ = false;
  std::size_t r = 0, w = 0;  // read and write places, from the row's start at pos_
  bool quoted = false;
  ends_.clear();
  // The character after the one just read, reading more when the buffer ends there.
  auto peek = [&](char& c) {
    if (pos_ + r == end_ && !More()) return false;
    c = buffer_[pos_ + r];
    return true;
  };
  char c = 0;
  bool row_ended = false;
  while (peek(c)) {
    ++r;
    char* row = buffer_.get() + pos_;
    if (quoted) {
      char next = 0;
      if (c != '"') {
        if (c == '\n') ++line_;  // a line feed inside the quotes
        row[w++] = c;
      } else if (peek(next) && next == '"') {
        buffer_[pos_ + w++] = '"';
        ++r;
      } else {
        quoted = false;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      ends_.push_back(w);
    } else if (c == '\r') {
      char next = 0;
      if (!peek(next) || next == '\n')
        continue;  // CR LF ends the row as LF does; so does a last CR
      buffer_[pos_ + w++] = c;
    } else if (c == '\n') {
      ++line_;
      row_ended = true;
      break;
    } else {
      row[w++] = c;
    }
  }
  if (quoted && !row_ended) {
    unclosed_ = true;
    pos_ += r;
    return false;
  }
  ends_.push_back(w);
  const char* row = buffer_.get() + pos_;
  cells.clear();
  std::size_t from = 0;
  for (std::size_t e : ends_) {
    cells.emplace_back(row + from, e - from);
    from = e;
  }
  pos_ += r;
  return true;
}

}  // namespace dbtool
