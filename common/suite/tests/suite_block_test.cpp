/*
 * Tests the text form of the suite block in both directions. A valid block must come back
 * unchanged, malformed text is refused as a whole, and single values out of range are reset while
 * the rest is kept. The last case changes the real process environment and leaves the variable
 * unset.
 */
#include "suite/suite_block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace hv {
namespace {

SuiteBlock Sample() {
  SuiteBlock b;
  b.suiteFlag = 1;
  b.bore = 4.03f;
  b.stroke = 3.48f;
  b.cylinders = 8;
  b.makerNames = {"", "AMC", "BUICK", "CHEVROLET", "CHRYSLER", "FORD", "OLDSMOBILE", "PONTIAC"};
  b.other["engcalc.rpm"] = "6500";
  return b;
}

TEST(SuiteBlock, RoundTripsExactlyWithUnknownMembers) {
  SuiteBlock b = Sample();
  b.makerNames[3] = "CHEV; 100%=x";  // separators inside values
  auto d = DecodeSuiteBlock(EncodeSuiteBlock(b));
  ASSERT_TRUE(d.has_value());
  // Equality compares the floats exactly, so the text must carry enough digits for 4.03f to come
  // back as the same float.
  EXPECT_EQ(d->block, b);
  EXPECT_FALSE(d->cleaned);
}

TEST(SuiteBlock, RefusesWhatIsNotABlock) {
  for (const char* text : {"", "garbage", "HVSB9;flag=1;", "HVSB1;flag", "HVSB1;bore=%4"}) {
    EXPECT_FALSE(DecodeSuiteBlock(text).has_value()) << text;
  }
  EXPECT_FALSE(DecodeSuiteBlock("HVSB1;" + std::string(10000, 'x')).has_value());
}

TEST(SuiteBlock, HostileValuesAreCleaned) {
  // 99999 exceeds the 16-bit maximum of 32767 and 1e300 is beyond a float, so both become 0, as
  // does nan. The -8 fits its type and stays.
  auto d = DecodeSuiteBlock("HVSB1;flag=99999;bore=1e300;stroke=nan;cylinders=-8;maker1=" +
                            std::string(200, 'A') + ";maker2=BU%07ICK;");
  ASSERT_TRUE(d.has_value());
  EXPECT_TRUE(d->cleaned);
  EXPECT_EQ(d->block.suiteFlag, 0);
  EXPECT_EQ(d->block.bore, 0);
  EXPECT_EQ(d->block.stroke, 0);
  EXPECT_EQ(d->block.cylinders, -8);
  EXPECT_EQ(d->block.makerNames[1].size(), kMakerNameMax);
  // The control byte %07 is removed and the letters around it close up.
  EXPECT_EQ(d->block.makerNames[2], "BUICK");
}

// A block at the limit full of bytes that encode as three is handed on as a block the next
// program reads, with the suite's own values kept.
TEST(SuiteBlock, AcceptedBlockIsHandedOnWithinTheLimit) {
  std::mt19937 rng(5);
  for (int round = 0; round < 40; ++round) {
    std::string text = "HVSB1;flag=1;bore=4.03;stroke=3.48;cylinders=8;maker1=AMC;";
    for (int i = 0;; ++i) {
      std::string item = "x" + std::to_string(i) + "=";
      // The first 20 rounds make many small members, the other 20 a few large ones.
      int len = std::uniform_int_distribution<int>(1, round < 20 ? 40 : 3000)(rng);
      for (int j = 0; j < len; ++j) item += (rng() % 4 == 0) ? "%2C" : "~";
      // The 1 counts the ';' that ends the item.
      if (text.size() + item.size() + 1 > kMaxBlockSize) break;
      text += item + ";";
    }
    ASSERT_LE(text.size(), kMaxBlockSize);
    auto d = DecodeSuiteBlock(text);
    ASSERT_TRUE(d.has_value()) << text.substr(0, 80);
    std::string again = EncodeSuiteBlock(d->block);
    EXPECT_LE(again.size(), kMaxBlockSize);
    auto next = DecodeSuiteBlock(again);
    ASSERT_TRUE(next.has_value()) << again.size();
    EXPECT_FLOAT_EQ(next->block.bore, 4.03f);
    EXPECT_FLOAT_EQ(next->block.stroke, 3.48f);
    EXPECT_EQ(next->block.makerNames[1], "AMC");
    // Nothing may be lost on the second pass: whatever has to go to stay within the limit must
    // already be gone after the first decoding.
    EXPECT_EQ(next->block, d->block);
  }
}

TEST(SuiteBlock, FromEnvironment) {
  std::string note;
  unsetenv(kSuiteEnvVar);
  EXPECT_EQ(SuiteBlockFromEnvironment(&note), SuiteBlock{});
  setenv(kSuiteEnvVar, EncodeSuiteBlock(Sample()).c_str(), 1);
  EXPECT_EQ(SuiteBlockFromEnvironment(&note), Sample());
  // One check covers both calls above: neither an unset variable nor a good block may leave a
  // note.
  EXPECT_TRUE(note.empty());
  setenv(kSuiteEnvVar, "not a block", 1);
  EXPECT_EQ(SuiteBlockFromEnvironment(&note), SuiteBlock{});
  EXPECT_FALSE(note.empty());
  unsetenv(kSuiteEnvVar);
}

}  // namespace
}  // namespace hv
