// bench_camreg_lists: CAMREG's list directory (a "?" typed at a list-number question) on large
// camshaft sets, run in-process through the scripted terminal as the screen tests run CAMREG. For
// each set it gives the time from the Enter after "?" to the directory drawn: the first "?" of a
// run with the notes a former run left in the notes folder (DIR/notes/<set>, as a user's cache
// folder, one for each set so that wiping one set's notes leaves the others'), the first without
// them (the set read as by a CAMREG that never looked at it: CAM.DBF in one pass for the list
// numbers, then the walk of CAM.DBT) and the second (what the first found, kept while CAM.DBF
// and CAM.DBT look unchanged); beside them, in the
// same interleaved rounds, the peer: a plain sequential read of CAM.DBF in 1 MiB reads, and the way
// the directory read the list numbers before (ReadRecord and GetField per camshaft).
//
// The sets are written straight into their files (CAM.DBF and CAM.DBT as a dBASE III program
// leaves them) in DIR/<name> and kept for later runs:
//   1e6-7lists  10^6 camshafts, 7 lists in CAM.DBT, 7 camshafts pointing at them
//   1e5-own     10^5 camshafts, each with its own maker's list and other-equipment list
//   1e6-own     10^6 camshafts, each with its own two lists (about 1.5 GB on disk)
//
// Usage: bench_camreg_lists [--runs=9] [--dir=DIR] [--sets=1e6-7lists,1e5-own,1e6-own]
//                           [--camreg-only]  (the directory alone, for a profile)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cam_files.h"
#include "cam_record.h"
#include "camreg.h"
#include "dbase/dbf_access.h"
#include "dbase/index_note.h"
#include "testing/program_harness.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_camreg_lists: %s\n", what.c_str());
  std::exit(1);
}

struct Set {
  std::string name;
  std::uint32_t camshafts = 0;
  bool own_lists = false;  // else 7 lists
  std::string dir;
};

void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// CAM.DBT written as it grows: block 0 (the next free block, written last), then each text and
// two end marks, padded to whole 512-byte blocks.
class MemoWriter {
 public:
  explicit MemoWriter(const std::string& path)
      : out_(path, std::ios::binary | std::ios::trunc), pending_(512, '\0') {}
  std::uint32_t next() const { return next_; }
  std::uint32_t Append(const std::string& text) {
    const std::uint32_t block = next_;
    pending_ += text;
    pending_ += "\x1a\x1a";
    pending_.resize((pending_.size() + 511) / 512 * 512, '\0');
    next_ = block + static_cast<std::uint32_t>((text.size() + 2 + 511) / 512);
    if (pending_.size() > (1u << 20)) Flush();
    return block;
  }
  void Close() {
    Flush();
    std::string head(4, '\0');
    Put32(head, 0, next_);
    out_.seekp(0);
    out_.write(head.data(), 4);
    out_.close();
  }

 private:
  void Flush() {
    out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
  }
  std::ofstream out_;
  std::string pending_;
  std::uint32_t next_ = 1;
};

void BuildSet(const Set& set) {
  fs::create_directories(set.dir);
  for (const char* f : {"CAM.DBF", "CAM.DBT", "HG.NDX", "FAM.NDX"}) fs::remove(set.dir + "/" + f);
  std::string message;
  if (!camreg::CreateMissingCamPieces(set.dir, message)) Fail(message);
  std::string header;
  {
    std::ifstream in(set.dir + "/CAM.DBF", std::ios::binary);
    header.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::size_t header_length =
      static_cast<unsigned char>(header[8]) | static_cast<unsigned char>(header[9]) << 8;
  header.resize(header_length);
  Put32(header, 4, set.camshafts);
  std::ofstream dbf(set.dir + "/CAM.DBF", std::ios::binary | std::ios::trunc);
  dbf << header;
  MemoWriter dbt(set.dir + "/CAM.DBT");
  std::vector<std::size_t> offset(camreg::kFieldCount + 2, 1);
  for (int f = 1; f <= camreg::kFieldCount; ++f)
    offset[static_cast<std::size_t>(f + 1)] =
        offset[static_cast<std::size_t>(f)] +
        static_cast<std::size_t>(camreg::kFieldWidth[static_cast<std::size_t>(f)]);
  auto place = [&](std::string& record, camreg::Field field, const std::string& value) {
    record.replace(offset[static_cast<std::size_t>(field)], camreg::FieldWidth(field),
                   camreg::Fit(value, camreg::FieldWidth(field)));
  };
  std::string batch;
  for (std::uint32_t i = 0; i < set.camshafts; ++i) {
    std::string record(camreg::kRecordLength, ' ');
    char part[16];
    std::snprintf(part, sizeof part, "%02u-%06u", i % 100, i);
    place(record, camreg::kPartNumber, part);
    place(record, camreg::kTtcoPartNumber, "TT" + std::to_string(i % 1000000));
    place(record, camreg::kFamilyKey, i % 3 ? "R 45" : " 350");
    place(record, camreg::kComments, "Street and strip");
    const bool points = set.own_lists || i % (set.camshafts / 7) == 0;
    if (points && (set.own_lists || dbt.next() < 8)) {
      // List numbers in the memo fields as 10 characters, right-aligned.
      auto number = [](std::uint32_t block) {
        const std::string digits = std::to_string(block);
        return std::string(10 - digits.size(), ' ') + digits;
      };
      place(
          record, camreg::kHgList,
          number(dbt.Append(camreg::Fit("Maker's list " + std::to_string(i), camreg::kTitleWidth) +
                            camreg::Fit("Lifters", camreg::kDescriptionWidth) +
                            camreg::Fit("HL-100", camreg::kPartWidth))));
      if (set.own_lists) {
        place(record, camreg::kOtherList,
              number(dbt.Append("Other list " + std::to_string(i) + "\rGaskets\rOil\r")));
      }
    }
    batch += record;
    if (batch.size() > (1u << 20)) {
      dbf << batch;
      batch.clear();
    }
  }
  dbf << batch << '\x1a';
  dbt.Close();
}

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// CAMREG in-process: choice 6, 3 (view a maker's list), then "?" twice. Returns the times from
// the Enter after each "?" to the directory's first page, and the newest list it showed.
struct Directory {
  double first_ms = 0, second_ms = 0;
  std::string count;
};
Directory TimeDirectory(const Set& set, bool without_note) {
  fs::current_path(set.dir);
  hv::dbase::SetIndexNoteFolder(fs::path(set.dir).parent_path().string() + "/notes/" + set.name);
  if (without_note) {
    // The notes former runs left (the notes file and a large set's note of its own) removed:
    // this run's first "?" reads CAM.DBF in full, as on a set no CAMREG has looked at.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(hv::dbase::IndexNoteFolder(), ec))
      if (e.path().filename().string().rfind("finding-", 0) == 0) fs::remove(e.path(), ec);
  }
  const std::string before = "n\r6\r3\r";
  // Escape leaves the directory at its first page, back at the question.
  hv::testing::ProgramHarness h(before + "?\r\x1b?\r\x1b\x1b\x1b");
  std::vector<Clock::time_point> reads;
  std::string count;
  h.terminal.on_read = [&](const hv::Screen& s) {
    reads.push_back(Clock::now());
    if (reads.size() == before.size() + 3) count = s.Text(5, 1, 60);
  };
  h.Run([](hv::Runtime& rt) { camreg::CamReg(rt).Run(); });
  const std::size_t first = before.size() + 2;
  if (reads.size() < first + 4) Fail("the directory did not show in " + set.dir + ":\n" + h.Dump());
  Directory d;
  d.first_ms = Ms(reads[first - 1], reads[first]);
  d.second_ms = Ms(reads[first + 2], reads[first + 3]);
  d.count = count;
  return d;
}

// The peer: CAM.DBF read from start to end in 1 MiB reads.
double TimeSequentialRead(const Set& set, std::uint64_t& bytes) {
  const auto start = Clock::now();
  const int fd = ::open((set.dir + "/CAM.DBF").c_str(), O_RDONLY);
  if (fd < 0) Fail("cannot open " + set.dir + "/CAM.DBF");
  std::vector<char> buf(1u << 20);
  bytes = 0;
  for (ssize_t got; (got = ::read(fd, buf.data(), buf.size())) > 0;)
    bytes += static_cast<std::uint64_t>(got);
  ::close(fd);
  return Ms(start, Clock::now());
}

// The list numbers read as the directory read them before: ReadRecord and GetField per camshaft.
double TimePerRecordPass(const Set& set, std::size_t& pointers) {
  fs::current_path(set.dir);
  const auto start = Clock::now();
  hv::dbase::DbfAccess db;
  int table = -1;
  if (db.OpenTable("CAM.DBF", 0, table) != 0) Fail("cannot open CAM.DBF");
  std::uint32_t count = 0;
  db.RecordCount(table, count);
  std::string record, value;
  pointers = 0;
  for (std::uint32_t n = 1; n <= count; ++n) {
    if (db.ReadRecord(table, n, record) != 0 || record[0] == '*') continue;
    for (int field : {camreg::kHgList, camreg::kOtherList})
      if (db.GetField(table, field, record, value) == 0 && !camreg::IsBlank(value)) ++pointers;
  }
  db.CloseTable(table);
  return Ms(start, Clock::now());
}

struct Spread {
  double median = 0, low = 0, high = 0;
};
Spread Of(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  s.median = v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
  s.low = v.front();
  s.high = v.back();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 9;
  std::string root = "/tmp/hv-camreg-lists";
  std::vector<std::string> names = {"1e6-7lists", "1e5-own", "1e6-own"};
  bool camreg_only = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) {
      runs = std::atoi(argv[i] + 7);
    } else if (std::strncmp(argv[i], "--dir=", 6) == 0) {
      root = argv[i] + 6;
    } else if (std::strcmp(argv[i], "--camreg-only") == 0) {
      camreg_only = true;  // no peers: for a profile of the directory alone
    } else if (std::strncmp(argv[i], "--sets=", 7) == 0) {
      names.clear();
      std::string list = argv[i] + 7;
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        names.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else {
      std::fprintf(stderr, "usage: bench_camreg_lists [--runs=N] [--dir=DIR] [--sets=A,B]\n");
      return 2;
    }
  }
  root = fs::absolute(root).string();
  std::vector<Set> sets;
  for (const std::string& name : names) {
    Set s;
    s.name = name;
    if (name == "1e6-7lists") {
      s.camshafts = 1000000;
    } else if (name == "1e5-own") {
      s.camshafts = 100000;
      s.own_lists = true;
    } else if (name == "1e6-own") {
      s.camshafts = 1000000;
      s.own_lists = true;
    } else {
      Fail("no set " + name);
    }
    s.dir = root + "/" + name;
    if (!fs::exists(s.dir + "/complete")) {
      std::fprintf(stderr, "bench_camreg_lists: writing %s\n", s.dir.c_str());
      BuildSet(s);
      std::ofstream(s.dir + "/complete") << "built\n";
    }
    sets.push_back(s);
  }
  // What a directory finds is kept only for a table whose last change is older than a file
  // system's tick: the sets are left to settle first, as a set in use is.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));

  struct Figures {
    std::vector<double> first, second, sequential, per_record, fresh;
    std::string count;
    std::uint64_t bytes = 0;
    std::size_t pointers = 0;
  };
  std::map<std::string, Figures> got;
  std::mt19937 rng(31);
  for (int round = 0; round < runs; ++round) {
    // set, figure: 0 CAMREG, 1 read, 2 per record, 3 CAMREG without the note
    std::vector<std::pair<std::size_t, int>> order;
    for (std::size_t i = 0; i < sets.size(); ++i)
      for (int f = 0; f < 4; ++f)
        if (!camreg_only || f == 0 || f == 3) order.push_back({i, f});
    std::shuffle(order.begin(), order.end(), rng);
    for (const auto& [i, figure] : order) {
      Figures& fig = got[sets[i].name];
      if (figure == 0) {
        const Directory d = TimeDirectory(sets[i], false);
        fig.first.push_back(d.first_ms);
        fig.second.push_back(d.second_ms);
        fig.count = d.count;
      } else if (figure == 3) {
        fig.fresh.push_back(TimeDirectory(sets[i], true).first_ms);
      } else if (figure == 1) {
        fig.sequential.push_back(TimeSequentialRead(sets[i], fig.bytes));
      } else {
        fig.per_record.push_back(TimePerRecordPass(sets[i], fig.pointers));
      }
    }
    std::fprintf(stderr, "bench_camreg_lists: round %d of %d done\n", round + 1, runs);
  }

  std::printf("CAMREG list directory (\"?\"): medians [min-max] of %d interleaved rounds, ms\n",
              runs);
  std::printf("%-11s %-24s %-24s %-24s %-24s %-24s %8s %8s %8s\n", "set", "first ?, no note",
              "first ?", "second ?", "peer: read CAM.DBF", "before: per record", "nonote/rd",
              "first/rd", "second/rd");
  auto cell = [](const Spread& s) {
    char b[64];
    std::snprintf(b, sizeof b, "%.2f [%.2f-%.2f]", s.median, s.low, s.high);
    return std::string(b);
  };
  for (const Set& s : sets) {
    const Figures& f = got[s.name];
    const Spread fresh = Of(f.fresh), first = Of(f.first), second = Of(f.second),
                 seq = Of(f.sequential), per = Of(f.per_record);
    std::printf("%-11s %-24s %-24s %-24s %-24s %-24s %8.2f %8.2f %8.2f\n", s.name.c_str(),
                cell(fresh).c_str(), cell(first).c_str(), cell(second).c_str(), cell(seq).c_str(),
                cell(per).c_str(), fresh.median / seq.median, first.median / seq.median,
                second.median / seq.median);
    std::printf("%-11s   CAM.DBF %.1f MB, %zu list numbers; newest list shown: \"%s\"\n", "",
                static_cast<double>(f.bytes) / 1e6, f.pointers, camreg::TrimRight(f.count).c_str());
  }
  return 0;
}
