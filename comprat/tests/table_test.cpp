// COMPRAT on tables it did not write itself: tables written by Perl's XBase module (another dBASE
// III tool, with field names of its own) and indexed by dbtool, and the sample tables that the
// build makes from the sources in data/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "calc.h"
#include "comprat.h"
#include "dbase/dbf_access.h"
#include "fixtures.h"
#include "tables.h"
#include "testing/outside_tools.h"
#include "testing/program_harness.h"
#include "testing/work_dir.h"

namespace comprat {
namespace {

namespace fs = std::filesystem;
using fixtures::TempDir;
using hv::testing::ProgramHarness;

int Shell(const std::string& command) { return std::system(command.c_str()); }

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Indexes a table of `dir` with this build's dbtool: an empty index for the expression, then
// rebuilt from the table.
void Index(const fs::path& dir, const std::string& index, const std::string& table,
           const std::string& expression, int length) {
  const std::string tool = Quoted(HV_DBTOOL);
  const std::string cmd = "cd " + Quoted(dir) + " && " + tool + " create-index " + index +
                          " --key '" + expression + "' --length " + std::to_string(length) +
                          " && " + tool + " reindex " + table + " " + index + " && " + tool +
                          " check " + table + " " + index;
  ASSERT_EQ(Shell(cmd), 0) << cmd;
}

// Both tables written with XBase, field names unlike ours; records in no particular order.
const char* const kPerlScript = R"PERL(
use strict; use XBase;
my $dir = shift;
sub table {
  my ($name, $names, $lengths, @rows) = @_;
  my $t = XBase->create(name => "$dir/$name", field_names => $names,
    field_types => [map { 'C' } @$names], field_lengths => $lengths,
    field_decimals => [map { 0 } @$names]) or die XBase->errstr;
  my $n = 0;
  $t->set_record($n++, @$_) or die $t->errstr for @rows;
  $t->close;
  rename("$dir/$name.dbf", "$dir/$name.DBF") or die "rename: $!";
}
table('BORSTR', [qw(MFR NCYL ENGSIZE BOREIN STROKEIN CHAMBERS)], [1, 1, 15, 5, 5, 40],
  ['5', '8', '351W CID', '4.000', '3.500', '60, 64'],
  ['5', '8', '302 CID', '4.000', '3.000', '58, 64'],
  ['3', '8', '350 CID', '4.000', '3.480', '64, 76']);
my @p = ([qw(MFR NCYL ENGSIZE TRWNO SPNO)], [1, 1, 15, 10, 6]);
for my $i (1..5) { push @{$p[0]}, "OS$i", "CC$i"; push @{$p[1]}, 4, 5; }
push @{$p[0]}, qw(DECKHT GASKETT); push @{$p[1]}, 5, 5;
table('PISTONS', @p,
  ['5', '8', '302 CID', 'X-2', 'Y2', '.030', '-13.0', ('', '') x 4, '0.020', '0.041'],
  ['5', '8', '302 CID', 'X-1', 'Y1', '.000', ' -6.5', '.030', ' -6.6', ('', '') x 3, '0.020', '0.041'],
  ['5', '8', '351W CID', 'X-9', 'Y9', '.000', ' -5.5', ('', '') x 4, '0.025', '0.041']);
)PERL";

TEST(CompratTables, TablesWrittenByXBaseAndIndexedByDbtool) {
  HV_REQUIRE_TOOL(hv::testing::HavePerlXBase(), "Perl's XBase module", false);
  TempDir dir;
  const fs::path script = dir.path() / "write.pl";
  std::ofstream(script) << kPerlScript;
  ASSERT_EQ(Shell("perl " + Quoted(script) + " " + Quoted(dir.path())), 0);
  Index(dir.path(), "BS.NDX", "BORSTR.DBF", "MFR+NCYL+ENGSIZE", 17);
  Index(dir.path(), "PS.NDX", "PISTONS.DBF", "MFR+NCYL+ENGSIZE+TRWNO", 27);

  // Ford, 8 cylinders: 302 before 351W in key order, whatever the record order.
  ProgramHarness chart("1\r5\r8\r");
  chart.Run([&](hv::Runtime& rt) { Comprat(rt, {dir.path().string()}).Run(); });
  EXPECT_EQ(chart.Text(5), "  1     302 CID         4.000\"  3.000\"");
  EXPECT_EQ(chart.Text(6), "  2     351W CID        4.000\"  3.500\"");
  EXPECT_EQ(chart.Text(7), "");

  ProgramHarness h("3\r5\r8\r1\r64\r\r");
  h.Run([&](hv::Runtime& rt) { Comprat(rt, {dir.path().string()}).Run(); });
  EXPECT_EQ(h.Text(3), "NORMAL CYLINDER HEAD VOLUMES, CC'S: 58, 64");
  EXPECT_EQ(h.Text(8, 1, 36), "X-1        Y1      .000  4.000  -6.5");
  EXPECT_EQ(h.Text(9, 1, 36), "X-1        Y1      .030  4.030  -6.6");
  EXPECT_EQ(h.Text(10, 1, 36), "X-2        Y2      .030  4.030 -13.0");
  EXPECT_EQ(h.Text(11), "") << "351W's piston is another engine";
  // 8 x 4 x 4 x 0.7854 x 3 = 301.59 CID.
  EXPECT_EQ(h.Text(8, 58, 10), "301.59 CID");
}

// The tables of data/ as the build made them.
class SampleTables : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(HV_DATA_BUILD_DIR) / "PS.NDX"))
      GTEST_SKIP() << "the sample tables were not built";
  }
  std::optional<hv::ProgramTransfer> Run(ProgramHarness& h) {
    return h.Run([&](hv::Runtime& rt) { Comprat(rt, {HV_DATA_BUILD_DIR}).Run(); });
  }
};

TEST_F(SampleTables, FordEightsFillBothColumns) {
  ProgramHarness h("1\r5\r8\r");
  Run(h);
  EXPECT_EQ(h.Text(5, 1, 38), "  1     221 CID         3.500\"  2.870\"");
  EXPECT_EQ(h.Text(4, 41), "Option  Engine size     Bore    Stroke");
  EXPECT_EQ(h.Text(6, 41), " 20     460 CID         4.360\"  3.850\"");
}

TEST_F(SampleTables, EveryKindWithEnginesListsThemAndChevrolet350HasPistons) {
  // Oldsmobile 6-cylinder: none in the table.
  ProgramHarness none("1\r6\r6\r");
  Run(none);
  EXPECT_EQ(none.Text(7, 18), "(no data)");
  ProgramHarness h("3\r3\r8\r10\r64\r\r");
  Run(h);
  EXPECT_EQ(h.Text(2, 32, 7), "350 CID");
  EXPECT_EQ(h.Text(3), "NORMAL CYLINDER HEAD VOLUMES, CC'S: 64, 76");
  EXPECT_EQ(h.Text(8, 1, 5), "T-350");
  EXPECT_EQ(h.Text(8, 24, 7), "  4.000");
}

// The sample piston catalogue as rows, from its source.
std::vector<fixtures::PistonRow> SamplePistons() {
  std::ifstream in(HV_PISTONS_CSV);
  std::vector<fixtures::PistonRow> rows;
  std::string line;
  std::getline(in, line);  // the field names
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) f.push_back(cell);
    f.resize(17);
    fixtures::PistonRow row{std::stoi(f[0]), std::stoi(f[1]), f[2], f[3], f[4], {}, f[15], f[16]};
    for (int m = 0; m < 5; ++m) row.sizes.emplace_back(f[5 + 2 * m], f[6 + 2 * m]);
    rows.push_back(row);
  }
  return rows;
}

// The user's own PISTONS.DBF in the current folder, its rows in another order than the installed
// table's, and no PS.NDX beside it: the installed PS.NDX belongs to the installed table and must
// not be used for this one.
class LocalTable : public SampleTables, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(NameCase, LocalTable, ::testing::Bool());

TEST_P(LocalTable, IsNeverReadThroughTheInstalledIndex) {
  std::vector<fixtures::PistonRow> rows = SamplePistons();
  ASSERT_GT(rows.size(), 25u);
  ASSERT_EQ(rows[24].trw, "T-3601F");  // record 25 of the installed table: AMC 360 CID
  std::swap(rows[1], rows[24]);        // record 25 is now Chevrolet's T-3052D
  hv::testing::WorkDir work("comprat-local");
  fixtures::WritePistons(work.path(), rows);
  fs::remove(work.path() / "PS.NDX");
  // As copied from a DOS disk: the same when the name is in lower case.
  if (GetParam()) fs::rename(work.path() / "PISTONS.DBF", work.path() / "pistons.dbf");

  // AMC, 8 cylinders, line 4 (360 CID), a 64 cc head, the gasket bore of the piston; a key after
  // the note.
  ProgramHarness h("3\r1\r8\r4\r64\r\r ");
  std::vector<std::string> bottom_rows;
  h.terminal.on_read = [&](const hv::Screen& s) { bottom_rows.push_back(s.Text(25, 1, 80)); };
  Run(h);
  const std::string note =
      "PS.NDX is not beside PISTONS.DBF: rows read from the table. Press a key.";
  EXPECT_EQ(std::count(bottom_rows.begin(), bottom_rows.end(), note + std::string(8, ' ')), 1);
  EXPECT_EQ(h.Text(2, 32, 7), "360 CID");
  EXPECT_EQ(h.Text(8, 1, 7), "T-3601F") << h.Dump();
  EXPECT_EQ(h.Text(8, 33, 6), "-5.0cc");
  EXPECT_EQ(h.Text(8, 70, 6), "  9.75") << h.Dump();
  EXPECT_EQ(h.Text(12), "") << "one piston of four sizes";
}

// A BS.NDX of another table in the current folder, the installed BORSTR.DBF: the stray index is
// not the table's, so the chart comes from the table itself, as it would through its own index.
TEST_F(SampleTables, AStrayIndexInTheCurrentFolderIsNotUsedForTheInstalledTable) {
  ProgramHarness right("1\r3\r8\r");
  Run(right);
  hv::testing::WorkDir work("comprat-stray");
  fixtures::WriteBorstr(work.path(), {{3, 8, "999 CID", "9.000", "9.000", "1"}});
  fs::remove(work.path() / "BORSTR.DBF");
  ProgramHarness h("1\r3\r8\r ");
  Run(h);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(h.Text(row), right.Text(row)) << h.Dump();
}

// The rows of a key come in key order, each with its own record, through the index and from the
// table alike, also for a key with more rows than one read of the index gives, between keys that
// sort before and after it.
TEST(CompratTables, RowsOfAKeyThroughTheIndexAndFromTheTableAgree) {
  hv::testing::WorkDir work("comprat-rows");
  std::vector<fixtures::PistonRow> rows;
  for (int i = 0; i < 300; ++i) {
    // Engines 302 (key before), 350 (the key read, 200 rows) and 400 (after), mixed in the table.
    const std::string engine = i % 3 == 0 ? "302 CID" : i % 3 == 1 ? "350 CID" : "400 CID";
    rows.push_back({3,
                    8,
                    engine,
                    "T-" + std::to_string(1000 - i),
                    "S" + std::to_string(i),
                    {{".000", "-5.0"}},
                    "0.020",
                    "0.041"});
  }
  for (int i = 0; i < 100; ++i)
    rows.push_back(
        {3, 8, "350 CID", "U-" + std::to_string(i), "X", {{".000", "-5.0"}}, "0.020", "0.041"});
  fixtures::WritePistons(work.path(), rows);
  hv::dbase::DbfAccess db;
  int table = -1, index = -1;
  ASSERT_EQ(db.OpenTable("PISTONS.DBF", 0, table), 0);
  ASSERT_EQ(db.OpenIndex("PS.NDX", 0, index), 0);
  const std::string key = PistonKey(SearchKey(3, 8), "350 CID");
  std::vector<KeyedRow> indexed, from_table;
  ASSERT_EQ(RowsInKeyOrder(db, table, index, kPistonKeyLength, key, indexed), 0);
  ASSERT_EQ(RowsInKeyOrder(db, table, -1, kPistonKeyLength, key, from_table), 0);
  ASSERT_EQ(indexed.size(), 200u);
  ASSERT_EQ(from_table.size(), 200u);
  std::string last;
  for (std::size_t i = 0; i < indexed.size(); ++i) {
    EXPECT_EQ(indexed[i].record_number, from_table[i].record_number) << i;
    EXPECT_EQ(indexed[i].record, from_table[i].record) << i;
    std::string record;
    ASSERT_EQ(db.ReadRecord(table, indexed[i].record_number, record), 0);
    EXPECT_EQ(indexed[i].record, record) << i;
    const std::string row_key = record.substr(1, kPistonKeyLength);
    EXPECT_TRUE(row_key.starts_with(key)) << row_key;
    EXPECT_LE(last, row_key) << i;
    last = row_key;
  }
  std::vector<KeyedRow> none;
  EXPECT_EQ(RowsInKeyOrder(db, table, index, kPistonKeyLength, SearchKey(3, 6), none), 0);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace comprat
