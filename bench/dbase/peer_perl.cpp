// The Perl XBase peer: xbase_peer.pl runs as a child process that keeps its table and index open
// and times each batch of operations itself, so the pipe between the two costs nothing measured.
#include <sstream>

#include "peers.h"
#include "perl_driver.h"

namespace hv::bench {

namespace {

class PerlPeer : public Peer {
 public:
  explicit PerlPeer(const std::string& script) : perl_(script) {}
  std::string name() const override { return "perl"; }
  bool Attach(const Workload& w) override {
    if (w_ == &w) return true;
    if (perl_.Ask("attach " + w.dir) != "ok") return false;
    w_ = &w;
    return true;
  }
  double Scan(std::size_t n) override { return perl_.AskSeconds("scan " + std::to_string(n)); }
  double ScanWithRecords(std::size_t n) override {
    return perl_.AskSeconds("scanrec " + std::to_string(n));
  }
  double LookupFetch(std::size_t first, std::size_t n) override {
    return perl_.AskSeconds("lookup " + std::to_string(first) + " " + std::to_string(n));
  }
  double OpenIndex(std::size_t n) override { return perl_.AskSeconds("open " + std::to_string(n)); }
  IndexMemory MeasureIndexMemory() override {
    IndexMemory m;
    std::istringstream(perl_.Ask("mem")) >> m.after_open >> m.after_lookups;
    return m;
  }

 private:
  PerlDriver perl_;
  const Workload* w_ = nullptr;
};

}  // namespace

std::unique_ptr<Peer> MakePerlXbasePeer(const std::string& script) {
  if (!PerlXbaseAvailable()) return nullptr;
  return std::make_unique<PerlPeer>(script);
}

}  // namespace hv::bench
