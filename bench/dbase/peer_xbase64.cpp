// The xbase64 peer (Debian's libxbase64, 3.x), built only when the library is found. xbase64 3.x
// on a 64-bit machine writes NDX pages of its own layout and cannot read standard ones, so it gets
// its own index of the same table (X.NDX, built once by its ReIndex) and works on the same records.
#include <xbase64/xbase64.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "peers.h"

// The packaged library's readers of 32-bit numbers copy 4 bytes into a 64-bit local and return all
// 8, so the upper half is whatever the stack held: every record count, header length and page
// number it reads is wrong, and its seeks fail (XB_SEEK_ERROR, -112) or land anywhere. The library
// calls them through its procedure linkage table, so these correct definitions take their place.
xbLong xbXBase::GetLong(const char* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
xbULong xbXBase::GetULong(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

namespace hv::bench {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what, int rc) {
  std::fprintf(stderr, "bench_dbase_peers: xbase64: %s (%d)\n", what.c_str(), rc);
  std::exit(1);
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Its cursor steps without reading records are protected members.
class Index : public xbNdx {
 public:
  explicit Index(xbDbf* dbf) : xbNdx(dbf) {}
  xbShort First(bool record) { return GetFirstKey(record ? 1 : 0); }
  xbShort Next(bool record) { return GetNextKey(record ? 1 : 0); }
};

class Xbase64Peer : public Peer {
 public:
  std::string name() const override { return "xbase64"; }
  std::string Faults(std::size_t size) const override {
    auto it = faults_.find(size);
    return it == faults_.end() ? std::string() : it->second;
  }

  bool Attach(const Workload& w) override {
    if (w_ == &w) return true;
    Close();
    dbf_ = std::make_unique<xbDbf>(&xb_);
    const std::string table = w.dir + "/T.DBF", index = w.dir + "/X.NDX";
    int rc = dbf_->OpenDatabase(table.c_str());
    if (rc != XB_NO_ERROR) Fail("cannot open " + table, rc);
    ndx_ = std::make_unique<Index>(dbf_.get());
    const std::string stamp = w.dir + "/X.complete";
    if (!std::filesystem::exists(stamp)) {
      std::fprintf(stderr, "bench_dbase_peers: building xbase64's index of %zu records\n", w.size);
      rc = ndx_->CreateIndex(index.c_str(), "PARTNO", XB_NOT_UNIQUE, 1);
      if (rc != XB_NO_ERROR) Fail("cannot create " + index, rc);
      rc = ndx_->ReIndex();
      if (rc != XB_NO_ERROR) Fail("cannot build " + index, rc);
      ndx_->CloseIndex();
      ndx_ = std::make_unique<Index>(dbf_.get());
      std::ofstream(stamp) << "built\n";
    }
    rc = ndx_->OpenIndex(index.c_str());
    if (rc != XB_NO_ERROR) Fail("cannot open " + index, rc);
    w_ = &w;
    at_end_ = true;
    if (!faults_.count(w.size)) Verify();
    return true;
  }

  double Scan(std::size_t n) override { return DoScan(n, false); }
  double ScanWithRecords(std::size_t n) override { return DoScan(n, true); }

  double LookupFetch(std::size_t first, std::size_t n) override {
    const auto start = Clock::now();
    for (std::size_t j = first; j < first + n; ++j) {
      // FindKey reads the record it finds into the table's record buffer.
      const int rc = ndx_->FindKey(w_->LookupKey(j).c_str());
      if (rc != XB_FOUND && faults_[w_->size].empty()) Fail("lookup failed", rc);
    }
    const double s = Seconds(start);
    at_end_ = true;
    return s;
  }

  double OpenIndex(std::size_t n) override {
    const std::string index = w_->dir + "/X.NDX";
    const auto start = Clock::now();
    for (std::size_t i = 0; i < n; ++i) {
      Index ix(dbf_.get());
      const int rc = ix.OpenIndex(index.c_str());
      if (rc != XB_NO_ERROR) Fail("cannot open " + index, rc);
      ix.CloseIndex();
    }
    return Seconds(start);
  }

  IndexMemory MeasureIndexMemory() override {
    IndexMemory m;
    const std::string index = w_->dir + "/X.NDX";
    const double before = AllocatedKiB();
    {
      Index ix(dbf_.get());
      const int rc = ix.OpenIndex(index.c_str());
      if (rc != XB_NO_ERROR) Fail("cannot open " + index, rc);
      m.after_open = AllocatedKiB() - before;
      for (std::size_t j = 0; j < 1000; ++j) ix.FindKey(w_->LookupKey(j).c_str());
      m.after_lookups = AllocatedKiB() - before;
      ix.CloseIndex();
    }
    return m;
  }

 private:
  double DoScan(std::size_t n, bool records) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < n; ++i) {
      int rc = XB_EOF;
      if (!at_end_) rc = ndx_->Next(records);
      if (rc == XB_EOF) rc = ndx_->First(records);
      if (rc != XB_NO_ERROR) Fail("scan failed", rc);
      at_end_ = false;
    }
    return Seconds(start);
  }

  // Its index should hold every record once, in key order, and a lookup should find the record of
  // its key. What it gets wrong is reported beside the figures (they are then of a faulty index).
  void Verify() {
    std::size_t count = 0, disorder = 0;
    std::string last, key(kKeyLength + 1, '\0');
    for (int rc = ndx_->First(false); rc == XB_NO_ERROR; rc = ndx_->Next(false)) {
      ndx_->GetCurrentKey(key.data());
      const std::string k(key.c_str());
      if (k < last) ++disorder;
      last = k;
      ++count;
    }
    std::size_t missed = 0;
    const std::size_t tries = std::min<std::size_t>(w_->size, 10000);
    for (std::size_t j = 0; j < tries; ++j) {
      const std::string& want = w_->LookupKey(j);
      if (ndx_->FindKey(want.c_str()) != XB_FOUND ||
          std::string(dbf_->GetField(static_cast<xbShort>(0))) != want)
        ++missed;
    }
    std::string& f = faults_[w_->size];
    f.clear();
    if (count != w_->size)
      f += "its scan gives " + std::to_string(count) + " of " + std::to_string(w_->size) +
           " entries; ";
    if (disorder) f += std::to_string(disorder) + " keys out of order; ";
    if (missed)
      f += std::to_string(missed) + " of " + std::to_string(tries) + " lookups find nothing; ";
  }

  void Close() {
    if (ndx_) ndx_->CloseIndex();
    ndx_.reset();
    if (dbf_) dbf_->CloseDatabase();
    dbf_.reset();
    w_ = nullptr;
  }

  xbXBase xb_;
  std::unique_ptr<xbDbf> dbf_;
  std::unique_ptr<Index> ndx_;
  const Workload* w_ = nullptr;
  bool at_end_ = true;
  std::map<std::size_t, std::string> faults_;
};

}  // namespace

std::unique_ptr<Peer> MakeXbase64Peer() { return std::make_unique<Xbase64Peer>(); }

}  // namespace hv::bench
