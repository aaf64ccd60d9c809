// The text forms dbtool reads and writes, and the conversions between them and the stored bytes:
// - code pages: a table's texts are bytes of its code page (byte 29 of the header names it; code
//   page 437 when it names none, as for the suite's own tables); dump and load speak UTF-8, or
//   another encoding of the user's choice on the file's side;
// - CSV (RFC 4180) fields and rows, and JSON values through nlohmann::json;
// - the field values: a stored field as a typed value, and a typed or text value as the stored
//   field, checked against the field's type and width.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dbase/dbf_table.h"

namespace dbtool {

using Json = nlohmann::ordered_json;

// A single-byte code page: bytes to Unicode and back.
class CodePage {
 public:
  // The code page a language driver byte (byte 29 of a table's header) names; false when it names
  // none this tool can convert. Byte 0 (no language driver, as dBASE III writes) is code page 437.
  static bool FromDriver(unsigned char driver, CodePage& out);
  // By name: "cp437", "437", "CP850", "cp1252", "latin1"... false when unknown.
  static bool FromName(std::string_view name, CodePage& out);

  const std::string& name() const { return name_; }
  // Bytes to UTF-8. Control bytes (below 32, and 127) stay the control characters they are; a
  // byte the code page leaves undefined becomes U+FFFD and is counted in `unmapped`.
  void Decode(std::string_view bytes, std::string& utf8, std::size_t& unmapped) const;
  // UTF-8 to bytes; false at the first character the code page cannot hold (or the first byte
  // that is not UTF-8, bad = U+FFFD): its byte offset in `utf8` and the character.
  bool Encode(std::string_view utf8, std::string& bytes, std::size_t& bad_at, char32_t& bad) const;

 private:
  std::string name_;
  std::array<char32_t, 256> to_unicode_{};
  std::unordered_map<char32_t, unsigned char> from_unicode_;
};

// The language driver byte (byte 29) of the table file at `path`; 0 when it cannot be read.
unsigned char LanguageDriver(const std::string& path);

// "U+20AC" and the character itself, for messages.
std::string DescribeChar(char32_t c);

// Converts a whole text between encodings (names as iconv knows them); false with the reason,
// naming the line (counted from first_line) and the byte in it.
bool Reencode(std::string_view text, const std::string& from, const std::string& to,
              std::string& out, std::string& error, std::uint64_t first_line = 1);

// The value without its trailing blanks.
std::string Trimmed(std::string_view v);
// One CSV field, quoted when it holds a comma, a quote or a line end.
std::string CsvField(std::string_view v);
// YYYY-MM-DD.
std::string DateText(const hv::dbase::DbfDate& d);

// Splits CSV text into rows of fields; lines[i] is the line row i starts on. Returns false on an
// unclosed quote.
bool ParseCsv(const std::string& text, std::vector<std::vector<std::string>>& rows,
              std::vector<int>& lines);

// Line ends of memo texts: dBASE lists end their lines with a carriage return alone. Dumped, each
// lone CR becomes LF; loaded, each LF without a CR before it becomes CR. CR LF stays as it is.
std::string MemoLinesOut(std::string_view stored);
std::string MemoLinesIn(std::string_view text);

// How a field is turned into text or back.
struct FieldCodec {
  const CodePage* code_page = nullptr;  // nullptr: bytes as they are (--raw)
  bool keep_padding = false;
};

// A stored non-memo field as a JSON value: N a number (null when blank), L a boolean (null when
// not set), D an ISO date string (null when blank), C (and other types) a string, trimmed unless
// keep_padding. A stored value that is not of its type (an N that is not a number) is a string.
Json FieldToJson(const hv::dbase::DbfField& f, std::string_view stored, const FieldCodec& codec,
                 std::size_t& unmapped);
// A stored non-memo field as CSV text (before quoting): dates as YYYY-MM-DD, numbers trimmed.
std::string FieldToText(const hv::dbase::DbfField& f, std::string_view stored,
                        const FieldCodec& codec, std::size_t& unmapped);

// A value from a CSV cell or a JSON value, made into the stored field (exactly the field's width)
// or, for a memo field, the memo text to store. false with the reason in words.
bool TextToField(const hv::dbase::DbfField& f, std::string_view text, const FieldCodec& codec,
                 std::string& stored, std::string& error);
bool JsonToField(const hv::dbase::DbfField& f, const Json& value, const FieldCodec& codec,
                 std::string& stored, std::string& error);
// Whether TextToField stores `text` as it is, padded with blanks: a value of a field of no typed
// form (not M, N, F, D or L) that fits, in ASCII (which every code page here holds as it is) or
// loaded --raw. `ascii`: the text is known to be ASCII.
inline bool StoredAsItIs(const hv::dbase::DbfField& f, std::string_view text,
                         const FieldCodec& codec, bool ascii = false) {
  if (text.size() > static_cast<std::size_t>(f.length)) return false;
  switch (f.type) {
    case 'M':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
      return false;
    default:
      break;
  }
  if (codec.code_page == nullptr || ascii) return true;
  unsigned char high = 0;
  for (const char c : text) high |= static_cast<unsigned char>(c);
  return high < 0x80;
}
// TextToField for a field of the record (not a memo field), written at `out` (the field's width);
// `scratch` keeps its room from call to call.
bool TextIntoRecord(const hv::dbase::DbfField& f, std::string_view text, const FieldCodec& codec,
                    char* out, std::string& scratch, std::string& error);

}  // namespace dbtool
