// The keys that find one's way in CAMREG: Escape at every kind of question goes back to the menu
// the question came from without writing a byte, and "?" at a list-number question shows the lists
// CAM.DBT holds and then puts the question's screen back as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cam_record.h"
#include "cam_set_test.h"
#include "camreg.h"
#include "dbase/dbf_access.h"
#include "dbase/index_note.h"
#include "testing/program_harness.h"

namespace camreg {
namespace {

using hv::testing::ProgramHarness;

const std::string kEsc = "\x1b";
const char* const kMainMenu = "Enter 1 to Add a camshaft to the list";
const char* const kPartsMenu =
    "Enter 1 to Add an entirely new list of HG Recom. Parts, and print it";

// The keys of items 1 to 12 of an add; items 13 and 14 come next.
std::string ItemsTo12() {
  return "351234\rTT\r.450 .460 .300 .310 270 276\r224\r230\r 268 274\r\r110\r114\r45\rR\r"
         "105\r280\r";
}

class CamRegKeys : public CamSetTest {
 protected:
  void SetUp() override {
    CamSetTest::SetUp();
    WriteCams(3);
    hg_ = WriteMemo(Fit("Small block", kTitleWidth) + Fit("Lifters", kDescriptionWidth) +
                    Fit("HL-1", kPartWidth));
    other_ = WriteMemo("Big block\rHeadlight relay\r");
  }
  static std::optional<hv::ProgramTransfer> Run(ProgramHarness& h) {
    return h.Run([](hv::Runtime& rt) { CamReg(rt).Run(); });
  }
  std::string hg_, other_;
};

TEST_F(CamRegKeys, EscapeAtAnyQuestionWritesNothingAndGoesBackToItsMenu) {
  struct Case {
    const char* where;
    std::string keys;  // after the printer question
    const char* menu;  // the menu shown after the Escape
  };
  const Case cases[] = {
      {"add, lift form", "1\r351234\rTT\r", kMainMenu},
      {"add, send question", "1\r" + ItemsTo12() + "0\r0\rA\rB\rC\rD\rE\rF\r\r", kMainMenu},
      {"add, list number", "1\r" + ItemsTo12(), kMainMenu},
      {"change, items to change", "2\r351000\r", kMainMenu},
      {"change, an item", "2\r351000\r1 2\r", kMainMenu},
      {"delete, part number", "3\r", kMainMenu},
      {"delete, yes or no", "3\r351000\r", kMainMenu},
      {"listing, what to list", "4\r", kMainMenu},
      {"listing, a page", "4\r\r", kMainMenu},
      {"listing, a record opened from it", "4\r\r2\r2\r" + kEsc, kMainMenu},
      {"print, what to list", "5\r", kMainMenu},
      {"parts submenu", "6\r", kMainMenu},
      {"new maker's list, title", "6\r1\r", kPartsMenu},
      {"new maker's list, a part", "6\r1\rTitle\rLifters\r", kPartsMenu},
      {"new maker's list, Choose", "6\r1\rTitle\r\r\r", kPartsMenu},
      {"new maker's list, items to edit", "6\r1\rTitle\r\r\r1\r", kPartsMenu},
      {"new maker's list, an item", "6\r1\rTitle\r\r\r1\r1\r", kPartsMenu},
      {"change a maker's list, its number", "6\r2\r", kPartsMenu},
      {"view a maker's list, its number", "6\r3\r", kPartsMenu},
      {"new other list, a line", "6\r4\rTitle\r", kPartsMenu},
      {"change an other list, items", "6\r5\r" + other_ + "\r", kPartsMenu},
      {"change an other list, save question", "6\r5\r" + other_ + "\r\r", kPartsMenu},
      {"view an other list, its number", "6\r6\r", kPartsMenu},
  };
  const auto before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ProgramHarness h("n\r" + c.keys + kEsc);
    EXPECT_FALSE(Run(h).has_value()) << h.Dump();  // still running, at the menu
    EXPECT_EQ(h.Text(5, c.menu == kMainMenu ? 20 : 1), c.menu) << h.Dump();
    EXPECT_TRUE(Files() == before);
  }
  // The listing's record: Escape goes back to the page it was opened from.
  ProgramHarness page("n\r4\r\r2\r2\r" + kEsc);
  Run(page);
  EXPECT_EQ(page.Text(1, 69), "Page   1");
  EXPECT_EQ(page.Text(25, 25), "Press any key to continue.");
  EXPECT_TRUE(Files() == before);
}

TEST_F(CamRegKeys, EscapeAtTheMainMenuOrThePrinterQuestionEndsTheProgram) {
  // At the main menu, at the printer question, and at the submenu and then the main menu.
  for (const char* keys : {"n\r\x1b", "\x1b", "n\r6\r\x1b\x1b"}) {
    ProgramHarness h(keys);
    auto t = Run(h);
    ASSERT_TRUE(t.has_value()) << h.Dump();
    EXPECT_TRUE(t->next_program.empty());
    EXPECT_EQ(t->exit_code, 0);
  }
}

// The screen as the program last showed it, cells and cursor.
struct Shown {
  hv::Screen screen;
  bool operator==(const Shown& o) const {
    return screen.cells == o.screen.cells && screen.cursor_row == o.screen.cursor_row &&
           screen.cursor_col == o.screen.cursor_col;
  }
};

TEST_F(CamRegKeys, QuestionMarkShowsTheListsNewestFirstAndPutsTheQuestionBack) {
  // A damaged block between two lists: 512 bytes that are no text.
  {
    std::ofstream dbt(kMemoName, std::ios::binary | std::ios::app);
    dbt << std::string(512, '\0');
  }
  const std::string newest = WriteMemo(Fit("Ford FE", kTitleWidth));
  const std::string damaged = std::to_string(std::stoi(newest) - 1);

  const std::string before_question = "n\r6\r3\r";
  ProgramHarness h(before_question + "?\r");
  std::vector<Shown> shown;
  h.terminal.on_read = [&shown](const hv::Screen& s) { shown.push_back({s}); };
  Run(h);
  EXPECT_EQ(h.Text(1, 27, 21), "Lists held in CAM.DBT");
  EXPECT_EQ(h.Text(3), "List No.  Kind     Title (newest first)");
  EXPECT_EQ(h.Text(5), std::string(8 - newest.size(), ' ') + newest + "  maker's  Ford FE");
  EXPECT_EQ(h.Text(6), std::string(8 - damaged.size(), ' ') + damaged + "  damaged  block " +
                           damaged + " skipped: no list text there");
  EXPECT_EQ(h.Text(7), std::string(8 - other_.size(), ' ') + other_ + "  other    Big block");
  EXPECT_EQ(h.Text(8), std::string(8 - hg_.size(), ' ') + hg_ + "  maker's  Small block");
  EXPECT_EQ(h.Text(23), "3 lists");
  EXPECT_EQ(h.Text(25, 25), "Press any key to continue.");

  // Any key: the question's screen exactly as before "?", and the question asked again.
  ProgramHarness back(before_question + "?\r ");
  std::vector<Shown> seen;
  back.terminal.on_read = [&seen](const hv::Screen& s) { seen.push_back({s}); };
  Run(back);
  ASSERT_GT(seen.size(), before_question.size());
  EXPECT_TRUE(seen.back() == seen[before_question.size()]) << back.Dump();
  ProgramHarness view(before_question + "?\r " + hg_ + "\r");
  Run(view);
  EXPECT_EQ(view.Text(2, 1, 40), std::string(32, ' ') + "For Smal");
}

TEST_F(CamRegKeys, QuestionMarkAtTheRecordsListNumbersKeepsTheRecordScreen) {
  // Item 13 of an add, and item 14 of a change (asked in the text window under the record).
  const std::string add = "n\r1\r" + ItemsTo12();
  const std::string change = "n\r2\r351000\r14\r";
  for (const std::string& keys : {add, change}) {
    ProgramHarness h(keys);
    h.terminal.Type("?\r \x1b ");
    std::vector<Shown> seen;
    h.terminal.on_read = [&seen](const hv::Screen& s) { seen.push_back({s}); };
    Run(h);
    const std::size_t asked = keys.size();
    ASSERT_GT(seen.size(), asked + 3);
    EXPECT_EQ(seen[asked + 2].screen.Text(1, 27, 21), "Lists held in CAM.DBT");
    // After the lists (the key at asked + 2), the screen of the question as it was.
    EXPECT_TRUE(seen[asked + 3] == seen[asked]) << h.Dump();
  }
}

TEST_F(CamRegKeys, QuestionMarkWalksAMemoFileOfManyMegabytes) {
  // A maker's list of 3 MiB (longer than a run of the walk), then 2000 small lists, then one
  // more: each found at the block after the one before it ends.
  const std::string long_list =
      WriteMemo(Fit("Long list", kTitleWidth) + std::string(3 << 20, 'x'));
  std::string last_small;
  for (int i = 0; i < 2000; ++i) last_small = WriteMemo("List " + std::to_string(i) + "\r");
  const std::string newest = WriteMemo(Fit("Newest", kTitleWidth));
  const int lists = 2 + 1 + 2000 + 1;
  const int pages = (lists + 17) / 18;
  ProgramHarness h("n\r6\r3\r?\r");
  std::vector<hv::Screen> shown;
  h.terminal.Type(std::string(static_cast<std::size_t>(pages - 1), ' '));
  h.terminal.on_read = [&shown](const hv::Screen& s) { shown.push_back(s); };
  Run(h);
  ASSERT_GE(shown.size(), static_cast<std::size_t>(6 + pages));
  const hv::Screen& first = shown[8];
  EXPECT_EQ(TrimRight(first.RowText(5)),
            std::string(8 - newest.size(), ' ') + newest + "  maker's  Newest");
  EXPECT_EQ(TrimRight(first.RowText(6)),
            std::string(8 - last_small.size(), ' ') + last_small + "  other    List 1999");
  const hv::Screen& last = shown.back();
  EXPECT_EQ(TrimRight(last.RowText(23)), std::to_string(lists) + " lists") << last.Dump();
  const std::string long_row =
      std::string(8 - long_list.size(), ' ') + long_list + "  maker's  Long list";
  bool found = false;
  for (int row = 5; row <= 22; ++row) found = found || TrimRight(last.RowText(row)) == long_row;
  EXPECT_TRUE(found) << last.Dump();
}

TEST_F(CamRegKeys, QuestionMarkListsWhatCamshaftsPointAtOutsideTheWalk) {
  // A maker's list of two blocks; one camshaft points into its second block (as an other list),
  // another past the end of CAM.DBT.
  const std::string two_blocks = WriteMemo(Fit("Two blocks", kTitleWidth) + std::string(600, 'p'));
  const int inside = std::stoi(two_blocks) + 1;
  {
    hv::dbase::DbfAccess db;
    int table = -1;
    ASSERT_EQ(db.OpenTable(kTableName, 0, table), 0);
    for (const auto& [field, number] : {std::pair{kOtherList, inside}, std::pair{kHgList, 9999}}) {
      std::string record(kRecordLength, ' ');
      ASSERT_EQ(db.PutField(table, field, ListNumberField(number), record), 0);
      std::uint32_t n = 0;
      ASSERT_EQ(db.WriteRecord(table, n, record), 0);
    }
    db.CloseTable(table);
  }
  ProgramHarness h("n\r6\r3\r?\r");
  Run(h);
  EXPECT_EQ(h.Text(5, 1, 56), "    9999  damaged  list No. 9999 of a camshaft skipped: ")
      << h.Dump();
  EXPECT_EQ(h.Text(6), std::string(8 - std::to_string(inside).size(), ' ') +
                           std::to_string(inside) + "  other    " + std::string(61, 'p'));
  EXPECT_EQ(h.Text(7),
            std::string(8 - two_blocks.size(), ' ') + two_blocks + "  maker's  Two blocks");
}

// The process's read system calls and bytes read so far (Linux).
struct ReadCounts {
  long long calls = -1, bytes = -1;
};
ReadCounts ProcessReads() {
  ReadCounts c;
  std::ifstream io("/proc/self/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value) {
    if (name == "syscr:") c.calls = value;
    if (name == "rchar:") c.bytes = value;
  }
  return c;
}

TEST_F(CamRegKeys, TheListDirectoryReadsTheTableInOnePassAndKeepsWhatItFoundWhileItIsUnchanged) {
  if (ProcessReads().calls < 0) GTEST_SKIP() << "no /proc/self/io to count reads";
  WriteCams(3000);
  const auto table_bytes = static_cast<long long>(std::filesystem::file_size(kTableName));
  // The programs keep their notes in the user's cache folder.
  const std::filesystem::path cache = dir_.path() / "cache";
  hv::dbase::SetIndexNoteFolder(cache.string());
  struct ClearFolder {
    ~ClearFolder() { hv::dbase::SetIndexNoteFolder(""); }
  } clear_folder;
  // What a pass finds is kept only for a table whose last change is older than a file system's
  // time tick.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const auto files_before = Files();
  struct stat memo_before {};
  ASSERT_EQ(::stat(kMemoName, &memo_before), 0);
  const std::string before_question = "n\r6\r3\r";
  // The reads each "?" made, from its Enter to the directory shown; the last directory's first
  // row.
  auto directories = [&](int times, std::vector<ReadCounts>& cost) {
    std::string keys = before_question;
    for (int i = 0; i < times; ++i) keys += "?\r\x1b";
    ProgramHarness h(keys);
    std::vector<ReadCounts> reads;
    std::vector<std::string> first_rows;
    h.terminal.on_read = [&](const hv::Screen& screen) {
      reads.push_back(ProcessReads());
      first_rows.push_back(TrimRight(screen.RowText(5)));
    };
    Run(h);
    cost.clear();
    for (int i = 0; i < times; ++i) {
      const std::size_t shown = before_question.size() + 2 + 2 * static_cast<std::size_t>(i);
      if (shown >= reads.size()) break;
      cost.push_back({reads[shown].calls - reads[shown - 1].calls,
                      reads[shown].bytes - reads[shown - 1].bytes});
    }
    const std::size_t last = before_question.size() + 2 * static_cast<std::size_t>(times);
    return last < first_rows.size() ? first_rows[last] : std::string();
  };
  std::vector<ReadCounts> cost;
  directories(2, cost);
  ASSERT_EQ(cost.size(), 2u);
  EXPECT_GE(cost[0].bytes, table_bytes) << "the first directory reads the whole table";
  EXPECT_LT(cost[0].calls, 100) << "in one pass of large reads, not a read or more a record";
  EXPECT_LT(cost[1].bytes, table_bytes / 10) << "the second uses what the first found";
  // The next run finds the note the first left in the cache folder; the set's files stay as they
  // were, byte for byte and in their times.
  directories(1, cost);
  ASSERT_EQ(cost.size(), 1u);
  EXPECT_LT(cost[0].bytes, table_bytes / 10);
  EXPECT_EQ(Files(), files_before);
  struct stat memo_after {};
  ASSERT_EQ(::stat(kMemoName, &memo_after), 0);
  EXPECT_EQ(memo_after.st_mtim.tv_nsec, memo_before.st_mtim.tv_nsec);
  EXPECT_EQ(memo_after.st_ctim.tv_sec, memo_before.st_ctim.tv_sec);
  EXPECT_EQ(memo_after.st_ctim.tv_nsec, memo_before.st_ctim.tv_nsec);
  // A copy of the set in another folder, its times kept, gets no note: it is other files.
  {
    const std::filesystem::path copy = dir_.path() / "copy";
    std::filesystem::create_directory(copy);
    for (const char* name : {kTableName, kMemoName, kHgIndexName, kFamilyIndexName}) {
      struct stat st {};
      ASSERT_EQ(::stat(name, &st), 0);
      std::filesystem::copy_file(name, copy / name);
      const timespec times[2] = {st.st_atim, st.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, (copy / name).c_str(), times, 0), 0);
    }
    std::filesystem::current_path(copy);
    directories(1, cost);
    std::filesystem::current_path(dir_.path());
    ASSERT_EQ(cost.size(), 1u);
    EXPECT_GE(cost[0].bytes, table_bytes);
  }
  // A note whose bytes were damaged is no note: the table is read again, and noted again.
  const std::filesystem::path notes = cache / "finding-notes";
  {
    std::fstream f(notes, std::ios::binary | std::ios::in | std::ios::out);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GE(text.size(), 2u) << "a note kept in the cache folder";
    f.seekp(static_cast<std::streamoff>(text.find('\n')) - 1);
    f.put('X');
  }
  directories(1, cost);
  ASSERT_EQ(cost.size(), 1u);
  EXPECT_GE(cost[0].bytes, table_bytes);
  directories(1, cost);
  ASSERT_EQ(cost.size(), 1u);
  EXPECT_LT(cost[0].bytes, table_bytes / 10);
  // CAM.DBT changed in place behind the note, its size and times put back as they were: the
  // note no longer applies.
  {
    struct stat st {};
    ASSERT_EQ(::stat(kMemoName, &st), 0);
    {
      std::fstream dbt(kMemoName, std::ios::binary | std::ios::in | std::ios::out);
      dbt.seekp(std::stoi(hg_) * 512);
      dbt.put('s');
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, kMemoName, times, 0), 0);
  }
  directories(1, cost);
  ASSERT_EQ(cost.size(), 1u);
  EXPECT_GE(cost[0].bytes, table_bytes);
  // Another program adds a camshaft whose other-equipment list has no line ends (the kind only
  // its pointer tells): the next directory reads the table again and finds it.
  const std::string pump = WriteMemo("Marine pump");
  ASSERT_NO_FATAL_FAILURE(AddCamshaftPointingAt(kOtherList, pump));
  EXPECT_EQ(directories(1, cost),
            std::string(8 - pump.size(), ' ') + pump + "  other    Marine pump");
  ASSERT_EQ(cost.size(), 1u);
  EXPECT_GE(cost[0].bytes, table_bytes);
}

// A set with more lists than a line of the notes holds has a note of its whole directory: the
// next run's directory comes from it, with the kinds only the camshafts' pointers tell, without
// reading the table, until the set changes.
TEST_F(CamRegKeys, ALargeSetsDirectoryComesFromItsOwnNoteUntilTheSetChanges) {
  if (ProcessReads().calls < 0) GTEST_SKIP() << "no /proc/self/io to count reads";
  WriteCams(3000);
  std::string newest;
  {
    hv::dbase::DbfAccess db;
    int table = -1;
    ASSERT_EQ(db.OpenTable(kTableName, 0, table), 0);
    for (int i = 0; i <= 300; ++i) {
      // A damaged block before the newest list.
      if (i == 300)
        std::ofstream(kMemoName, std::ios::binary | std::ios::app) << std::string(512, '\0');
      // Other-equipment lists without line ends: only the pointer makes them "other".
      newest = WriteMemo("Pump " + std::to_string(i));
      std::string record(kRecordLength, ' ');
      ASSERT_EQ(db.PutField(table, kOtherList, ListNumberField(std::stoi(newest)), record), 0);
      std::uint32_t n = 0;
      ASSERT_EQ(db.WriteRecord(table, n, record), 0);
    }
    db.CloseTable(table);
  }
  const auto table_bytes = static_cast<long long>(std::filesystem::file_size(kTableName));
  const std::filesystem::path cache = dir_.path() / "cache";
  hv::dbase::SetIndexNoteFolder(cache.string());
  struct ClearFolder {
    ~ClearFolder() { hv::dbase::SetIndexNoteFolder(""); }
  } clear_folder;
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  // One run's directory: the bytes read from the Enter after "?" to its first page, and its
  // first row (`page`: the page's rows).
  std::vector<std::string> page;
  auto directory = [&](long long& bytes) {
    ProgramHarness h("n\r6\r3\r?\r");
    std::vector<ReadCounts> reads;
    h.terminal.on_read = [&](const hv::Screen&) { reads.push_back(ProcessReads()); };
    Run(h);
    bytes = reads.size() >= 9 ? reads[8].bytes - reads[7].bytes : -1;
    page.clear();
    for (int r = 1; r <= 25; ++r) page.push_back(h.Text(r));
    return h.Text(5);
  };
  auto row = [](const std::string& number, const std::string& rest) {
    return std::string(8 - number.size(), ' ') + number + "  other    " + rest;
  };
  long long bytes = 0;
  EXPECT_EQ(directory(bytes), row(newest, "Pump 300"));
  EXPECT_GE(bytes, table_bytes) << "the first directory reads the table";
  const std::string damaged = std::to_string(std::stoi(newest) - 1);
  EXPECT_EQ(page[5], std::string(8 - damaged.size(), ' ') + damaged + "  damaged  block " +
                         damaged + " skipped: no list text there");
  const std::vector<std::string> read_page = page;
  int notes = 0;
  for (const auto& e : std::filesystem::directory_iterator(cache))
    notes += e.path().filename().string().rfind("finding-", 0) == 0 &&
             e.path().filename() != "finding-notes";
  EXPECT_EQ(notes, 1) << "a note of the set's own";
  EXPECT_EQ(directory(bytes), row(newest, "Pump 300"));
  EXPECT_LT(bytes, table_bytes / 10) << "the next run's comes from the note";
  EXPECT_EQ(page, read_page);
  // Another program adds a camshaft with a list between two "?" of a run: neither what the run
  // kept nor the note applies any more.
  std::string pump;
  std::vector<std::string> first_rows;
  ProgramHarness h("n\r6\r3\r?\r\x1b?\r");
  h.terminal.on_read = [&](const hv::Screen& s) {
    if (s.Text(1, 27, 21) != "Lists held in CAM.DBT") return;
    first_rows.push_back(TrimRight(s.RowText(5)));
    if (!pump.empty()) return;
    pump = WriteMemo("Marine pump");
    AddCamshaftPointingAt(kOtherList, pump);
  };
  Run(h);
  EXPECT_EQ(first_rows,
            (std::vector<std::string>{row(newest, "Pump 300"), row(pump, "Marine pump")}));
  EXPECT_EQ(directory(bytes), row(pump, "Marine pump"));
  EXPECT_GE(bytes, table_bytes);
}

// The titles of a page are read when it is shown. A list whose text changed in place since the
// walk (by a program that writes over texts) shows what its block holds now when that is a text
// of the same length, and says it changed otherwise; rows, kinds and the count stay the walk's.
TEST_F(CamRegKeys, APageShowsTheTitlesCamDbtHoldsWhenItIsShown) {
  for (int i = 0; i < 20; ++i) WriteMemo("List " + std::to_string(i) + "\r");
  // 22 lists: the fixture's two oldest are on page 2.
  ProgramHarness h("n\r6\r3\r?\r \x1b");
  bool changed = false;
  std::vector<hv::Screen> pages;
  h.terminal.on_read = [&](const hv::Screen& s) {
    if (s.Text(1, 27, 21) != "Lists held in CAM.DBT") return;
    pages.push_back(s);
    if (changed) return;
    changed = true;
    std::fstream dbt(kMemoName, std::ios::binary | std::ios::in | std::ios::out);
    // The maker's list: the same length, another title. The other list: shorter.
    dbt.seekp(std::stoi(hg_) * 512);
    dbt << Fit("Big block V8", kTitleWidth);
    dbt.seekp(std::stoi(other_) * 512);
    dbt << "Pumps\r\x1a\x1a";
  };
  Run(h);
  ASSERT_EQ(pages.size(), 2u) << h.Dump();
  EXPECT_EQ(TrimRight(pages[1].RowText(7)),
            std::string(8 - other_.size(), ' ') + other_ +
                "  other    (changed in CAM.DBT since this directory was read)");
  EXPECT_EQ(TrimRight(pages[1].RowText(8)),
            std::string(8 - hg_.size(), ' ') + hg_ + "  maker's  Big block V8");
  EXPECT_EQ(TrimRight(pages[1].RowText(23)), "22 lists");
}

}  // namespace
}  // namespace camreg
