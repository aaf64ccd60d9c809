// dbtool as the data tool of the suite, run as a user runs it: text conversion between UTF-8 and
// the tables' code pages, dump and load in CSV and JSON, load with its indexes all or nothing,
// schema and create --like, pack and undelete, and the failures that must be named (full output,
// pipes in a table's place, damaged headers). After every command that writes, the files are read
// by the outside tools: Perl's XBase with its index reader, python3-dbf and dbfread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../../common/dbase/tests/test_util.h"
#include "dbase/dbf_access.h"
#include "dbtool_run.h"

namespace {

using hv::dbase::testing::ReadBytes;
using hv::dbase::testing::ScratchDir;
using hv::dbase::testing::WriteBytes;
using namespace dbtool_run;

// dbtool as the tests build it: a pack stops itself after the step HV_DBTOOL_PACK_STOP_AFTER names.
const std::string kDbtoolSeams = HV_DBTOOL_SEAMS;

// A camshaft-like set: text and memo fields and an index on the part number.
void MakeSet() {
  ASSERT_EQ(Db("create T.DBF PARTNO:C:9 NAME:C:20 LIST:M"), 0) << Err();
  ASSERT_EQ(Db("create-index T.NDX --key PARTNO --table T.DBF"), 0) << Err();
}

// Marks records deleted, as CAMREG's delete does.
void MarkDeleted(const std::string& path, std::initializer_list<int> records) {
  std::string b = ReadBytes(path);
  const auto* h = reinterpret_cast<const unsigned char*>(b.data());
  const int header = h[8] | h[9] << 8, record = h[10] | h[11] << 8;
  for (int r : records) b[static_cast<std::size_t>(header + (r - 1) * record)] = '*';
  WriteBytes(path, b);
}

void DeleteEveryOther(int count) {
  for (int r = 1; r <= count; r += 2) MarkDeleted("T.DBF", {r});
}

TEST(TextConversion, SuiteTablesAreCodePage437AndSpeakUtf8BothWays) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeSet());
  WriteBytes("in.csv", "PARTNO,NAME,LIST\n35-1,café 50°,\"½ in. lift\nsecond line\n\"\n");
  ASSERT_EQ(Db("load T.DBF in.csv T.NDX"), 0) << Err();
  // Stored as the programs know them: code page 437 bytes, the list's lines ending in CR.
  EXPECT_TRUE(Has(ReadBytes("T.DBF"), "caf\x82 50\xF8")) << ReadBytes("T.DBF");
  EXPECT_TRUE(Has(ReadBytes("T.DBT"), "\xAB in. lift\rsecond line\r\x1A\x1A"));
  ASSERT_EQ(Db("dump T.DBF"), 0) << Err();
  EXPECT_EQ(Out(), "PARTNO,NAME,LIST\n35-1,café 50°,\"½ in. lift\nsecond line\n\"\n");
  EXPECT_EQ(Sh(kDbtool + " dump T.DBF | iconv -f utf-8 -t utf-16"), 0);
  ASSERT_EQ(Db("dump T.DBF --encoding latin1"), 0) << Err();
  EXPECT_TRUE(Has(Out(), "caf\xE9 50\xB0")) << Out();
  ASSERT_EQ(Db("dump T.DBF --raw"), 0) << Err();
  EXPECT_TRUE(Has(Out(), "35-1     ,caf\x82 50\xF8    ")) << Out();
  EXPECT_TRUE(Has(Out(), ",\"\xAB in. lift\rsecond line\r\"")) << Out();
  // Another encoding on the file's side on the way in.
  WriteBytes("latin.csv", "35-2,r\xE9sum\xE9,\n");
  ASSERT_EQ(Db("load T.DBF latin.csv --encoding latin1"), 0) << Err();
  EXPECT_TRUE(Has(ReadBytes("T.DBF"), "r\x82sum\x82"));
  ExpectOutsideToolsRead("T.DBF", "T.NDX");
}

TEST(TextConversion, OtherCodePagesAreTheOnesByte29Names) {
  ScratchDir dir;
  struct Case {
    unsigned char driver;
    const char* text;
    const char* stored;
  } cases[] = {
      {0x03, "café €", "caf\xE9 \x80"},    // Windows ANSI
      {0x57, "Øre", "\xD8re"},             // ANSI
      {0x02, "Ærø", "\x92r\x9B"},          // code page 850
      {0x65, "вал", "\xA2\xA0\xAB"},       // code page 866
      {0xC8, "Łódź", "\xA3\xF3\x64\x9F"},  // Windows Eastern European
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(Db("create T.DBF NAME:C:10 --force"), 0) << Err();
    SetByte("T.DBF", 29, c.driver);
    WriteBytes("in.csv", std::string(c.text) + "\n");
    ASSERT_EQ(Db("load T.DBF in.csv"), 0) << Err();
    EXPECT_TRUE(Has(ReadBytes("T.DBF"), c.stored));
    ASSERT_EQ(Db("dump T.DBF"), 0) << Err();
    EXPECT_EQ(Out(), "NAME\n" + std::string(c.text) + "\n");
    // dbfread takes the code page from the same byte.
    ASSERT_EQ(Sh("/usr/bin/python3 -c \"import dbfread,sys; "
                 "sys.stdout.buffer.write(list(dbfread.DBF('T.DBF'))[0]['NAME'].encode())\""),
              0)
        << Err();
    EXPECT_EQ(Out(), c.text);
  }
  SetByte("T.DBF", 29, 0x13);  // a multi-byte code page: refused with the way out
  EXPECT_EQ(Db("dump T.DBF"), 1);
  EXPECT_TRUE(Has(Err(), "0x13") && Has(Err(), "--raw")) << Err();
}

TEST(TextConversion, ACharacterTheCodePageCannotHoldRefusesTheWholeLoad) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeSet());
  WriteBytes("in.csv", "35-1,first,\n35-2,second,\n35-3,\"price 12 €\",\n");
  const std::string before = Snapshot({"T.DBF", "T.DBT", "T.NDX"});
  EXPECT_EQ(Db("load T.DBF in.csv T.NDX"), 1);
  EXPECT_TRUE(Has(Err(),
                  "in.csv line 3: column 2 (NAME): character 10 of the value, \"€\" "
                  "(U+20AC), has no place in code page 437; nothing was written"))
      << Err();
  EXPECT_EQ(Snapshot({"T.DBF", "T.DBT", "T.NDX"}), before);
  WriteBytes("bad.csv", "35-1,caf\xE9,\n");  // latin-1 bytes where UTF-8 was expected
  EXPECT_EQ(Db("load T.DBF bad.csv T.NDX"), 1);
  EXPECT_TRUE(Has(Err(), "line 1: column 2 (NAME)") && Has(Err(), "not UTF-8")) << Err();
  EXPECT_EQ(Snapshot({"T.DBF", "T.DBT", "T.NDX"}), before);
}

TEST(Dump, JsonHasTypedValuesAndLoadsBackAsItWas) {
  ScratchDir dir;
  ASSERT_EQ(Db("create T.DBF NAME:C:10 LIFT:N:7:3 RPM:N:5 BUILT:D HYD:L NOTES:M"), 0) << Err();
  WriteBytes("in.csv",
             "NAME,LIFT,RPM,BUILT,HYD,NOTES\n"
             "Roller,0.525,6500,2026-03-01,F,\"line 1\nline 2\n\"\n"
             "Flat,.48,-20,19990101,yes,\n"
             ",,,,,\n");
  ASSERT_EQ(Db("load T.DBF in.csv"), 0) << Err();
  ASSERT_EQ(Db("dump T.DBF --format json"), 0) << Err();
  const auto j = nlohmann::json::parse(Out());
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0]["NAME"], "Roller");
  EXPECT_DOUBLE_EQ(j[0]["LIFT"].get<double>(), 0.525);
  EXPECT_TRUE(j[0]["RPM"].is_number_integer());
  EXPECT_EQ(j[0]["RPM"], 6500);
  EXPECT_EQ(j[0]["BUILT"], "2026-03-01");
  EXPECT_EQ(j[0]["HYD"], false);
  EXPECT_EQ(j[0]["NOTES"], "line 1\nline 2\n");
  EXPECT_EQ(j[1]["RPM"], -20);
  EXPECT_EQ(j[1]["BUILT"], "1999-01-01");
  EXPECT_EQ(j[1]["HYD"], true);
  EXPECT_TRUE(j[1]["NOTES"].is_null());
  for (const char* k : {"LIFT", "RPM", "BUILT", "HYD", "NOTES"}) EXPECT_TRUE(j[2][k].is_null());
  EXPECT_EQ(j[2]["NAME"], "");
  ASSERT_EQ(Db("dump T.DBF --format jsonl --keep-padding --memo block"), 0) << Err();
  const auto line1 = nlohmann::json::parse(Out().substr(0, Out().find('\n')));
  EXPECT_EQ(line1["NAME"], "Roller    ");
  EXPECT_EQ(line1["NOTES"], 1);
  // The stored values as python3-dbf reads them.
  ASSERT_EQ(Sh("/usr/bin/python3 -c \"import dbf; t=dbf.Table('T.DBF'); t.open(); r=t[0]; "
               "print(r.lift, r.rpm, r.built, r.hyd, repr(r.notes))\""),
            0)
      << Err();
  EXPECT_EQ(Out(), "0.525 6500 2026-03-01 False 'line 1\\rline 2\\r'\n");
  // Deleted records only with --deleted, marked.
  MarkDeleted("T.DBF", {1});
  ASSERT_EQ(Db("dump T.DBF --format jsonl"), 0);
  EXPECT_FALSE(Has(Out(), "Roller"));
  ASSERT_EQ(Db("dump T.DBF --format jsonl --deleted"), 0);
  EXPECT_TRUE(Has(Out(), "{\"_record\":1,\"_deleted\":true,\"NAME\":\"Roller\"")) << Out();
  // What dump wrote loads into a table like it and dumps the same, for every format.
  const auto round_trip = [](const std::string& format) {
    SCOPED_TRACE(format);
    const std::string file = "all." + format;
    ASSERT_EQ(Sh(kDbtool + " dump T.DBF --deleted --format " + format + " >" + file), 0);
    ASSERT_EQ(Db("create U.DBF --like T.DBF --force"), 0) << Err();
    ASSERT_EQ(Db("load U.DBF " + file), 0) << Err();
    EXPECT_TRUE(Has(Out(), "3 records loaded"));
    ASSERT_EQ(Sh(kDbtool + " dump U.DBF --deleted --format " + format + " >again"), 0);
    EXPECT_EQ(ReadBytes("again"), ReadBytes(file));
    ExpectOutsideToolsRead("U.DBF");
  };
  for (const char* format : {"json", "jsonl", "csv"}) round_trip(format);
}

TEST(Load, AddsEachRecordToTheNamedIndexesOrStopsBeforeWritingWithTheLine) {
  ScratchDir dir;
  ASSERT_EQ(Db("create T.DBF PARTNO:C:9 LIFT:N:5:3 BUILT:D NOTE:M"), 0) << Err();
  ASSERT_EQ(Db("create-index T.NDX --key PARTNO --table T.DBF"), 0) << Err();
  ASSERT_EQ(Db("create-index U.NDX --key PARTNO --table T.DBF --unique"), 0) << Err();
  WriteBytes("good.csv", "B-2,.5,2026-01-02,x\nA-1,.25,,\nC-3,,,\"two\nlines\"\n");
  ASSERT_EQ(Db("load T.DBF good.csv T.NDX U.NDX"), 0) << Err();
  EXPECT_EQ(Out(), "T.DBF: 3 records loaded, each added to 2 index(es)\n");
  EXPECT_EQ(Db("check T.DBF T.NDX U.NDX"), 0) << Out();
  ASSERT_EQ(Sh("perl " + kScripts + "/xbase_read.pl T.DBF T.NDX | grep ^K"), 0);
  EXPECT_EQ(Out(), "K\tA-1\t2\nK\tB-2\t1\nK\tC-3\t3\n");
  const std::string before = Snapshot({"T.DBF", "T.DBT", "T.NDX", "U.NDX"});
  struct Case {
    const char* row4;
    const char* words;
  } cases[] = {
      {"D-4,abc,,", "line 4: column 2 (LIFT): \"abc\" is not a number"},
      {"D-4,12.5,,", "line 4: column 2 (LIFT): \"12.5\" is wider than the field's 5 characters"},
      {"D-4,.1234,,", "more than the field's 3 decimals"},
      {"D-4,,2026-02-30,", "line 4: column 3 (BUILT): \"2026-02-30\" is not a date"},
      {"PART-NUMBER-10,,,",
       "line 4: column 1 (PARTNO): \"PART-NUMBER-10\" is longer than the "
       "field's 9 characters"},
      {"D-4,,", "line 4: 3 columns, the table has 4 fields"},
      {"A-1,,,", "line 4: key \"A-1      \" is in the unique index U.NDX already"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row4);
    WriteBytes("bad.csv", "E-5,,,\nF-6,,,\nG-7,,,\n" + std::string(c.row4) + "\nH-8,,,\n");
    EXPECT_EQ(Db("load T.DBF bad.csv T.NDX U.NDX"), 1);
    EXPECT_TRUE(Has(Err(), c.words)) << Err();
    EXPECT_TRUE(Has(Err(), "nothing was written")) << Err();
    EXPECT_EQ(Snapshot({"T.DBF", "T.DBT", "T.NDX", "U.NDX"}), before);
  }
  // --replace takes the records that were there out of the indexes before the rows go in, so the
  // same keys go into a unique index again.
  WriteBytes("all.csv", "A-1,.5,,\nB-2,.75,,\nC-3,,,\n");
  ASSERT_EQ(Db("load T.DBF all.csv T.NDX U.NDX --replace"), 0) << Err();
  EXPECT_TRUE(Has(Out(), "the 3 records that were there are marked deleted")) << Out();
  EXPECT_EQ(Db("check T.DBF T.NDX U.NDX"), 0) << Out();
  WriteBytes("twice.csv", "A-1,,,\nA-1,,,\n");
  EXPECT_EQ(Db("load T.DBF twice.csv T.NDX U.NDX --replace"), 1);
  EXPECT_TRUE(Has(Err(), "twice.csv line 2: key \"A-1      \" is in the unique index U.NDX"))
      << Err();
  // No progress or other words on stderr when it is not a terminal.
  WriteBytes("more.csv", "D-4,,,\n");
  ASSERT_EQ(Db("load T.DBF more.csv T.NDX U.NDX"), 0);
  EXPECT_EQ(Err(), "");
  ExpectOutsideToolsRead("T.DBF", "T.NDX");
}

// A long load shows its progress (records done, rate) on a terminal's stderr, and nothing on a
// file's.
TEST(Load, ShowsProgressOnATerminalOnly) {
  if (std::system("command -v script >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "script (util-linux) is not installed";
  ScratchDir dir;
  ASSERT_EQ(Db("create B.DBF PARTNO:C:9 NOTE:C:20"), 0) << Err();
  ASSERT_EQ(Db("create-index B.NDX --key PARTNO --table B.DBF"), 0) << Err();
  std::string rows;
  for (int i = 0; i < 100000; ++i) rows += "X-" + std::to_string(i) + ",note\n";
  WriteBytes("big.csv", rows);
  // script runs the command on a pseudo-terminal and keeps what the terminal showed.
  ASSERT_EQ(Sh("script -qec '" + kDbtool + " load B.DBF big.csv B.NDX' progress.txt"), 0) << Err();
  const std::string progress = ReadBytes("progress.txt");
  EXPECT_TRUE(Has(progress, "\rB.DBF: load: ") && Has(progress, " of 100000 records, ") &&
              Has(progress, " a second"))
      << progress;
  ASSERT_EQ(Db("load B.DBF big.csv B.NDX"), 0);
  EXPECT_EQ(Err(), "");
}

TEST(Load, AWriteThatFailsHalfWayTakesBackEverythingAndSaysWhereItStopped) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeSet());
  WriteBytes("first.csv", "A-0,kept,\"a list\"\n");
  ASSERT_EQ(Db("load T.DBF first.csv T.NDX"), 0) << Err();
  std::string rows;
  const std::string list(900, 'x');
  for (int i = 1; i <= 400; ++i) rows += "A-" + std::to_string(i) + ",row," + list + "\n";
  WriteBytes("many.csv", rows);
  const std::string before = Snapshot({"T.DBF", "T.DBT", "T.NDX"});
  // A file size limit of 64 KiB makes the memo file's appends fail part of the way through.
  EXPECT_EQ(Sh("trap '' XFSZ; ulimit -f 128; exec " + kDbtool + " load T.DBF many.csv T.NDX"), 1);
  EXPECT_TRUE(Has(Err(), "the load stopped at line ")) << Err();
  EXPECT_TRUE(Has(Err(), " of many.csv after ") && Has(Err(), " of 400 records: T.DBT")) << Err();
  EXPECT_TRUE(Has(Err(), "nothing was kept: the files are as they were before the load")) << Err();
  EXPECT_EQ(Snapshot({"T.DBF", "T.DBT", "T.NDX"}), before);
  // The same with --replace, which also marks the records that were there.
  EXPECT_EQ(
      Sh("trap '' XFSZ; ulimit -f 128; exec " + kDbtool + " load T.DBF many.csv T.NDX --replace"),
      1);
  EXPECT_TRUE(Has(Err(), "nothing was kept")) << Err();
  EXPECT_EQ(Snapshot({"T.DBF", "T.DBT", "T.NDX"}), before);
  EXPECT_EQ(Db("check T.DBF T.NDX"), 0) << Out();
  ExpectOutsideToolsRead("T.DBF", "T.NDX");
}

// A bad row met after whole batches were written (records, memo texts, index pages) leaves the set
// byte for byte as it was and the words a check before writing gives; so does a bad row in a file
// whose load also fails to write.
TEST(Load, ABadRowAfterWrittenBatchesLeavesTheSetAndTheWordsOfACheckFirst) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeSet());
  ASSERT_EQ(Db("create-index U.NDX --key PARTNO --table T.DBF --unique"), 0) << Err();
  WriteBytes("first.csv", "K-0,kept,\"a list\"\n");
  ASSERT_EQ(Db("load T.DBF first.csv T.NDX U.NDX"), 0) << Err();
  const std::string before = Snapshot({"T.DBF", "T.DBT", "T.NDX", "U.NDX"});
  std::vector<std::string> rows;
  for (int i = 1; i <= 40000; ++i)  // 40-byte records: about 1.5 MiB of them
    rows.push_back("R-" + std::to_string(i) + ",row " + std::to_string(i) + "," +
                   (i % 50 == 0 ? "list " + std::to_string(i) : "") + "\n");
  struct Case {
    std::size_t line;
    const char* row;
    const char* words;
  } cases[] = {
      {40000, "R-X,123456789012345678901,\n",
       "big.csv line 40000: column 2 (NAME): \"123456789012345678901\" is longer than the field's "
       "20 characters"},
      {40000, "K-0,again,\n", "big.csv line 40000: key \"K-0      \" is in the unique index U.NDX"},
      {30000, "R-7,twice,\n", "big.csv line 30000: key \"R-7      \" is in the unique index U.NDX"},
      {40000, "R-Y,\"never closed,\n", "big.csv: a quoted value is never closed"},
      {20000, "R-Z,\xE2\x82\xAC 5,\n",
       "big.csv line 20000: column 2 (NAME): character 1 of the value, \"\xE2\x82\xAC\" (U+20AC), "
       "has no place in code page 437"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) text += i + 1 == c.line ? c.row : rows[i];
    WriteBytes("big.csv", text);
    EXPECT_EQ(Db("load T.DBF big.csv T.NDX U.NDX"), 1);
    EXPECT_TRUE(Has(Err(), std::string("dbtool: ") + c.words)) << Err();
    EXPECT_TRUE(Has(Err(), "; nothing was written\n")) << Err();
    EXPECT_EQ(Snapshot({"T.DBF", "T.DBT", "T.NDX", "U.NDX"}), before);
    EXPECT_FALSE(std::filesystem::exists("T.DBF.loading"));
  }
  // The memo file outgrows a file size limit part of the way; the file's last row is bad too:
  // the bad row is named, as it was before anything was written.
  std::string many;
  const std::string list(900, 'x');
  for (int i = 1; i <= 400; ++i) many += "A-" + std::to_string(i) + ",row," + list + "\n";
  WriteBytes("many.csv", many + "A-401,123456789012345678901,\n");
  EXPECT_EQ(Sh("trap '' XFSZ; ulimit -f 128; exec " + kDbtool + " load T.DBF many.csv T.NDX"), 1);
  EXPECT_EQ(Err(),
            "dbtool: many.csv line 401: column 2 (NAME): \"123456789012345678901\" is longer than "
            "the field's 20 characters; nothing was written\n");
  EXPECT_EQ(Snapshot({"T.DBF", "T.DBT", "T.NDX", "U.NDX"}), before);
  EXPECT_EQ(Db("check T.DBF T.NDX U.NDX"), 0) << Out();
}

TEST(Pack, KeepsTheLiveRecordsAndTheirMemosAndRebuildsTheIndexes) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeSet());
  std::string rows;
  for (int i = 1; i <= 300; ++i)
    rows += "P-" + std::to_string(1000 - i) + ",cam " + std::to_string(i) + ",list " +
            std::to_string(i) + "\n";
  WriteBytes("in.csv", rows);
  ASSERT_EQ(Db("load T.DBF in.csv T.NDX"), 0) << Err();
  DeleteEveryOther(300);
  ASSERT_EQ(Db("reindex T.DBF T.NDX"), 0) << Err();
  ASSERT_EQ(Db("dump T.DBF"), 0);
  const std::string live = Out();
  const std::string old_table = ReadBytes("T.DBF"), old_memo = ReadBytes("T.DBT");
  // Refused while another program holds the lock.
  {
    const int fd = ::open("T.DBF", O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    EXPECT_EQ(Db("pack T.DBF T.NDX"), 1);
    EXPECT_TRUE(Has(Err(), "another program holds its lock")) << Err();
    ::close(fd);
  }
  EXPECT_EQ(ReadBytes("T.DBF"), old_table);
  ASSERT_EQ(Db("pack T.DBF T.NDX"), 0) << Err();
  EXPECT_TRUE(Has(Out(), "T.DBF: 150 records kept, 150 deleted records removed")) << Out();
  EXPECT_TRUE(Has(Out(), "T.DBT: 150 memo texts kept, 151 blocks (301 before)")) << Out();
  EXPECT_TRUE(Has(Out(), "T.NDX: 150 entries"));
  EXPECT_EQ(ReadBytes("T.DBF.bak"), old_table);
  EXPECT_EQ(ReadBytes("T.DBT.bak"), old_memo);
  EXPECT_FALSE(std::filesystem::exists("T.DBF.new"));
  ASSERT_EQ(Db("dump T.DBF"), 0);
  EXPECT_EQ(Out(), live);
  EXPECT_EQ(Db("check T.DBF T.NDX"), 0) << Out();
  ExpectOutsideToolsRead("T.DBF", "T.NDX");
  ASSERT_EQ(Sh("perl " + kScripts + "/xbase_read.pl T.DBF T.NDX | grep -c ^K"), 0);
  EXPECT_EQ(Out(), "150\n");
  // Nothing to remove, and no backup asked for.
  std::filesystem::remove("T.DBF.bak");
  std::filesystem::remove("T.DBT.bak");
  ASSERT_EQ(Db("pack T.DBF T.NDX --no-backup"), 0) << Err();
  EXPECT_TRUE(Has(Out(), "150 records kept, 0 deleted records removed"));
  EXPECT_FALSE(std::filesystem::exists("T.DBF.bak"));
  // A memo that cannot be read stops the pack with the old files as they were.
  DeleteEveryOther(1);
  std::string t = ReadBytes("T.DBF");
  const std::size_t at = t.find("       150");
  ASSERT_NE(at, std::string::npos);
  t.replace(at, 10, "     99999");
  WriteBytes("T.DBF", t);
  const std::string damaged = Snapshot({"T.DBF", "T.DBT", "T.NDX"});
  EXPECT_EQ(Db("pack T.DBF T.NDX"), 1);
  EXPECT_TRUE(Has(Err(), "memo block 99999 cannot be read")) << Err();
  EXPECT_EQ(Snapshot({"T.DBF", "T.DBT", "T.NDX"}), damaged);
}

// Only the lines of live records (the first column 0) of an outside reader's dump.
std::string LiveLines(const std::string& dump) {
  std::string live;
  for (std::size_t pos = 0; pos < dump.size();) {
    std::size_t end = dump.find('\n', pos);
    if (end == std::string::npos) end = dump.size();
    if (dump.compare(pos, 2, "0\t") == 0) live += dump.substr(pos, end - pos) + "\n";
    pos = end + 1;
  }
  return live;
}

// A pack killed after any of its steps leaves the old set or the new one: the next dbtool command
// finishes a pack that had begun to put its files in place (check names it meanwhile), and then
// every live record has its own memo text, in dbtool and in the outside readers.
TEST(Pack, KilledAfterAnyStepLeavesTheOldSetOrTheNewOne) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeSet());
  std::string rows;
  // Texts of 1 to 3 blocks, so that the packed memo file numbers them all differently.
  for (int i = 1; i <= 40; ++i)
    rows += "P-" + std::to_string(i) + ",cam " + std::to_string(i) + ",list " + std::to_string(i) +
            " " + std::string(static_cast<std::size_t>(i * 29), 'a' + i % 26) + "\n";
  WriteBytes("in.csv", rows);
  ASSERT_EQ(Db("load T.DBF in.csv T.NDX"), 0) << Err();
  DeleteEveryOther(40);
  ASSERT_EQ(Db("reindex T.DBF T.NDX"), 0) << Err();
  ASSERT_EQ(Db("dump T.DBF --format jsonl"), 0);
  const std::string live = Out();
  ASSERT_EQ(Sh("/usr/bin/python3 " + kScripts + "/pydbf_read.py --dbfread T.DBF"), 0);
  const std::string outside = Out();
  const std::string old_set = Snapshot({"T.DBF", "T.DBT", "T.NDX"});
  std::map<std::string, std::string> old_files;
  for (const char* f : {"T.DBF", "T.DBT", "T.NDX"}) old_files[f] = ReadBytes(f);
  WriteBytes("more.csv", "Q-1,added,\"a new list\"\n");
  // Steps: 1 new files written, 2 backups kept, 3 journal written, 4-6 the index, the memo file
  // and the table renamed, 7 journal removed; 0 runs to the end. The command after the kill:
  struct Case {
    int step;
    const char* next;
  } cases[] = {{1, "dump T.DBF --format jsonl"},
               {2, "dump T.DBF --format jsonl"},
               {3, "dump T.DBF --format jsonl"},
               {4, "pack T.DBF T.NDX"},
               {5, "dump T.DBF --format jsonl"},
               {5, "load T.DBF more.csv T.NDX"},
               {6, "info T.DBF"},
               {7, "dump T.DBF --format jsonl"},
               {0, "dump T.DBF --format jsonl"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + ": " + c.next);
    for (const char* f : {"T.DBF", "T.DBT", "T.NDX"}) {
      std::filesystem::remove(std::string(f) + ".new");
      std::filesystem::remove(std::string(f) + ".bak");
    }
    for (const auto& [name, bytes] : old_files) WriteBytes(name, bytes);  // the old set back
    const int killed = Sh("HV_DBTOOL_PACK_STOP_AFTER=" + std::to_string(c.step) + " " +
                          kDbtoolSeams + " pack T.DBF T.NDX");
    const bool begun = c.step >= 3 && c.step <= 6;
    if (c.step == 0) {
      EXPECT_EQ(killed, 0) << Err();
    } else {
      EXPECT_TRUE(killed == 128 + SIGKILL || killed == -1) << killed;
    }
    if (c.step == 1 || c.step == 2) {
      EXPECT_EQ(Snapshot({"T.DBF", "T.DBT", "T.NDX"}), old_set);
    }
    EXPECT_EQ(std::filesystem::exists("T.DBF.packing"), begun);
    if (begun) {
      EXPECT_EQ(Db("check T.DBF T.NDX"), 1);
      EXPECT_TRUE(Has(Out(),
                      "T.DBF: a pack was stopped before all its new files were in place "
                      "(T.DBF.packing): "))
          << Out();
      EXPECT_TRUE(
          Has(Out(), c.step < 6 ? "T.DBF.new is to replace T.DBF" : "only its journal is left"))
          << Out();
    }
    ASSERT_EQ(Db(c.next), 0) << Err();
    EXPECT_EQ(Has(Err(), "finished the pack that was stopped"), begun) << Err();
    EXPECT_FALSE(std::filesystem::exists("T.DBF.packing"));
    const bool loaded = Has(c.next, "load");
    if (Has(c.next, "dump")) {
      EXPECT_TRUE(Out() == live) << Out();
    }
    EXPECT_EQ(Db("check T.DBF T.NDX"), 0) << Out();
    EXPECT_TRUE(Has(Out(), c.step >= 3 || c.step == 0 ? "T.DBF: " + std::to_string(20 + loaded)
                                                      : std::string("T.DBF: 40 records")))
        << Out();
    ASSERT_EQ(Sh("/usr/bin/python3 " + kScripts + "/pydbf_read.py --dbfread T.DBF"), 0) << Err();
    EXPECT_EQ(Out(), loaded ? outside + "0\tQ-1\tadded\ta new list\n" : outside);
    ASSERT_EQ(Sh("perl " + kScripts + "/xbase_read.pl T.DBF"), 0) << Err();
    EXPECT_EQ(LiveLines(Out()), loaded ? outside + "0\tQ-1\tadded\ta new list\n" : outside);
    ExpectOutsideToolsRead("T.DBF", "T.NDX");
  }
}

// A program that opens the table of a pack stopped half-way (the memo file new, the table old)
// finishes the pack first, and says so once.
TEST(Pack, AProgramOpeningAStoppedPackFinishesIt) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeSet());
  WriteBytes("in.csv", "P-1,one,list one\nP-2,two,list two\nP-3,three,list three\n");
  ASSERT_EQ(Db("load T.DBF in.csv T.NDX"), 0) << Err();
  DeleteEveryOther(3);
  ASSERT_EQ(Db("reindex T.DBF T.NDX"), 0) << Err();
  ASSERT_EQ(Db("dump T.DBF --format jsonl"), 0);
  const std::string live = Out();
  ::chmod("T.DBF", 0640);  // the packed table keeps the permissions of the one it replaces
  Sh("HV_DBTOOL_PACK_STOP_AFTER=5 " + kDbtoolSeams + " pack T.DBF T.NDX");
  ASSERT_TRUE(std::filesystem::exists("T.DBF.packing"));
  {
    hv::dbase::DbfAccess db;
    int table = -1;
    ASSERT_EQ(db.OpenTable("T.DBF", 0, table), hv::dbase::status::kOk) << db.LastMessage();
    const std::vector<std::string> notices = db.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(Has(notices[0], "a pack that had stopped half-way was finished")) << notices[0];
    db.CloseTable(table);
  }
  EXPECT_FALSE(std::filesystem::exists("T.DBF.packing"));
  ASSERT_EQ(Db("dump T.DBF --format jsonl"), 0) << Err();
  EXPECT_FALSE(Has(Err(), "finished the pack")) << Err();
  EXPECT_EQ(Out(), live);
  EXPECT_EQ(Db("check T.DBF T.NDX"), 0) << Out();
  struct stat st;
  ASSERT_EQ(::stat("T.DBF", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(Undelete, ClearsTheMarkAndPutsTheRecordsBackIntoTheIndexes) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeSet());
  WriteBytes("in.csv", "A-1,one,\nA-2,two,\nA-3,three,\n");
  ASSERT_EQ(Db("load T.DBF in.csv T.NDX"), 0) << Err();
  DeleteEveryOther(3);
  ASSERT_EQ(Db("reindex T.DBF T.NDX"), 0) << Err();
  const std::string before = Snapshot({"T.DBF", "T.NDX"});
  EXPECT_EQ(Db("undelete T.DBF 1 9 T.NDX"), 1);
  EXPECT_TRUE(Has(Err(), "there is no record 9 (the table has 3); nothing was written")) << Err();
  EXPECT_EQ(Snapshot({"T.DBF", "T.NDX"}), before);
  ASSERT_EQ(Db("undelete T.DBF 3 1 2 T.NDX"), 0) << Err();
  EXPECT_TRUE(Has(Out(), "record 2 is not deleted"));
  EXPECT_TRUE(Has(Out(), "2 records undeleted and put back into 1 index(es)")) << Out();
  EXPECT_EQ(Db("check T.DBF T.NDX"), 0) << Out();
  ExpectOutsideToolsRead("T.DBF", "T.NDX");
}

TEST(Schema, CreateTakesWhatSchemaPrintsAndLikeCopiesTheStructure) {
  ScratchDir dir;
  ASSERT_EQ(Db("create OLD.DBF PARTNO:C:9 LIFT:N:7:3 RPM:N:5 BUILT:D HYD:L NOTES:M"), 0) << Err();
  SetByte("OLD.DBF", 29, 0x03);
  ASSERT_EQ(Db("schema OLD.DBF"), 0) << Err();
  EXPECT_EQ(Out(), "PARTNO:C:9\nLIFT:N:7:3\nRPM:N:5\nBUILT:D\nHYD:L\nNOTES:M\n");
  ASSERT_EQ(Db("create NEW.DBF $(" + kDbtool + " schema OLD.DBF)"), 0) << Err();
  ASSERT_EQ(Db("schema NEW.DBF"), 0);
  EXPECT_EQ(Out(), "PARTNO:C:9\nLIFT:N:7:3\nRPM:N:5\nBUILT:D\nHYD:L\nNOTES:M\n");
  EXPECT_EQ(Db("create LIKE.DBF --like OLD.DBF"), 0) << Err();
  EXPECT_EQ(ReadBytes("LIKE.DBF").substr(4), ReadBytes("OLD.DBF").substr(4));  // all but the date
  EXPECT_EQ(ReadBytes("LIKE.DBT"), ReadBytes("OLD.DBT"));
  EXPECT_EQ(Db("create LIKE.DBF --like OLD.DBF"), 1);
  EXPECT_TRUE(Has(Err(), "LIKE.DBF: exists already")) << Err();
  for (const char* bad : {"X:N:25", "X:N:5:4", "X:D:8", "X:Q:3", "X:C:255"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Db(std::string("create BAD.DBF ") + bad), 2);
    EXPECT_FALSE(std::filesystem::exists("BAD.DBF"));
  }
  ExpectOutsideToolsRead("NEW.DBF");
  ExpectOutsideToolsRead("LIKE.DBF");
}

TEST(Failures, OutputThatWasNotWrittenIsNotSuccess) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeSet());
  WriteBytes("in.csv", "A-1,one,list\n");
  ASSERT_EQ(Db("load T.DBF in.csv T.NDX"), 0) << Err();
  for (const char* args : {"dump T.DBF", "dump T.DBF --format json", "schema T.DBF", "info T.DBF",
                           "check T.DBF T.NDX"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Sh(kDbtool + " " + args + " >/dev/full 2>err.txt"), 1);
    EXPECT_TRUE(Has(Err(), "standard output: not all was written: No space left on device"))
        << Err();
  }
}

// A disk that fills up (here a file size limit) while a file is written leaves the old file or
// none, never a part-written one.
TEST(Failures, CreateAndReindexOnAFullDiskLeaveTheOldFileOrNone) {
  ScratchDir dir;
  // 20 fields make a header of more than the 512 bytes allowed; the memo file's header fits.
  std::string fields;
  for (int i = 0; i < 20; ++i) fields += " F" + std::to_string(i) + ":C:10";
  EXPECT_EQ(Sh("trap '' XFSZ; ulimit -f 1; exec " + kDbtool + " create T.DBF B:M" + fields), 1);
  EXPECT_TRUE(Has(Err(), "nothing was written")) << Err();
  EXPECT_FALSE(std::filesystem::exists("T.DBF"));
  EXPECT_FALSE(std::filesystem::exists("T.DBT"));
  ASSERT_NO_FATAL_FAILURE(MakeSet());
  std::string rows;
  for (int i = 0; i < 400; ++i) rows += "P-" + std::to_string(i) + ",x,\n";
  WriteBytes("in.csv", rows);
  ASSERT_EQ(Db("load T.DBF in.csv T.NDX"), 0) << Err();
  const std::string before = Snapshot({"T.DBF", "T.NDX"});
  EXPECT_EQ(Sh("trap '' XFSZ; ulimit -f 8; exec " + kDbtool + " reindex T.DBF T.NDX"), 1);
  EXPECT_TRUE(Has(Err(), "T.NDX: not rebuilt, the old index is unchanged")) << Err();
  EXPECT_EQ(Snapshot({"T.DBF", "T.NDX"}), before);
  EXPECT_EQ(Db("check T.DBF T.NDX"), 0) << Out();
}

TEST(Failures, APipeInATablesPlaceIsRefusedAtOnce) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo("P.DBF", 0644), 0);
  for (const char* args : {"create P.DBF A:C:3", "create P.DBF A:C:3 --force", "dump P.DBF",
                           "info P.DBF", "pack P.DBF", "reindex P.DBF X.NDX", "load P.DBF x.csv",
                           "schema P.DBF", "undelete P.DBF 1"}) {
    SCOPED_TRACE(args);
    WriteBytes("x.csv", "a\n");
    EXPECT_EQ(Sh("timeout 10 " + kDbtool + " " + args), 1);
    EXPECT_TRUE(Has(Err(), "P.DBF: ") && Has(Err(), "is a pipe (FIFO), not a regular file"))
        << Err();
  }
}

TEST(Failures, NamesInWordsAndNamesThatDifferOnlyInCase) {
  ScratchDir dir;
  WriteBytes("TEXT.DBF", "A plain text file, which is not a dBASE table at all\n");
  EXPECT_EQ(Db("dump TEXT.DBF"), 1);
  EXPECT_EQ(Err(), "dbtool: TEXT.DBF: not a dBASE III table (first byte 0x41)\n");
  EXPECT_EQ(Db("dump NONE.DBF"), 1);
  EXPECT_EQ(Err(), "dbtool: NONE.DBF: does not exist\n");
  // A set copied from a DOS disk with lower-case names is used, and said so once per file.
  ASSERT_NO_FATAL_FAILURE(MakeSet());
  std::filesystem::rename("T.DBF", "t.dbf");
  std::filesystem::rename("T.DBT", "t.dbt");
  std::filesystem::rename("T.NDX", "t.ndx");
  WriteBytes("in.csv", "A-1,one,list\n");
  ASSERT_EQ(Db("load T.DBF in.csv T.NDX"), 0) << Err();
  EXPECT_EQ(Err(),
            "dbtool: T.DBF: using t.dbf, whose name differs in case\n"
            "dbtool: T.NDX: using t.ndx, whose name differs in case\n");
  EXPECT_EQ(Db("check T.DBF T.NDX"), 0) << Out();
  ASSERT_EQ(Db("pack T.DBF T.NDX --no-backup"), 0) << Err();
  EXPECT_TRUE(std::filesystem::exists("t.dbf") && !std::filesystem::exists("T.DBF"));
  WriteBytes("T.dbf", ReadBytes("t.dbf"));
  EXPECT_EQ(Db("dump t.DBF"), 1);
  EXPECT_TRUE(Has(Err(),
                  "more than one file has that name when case is ignored: T.dbf and "
                  "t.dbf"))
      << Err();
}

TEST(Failures, AFileWithoutReadPermissionCannotBeRead) {
  // Root reads every file: as root, dbtool runs as the user nobody for this test.
  std::string as_user;
  if (::geteuid() == 0) {
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "run as root without setpriv to run dbtool as another user";
    as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_NO_FATAL_FAILURE(MakeSet());
  ASSERT_EQ(::chmod("T.DBF", 0200), 0);
  for (const char* args : {"dump T.DBF", "info T.DBF", "load T.DBF in.csv", "reindex T.DBF T.NDX",
                           "pack T.DBF", "schema T.DBF"}) {
    SCOPED_TRACE(args);
    WriteBytes("in.csv", "A-1,x,\n");
    EXPECT_EQ(Sh(as_user + kDbtool + " " + args), 1);
    EXPECT_TRUE(Has(Err(), "dbtool: T.DBF: ") &&
                Has(Err(), "cannot be read (no permission to read it)"))
        << Err();
  }
}

TEST(Reindex, RefusesADamagedTableAndCutsNoRecordAwayWhileRepairMendsIt) {
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeSet());
  WriteBytes("in.csv", "A-1,one,\nA-2,two,\nA-3,three,\n");
  ASSERT_EQ(Db("load T.DBF in.csv T.NDX"), 0) << Err();
  const std::string good = ReadBytes("T.DBF");
  struct Case {
    long offset;
    unsigned char value;
    const char* words;
  } cases[] = {
      {4, 200, "the header counts 200 records, the file holds 3"},
      {10, 50, "the header says records of 50 bytes, the fields add up to 40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    WriteBytes("T.DBF", good);
    SetByte("T.DBF", c.offset, c.value);
    const std::string damaged = Snapshot({"T.DBF", "T.DBT", "T.NDX"});
    for (const char* args :
         {"reindex T.DBF T.NDX", "load T.DBF in.csv T.NDX", "pack T.DBF", "undelete T.DBF 1"}) {
      EXPECT_EQ(Db(args), 1) << args;
      EXPECT_TRUE(Has(Err(), c.words)) << args << ": " << Err();
    }
    EXPECT_EQ(Snapshot({"T.DBF", "T.DBT", "T.NDX"}), damaged);
    // Repair mends the header, keeping the table as it was beside it, and says what it changed.
    std::filesystem::remove("T.DBF.bak");
    ASSERT_EQ(Db("repair T.DBF"), 0) << Err();
    EXPECT_TRUE(Has(Out(), "The table as it was is kept as T.DBF.bak")) << Out();
    EXPECT_EQ(ReadBytes("T.DBF.bak"), damaged.substr(6, good.size()));
    EXPECT_EQ(ReadBytes("T.DBF").substr(4), good.substr(4));
    ASSERT_EQ(Db("repair T.DBF"), 0) << Err();
    EXPECT_TRUE(Has(Out(), "nothing to repair")) << Out();
    ASSERT_EQ(Db("reindex T.DBF T.NDX"), 0) << Err();
    EXPECT_EQ(Db("check T.DBF T.NDX"), 0) << Out();
  }
  // What an append that did not finish leaves (half a record) is the one thing reindex mends.
  WriteBytes("T.DBF", good.substr(0, good.size() - 1) + " A-4      fo");
  ASSERT_EQ(Db("reindex T.DBF T.NDX"), 0) << Err();
  EXPECT_TRUE(Has(Out(), "an unfinished append after record 3 was taken away")) << Out();
  EXPECT_EQ(ReadBytes("T.DBF").substr(4), good.substr(4));
  ExpectOutsideToolsRead("T.DBF", "T.NDX");
}

// A CSV dumped, opened and changed in LibreOffice Calc, saved as CSV and loaded back: the
// non-ASCII characters come through, and the table and index hold the change.
TEST(LibreOffice, RoundTripThroughCalcKeepsTheTextsAndTheChange) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice (soffice) is not installed: install libreoffice-calc-nogui to "
                    "run this round trip";
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(MakeSet());
  WriteBytes("in.csv", "PARTNO,NAME,LIST\n35-1,café 50°,\"½ in. lift\nsecond\"\n35-2,plain,\n");
  ASSERT_EQ(Db("load T.DBF in.csv T.NDX"), 0) << Err();
  ASSERT_EQ(Sh(kDbtool + " dump T.DBF >cams.csv"), 0);
  // Calc opens the UTF-8 CSV (filter options: comma, double quote, UTF-8), and a macro-free
  // change is made by converting to a spreadsheet, editing its XML, and converting back.
  const std::string profile = "-env:UserInstallation=file://" + dir.path() + "/lo";
  const std::string csv_filter = "--infilter=CSV:44,34,76,1 ";
  ASSERT_EQ(Sh("soffice " + profile + " --headless " + csv_filter +
               "--convert-to fods cams.csv --outdir sheet"),
            0)
      << Err();
  std::string sheet = ReadBytes("sheet/cams.fods");
  ASSERT_TRUE(Has(sheet, "café 50°")) << sheet.substr(0, 2000);
  const std::size_t at = sheet.find("plain");
  ASSERT_NE(at, std::string::npos);
  sheet.replace(at, 5, "Größe");
  WriteBytes("edited.fods", sheet);
  ASSERT_EQ(Sh("soffice " + profile +
               " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' "
               "edited.fods --outdir back"),
            0)
      << Err();
  const std::string back = ReadBytes("back/edited.csv");
  EXPECT_TRUE(Has(back, "café 50°") && Has(back, "Größe")) << back;
  // Loaded back over the table with its index, the old records packed away: CAMREG's file access
  // finds the changed record under its part number.
  ASSERT_EQ(Db("load T.DBF back/edited.csv T.NDX --replace"), 0) << Err();
  EXPECT_TRUE(Has(Out(),
                  "2 records loaded, each added to 1 index(es); the 2 records that were "
                  "there are marked deleted"))
      << Out();
  ASSERT_EQ(Db("pack T.DBF T.NDX"), 0) << Err();
  EXPECT_EQ(Db("check T.DBF T.NDX"), 0) << Out();
  ExpectOutsideToolsRead("T.DBF", "T.NDX");
  hv::dbase::DbfAccess db;
  int t = 0, ix = 0;
  ASSERT_EQ(db.OpenTable("T.DBF", 0, t), 0);
  ASSERT_EQ(db.OpenIndex("T.NDX", 0, ix), 0);
  std::uint32_t count = 0, recno = 0;
  ASSERT_EQ(db.RecordCount(t, count), 0);
  EXPECT_EQ(count, 2u);
  std::string key = "35-2", rec, name, list;
  ASSERT_EQ(db.FindKey(ix, key, 0, recno), 0);
  ASSERT_EQ(db.ReadRecord(t, recno, rec), 0);
  ASSERT_EQ(db.GetField(t, 2, rec, name), 0);
  EXPECT_EQ(name,
            "Gr\x94\xE1"
            "e" +
                std::string(15, ' '))
      << "code page 437 bytes of Größe";
  key = "35-1";
  ASSERT_EQ(db.FindKey(ix, key, 0, recno), 0);
  ASSERT_EQ(db.ReadRecord(t, recno, rec), 0);
  ASSERT_EQ(db.GetField(t, 2, rec, name), 0);
  EXPECT_EQ(name, "caf\x82 50\xF8" + std::string(12, ' '));
  ASSERT_EQ(db.GetField(t, 3, rec, list), 0);
  int memo = 0;
  ASSERT_EQ(db.OpenMemo("T.DBT", 0, memo), 0);
  std::string text;
  ASSERT_EQ(db.ReadMemo(memo, list, text), 0);
  EXPECT_EQ(text, "\xAB in. lift\rsecond");
}

}  // namespace
