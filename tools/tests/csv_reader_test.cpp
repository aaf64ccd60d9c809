// The streaming CSV reader gives the rows, cells and lines that ParseCsv gives for the whole
// text, whatever the size of the pieces it reads (a row cut by the end of a read, a row longer
// than the buffer, a quote or a CR LF split between two reads).
#include "dbtool/csv_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dbtool/codec.h"

namespace {

struct Rows {
  std::vector<std::vector<std::string>> cells;
  std::vector<int> lines;
  bool closed = true;
  bool operator==(const Rows& o) const {
    return cells == o.cells && lines == o.lines && closed == o.closed;
  }
};

Rows Streamed(const std::string& text, std::size_t chunk) {
  std::istringstream in(text);
  dbtool::CsvReader reader(in, chunk);
  Rows rows;
  std::vector<std::string_view> cells;
  int line = 0;
  while (reader.Next(cells, line)) {
    rows.cells.emplace_back(cells.begin(), cells.end());
    rows.lines.push_back(line);
  }
  rows.closed = !reader.unclosed();
  return rows;
}

// ParseCsv keeps the rows before a quote that is never closed, as the reader gives them before it
// stops.
Rows Whole(const std::string& text) {
  Rows rows;
  rows.closed = dbtool::ParseCsv(text, rows.cells, rows.lines);
  return rows;
}

std::string Show(const Rows& r) {
  std::string s = r.closed ? "" : "(unclosed) ";
  for (std::size_t i = 0; i < r.cells.size(); ++i) {
    s += std::to_string(r.lines[i]) + ":";
    for (const std::string& c : r.cells[i]) s += "[" + c + "]";
    s += " ";
  }
  return s;
}

TEST(CsvReader, GivesWhatTheWholeTextParsesToAtEveryReadSize) {
  const std::string cases[] = {
      "",
      "\n\n\r\n",
      "a,b,c\nd,e,f\n",
      "a,b,c\r\nd,e,f\r\n",
      "no final newline,x",
      "last cr,x\r",
      "lone\rcr,\r\r,x\n",
      ",\n,,\n",
      "\"quoted\",\"with \"\"quotes\"\"\",\"a,comma\"\n",
      "\"two\nlines\",x\nnext,row\n",
      "\"ab\"cd,e\"f\"g\n",
      "\"\"\n\"\"\"\"\n",
      "\"cr\r\ninside\",x\r\n",
      "a,\"b\"\r\n\r\nc,\"\"\r",
      "\n\nafter,blank,lines\n\n",
      "caf\xC3\xA9,\xC2\xBD in.\n",
      std::string(100, 'x') + "," + std::string(70, 'y') + "\n\"" + std::string(90, 'z') + "\n" +
          std::string(40, 'w') + "\"\n",
  };
  for (const std::string& text : cases) {
    const Rows expected = Whole(text);
    ASSERT_TRUE(expected.closed) << text;
    for (std::size_t chunk : {16, 17, 31, 64, 1 << 20}) {
      EXPECT_EQ(Streamed(text, chunk), expected)
          << "chunk " << chunk << " of \"" << text << "\"\n  streamed "
          << Show(Streamed(text, chunk)) << "\n  whole    " << Show(expected);
    }
  }
}

TEST(CsvReader, RandomTextsOfTheMeaningfulCharactersAgreeWithTheWholeText) {
  std::mt19937 rng(31);
  const std::string alphabet[] = {",", "\"", "\n", "\r", "a", "bc", " ", "\xC3\xA9", "\r\n"};
  int compared = 0;
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 120)(rng);
    for (int i = 0; i < length; ++i)
      text += alphabet[std::uniform_int_distribution<std::size_t>(0, std::size(alphabet) - 1)(rng)];
    const Rows expected = Whole(text);
    for (std::size_t chunk : {16, 23, 1 << 20}) {
      const Rows got = Streamed(text, chunk);
      compared += expected.closed ? 1 : 0;
      EXPECT_EQ(got, expected) << "chunk " << chunk << " of \"" << text << "\"\n  streamed "
                               << Show(got) << "\n  whole    " << Show(expected);
    }
  }
  EXPECT_GT(compared, 3000);  // most texts close their quotes
}

}  // namespace
