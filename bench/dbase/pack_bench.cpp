// Pack figures: a table of 10^5 records with a memo text each and an index on the part number,
// half of the records deleted, packed into new files (live records, the memo texts they point
// at, the index rebuilt; every file synced). Side by side with its peer, a synced copy of the same
// table and memo file (what any rewrite of the files costs at least), and with the whole
// `dbtool pack` command as a user runs it. Files live in a scratch directory under /tmp.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dbase/dbf_table.h"
#include "dbase/file.h"
#include "dbase/maintenance.h"
#include "dbase/memo_file.h"
#include "dbase/ndx_index.h"
#include "dbase/table_rewrite.h"

namespace {

using namespace hv::dbase;

constexpr std::uint32_t kRecords = 100000;

const std::string& Dir() {
  static std::string dir = [] {
    char t[] = "/tmp/hv-pack-bench-XXXXXX";
    return std::string(::mkdtemp(t));
  }();
  return dir;
}

std::unique_ptr<File> Open(const std::string& name, bool create) {
  std::unique_ptr<File> f;
  if (OpenPosixFile(Dir() + "/" + name, true, create, f) != status::kOk) std::abort();
  return f;
}

// T.DBF (PARTNO C 9, NAME C 40, LIST M) with T.DBT and T.NDX, every other record deleted.
void MakeSet() {
  static bool made = false;
  if (made) return;
  made = true;
  {
    auto tf = Open("T.DBF", true);
    std::vector<DbfField> fields = {
        {"PARTNO", 'C', 9, 0, 0}, {"NAME", 'C', 40, 0, 0}, {"LIST", 'M', 10, 0, 0}};
    if (DbfTable::Create(*tf, fields, DbfTable::Today()) != status::kOk) std::abort();
    auto mf = Open("T.DBT", true);
    if (MemoFile::Create(*mf) != status::kOk) std::abort();
  }
  std::unique_ptr<DbfTable> t;
  std::unique_ptr<MemoFile> m;
  if (DbfTable::Open(Open("T.DBF", false), t) != status::kOk) std::abort();
  if (MemoFile::Open(Open("T.DBT", false), m) != status::kOk) std::abort();
  const DbfDate today = DbfTable::Today();
  std::string rec(static_cast<std::size_t>(t->record_length()), ' ');
  for (std::uint32_t i = 1; i <= kRecords; ++i) {
    std::string text;
    for (std::uint32_t line = 0; line <= i % 3; ++line)
      text += "Recommended part " + std::to_string(i * 7 + line) + " for this camshaft\r";
    std::uint32_t block = 0;
    if (m->Append(text, block) != status::kOk) std::abort();
    char part[16];
    std::snprintf(part, sizeof part, "%02u-%06u", i % 97, i);
    rec.assign(rec.size(), ' ');
    rec[0] = i % 2 ? '*' : ' ';
    rec.replace(1, 9, part);
    rec.replace(10, 13, "Camshaft kit ");
    rec.replace(50, 10, MemoListNumber(block));
    std::uint32_t n = 0;
    if (t->AppendRecord(rec, today, n) != status::kOk) std::abort();
  }
  auto xf = Open("T.NDX", true);
  if (NdxIndex::Create(*xf, "PARTNO", 9, false) != status::kOk) std::abort();
  std::unique_ptr<NdxIndex> ix;
  if (NdxIndex::Open(Open("T.NDX", false), ix) != status::kOk) std::abort();
  std::uint32_t entries = 0;
  if (ReindexTable(*t, *ix, entries) != status::kOk) std::abort();
}

void BM_Pack(benchmark::State& state) {
  MakeSet();
  for (auto _ : state) {
    std::unique_ptr<DbfTable> t;
    std::unique_ptr<MemoFile> m;
    if (DbfTable::Open(Open("T.DBF", false), t) != status::kOk) std::abort();
    if (MemoFile::Open(Open("T.DBT", false), m) != status::kOk) std::abort();
    auto out = Open("P.DBF", true), out_memo = Open("P.DBT", true);
    PackCounts counts;
    std::string why;
    if (PackTable(*t, m.get(), *out, out_memo.get(), counts, why) != status::kOk) std::abort();
    std::unique_ptr<DbfTable> packed;
    if (DbfTable::Open(std::make_unique<BorrowedFile>(*out, true), packed) != status::kOk)
      std::abort();
    auto xf = Open("P.NDX", true);
    if (NdxIndex::Create(*xf, "PARTNO", 9, false) != status::kOk) std::abort();
    std::unique_ptr<NdxIndex> ix;
    if (NdxIndex::Open(std::make_unique<BorrowedFile>(*xf, true), ix) != status::kOk) std::abort();
    std::uint32_t entries = 0;
    if (ReindexTable(*packed, *ix, entries) != status::kOk || entries != kRecords / 2) std::abort();
    state.counters["kept"] = counts.kept;
    state.counters["memo_blocks_before"] = counts.memo_blocks_before;
    state.counters["memo_blocks_after"] = counts.memo_blocks_after;
  }
}

// The peer: the same table and memo file copied into new files and synced.
void BM_CopySynced(benchmark::State& state) {
  MakeSet();
  std::string buf(std::size_t(1) << 20, '\0');
  for (auto _ : state) {
    for (const char* name : {"T.DBF", "T.DBT"}) {
      auto in = Open(name, false);
      auto out = Open(std::string("C") + name, true);
      std::uint64_t at = 0;
      for (;;) {
        std::size_t got = 0;
        if (in->ReadAt(at, buf.data(), buf.size(), got) != status::kOk) std::abort();
        if (got == 0) break;
        if (out->WriteAt(at, buf.data(), got) != status::kOk) std::abort();
        at += got;
      }
      if (out->Sync() != status::kOk) std::abort();
    }
  }
}

#ifdef HV_DBTOOL
// The command as a user runs it, on a fresh copy of the set each time (the copy is not timed).
void BM_DbtoolPack(benchmark::State& state) {
  MakeSet();
  const std::string d = Dir() + "/cmd";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(d);
    std::filesystem::create_directory(d);
    for (const char* name : {"T.DBF", "T.DBT", "T.NDX"})
      std::filesystem::copy_file(Dir() + "/" + name, d + "/" + name);
    state.ResumeTiming();
    const std::string cmd = "cd " + d + " && " HV_DBTOOL " pack T.DBF T.NDX --no-backup >/dev/null";
    if (std::system(cmd.c_str()) != 0) std::abort();
  }
}
BENCHMARK(BM_DbtoolPack)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
#endif

BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_CopySynced)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(Dir(), ec);
  return 0;
}
