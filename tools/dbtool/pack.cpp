#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>

#include "dbase/maintenance.h"
#include "dbase/table_rewrite.h"
#include "dbtool/commands.h"
#include "dbtool/output.h"

namespace dbtool {

using namespace hv::dbase;

namespace {

// The exclusive lock of a file, taken at once or not at all: pack does not wait for another
// program, it refuses.
class HeldLock {
 public:
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
  }
  // kLocked when another program holds a lock on the file.
  Status Take(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return status::kNotFound;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return status::kLocked;
    return status::kOk;
  }

 private:
  int fd_ = -1;
};

int Pack(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--no-backup"}, {"--memo", "--memo-file"});
  if (!a.bad.empty()) return Usage("pack", "unknown option " + a.bad);
  if (a.positional.empty()) return Usage("pack", "a table expected");
  const std::string path = Resolved(a.positional[0]);
  std::vector<std::string> index_paths;
  for (std::size_t i = 1; i < a.positional.size(); ++i)
    index_paths.push_back(Resolved(a.positional[i]));
  const bool backup = !a.Has("--no-backup");

  // The files are opened writable, so that a file that cannot be replaced is named before any
  // work; they are read through views that leave the locking to the locks held here.
  std::unique_ptr<File> table_file, memo_file;
  Status s = OpenPosixFile(path, true, false, table_file);
  if (s != status::kOk) return Fail(path + ": pack refused", s);
  HeldLock table_lock, memo_lock;
  if ((s = table_lock.Take(path)) != status::kOk) return Fail(path + ": pack refused", s);
  std::unique_ptr<DbfTable> t;
  s = DbfTable::Open(std::make_unique<BorrowedFile>(*table_file, false), t);
  if (s != status::kOk) return Fail(path + ": pack refused", s);
  std::string why;
  if (!HeaderSound(*t, why)) {
    std::cerr << "dbtool: " << path << ": " << why << "; pack refused, nothing was written\n";
    return kExitFault;
  }
  const std::string memo_path = Resolved(a.Has("--memo-file") ? a.Get("--memo-file")
                                         : a.Has("--memo")    ? a.Get("--memo")
                                                              : MemoNameFor(path));
  std::unique_ptr<MemoFile> memo;
  if (t->has_memo_fields()) {
    s = OpenPosixFile(memo_path, true, false, memo_file);
    if (s == status::kOk) s = memo_lock.Take(memo_path);
    if (s == status::kOk)
      s = MemoFile::Open(std::make_unique<BorrowedFile>(*memo_file, false), memo);
    if (s != status::kOk) return Fail(memo_path + ": pack refused", s);
  }
  // The indexes: their key expressions and lengths, checked before any work.
  std::vector<std::unique_ptr<NdxIndex>> old_indexes;
  for (const std::string& ip : index_paths) {
    std::unique_ptr<NdxIndex> ix;
    s = OpenIndex(ip, true, ix);
    if (s != status::kOk) return Fail(ip + ": pack refused", s);
    old_indexes.push_back(std::move(ix));
  }

  NewFile new_table, new_memo;
  s = new_table.Create(path);
  if (s != status::kOk) return Fail(new_table.temp_path() + ": pack refused", s);
  if (memo && (s = new_memo.Create(memo_path)) != status::kOk)
    return Fail(new_memo.temp_path() + ": pack refused", s);
  PackCounts counts;
  {
    Progress progress(path + ": pack", t->record_count());
    s = PackTable(*t, memo.get(), new_table.file(), memo ? &new_memo.file() : nullptr, counts, why,
                  [&](std::uint32_t done) { progress.Update(done); });
  }
  if (s != status::kOk) {
    std::cerr << "dbtool: " << path << ": pack stopped, the old files are unchanged: "
              << (why.empty() ? Describe(new_table.temp_path(), s) : why) << "\n";
    return kExitFault;
  }
  // The indexes are rebuilt from the new table, each into a new file beside the old.
  std::unique_ptr<DbfTable> packed;
  s = DbfTable::Open(std::make_unique<BorrowedFile>(new_table.file(), true), packed);
  std::vector<std::unique_ptr<NewFile>> new_indexes;
  std::vector<std::uint32_t> entries(index_paths.size(), 0);
  for (std::size_t i = 0; i < index_paths.size() && s == status::kOk; ++i) {
    auto nf = std::make_unique<NewFile>();
    s = nf->Create(index_paths[i]);
    if (s == status::kOk)
      s = NdxIndex::Create(nf->file(), old_indexes[i]->expression(), old_indexes[i]->key_length(),
                           old_indexes[i]->unique());
    std::unique_ptr<NdxIndex> ix;
    if (s == status::kOk) s = NdxIndex::Open(std::make_unique<BorrowedFile>(nf->file(), true), ix);
    if (s == status::kOk) s = ReindexTable(*packed, *ix, entries[i]);
    if (s != status::kOk) {
      std::cerr << "dbtool: " << index_paths[i] << ": pack stopped, the old files are unchanged: "
                << (s == status::kBadField ? "key expression \"" + old_indexes[i]->expression() +
                                                 "\" names no field of " + path
                                           : Describe(nf->temp_path(), s))
                << "\n";
      return kExitFault;
    }
    new_indexes.push_back(std::move(nf));
  }
  if (s != status::kOk) return Fail(path + ": pack stopped, the old files are unchanged", s);
  packed.reset();
  // Everything is written and synced: the new files take the old ones' names, the memo file
  // first, the table right after it; the old pair stays as .bak.
  std::string renamed;
  if (memo && (s = new_memo.Commit(backup ? memo_path + ".bak" : "")) != status::kOk) {
    renamed = memo_path;
  } else if ((s = new_table.Commit(backup ? path + ".bak" : "")) != status::kOk) {
    renamed = path;
  } else {
    for (std::size_t i = 0; i < new_indexes.size() && s == status::kOk; ++i)
      if ((s = new_indexes[i]->Commit()) != status::kOk) renamed = index_paths[i];
  }
  if (s != status::kOk) {
    std::cerr << "dbtool: " << renamed
              << ": the packed file could not take its place: " << Describe(renamed, s)
              << (backup ? "; the old files are kept as .bak" : "") << "\n";
    return kExitFault;
  }
  std::cout << path << ": " << counts.kept << " records kept, " << counts.removed
            << " deleted records removed\n";
  if (memo)
    std::cout << memo_path << ": " << counts.memo_texts << " memo texts kept, "
              << counts.memo_blocks_after << " blocks (" << counts.memo_blocks_before
              << " before)\n";
  for (std::size_t i = 0; i < index_paths.size(); ++i)
    std::cout << index_paths[i] << ": " << entries[i] << " entries\n";
  if (backup)
    std::cout << "The old files are kept as " << path << ".bak"
              << (memo ? " and " + memo_path + ".bak" : std::string()) << "\n";
  return kExitOk;
}

}  // namespace

const Command kPackCommand = {
    "pack", Pack,
    "Usage: dbtool pack TABLE.DBF [INDEX.NDX...] [--no-backup] [--memo-file FILE.DBT]\n"
    "Removes the deleted records, keeps only the memo texts that the remaining records point\n"
    "at, and rebuilds the named indexes. The new files are written beside the old ones, synced,\n"
    "and renamed over them; the old table and memo file are kept as TABLE.DBF.bak and\n"
    "TABLE.DBT.bak unless --no-backup. Refused while another program holds the table's lock.\n"
    "Name every index of the table: an index left out still points at the old record numbers\n"
    "(dbtool reindex mends it).\n"};

}  // namespace dbtool
