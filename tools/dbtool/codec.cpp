#include "dbtool/codec.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "console/cp437.h"
#include "console/utf8.h"

namespace dbtool {

using namespace hv::dbase;
using hv::AppendUtf8;
using hv::NextUtf8;

namespace {

constexpr char32_t kReplacement = hv::kReplacementCharacter;
// iconv_open's failure value.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct Driver {
  unsigned char id;
  const char* code_page;
};
// Language driver bytes of the common dBASE, FoxPro and Clipper writers.
constexpr Driver kDrivers[] = {
    {0x00, "CP437"},     {0x01, "CP437"},  {0x02, "CP850"},        {0x03, "CP1252"},
    {0x04, "MACINTOSH"}, {0x08, "CP865"},  {0x09, "CP437"},        {0x0A, "CP850"},
    {0x0B, "CP437"},     {0x0D, "CP437"},  {0x0E, "CP850"},        {0x0F, "CP437"},
    {0x10, "CP850"},     {0x11, "CP437"},  {0x12, "CP850"},        {0x14, "CP850"},
    {0x15, "CP437"},     {0x16, "CP850"},  {0x17, "CP865"},        {0x18, "CP437"},
    {0x19, "CP437"},     {0x1A, "CP850"},  {0x1B, "CP437"},        {0x1C, "CP863"},
    {0x1D, "CP850"},     {0x1F, "CP852"},  {0x22, "CP852"},        {0x23, "CP852"},
    {0x24, "CP860"},     {0x25, "CP850"},  {0x26, "CP866"},        {0x37, "CP850"},
    {0x40, "CP852"},     {0x50, "CP874"},  {0x57, "CP1252"},       {0x58, "CP1252"},
    {0x59, "CP1252"},    {0x64, "CP852"},  {0x65, "CP866"},        {0x66, "CP865"},
    {0x67, "CP861"},     {0x6A, "CP737"},  {0x6B, "CP857"},        {0x7C, "CP874"},
    {0x7D, "CP1255"},    {0x7E, "CP1256"}, {0x96, "MAC-CYRILLIC"}, {0xC8, "CP1250"},
    {0xC9, "CP1251"},    {0xCA, "CP1254"}, {0xCB, "CP1253"},
};

// The Unicode character of one byte of an iconv code page; kReplacement when it has none.
char32_t ByteThroughIconv(iconv_t cd, unsigned char b) {
  char in[1] = {static_cast<char>(b)};
  unsigned char out[8] = {};
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  std::size_t il = 1, ol = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || ol != 4) return kReplacement;
  return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
}

bool Build(const std::string& iconv_name, std::string& name, std::array<char32_t, 256>& table) {
  for (int b = 0; b < 128; ++b) table[static_cast<std::size_t>(b)] = static_cast<char32_t>(b);
  if (iconv_name == "CP437") {
    // The console's table: the one the programs draw with.
    for (int b = 128; b < 256; ++b)
      table[static_cast<std::size_t>(b)] = hv::Cp437ToUnicode(static_cast<unsigned char>(b));
  } else {
    iconv_t cd = iconv_open("UTF-32LE", iconv_name.c_str());
    if (cd == kNoConverter) return false;
    for (int b = 128; b < 256; ++b)
      table[static_cast<std::size_t>(b)] = ByteThroughIconv(cd, static_cast<unsigned char>(b));
    iconv_close(cd);
  }
  name = iconv_name;
  return true;
}

}  // namespace

bool CodePage::FromName(std::string_view text, CodePage& out) {
  std::string n;
  for (char c : text) n.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  for (const char* prefix : {"WINDOWS-", "IBM", "CP"})
    if (n.rfind(prefix, 0) == 0 && n.size() > std::strlen(prefix) &&
        std::isdigit(static_cast<unsigned char>(n[std::strlen(prefix)])))
      n = n.substr(std::strlen(prefix));
  if (!n.empty() && n.find_first_not_of("0123456789") == std::string::npos) n = "CP" + n;
  if (n == "UTF-8" || n == "UTF8") return false;  // not a single-byte code page
  CodePage cp;
  if (!Build(n, cp.name_, cp.to_unicode_)) return false;
  // Only single-byte code pages: every byte is one character.
  for (int b = 0; b < 256; ++b) {
    const char32_t u = cp.to_unicode_[static_cast<std::size_t>(b)];
    if (u != kReplacement) cp.from_unicode_.emplace(u, static_cast<unsigned char>(b));
  }
  if (cp.name_ == "CP437") {
    // The PC's glyphs for the control bytes, as the screens show them, go back to those bytes.
    for (int b = 1; b < 32; ++b)
      cp.from_unicode_.emplace(hv::Cp437ToUnicode(static_cast<unsigned char>(b)),
                               static_cast<unsigned char>(b));
    cp.from_unicode_.emplace(hv::Cp437ToUnicode(127), static_cast<unsigned char>(127));
  }
  out = std::move(cp);
  return true;
}

bool CodePage::FromDriver(unsigned char driver, CodePage& out) {
  for (const Driver& d : kDrivers)
    if (d.id == driver) return FromName(d.code_page, out);
  return false;
}

void CodePage::Decode(std::string_view bytes, std::string& utf8, std::size_t& unmapped) const {
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      utf8.push_back(static_cast<char>(b));
      continue;
    }
    const char32_t u = to_unicode_[b];
    if (u == kReplacement) ++unmapped;
    AppendUtf8(utf8, u);
  }
}

bool CodePage::Encode(std::string_view utf8, std::string& bytes, std::size_t& bad_at,
                      char32_t& bad) const {
  bytes.reserve(bytes.size() + utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // Every code page here holds ASCII as ASCII: a run of it is copied whole.
    std::size_t run = i;
    while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) < 0x80) ++run;
    if (run != i) {
      bytes.append(utf8.data() + i, run - i);
      i = run;
      continue;
    }
    const std::size_t at = i;
    const char32_t c = NextUtf8(utf8, i);
    auto it = c == kReplacement ? from_unicode_.end() : from_unicode_.find(c);
    if (it == from_unicode_.end()) {
      bad_at = at;
      bad = c;
      return false;
    }
    bytes.push_back(static_cast<char>(it->second));
  }
  return true;
}

unsigned char LanguageDriver(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char h[32] = {};
  if (!in.read(h, sizeof h)) return 0;
  return static_cast<unsigned char>(h[29]);
}

std::string DescribeChar(char32_t c) {
  char b[16];
  std::snprintf(b, sizeof b, "U+%04X", static_cast<unsigned>(c));
  if (c == kReplacement) return std::string("a byte that is not UTF-8");
  std::string s = "\"";
  AppendUtf8(s, c);
  s.append("\" (").append(b).append(")");
  return s;
}

bool Reencode(std::string_view text, const std::string& from, const std::string& to,
              std::string& out, std::string& error, std::uint64_t first_line) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == kNoConverter) {
    error = "encoding " + (to == "UTF-8" ? from : to) + " is not known";
    return false;
  }
  out.clear();
  std::string in(text);
  char* ip = in.data();
  std::size_t il = in.size();
  std::string buf(4096, '\0');
  while (il > 0) {
    char* op = buf.data();
    std::size_t ol = buf.size();
    const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    out.append(buf.data(), buf.size() - ol);
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      const std::size_t at = static_cast<std::size_t>(ip - in.data());
      const std::size_t line_start = in.rfind('\n', at == 0 ? 0 : at - 1);
      const std::uint64_t line =
          first_line + static_cast<std::uint64_t>(std::count(in.begin(), in.begin() + at, '\n'));
      const std::size_t column =
          line_start == std::string::npos || at == 0 ? at + 1 : at - line_start;
      error = "line " + std::to_string(line);
      error.append(", byte ").append(std::to_string(column));
      error.append(": cannot be converted from ").append(from).append(" to ").append(to);
      iconv_close(cd);
      return false;
    }
  }
  iconv_close(cd);
  return true;
}

std::string MemoLinesOut(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const char c = stored[i];
    out.push_back(c == '\r' && (i + 1 == stored.size() || stored[i + 1] != '\n') ? '\n' : c);
  }
  return out;
}

std::string MemoLinesIn(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    out.push_back(c == '\n' && (i == 0 || text[i - 1] != '\r') ? '\r' : c);
  }
  return out;
}

std::string Trimmed(std::string_view v) {
  std::size_t e = v.size();
  while (e > 0 && v[e - 1] == ' ') --e;
  return std::string(v.substr(0, e));
}

std::string CsvField(std::string_view v) {
  if (v.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(v);
  std::string out = "\"";
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string DateText(const DbfDate& d) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
  return b;
}

bool ParseCsv(const std::string& text, std::vector<std::vector<std::string>>& rows,
              std::vector<int>& lines) {
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, any = false;
  int line = 1, row_line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (c == '\r' && (i + 1 == text.size() || text[i + 1] == '\n')) {
      continue;  // CR LF ends the row as LF does; so does a CR that ends the file
    } else if (c == '\n') {
      if (any || !field.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
        lines.push_back(row_line);
      }
      row.clear();
      field.clear();
      any = false;
      row_line = ++line;
    } else {
      field += c;
      any = true;
    }
  }
  if (quoted) return false;
  if (any || !field.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
    lines.push_back(row_line);
  }
  return true;
}

namespace {

bool IsBlank(std::string_view v) { return v.find_first_not_of(' ') == std::string_view::npos; }

std::string_view Strip(std::string_view v) {
  const std::size_t b = v.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const std::size_t e = v.find_last_not_of(" \t");
  return v.substr(b, e - b + 1);
}

// A decimal number as dBASE stores it: sign, digits, a point and digits. false when it is not.
bool SplitNumber(std::string_view v, bool& negative, std::string& whole, std::string& fraction) {
  negative = false;
  whole.clear();
  fraction.clear();
  std::size_t i = 0;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i) whole.push_back(v[i]);
  if (i < v.size() && v[i] == '.') {
    for (++i; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i)
      fraction.push_back(v[i]);
  }
  return i == v.size() && !(whole.empty() && fraction.empty());
}

bool ValidDate(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDaysInMonth[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::string Decoded(std::string_view bytes, const FieldCodec& codec, std::size_t& unmapped) {
  if (codec.code_page == nullptr) return std::string(bytes);
  std::string out;
  codec.code_page->Decode(bytes, out, unmapped);
  return out;
}

bool Encoded(std::string_view text, const FieldCodec& codec, std::string& bytes,
             std::string& error) {
  if (codec.code_page == nullptr) {
    bytes.assign(text);
    return true;
  }
  std::size_t at = 0;
  char32_t bad = 0;
  bytes.clear();
  if (codec.code_page->Encode(text, bytes, at, bad)) return true;
  // The column of the character within the value, counted in characters.
  std::size_t column = 1;
  for (std::size_t i = 0; i < at; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  const std::string& cp = codec.code_page->name();
  error = "character " + std::to_string(column) + " of the value, " + DescribeChar(bad) +
          ", has no place in " + (cp.rfind("CP", 0) == 0 ? "code page " + cp.substr(2) : cp);
  return false;
}

std::string Quoted(std::string_view v) { return "\"" + std::string(v) + "\""; }

}  // namespace

std::string FieldToText(const DbfField& f, std::string_view stored, const FieldCodec& codec,
                        std::size_t& unmapped) {
  if (codec.keep_padding && codec.code_page == nullptr) return std::string(stored);
  if (f.type == 'D' && !codec.keep_padding) {
    if (IsBlank(stored)) return {};
    if (stored.size() == 8 && stored.find_first_not_of("0123456789") == std::string_view::npos)
      return std::string(stored.substr(0, 4)) + "-" + std::string(stored.substr(4, 2)) + "-" +
             std::string(stored.substr(6, 2));
  }
  if (f.type == 'N' && !codec.keep_padding) return std::string(Strip(stored));
  return Decoded(codec.keep_padding ? stored : std::string_view(Trimmed(stored)), codec, unmapped);
}

Json FieldToJson(const DbfField& f, std::string_view stored, const FieldCodec& codec,
                 std::size_t& unmapped) {
  switch (f.type) {
    case 'N':
    case 'F': {
      const std::string_view v = Strip(stored);
      if (v.empty()) return nullptr;
      bool negative = false;
      std::string whole, fraction;
      if (SplitNumber(v, negative, whole, fraction)) {
        if (fraction.empty() && whole.size() <= 18) {
          const long long n = std::stoll(whole);
          return negative ? -n : n;
        }
        return std::strtod(std::string(v).c_str(), nullptr);
      }
      break;
    }
    case 'L': {
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(stored[0])));
      if (c == 'T' || c == 'Y') return true;
      if (c == 'F' || c == 'N') return false;
      if (c == ' ' || c == '?') return nullptr;
      break;
    }
    case 'D':
      if (IsBlank(stored)) return nullptr;
      if (stored.size() == 8 && stored.find_first_not_of("0123456789") == std::string_view::npos)
        return FieldToText(f, stored, FieldCodec{codec.code_page, false}, unmapped);
      break;
    default:
      break;
  }
  return Decoded(codec.keep_padding ? stored : std::string_view(Trimmed(stored)), codec, unmapped);
}

bool TextToField(const DbfField& f, std::string_view text, const FieldCodec& codec,
                 std::string& stored, std::string& error) {
  const std::size_t width = static_cast<std::size_t>(f.length);
  if (f.type == 'M') {
    if (!Encoded(codec.code_page ? MemoLinesIn(text) : std::string(text), codec, stored, error))
      return false;
    if (stored.find('\x1A') != std::string::npos) {
      error = "the memo text holds character 26, the end mark of memo texts";
      return false;
    }
    return true;
  }
  if (f.type == 'N' || f.type == 'F') {
    const std::string_view v = Strip(text);
    if (v.empty()) {
      stored.assign(width, ' ');
      return true;
    }
    bool negative = false;
    std::string whole, fraction;
    if (!SplitNumber(v, negative, whole, fraction)) {
      error = Quoted(text) + " is not a number";
      return false;
    }
    if (fraction.size() > static_cast<std::size_t>(f.decimals)) {
      // Digits past the field's decimals are kept only when they are zeros.
      if (fraction.find_first_not_of('0', static_cast<std::size_t>(f.decimals)) !=
          std::string::npos) {
        error =
            Quoted(text) + " has more than the field's " + std::to_string(f.decimals) + " decimals";
        return false;
      }
      fraction.resize(static_cast<std::size_t>(f.decimals));
    }
    fraction.resize(static_cast<std::size_t>(f.decimals), '0');
    const std::size_t lead = whole.find_first_not_of('0');
    whole = lead == std::string::npos ? "0" : whole.substr(lead);
    std::string n = (negative ? "-" : "") + whole + (f.decimals > 0 ? "." + fraction : "");
    if (n.size() > width) {
      error = Quoted(text) + " is wider than the field's " + std::to_string(width) + " characters";
      return false;
    }
    stored = std::string(width - n.size(), ' ') + n;
    return true;
  }
  if (f.type == 'D') {
    const std::string_view v = Strip(text);
    if (v.empty()) {
      stored.assign(width, ' ');
      return true;
    }
    std::string digits;
    if (v.size() == 10 && v[4] == '-' && v[7] == '-')
      digits =
          std::string(v.substr(0, 4)) + std::string(v.substr(5, 2)) + std::string(v.substr(8, 2));
    else if (v.size() == 8)
      digits = std::string(v);
    if (digits.size() != 8 || digits.find_first_not_of("0123456789") != std::string::npos ||
        !ValidDate(std::stoi(digits.substr(0, 4)), std::stoi(digits.substr(4, 2)),
                   std::stoi(digits.substr(6, 2)))) {
      error = Quoted(text) + " is not a date (YYYY-MM-DD)";
      return false;
    }
    stored = digits;
    stored.resize(width, ' ');
    return true;
  }
  if (f.type == 'L') {
    std::string v(Strip(text));
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    char c = 0;
    if (v.empty() || v == "?")
      c = ' ';
    else if (v == "t" || v == "true" || v == "y" || v == "yes")
      c = 'T';
    else if (v == "f" || v == "false" || v == "n" || v == "no")
      c = 'F';
    if (c == 0) {
      error = Quoted(text) + " is not a logical value (T, F, Y, N, true, false or empty)";
      return false;
    }
    stored.assign(width, ' ');
    stored[0] = c;
    return true;
  }
  if (!Encoded(text, codec, stored, error)) return false;
  if (stored.size() > width) {
    error = Quoted(text) + " is longer than the field's " + std::to_string(width) + " characters";
    return false;
  }
  stored.resize(width, ' ');
  return true;
}

bool TextIntoRecord(const DbfField& f, std::string_view text, const FieldCodec& codec, char* out,
                    std::string& scratch, std::string& error) {
  const auto width = static_cast<std::size_t>(f.length);
  if (StoredAsItIs(f, text, codec)) {
    std::memcpy(out, text.data(), text.size());
    std::memset(out + text.size(), ' ', width - text.size());
    return true;
  }
  if (!TextToField(f, text, codec, scratch, error)) return false;
  scratch.copy(out, width);  // exactly the width: TextToField pads a field to it
  return true;
}

bool JsonToField(const DbfField& f, const Json& value, const FieldCodec& codec, std::string& stored,
                 std::string& error) {
  if (value.is_null()) return TextToField(f, "", codec, stored, error);
  if (value.is_string()) return TextToField(f, value.get<std::string>(), codec, stored, error);
  if (value.is_boolean()) {
    if (f.type != 'L') {
      error = std::string("a true or false value for a field of type ") + f.type;
      return false;
    }
    return TextToField(f, value.get<bool>() ? "T" : "F", codec, stored, error);
  }
  if (value.is_number()) {
    if (f.type != 'N' && f.type != 'F' && f.type != 'C') {
      error = std::string("a number for a field of type ") + f.type;
      return false;
    }
    std::string text;
    if (value.is_number_float()) {
      // The shortest text that reads back as the same number, as JSON wrote it.
      text = value.dump();
      if (text.find_first_of("eE") != std::string::npos) {
        char b[64];
        std::snprintf(b, sizeof b, "%.*f", f.decimals, value.get<double>());
        text = b;
      }
    } else {
      text = value.dump();
    }
    return TextToField(f, text, codec, stored, error);
  }
  error = "an array or object where a field value belongs";
  return false;
}

}  // namespace dbtool
