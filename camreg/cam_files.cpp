#include "cam_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

std::vector<db::DbfField> CamFields() {
  std::vector<db::DbfField> fields;
  for (int i = 1; i <= kFieldCount; ++i) {
    db::DbfField f;
    f.name = std::string(kFieldName[static_cast<std::size_t>(i)]);
    f.type = (i == kHgListField || i == kOtherListField) ? 'M' : 'C';
    f.length = kFieldWidth[static_cast<std::size_t>(i)];
    fields.push_back(f);
  }
  return fields;
}

std::string Failure(const std::string& what, db::Status status) {
  return what + ": " + std::string(db::StatusText(status));
}

}  // namespace

bool CreateEmptyCamSet(const std::string& directory, std::string& message) {
  const std::vector<std::string> names = {kTableName, kMemoName, kHgIndexName, kFamilyIndexName};
  std::filesystem::path dir(directory.empty() ? "." : directory);
  for (const std::string& name : names) {
    std::error_code ec;
    if (std::filesystem::exists(dir / name, ec) || ec) {
      message = name +
                " already exists here; nothing was created (an existing camshaft list is "
                "never overwritten).";
      return false;
    }
  }
  // Claim every name first (O_EXCL), so that a file made meanwhile by someone else is never
  // overwritten; on any failure only the files made here are removed.
  std::vector<std::filesystem::path> made;
  auto undo = [&made] {
    for (const auto& p : made) {
      std::error_code ec;
      std::filesystem::remove(p, ec);
    }
  };
  for (const std::string& name : names) {
    std::filesystem::path p = dir / name;
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
      message = name + " cannot be created: " + std::strerror(errno) + "; nothing was created.";
      undo();
      return false;
    }
    ::close(fd);
    made.push_back(p);
  }
  auto open = [&](const std::string& name, std::unique_ptr<db::File>& file) {
    return db::OpenPosixFile((dir / name).string(), true, false, file);
  };
  std::unique_ptr<db::File> file;
  db::Status st = open(kTableName, file);
  if (st == db::status::kOk) st = db::DbfTable::Create(*file, CamFields(), db::DbfTable::Today());
  if (st == db::status::kOk) st = file->Sync();
  if (st != db::status::kOk) {
    message = Failure(std::string(kTableName) + " cannot be written", st);
    file.reset();
    undo();
    return false;
  }
  st = open(kMemoName, file);
  if (st == db::status::kOk) st = db::MemoFile::Create(*file);
  if (st == db::status::kOk) st = file->Sync();
  if (st != db::status::kOk) {
    message = Failure(std::string(kMemoName) + " cannot be written", st);
    file.reset();
    undo();
    return false;
  }
  struct IndexSpec {
    const char* name;
    const char* expression;
    int key_length;
  };
  const IndexSpec indexes[] = {
      {kHgIndexName, "HGPARTNO", kPartNumberWidth},
      {kFamilyIndexName, "ENGFAMILY", kFamilyWidth},
  };
  for (const IndexSpec& wanted : indexes) {
    st = open(wanted.name, file);
    if (st == db::status::kOk)
      st = db::NdxIndex::Create(*file, wanted.expression, wanted.key_length, false);
    if (st == db::status::kOk) st = file->Sync();
    if (st != db::status::kOk) {
      message = Failure(std::string(wanted.name) + " cannot be written", st);
      file.reset();
      undo();
      return false;
    }
  }
  file.reset();
  message = "Created an empty camshaft list: CAM.DBF, CAM.DBT, HG.NDX and FAM.NDX.";
  return true;
}

}  // namespace camreg
