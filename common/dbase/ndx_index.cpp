#include "dbase/ndx_index.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace hv::dbase {

namespace {
constexpr int kMaxDepth = 32;
constexpr std::size_t kMaxFaults = 200;

// The NDX layout, in bytes from the start of a page. All integers are little-endian.
struct Span {
  std::size_t offset, size;
};
namespace header {
constexpr Span kRoot{0, 4};         // page number of the root
constexpr Span kPageCount{4, 4};    // pages in use, the header counted: the next page to take
constexpr Span kChangeCount{8, 4};  // reserved in the format; counts our changes
constexpr Span kKeyLength{12, 2};
constexpr Span kKeysPerPage{14, 2};             // the most keys a node page holds
constexpr Span kKeyType{16, 2};                 // 0: character keys
constexpr Span kEntrySize{18, 2};               // key length + 8, rounded up to a multiple of 4
constexpr Span kUnique{23, 1};                  // 1: one entry per key
constexpr Span kExpression{24, kNdxPage - 24};  // the key expression, ending with a NUL
constexpr std::size_t kFixedPart = kExpression.offset;  // what an operation re-reads
// Our note, in the last bytes of the header, far after the NUL that ends the key expression, where
// the other readers never look (Perl's XBase::Index ends the expression at its first NUL or
// blank). Used only when the expression ends before it. See WriteNote.
constexpr Span kNote{416, 96};
}  // namespace header
namespace node {
// Entries n; an interior page has n + 1 children. 32 bits, as the other readers take it (Perl's
// XBase::Index, xbase64): a high half that is not zero makes a count no page can hold.
constexpr Span kEntryCount{0, 4};
constexpr std::size_t kEntries = 4;  // entry i at kEntries + i * entry size
// Within an entry.
constexpr Span kChild{0, 4};   // child page, 0 on a leaf
constexpr Span kRecord{4, 4};  // record number, on a leaf
constexpr std::size_t kKey = 8;
// Room a page keeps besides its entries: the count and the last child of an interior page.
constexpr std::size_t kOverhead = kEntries + kChild.size;
}  // namespace node

// Entries are padded to a multiple of 4 bytes.
int EntrySize(int key_length) { return (key_length + static_cast<int>(node::kKey) + 3) & ~3; }

static_assert(header::kUnique.offset + header::kUnique.size <= header::kFixedPart);

std::uint32_t Get32At(const unsigned char* page, Span f) { return Get32(page + f.offset); }
std::uint16_t Get16At(const unsigned char* page, Span f) { return Get16(page + f.offset); }

// A node page as stored: its entry count and its entries, reached by number. Slot n (one past the
// last entry) holds only the last child of an interior page.
class NodeView {
 public:
  NodeView(const unsigned char* page, int entry_size) : p_(page), size_(entry_size) {}
  std::uint32_t count() const { return Get32At(p_, node::kEntryCount); }
  bool interior() const { return child(0) != 0; }
  std::uint32_t child(int i) const { return Get32At(entry(i), node::kChild); }
  std::uint32_t record(int i) const { return Get32At(entry(i), node::kRecord); }
  const unsigned char* key(int i) const { return entry(i) + node::kKey; }
  std::string_view key(int i, std::size_t length) const {
    return {reinterpret_cast<const char*>(key(i)), length};
  }

 private:
  const unsigned char* entry(int i) const { return p_ + node::kEntries + std::size_t(i) * size_; }
  const unsigned char* p_;
  int size_;
};

// The writing side of a node page.
class NodeWriter {
 public:
  NodeWriter(unsigned char* page, int entry_size) : p_(page), size_(entry_size) {}
  void set_count(std::uint32_t n) { Put32(p_ + node::kEntryCount.offset, n); }
  void set_child(int i, std::uint32_t page) { Put32(entry(i) + node::kChild.offset, page); }
  void set_record(int i, std::uint32_t r) { Put32(entry(i) + node::kRecord.offset, r); }
  void set_key(int i, const char* key, std::size_t length) {
    std::memcpy(entry(i) + node::kKey, key, length);
  }

 private:
  unsigned char* entry(int i) { return p_ + node::kEntries + std::size_t(i) * size_; }
  unsigned char* p_;
  int size_;
};
}  // namespace

struct NdxIndex::Node {
  std::uint32_t page = 0;
  bool leaf = true;
  std::string keys;                 // n keys of key_length, one after the other
  std::vector<std::uint32_t> recs;  // leaf: n record numbers
  std::vector<std::uint32_t> kids;  // interior: n + 1 child pages
};

struct NdxIndex::Path {
  std::uint32_t page[kMaxDepth];
  int slot[kMaxDepth];
  int depth = 0;  // levels in use; level depth - 1 is the leaf
};

// Where the last entry found is: the path down to it, the entry, and the epoch it was found in.
struct NdxIndex::Cursor {
  Path path;
  NdxEntry at;
  std::uint64_t epoch = 0;
  bool valid = false;
};

// One operation: the lock, a fresh look at the header, and the page budget.
class NdxIndex::Op {
 public:
  Op(NdxIndex& ix, LockKind kind) : ix_(ix), lock_(*ix.file_, kind) {
    status_ = lock_.status();
    if (kind == LockKind::kExclusive) ++ix_.epoch_;  // a change may follow: the cursor is spent
    if (status_ == status::kOk) status_ = ix_.ReadHeader(false, kind == LockKind::kExclusive);
    // A rebuild that renames a new file over this one leaves this one empty: say so in its words.
    if (status_ == status::kCorrupt && ix_.file_->Replaced()) status_ = status::kReplaced;
    ix_.op_visits_ = 0;
  }
  Status status() const { return status_; }

 private:
  NdxIndex& ix_;
  LockGuard lock_;
  Status status_;
};

NdxIndex::NdxIndex(std::unique_ptr<File> file, std::size_t cache_pages) : file_(std::move(file)) {
  std::size_t cap = 1;
  while (cap < cache_pages) cap <<= 1;
  cache_bound_ = cap;
  scratch_.assign(kNdxPage, 0);
}

NdxIndex::~NdxIndex() = default;

void NdxIndex::InvalidateCache() {
  std::fill(cache_tags_.begin(), cache_tags_.end(), 0);
  ++epoch_;
}

// Doubles the cache (from a first few pages). A page keeps the low bits of its number as its slot,
// so the pages held move to distinct slots of the larger table.
void NdxIndex::GrowCache() {
  constexpr std::size_t kFirstPages = 16;
  const std::size_t size =
      cache_tags_.empty() ? std::min(kFirstPages, cache_bound_) : cache_tags_.size() * 2;
  std::vector<std::uint32_t> tags(size, 0);
  std::vector<unsigned char> data(size * kNdxPage);
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < cache_tags_.size(); ++i) {
    const std::uint32_t page = cache_tags_[i];
    if (page == 0) continue;
    tags[page & mask] = page;
    std::memcpy(data.data() + (page & mask) * kNdxPage, cache_data_.data() + i * kNdxPage,
                kNdxPage);
  }
  cache_tags_ = std::move(tags);
  cache_data_ = std::move(data);
  cache_mask_ = mask;
}

// The slot a page goes into, after growing the cache when that slot holds another page.
std::size_t NdxIndex::CacheSlot(std::uint32_t page) {
  if (cache_tags_.empty()) GrowCache();
  const std::uint32_t held = cache_tags_[page & cache_mask_];
  if (held != 0 && held != page && cache_tags_.size() < cache_bound_) GrowCache();
  return page & cache_mask_;
}

Status NdxIndex::Create(File& file, std::string_view expression, int key_length, bool unique) {
  if (key_length < 1 || key_length > kNdxMaxKeyLength) return status::kKeyLength;
  if (expression.empty() || expression.size() > 220) return status::kBadField;
  std::string b(2 * kNdxPage, '\0');
  auto* h = reinterpret_cast<unsigned char*>(b.data());
  const int group = EntrySize(key_length);
  Put32(h + header::kRoot.offset, 1);
  Put32(h + header::kPageCount.offset, 2);
  Put16(h + header::kKeyLength.offset, static_cast<std::uint16_t>(key_length));
  Put16(h + header::kKeysPerPage.offset,
        static_cast<std::uint16_t>((kNdxPage - node::kOverhead) / group));
  Put16(h + header::kKeyType.offset, 0);
  Put16(h + header::kEntrySize.offset, static_cast<std::uint16_t>(group));
  h[header::kUnique.offset] = unique ? 1 : 0;
  std::memcpy(h + header::kExpression.offset, expression.data(), expression.size());
  Status s = file.Truncate(0);
  if (s != status::kOk) return s;
  s = file.WriteAt(0, b.data(), b.size());
  if (s != status::kOk) return s;
  return file.Sync();
}

Status NdxIndex::Open(std::unique_ptr<File> file, std::unique_ptr<NdxIndex>& out,
                      std::size_t cache_pages) {
  file->MapWhileLocked(kMapBytes);
  std::unique_ptr<NdxIndex> ix(new NdxIndex(std::move(file), cache_pages));
  LockGuard lock(*ix->file_, LockKind::kShared);
  if (lock.status() != status::kOk) return lock.status();
  Status s = ix->ReadHeader(true, false);
  if (s != status::kOk) return s;
  out = std::move(ix);
  return status::kOk;
}

Status NdxIndex::ReadHeader(bool first, bool exclusive) {
  unsigned char h[header::kFixedPart];
  // A reader's quick look: an unchanged header needs nothing more. (A header never has root 0; a
  // zeroed one here asks for the full look.)
  if (!first && !exclusive && Get32At(header_, header::kRoot) != 0 &&
      file_->ReadKnown(0, h, sizeof h) == status::kOk && std::memcmp(h, header_, sizeof h) == 0)
    return status::kOk;
  Status s = file_->ReadExact(0, h, sizeof h);
  if (s != status::kOk) return s;
  // Readers trust an unchanged header; writers always look at the file's size too, since a writer
  // that died before its header write leaves pages past the stored page count.
  if (!first && !exclusive && std::memcmp(h, header_, sizeof h) == 0) return status::kOk;
  const bool changed = first || std::memcmp(h, header_, header::kKeyLength.offset) != 0;
  std::uint64_t size = 0;
  s = file_->Size(size);
  if (s != status::kOk) return s;
  if (size / kNdxPage > UINT32_MAX) return status::kCorrupt;
  if (first) {
    const int key_length = Get16At(h, header::kKeyLength);
    if (key_length < 1 || key_length > kNdxMaxKeyLength) return status::kCorrupt;
    if (Get16At(h, header::kKeyType) != 0) return status::kUnsupported;  // numeric or date keys
    // The entry size is recomputed: writers disagree on the stored field's width.
    const int group = EntrySize(key_length);
    const int fit = static_cast<int>((kNdxPage - node::kOverhead) / group);
    const int stored = Get16At(h, header::kKeysPerPage);
    key_length_ = key_length;
    group_ = group;
    keys_per_page_ = (stored >= 3 && stored <= fit) ? stored : fit;
    unique_ = h[header::kUnique.offset] != 0;
    char expr[header::kExpression.size];
    std::size_t got = 0;
    s = file_->ReadAt(header::kExpression.offset, expr, sizeof expr, got);
    if (s != status::kOk) return s;
    expression_.assign(expr, strnlen(expr, got));
  } else if (Get16At(h, header::kKeyLength) != key_length_) {
    return status::kCorrupt;  // the file was replaced by one of another layout
  }
  if (changed) InvalidateCache();
  std::memcpy(header_, h, sizeof h);
  root_ = Get32At(h, header::kRoot);
  total_ = Get32At(h, header::kPageCount);
  counter_ = Get32At(h, header::kChangeCount);
  page_limit_ = static_cast<std::uint32_t>(size / kNdxPage);
  const std::uint64_t end_page = (size + kNdxPage - 1) / kNdxPage;
  // New pages go at the end of the file, whatever the stored page count says: a writer that died
  // before its header write leaves the count short, a damaged header may put it far past the end.
  next_alloc_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(end_page, 2));
  if (root_ == 0 || root_ >= page_limit_) return status::kCorrupt;
  return status::kOk;
}

Status NdxIndex::CheckPageNumber(std::uint32_t page, bool entering) {
  if (page == 0) return status::kCorrupt;
  if (page >= page_limit_) {
    std::uint64_t size = 0;  // the file may have grown since the header was read
    if (file_->Size(size) != status::kOk || size / kNdxPage > UINT32_MAX) return status::kCorrupt;
    page_limit_ = static_cast<std::uint32_t>(size / kNdxPage);
    if (page >= page_limit_) return status::kCorrupt;
  }
  // Going down into a page: a sound tree never needs more of those in one operation than the file
  // has pages (plus a path); more means the pages form a cycle.
  if (entering && ++op_visits_ > std::uint64_t(page_limit_) + 2 * kMaxDepth)
    return status::kCorrupt;
  return status::kOk;
}

Status NdxIndex::GetPage(std::uint32_t page, const unsigned char*& data, bool entering) {
  Status s = CheckPageNumber(page, entering);
  if (s != status::kOk) return s;
  if (entering) ++stats_.page_visits;
  std::size_t slot = page & cache_mask_;
  if (cache_tags_.empty() || cache_tags_[slot] != page) {
    ++stats_.page_reads;
    slot = CacheSlot(page);
  }
  unsigned char* p = cache_data_.data() + slot * kNdxPage;
  if (cache_tags_[slot] != page) {
    cache_tags_[slot] = 0;
    // Pages below the limit were in the file when the header was last read, and the header is
    // unchanged since: no need to ask the system for the file's size again.
    const std::uint64_t at = std::uint64_t(page) * kNdxPage;
    s = page < page_limit_ ? file_->ReadKnown(at, p, kNdxPage) : file_->ReadExact(at, p, kNdxPage);
    if (s != status::kOk) return s;
    const std::uint64_t n = NodeView(p, group_).count();
    if (n * static_cast<std::uint64_t>(group_) + node::kOverhead > kNdxPage)
      return status::kCorrupt;
    cache_tags_[slot] = page;
  }
  data = p;
  return status::kOk;
}

Status NdxIndex::Descend(std::string_view key, Path& path) {
  path.depth = 0;
  std::uint32_t page = root_;
  const std::size_t len = key.size();
  for (;;) {
    if (path.depth >= kMaxDepth) return status::kCorrupt;
    const unsigned char* p = nullptr;
    Status s = GetPage(page, p, true);
    if (s != status::kOk) return s;
    const NodeView v(p, group_);
    int lo = 0, hi = static_cast<int>(v.count());
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (std::memcmp(v.key(mid), key.data(), len) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    path.page[path.depth] = page;
    path.slot[path.depth] = lo;
    ++path.depth;
    if (!v.interior()) return status::kOk;
    page = v.child(lo);
  }
}

// Moves the leaf position to the next entry that exists (after the current one when skip_current).
// At the end, `end` is set and the path is left at the end of the last leaf.
Status NdxIndex::Advance(Path& path, bool skip_current, bool& end) {
  end = false;
  if (skip_current) ++path.slot[path.depth - 1];
  for (;;) {
    const unsigned char* p = nullptr;
    Status s = GetPage(path.page[path.depth - 1], p);
    if (s != status::kOk) return s;
    if (path.slot[path.depth - 1] < static_cast<int>(NodeView(p, group_).count()))
      return status::kOk;
    // Up to the nearest level with a further child, then down its leftmost side.
    int d = path.depth - 2;
    for (; d >= 0; --d) {
      s = GetPage(path.page[d], p);
      if (s != status::kOk) return s;
      if (path.slot[d] < static_cast<int>(NodeView(p, group_).count())) break;
    }
    if (d < 0) {
      end = true;
      return status::kOk;
    }
    Path next = path;
    ++next.slot[d];
    std::uint32_t page = NodeView(p, group_).child(next.slot[d]);
    next.depth = d + 1;
    for (;;) {
      if (next.depth >= kMaxDepth) return status::kCorrupt;
      s = GetPage(page, p, true);
      if (s != status::kOk) return s;
      next.page[next.depth] = page;
      next.slot[next.depth] = 0;
      ++next.depth;
      const NodeView v(p, group_);
      if (!v.interior()) break;
      page = v.child(0);
    }
    path = next;
  }
}

Status NdxIndex::ParseNode(std::uint32_t page, Node& node) {
  const unsigned char* p = nullptr;
  Status s = GetPage(page, p);
  if (s != status::kOk) return s;
  const NodeView v(p, group_);
  const int n = static_cast<int>(v.count());
  node.page = page;
  node.leaf = !v.interior();
  node.keys.resize(std::size_t(n) * key_length_);
  node.recs.clear();
  node.kids.clear();
  for (int i = 0; i < n; ++i) {
    std::memcpy(node.keys.data() + std::size_t(i) * key_length_, v.key(i), key_length_);
    if (node.leaf)
      node.recs.push_back(v.record(i));
    else
      node.kids.push_back(v.child(i));
  }
  if (!node.leaf) node.kids.push_back(v.child(n));
  return status::kOk;
}

void NdxIndex::Serialize(const Node& node, unsigned char* out) const {
  std::memset(out, 0, kNdxPage);
  const int n = static_cast<int>(node.keys.size() / key_length_);
  NodeWriter w(out, group_);
  w.set_count(static_cast<std::uint32_t>(n));
  for (int i = 0; i < n; ++i) {
    if (node.leaf)
      w.set_record(i, node.recs[i]);
    else
      w.set_child(i, node.kids[i]);
    w.set_key(i, node.keys.data() + std::size_t(i) * key_length_, key_length_);
  }
  if (!node.leaf) w.set_child(n, node.kids[n]);
}

Status NdxIndex::WritePage(const Node& node) {
  Serialize(node, scratch_.data());
  Status s = file_->WriteAt(std::uint64_t(node.page) * kNdxPage, scratch_.data(), kNdxPage);
  const std::size_t slot = CacheSlot(node.page);
  if (s != status::kOk) {
    if (cache_tags_[slot] == node.page) cache_tags_[slot] = 0;
    return s;
  }
  ++stats_.page_writes;
  std::memcpy(cache_data_.data() + slot * kNdxPage, scratch_.data(), kNdxPage);
  cache_tags_[slot] = node.page;
  if (node.page >= page_limit_) page_limit_ = node.page + 1;
  return status::kOk;
}

Status NdxIndex::WriteHeader() {
  unsigned char h[header::kKeyLength.offset];
  Put32(h + header::kRoot.offset, root_);
  Put32(h + header::kPageCount.offset, next_alloc_);
  Put32(h + header::kChangeCount.offset, counter_ + 1);
  Status s = file_->WriteAt(0, h, sizeof h);
  if (s != status::kOk) {
    InvalidateCache();
    std::memset(header_, 0, sizeof header_);  // forces a fresh look next time
    return s;
  }
  std::memcpy(header_, h, sizeof h);
  total_ = Get32At(h, header::kPageCount);
  counter_ = Get32At(h, header::kChangeCount);
  return status::kOk;
}

Status NdxIndex::Find(std::string_view prefix, NdxEntry& out) {
  if (prefix.size() > static_cast<std::size_t>(key_length_)) return status::kKeyNotFound;
  Op op(*this, LockKind::kShared);
  if (op.status() != status::kOk) return op.status();
  return FindLocked(prefix, out);
}

// Find, the lock already held.
Status NdxIndex::FindLocked(std::string_view prefix, NdxEntry& out) {
  if (cursor_) cursor_->valid = false;
  Path path;
  Status s = Descend(prefix, path);
  if (s != status::kOk) return s;
  bool end = false;
  s = Advance(path, false, end);
  if (s != status::kOk) return s;
  if (end) return status::kKeyNotFound;
  const unsigned char* p = nullptr;
  s = GetPage(path.page[path.depth - 1], p);
  if (s != status::kOk) return s;
  const NodeView v(p, group_);
  const int at = path.slot[path.depth - 1];
  if (std::memcmp(v.key(at), prefix.data(), prefix.size()) != 0) return status::kKeyNotFound;
  out.key.assign(v.key(at, key_length_));
  out.record = v.record(at);
  KeepCursor(path, out);
  return status::kOk;
}

void NdxIndex::KeepCursor(const Path& path, const NdxEntry& at) {
  if (!cursor_) cursor_ = std::make_unique<Cursor>();
  // The levels in use only: most of the path's room is never used.
  cursor_->path.depth = path.depth;
  std::copy_n(path.page, path.depth, cursor_->path.page);
  std::copy_n(path.slot, path.depth, cursor_->path.slot);
  cursor_->at = at;
  cursor_->epoch = epoch_;
  cursor_->valid = true;
}

// The entry after `after` by one step from the cursor, when the cursor stands on `after` and
// nothing has changed since it was kept. `done` is false when the step could not be taken that way
// (the caller descends instead); a step that does not lead to a higher entry (a damaged file) is
// not taken either.
Status NdxIndex::StepFromCursor(const NdxEntry& after, NdxEntry& out, bool& done,
                                bool stands_on_after) {
  done = false;
  if (!cursor_ || !cursor_->valid || cursor_->epoch != epoch_) return status::kOk;
  if (!stands_on_after && (cursor_->at.record != after.record || cursor_->at.key != after.key))
    return status::kOk;
  // The step is made on the kept path itself; whatever goes wrong spends the cursor, and the
  // caller's descent gives the answer.
  cursor_->valid = false;
  Path& path = cursor_->path;
  bool end = false;
  if (Advance(path, true, end) != status::kOk) return status::kOk;
  if (end) {
    done = true;
    return status::kNoMoreKeys;
  }
  const unsigned char* p = nullptr;
  if (GetPage(path.page[path.depth - 1], p) != status::kOk) return status::kOk;
  const NodeView v(p, group_);
  const int at = path.slot[path.depth - 1];
  const int c = std::memcmp(v.key(at), after.key.data(), key_length_);
  if (c < 0 || (c == 0 && v.record(at) <= after.record)) return status::kOk;
  out.key.assign(v.key(at, key_length_));
  out.record = v.record(at);
  if (!stands_on_after) cursor_->at = out;  // else the caller sets it when its steps are done
  cursor_->valid = true;
  done = true;
  return status::kOk;
}

// Next, the lock already held.
Status NdxIndex::NextLocked(const NdxEntry& after, NdxEntry& out) {
  bool done = false;
  Status s = StepFromCursor(after, out, done);
  if (done) return s;
  Path path;
  s = Descend(after.key, path);
  if (s != status::kOk) return s;
  bool end = false;
  s = Advance(path, false, end);
  for (;;) {
    if (s != status::kOk) return s;
    if (end) return status::kNoMoreKeys;
    const unsigned char* p = nullptr;
    s = GetPage(path.page[path.depth - 1], p);
    if (s != status::kOk) return s;
    const NodeView v(p, group_);
    const int at = path.slot[path.depth - 1];
    const int c = std::memcmp(v.key(at), after.key.data(), key_length_);
    if (c > 0 || (c == 0 && v.record(at) > after.record)) {
      out.key.assign(v.key(at, key_length_));
      out.record = v.record(at);
      KeepCursor(path, out);
      return status::kOk;
    }
    s = Advance(path, true, end);
  }
}

Status NdxIndex::Next(const NdxEntry& after, NdxEntry& out) {
  if (after.key.size() != static_cast<std::size_t>(key_length_)) return status::kKeyLength;
  Op op(*this, LockKind::kShared);
  if (op.status() != status::kOk) return op.status();
  return NextLocked(after, out);
}

Status NdxIndex::NextEntries(const NdxEntry& after, std::size_t count, std::vector<NdxEntry>& out) {
  if (after.key.size() != static_cast<std::size_t>(key_length_)) return status::kKeyLength;
  Op op(*this, LockKind::kShared);
  if (op.status() != status::kOk) return op.status();
  std::vector<NdxEntry> got;
  Status s = AppendEntries(after, count, got);
  if (s != status::kOk) return s;
  if (got.empty() && count > 0) return status::kNoMoreKeys;
  out = std::move(got);
  return status::kOk;
}

Status NdxIndex::FindEntries(std::string_view prefix, std::size_t count,
                             std::vector<NdxEntry>& out) {
  if (prefix.size() > static_cast<std::size_t>(key_length_)) return status::kKeyNotFound;
  Op op(*this, LockKind::kShared);
  if (op.status() != status::kOk) return op.status();
  std::vector<NdxEntry> got;
  if (count > 0) {
    NdxEntry first;
    Status s = FindLocked(prefix, first);
    if (s != status::kOk) return s;
    got.push_back(std::move(first));
    s = AppendEntries(got.back(), count - 1, got);
    if (s != status::kOk) return s;
  }
  out = std::move(got);
  return status::kOk;
}

// Appends up to `count` entries after `after` to `got`, the lock held.
Status NdxIndex::AppendEntries(NdxEntry after, std::size_t count, std::vector<NdxEntry>& got) {
  got.reserve(got.size() + std::min<std::size_t>(count, 4096));
  NdxEntry e;
  // Once a step has put the cursor on the entry it gave, the next steps go on from the cursor
  // without comparing it with that entry again; it learns where it stands when they stop.
  bool on_last = false;
  Status s = status::kOk;
  for (std::size_t i = 0; i < count; ++i) {
    op_visits_ = 0;  // each step is bounded as an operation of its own
    bool done = false;
    if (on_last) s = StepFromCursor(after, e, done, true);
    if (!done) {
      if (on_last && cursor_) cursor_->at = after;
      s = NextLocked(after, e);
    }
    if (s != status::kOk) break;
    got.push_back(e);
    std::swap(after, e);
    on_last = cursor_ && cursor_->valid && cursor_->epoch == epoch_;
  }
  if (on_last && cursor_) cursor_->at = after;
  return s == status::kNoMoreKeys ? status::kOk : s;
}

// The pages one change writes: new pages first, then changed pages from the leaf up, and the
// header (with the new root) last, so that every state in between can still be read.
struct NdxIndex::Change {
  std::vector<Node> fresh;
  std::vector<Node> dirty;
  std::uint32_t new_root = 0;
};

Status NdxIndex::Commit(const Change& change) {
  // What the change overwrites, to put back when a write fails: the file's length, the pages it
  // changes, the header.
  std::uint64_t old_size = 0;
  Status s = file_->Size(old_size);
  if (s != status::kOk) return s;
  std::string old_bytes((change.dirty.size() + 1) * kNdxPage, '\0');
  s = file_->ReadExact(0, old_bytes.data(), kNdxPage);
  for (std::size_t i = 0; s == status::kOk && i < change.dirty.size(); ++i)
    s = file_->ReadExact(std::uint64_t(change.dirty[i].page) * kNdxPage,
                         old_bytes.data() + (i + 1) * kNdxPage, kNdxPage);
  if (s != status::kOk) return s;
  for (const Node& nd : change.fresh)
    if ((s = WritePage(nd)) != status::kOk) break;
  for (std::size_t i = 0; s == status::kOk && i < change.dirty.size(); ++i)
    s = WritePage(change.dirty[i]);
  const std::uint32_t old_root = root_;
  if (s == status::kOk) {
    root_ = change.new_root;
    s = WriteHeader();
  }
  if (s == status::kOk) return s;
  root_ = old_root;
  for (std::size_t i = 0; i < change.dirty.size(); ++i)
    file_->WriteAt(std::uint64_t(change.dirty[i].page) * kNdxPage,
                   old_bytes.data() + (i + 1) * kNdxPage, kNdxPage);
  file_->WriteAt(0, old_bytes.data(), header::kFixedPart);
  file_->Truncate(old_size);
  Forget();
  return s;
}

void NdxIndex::Forget() {
  InvalidateCache();
  std::memset(header_, 0, sizeof header_);  // the next operation reads the header afresh
}

// The last entry under `page`, down its rightmost side, at most `levels` levels deep: what the
// descent for an entry compares with where several children share its key as their separator.
// `found` is false when that leaf is empty.
Status NdxIndex::LastEntry(std::uint32_t page, int levels, const unsigned char*& key,
                           std::uint32_t& record, bool& found) {
  found = false;
  for (int d = 0; d < levels; ++d) {
    const unsigned char* p = nullptr;
    // Bounded by `levels`, not by the operation's budget of pages gone down into.
    Status s = GetPage(page, p);
    if (s != status::kOk) return s;
    ++stats_.page_visits;
    const NodeView v(p, group_);
    const int n = static_cast<int>(v.count());
    if (v.interior()) {
      page = v.child(n);
      continue;
    }
    if (n == 0) return status::kOk;
    key = v.key(n - 1);
    record = v.record(n - 1);
    found = true;
    return status::kOk;
  }
  return status::kCorrupt;
}

// Goes down to where (key, record) is or belongs in key, then record-number order, the order this
// writer keeps: in a page, past the entries or children below it. A child whose separator is `key`
// is compared by the last entry under it, so a long run of equal keys costs a few paths down, not
// a walk along the run. `sure` is false when a leaf on the way is empty and the order cannot be
// relied on; the caller walks along the run instead.
Status NdxIndex::DescendEntry(std::string_view key, std::uint32_t record, Path& path, bool& sure) {
  sure = false;
  path.depth = 0;
  std::uint32_t page = root_;
  const std::size_t len = key.size();
  for (;;) {
    if (path.depth >= kMaxDepth) return status::kCorrupt;
    const unsigned char* p = nullptr;
    Status s = GetPage(page, p, true);
    if (s != status::kOk) return s;
    const NodeView v(p, group_);
    // [lo, hi): the entries (separators on an interior page) equal to `key`.
    const int n = static_cast<int>(v.count());
    int lo = 0, hi = n;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (std::memcmp(v.key(mid), key.data(), len) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    hi = lo;
    if (lo < n && std::memcmp(v.key(lo), key.data(), len) == 0) {
      int h = n;
      for (hi = lo + 1; hi < h;) {
        const int mid = (hi + h) / 2;
        if (std::memcmp(v.key(mid), key.data(), len) == 0)
          hi = mid + 1;
        else
          h = mid;
      }
    }
    path.page[path.depth] = page;
    if (!v.interior()) {
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (v.record(mid) < record)
          lo = mid + 1;
        else
          hi = mid;
      }
      path.slot[path.depth++] = lo;
      sure = true;
      return status::kOk;
    }
    // The children lo to hi, kept aside: looking under them may read pages over this one's place
    // in the cache.
    std::uint32_t kids[kNdxPage / node::kKey];
    for (int i = lo; i <= hi; ++i) kids[i - lo] = v.child(i);
    const int first = lo;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      const unsigned char* last = nullptr;
      std::uint32_t last_record = 0;
      bool found = false;
      s = LastEntry(kids[mid - first], kMaxDepth - path.depth - 1, last, last_record, found);
      if (s != status::kOk) return s;
      if (!found) return status::kOk;
      const int c = std::memcmp(last, key.data(), len);
      if (c < 0 || (c == 0 && last_record < record))
        lo = mid + 1;
      else
        hi = mid;
    }
    path.slot[path.depth++] = lo;
    page = kids[lo - first];
  }
}

// Whether the entry at `path` is (key, record); a path past the end of its leaf is moved on to the
// next entry first.
Status NdxIndex::IsEntryAt(std::string_view key, std::uint32_t record, Path& path, bool& there) {
  there = false;
  const unsigned char* p = nullptr;
  Status s = GetPage(path.page[path.depth - 1], p);
  if (s != status::kOk) return s;
  if (path.slot[path.depth - 1] >= static_cast<int>(NodeView(p, group_).count())) {
    bool end = false;
    s = Advance(path, false, end);
    if (s != status::kOk || end) return s;
    s = GetPage(path.page[path.depth - 1], p);
    if (s != status::kOk) return s;
  }
  const NodeView v(p, group_);
  const int at = path.slot[path.depth - 1];
  there = std::memcmp(v.key(at), key.data(), key_length_) == 0 && v.record(at) == record;
  return status::kOk;
}

// Moves `path` (from a descent for `key`) to where (key, record) belongs: before the first entry
// above it. The entry stays in the leaf the descent chose, where the separators above allow it,
// and moves on to a later leaf only over equal keys of lower record numbers: so every separator
// stays between the keys of its two sides, and a search never needs to look back.
Status NdxIndex::FindInsertSlot(std::string_view key, std::uint32_t record, Path& path) {
  for (;;) {
    const unsigned char* p = nullptr;
    Status s = GetPage(path.page[path.depth - 1], p);
    if (s != status::kOk) return s;
    const int n = static_cast<int>(NodeView(p, group_).count());
    const int slot = path.slot[path.depth - 1];
    Path next = path;
    if (slot >= n) {
      bool end = false;
      s = Advance(next, false, end);
      if (s != status::kOk) return s;
      if (end) return status::kOk;
      s = GetPage(next.page[next.depth - 1], p);
      if (s != status::kOk) return s;
    }
    const NodeView v(p, group_);
    const int at = next.slot[next.depth - 1];
    const int c = std::memcmp(v.key(at), key.data(), key_length_);
    if (c > 0) return status::kOk;
    if (c == 0) {
      const std::uint32_t r = v.record(at);
      if (unique_ || r == record) return status::kDuplicateEntry;
      if (r > record) return status::kOk;
    } else if (slot >= n) {
      return status::kCorrupt;  // a key below the separator that led here
    }
    path = next;
    ++path.slot[path.depth - 1];
  }
}

// Cuts an overfull node in two: `cur` keeps the lower half, `right` gets the rest, and `sep` the
// separator that goes up into the parent between them.
void NdxIndex::SplitNode(Node& cur, Node& right, std::string& sep) const {
  const std::size_t kl = static_cast<std::size_t>(key_length_);
  const int n = static_cast<int>(cur.keys.size() / kl);
  const int h = n / 2;
  right.leaf = cur.leaf;
  if (cur.leaf) {
    right.keys = cur.keys.substr(std::size_t(h) * kl);
    right.recs.assign(cur.recs.begin() + h, cur.recs.end());
    cur.keys.resize(std::size_t(h) * kl);
    cur.recs.resize(h);
    sep = cur.keys.substr(std::size_t(h - 1) * kl, kl);
  } else {
    sep = cur.keys.substr(std::size_t(h) * kl, kl);
    right.keys = cur.keys.substr(std::size_t(h + 1) * kl);
    right.kids.assign(cur.kids.begin() + h + 1, cur.kids.end());
    cur.keys.resize(std::size_t(h) * kl);
    cur.kids.resize(h + 1);
  }
}

Status NdxIndex::Add(std::string_view key, std::uint32_t record) {
  if (key.size() != static_cast<std::size_t>(key_length_)) return status::kKeyLength;
  if (record == 0) return status::kNoRecord;
  if (!file_->Writable()) return status::kReadOnly;
  Op op(*this, LockKind::kExclusive);
  if (op.status() != status::kOk) return op.status();
  Path path;
  bool sure = false;
  Status s = unique_ ? status::kOk : DescendEntry(key, record, path, sure);
  if (s != status::kOk) return s;
  if (sure) {
    Path at = path;
    bool there = false;
    s = IsEntryAt(key, record, at, there);
    if (s == status::kOk && there) s = status::kDuplicateEntry;
  } else {  // a unique index (each key at most once), or an order that cannot be relied on
    s = Descend(key, path);
    if (s == status::kOk) s = FindInsertSlot(key, record, path);
  }
  if (s != status::kOk) return s;
  const std::size_t kl = static_cast<std::size_t>(key_length_);
  int level = path.depth - 1;
  Node cur;
  s = ParseNode(path.page[level], cur);
  if (s != status::kOk) return s;
  if (!cur.leaf) return status::kCorrupt;
  const int at = path.slot[level];
  cur.keys.insert(std::size_t(at) * kl, key.data(), kl);
  cur.recs.insert(cur.recs.begin() + at, record);

  // Split upwards while a page is overfull; a split root gives the tree a new root.
  Change change;
  change.new_root = root_;
  while (static_cast<int>(cur.keys.size() / kl) > keys_per_page_) {
    Node right;
    right.page = AllocPage();
    std::string sep;
    SplitNode(cur, right, sep);
    const std::uint32_t left_page = cur.page;
    const std::uint32_t right_page = right.page;
    change.fresh.push_back(std::move(right));
    change.dirty.push_back(std::move(cur));
    if (level == 0) {
      Node root;
      root.leaf = false;
      root.page = AllocPage();
      root.keys = sep;
      root.kids = {left_page, right_page};
      change.new_root = root.page;
      change.fresh.push_back(std::move(root));
      return Commit(change);
    }
    --level;
    Node parent;
    s = ParseNode(path.page[level], parent);
    if (s != status::kOk) return s;
    if (parent.leaf) return status::kCorrupt;
    const int i = path.slot[level];
    parent.keys.insert(std::size_t(i) * kl, sep);
    parent.kids.insert(parent.kids.begin() + i + 1, right_page);
    cur = std::move(parent);
  }
  change.dirty.push_back(std::move(cur));
  return Commit(change);
}

// Moves `path` (from a descent for `key`) onto the entry (key, record), looking through all the
// entries of equal key; kKeyMissing when there is none.
Status NdxIndex::FindEntry(std::string_view key, std::uint32_t record, Path& path) {
  bool end = false;
  Status s = Advance(path, false, end);
  for (;;) {
    if (s != status::kOk) return s;
    if (end) return status::kKeyMissing;
    const unsigned char* p = nullptr;
    s = GetPage(path.page[path.depth - 1], p);
    if (s != status::kOk) return s;
    const NodeView v(p, group_);
    const int at = path.slot[path.depth - 1];
    if (std::memcmp(v.key(at), key.data(), key_length_) != 0) return status::kKeyMissing;
    if (v.record(at) == record) return status::kOk;
    s = Advance(path, true, end);
  }
}

// Shares the entries of two neighbouring nodes `left` and `right` (children a and a + 1 of
// `parent`) out evenly between them, with the separator between them in the parent brought up to
// date.
void NdxIndex::EvenOut(Node& left, Node& right, Node& parent, int a) const {
  const std::size_t kl = static_cast<std::size_t>(key_length_);
  const int na = static_cast<int>(left.keys.size() / kl),
            nb = static_cast<int>(right.keys.size() / kl);
  if (left.leaf) {
    std::string keys = left.keys + right.keys;
    std::vector<std::uint32_t> recs = left.recs;
    recs.insert(recs.end(), right.recs.begin(), right.recs.end());
    const int h = (na + nb) / 2;
    left.keys = keys.substr(0, std::size_t(h) * kl);
    left.recs.assign(recs.begin(), recs.begin() + h);
    right.keys = keys.substr(std::size_t(h) * kl);
    right.recs.assign(recs.begin() + h, recs.end());
    parent.keys.replace(std::size_t(a) * kl, kl, left.keys.substr(std::size_t(h - 1) * kl, kl));
  } else {
    std::string keys = left.keys + parent.keys.substr(std::size_t(a) * kl, kl) + right.keys;
    std::vector<std::uint32_t> kids = left.kids;
    kids.insert(kids.end(), right.kids.begin(), right.kids.end());
    const int h = (na + nb + 1) / 2;
    left.keys = keys.substr(0, std::size_t(h) * kl);
    left.kids.assign(kids.begin(), kids.begin() + h + 1);
    parent.keys.replace(std::size_t(a) * kl, kl, keys.substr(std::size_t(h) * kl, kl));
    right.keys = keys.substr(std::size_t(h + 1) * kl);
    right.kids.assign(kids.begin() + h + 1, kids.end());
  }
}

Status NdxIndex::Delete(std::string_view key, std::uint32_t record) {
  if (key.size() != static_cast<std::size_t>(key_length_)) return status::kKeyLength;
  if (!file_->Writable()) return status::kReadOnly;
  Op op(*this, LockKind::kExclusive);
  if (op.status() != status::kOk) return op.status();
  Path path;
  bool sure = false;
  Status s = DescendEntry(key, record, path, sure);
  if (s != status::kOk) return s;
  bool there = false;
  if (sure && (s = IsEntryAt(key, record, path, there)) != status::kOk) return s;
  if (!there) {
    // Not where this writer puts it: look through all the equal keys, in whatever order another
    // program left them.
    s = Descend(key, path);
    if (s != status::kOk) return s;
    s = FindEntry(key, record, path);
    if (s != status::kOk) return s;
  }
  const std::size_t kl = static_cast<std::size_t>(key_length_);
  const int min_keys = keys_per_page_ / 2;
  int level = path.depth - 1;
  Node cur;
  s = ParseNode(path.page[level], cur);
  if (s != status::kOk) return s;
  if (!cur.leaf) return status::kCorrupt;
  const int at = path.slot[level];
  cur.keys.erase(std::size_t(at) * kl, kl);
  cur.recs.erase(cur.recs.begin() + at);

  // Upwards while a page is less than half full: merge it with a neighbour when the two fit in
  // one page (the parent loses an entry and is looked at next), or even the two out.
  Change change;
  change.new_root = root_;
  for (;;) {
    const int n = static_cast<int>(cur.keys.size() / kl);
    if (level == 0) {
      if (!cur.leaf && n == 0)
        change.new_root =
            cur.kids[0];  // the root had one child left: the tree gets one level lower
      else
        change.dirty.push_back(std::move(cur));
      break;
    }
    if (n >= min_keys) {
      change.dirty.push_back(std::move(cur));
      break;
    }
    Node parent;
    s = ParseNode(path.page[level - 1], parent);
    if (s != status::kOk) return s;
    if (parent.leaf) return status::kCorrupt;
    const int pn = static_cast<int>(parent.keys.size() / kl);
    const int i = path.slot[level - 1];
    if (pn == 0 || i > pn) {
      change.dirty.push_back(std::move(cur));
      break;
    }
    const int a = i < pn ? i : i - 1;  // the pair is children a and a + 1
    const std::uint32_t other_page = parent.kids[i < pn ? i + 1 : i - 1];
    Node other;
    s = ParseNode(other_page, other);
    if (s != status::kOk) return s;
    if (other.leaf != cur.leaf || other.page == cur.page) return status::kCorrupt;
    Node left, right;  // children a and a + 1
    if (i < pn) {
      left = std::move(cur);
      right = std::move(other);
    } else {
      left = std::move(other);
      right = std::move(cur);
    }
    const int na = static_cast<int>(left.keys.size() / kl),
              nb = static_cast<int>(right.keys.size() / kl);
    const bool fits = left.leaf ? na + nb <= keys_per_page_ : na + nb + 1 <= keys_per_page_;
    if (!fits) {
      EvenOut(left, right, parent, a);
      change.dirty.push_back(std::move(left));
      change.dirty.push_back(std::move(right));
      change.dirty.push_back(std::move(parent));
      break;
    }
    if (!left.leaf) left.keys += parent.keys.substr(std::size_t(a) * kl, kl);
    left.keys += right.keys;
    if (left.leaf)
      left.recs.insert(left.recs.end(), right.recs.begin(), right.recs.end());
    else
      left.kids.insert(left.kids.end(), right.kids.begin(), right.kids.end());
    parent.keys.erase(std::size_t(a) * kl, kl);
    parent.kids.erase(parent.kids.begin() + a + 1);
    change.dirty.push_back(std::move(left));  // right is left behind, unreachable
    cur = std::move(parent);
    --level;
  }
  return Commit(change);
}

namespace {
// Positions of `keys` (each kl bytes) in key, then record-number order; with `unique`, only the
// first of each key. The first 8 key bytes as a big-endian number settle most comparisons without
// touching the keys.
std::vector<std::uint32_t> SortedOrder(const std::string& keys,
                                       const std::vector<std::uint32_t>& records, std::size_t kl,
                                       bool unique) {
  struct Item {
    std::uint64_t head;
    std::uint32_t index;
  };
  const std::size_t count = records.size();
  std::vector<Item> order(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t h = 0;
    for (std::size_t k = 0; k < 8; ++k)
      h = h << 8 | (k < kl ? static_cast<unsigned char>(keys[i * kl + k]) : 0);
    order[i] = {h, static_cast<std::uint32_t>(i)};
  }
  std::sort(order.begin(), order.end(), [&](const Item& x, const Item& y) {
    if (x.head != y.head) return x.head < y.head;
    if (kl > 8) {
      int c = std::memcmp(keys.data() + x.index * kl + 8, keys.data() + y.index * kl + 8, kl - 8);
      if (c != 0) return c < 0;
    }
    return records[x.index] < records[y.index];
  });
  if (unique) {
    auto same = [&](const Item& x, const Item& y) {
      return x.head == y.head &&
             std::memcmp(keys.data() + x.index * kl, keys.data() + y.index * kl, kl) == 0;
    };
    order.erase(std::unique(order.begin(), order.end(), same), order.end());
  }
  std::vector<std::uint32_t> out(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) out[i] = order[i].index;
  return out;
}

// Items per node when `total` items are shared out as evenly as possible over `nodes` nodes.
std::size_t Share(std::size_t total, std::size_t nodes, std::size_t node) {
  return total / nodes + (node < total % nodes ? 1 : 0);
}
}  // namespace

// Writes the pages of a rebuild in order from page 1 on, in batches.
class NdxIndex::PageWriter {
 public:
  explicit PageWriter(NdxIndex& ix) : ix_(ix) {}
  std::uint32_t next_page() const { return next_page_; }
  Status Emit(const Node& nd) {
    batch_.resize(batch_.size() + kNdxPage);
    ix_.Serialize(nd, batch_.data() + batch_.size() - kNdxPage);
    ++next_page_;
    if (batch_.size() >= 128 * kNdxPage) return Flush();
    return status::kOk;
  }
  Status Flush() {
    if (batch_.empty()) return status::kOk;
    Status s =
        ix_.file_->WriteAt(std::uint64_t(batch_first_) * kNdxPage, batch_.data(), batch_.size());
    ix_.stats_.page_writes += batch_.size() / kNdxPage;
    batch_.clear();
    batch_first_ = next_page_;
    return s;
  }

 private:
  NdxIndex& ix_;
  std::uint32_t next_page_ = 1;
  std::uint32_t batch_first_ = 1;
  std::vector<unsigned char> batch_;
};

Status NdxIndex::Rebuild(const std::string& keys, const std::vector<std::uint32_t>& records,
                         std::size_t* written) {
  const std::size_t kl = static_cast<std::size_t>(key_length_);
  if (keys.size() != records.size() * kl) return status::kKeyLength;
  if (!file_->Writable()) return status::kReadOnly;
  for (std::uint32_t r : records)
    if (r == 0) return status::kNoRecord;
  const std::vector<std::uint32_t> order = SortedOrder(keys, records, kl, unique_);

  Op op(*this, LockKind::kExclusive);
  if (op.status() != status::kOk) return op.status();
  // The whole file as it was, to put back when a write fails.
  std::uint64_t old_size = 0;
  Status s = file_->Size(old_size);
  if (s != status::kOk) return s;
  std::string old_bytes(static_cast<std::size_t>(old_size), '\0');
  if ((s = file_->ReadExact(0, old_bytes.data(), old_bytes.size())) != status::kOk) return s;
  const std::uint32_t old_root = root_, old_total = total_;
  s = WriteTree(keys, records, order);
  if (s == status::kOk && written != nullptr) *written = order.size();
  if (s != status::kOk) {
    file_->WriteAt(0, old_bytes.data(), old_bytes.size());
    file_->Truncate(old_size);
    root_ = old_root;
    total_ = old_total;
    Forget();
  }
  return s;
}

Status NdxIndex::WriteTree(const std::string& keys, const std::vector<std::uint32_t>& records,
                           const std::vector<std::uint32_t>& order) {
  const std::size_t kl = static_cast<std::size_t>(key_length_);
  // The leaves first, then each level above them, all from page 1 on; the header comes last.
  PageWriter out(*this);
  struct Up {
    std::uint32_t page;
    std::string max_key;
  };
  std::vector<Up> level;
  Status s = status::kOk;
  const std::size_t kpp = static_cast<std::size_t>(keys_per_page_);
  {
    const std::size_t leaves = std::max<std::size_t>(1, (order.size() + kpp - 1) / kpp);
    std::size_t pos = 0;
    Node nd;
    nd.leaf = true;
    for (std::size_t l = 0; l < leaves; ++l) {
      const std::size_t take = Share(order.size(), leaves, l);
      nd.page = out.next_page();
      nd.keys.clear();
      nd.recs.clear();
      for (std::size_t k = 0; k < take; ++k, ++pos) {
        nd.keys.append(keys.data() + order[pos] * kl, kl);
        nd.recs.push_back(records[order[pos]]);
      }
      level.push_back({nd.page, take ? nd.keys.substr(nd.keys.size() - kl) : std::string()});
      if ((s = out.Emit(nd)) != status::kOk) return s;
    }
  }
  while (level.size() > 1) {
    std::vector<Up> upper;
    const std::size_t nodes = (level.size() + kpp) / (kpp + 1);
    std::size_t pos = 0;
    Node nd;
    nd.leaf = false;
    for (std::size_t l = 0; l < nodes; ++l) {
      const std::size_t take = Share(level.size(), nodes, l);
      nd.page = out.next_page();
      nd.keys.clear();
      nd.kids.clear();
      for (std::size_t k = 0; k < take; ++k, ++pos) {
        nd.kids.push_back(level[pos].page);
        if (k + 1 < take) nd.keys += level[pos].max_key;
      }
      upper.push_back({nd.page, level[pos - 1].max_key});
      if ((s = out.Emit(nd)) != status::kOk) return s;
    }
    level = std::move(upper);
  }
  if ((s = out.Flush()) != status::kOk) return s;
  const std::uint32_t next_page = out.next_page();
  InvalidateCache();
  root_ = level[0].page;
  total_ = next_alloc_ = next_page;
  if ((s = WriteHeader()) != status::kOk) return s;
  if ((s = file_->Truncate(std::uint64_t(next_page) * kNdxPage)) != status::kOk) return s;
  page_limit_ = next_page;
  return status::kOk;
}

Status NdxIndex::Depth(int& depth) {
  Op op(*this, LockKind::kShared);
  if (op.status() != status::kOk) return op.status();
  std::uint32_t page = root_;
  for (int d = 1; d <= kMaxDepth; ++d) {
    const unsigned char* p = nullptr;
    Status s = GetPage(page, p);
    if (s != status::kOk) return s;
    const NodeView v(p, group_);
    if (!v.interior()) {
      depth = d;
      return status::kOk;
    }
    page = v.child(0);
  }
  return status::kCorrupt;
}

Status NdxIndex::Walk(const std::function<void(const NdxEntry&)>& visit,
                      std::vector<std::string>& faults) {
  Op op(*this, LockKind::kShared);
  if (op.status() != status::kOk) return op.status();
  std::vector<bool> seen(page_limit_, false);
  int leaf_depth = -1;
  bool have_prev = false;
  NdxEntry prev, cur;
  const std::size_t kl = static_cast<std::size_t>(key_length_);
  auto fault = [&](std::string text) {
    if (faults.size() < kMaxFaults) faults.push_back(std::move(text));
  };
  struct Frame {
    std::uint32_t page;
    int depth;
    std::string bound;  // empty: no separator above
  };
  // Depth-first, children in order, with an explicit stack.
  std::vector<Frame> stack{{root_, 1, std::string()}};
  bool depth_fault = false;
  while (!stack.empty()) {
    Frame f = std::move(stack.back());
    stack.pop_back();
    if (f.page == 0 || f.page >= page_limit_) {
      fault("index page " + std::to_string(f.page) + " is outside the file");
      continue;
    }
    if (seen[f.page]) {
      fault("index page " + std::to_string(f.page) + " is reached twice");
      continue;
    }
    seen[f.page] = true;
    if (f.depth > kMaxDepth) {
      fault("index deeper than " + std::to_string(kMaxDepth) + " levels");
      continue;
    }
    op_visits_ = 0;
    const unsigned char* p = nullptr;
    Status s = GetPage(f.page, p);
    if (s != status::kOk) {
      fault("index page " + std::to_string(f.page) + " cannot be read (entry count too large)");
      continue;
    }
    const NodeView v(p, group_);
    const int n = static_cast<int>(v.count());
    if (n > keys_per_page_) fault("index page " + std::to_string(f.page) + " holds too many keys");
    if (v.interior()) {
      std::vector<Frame> kids;
      for (int i = 0; i <= n; ++i) {
        std::string bound = i < n ? std::string(v.key(i, kl)) : f.bound;
        if (i < n && !f.bound.empty() && bound > f.bound)
          fault("separator on index page " + std::to_string(f.page) + " above its parent's");
        kids.push_back({v.child(i), f.depth + 1, std::move(bound)});
      }
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(std::move(*it));
      continue;
    }
    if (leaf_depth < 0) leaf_depth = f.depth;
    if (leaf_depth != f.depth && !depth_fault) {
      fault("index leaves at different depths");
      depth_fault = true;
    }
    for (int i = 0; i < n; ++i) {
      cur.key.assign(v.key(i, kl));
      cur.record = v.record(i);
      if (!f.bound.empty() && cur.key > f.bound)
        fault("key \"" + cur.key + "\" on index page " + std::to_string(f.page) +
              " is above its separator");
      if (have_prev && (prev.key > cur.key || (prev.key == cur.key && prev.record >= cur.record)))
        fault("keys out of order: \"" + prev.key + "\" record " + std::to_string(prev.record) +
              " before \"" + cur.key + "\" record " + std::to_string(cur.record));
      visit(cur);
      prev = cur;
      have_prev = true;
    }
  }
  return status::kOk;
}

// The note: a magic and a version, the tree it is bound to, the caller's bytes (length, then a
// fixed area), and a checksum of all of it. Anything else in these bytes (zeros, another writer's
// leftovers, a torn write) is no note.
namespace {
namespace notes {
constexpr unsigned char kMagic[4] = {'h', 'v', 'N', 'T'};
constexpr unsigned char kVersion = 1;
constexpr Span kVersionByte{4, 1};
constexpr Span kRoot{5, 4};
constexpr Span kPages{9, 4};
constexpr Span kChanges{13, 4};
constexpr Span kSize{17, 8};
constexpr Span kFixedSum{25, 4};
constexpr Span kLength{29, 1};
constexpr Span kBytes{30, NdxIndex::kNoteBytes};
constexpr Span kChecksum{kBytes.offset + kBytes.size, 4};
}  // namespace notes
static_assert(notes::kChecksum.offset + notes::kChecksum.size <= header::kNote.size);
static_assert(header::kNote.offset + header::kNote.size == kNdxPage);

std::uint32_t NoteChecksum(const unsigned char* p, std::size_t n) {  // FNV-1a
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}
void Put64(unsigned char* p, std::uint64_t v) {
  Put32(p, static_cast<std::uint32_t>(v));
  Put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
std::uint64_t Get64(const unsigned char* p) { return Get32(p) | std::uint64_t(Get32(p + 4)) << 32; }

// The tree as the header page `h` and the file's size tell it.
NdxTreeState TreeOf(const unsigned char* h, std::uint64_t size) {
  return {Get32At(h, header::kRoot), Get32At(h, header::kPageCount),
          Get32At(h, header::kChangeCount), size, NoteChecksum(h, header::kFixedPart)};
}
// Whether the key expression ends before the note's bytes.
bool HasNoteRoom(const unsigned char* h) {
  return std::memchr(h + header::kExpression.offset, 0,
                     header::kNote.offset - header::kExpression.offset) != nullptr;
}
}  // namespace

Status NdxIndex::ReadHeaderPage(unsigned char* h, NdxTreeState& tree) {
  Status s = file_->ReadExact(0, h, kNdxPage);
  std::uint64_t size = 0;
  if (s == status::kOk) s = file_->Size(size);
  if (s == status::kOk) tree = TreeOf(h, size);
  return s;
}

Status NdxIndex::ReadNote(std::string& note, NdxTreeState& tree) {
  note.clear();
  LockGuard lock(*file_, LockKind::kShared);
  if (lock.status() != status::kOk) return lock.status();
  unsigned char h[kNdxPage];
  Status s = ReadHeaderPage(h, tree);
  if (s != status::kOk) return s;
  if (!HasNoteRoom(h)) return status::kOk;
  const unsigned char* n = h + header::kNote.offset;
  const std::size_t length = n[notes::kLength.offset];
  if (std::memcmp(n, notes::kMagic, sizeof notes::kMagic) != 0 ||
      n[notes::kVersionByte.offset] != notes::kVersion || length > kNoteBytes ||
      Get32At(n, notes::kChecksum) != NoteChecksum(n, notes::kChecksum.offset))
    return status::kOk;
  const NdxTreeState bound{Get32At(n, notes::kRoot), Get32At(n, notes::kPages),
                           Get32At(n, notes::kChanges), Get64(n + notes::kSize.offset),
                           Get32At(n, notes::kFixedSum)};
  if (bound != tree) return status::kOk;  // the entries changed since the note was written
  note.assign(reinterpret_cast<const char*>(n + notes::kBytes.offset), length);
  return status::kOk;
}

Status NdxIndex::WriteNote(std::string_view note, const NdxTreeState& tree,
                           const std::function<Status(bool&)>& still, bool& written) {
  written = false;
  if (note.size() > kNoteBytes) return status::kBadField;
  if (!file_->Writable()) return status::kReadOnly;
  LockGuard lock(*file_, LockKind::kExclusive);
  if (lock.status() != status::kOk) return lock.status();
  unsigned char h[kNdxPage];
  NdxTreeState now;
  Status s = ReadHeaderPage(h, now);
  if (s != status::kOk) return s;
  if (now != tree || !HasNoteRoom(h)) return status::kOk;
  bool holds = false;
  if ((s = still(holds)) != status::kOk || !holds) return s;
  // The entries reach the disk before the note that vouches for them.
  if ((s = file_->Sync()) != status::kOk) return s;
  unsigned char n[header::kNote.size] = {};
  std::memcpy(n, notes::kMagic, sizeof notes::kMagic);
  n[notes::kVersionByte.offset] = notes::kVersion;
  Put32(n + notes::kRoot.offset, tree.root);
  Put32(n + notes::kPages.offset, tree.pages);
  Put32(n + notes::kChanges.offset, tree.changes);
  Put64(n + notes::kSize.offset, tree.size);
  Put32(n + notes::kFixedSum.offset, tree.fixed_sum);
  n[notes::kLength.offset] = static_cast<unsigned char>(note.size());
  std::memcpy(n + notes::kBytes.offset, note.data(), note.size());
  Put32(n + notes::kChecksum.offset, NoteChecksum(n, notes::kChecksum.offset));
  if ((s = file_->WriteAt(header::kNote.offset, n, sizeof n)) != status::kOk) return s;
  written = true;
  return status::kOk;
}

}  // namespace hv::dbase
