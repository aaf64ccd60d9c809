// The camshaft record's forms and the shared routines of CAMREG.
#include "cam_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace camreg {
namespace {

std::vector<int> Items(std::string_view typed) {
  ItemList list;
  int n = ParseItemList(typed, list);
  EXPECT_EQ(n, list.count);
  return std::vector<int>(list.entry.begin() + 1, list.entry.begin() + 1 + n);
}

TEST(CamRecord, WidthsMakeTheRecordLength) {
  int sum = 1;
  for (int i = 1; i <= kFieldCount; ++i) sum += kFieldWidth[static_cast<std::size_t>(i)];
  EXPECT_EQ(sum, kRecordLength);
  EXPECT_EQ(kFieldWidth[1], 9);
  EXPECT_EQ(kFieldWidth[10], 4);
  EXPECT_EQ(kFieldWidth[13], 10);
  EXPECT_EQ(kFieldWidth[14], 10);
  for (int i = 1; i <= kFieldCount; ++i) {
    EXPECT_LE(kFieldName[static_cast<std::size_t>(i)].size(), 10u) << i;
  }
}

TEST(NormalizePartNumber, Examples) {
  struct Case {
    const char* typed;
    const char* key;
  } const cases[] = {
      {"  35-5648", "35-5648  "}, {"355648", "35-5648  "}, {"35564", "35- 564  "},
      {"35-5648K", "35-5648K "},  {"35-564", "35- 564  "}, {"35-5648KXYZ", "35-5648KX"},
      {"355", "35- 5    "},       {"35", "35-      "},     {"3", "3-       "},
      {"35-564K", "35- 564K "},
  };
  for (const Case& c : cases) {
    std::string key = NormalizePartNumber(c.typed);
    EXPECT_EQ(key, c.key) << "typed '" << c.typed << "'";
    EXPECT_EQ(key.size(), 9u) << c.typed;
  }
}

TEST(ParseItemList, Examples) {
  EXPECT_EQ(Items("1 4,9"), (std::vector<int>{1, 4, 9}));
  EXPECT_EQ(Items("3-7"), (std::vector<int>{3, 4, 5, 6, 7}));
  EXPECT_EQ(Items("7-3"), (std::vector<int>{7, 6, 5, 4, 3}));
  EXPECT_EQ(Items("3-"), (std::vector<int>{3}));
  EXPECT_EQ(Items("2 5-6"), (std::vector<int>{2, 5, 6}));
  EXPECT_EQ(Items("1-3-5"), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Items("5-5"), (std::vector<int>{5}));
  EXPECT_EQ(Items("abc"), (std::vector<int>{}));
  EXPECT_EQ(Items(""), (std::vector<int>{}));
  EXPECT_EQ(Items("   "), (std::vector<int>{}));
  // No number before the dash: the range starts at entry 0, which holds 1.
  EXPECT_EQ(Items("-5"), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(Items("1 3 -5"), (std::vector<int>{1, 3, 4, 5}));
}

TEST(ParseItemList, StaysInsideItsTableAnd16Bits) {
  // Numbers that would go past entry 60 are dropped; the table is never written past its end.
  std::vector<int> many = Items("1-100");
  ASSERT_EQ(many.size(), 60u);
  EXPECT_EQ(many.front(), 1);
  EXPECT_EQ(many.back(), 60);
  std::string sixty_one;
  for (int i = 1; i <= 61; ++i) sixty_one += std::to_string(i) + " ";
  std::vector<int> listed = Items(sixty_one);
  ASSERT_EQ(listed.size(), 60u);
  EXPECT_EQ(listed.back(), 60);
  EXPECT_EQ(Items("1-32767 5").size(), 60u);
  // A range that ends at the last entry keeps its start there.
  std::string fifty_nine;
  for (int i = 0; i < 59; ++i) fifty_nine += "9 ";
  std::vector<int> edge = Items(fifty_nine + "4-8");
  ASSERT_EQ(edge.size(), 60u);
  EXPECT_EQ(edge.back(), 4);
  // Beyond 16 bits a number counts as 32767.
  EXPECT_EQ(Items("99999"), (std::vector<int>{32767}));
  EXPECT_EQ(Items("32766-99999"), (std::vector<int>{32766, 32767}));
  // A fresh parse forgets the last one.
  ItemList list;
  ParseItemList("1-50", list);
  EXPECT_EQ(ParseItemList("8", list), 1);
  EXPECT_EQ(list.entry[0], 1);
  EXPECT_EQ(list.entry[1], 8);
}

TEST(NumberForms, IntegerFieldsListNumbersAndFamily) {
  EXPECT_EQ(NumberField(5, 3), "  5");
  EXPECT_EQ(NumberField(250, 3), "250");
  EXPECT_EQ(NumberField(-5, 3), " -5");
  EXPECT_EQ(NumberField(1000, 3), "000");
  EXPECT_EQ(NumberField(0, 3), "  0");
  EXPECT_EQ(NumberField(-32768, 3), "768");
  EXPECT_EQ(ListNumberField(7), "         7");
  EXPECT_EQ(ListNumberField(32767), "     32767");
  // No list: blanks, read by dBASE tools as an empty memo.
  EXPECT_EQ(ListNumberField(0), std::string(10, ' '));
  EXPECT_EQ(ListNumberField(-3), std::string(10, ' '));
  EXPECT_EQ(FamilyField(true, 45), "R 45");
  EXPECT_EQ(FamilyField(false, 45), "  45");
  EXPECT_EQ(FamilyField(false, 350), " 350");
  EXPECT_EQ(FamilyField(true, 5), "R  5");
  EXPECT_EQ(FamilyField(false, -5), "  -5");
  EXPECT_EQ(FamilyField(true, 1234), "R234");
}

TEST(YesNoAnswer, FirstLetterUpperCase) {
  EXPECT_EQ(YesNoAnswer(""), "");
  EXPECT_EQ(YesNoAnswer("   "), "");
  EXPECT_EQ(YesNoAnswer("n"), "N");
  EXPECT_EQ(YesNoAnswer(" N"), "N");
  EXPECT_EQ(YesNoAnswer("No"), "N");
  EXPECT_EQ(YesNoAnswer("yes"), "Y");
  EXPECT_EQ(YesNoAnswer("x"), "X");
}

TEST(HgList, TextLayoutAndReadingRule) {
  std::string text = Fit("Small block", 75);
  text += Fit("Lifters", 21) + Fit("HL-100", 15);
  text += Fit("Springs", 21) + Fit("SP-7 *", 15);
  for (auto note : kStandardNotes) text += Fit(note, 75);
  EXPECT_EQ(text.size(), 75u + 2 * 36 + 5 * 75);
  HgListForm form = ReadHgList(text);
  EXPECT_EQ(form.title, "Small block");
  EXPECT_EQ(form.y, 5);
  EXPECT_EQ(form.parts(), 2);
  EXPECT_EQ(form.p[2], Fit("Lifters", 21));
  EXPECT_EQ(form.p[5], Fit("SP-7 *", 15));
  EXPECT_EQ(form.x, 5);
  EXPECT_EQ(form.n[1], Fit(kStandardNotes[0], 75));
  EXPECT_FALSE(form.truncated);
  EXPECT_EQ(BuildHgList(form), text);

  // A description holding "note" in any case ends the parts.
  std::string noted = Fit("T", 75) + Fit("Pushrods", 21) + Fit("PR-1", 15) +
                      Fit("see NoTe below", 21) + Fit("X", 15);
  HgListForm f2 = ReadHgList(noted);
  EXPECT_EQ(f2.parts(), 1);
  ASSERT_EQ(f2.x, 1);
  EXPECT_EQ(f2.n[1], Fit(Fit("see NoTe below", 21) + Fit("X", 15), 75));

  // A list without parts or notes, and a short text.
  HgListForm empty = ReadHgList("");
  EXPECT_EQ(empty.y, 1);
  EXPECT_EQ(empty.x, 0);
  EXPECT_EQ(BuildHgList(empty), std::string(75, ' '));

  // Blank descriptions and blank notes are dropped by the rebuild; an extended note stays whole.
  form.p[2] = std::string(21, ' ');
  form.n[2] = std::string(75, ' ');
  form.n[3] = Fit("line a", 75) + Fit("line b", 75);
  std::string rebuilt = BuildHgList(form);
  EXPECT_EQ(rebuilt.size(), 75u + 36 + 5 * 75);
  HgListForm again = ReadHgList(rebuilt);
  EXPECT_EQ(again.parts(), 1);
  EXPECT_EQ(again.p[2], Fit("Springs", 21));
  EXPECT_EQ(again.x, 5);
  EXPECT_EQ(again.n[2], Fit("line a", 75));
}

TEST(HgList, MoreThanTheFormHoldsIsCut) {
  std::string text = Fit("Big", 75);
  for (int i = 0; i < 31; ++i) text += Fit("Part " + std::to_string(i), 21) + Fit("P", 15);
  for (int i = 0; i < 27; ++i) text += Fit("NOTE " + std::to_string(i), 75);
  HgListForm form = ReadHgList(text);
  EXPECT_TRUE(form.truncated);
  EXPECT_EQ(form.parts(), kMaxParts);
  EXPECT_EQ(form.y, 59);
  EXPECT_EQ(form.x, kMaxNotes);
  EXPECT_EQ(form.n[1], Fit("NOTE 0", 75));  // the parts past the form are not taken for notes
}

TEST(OtherList, CarriageReturns) {
  std::vector<std::string> lines = {"Chevy 350", "Gaskets", "Oil"};
  std::string text = BuildOtherList(lines);
  EXPECT_EQ(text, "Chevy 350\rGaskets\rOil\r");
  EXPECT_EQ(SplitOtherList(text), lines);
  // A line holding several lines becomes several lines; a blank line is dropped.
  std::vector<std::string> edited = {"Chevy 350", "A\rB", " ", "Oil"};
  std::string rebuilt = BuildOtherList(edited);
  EXPECT_EQ(rebuilt, "Chevy 350\rA\rB\rOil\r");
  EXPECT_EQ(SplitOtherList(rebuilt), (std::vector<std::string>{"Chevy 350", "A", "B", "Oil"}));
  // The split stops at an empty line, at a last line without its carriage return, and at 21.
  EXPECT_EQ(SplitOtherList("T\r\rX\r"), (std::vector<std::string>{"T"}));
  EXPECT_EQ(SplitOtherList("T\rX"), (std::vector<std::string>{"T"}));
  std::string long_text;
  for (int i = 0; i < 30; ++i) long_text += "L" + std::to_string(i) + "\r";
  EXPECT_EQ(SplitOtherList(long_text).size(), 21u);
  EXPECT_EQ(CountLines("A\rB"), 2);
  EXPECT_EQ(CountLines("A\rB\r"), 2);
  EXPECT_EQ(CountLines(""), 0);
}

}  // namespace
}  // namespace camreg
