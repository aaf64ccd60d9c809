// A key's rows with their records from the sample BORSTR.DBF/BS.NDX: through the batched reads
// (`RowsInKeyOrder`, 24 entries and their records, then twice as many each call) and, beside it,
// one FindKey step and one ReadRecord a row. Run:
//   bench_comprat_rows --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "comprat/tables.h"
#include "dbase/dbf_access.h"

namespace {

namespace st = hv::dbase::status;

struct Chart {
  hv::dbase::DbfAccess db{{HV_DATA_BUILD_DIR}};
  int table = -1;
  int index = -1;
  Chart() {
    if (db.OpenTable("BORSTR.DBF", 0, table) != st::kOk ||
        db.OpenIndex("BS.NDX", 0, index) != st::kOk)
      table = index = -1;
  }
};

// The way the rows were read before the batched reads: a step and a record read per row.
std::size_t StepByStep(Chart& c, const std::string& prefix) {
  std::size_t rows = 0;
  std::string key = prefix;
  std::string record;
  std::uint32_t number = 0;
  for (hv::dbase::Status s = c.db.FindKey(c.index, key, 0, number);
       s == st::kOk && key.compare(0, prefix.size(), prefix) == 0;
       s = c.db.FindKey(c.index, key, 1, number)) {
    if (c.db.ReadRecord(c.table, number, record) == st::kOk) ++rows;
  }
  return rows;
}

void Run(benchmark::State& state, bool batched, const std::string& prefix) {
  Chart c;
  if (c.table < 0) {
    state.SkipWithError("the sample tables were not built");
    return;
  }
  std::vector<comprat::KeyedRow> rows;
  std::size_t count = 0;
  for (auto _ : state) {
    if (batched) {
      comprat::RowsInKeyOrder(c.db, c.table, c.index, comprat::kChartKeyLength, prefix, rows);
      count = rows.size();
    } else {
      count = StepByStep(c, prefix);
    }
    benchmark::DoNotOptimize(count);
  }
  state.counters["rows"] = static_cast<double>(count);
}

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Slowest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Every row of the chart (139), and Ford's eights, the longest chart COMPRAT shows (20); each with
// its fastest and slowest repetition beside the median.
#define HV_ROWS_BENCH(name, batched, prefix)                 \
  BENCHMARK_CAPTURE(Run, name, batched, std::string(prefix)) \
      ->ComputeStatistics("min", Fastest)                    \
      ->ComputeStatistics("max", Slowest)
HV_ROWS_BENCH(batched_all, true, "");
HV_ROWS_BENCH(step_by_step_all, false, "");
HV_ROWS_BENCH(batched_ford_eights, true, "58");
HV_ROWS_BENCH(step_by_step_ford_eights, false, "58");

}  // namespace

BENCHMARK_MAIN();
