// DbfAccess over real files: tables, memo files and indexes, their statuses, and what the files
// look like after each call.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "dbase/dbf_access.h"
#include "dbase/dbf_table.h"
#include "dbase/file.h"
#include "dbase/memo_file.h"
#include "dbase/ndx_index.h"
#include "test_util.h"

namespace hv::dbase {
namespace {

using testing::ForwardingFile;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

void MakeTable(const std::string& path, const std::vector<DbfField>& fields) {
  std::unique_ptr<File> f;
  ASSERT_EQ(OpenPosixFile(path, true, true, f), status::kOk);
  ASSERT_EQ(DbfTable::Create(*f, fields, {2026, 3, 4}), status::kOk);
}
void MakeMemo(const std::string& path) {
  std::unique_ptr<File> f;
  ASSERT_EQ(OpenPosixFile(path, true, true, f), status::kOk);
  ASSERT_EQ(MemoFile::Create(*f), status::kOk);
}
void MakeIndex(const std::string& path, int key_length) {
  std::unique_ptr<File> f;
  ASSERT_EQ(OpenPosixFile(path, true, true, f), status::kOk);
  ASSERT_EQ(NdxIndex::Create(*f, "PARTNO", key_length, false), status::kOk);
}
std::uint32_t Le32(const std::string& b, std::size_t at) {
  return Get32(reinterpret_cast<const unsigned char*>(b.data() + at));
}

class Access : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeTable("CAM.DBF", {{"PARTNO", 'C', 9}, {"FAMILY", 'C', 4}, {"PARTS", 'M', 10}});
    MakeMemo("CAM.DBT");
    MakeIndex("HG.NDX", 9);
    ASSERT_EQ(db_.OpenTable("CAM.DBF", 0, table_), status::kOk);
    ASSERT_EQ(db_.OpenIndex("HG.NDX", 0, index_), status::kOk);
    ASSERT_EQ(db_.OpenMemo("CAM.DBT", 0, memo_), status::kOk);
  }
  std::string Record(const std::string& part, const std::string& family) {
    std::string rec(24, ' ');
    EXPECT_EQ(db_.PutField(table_, 1, part, rec), status::kOk);
    EXPECT_EQ(db_.PutField(table_, 2, family, rec), status::kOk);
    return rec;
  }
  ScratchDir dir_;
  DbfAccess db_;
  int table_ = 0, index_ = 0, memo_ = 0;
};

TEST_F(Access, AppendWritesRecordEndMarkAndCountAtOnce) {
  std::uint32_t n = 0;
  ASSERT_EQ(db_.WriteRecord(table_, n, Record("35-5648  ", "R 45")), status::kOk);
  EXPECT_EQ(n, 1u);
  n = 0;
  ASSERT_EQ(db_.WriteRecord(table_, n, Record("12-3456  ", "  45")), status::kOk);
  EXPECT_EQ(n, 2u);
  // Still open: the header already holds the count.
  const std::string b = ReadBytes("CAM.DBF");
  EXPECT_EQ(b[0], '\x83');
  EXPECT_EQ(Le32(b, 4), 2u);
  EXPECT_EQ(b[29], '\x01');  // code page 437
  const std::size_t header = 32 + 3 * 32 + 1;
  EXPECT_EQ(b.size(), header + 2 * 24 + 1);
  EXPECT_EQ(b.back(), '\x1A');
  EXPECT_EQ(b.substr(header, 24), Record("35-5648  ", "R 45"));
  // Rewrite in place.
  std::string rec;
  ASSERT_EQ(db_.ReadRecord(table_, 1, rec), status::kOk);
  rec[0] = '*';
  n = 1;
  ASSERT_EQ(db_.WriteRecord(table_, n, rec), status::kOk);
  EXPECT_EQ(ReadBytes("CAM.DBF").substr(header, 1), "*");
  std::uint32_t count = 0;
  ASSERT_EQ(db_.RecordCount(table_, count), status::kOk);
  EXPECT_EQ(count, 2u);
}

TEST_F(Access, FailingCallsGiveTheirStatusAndLeaveOutputsAlone) {
  std::uint32_t n = 0;
  ASSERT_EQ(db_.WriteRecord(table_, n, Record("35-5648  ", "R 45")), status::kOk);
  std::string out = "unchanged";
  std::uint32_t rn = 77;
  int h = 99;
  struct Case {
    const char* what;
    Status got, want;
  };
  std::string rec(24, ' ');
  const Case cases[] = {
      {"record 0", db_.ReadRecord(table_, 0, out), status::kNoRecord},
      {"record past end", db_.ReadRecord(table_, 2, out), status::kNoRecord},
      {"short record", db_.WriteRecord(table_, rn, "x"), status::kRecordLength},
      {"rewrite past end", db_.WriteRecord(table_, rn, std::string(24, ' ')), status::kNoRecord},
      {"bad flag", db_.WriteRecord(table_, rn, std::string(24, 'x')), status::kBadDeleteFlag},
      {"field width", db_.PutField(table_, 1, "12345678", rec), status::kFieldWidth},
      {"field 0", db_.GetField(table_, 0, rec, out), status::kBadField},
      {"field past last", db_.GetField(table_, 4, rec, out), status::kBadField},
      {"record text length", db_.GetField(table_, 1, "short", out), status::kRecordLength},
      {"index handle as table", db_.ReadRecord(index_, 1, out), status::kBadHandle},
      {"closed handle", db_.CloseTable(50), status::kBadHandle},
      {"path separator", db_.OpenTable("../CAM.DBF", 0, h), status::kBadName},
      {"backslash", db_.OpenTable("A\\CAM.DBF", 0, h), status::kBadName},
      {"empty name", db_.OpenIndex("", 0, h), status::kBadName},
      {"mode 1", db_.OpenTable("CAM.DBF", 1, h), status::kBadMode},
      {"missing file", db_.OpenMemo("NONE.DBT", 0, h), status::kNotFound},
      {"not a table", db_.OpenTable("HG.NDX", 0, h), status::kUnsupported},
      {"find mode 2", db_.FindKey(index_, out, 2, rn), status::kBadFindMode},
      {"mode 1 first", db_.FindKey(index_, out, 1, rn), status::kNoPosition},
      {"no key", db_.FindKey(index_, out, 0, rn), status::kKeyNotFound},
      {"key too short", db_.AddKey(index_, "35-5648", 1), status::kKeyLength},
      {"record 0 key", db_.AddKey(index_, "35-5648  ", 0), status::kNoRecord},
      {"delete missing", db_.DeleteKey(index_, "35-5648  ", 1), status::kKeyMissing},
      {"list not a number", db_.ReadMemo(memo_, "  12x", out), status::kBadListNumber},
      {"blank list", db_.ReadMemo(memo_, "          ", out), status::kBadListNumber},
      {"memo block 0", db_.ReadMemo(memo_, "         0", out), status::kNoRecord},
      {"memo past end", db_.ReadMemo(memo_, "         1", out), status::kNoRecord},
      {"memo end mark",
       db_.WriteMemo(memo_,
                     "a\x1A"
                     "b",
                     out),
       status::kBadMemoText},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(rn, 77u);
  EXPECT_EQ(h, 99);
  EXPECT_EQ(rec, std::string(24, ' '));
  EXPECT_FALSE(std::filesystem::exists("NONE.DBT"));  // mode 0 never creates
  EXPECT_EQ(StatusText(status::kKeyMissing), "no entry with that key and record number");
}

TEST_F(Access, FindKeyWalksDuplicatesInRecordOrderAndPrefixes) {
  for (auto [key, rec] : {std::pair{"35-5648  ", 4u},
                          {"35-5648  ", 2u},
                          {"35-5649  ", 1u},
                          {"12-0001  ", 3u},
                          {"35-5648  ", 9u}})
    ASSERT_EQ(db_.AddKey(index_, key, rec), status::kOk);
  EXPECT_EQ(db_.AddKey(index_, "35-5648  ", 2), status::kDuplicateEntry);
  std::string key = "35";
  std::uint32_t r = 0;
  ASSERT_EQ(db_.FindKey(index_, key, 0, r), status::kOk);
  EXPECT_EQ(key, "35-5648  ");
  EXPECT_EQ(r, 2u);
  std::vector<std::uint32_t> order;
  while (db_.FindKey(index_, key, 1, r) == status::kOk) order.push_back(r);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{4, 9, 1}));
  EXPECT_EQ(db_.FindKey(index_, key, 1, r), status::kNoMoreKeys);
  EXPECT_EQ(key, "35-5649  ");
  // Deleting the current entry: mode 1 goes on from where it was.
  key = "35-5648";
  ASSERT_EQ(db_.FindKey(index_, key, 0, r), status::kOk);
  ASSERT_EQ(db_.DeleteKey(index_, "35-5648  ", 2), status::kOk);
  ASSERT_EQ(db_.FindKey(index_, key, 1, r), status::kOk);
  EXPECT_EQ(r, 4u);
  key = "35-5648  X";  // longer than the key
  EXPECT_EQ(db_.FindKey(index_, key, 0, r), status::kKeyNotFound);
  key = "";
  ASSERT_EQ(db_.FindKey(index_, key, 0, r), status::kOk);
  EXPECT_EQ(r, 3u);
}

// ReadIndexed gives what FindKey and ReadRecord give one by one, in batches that go on from each
// other and from FindKey, with a status of its own for a record that cannot be read.
TEST_F(Access, ReadIndexedGivesWhatFindKeyAndReadRecordGive) {
  const char* const parts[] = {"35-5648  ", "12-0001  ", "35-5649  ", "35-5648  ", "40-1000  "};
  for (const char* part : parts) {
    std::uint32_t n = 0;
    ASSERT_EQ(db_.WriteRecord(table_, n, Record(part, " 350")), status::kOk);
    ASSERT_EQ(db_.AddKey(index_, part, n), status::kOk);
  }
  ASSERT_EQ(db_.AddKey(index_, "99-9999  ", 77), status::kOk);  // no such record
  // One by one.
  std::vector<std::pair<std::string, std::uint32_t>> want;
  std::string key;
  std::uint32_t r = 0;
  for (Status s = db_.FindKey(index_, key, 0, r); s == status::kOk;
       s = db_.FindKey(index_, key, 1, r))
    want.emplace_back(key, r);
  ASSERT_EQ(want.size(), 6u);
  // In batches of 4: 4 from the start, then the last 2.
  std::vector<IndexedRecord> got;
  ASSERT_EQ(db_.ReadIndexed(index_, table_, "", 0, 4, got), status::kOk);
  ASSERT_EQ(db_.ReadIndexed(index_, table_, "", 1, 4, got), status::kOk);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].key, want[4].first);
  EXPECT_EQ(got[1].key, "99-9999  ");
  EXPECT_EQ(got[1].record_number, 77u);
  EXPECT_EQ(got[1].status, status::kNoRecord);
  EXPECT_TRUE(got[1].record.empty());
  EXPECT_EQ(db_.ReadIndexed(index_, table_, "", 1, 4, got), status::kNoMoreKeys);
  EXPECT_EQ(got.size(), 2u);  // left as it was
  // From a prefix, records read; then FindKey mode 1 goes on after the batch.
  ASSERT_EQ(db_.ReadIndexed(index_, table_, "35", 0, 2, got), status::kOk);
  ASSERT_EQ(got.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(got[i].key, want[1 + i].first);
    EXPECT_EQ(got[i].record_number, want[1 + i].second);
    ASSERT_EQ(got[i].status, status::kOk);
    std::string rec;
    ASSERT_EQ(db_.ReadRecord(table_, got[i].record_number, rec), status::kOk);
    EXPECT_EQ(got[i].record, rec);
  }
  ASSERT_EQ(db_.FindKey(index_, key, 1, r), status::kOk);
  EXPECT_EQ(std::make_pair(key, r), want[3]);
  // Without the table: keys only.
  ASSERT_EQ(db_.ReadIndexed(index_, 0, "4", 0, 10, got), status::kOk);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].record.empty());
  EXPECT_EQ(db_.ReadIndexed(index_, 0, "5", 0, 10, got), status::kKeyNotFound);
  EXPECT_EQ(db_.ReadIndexed(index_, 0, "", 1, 10, got), status::kNoPosition);
  EXPECT_EQ(db_.ReadIndexed(index_, 0, "", 2, 10, got), status::kBadFindMode);
  EXPECT_EQ(db_.ReadIndexed(table_, 0, "", 0, 10, got), status::kBadHandle);
  EXPECT_EQ(db_.ReadIndexed(index_, index_, "", 0, 10, got), status::kBadHandle);
}

TEST_F(Access, MemosAppendAfterTheFileEndEvenWithAStaleHeader) {
  std::string list, text;
  ASSERT_EQ(db_.WriteMemo(memo_, "first list", list), status::kOk);
  EXPECT_EQ(list, "         1");
  ASSERT_EQ(db_.WriteMemo(memo_, std::string(600, 'x'), list), status::kOk);
  EXPECT_EQ(list, "         2");  // 600 + 2 end marks: two blocks
  ASSERT_EQ(db_.ReadMemo(memo_, " 2 ", text), status::kOk);
  EXPECT_EQ(text, std::string(600, 'x'));
  ASSERT_EQ(db_.CloseMemo(memo_), status::kOk);
  std::string b = ReadBytes("CAM.DBT");
  ASSERT_EQ(b.size(), 4u * 512);
  EXPECT_EQ(Le32(b, 0), 4u);
  EXPECT_EQ(b.substr(512, 12), "first list\x1A\x1A");
  b[0] = 1;  // a writer that died before its header write
  WriteBytes("CAM.DBT", b);
  ASSERT_EQ(db_.OpenMemo("CAM.DBT", 0, memo_), status::kOk);
  ASSERT_EQ(db_.WriteMemo(memo_, "third", list), status::kOk);
  EXPECT_EQ(list, "         4");
  ASSERT_EQ(db_.ReadMemo(memo_, "1", text), status::kOk);
  EXPECT_EQ(text, "first list");
}

TEST_F(Access, HandlesAreRefusedAfterTheirCloseEvenWhenTheSlotIsReused) {
  const int old_table = table_;
  ASSERT_EQ(db_.CloseTable(table_), status::kOk);
  EXPECT_EQ(db_.CloseTable(old_table), status::kBadHandle);  // closing twice
  ASSERT_EQ(db_.OpenTable("CAM.DBF", 0, table_), status::kOk);
  std::uint32_t count = 99;
  EXPECT_EQ(db_.CloseTable(old_table), status::kBadHandle);  // a stale copy, its slot in use again
  EXPECT_EQ(db_.RecordCount(old_table, count), status::kBadHandle);
  EXPECT_EQ(db_.RecordCount(table_, count), status::kOk);
  EXPECT_EQ(count, 0u);
  // Many opens: every handle free is given out once, then a status and the handle left alone.
  std::vector<int> handles;
  int h = 0;
  Status s;
  while ((s = db_.OpenTable("CAM.DBF", 0, h)) == status::kOk) handles.push_back(h);
  EXPECT_EQ(s, status::kTooManyOpen);
  EXPECT_EQ(h, handles.back());
  EXPECT_EQ(handles.size(), 64u - 3);  // beside the table, index and memo already open
  for (int x : handles) EXPECT_EQ(db_.CloseTable(x), status::kOk);
  EXPECT_EQ(db_.OpenTable("CAM.DBF", 0, h), status::kOk);
}

// Counts the reads of a table's header, passing everything else through to the file on disk.
class HeaderReadCounter : public ForwardingFile {
 public:
  using ForwardingFile::ForwardingFile;
  int header_reads = 0;
  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t& got) override {
    if (offset == 0) ++header_reads;
    return ForwardingFile::ReadAt(offset, buffer, n, got);
  }
};

// Reads and writes look at the header again only when the file changed since they last saw it,
// and whatever another writer did in between is seen: an append (the size moves), a rewrite of a
// record, and an append by a writer that puts its count in last, seen between its two writes.
TEST(TableHeader, ReadAgainOnlyWhenTheFileChanged) {
  ScratchDir dir;
  MakeTable("T.DBF", {{"PARTNO", 'C', 9}});
  auto open = [](std::unique_ptr<DbfTable>& t, HeaderReadCounter** counter) {
    std::unique_ptr<File> f;
    ASSERT_EQ(OpenPosixFile("T.DBF", true, false, f), status::kOk);
    auto c = std::make_unique<HeaderReadCounter>(std::move(f));
    if (counter) *counter = c.get();
    ASSERT_EQ(DbfTable::Open(std::move(c), t), status::kOk);
  };
  std::unique_ptr<DbfTable> reader, writer;
  HeaderReadCounter* reads = nullptr;
  open(reader, &reads);
  open(writer, nullptr);
  std::uint32_t n = 0;
  ASSERT_EQ(writer->AppendRecord(" AAAAAAAAA", {2026, 1, 2}, n), status::kOk);
  std::string rec;
  ASSERT_EQ(reader->ReadRecord(1, rec), status::kOk);  // the size moved: read again
  EXPECT_EQ(rec, " AAAAAAAAA");
  const int after_first = reads->header_reads;
  for (int i = 0; i < 50; ++i) ASSERT_EQ(reader->ReadRecord(1, rec), status::kOk);
  EXPECT_EQ(reads->header_reads, after_first);
  // Our own writes leave the header as we know it.
  ASSERT_EQ(reader->WriteRecord(1, " BBBBBBBBB", {2026, 1, 3}), status::kOk);
  ASSERT_EQ(reader->AppendRecord(" CCCCCCCCC", {2026, 1, 3}, n), status::kOk);
  ASSERT_EQ(reader->ReadRecord(2, rec), status::kOk);
  EXPECT_EQ(reads->header_reads, after_first + 2);  // the old header bytes each write keeps
  // Another writer's rewrite in place and append.
  ASSERT_EQ(writer->WriteRecord(2, " DDDDDDDDD", {2026, 1, 4}), status::kOk);
  ASSERT_EQ(reader->ReadRecord(2, rec), status::kOk);
  EXPECT_EQ(rec, " DDDDDDDDD");
  ASSERT_EQ(writer->AppendRecord(" EEEEEEEEE", {2026, 1, 4}, n), status::kOk);
  ASSERT_EQ(reader->ReadRecord(3, rec), status::kOk);
  EXPECT_EQ(rec, " EEEEEEEEE");
  // A writer that ignores our order: the record and end mark, then (size unchanged) the count.
  std::string bytes = ReadBytes("T.DBF");
  const std::size_t end = bytes.size() - 1;
  {
    std::unique_ptr<File> raw;
    ASSERT_EQ(OpenPosixFile("T.DBF", true, false, raw), status::kOk);
    ASSERT_EQ(raw->WriteAt(end, " FFFFFFFFF\x1A", 11), status::kOk);
    EXPECT_EQ(reader->ReadRecord(4, rec), status::kNoRecord);  // counted as 3 still
    unsigned char count[4];
    Put32(count, 4);
    ASSERT_EQ(raw->WriteAt(4, count, 4), status::kOk);
  }
  ASSERT_EQ(reader->ReadRecord(4, rec), status::kOk);
  EXPECT_EQ(rec, " FFFFFFFFF");
  EXPECT_EQ(reader->record_count(), 4u);
}

TEST(AccessDataDirs, SampleTablesInTheDataDirectoryAreReadOnly) {
  ScratchDir dir;
  std::filesystem::create_directory("share");
  MakeTable("share/BORSTR.DBF", {{"KEY", 'C', 2}, {"SIZE", 'C', 15}});
  DbfAccess db({dir.path() + "/share"});
  int t = 0;
  ASSERT_EQ(db.OpenTable("BORSTR.DBF", 0, t), status::kOk);
  std::uint32_t n = 0;
  EXPECT_EQ(db.WriteRecord(t, n, std::string(18, ' ')), status::kReadOnly);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(Le32(ReadBytes("share/BORSTR.DBF"), 4), 0u);
  EXPECT_EQ(db.OpenTable("share/BORSTR.DBF", 0, t), status::kBadName);
  // A table of the user's own here is never paired with the index of the data directory.
  MakeIndex("share/BS.NDX", 2);
  MakeTable("BORSTR.DBF", {{"KEY", 'C', 2}, {"SIZE", 'C', 15}});
  int local = 0, ix = 0;
  ASSERT_EQ(db.OpenTable("BORSTR.DBF", 0, local), status::kOk);
  ASSERT_EQ(db.OpenIndex("BS.NDX", 0, ix), status::kOk);
  bool matches = true;
  std::string reason;
  ASSERT_EQ(db.CheckIndex(local, ix, matches, reason), status::kOk);
  EXPECT_FALSE(matches);
  EXPECT_EQ(reason, "BS.NDX: it is in " + dir.path() + "/share, not in the folder of BORSTR.DBF");
  ASSERT_EQ(db.CheckIndex(t, ix, matches, reason), status::kOk);
  EXPECT_FALSE(matches);  // the same folder, but its key PARTNO is not a field of BORSTR.DBF
  EXPECT_EQ(reason, "BS.NDX: its key \"PARTNO\" is not made of the table's fields");
  // A name that is a pipe there is no table, and does not hang the open.
  ASSERT_EQ(::mkfifo("share/PIPE.DBF", 0644), 0);
  EXPECT_EQ(db.OpenTable("PIPE.DBF", 0, t), status::kNotRegular);
  std::filesystem::create_directory("share/DIR.DBF");
  EXPECT_EQ(db.OpenTable("DIR.DBF", 0, t), status::kNotRegular);
}

TEST(AccessLenient, VariantsOfOtherWritersAreRead) {
  ScratchDir dir;
  MakeTable("V.DBF", {{"NAME", 'C', 5}});
  DbfAccess db;
  int t = 0;
  ASSERT_EQ(db.OpenTable("V.DBF", 0, t), status::kOk);
  std::uint32_t n = 0;
  for (const char* name : {" ALPHA", " BETA ", " GAMMA"}) {
    n = 0;
    ASSERT_EQ(db.WriteRecord(t, n, name), status::kOk);
  }
  ASSERT_EQ(db.CloseTable(t), status::kOk);
  const std::string good = ReadBytes("V.DBF");
  struct Variant {
    const char* what;
    std::string bytes;
    std::uint32_t count;
  };
  std::string extra_byte = good;  // header of 32n + 34: one 0x00 after the terminator
  extra_byte.insert(65, 1, '\0');
  extra_byte[8] = 66;
  std::string big_count = good;
  big_count[4] = 9;
  std::string no_end = good.substr(0, good.size() - 1);
  std::string yy = good;
  yy[1] = 26;                                          // year mod 100
  std::string torn = good.substr(0, good.size() - 3);  // a half-written last record
  const Variant variants[] = {{"extra byte after 0x0D", extra_byte, 3},
                              {"count above the file", big_count, 3},
                              {"no 0x1A", no_end, 3},
                              {"two-digit year", yy, 3},
                              {"torn last record", torn, 2}};
  for (const Variant& v : variants) {
    WriteBytes("W.DBF", v.bytes);
    ASSERT_EQ(db.OpenTable("W.DBF", 0, t), status::kOk) << v.what;
    std::uint32_t count = 0;
    EXPECT_EQ(db.RecordCount(t, count), status::kOk);
    EXPECT_EQ(count, v.count) << v.what;
    std::string rec;
    ASSERT_EQ(db.ReadRecord(t, 2, rec), status::kOk) << v.what;
    EXPECT_EQ(rec, " BETA ") << v.what;
    ASSERT_EQ(db.CloseTable(t), status::kOk);
  }
}

}  // namespace
}  // namespace hv::dbase
