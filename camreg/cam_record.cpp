/*
 * Converts between the text kept in camshaft records and the values shown or typed on the screen.
 * The field tables share one index, the field number from 1 to 20, with slot 0 unused. Small
 * fitting and number helpers give fixed-width text, from which index keys and the fixed-width
 * parts list are put together. Each of the two list formats has a reader and a builder that must
 * agree: the parts list is cut by position alone, the other list by carriage returns. Nothing here
 * touches files or keeps state between calls.
 */
#include "cam_record.h"

#include <algorithm>
#include <cctype>

namespace camreg {

const std::array<int, kFieldCount + 1> kFieldWidth = {0, 9, 8,  27, 3,  3,  8,  10, 3,  3, 4,
                                                      3, 3, 10, 10, 65, 65, 65, 65, 65, 65};

// Labels 1 to 14 are padded to 12 characters and labels 15 to 20 to 9, so values printed after
// them line up within each group.
const std::array<std::string_view, kFieldCount + 1> kFieldLabel = {"",
                                                                   "H.G. Part No",
                                                                   "TTCo Part No",
                                                                   "Lift,Adv.Dur",
                                                                   ".050 Int.Dur",
                                                                   ".050 Exh.Dur",
                                                                   "SAE Duration",
                                                                   "Lash        ",
                                                                   "Int.Ctr.Line",
                                                                   "Exh.Ctr.Line",
                                                                   "Eng. Family ",
                                                                   "Spr.Ld.,Seat",
                                                                   "Spr.Ld.,Open",
                                                                   "H.G. Parts  ",
                                                                   "Other Parts ",
                                                                   "Idle Qual",
                                                                   "Power    ",
                                                                   "Torque   ",
                                                                   "Fuel Econ",
                                                                   "Towing   ",
                                                                   "Comments "};

// Names are at most 10 characters, the limit for a field name in a dBASE table.
const std::array<std::string_view, kFieldCount + 1> kFieldName = {
    "",           "HGPARTNO",  "TTCOPARTNO", "LIFTADVDUR", "INTDUR050", "EXHDUR050", "SAEDUR",
    "LASH",       "INTCENTER", "EXHCENTER",  "ENGFAMILY",  "SPRLDSEAT", "SPRLDOPEN", "HGPARTS",
    "OTHERPARTS", "IDLEQUAL",  "POWER",      "TORQUE",     "FUELECON",  "TOWING",    "COMMENTS"};

const std::array<std::string_view, 5> kStandardNotes = {
    "NOTE (1): Place the letter K at the end of the cam part number to order",
    "          a cam kit, which includes cam, lifters, and a bottle of",
    "          assembly lube. ",
    "NOTE (2): Kit includes enough springs, locks, and retainers for complete",
    "          engine.",
};

// Empty text counts as blank; a tab or other control character does not.
bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

std::string Fit(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Each control character becomes one space, so the length and the columns stay as they were.
    // The cast keeps bytes from 128 up, which would be negative in a signed char, from being
    // blanked too.
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return out;
}

// Right-aligned with a place for the sign: 350 in width 10 is seven spaces and "350". Text that is
// too long loses its left end, sign first, so 1234 in width 3 gives "234".
std::string NumberField(int value, std::size_t width) {
  // Widened before negating, because the lowest int has no positive counterpart.
  std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
  std::string text = (value < 0 ? "-" : " ") + digits;
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text.substr(text.size() - width);
}

std::string ListNumberField(int value) {
  return value < 1 ? std::string(10, ' ') : NumberField(value, 10);
}

// Four characters that must match the stored key exactly: (true, 454) gives "R454", (false, 350)
// gives " 350" and (true, 90) gives "R 90".
std::string FamilyField(bool roller, int family) {
  std::string number = std::to_string(family);
  if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
  return (roller ? "R" : " ") + number.substr(number.size() - 3);
}

// Brings typed forms to one 9-character key: "351234" and "35-1234" both give "35-1234  ", while
// "35-123" gives "35- 123  ". The digit test at position 6 tells four-digit numbers from shorter
// ones, so the suffix in "35-123K" does not count as a fourth digit.
std::string NormalizePartNumber(std::string_view typed) {
  std::string text = TrimLeft(typed);
  if (text.size() < 3 || text[2] != '-') text.insert(std::min<std::size_t>(2, text.size()), "-");
  std::string key;
  if (text.size() >= 7 && text[6] >= '0' && text[6] <= '9') {
    key = text + "  ";
  } else {
    // A three-digit number after the dash moves one place right, under the four-digit ones.
    text += "   ";
    // The spaces just added also keep substr(3, 5) within the text when little or nothing was
    // typed; a start past the end would throw.
    key = text.substr(0, 3) + " " + text.substr(3, 5);
  }
  return Fit(key, kPartNumberWidth);
}

int ParseItemList(std::string_view typed, ItemList& list) {
  std::string text(typed);
  // The trailing space ends the last number, since a number is stored only when a non-digit
  // follows it.
  text += ' ';
  list.entry.fill(0);
  // Entry 0 is where a dash finds its start when no number has been stored before it.
  list.entry[0] = 1;
  int count = 0;
  long digits = -1;  // -1: the digit buffer is empty
  bool range = false;
  int start = 0;
  // Writes entry[index]; false once an entry would fall past the table. From then on entries 1 to
  // 60 are final: every later write lands above the last entry written.
  auto put = [&list](int index, int value) {
    if (index > ItemList::kLast) return false;
    list.entry[static_cast<std::size_t>(index)] = static_cast<std::int16_t>(value);
    return true;
  };
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // Holding the value at 32767 keeps it within the 16-bit entry and stops a long run of digits
      // from overflowing.
      digits = std::min<long>((digits < 0 ? 0 : digits) * 10 + (c - '0'), 32767);
      continue;
    }
    if (digits >= 0) {
      ++count;
      if (!put(count, static_cast<int>(digits))) {
        list.count = ItemList::kLast;
        return list.count;
      }
      if (range) {
        int last = list.entry[static_cast<std::size_t>(count)];
        // Both ends are already stored, so the count steps back over them and the loop writes the
        // whole range. For "3-6", entries 1 and 2 hold 3 and 6, the count returns to 0, and 3, 4,
        // 5, 6 go into entries 1 to 4. The end is copied to `last` first because the loop
        // overwrites its entry. "6-3" counts down, and "4-4" leaves a single 4.
        count -= 2;
        int step = last < start ? -1 : 1;
        for (int k = start;; k += step) {
          ++count;
          if (!put(count, k)) {
            list.count = ItemList::kLast;
            return list.count;
          }
          if (k == last) break;
        }
        range = false;
      }
    }
    digits = -1;
    if (c == '-') {
      range = true;
      start = list.entry[static_cast<std::size_t>(std::max(count, 0))];
    }
  }
  list.count = std::max(count, 0);
  return list.count;
}

int HgListForm::NoteLines() const {
  int lines = 0;
  // A long note counts as the lines it fills, rounded up, and an empty one still takes a line.
  for (int k = 1; k <= x; ++k) {
    lines += std::max<int>(
        1, static_cast<int>((n[static_cast<std::size_t>(k)].size() + kNoteWidth - 1) / kNoteWidth));
  }
  return lines;
}

namespace {
bool ContainsNote(std::string_view piece) {
  std::string upper(piece);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("NOTE") != std::string::npos;
}

std::string Piece(std::string_view text, std::size_t pos, std::size_t width) {
  if (pos >= text.size()) return std::string(width, ' ');
  return Fit(text.substr(pos, width), width);
}
}  // namespace

// The text is a title, then description and part number pairs, then notes, with no separators, so
// a change to any width makes existing text read differently. The first description slot
// containing "NOTE", in any case, ends the parts; a part description must therefore not contain
// that word.
HgListForm ReadHgList(std::string_view text) {
  HgListForm form;
  form.title = Trim(text.substr(0, std::min(text.size(), kTitleWidth)));
  std::size_t pos = kTitleWidth;
  while (pos < text.size()) {
    std::string description = Piece(text, pos, kDescriptionWidth);
    if (ContainsNote(description)) break;
    if (form.y + 2 > kLastPartEntry - 1) {
      form.truncated = true;
      break;
    }
    form.p[static_cast<std::size_t>(form.y + 1)] = description;
    form.p[static_cast<std::size_t>(form.y + 2)] = Piece(text, pos + kDescriptionWidth, kPartWidth);
    form.y += 2;
    pos += kDescriptionWidth + kPartWidth;
  }
  if (form.truncated) {
    // Skip the parts the form cannot hold, so that their pieces are not taken for notes.
    while (pos < text.size() && !ContainsNote(Piece(text, pos, kDescriptionWidth))) {
      pos += kDescriptionWidth + kPartWidth;
    }
  }
  for (; pos < text.size(); pos += kNoteWidth) {
    if (form.x == kMaxNotes) {
      form.truncated = true;
      break;
    }
    form.n[static_cast<std::size_t>(++form.x)] = Piece(text, pos, kNoteWidth);
  }
  return form;
}

// Writes the layout ReadHgList reads. A pair with a blank description is dropped along with its
// part number, and later pairs close up.
std::string BuildHgList(const HgListForm& form) {
  std::string text = Fit(form.title, kTitleWidth);
  for (int i = 2; i + 1 <= form.y; i += 2) {
    const std::string& description = form.p[static_cast<std::size_t>(i)];
    if (IsBlank(description)) continue;
    text += Fit(description, kDescriptionWidth);
    text += Fit(form.p[static_cast<std::size_t>(i + 1)], kPartWidth);
  }
  for (int k = 1; k <= form.x; ++k) {
    const std::string& note = form.n[static_cast<std::size_t>(k)];
    // Notes go in at their own length, while ReadHgList cuts every kNoteWidth characters, so they
    // must already fill whole widths for later notes to stay aligned.
    if (!IsBlank(note)) text += note;
  }
  return text;
}

std::vector<std::string> SplitOtherList(std::string_view text, int max_lines) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (static_cast<int>(lines.size()) < max_lines) {
    std::size_t end = text.find('\r', pos);
    // An empty line ends the list, as does text with no closing '\r'; that tail is not returned.
    if (end == std::string_view::npos || end == pos) break;
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

std::string BuildOtherList(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    // A bare '\r' would make SplitOtherList stop there and lose the lines after it.
    if (IsBlank(line)) continue;
    text += line;
    text += '\r';
  }
  return text;
}

int CountLines(std::string_view text) {
  if (text.empty()) return 0;
  int lines = static_cast<int>(std::count(text.begin(), text.end(), '\r'));
  // An unclosed last line counts too: "A\rB" is 2 lines and "A\r" is 1.
  if (text.back() != '\r') ++lines;
  return lines;
}

}  // namespace camreg
