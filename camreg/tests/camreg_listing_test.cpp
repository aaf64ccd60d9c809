// The list of camshafts (main-menu choices 4 and 5) over sets written straight into the files: the
// page boundaries, the count on the last page, and the printed list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cam_files.h"
#include "cam_record.h"
#include "camreg.h"
#include "dbase/dbf_access.h"
#include "testing/program_harness.h"
#include "testing/work_dir.h"

namespace camreg {
namespace {

using hv::testing::ProgramHarness;

class CamRegListing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string message;
    ASSERT_TRUE(CreateMissingCamPieces(".", message)) << message;
  }

  // Camshafts 35-1000, 35-1001, ... with family "R 45" (every third one " 350"), written in
  // reverse part-number order so that only the index gives the listing's order.
  static void WriteCams(int count, int deleted_every = 0) {
    hv::dbase::DbfAccess db;
    int table = -1, hg = -1, family = -1;
    ASSERT_EQ(db.OpenTable(kTableName, 0, table), 0);
    ASSERT_EQ(db.OpenIndex(kHgIndexName, 0, hg), 0);
    ASSERT_EQ(db.OpenIndex(kFamilyIndexName, 0, family), 0);
    for (int i = count - 1; i >= 0; --i) {
      CamRecord cam;
      for (Field f : kAllFields) cam[f] = std::string(FieldWidth(f), ' ');
      cam[kPartNumber] = Fit("35-" + std::to_string(1000 + i), kPartNumberWidth);
      cam[kTtcoPartNumber] = Fit("T" + std::to_string(i), 8);
      cam[kFamilyKey] = i % 3 == 0 ? " 350" : "R 45";
      std::string record(kRecordLength, ' ');
      for (Field f : kAllFields) ASSERT_EQ(db.PutField(table, f, cam[f], record), 0);
      if (deleted_every > 0 && i % deleted_every == 0) record[0] = '*';
      std::uint32_t number = 0;
      ASSERT_EQ(db.WriteRecord(table, number, record), 0);
      ASSERT_EQ(db.AddKey(hg, cam[kPartNumber], number), 0);
      ASSERT_EQ(db.AddKey(family, cam[kFamilyKey], number), 0);
    }
    db.CloseTable(table);
    db.CloseIndex(hg);
    db.CloseIndex(family);
  }

  // Runs the program and keeps the screen at every key wait of the listing ("Press any key" shown).
  static std::vector<hv::Screen> ListingPages(ProgramHarness& h) {
    std::vector<hv::Screen> pages;
    h.terminal.on_read = [&pages](const hv::Screen& s) {
      if (s.Text(25, 25, 26) == "Press any key to continue.") pages.push_back(s);
    };
    h.Run([](hv::Runtime& rt) { CamReg(rt).Run(); });
    return pages;
  }

  static std::string Trimmed(const hv::Screen& s, int row) { return TrimRight(s.RowText(row)); }

  hv::testing::WorkDir dir_{"camreg-list"};
};

TEST_F(CamRegListing, PagesOfSeventeenWithTheCountOnTheLast) {
  struct Case {
    int cams;
    int pages;
  };
  for (const Case c :
       {Case{0, 1}, Case{1, 1}, Case{17, 1}, Case{18, 2}, Case{34, 2}, Case{35, 3}}) {
    SCOPED_TRACE(c.cams);
    for (const char* name : {kTableName, kMemoName, kHgIndexName, kFamilyIndexName})
      std::filesystem::remove(name);
    SetUp();
    WriteCams(c.cams);
    ProgramHarness h("n\r4\r\r" + std::string(static_cast<std::size_t>(c.pages), ' '));
    std::vector<hv::Screen> pages = ListingPages(h);
    ASSERT_EQ(static_cast<int>(pages.size()), c.pages) << h.Dump();
    int next = 0;
    for (int p = 0; p < c.pages; ++p) {
      const hv::Screen& s = pages[static_cast<std::size_t>(p)];
      EXPECT_EQ(s.Text(1, 69, 8),
                "Page" + std::string(p + 1 < 10 ? 3 : 2, ' ') + std::to_string(p + 1));
      const int rows = std::min(17, c.cams - next);
      for (int r = 0; r < 17; ++r) {
        const std::string row = Trimmed(s, 6 + r);
        if (r < rows) {
          EXPECT_EQ(row.substr(0, 9), "35-" + std::to_string(1000 + next + r) + "  ") << r;
        } else {
          EXPECT_EQ(row, "") << r;
        }
      }
      next += rows;
      const std::string total = std::to_string(c.cams) + (c.cams == 1 ? " camshaft" : " camshafts");
      EXPECT_EQ(Trimmed(s, 23), p + 1 == c.pages ? total : "");
    }
    EXPECT_EQ(h.Text(5, 20), "Enter 1 to Add a camshaft to the list");
  }
}

TEST_F(CamRegListing, DeletedRecordsAreNoRowsAndNotCounted) {
  WriteCams(40, 4);  // 35-1000, 35-1004, ... marked deleted: 30 live
  ProgramHarness h("n\r4\r\r  ");
  std::vector<hv::Screen> pages = ListingPages(h);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(Trimmed(pages[0], 6).substr(0, 7), "35-1001");
  EXPECT_EQ(Trimmed(pages[0], 9).substr(0, 7), "35-1005");
  EXPECT_EQ(Trimmed(pages[1], 23), "30 camshafts");
}

TEST_F(CamRegListing, PrintedListStreamsEveryRowInOrder) {
  WriteCams(300);
  ProgramHarness h("\r5\r\r");
  h.Run([](hv::Runtime& rt) { CamReg(rt).Run(); });
  std::size_t at = h.printed.find("Haldravek Gear Camshaft List   12-22-2026\n\n");
  ASSERT_NE(at, std::string::npos) << h.printed.substr(0, 400);
  for (int i = 0; i < 300; ++i) {
    const std::string row = "\n35-" + std::to_string(1000 + i) + "   T" + std::to_string(i);
    const std::size_t next = h.printed.find(row, at);
    ASSERT_NE(next, std::string::npos) << i;
    at = next + 1;
  }
  EXPECT_NE(h.printed.find("\n\n300 camshafts\n", at), std::string::npos);
  EXPECT_EQ(h.Text(5, 20), "Enter 1 to Add a camshaft to the list");
}

}  // namespace
}  // namespace camreg
