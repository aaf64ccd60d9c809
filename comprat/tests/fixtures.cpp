#include "fixtures.h"

#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "dbase/dbf_table.h"
#include "dbase/file.h"
#include "dbase/ndx_index.h"

namespace comprat::fixtures {

namespace fs = std::filesystem;
using namespace hv::dbase;

std::string Pad(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "comprat-test-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

namespace {

void Check(Status s, const char* what) {
  if (s != status::kOk)
    throw std::runtime_error(std::string(what) + ": " + std::string(StatusText(s)));
}

void WriteTable(const fs::path& path, const std::vector<DbfField>& fields,
                const std::vector<std::vector<std::string>>& rows) {
  std::unique_ptr<File> file;
  Check(OpenPosixFile(path.string(), true, true, file), "create table");
  Check(DbfTable::Create(*file, fields, DbfDate{2026, 12, 22}), "table header");
  std::unique_ptr<DbfTable> table;
  Check(DbfTable::Open(std::move(file), table), "open table");
  for (const auto& row : rows) {
    std::string record = " ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      record += Pad(i < row.size() ? row[i] : "", static_cast<std::size_t>(fields[i].length));
    }
    std::uint32_t n = 0;
    Check(table->AppendRecord(record, DbfDate{2026, 12, 22}, n), "append");
  }
  Check(table->Sync(), "sync table");
}

void WriteIndex(const fs::path& path, const std::string& expression, int key_length,
                const std::vector<std::string>& keys) {
  std::unique_ptr<File> file;
  Check(OpenPosixFile(path.string(), true, true, file), "create index");
  Check(NdxIndex::Create(*file, expression, key_length, false), "index header");
  std::unique_ptr<NdxIndex> index;
  Check(NdxIndex::Open(std::move(file), index), "open index");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Check(index->Add(Pad(keys[i], static_cast<std::size_t>(key_length)),
                     static_cast<std::uint32_t>(i + 1)),
          "add key");
  }
  Check(index->Sync(), "sync index");
}

DbfField C(const char* name, int length) {
  DbfField f;
  f.name = name;
  f.type = 'C';
  f.length = length;
  return f;
}

}  // namespace

void WriteBorstr(const fs::path& dir, const std::vector<EngineRow>& rows) {
  const std::vector<DbfField> fields = {C("MAKER", 1), C("CYL", 1),    C("ENGINE", 15),
                                        C("BORE", 5),  C("STROKE", 5), C("HEADCC", 40)};
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> keys;
  for (const EngineRow& r : rows) {
    records.push_back({std::to_string(r.maker), std::to_string(r.cylinders), r.engine, r.bore,
                       r.stroke, r.head_volumes});
    keys.push_back(std::to_string(r.maker) + std::to_string(r.cylinders) + Pad(r.engine, 15));
  }
  WriteTable(dir / "BORSTR.DBF", fields, records);
  WriteIndex(dir / "BS.NDX", "MAKER+CYL+ENGINE", 17, keys);
}

void WritePistons(const fs::path& dir, const std::vector<PistonRow>& rows) {
  std::vector<DbfField> fields = {C("MAKER", 1), C("CYL", 1), C("ENGINE", 15), C("TRW", 10),
                                  C("SP", 6)};
  static constexpr const char* kSize[] = {"SIZE1", "SIZE2", "SIZE3", "SIZE4", "SIZE5"};
  static constexpr const char* kDome[] = {"DOME1", "DOME2", "DOME3", "DOME4", "DOME5"};
  for (int m = 0; m < 5; ++m) {
    fields.push_back(C(kSize[m], 4));
    fields.push_back(C(kDome[m], 5));
  }
  fields.push_back(C("DECK", 5));
  fields.push_back(C("GASKET", 5));
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> keys;
  for (const PistonRow& r : rows) {
    std::vector<std::string> rec = {std::to_string(r.maker), std::to_string(r.cylinders), r.engine,
                                    r.trw, r.sp};
    for (std::size_t m = 0; m < 5; ++m) {
      if (m < r.sizes.size()) {
        rec.push_back(r.sizes[m].first);
        rec.push_back(r.sizes[m].second);
      } else {
        rec.push_back("");
        rec.push_back("");
      }
    }
    rec.push_back(r.deck);
    rec.push_back(r.gasket);
    records.push_back(rec);
    keys.push_back(std::to_string(r.maker) + std::to_string(r.cylinders) + Pad(r.engine, 15) +
                   Pad(r.trw, 10));
  }
  WriteTable(dir / "PISTONS.DBF", fields, records);
  WriteIndex(dir / "PS.NDX", "MAKER+CYL+ENGINE+TRW", 27, keys);
}

}  // namespace comprat::fixtures
