// What `camreg --init` and `camreg --sample` make in a folder: only what is missing, never a
// change to a file that is there, and every new index holding the table's records.
#include "cam_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cam_record.h"
#include "dbase/dbf_access.h"
#include "testing/work_dir.h"

namespace camreg {
namespace {

namespace fs = std::filesystem;
constexpr const char* kSet[] = {kTableName, kMemoName, kHgIndexName, kFamilyIndexName};

// Binary mode keeps each byte as stored, so two results compare exactly. A file that cannot be
// opened gives an empty string.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Comparing two of these maps shows a file added, removed or changed. Subfolders get an entry too,
// so a leftover one also counts.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    files[entry.path().filename().string()] = Bytes(entry.path());
  }
  return files;
}

// Appends camshafts (part number, family) through the dBASE facade, keeping both indexes.
void AddCams(const std::vector<std::pair<std::string, std::string>>& cams) {
  hv::dbase::DbfAccess db;
  int table = -1, hg = -1, fam = -1;
  ASSERT_EQ(db.OpenTable(kTableName, 0, table), 0);
  ASSERT_EQ(db.OpenIndex(kHgIndexName, 0, hg), 0);
  ASSERT_EQ(db.OpenIndex(kFamilyIndexName, 0, fam), 0);
  for (const auto& [part, family] : cams) {
    // Byte 0 is the deletion mark, blank for a live record; the part number therefore starts at
    // byte 1.
    std::string record(kRecordLength, ' ');
    record.replace(1, part.size(), part);
    std::size_t at = 1;
    // The family field's offset is the mark's one byte plus the widths of the fields before it.
    for (int f = kPartNumber; f < kFamilyKey; ++f) at += kFieldWidth[static_cast<std::size_t>(f)];
    record.replace(at, family.size(), family);
    // Zero asks WriteRecord for a new record; n then holds the number it was given, which both
    // index keys below must carry.
    std::uint32_t n = 0;
    ASSERT_EQ(db.WriteRecord(table, n, record), 0);
    // Keys are blank-padded to the full field width, 9 here and 4 for the family: "35-5648" is
    // stored with two blanks after it.
    ASSERT_EQ(db.AddKey(hg, (part + std::string(9, ' ')).substr(0, 9), n), 0);
    ASSERT_EQ(db.AddKey(fam, (family + std::string(4, ' ')).substr(0, 4), n), 0);
  }
  db.CloseIndex(fam);
  db.CloseIndex(hg);
  db.CloseTable(table);
}

std::vector<std::uint32_t> IndexedRecords(const char* name) {
  hv::dbase::DbfAccess db;
  int h = -1;
  EXPECT_EQ(db.OpenIndex(name, 0, h), 0);
  std::vector<std::uint32_t> out;
  std::string key;
  std::uint32_t rec = 0;
  // Mode 0 finds the starting entry and mode 1 steps to the next, so the record numbers come out
  // in key order. Any status but 0 ends the walk.
  for (auto st = db.FindKey(h, key, 0, rec); st == 0; st = db.FindKey(h, key, 1, rec)) {
    out.push_back(rec);
  }
  db.CloseIndex(h);
  return out;
}

TEST(CamInit, MakesOnlyTheMissingPiecesAndBuildsIndexesFromTheTable) {
  hv::testing::WorkDir dir("camreg-init");
  std::string message;
  ASSERT_TRUE(CreateMissingCamPieces(".", message)) << message;
  AddCams({{"35-5648", "R350"}, {"12-0001", " 454"}, {"35-7000", "R350"}});
  fs::remove(kHgIndexName);
  fs::remove(kMemoName);
  // Taken after the two removals, so it holds only the table and the family index, the files that
  // must stay byte for byte the same.
  const auto before = Snapshot(".");

  ASSERT_TRUE(CreateMissingCamPieces(".", message)) << message;
  EXPECT_NE(message.find("HG.NDX"), std::string::npos) << message;
  EXPECT_NE(message.find("CAM.DBT"), std::string::npos) << message;
  const auto after = Snapshot(".");
  // at() throws if a file has vanished, so a lost file fails the test as well as a changed one.
  for (const auto& [name, bytes] : before) EXPECT_EQ(after.at(name), bytes) << name << " changed";
  EXPECT_EQ(after.size(), 4u);  // no private folder left behind
  // The rebuilt index follows the part numbers, not the order of writing: 12-0001 is record 2,
  // 35-5648 record 1 and 35-7000 record 3.
  EXPECT_EQ(IndexedRecords(kHgIndexName), (std::vector<std::uint32_t>{2, 1, 3}));

  // A complete set: nothing to do, nothing changed.
  ASSERT_TRUE(CreateMissingCamPieces(".", message)) << message;
  EXPECT_NE(message.find("complete"), std::string::npos) << message;
  EXPECT_EQ(Snapshot("."), after);
}

// An index or memo file cannot give the camshafts back, so a new empty table must not be put
// beside them.
TEST(CamInit, AMissingTableBesideOtherPiecesIsRefused) {
  hv::testing::WorkDir dir("camreg-init");
  std::string message;
  ASSERT_TRUE(CreateMissingCamPieces(".", message)) << message;
  fs::remove(kTableName);
  const auto before = Snapshot(".");
  EXPECT_FALSE(CreateMissingCamPieces(".", message));
  EXPECT_NE(message.find("CAM.DBF is missing"), std::string::npos) << message;
  EXPECT_EQ(Snapshot("."), before);
  EXPECT_NE(MendingAdvice(".", kTableName, true).find("backup"), std::string::npos);
}

TEST(CamInit, AdviceNamesTheOneCommandThatMends) {
  hv::testing::WorkDir dir("camreg-init");
  // The folder is still empty here, so a missing table means a fresh start; beside other pieces,
  // as in the test above, the advice speaks of a backup.
  EXPECT_EQ(MendingAdvice(".", kTableName, true),
            "To start an empty list here, run:  camreg --init");
  EXPECT_EQ(MendingAdvice(".", kFamilyIndexName, true),
            "To make FAM.NDX here, run:  camreg --init");
  EXPECT_NE(MendingAdvice(".", kHgIndexName, false).find("dbtool check"), std::string::npos);
}

TEST(CamInit, ATableThatIsNotACamshaftListGetsNoIndex) {
  hv::testing::WorkDir dir("camreg-init");
  { std::ofstream(kTableName, std::ios::binary) << "not a table at all"; }
  // The stream above is a temporary, closed at the end of its statement, so its text is on disk
  // before this snapshot reads it.
  const auto before = Snapshot(".");
  std::string message;
  EXPECT_FALSE(CreateMissingCamPieces(".", message));
  EXPECT_NE(message.find("CAM.DBF"), std::string::npos) << message;
  EXPECT_EQ(Snapshot("."), before);
}

TEST(CamSample, CopiesTheSampleSetIntoAFolderWithoutOne) {
  hv::testing::WorkDir sample("camreg-sample-src");
  std::string message;
  ASSERT_TRUE(CreateMissingCamPieces(".", message)) << message;
  AddCams({{"35-5648", "R350"}});
  // The source is made read-only to show that the copies still come out writable by their owner.
  for (const char* name : kSet) fs::permissions(name, fs::perms::owner_read);
  const auto source = Snapshot(".");

  // The new WorkDir becomes the current folder, so "." means the target from here on and the
  // source is reached through sample.path().
  hv::testing::WorkDir target("camreg-sample-dst");
  ASSERT_TRUE(CopySampleCamSet(sample.path().string(), ".", message)) << message;
  EXPECT_EQ(Snapshot("."), source);
  EXPECT_EQ(fs::status(kTableName).permissions() & fs::perms::owner_write, fs::perms::owner_write);

  // Any piece already there: nothing is copied.
  fs::remove(kMemoName);
  // With memo and table gone, the two index files alone must be enough to refuse the copy.
  fs::remove(kTableName);
  const auto before = Snapshot(".");
  EXPECT_FALSE(CopySampleCamSet(sample.path().string(), ".", message));
  EXPECT_NE(message.find("already here"), std::string::npos) << message;
  EXPECT_EQ(Snapshot("."), before);
  // The target is the parent folder because "." still holds the indexes and would be refused for
  // those, hiding the missing source.
  EXPECT_FALSE(CopySampleCamSet((sample.path() / "nowhere").string(), "..", message));
  EXPECT_NE(message.find("not installed"), std::string::npos) << message;
  // Lifts the read-only setting from the source files before their WorkDir goes out of scope.
  for (const char* name : kSet) fs::permissions(sample.path() / name, fs::perms::owner_all);
}

}  // namespace
}  // namespace camreg
