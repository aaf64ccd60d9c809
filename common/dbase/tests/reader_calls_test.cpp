// The calls of readers that walk a whole set (CAMREG's list directory): a column or two of every
// record in one pass, a run of memo texts, how a table and its memo file look, and the notes of
// what was found in them, kept outside both.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dbase/dbf_access.h"
#include "dbase/dbf_table.h"
#include "dbase/file.h"
#include "dbase/finding_notes.h"
#include "dbase/index_note.h"
#include "dbase/memo_file.h"
#include "test_util.h"

namespace hv::dbase {
namespace {

using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

constexpr std::size_t kHeader = 32 + 3 * 32 + 1;
constexpr std::size_t kRecord = 1 + 9 + 4 + 10;

// "35-00007 " style part numbers; every fifth record deleted; PARTS points at block n.
std::string RecordOf(std::uint32_t n) {
  std::string part = "35-" + std::to_string(100000 + n);
  part.resize(9, ' ');
  std::string parts = std::to_string(n);
  parts.insert(0, 10 - parts.size(), ' ');
  return std::string(1, n % 5 == 0 ? '*' : ' ') + part + "R 45" + parts;
}

// CAM.DBF with `count` records written straight into it, as another dBASE program leaves them.
void MakeTable(std::uint32_t count) {
  {
    std::unique_ptr<File> f;
    ASSERT_EQ(OpenPosixFile("CAM.DBF", true, true, f), status::kOk);
    ASSERT_EQ(DbfTable::Create(*f, {{"PARTNO", 'C', 9}, {"FAMILY", 'C', 4}, {"PARTS", 'M', 10}},
                               {2026, 3, 4}),
              status::kOk);
  }
  std::string bytes = ReadBytes("CAM.DBF").substr(0, kHeader);
  ASSERT_EQ(bytes.size(), kHeader);
  bytes.reserve(kHeader + count * kRecord + 1);
  for (std::uint32_t n = 1; n <= count; ++n) bytes += RecordOf(n);
  bytes += '\x1a';
  Put32(reinterpret_cast<unsigned char*>(bytes.data()) + 4, count);
  WriteBytes("CAM.DBF", bytes);
}

// CAM.DBT of the given blocks (each a whole 512 bytes), next free block after them.
void MakeMemo(const std::vector<std::string>& blocks) {
  std::string bytes(kMemoBlock, '\0');
  Put32(reinterpret_cast<unsigned char*>(bytes.data()),
        static_cast<std::uint32_t>(blocks.size() + 1));
  for (const std::string& b : blocks) {
    std::string block = b;
    block.resize(kMemoBlock, '\0');
    bytes += block;
  }
  WriteBytes("CAM.DBT", bytes);
}
std::string Text(const std::string& text) { return text + "\x1a\x1a"; }

class Readers : public ::testing::Test {
 protected:
  void Open() {
    ASSERT_EQ(db_.OpenTable("CAM.DBF", 0, table_), status::kOk);
    ASSERT_EQ(db_.OpenMemo("CAM.DBT", 0, memo_), status::kOk);
  }
  ScratchDir dir_;
  DbfAccess db_;
  int table_ = -1, memo_ = -1;
};

TEST_F(Readers, ScanFieldsGivesTheFieldsOfEveryRecordInOrderAcrossItsBatches) {
  // Past several batches of about a megabyte, records cut by a batch's end included.
  const std::uint32_t count = 150001;
  MakeTable(count);
  MakeMemo({});
  Open();
  std::uint32_t next = 1, deleted = 0;
  bool all_right = true;
  ASSERT_EQ(db_.ScanFields(
                table_, {3, 1},
                [&](std::uint32_t n, bool is_deleted, const std::vector<std::string_view>& values) {
                  const std::string want = RecordOf(n);
                  all_right = all_right && n == next && values.size() == 2 &&
                              values[0] == want.substr(14, 10) && values[1] == want.substr(1, 9) &&
                              is_deleted == (want[0] == '*');
                  ++next;
                  deleted += is_deleted;
                }),
            status::kOk);
  EXPECT_TRUE(all_right) << "wrong at record " << next - 1;
  EXPECT_EQ(next, count + 1);
  EXPECT_EQ(deleted, count / 5);
}

TEST_F(Readers, ScanFieldsRefusesAFieldNotThereOrAHandleNotATableAndVisitsNothing) {
  MakeTable(3);
  MakeMemo({});
  Open();
  int visits = 0;
  auto visit = [&](std::uint32_t, bool, const std::vector<std::string_view>&) { ++visits; };
  EXPECT_EQ(db_.ScanFields(table_, {1, 4}, visit), status::kBadField);
  EXPECT_EQ(db_.ScanFields(table_, {0}, visit), status::kBadField);
  EXPECT_EQ(db_.ScanFields(memo_, {1}, visit), status::kBadHandle);
  EXPECT_EQ(db_.ScanFields(77, {1}, visit), status::kBadHandle);
  EXPECT_EQ(visits, 0);
  // No fields asked: every record, no values.
  EXPECT_EQ(db_.ScanFields(table_, {}, visit), status::kOk);
  EXPECT_EQ(visits, 3);
}

TEST_F(Readers, ScanFieldsOfATableCutShortGivesItsWholeRecordsAndNoPartOne) {
  MakeTable(10);
  MakeMemo({});
  std::filesystem::resize_file("CAM.DBF", kHeader + 4 * kRecord + 3);
  Open();
  std::vector<std::string> seen;
  ASSERT_EQ(db_.ScanFields(table_, {1},
                           [&](std::uint32_t n, bool, const std::vector<std::string_view>& v) {
                             seen.push_back(std::to_string(n) + " " + std::string(v[0]));
                           }),
            status::kOk);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"1 35-100001", "2 35-100002", "3 35-100003", "4 35-100004"}));
}

TEST_F(Readers, ReadMemoRunGivesTheTextsThatFollowOneAnother) {
  MakeTable(1);
  // Block 1: a text of two blocks; 3: a short one; 4: a damaged block (no text, no end mark)
  // before the text at 5; 6: a text cut short by the file's end.
  const std::string two_blocks = std::string(600, 'a');
  MakeMemo({Text(two_blocks).substr(0, 512), Text(two_blocks).substr(512), Text("Small block\r"),
            std::string(512, '\0'), Text("After the damage"), "Cut short"});
  Open();
  std::string buffer;
  std::vector<std::pair<std::uint32_t, std::string_view>> texts;
  ASSERT_EQ(db_.ReadMemoRun(memo_, 1, 1 << 20, buffer, texts), status::kOk);
  using Texts = std::vector<std::pair<std::uint32_t, std::string>>;
  auto got = [&] { return Texts(texts.begin(), texts.end()); };
  // The damaged block runs into the next text's end mark: a reader sees its NULs and goes on
  // from the block after it.
  EXPECT_EQ(got(), (Texts{{1, two_blocks},
                          {3, "Small block\r"},
                          {4, std::string(512, '\0') + "After the damage"},
                          {6, "Cut short"}}));
  ASSERT_EQ(db_.ReadMemoRun(memo_, 5, 1 << 20, buffer, texts), status::kOk);
  EXPECT_EQ(got(), (Texts{{5, "After the damage"}, {6, "Cut short"}}));
  // A run smaller than the first text still gives it whole; one that ends inside a text stops
  // before it.
  ASSERT_EQ(db_.ReadMemoRun(memo_, 1, 512, buffer, texts), status::kOk);
  EXPECT_EQ(got(), (Texts{{1, two_blocks}}));
  ASSERT_EQ(db_.ReadMemoRun(memo_, 1, 3 * 512, buffer, texts), status::kOk);
  EXPECT_EQ(got(), (Texts{{1, two_blocks}, {3, "Small block\r"}}));
}

TEST_F(Readers, ReadMemoRunAtOrPastTheEndOrWithABadHandle) {
  MakeTable(1);
  MakeMemo({Text("Only one")});
  Open();
  std::string buffer;
  std::vector<std::pair<std::uint32_t, std::string_view>> texts = {{9, "kept"}};
  ASSERT_EQ(db_.ReadMemoRun(memo_, 2, 1 << 20, buffer, texts), status::kOk);
  EXPECT_TRUE(texts.empty()) << "the file's end";
  ASSERT_EQ(db_.ReadMemoRun(memo_, 4000000000u, 1 << 20, buffer, texts), status::kOk);
  EXPECT_TRUE(texts.empty()) << "far past the end";
  EXPECT_EQ(db_.ReadMemoRun(memo_, 0, 1 << 20, buffer, texts), status::kNoRecord);
  EXPECT_EQ(db_.ReadMemoRun(table_, 1, 1 << 20, buffer, texts), status::kBadHandle);
  EXPECT_EQ(db_.ReadMemoRun(99, 1, 1 << 20, buffer, texts), status::kBadHandle);
}

// A walk in place sees each text as a run of reads gives it, and goes where its visitor says:
// through a damaged block to the block after it, and to the file's end or until told to stop.
TEST_F(Readers, WalkMemoSeesTheTextsInPlaceAndGoesWhereItsVisitorSays) {
  MakeTable(1);
  const std::string two_blocks = std::string(600, 'a');
  MakeMemo({Text(two_blocks).substr(0, 512), Text(two_blocks).substr(512), Text("Small block\r"),
            std::string(512, '\0'), Text("After the damage"), "Cut short"});
  Open();
  using Texts = std::vector<std::pair<std::uint32_t, std::string>>;
  Texts seen;
  // As the list directory walks: a text with a NUL in it is a damaged block, skipped alone.
  auto walk = [&](std::uint32_t block, std::string_view text) -> std::uint32_t {
    seen.emplace_back(block, std::string(text));
    return text.find('\0') != std::string_view::npos
               ? block + 1
               : block + static_cast<std::uint32_t>(text.size() / kMemoBlock) + 1;
  };
  ASSERT_EQ(db_.WalkMemo(memo_, 1, walk), status::kOk);
  EXPECT_EQ(seen, (Texts{{1, two_blocks},
                         {3, "Small block\r"},
                         {4, std::string(512, '\0') + "After the damage"},
                         {5, "After the damage"},
                         {6, "Cut short"}}));
  // Each text as ReadMemo gives it.
  for (const auto& [block, text] : seen) {
    std::string read;
    ASSERT_EQ(db_.ReadMemo(memo_, std::to_string(block), read), status::kOk);
    EXPECT_EQ(read, text) << block;
  }
  seen.clear();
  ASSERT_EQ(db_.WalkMemo(memo_, 3,
                         [&](std::uint32_t block, std::string_view text) {
                           walk(block, text);
                           return block;  // not forward: the walk ends
                         }),
            status::kOk);
  EXPECT_EQ(seen, (Texts{{3, "Small block\r"}}));
  seen.clear();
  EXPECT_EQ(db_.WalkMemo(memo_, 7, walk), status::kOk);
  EXPECT_EQ(db_.WalkMemo(memo_, 4000000000u, walk), status::kOk);
  EXPECT_TRUE(seen.empty()) << "at and past the file's end";
  EXPECT_EQ(db_.WalkMemo(memo_, 0, walk), status::kNoRecord);
  EXPECT_EQ(db_.WalkMemo(table_, 1, walk), status::kBadHandle);
  EXPECT_TRUE(seen.empty());
}

// A memo file cut short by a program that ignores the lock, under a walk that sees it in place:
// the walk fails with kIoError where it was, the process goes on, and a run of reads from that
// block says what is there now.
TEST_F(Readers, AWalkInPlaceOfAFileCutShortUnderItFailsWithoutACrash) {
  MakeTable(1);
  std::vector<std::string> blocks;
  for (int i = 1; i <= 40; ++i) blocks.push_back(Text("List " + std::to_string(i)));
  MakeMemo(blocks);
  Open();
  std::vector<std::uint32_t> seen;
  const Status st = db_.WalkMemo(memo_, 1, [&](std::uint32_t block, std::string_view) {
    seen.push_back(block);
    if (block == 2) {
      const int fd = ::open("CAM.DBT", O_WRONLY);
      EXPECT_EQ(::ftruncate(fd, 3 * kMemoBlock), 0);
      ::close(fd);
    }
    return block + 1;
  });
  if (st == status::kUnsupported) GTEST_SKIP() << "no mappings here";
  EXPECT_EQ(st, status::kIoError);
  ASSERT_FALSE(seen.empty());
  EXPECT_LT(seen.back(), 40u) << "the walk stopped where the file ended";
  std::string buffer;
  std::vector<std::pair<std::uint32_t, std::string_view>> texts;
  ASSERT_EQ(db_.ReadMemoRun(memo_, seen.back() + 1, 1 << 20, buffer, texts), status::kOk);
  EXPECT_TRUE(texts.empty());
}

// The times of a file put back after a change, as a program that hides its writes leaves them.
void KeepTimes(const char* name, const std::function<void()>& change) {
  struct stat st {};
  ASSERT_EQ(::stat(name, &st), 0);
  change();
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, name, times, 0), 0);
}

TEST_F(Readers, TheLookOfATableChangesWithEveryChangeOfIt) {
  MakeTable(3);
  MakeMemo({Text("One")});
  Open();
  std::string look, again;
  bool settled = true;
  ASSERT_EQ(db_.LookAtTable(table_, look, settled), status::kOk);
  EXPECT_FALSE(look.empty());
  EXPECT_FALSE(settled) << "written a moment ago";
  ASSERT_EQ(db_.LookAtTable(table_, again, settled), status::kOk);
  EXPECT_EQ(again, look);
  // A record changed in place with the table's size and times kept.
  KeepTimes("CAM.DBF", [] {
    std::string bytes = ReadBytes("CAM.DBF");
    bytes[kHeader + 1] = 'X';
    WriteBytes("CAM.DBF", bytes);
  });
  ASSERT_EQ(db_.LookAtTable(table_, again, settled), status::kOk);
  EXPECT_NE(again, look);
  look = again;
  std::uint32_t n = 0;
  ASSERT_EQ(db_.WriteRecord(table_, n, RecordOf(4)), status::kOk);
  ASSERT_EQ(db_.LookAtTable(table_, again, settled), status::kOk);
  EXPECT_NE(again, look);
  // Errors leave the outputs alone.
  look = "kept";
  settled = true;
  EXPECT_EQ(db_.LookAtTable(memo_, look, settled), status::kBadHandle);
  EXPECT_EQ(db_.LookAtTable(42, look, settled), status::kBadHandle);
  EXPECT_EQ(look, "kept");
  EXPECT_TRUE(settled);
}

// The look's words for the table and for the memo file ("... T<table> M<memo> ").
std::string TablePart(const std::string& look) { return look.substr(0, look.find(" M")); }
std::string MemoPart(const std::string& look) {
  const std::size_t at = look.find(" M");
  return at == std::string::npos ? std::string() : look.substr(at);
}

TEST_F(Readers, TheLookOfATableAndItsMemoChangesWithEitherAndDiffersForACopy) {
  MakeTable(3);
  MakeMemo({Text("One")});
  Open();
  std::string state, again;
  bool known = false, settled = true;
  ASSERT_EQ(db_.LookAtTableAndMemo(table_, memo_, state, known, settled), status::kOk);
  EXPECT_TRUE(known);
  EXPECT_FALSE(settled);
  ASSERT_EQ(db_.LookAtTableAndMemo(table_, memo_, again, known, settled), status::kOk);
  EXPECT_EQ(again, state);
  KeepTimes("CAM.DBT", [] {
    std::string bytes = ReadBytes("CAM.DBT");
    bytes[kMemoBlock] = 'o';
    WriteBytes("CAM.DBT", bytes);
  });
  ASSERT_EQ(db_.LookAtTableAndMemo(table_, memo_, again, known, settled), status::kOk);
  EXPECT_NE(again, state) << "CAM.DBT changed behind the look";
  EXPECT_EQ(TablePart(again), TablePart(state));
  state = again;
  std::string number;
  ASSERT_EQ(db_.WriteMemo(memo_, "Two", number), status::kOk);
  ASSERT_EQ(db_.LookAtTableAndMemo(table_, memo_, again, known, settled), status::kOk);
  EXPECT_NE(MemoPart(again), MemoPart(state));
  // The same files copied into another folder, their times kept, are other files.
  const std::filesystem::path copy = std::filesystem::path(dir_.path()) / "copy";
  std::filesystem::create_directory(copy);
  for (const char* name : {"CAM.DBF", "CAM.DBT"}) {
    std::filesystem::copy_file(name, copy / name);
    struct stat st {};
    ASSERT_EQ(::stat(name, &st), 0);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (copy / name).c_str(), times, 0), 0);
  }
  std::filesystem::current_path(copy);
  DbfAccess other;
  int t = -1, m = -1;
  ASSERT_EQ(other.OpenTable("CAM.DBF", 0, t), status::kOk);
  ASSERT_EQ(other.OpenMemo("CAM.DBT", 0, m), status::kOk);
  std::string copied;
  ASSERT_EQ(other.LookAtTableAndMemo(t, m, copied, known, settled), status::kOk);
  std::filesystem::current_path(dir_.path());
  EXPECT_NE(TablePart(copied), TablePart(again));
  EXPECT_NE(MemoPart(copied), MemoPart(again));
  // Errors leave the outputs alone.
  std::string kept = again;
  known = settled = true;
  EXPECT_EQ(db_.LookAtTableAndMemo(table_, table_, kept, known, settled), status::kBadHandle);
  EXPECT_EQ(db_.LookAtTableAndMemo(memo_, memo_, kept, known, settled), status::kBadHandle);
  EXPECT_EQ(db_.LookAtTableAndMemo(table_, 99, kept, known, settled), status::kBadHandle);
  EXPECT_EQ(kept, again);
  EXPECT_TRUE(known && settled);
}

TableMemoState State(std::uint64_t table_inode, std::int64_t memo_changed) {
  TableMemoState s;
  s.table = {1, table_inode, 4096, 1'000'000'000, 1'000'000'001};
  s.memo = {1, 200, 1024, 2'000'000'000, memo_changed};
  return s;
}

TEST(FindingNotes, OnlyAWholeNoteOfTheExactStateCounts) {
  ScratchDir dir;
  std::string finding = "untouched";
  SetIndexNoteFolder("");
  EXPECT_FALSE(
      NoteFinding(FindingKey(State(7, 5)), "12M"));  // no folder: nothing kept, nothing trusted
  EXPECT_FALSE(NotedFinding(FindingKey(State(7, 5)), finding));
  SetIndexNoteFolder(dir.path() + "/cache/haldravek");
  ASSERT_TRUE(NoteFinding(FindingKey(State(7, 5)), "12M 40O"));
  ASSERT_TRUE(NotedFinding(FindingKey(State(7, 5)), finding));
  EXPECT_EQ(finding, "12M 40O");
  finding = "untouched";
  EXPECT_FALSE(NotedFinding(FindingKey(State(7, 6)), finding)) << "the memo file changed since";
  EXPECT_FALSE(NotedFinding(FindingKey(State(8, 5)), finding)) << "another table";
  // Findings that a line could not hold are not kept.
  EXPECT_FALSE(NoteFinding(FindingKey(State(9, 5)), "two\nlines"));
  EXPECT_FALSE(NoteFinding(FindingKey(State(9, 5)), std::string(kMaxFindingBytes + 1, 'x')));
  EXPECT_FALSE(NotedFinding(FindingKey(State(9, 5)), finding));
  // A line damaged by another program: cut short, or longer than its length says.
  const std::string path = dir.path() + "/cache/haldravek/finding-notes";
  const std::string good = ReadBytes(path);
  for (const std::string& bad :
       {good.substr(0, good.size() - 3) + "\n", good.substr(0, good.size() - 1) + " 99M\n",
        good.substr(0, good.size() - 1)}) {
    WriteBytes(path, bad);
    EXPECT_FALSE(NotedFinding(FindingKey(State(7, 5)), finding)) << bad;
  }
  EXPECT_EQ(finding, "untouched");
  WriteBytes(path, "garbage\n" + good);
  EXPECT_TRUE(NotedFinding(FindingKey(State(7, 5)), finding));
  SetIndexNoteFolder("");
}

TEST(FindingNotes, ATableKeepsItsNewestNoteAndTheFileStaysBounded) {
  ScratchDir dir;
  SetIndexNoteFolder(dir.path());
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(NoteFinding(FindingKey(State(7, i)), std::to_string(i) + "M"));
  std::string text = ReadBytes(dir.path() + "/finding-notes");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  std::string finding;
  EXPECT_TRUE(NotedFinding(FindingKey(State(7, 2)), finding));
  EXPECT_FALSE(NotedFinding(FindingKey(State(7, 1)), finding));
  for (int i = 0; i < kMaxFindingNotes + 5; ++i)
    ASSERT_TRUE(NoteFinding(FindingKey(State(1000 + i, 1)), "1M"));
  text = ReadBytes(dir.path() + "/finding-notes");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kMaxFindingNotes);
  EXPECT_FALSE(NotedFinding(FindingKey(State(1000, 1)), finding)) << "the oldest went";
  EXPECT_TRUE(NotedFinding(FindingKey(State(1000 + kMaxFindingNotes + 4, 1)), finding));
  SetIndexNoteFolder("");
}

// A finding no line could hold: any bytes, in a file of its own for each table, trusted only
// whole and for the exact state; the newest few such files stay.
TEST(FindingNotes, ALargeFindingIsKeptWholeInAFileOfItsOwn) {
  ScratchDir dir;
  std::string finding = "untouched";
  SetIndexNoteFolder("");
  EXPECT_FALSE(NoteLargeFinding(FindingKey(State(7, 5)), "x"));
  SetIndexNoteFolder(dir.path());
  std::string large(kMaxFindingBytes * 3, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 256);
  ASSERT_TRUE(NoteLargeFinding(FindingKey(State(7, 5)), large));
  ASSERT_TRUE(NotedLargeFinding(FindingKey(State(7, 5)), finding));
  EXPECT_TRUE(finding == large);
  finding = "untouched";
  EXPECT_FALSE(NotedLargeFinding(FindingKey(State(7, 6)), finding)) << "the memo file changed";
  EXPECT_FALSE(NotedLargeFinding(FindingKey(State(8, 5)), finding)) << "another table";
  EXPECT_FALSE(NotedFinding(FindingKey(State(7, 5)), finding)) << "not a line of the notes";
  // Damaged by another program: a byte of the finding changed, cut short, more after it.
  const std::string path = dir.path() + "/finding-1-7";
  const std::string good = ReadBytes(path);
  ASSERT_FALSE(good.empty());
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 1;
  for (const std::string& bad : {flipped, good.substr(0, good.size() - 1), good + "x\n"}) {
    WriteBytes(path, bad);
    EXPECT_FALSE(NotedLargeFinding(FindingKey(State(7, 5)), finding));
  }
  EXPECT_EQ(finding, "untouched");
  // A table's newer finding takes its older one's place; other tables' files stay, the newest
  // kMaxLargeFindings of them by their times (times long past given to the later tables').
  ASSERT_TRUE(NoteLargeFinding(FindingKey(State(7, 9)), "newer"));
  EXPECT_FALSE(NotedLargeFinding(FindingKey(State(7, 5)), finding));
  ASSERT_TRUE(NotedLargeFinding(FindingKey(State(7, 9)), finding));
  EXPECT_EQ(finding, "newer");
  for (int i = 0; i < kMaxLargeFindings + 1; ++i) {
    ASSERT_TRUE(NoteLargeFinding(FindingKey(State(100 + i, 1)), "of " + std::to_string(i)));
    const timespec times[2] = {{1000 + i, 0}, {1000 + i, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() + "/finding-1-" + std::to_string(100 + i)).c_str(),
                          times, 0),
              0);
  }
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files += e.path().filename().string().rfind("finding-1-", 0) == 0;
  EXPECT_EQ(files, kMaxLargeFindings);
  EXPECT_TRUE(NotedLargeFinding(FindingKey(State(7, 9)), finding)) << "the newest by its time";
  EXPECT_FALSE(NotedLargeFinding(FindingKey(State(100, 1)), finding)) << "the oldest went";
  EXPECT_FALSE(NotedLargeFinding(FindingKey(State(101, 1)), finding));
  ASSERT_TRUE(NotedLargeFinding(FindingKey(State(100 + kMaxLargeFindings, 1)), finding));
  EXPECT_EQ(finding, "of " + std::to_string(kMaxLargeFindings));
  SetIndexNoteFolder("");
}

}  // namespace
}  // namespace hv::dbase
