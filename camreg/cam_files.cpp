#include "cam_files.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "cam_record.h"
#include "dbase/dbf_table.h"
#include "dbase/file.h"
#include "dbase/memo_file.h"
#include "dbase/ndx_index.h"

namespace camreg {
namespace {

namespace db = hv::dbase;
namespace fs = std::filesystem;

std::vector<db::DbfField> CamFields() {
  std::vector<db::DbfField> fields;
  for (int i = 1; i <= kFieldCount; ++i) {
    db::DbfField f;
    f.name = std::string(kFieldName[static_cast<std::size_t>(i)]);
    f.type = (i == kHgList || i == kOtherList) ? 'M' : 'C';
    f.length = kFieldWidth[static_cast<std::size_t>(i)];
    fields.push_back(f);
  }
  return fields;
}

std::string Failure(const std::string& what, db::Status status) {
  return what + ": " + std::string(db::StatusText(status));
}

// Writes one new file with the dBASE layer's own creation call.
db::Status MakeFile(const fs::path& path, const std::function<db::Status(db::File&)>& create) {
  std::unique_ptr<db::File> file;
  db::Status st = db::OpenPosixFile(path.string(), true, true, file);
  if (st == db::status::kOk) st = create(*file);
  if (st == db::status::kOk) st = file->Sync();
  return st;
}

// A folder of our own beside the set, so that the files are made where nobody else writes and
// appear under their names only when complete.
bool MakePrivateFolder(const fs::path& dir, fs::path& made) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate =
        dir / (".camreg-init-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      made = candidate;
      return true;
    }
    if (ec) return false;
  }
  return false;
}

}  // namespace

bool CreateEmptyCamSet(const std::string& directory, std::string& message) {
  const fs::path dir(directory.empty() ? "." : directory);
  for (const char* name : {kTableName, kMemoName, kHgIndexName, kFamilyIndexName}) {
    std::error_code ec;
    if (fs::exists(dir / name, ec) || ec) {
      message = std::string(name) +
                " already exists here; nothing was created (an existing camshaft list is "
                "never overwritten).";
      return false;
    }
  }
  struct NewFile {
    const char* name;
    std::function<db::Status(db::File&)> create;
  };
  const NewFile files[] = {
      {kTableName,
       [](db::File& f) { return db::DbfTable::Create(f, CamFields(), db::DbfTable::Today()); }},
      {kMemoName, [](db::File& f) { return db::MemoFile::Create(f); }},
      {kHgIndexName,
       [](db::File& f) { return db::NdxIndex::Create(f, "HGPARTNO", kPartNumberWidth, false); }},
      {kFamilyIndexName,
       [](db::File& f) { return db::NdxIndex::Create(f, "ENGFAMILY", kFamilyWidth, false); }},
  };
  fs::path work;
  if (!MakePrivateFolder(dir, work)) {
    message = "no file can be created in " + dir.string() + "; nothing was created.";
    return false;
  }
  std::vector<fs::path> published;
  auto fail = [&](const std::string& why) {
    std::error_code ec;
    for (const fs::path& p : published) fs::remove(p, ec);
    fs::remove_all(work, ec);
    message = why;
    return false;
  };
  for (const NewFile& file : files) {
    const db::Status st = MakeFile(work / file.name, file.create);
    if (st != db::status::kOk)
      return fail(Failure(std::string(file.name) + " cannot be written", st));
  }
  // A hard link never replaces a file: one made meanwhile by someone else is left as it is.
  for (const NewFile& file : files) {
    std::error_code ec;
    fs::create_hard_link(work / file.name, dir / file.name, ec);
    if (ec == std::errc::file_exists) {
      return fail(std::string(file.name) +
                  " already exists here; nothing was created (an existing camshaft list is "
                  "never overwritten).");
    }
    if (ec) {
      return fail(std::string(file.name) + " cannot be created: " + ec.message() +
                  "; nothing was created.");
    }
    published.push_back(dir / file.name);
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  message = "Created an empty camshaft list: CAM.DBF, CAM.DBT, HG.NDX and FAM.NDX.";
  return true;
}

}  // namespace camreg
