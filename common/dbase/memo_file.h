// MemoFile: a dBASE III memo file (.DBT) of 512-byte blocks. Block 0 holds the number of the next
// free block; a text starts at a block, runs through the following ones and ends with two end marks
// (character 26). Texts are only ever appended, never overwritten. Reading stops at the first end
// mark, as dBASE III does, and never runs past the end of the file. Appends go at the file's end
// (the header's next free block rounded up to whole blocks): a stale header never lets an append
// overwrite a text, and a damaged one never makes the file grow past its end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbase/file.h"

namespace hv::dbase {

inline constexpr std::size_t kMemoBlock = 512;

class MemoFile {
 public:
  static Status Open(std::unique_ptr<File> file, std::unique_ptr<MemoFile>& out);
  // Writes the header of a new, empty memo file (next free block 1).
  static Status Create(File& file);

  // The text from `block` up to the first end mark (or the end of the file). `terminated` tells
  // whether an end mark was found.
  Status Read(std::uint32_t block, std::string& text, bool* terminated = nullptr);
  // Appends a text and its two end marks, padded to whole blocks; then updates the header. A
  // write that fails leaves the file byte for byte as it was.
  Status Append(std::string_view text, std::uint32_t& block);

  // The texts that follow one another from block `first` on, each as Read gives it and the next
  // one starting at the block after its end mark, read in one pass of about `bytes` (more when the
  // first text is longer) into `buffer` under one lock: for a reader that walks the whole file.
  // Each text is a view into `buffer`, good until it is used again. `out` is empty at the file's
  // end; kNoRecord for block 0.
  Status ReadRun(std::uint32_t first, std::size_t bytes, std::string& buffer,
                 std::vector<std::pair<std::uint32_t, std::string_view>>& out);

  // The texts from block `first` on, each as Read gives it, seen in place in the file under one
  // lock, for a reader that walks the whole file: visit(block, text) answers the block to go on
  // from (one after `block` at least; anything else ends the walk), and the walk also ends at the
  // file's end. On kIoError (a fault on the file's bytes) the walk stopped at the block being
  // read: the one last visited, or the one its visit answered, where a reader goes on with
  // ReadRun. kUnsupported when the file cannot be seen
  // in place (nothing visited): ReadRun serves then. `visit` reads no file, and holds nothing that
  // needs its destructor while it reads the text (see File::ViewKnown).
  Status WalkTexts(std::uint32_t first,
                   const std::function<std::uint32_t(std::uint32_t, std::string_view)>& visit);

  // Header value and the effective next free block (at least the file's end), as last read.
  Status Refresh();
  std::uint32_t stored_next_free() const { return stored_next_free_; }
  std::uint32_t next_free() const { return next_free_; }
  std::uint64_t file_size() const { return file_size_; }
  bool writable() const { return file_->Writable(); }
  Status Sync() { return file_->Sync(); }

 private:
  explicit MemoFile(std::unique_ptr<File> file) : file_(std::move(file)) {}
  Status ReadHeader();
  std::unique_ptr<File> file_;
  std::uint32_t stored_next_free_ = 0;
  std::uint32_t next_free_ = 0;
  std::uint64_t file_size_ = 0;
};

// "         7" for block 7: the form of a memo field.
std::string MemoListNumber(std::uint32_t block);
// Parses a list number (decimal, blanks around it allowed); false when it is not one.
bool ParseListNumber(std::string_view text, std::uint32_t& block);

}  // namespace hv::dbase
