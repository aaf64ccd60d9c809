// The generated workload, and this system's peer: DbfAccess as CAMREG and COMPRAT call it.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <unordered_set>

#include "dbase/dbf_access.h"
#include "dbase/dbf_table.h"
#include "dbase/file.h"
#include "dbase/maintenance.h"
#include "dbase/ndx_index.h"
#include "peers.h"

namespace hv::bench {

using namespace hv::dbase;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_dbase_peers: %s\n", what.c_str());
  std::exit(1);
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// N distinct keys of 9 characters drawn from A-Z and 0-9.
std::vector<std::string> MakeKeys(std::size_t n) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // The seed depends only on n, so each run draws the same keys for one size. GetWorkload relies
  // on this when it pairs freshly made keys with a set already on disk.
  std::mt19937_64 rng(20261224 + n);
  std::unordered_set<std::string> seen;
  std::vector<std::string> keys;
  keys.reserve(n);
  while (keys.size() < n) {
    std::string k(kKeyLength, ' ');
    for (char& c : k) c = kAlphabet[rng() % 36];
    // A repeated key is not inserted and so not pushed; the loop draws again until n distinct keys
    // are held.
    if (seen.insert(k).second) keys.push_back(std::move(k));
  }
  return keys;
}

// Writes the records past DbfTable in large blocks, sets the header's count by hand, then reopens
// the table and fills the index with ReindexTable. The order matters: indexing needs the finished
// table.
void Build(const Workload& w) {
  const std::string table = w.dir + "/T.DBF", index = w.dir + "/T.NDX";
  std::unique_ptr<File> f;
  if (OpenPosixFile(table, true, true, f) != status::kOk) Fail("cannot create " + table);
  // A record takes 1 + 9 + 254 + 231 = 495 bytes, the first being the deletion flag. kRecordLength
  // must agree with this, because the records below are padded to it.
  if (DbfTable::Create(*f, {{"PARTNO", 'C', 9}, {"DATA1", 'C', 254}, {"DATA2", 'C', 231}},
                       {2026, 12, 24}) != status::kOk)
    Fail("cannot write " + table);
  std::uint64_t at = 0;
  f->Size(at);
  --at;  // over the end mark
  std::string body;
  for (std::size_t i = 0; i < w.size; ++i) {
    // The leading blank marks the record as not deleted. Key i goes into record i + 1, as records
    // are numbered from 1.
    std::string r = " " + w.keys[i];
    // The filler varies with position and record: the first filler byte, at offset 10, is 'k' in
    // the first record and 'l' in the second.
    while (r.size() < static_cast<std::size_t>(kRecordLength))
      r += static_cast<char>('a' + (r.size() + i) % 26);
    body += r;
    // Writes go out in blocks of a little over 8 MiB; the last record forces out the remainder
    // together with the end mark.
    if (body.size() > (8u << 20) || i + 1 == w.size) {
      if (i + 1 == w.size) body += '\x1A';
      if (f->WriteAt(at, body.data(), body.size()) != status::kOk) Fail("cannot write " + table);
      at += body.size();
      body.clear();
    }
  }
  unsigned char c[4];
  // Bytes 4 to 7 of a DBF header hold the record count. Create made an empty table, so the count
  // has to be set before the table is opened for indexing.
  Put32(c, static_cast<std::uint32_t>(w.size));
  f->WriteAt(4, c, 4);
  f.reset();

  OpenPosixFile(index, true, true, f);
  if (NdxIndex::Create(*f, "PARTNO", kKeyLength, false) != status::kOk) Fail("cannot write index");
  f.reset();
  std::unique_ptr<File> tf, xf;
  std::unique_ptr<DbfTable> t;
  std::unique_ptr<NdxIndex> ix;
  OpenPosixFile(table, false, false, tf);
  OpenPosixFile(index, true, false, xf);
  if (DbfTable::Open(std::move(tf), t) != status::kOk ||
      NdxIndex::Open(std::move(xf), ix) != status::kOk)
    Fail("cannot open the new set in " + w.dir);
  std::uint32_t entries = 0;
  if (ReindexTable(*t, *ix, entries) != status::kOk || entries != w.size)
    Fail("cannot index " + table);
}

}  // namespace

// Heap bytes in use plus the blocks malloc took by mmap, which uordblks leaves out. Callers
// subtract two readings.
double AllocatedKiB() {
  const struct mallinfo2 mi = ::mallinfo2();
  return static_cast<double>(mi.uordblks + mi.hblkhd) / 1024.0;
}

// Sets are kept in a std::map, whose elements stay in place when other sizes are added. Peers can
// therefore hold the address and compare it to see whether they are already attached.
const Workload& GetWorkload(const std::string& root, std::size_t size) {
  static std::map<std::size_t, Workload> sets;
  Workload& w = sets[size];
  if (w.size == size) return w;
  w.size = size;
  w.dir = root + "/" + std::to_string(size);
  w.keys = MakeKeys(size);
  // The stamp is written last, so a build that was interrupted leaves none and the next run builds
  // the set again.
  const std::string stamp = w.dir + "/complete";
  if (!std::filesystem::exists(stamp)) {
    std::fprintf(stderr, "bench_dbase_peers: building the set of %zu records in %s\n", size,
                 w.dir.c_str());
    std::filesystem::create_directories(w.dir);
    Build(w);
    std::ofstream keys(w.dir + "/keys.txt");
    for (const std::string& k : w.keys) keys << k << '\n';
    keys.close();
    std::ofstream(stamp) << "built\n";
  }
  return w;
}

namespace {

// Works through the integer handles of one attached table and index. A batch of 0 steps the scan
// key by key with FindKey; any other value scans with ReadIndexed. Attach must succeed before the
// measuring methods run, as they use w_ unchecked.
class HvPeer : public Peer {
 public:
  explicit HvPeer(std::size_t batch = 0) : batch_(batch) {}
  std::string name() const override { return batch_ ? "hv-batch" : "hv"; }
  // Only the scans look at batch_, so the batch peer offers just the figures whose names start
  // with "scan".
  bool Has(const std::string& figure) const override {
    return batch_ == 0 || figure.rfind("scan", 0) == 0;
  }
  // Times the bare operation beneath a figure: a shared lock and unlock on the index file, an
  // fstat, or, for any other name, a pread of one record. Both files are opened before the clock
  // starts.
  double Floor(const std::string& what, std::size_t n, std::size_t& cursor) override {
    const bool table = what != "lock_pair";
    std::unique_ptr<File> f;
    if (OpenPosixFile(w_->dir + (table ? "/T.DBF" : "/T.NDX"), false, false, f) != status::kOk)
      Fail("open for the floor");
    const int fd = ::open((w_->dir + "/T.DBF").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("open the table");
    struct stat st;
    char rec[kRecordLength];
    // 129 bytes: the 32-byte file header, three 32-byte field descriptors and one terminator.
    const std::uint64_t header = 32 * 4 + 1;  // three fields
    const auto start = Clock::now();
    for (std::size_t i = 0; i < n; ++i) {
      if (what == "lock_pair") {
        if (f->Lock(LockKind::kShared) != status::kOk) Fail("lock");
        f->Unlock();
      } else if (what == "fstat") {
        ::fstat(fd, &st);
      } else {
        // The stride scatters the reads: with 10000 records the cursor values 0, 1, 2 give records
        // 0, 7919, 5838, counted from 0. The caller keeps the cursor, so a later call goes on from
        // there.
        const std::uint64_t r = (cursor++ * 7919) % w_->size;  // the record of lookup j
        if (::pread(fd, rec, sizeof rec, static_cast<off_t>(header + r * kRecordLength)) <= 0)
          Fail("pread");
      }
    }
    const double s = Seconds(start);
    ::close(fd);
    return s;
  }

  bool Attach(const Workload& w) override {
    if (w_ == &w) return true;
    Close();
    const std::string here = std::filesystem::current_path();
    if (::chdir(w.dir.c_str()) != 0) return false;
    // The names are relative, hence the change of directory around the opens. The old directory is
    // restored before the result is looked at.
    const bool ok = db_.OpenTable("T.DBF", 0, table_) == status::kOk &&
                    db_.OpenIndex("T.NDX", 0, index_) == status::kOk;
    if (::chdir(here.c_str()) != 0) return false;
    if (!ok) return false;
    w_ = &w;
    at_end_ = true;
    return true;
  }

  double Scan(std::size_t n) override { return DoScan(n, false); }
  double ScanWithRecords(std::size_t n) override { return DoScan(n, true); }

  double LookupFetch(std::size_t first, std::size_t n) override {
    const auto start = Clock::now();
    for (std::size_t j = first; j < first + n; ++j) {
      key_ = w_->LookupKey(j);
      std::uint32_t rec = 0;
      if (db_.FindKey(index_, key_, 0, rec) != status::kOk ||
          db_.ReadRecord(table_, rec, record_) != status::kOk)
        Fail("lookup failed");
    }
    const double s = Seconds(start);
    at_end_ = true;  // the scan starts again after a lookup moved the position
    return s;
  }

  // Opens and closes a further handle while index_ stays open; the directory changes are outside
  // the timed part.
  double OpenIndex(std::size_t n) override {
    const std::string here = std::filesystem::current_path();
    if (::chdir(w_->dir.c_str()) != 0) Fail("chdir");
    const auto start = Clock::now();
    for (std::size_t i = 0; i < n; ++i) {
      int h = 0;
      if (db_.OpenIndex("T.NDX", 0, h) != status::kOk) Fail("open index");
      db_.CloseIndex(h);
    }
    const double s = Seconds(start);
    if (::chdir(here.c_str()) != 0) Fail("chdir");
    return s;
  }

  // Both figures are taken from the same starting point, so after_lookups includes what the open
  // allocated.
  IndexMemory MeasureIndexMemory() override {
    IndexMemory m;
    const std::string here = std::filesystem::current_path();
    if (::chdir(w_->dir.c_str()) != 0) Fail("chdir");
    const double before = AllocatedKiB();
    int h = 0;
    if (db_.OpenIndex("T.NDX", 0, h) != status::kOk) Fail("open index");
    m.after_open = AllocatedKiB() - before;
    for (std::size_t j = 0; j < 1000; ++j) {
      key_ = w_->LookupKey(j);
      std::uint32_t rec = 0;
      db_.FindKey(h, key_, 0, rec);
    }
    m.after_lookups = AllocatedKiB() - before;
    db_.CloseIndex(h);
    if (::chdir(here.c_str()) != 0) Fail("chdir");
    return m;
  }

 private:
  // The position carries over between calls, and the scan wraps at the last key: 25000 steps over
  // 10000 entries make two and a half passes. A wrap costs one extra FindKey inside the timed
  // part.
  double DoScan(std::size_t n, bool records) {
    if (batch_) return DoBatchScan(n, records);
    const auto start = Clock::now();
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t rec = 0;
      Status s = status::kNoMoreKeys;
      if (!at_end_) s = db_.FindKey(index_, key_, 1, rec);
      if (s == status::kNoMoreKeys) {
        key_.clear();
        s = db_.FindKey(index_, key_, 0, rec);
      }
      if (s != status::kOk) Fail("scan failed");
      at_end_ = false;
      if (records && db_.ReadRecord(table_, rec, record_) != status::kOk) Fail("read failed");
    }
    return Seconds(start);
  }

  double DoBatchScan(std::size_t n, bool records) {
    const auto start = Clock::now();
    for (std::size_t done = 0; done < n;) {
      Status s = status::kNoMoreKeys;
      // The last request is cut to what remains: n = 250 with a batch of 100 asks for 100, 100 and
      // 50.
      const std::size_t want = std::min(batch_, n - done);
      if (!at_end_) s = db_.ReadIndexed(index_, records ? table_ : 0, "", 1, want, batch_out_);
      if (s == status::kNoMoreKeys)
        s = db_.ReadIndexed(index_, records ? table_ : 0, "", 0, want, batch_out_);
      // An empty batch must count as a failure, since done would not advance and the loop would
      // never end.
      if (s != status::kOk || batch_out_.empty()) Fail("batch scan failed");
      at_end_ = false;
      for (const IndexedRecord& e : batch_out_)
        if (e.status != status::kOk) Fail("batch read failed");
      done += batch_out_.size();
    }
    return Seconds(start);
  }

  void Close() {
    if (w_) {
      db_.CloseIndex(index_);
      db_.CloseTable(table_);
    }
    w_ = nullptr;
  }

  DbfAccess db_;
  const Workload* w_ = nullptr;
  int table_ = 0, index_ = 0;
  // True when the next scan step must begin at the first key instead of stepping on.
  bool at_end_ = true;
  std::string key_, record_;
  std::size_t batch_ = 0;
  std::vector<IndexedRecord> batch_out_;
};

}  // namespace

std::unique_ptr<Peer> MakeHvPeer() { return std::make_unique<HvPeer>(); }
std::unique_ptr<Peer> MakeHvBatchPeer(std::size_t batch) { return std::make_unique<HvPeer>(batch); }

}  // namespace hv::bench
