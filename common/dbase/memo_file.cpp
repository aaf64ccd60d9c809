#include "dbase/memo_file.h"

#include <algorithm>
#include <cstring>

namespace hv::dbase {

namespace {
constexpr char kEndMark = 0x1A;
}

std::string MemoListNumber(std::uint32_t block) {
  std::string digits = std::to_string(block);
  return std::string(10 - std::min<std::size_t>(10, digits.size()), ' ') + digits;
}

bool ParseListNumber(std::string_view text, std::uint32_t& block) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  if (b == e || e - b > 10) return false;
  std::uint64_t v = 0;
  for (std::size_t i = b; i < e; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (v > UINT32_MAX) return false;
  block = static_cast<std::uint32_t>(v);
  return true;
}

Status MemoFile::Open(std::unique_ptr<File> file, std::unique_ptr<MemoFile>& out) {
  std::unique_ptr<MemoFile> m(new MemoFile(std::move(file)));
  Status s = m->Refresh();
  if (s != status::kOk) return s;
  out = std::move(m);
  return status::kOk;
}

Status MemoFile::Create(File& file) {
  std::string h(kMemoBlock, '\0');
  Put32(reinterpret_cast<unsigned char*>(h.data()), 1);
  h[16] = 0x03;  // dBASE III PLUS version byte
  Status s = file.Truncate(0);
  if (s != status::kOk) return s;
  s = file.WriteAt(0, h.data(), h.size());
  if (s != status::kOk) return s;
  return file.Sync();
}

Status MemoFile::ReadHeader() {
  unsigned char h[4];
  std::uint64_t size = 0;
  Status s = file_->Size(size);
  if (s != status::kOk) return s;
  s = file_->ReadExact(0, h, sizeof h);
  if (s != status::kOk) return s;
  const std::uint64_t end_block = (size + kMemoBlock - 1) / kMemoBlock;
  if (end_block > UINT32_MAX) return status::kCorrupt;
  stored_next_free_ = Get32(h);
  // Texts go at the end of the file: a stale header (a writer that died before writing it) must
  // not let an append overwrite a text, and a damaged one pointing past the end must not make the
  // file grow by gigabytes. Other writers leave the last block short, hence the rounding up.
  next_free_ = std::max<std::uint32_t>(static_cast<std::uint32_t>(end_block), 1);
  file_size_ = size;
  return status::kOk;
}

Status MemoFile::Refresh() {
  LockGuard lock(*file_, LockKind::kShared);
  if (lock.status() != status::kOk) return lock.status();
  return ReadHeader();
}

Status MemoFile::Read(std::uint32_t block, std::string& text, bool* terminated) {
  LockGuard lock(*file_, LockKind::kShared);
  if (lock.status() != status::kOk) return lock.status();
  Status s = ReadHeader();
  if (s != status::kOk) return s;
  if (block == 0 || std::uint64_t(block) * kMemoBlock >= file_size_) return status::kNoRecord;
  std::string out;
  std::uint64_t at = std::uint64_t(block) * kMemoBlock;
  char buf[8 * kMemoBlock];
  bool found = false;
  while (at < file_size_ && !found) {
    std::size_t got = 0;
    s = file_->ReadAt(at, buf, sizeof buf, got);
    if (s != status::kOk) return s;
    if (got == 0) break;
    const char* mark = static_cast<const char*>(std::memchr(buf, kEndMark, got));
    if (mark) {
      out.append(buf, static_cast<std::size_t>(mark - buf));
      found = true;
    } else {
      out.append(buf, got);
    }
    at += got;
  }
  if (!found) {
    // No end mark before the end of the file: what a writer that died mid-text leaves. The text
    // is given as far as it goes, without the block's trailing NUL padding.
    while (!out.empty() && out.back() == '\0') out.pop_back();
  }
  if (terminated) *terminated = found;
  text = std::move(out);
  return status::kOk;
}

Status MemoFile::ReadRun(std::uint32_t first, std::size_t bytes, std::string& buf,
                         std::vector<std::pair<std::uint32_t, std::string_view>>& out) {
  out.clear();
  if (first == 0) return status::kNoRecord;
  LockGuard lock(*file_, LockKind::kShared);
  if (lock.status() != status::kOk) return lock.status();
  Status s = ReadHeader();
  if (s != status::kOk) return s;
  const std::uint64_t start = std::uint64_t(first) * kMemoBlock;
  for (std::size_t want = std::max(bytes, kMemoBlock); start < file_size_; want *= 2) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(want, file_size_ - start));
    const bool to_end = start + length == file_size_;
    if (buf.size() < length) buf.resize(length);
    s = file_->ReadExact(start, buf.data(), length);
    if (s != status::kOk) return s;
    for (std::size_t at = 0; at < length;) {
      const void* mark = std::memchr(buf.data() + at, kEndMark, length - at);
      const std::uint32_t block = first + static_cast<std::uint32_t>(at / kMemoBlock);
      if (mark == nullptr) {
        if (!to_end) break;  // the text goes on past what was read: the next run gives it
        // No end mark before the end of the file, as Read gives it.
        std::string_view text = std::string_view(buf).substr(at, length - at);
        while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
        out.emplace_back(block, text);
        break;
      }
      const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(mark) - buf.data());
      out.emplace_back(block, std::string_view(buf).substr(at, end - at));
      at += ((end - at) / kMemoBlock + 1) * kMemoBlock;
    }
    if (!out.empty() || to_end) break;
  }
  return status::kOk;
}

Status MemoFile::WalkTexts(
    std::uint32_t first,
    const std::function<std::uint32_t(std::uint32_t, std::string_view)>& visit) {
  if (first == 0) return status::kNoRecord;
  LockGuard lock(*file_, LockKind::kShared);
  if (lock.status() != status::kOk) return lock.status();
  Status s = ReadHeader();
  if (s != status::kOk) return s;
  const std::uint64_t start = std::uint64_t(first) * kMemoBlock;
  if (start >= file_size_) return status::kOk;
  const std::uint64_t length = file_size_ - start;
  if (length > SIZE_MAX) return status::kUnsupported;
  return file_->ViewKnown(start, static_cast<std::size_t>(length), [&](std::string_view bytes) {
    for (std::uint64_t block = first;;) {
      const std::uint64_t offset = (block - first) * kMemoBlock;
      if (offset >= bytes.size()) break;
      std::string_view text = bytes.substr(static_cast<std::size_t>(offset));
      const void* mark = std::memchr(text.data(), kEndMark, text.size());
      if (mark != nullptr) {
        text =
            text.substr(0, static_cast<std::size_t>(static_cast<const char*>(mark) - text.data()));
      } else {
        // No end mark before the end of the file, as Read gives it.
        while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
      }
      const std::uint32_t next = visit(static_cast<std::uint32_t>(block), text);
      if (next <= block) break;
      block = next;
    }
  });
}

Status MemoFile::Append(std::string_view text, std::uint32_t& block) {
  if (!file_->Writable()) return status::kReadOnly;
  if (text.find(kEndMark) != std::string_view::npos) return status::kBadMemoText;
  LockGuard lock(*file_, LockKind::kExclusive);
  if (lock.status() != status::kOk) return lock.status();
  if (file_->Replaced()) return status::kReplaced;  // renamed away while we waited for the lock
  Status s = ReadHeader();
  if (s != status::kOk) return s;
  const std::uint64_t blocks = (text.size() + 2 + kMemoBlock - 1) / kMemoBlock;
  const std::uint64_t first = next_free_;
  if (first + blocks > UINT32_MAX) return status::kCorrupt;
  std::string buf(blocks * kMemoBlock, '\0');
  std::memcpy(buf.data(), text.data(), text.size());
  buf[text.size()] = kEndMark;
  buf[text.size() + 1] = kEndMark;
  // The text first, then the header: a crash in between leaves an orphan text and a header that
  // the file's end overrules. A write that fails puts back the length and the header.
  unsigned char old_header[4];
  s = file_->ReadExact(0, old_header, sizeof old_header);
  if (s != status::kOk) return s;
  const std::uint64_t old_size = file_size_;
  unsigned char h[4];
  Put32(h, static_cast<std::uint32_t>(first + blocks));
  s = file_->WriteAt(first * kMemoBlock, buf.data(), buf.size());
  if (s == status::kOk) s = file_->WriteAt(0, h, sizeof h);
  if (s != status::kOk) {
    file_->WriteAt(0, old_header, sizeof old_header);
    file_->Truncate(old_size);
    return s;
  }
  stored_next_free_ = next_free_ = static_cast<std::uint32_t>(first + blocks);
  file_size_ = (first + blocks) * kMemoBlock;
  block = static_cast<std::uint32_t>(first);
  return status::kOk;
}

}  // namespace hv::dbase
