// A fresh folder with an empty camshaft set made by `camreg --init`'s code, and camshafts written
// straight into its files, for the tests of CAMREG's screens.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cam_files.h"
#include "cam_record.h"
#include "dbase/dbf_access.h"
#include "testing/work_dir.h"

namespace camreg {

class CamSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string message;
    ASSERT_TRUE(CreateMissingCamPieces(".", message)) << message;
  }

  // Camshafts 35-1000, 35-1001, ... with family "R 45" (every third one " 350"), written in
  // reverse part-number order so that only the index gives the listing's order; every
  // `deleted_every`-th one marked deleted.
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
      // A deleted camshaft has no index entries, as CAMREG's own delete leaves it.
      if (record[0] == '*') continue;
      ASSERT_EQ(db.AddKey(hg, cam[kPartNumber], number), 0);
      ASSERT_EQ(db.AddKey(family, cam[kFamilyKey], number), 0);
    }
    db.CloseTable(table);
    db.CloseIndex(hg);
    db.CloseIndex(family);
  }

  // Camshafts with the given part numbers and family keys, written in this order with their
  // index entries.
  static void WriteCamshafts(const std::vector<std::pair<std::string, std::string>>& cams) {
    hv::dbase::DbfAccess db;
    int table = -1, hg = -1, family = -1;
    ASSERT_EQ(db.OpenTable(kTableName, 0, table), 0);
    ASSERT_EQ(db.OpenIndex(kHgIndexName, 0, hg), 0);
    ASSERT_EQ(db.OpenIndex(kFamilyIndexName, 0, family), 0);
    for (const auto& [part, family_key] : cams) {
      CamRecord cam;
      for (Field f : kAllFields) cam[f] = std::string(FieldWidth(f), ' ');
      cam[kPartNumber] = Fit(part, kPartNumberWidth);
      cam[kFamilyKey] = family_key;
      std::string record(kRecordLength, ' ');
      for (Field f : kAllFields) ASSERT_EQ(db.PutField(table, f, cam[f], record), 0);
      std::uint32_t number = 0;
      ASSERT_EQ(db.WriteRecord(table, number, record), 0);
      ASSERT_EQ(db.AddKey(hg, cam[kPartNumber], number), 0);
      ASSERT_EQ(db.AddKey(family, cam[kFamilyKey], number), 0);
    }
    db.CloseTable(table);
    db.CloseIndex(hg);
    db.CloseIndex(family);
  }

  // The bytes of the four files, to show that nothing was written.
  static std::array<std::string, 4> Files() {
    std::array<std::string, 4> bytes;
    const char* names[] = {kTableName, kMemoName, kHgIndexName, kFamilyIndexName};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      std::ifstream in(names[i], std::ios::binary);
      std::ostringstream out;
      out << in.rdbuf();
      bytes[i] = out.str();
    }
    return bytes;
  }

  static std::string WriteMemo(const std::string& text) {
    hv::dbase::DbfAccess db;
    int h = -1;
    EXPECT_EQ(db.OpenMemo(kMemoName, 0, h), 0);
    std::string number;
    EXPECT_EQ(db.WriteMemo(h, text, number), 0);
    db.CloseMemo(h);
    return Trim(number);
  }

  // Adds a camshaft, as another program would, whose only field is list `list` in `field`.
  static void AddCamshaftPointingAt(int field, const std::string& list) {
    hv::dbase::DbfAccess db;
    int table = -1;
    ASSERT_EQ(db.OpenTable(kTableName, 0, table), 0);
    std::string record(kRecordLength, ' ');
    ASSERT_EQ(db.PutField(table, field, ListNumberField(std::stoi(list)), record), 0);
    std::uint32_t number = 0;
    ASSERT_EQ(db.WriteRecord(table, number, record), 0);
    db.CloseTable(table);
  }

  hv::testing::WorkDir dir_{"camreg-set"};
};

}  // namespace camreg
