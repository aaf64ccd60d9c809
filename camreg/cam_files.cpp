#include "cam_files.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "cam_record.h"
#include "dbase/dbf_table.h"
#include "dbase/file.h"
#include "dbase/maintenance.h"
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

constexpr const char* kSetFiles[] = {kTableName, kMemoName, kHgIndexName, kFamilyIndexName};

bool Present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) || ec;  // a file we cannot even look at is not made again
}

// Writes one new file with the dBASE layer's own creation call.
db::Status MakeFile(const fs::path& path, const std::function<db::Status(db::File&)>& create) {
  std::unique_ptr<db::File> file;
  db::Status st = db::OpenPosixFile(path.string(), true, true, file);
  if (st == db::status::kOk) st = create(*file);
  if (st == db::status::kOk) st = file->Sync();
  return st;
}

// Writes a new index at `path` holding every live record of the table at `table_path`.
bool MakeIndexFrom(const fs::path& table_path, const fs::path& path, const char* expression,
                   int key_length, std::string& why) {
  db::Status st = MakeFile(
      path, [&](db::File& f) { return db::NdxIndex::Create(f, expression, key_length, false); });
  std::unique_ptr<db::File> index_file, table_file;
  std::unique_ptr<db::NdxIndex> index;
  std::unique_ptr<db::DbfTable> table;
  if (st == db::status::kOk) st = db::OpenPosixFile(path.string(), true, false, index_file);
  if (st == db::status::kOk) st = db::NdxIndex::Open(std::move(index_file), index);
  if (st != db::status::kOk) {
    why = path.filename().string() + " cannot be written: " + std::string(db::StatusText(st));
    return false;
  }
  st = db::OpenPosixFile(table_path.string(), false, false, table_file);
  if (st == db::status::kOk) st = db::DbfTable::Open(std::move(table_file), table);
  if (st != db::status::kOk) {
    why = std::string(kTableName) + " cannot be read: " + std::string(db::StatusText(st));
    return false;
  }
  std::uint32_t entries = 0;
  st = db::ReindexTable(*table, *index, entries);
  if (st == db::status::kBadField) {
    why = std::string(kTableName) + " has no field " + expression + ", the key of " +
          path.filename().string() + "; it is not a camshaft table";
    return false;
  }
  if (st != db::status::kOk) {
    why = path.filename().string() + " cannot be built from " + kTableName + ": " +
          std::string(db::StatusText(st));
    return false;
  }
  return true;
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

// One file of the set to be made: `make` writes it at the path it is given, or says why not.
struct NewFile {
  const char* name;
  std::function<bool(const fs::path&, std::string&)> make;
};

// Makes every file of `files` in a private folder, then links each under its name in `dir`. A
// hard link never replaces a file: when one appeared meanwhile, or anything fails, the files
// already linked are taken back and nothing is left behind.
bool MakeAndPublish(const fs::path& dir, const std::vector<NewFile>& files, std::string& message) {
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
    std::string why;
    if (!file.make(work / file.name, why)) return fail(why + "; nothing was created.");
  }
  for (const NewFile& file : files) {
    std::error_code ec;
    fs::create_hard_link(work / file.name, dir / file.name, ec);
    if (ec == std::errc::file_exists) {
      return fail(std::string(file.name) +
                  " appeared here meanwhile; nothing was created (an existing file is never "
                  "overwritten).");
    }
    if (ec) {
      return fail(std::string(file.name) + " cannot be created: " + ec.message() +
                  "; nothing was created.");
    }
    published.push_back(dir / file.name);
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return true;
}

NewFile EmptyFile(const char* name, std::function<db::Status(db::File&)> create) {
  return {name, [name, create = std::move(create)](const fs::path& path, std::string& why) {
            const db::Status st = MakeFile(path, create);
            if (st == db::status::kOk) return true;
            why = Failure(std::string(name) + " cannot be written", st);
            return false;
          }};
}

NewFile IndexFromTable(const fs::path& table_path, const char* name, const char* expression,
                       int key_length) {
  return {name, [=](const fs::path& path, std::string& why) {
            return MakeIndexFrom(table_path, path, expression, key_length, why);
          }};
}

std::string NameList(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

bool CreateMissingCamPieces(const std::string& directory, std::string& message) {
  const fs::path dir(directory.empty() ? "." : directory);
  std::vector<std::string> present, missing;
  for (const char* name : kSetFiles) (Present(dir / name) ? present : missing).emplace_back(name);
  if (missing.empty()) {
    message =
        "The camshaft list here is complete (" + NameList(present) + "); nothing was created.";
    return true;
  }
  std::vector<NewFile> files;
  const bool have_table = Present(dir / kTableName);
  if (!have_table && !present.empty()) {
    message = std::string(kTableName) + " is missing, but " + NameList(present) +
              (present.size() == 1 ? " is" : " are") +
              " here; an empty table would not match them, so nothing was created. Restore " +
              kTableName + " from a backup, or move the other files away and run camreg --init.";
    return false;
  }
  if (!have_table) {
    files.push_back(EmptyFile(kTableName, [](db::File& f) {
      return db::DbfTable::Create(f, CamFields(), db::DbfTable::Today());
    }));
  }
  const fs::path table_path = dir / kTableName;
  for (const std::string& name : missing) {
    if (name == kMemoName) {
      files.push_back(EmptyFile(kMemoName, [](db::File& f) { return db::MemoFile::Create(f); }));
    } else if (name == kHgIndexName) {
      files.push_back(have_table
                          ? IndexFromTable(table_path, kHgIndexName, "HGPARTNO", kPartNumberWidth)
                          : EmptyFile(kHgIndexName, [](db::File& f) {
                              return db::NdxIndex::Create(f, "HGPARTNO", kPartNumberWidth, false);
                            }));
    } else if (name == kFamilyIndexName) {
      files.push_back(have_table
                          ? IndexFromTable(table_path, kFamilyIndexName, "ENGFAMILY", kFamilyWidth)
                          : EmptyFile(kFamilyIndexName, [](db::File& f) {
                              return db::NdxIndex::Create(f, "ENGFAMILY", kFamilyWidth, false);
                            }));
    }
  }
  if (!MakeAndPublish(dir, files, message)) return false;
  if (!have_table) {
    message = "Created an empty camshaft list: CAM.DBF, CAM.DBT, HG.NDX and FAM.NDX.";
    return true;
  }
  std::vector<std::string> made;
  made.reserve(files.size());
  for (const NewFile& file : files) {
    made.push_back(std::string(file.name) +
                   (file.name == std::string(kMemoName) ? " (empty)" : " (built from CAM.DBF)"));
  }
  message = "Created " + NameList(made) + "; the files that were here are unchanged.";
  return true;
}

bool CopySampleCamSet(const std::string& sample_directory, const std::string& directory,
                      std::string& message) {
  const fs::path dir(directory.empty() ? "." : directory);
  const fs::path from(sample_directory);
  std::vector<std::string> present;
  for (const char* name : kSetFiles) {
    if (Present(dir / name)) present.emplace_back(name);
    if (!fs::is_regular_file(from / name)) {
      message = std::string("the sample camshaft list is not installed (no ") + name + " in " +
                from.string() + "); nothing was copied.";
      return false;
    }
  }
  if (!present.empty()) {
    message = NameList(present) + (present.size() == 1 ? " is" : " are") +
              " already here; nothing was copied (an existing camshaft list is never "
              "overwritten).";
    return false;
  }
  std::vector<NewFile> files;
  for (const char* name : kSetFiles) {
    files.push_back({name, [from, name](const fs::path& path, std::string& why) {
                       std::error_code ec;
                       fs::copy_file(from / name, path, ec);
                       if (!ec) {
                         // The installed copy is read-only; the user's copy is theirs to change.
                         fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write,
                                         fs::perm_options::add, ec);
                       }
                       if (!ec) return true;
                       why = std::string(name) + " cannot be copied: " + ec.message();
                       return false;
                     }});
  }
  if (!MakeAndPublish(dir, files, message)) return false;
  message = "Copied the sample camshaft list (CAM.DBF, CAM.DBT, HG.NDX and FAM.NDX) from " +
            from.string() + ".";
  return true;
}

std::string MendingAdvice(const std::string& directory, std::string_view name, bool missing) {
  const fs::path dir(directory.empty() ? "." : directory);
  if (!missing) return "To look for the fault, run:  dbtool check CAM.DBF HG.NDX FAM.NDX";
  if (name != kTableName) return "To make " + std::string(name) + " here, run:  camreg --init";
  for (const char* file : kSetFiles) {
    if (file != std::string_view(kTableName) && Present(dir / file))
      return "Restore CAM.DBF from your backup (camreg --init needs an empty folder).";
  }
  return "To start an empty list here, run:  camreg --init";
}

}  // namespace camreg
