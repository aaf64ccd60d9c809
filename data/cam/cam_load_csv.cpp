// Turns the readable sources of the sample camshaft set (cams.txt and the lists in lists/) into the
// CSV that `dbtool load` appends to CAM.DBF: the 20 fields of each camshaft in the forms CAMREG
// stores, fields 13 and 14 holding the texts of its two lists (dbtool writes them to CAM.DBT).
//
// usage: cam_load_csv cams.txt LISTS-DIR OUT.CSV
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cam_record.h"

namespace {

using namespace camreg;

// Thrown for bad input or a file that can't be read or written; main prints the text and returns
// 1.
struct Failure {
  std::string what;
};

// Files with CR LF and with LF alone give the same lines. Empty lines are kept, so index + 1 is
// the line number that the messages show.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure{path + ": cannot be read"};
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// An empty column in the middle counts, but nothing after a final bar does: "a||b" gives three
// columns and "a|b|" only two. A row that ends in a bar can therefore fail the callers' column
// count.
std::vector<std::string> SplitColumns(const std::string& line) {
  std::vector<std::string> columns;
  std::stringstream ss(line);
  std::string column;
  while (std::getline(ss, column, '|')) columns.push_back(Trim(column));
  return columns;
}

// The whole text must be the number: "12x" stops stoi after two characters and is refused. Empty
// text and a value too large for int make stoi throw, which ends in the same failure through used
// = 0.
int Integer(const std::string& text, const std::string& where) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (...) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value < -32768 || value > 32767) {
    throw Failure{where + ": \"" + text + "\" is not a 16-bit whole number"};
  }
  return value;
}

// The length is checked before Fit, so a text that is too long stops the run with its place named.
std::string Within(const std::string& text, std::size_t width, const std::string& where) {
  if (text.size() > width) {
    throw Failure{where + ": \"" + text + "\" is longer than " + std::to_string(width) +
                  " characters"};
  }
  return Fit(text, width);
}

// A maker's list: its title, "description | part number" lines, an empty line, the note lines.
std::string HgListText(const std::string& path) {
  std::vector<std::string> lines = Lines(path);
  if (lines.empty()) throw Failure{path + ": no title"};
  std::string text = Within(Trim(lines[0]), kTitleWidth, path + ":1");
  std::size_t i = 1;
  int parts = 0;
  for (; i < lines.size() && !Trim(lines[i]).empty(); ++i) {
    const std::string where = path + ":" + std::to_string(i + 1);
    std::vector<std::string> c = SplitColumns(lines[i]);
    if (c.size() != 2) throw Failure{where + ": expected \"description | part number\""};
    std::string upper = c[0];
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // This is a substring test on the upper-case copy, so "Footnote" is refused as well as "NOTE".
    if (upper.find("NOTE") != std::string::npos) {
      throw Failure{where + ": a description holding \"note\" would be read as a note"};
    }
    if (++parts > kMaxParts) throw Failure{where + ": more than 29 parts"};
    text += Within(c[0], kDescriptionWidth, where) + Within(c[1], kPartWidth, where);
  }
  int notes = 0;
  // The first ++i steps over the empty line that ended the parts. Empty lines after it are notes
  // too and count towards the limit, even at the end of the file.
  for (++i; i < lines.size(); ++i) {
    if (++notes > kMaxNotes) throw Failure{path + ": more than 25 note lines"};
    text += Within(TrimRight(lines[i]), kNoteWidth, path + ":" + std::to_string(i + 1));
  }
  // The 36 is one description and one part number together, so it must change with those two
  // widths. With two parts the notes have to start at kTitleWidth + 72, in capitals.
  if (notes > 0 && text.find("NOTE", kTitleWidth + static_cast<std::size_t>(parts) * 36) !=
                       kTitleWidth + static_cast<std::size_t>(parts) * 36) {
    throw Failure{path + ": the first note line must begin with NOTE"};
  }
  return text;
}

// An other-equipment list: its title and up to 20 lines, each stored with a carriage return.
std::string OtherListText(const std::string& path) {
  std::vector<std::string> lines = Lines(path);
  std::string text;
  int count = 0;
  for (const std::string& line : lines) {
    std::string t = TrimRight(line);
    if (t.empty()) throw Failure{path + ": an empty line would end the list"};
    // The title is counted here along with the lines below it.
    if (++count > kMaxOtherLines) throw Failure{path + ": more than 21 lines"};
    text += t + "\r";
  }
  if (count == 0) throw Failure{path + ": no title"};
  return text;
}

// Each field is quoted, so commas and the carriage returns of a list stay inside it. A quote in
// the text is doubled: 5" becomes "5""".
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: cam_load_csv cams.txt LISTS-DIR OUT.CSV\n";
    return 2;
  }
  const std::string lists = argv[2];
  try {
    std::vector<std::string> source = Lines(argv[1]);
    std::ostringstream csv;
    int cams = 0;
    for (std::size_t n = 0; n < source.size(); ++n) {
      const std::string& line = source[n];
      // Skipped lines still advance n, which keeps the line numbers in messages true to the
      // source.
      if (Trim(line).empty() || Trim(line)[0] == '#') continue;
      const std::string where = std::string(argv[1]) + ":" + std::to_string(n + 1);
      std::vector<std::string> c = SplitColumns(line);
      // Columns 9 and 10 join in field 10, so 21 columns make 20 fields. Before them, column n
      // goes to field n + 1; after them, the two numbers agree.
      if (c.size() != 21)
        throw Failure{where + ": 21 columns expected, " + std::to_string(c.size()) + " found"};
      if (c[0].empty()) throw Failure{where + ": no part number"};
      if (c[9] != "F" && c[9] != "R") throw Failure{where + ": follower must be F or R"};
      auto list = [&](const std::string& name, bool hg) -> std::string {
        if (name == "-") return "";
        std::string path = lists;
        path += '/';
        path += name;
        return hg ? HgListText(path) : OtherListText(path);
      };
      // One extra element lets the index be the field number; f[0] is not written.
      std::vector<std::string> f(kFieldCount + 1);
      f[1] = NormalizePartNumber(c[0]);
      f[2] = Within(c[1], 8, where);
      f[3] = Within(c[2], 27, where);
      f[4] = NumberField(Integer(c[3], where), 3);
      f[5] = NumberField(Integer(c[4], where), 3);
      // The leading space takes one of the eight places, leaving seven for the text.
      f[6] = Within(" " + c[5], 8, where);
      f[7] = c[6] == "HYD" ? " HYD.     " : Within(" " + c[6], 10, where);
      f[8] = NumberField(Integer(c[7], where), 3);
      f[9] = NumberField(Integer(c[8], where), 3);
      f[10] = FamilyField(c[9] == "R", Integer(c[10], where));
      f[11] = NumberField(Integer(c[11], where), 3);
      f[12] = NumberField(Integer(c[12], where), 3);
      f[13] = list(c[13], true);
      f[14] = list(c[14], false);
      for (int i = 15; i <= kFieldCount; ++i)
        f[static_cast<std::size_t>(i)] = Within(c[static_cast<std::size_t>(i)], 65, where);
      for (int i = 1; i <= kFieldCount; ++i)
        csv << (i > 1 ? "," : "") << Quoted(f[static_cast<std::size_t>(i)]);
      csv << "\n";
      ++cams;
    }
    // The file is opened only after every row has been converted, so a bad row leaves an earlier
    // output file as it was. A failed open also shows up at the flush.
    std::ofstream out(argv[3], std::ios::binary);
    out << csv.str();
    if (!out.flush()) throw Failure{std::string(argv[3]) + ": cannot be written"};
    std::cout << "cam_load_csv: " << cams << " camshafts\n";
  } catch (const Failure& f) {
    std::cerr << "cam_load_csv: " << f.what << '\n';
    return 1;
  }
  return 0;
}
