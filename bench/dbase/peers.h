// The dBASE peers' benchmark: one generated workload (a table of 495-byte records keyed by random
// 9-character part numbers, with an index on the key) at 10^3 to 10^6 records, and the same figures
// taken through this system's DbfAccess and through other dBASE libraries on the same machine in
// the same run: an ordered scan of the index, an exact lookup with its record fetched, and opening
// the index (time, and memory held).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace hv::bench {

// One generated set: T.DBF and T.NDX (this system's index) in `dir`; keys[i] is record i + 1's key.
struct Workload {
  std::size_t size = 0;
  std::string dir;
  std::vector<std::string> keys;
  // The key of the j-th lookup: the keys in another order, the same for every peer.
  const std::string& LookupKey(std::size_t j) const { return keys[(j * 7919) % keys.size()]; }
};

// Builds the set in `root`/`size` unless an earlier run left it there complete.
const Workload& GetWorkload(const std::string& root, std::size_t size);

inline constexpr int kRecordLength = 495;  // the deletion flag and fields of 9, 254 and 231
inline constexpr int kKeyLength = 9;

// Memory a peer holds for an open index, in KiB.
struct IndexMemory {
  double after_open = 0;
  double after_lookups = 0;  // after 1000 lookups through it
};

// A library under test. Every call that measures returns seconds of wall time for the whole call,
// taken around the operations alone.
class Peer {
 public:
  virtual ~Peer() = default;
  virtual std::string name() const = 0;
  // Opens the set's table and index for the calls below (not timed); false when it cannot.
  virtual bool Attach(const Workload& w) = 0;
  // n steps of an ordered scan from where the last left off (the first entry after the last).
  virtual double Scan(std::size_t n) = 0;
  // The same, reading each entry's record too.
  virtual double ScanWithRecords(std::size_t n) = 0;
  // Lookups first .. first + n - 1 of the workload's sequence, each with its record read.
  virtual double LookupFetch(std::size_t first, std::size_t n) = 0;
  // Opens and closes the index n times.
  virtual double OpenIndex(std::size_t n) = 0;
  virtual IndexMemory MeasureIndexMemory() = 0;
  // The system calls a locked call cannot do without, n times each (this system's peers only):
  // "lock_pair" the index file's shared lock taken and let go; "fstat" of the table; "pread" of a
  // record, in the order the lookups read them.
  virtual double Floor(const std::string& /*what*/, std::size_t /*n*/, std::size_t& /*cursor*/) {
    return 0;
  }
  // Whether the peer takes part in a figure (by its name in the table).
  virtual bool Has(const std::string& figure) const { return figure.rfind("floor_", 0) != 0; }
  // What the peer got wrong on the set of that size (empty: nothing), found when it attached.
  virtual std::string Faults(std::size_t /*size*/) const { return ""; }
};

std::unique_ptr<Peer> MakeHvPeer();
// The same layer reading entries (and records) in batches of `batch` under one lock, as the
// camshaft listing reads a page: the scans only.
std::unique_ptr<Peer> MakeHvBatchPeer(std::size_t batch);
// Built when xbase64 is found (HV_HAVE_XBASE64).
std::unique_ptr<Peer> MakeXbase64Peer();
// nullptr when perl or its XBase modules are missing. `script`: the driver script.
std::unique_ptr<Peer> MakePerlXbasePeer(const std::string& script);

// Bytes the C library's allocator has handed out (for in-process peers).
double AllocatedKiB();

}  // namespace hv::bench
